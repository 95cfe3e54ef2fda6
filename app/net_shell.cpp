/*
 * Fills net_shell, the table of functions through which the network client reaches the shell, with
 * the static helpers here. The client can then look up a track, start a race, read the player's
 * rider texts and ask for the open menu page or the arcade setting. The helpers read the menu
 * widgets when called, so an answer reflects the choices of that moment.
 */
#include "app/net_shell.h"

#include "app/session.h"
#include "app/settings.h"
#include "app/texture_choices.h"
#include "app/track_scan.h"
#include "core/string_pool.h"
#include "net/net.h"
#include "platform/vorl_array.h"
#include "ui/menu.h"

namespace {

const char *find_track(const char *folder) {
  int i = track_find(folder);
  return i >= 0 ? string_intern(track_folders[i]) : nullptr;
}

// The session loads the track the Track choice names; online that is the
// server's track, without changing what the player chose for offline races.
void start_session(void) {
  int chosen = track_choice.index;
  // Without a server track, or with one that is not installed, i is -1 and the player's own choice
  // stays.
  int i = net_track_name ? track_find(net_track_name) : -1;
  if (i >= 0) track_choice.index = i;
  session_start(net_lineup, 0, record_choice.index, (int)net_time_limit_ticks, (int)net_laps, 0);
  track_choice.index = chosen;
}

// Index 0, an index outside the list and a null path give "", so callers get no null.
const char *texture_name(const TextureChoiceList *list, const ChoiceWidget *choice) {
  if (choice->index <= 0 || choice->index >= list->paths.count) return "";
  const char *path = vorl_array_items<const char *>(&list->paths)[choice->index];
  return path ? path : "";
}

// The position in texts carries the meaning, so this order must match the reader's.
void own_rider_texts(const char *texts[7]) {
  texts[0] = bike_choice.index >= 0 && bike_choice.index < bike_choice.count ? bike_choice.options[bike_choice.index]
                                                                             : "";
  texts[1] = texture_name(&rider_texture_list, &rider_texture_choice);
  texts[2] = texture_name(&bike_texture_list, &bike_texture_choice);
  texts[3] = texture_name(&wheel_texture_list, &wheel_texture_choice);
  texts[4] = texture_name(&head_texture_list, &head_texture_choice);
  texts[5] = number_field.text ? number_field.text : "";
  texts[6] = name_field.text ? name_field.text : "";
}

int arcade_physics_wanted(void) { return arcade_choice.index == 1; }

int open_menu_page(void) { return menu_id; }

}  // namespace

void net_shell_install(void) {
  net_shell.find_track = find_track;
  net_shell.start_session = start_session;
  net_shell.own_rider_texts = own_rider_texts;
  net_shell.arcade_physics_wanted = arcade_physics_wanted;
  net_shell.menu_page = open_menu_page;
}
