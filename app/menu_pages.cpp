/*
 * Builds the item tables of the shell's menu pages and answers the keys pressed on them. A page
 * pairs an array of items, each pointing at a widget record, with a key handler that receives the
 * focused item's index and the key. Apart from the main menu's, the handlers first offer the key
 * to the shared Back handling, then treat special rows by index and leave the rest to the widgets.
 * Values stay in widgets shared with the settings; handlers copy them onward where a bike, the
 * network or a session needs them. The tables and handler pointers must be filled before the pages
 * are registered, so installation does that first.
 */
#include "app/menu_pages.h"

#include "app/menu_lists.h"
#include "app/menu_page_draw.h"

#include <cstring>

#include "app/bindings.h"
#include "app/command_line.h"
#include "app/session.h"
#include "app/settings.h"
#include "app/track_scan.h"
#include "app/video_modes.h"
#include "core/alloc.h"
#include "core/string_pool.h"
#include "net/net.h"
#include "net/reliable.h"
#include "platform/vorl_window.h"
#include "race/rider_slots.h"
#include "ui/binding_capture.h"
#include "ui/menu.h"

namespace {

constexpr int STEPS_PER_MINUTE = 60 * 128;
constexpr int TIME_TRIAL_LAPS = 1000;

#define BUTTON(text)     \
  ButtonWidget {         \
    text, { 0, 0, 0, 0 } \
  }
// The cast to void * switches off type checking, so the kind must match the record's real widget
// type. controls_key, for one, casts the record straight back to BindingWidget.
#define ITEM(kind, record) \
  MenuItem { kind, (void *)(record) }

// Back buttons are recognised by address, not by label, so one record serves every page that
// returns to the same place. A new one has to be added to both is_back and back_target, or its
// page treats it as an ordinary item.
ButtonWidget back_to_main = BUTTON("Back to Main Menu");
ButtonWidget back_to_bike_setup = BUTTON("Back to Bike Setup Menu");
ButtonWidget back_to_graphics = BUTTON("Back to Graphics/Sound Menu");
ButtonWidget start_button = BUTTON("Start");

int is_back(const MenuItem *item) {
  return item->record == &back_to_main || item->record == &back_to_bike_setup || item->record == &back_to_graphics;
}

// The page a Back button leads to, or -1.
int back_target(const MenuItem *item) {
  if (item->record == &back_to_main) return MENU_MAIN;
  if (item->record == &back_to_bike_setup) return MENU_BIKE_SETUP;
  if (item->record == &back_to_graphics) return MENU_GRAPHICS_SOUND;
  return -1;
}

// Back buttons and plain records: what every page does before its own items.
int common_key(const MenuPage *page, int item, int key) {
  const MenuItem *it = &page->items[item];
  if (is_back(it)) {
    // A Back item consumes every key, even one that does not activate it. Callers stop on 1, so
    // the code after their common_key call can count on the item not being a Back button.
    if (menu_item_activated(it, key)) menu_open(back_target(it));
    return 1;
  }
  return 0;
}

// The viewed bike when it is the player's own: setup changes reach it at
// once; any other rider keeps its bike until the next one is made.
RiderRecord *own_viewed_bike(void) {
  // The range test comes first because viewed_slot may lie outside the arrays, and
  // short-circuiting keeps rider_kinds from being read with it. The record returned can still be
  // null for a valid slot, which is why push_setup tests it.
  if (viewed_slot < 0 || viewed_slot >= MAX_RIDERS || rider_kinds[viewed_slot] != RIDER_LOCAL) return nullptr;
  return riders[viewed_slot];
}

void push_setup(void) {
  if (RiderRecord *bike = own_viewed_bike()) settings_push_bike_setup(bike, net_no_arcade);
}

// Main menu.
ButtonWidget main_buttons[] = {
    BUTTON("New Race"),    BUTTON("Playback Race"), BUTTON("Points Series"),        BUTTON("Time Trial"),
    BUTTON("Multiplayer"), BUTTON("Bike Setup"),    BUTTON("Graphics/Sound Setup"), BUTTON("Customize Controls"),
    BUTTON("Quit")};
// Parallel to main_buttons: entry i is the page that button i opens, so both arrays must change
// together. Button 5, "Bike Setup", for example, leads to MENU_BIKE_SETUP at index 5.
const int main_targets[] = {MENU_NEW_RACE,   MENU_PLAYBACK,       MENU_SERIES_LIST, MENU_TIME_TRIAL, MENU_MULTIPLAYER,
                            MENU_BIKE_SETUP, MENU_GRAPHICS_SOUND, MENU_CONTROLS,    MENU_QUIT};
// Left empty here and filled by fill_tables. The size, the page's item count and the loop there
// all have to agree with the number of main_buttons.
MenuItem main_items[9];
MenuPage main_page = {"Main Menu", main_items, 9, nullptr, nullptr};

// The main menu has no Back item, so this handler skips common_key and can index main_buttons
// directly with the item.
void main_key(int item, int key) {
  if (!widget_is_activation(&main_buttons[item], key)) return;
  menu_open(main_targets[item]);
  // The key that chose Quit must not also answer the quit page.
  if (main_targets[item] == MENU_QUIT) menu_input_blocked = 1;
}

// New Race.
constexpr int NEW_RACE_START = 1, NEW_RACE_TRACK = 2, NEW_RACE_FIRST_GATE = 7;
// Seven fixed rows come first and one choice per gate follows, so gate i sits at item 7 + i.
// fill_tables relies on the same split.
MenuItem new_race_items[NEW_RACE_FIRST_GATE + GATE_COUNT];
MenuPage new_race_page = {"New Race", new_race_items, NEW_RACE_FIRST_GATE + GATE_COUNT, nullptr, nullptr};

void start_with_race_lineup(void) {
  // The multiplication happens before the cast, so part of a minute still counts: 2.5 minutes
  // become 19200 steps at 7680 per minute. The lap count is simply truncated to a whole number.
  session_start(race_lineup, 0, record_choice.index, (int)(minutes_slider.value * STEPS_PER_MINUTE),
                (int)laps_slider.value, skill_choice.index);
}

// Starts a race from the gate choices and then prepares the following one. The rotation comes
// after session_start has been called, so that call sees the lineup as chosen, while the rotated
// order goes back into the gate choices for the next start.
void start_race(void) {
  menu_id = MENU_NONE;
  // Slots past the last gate are set to LINEUP_EMPTY explicitly, since race_lineup keeps its
  // contents between races and would otherwise carry old riders over.
  for (int i = 0; i < MAX_RIDERS; i++) race_lineup[i] = i < GATE_COUNT ? gate_choices[i].index : LINEUP_EMPTY;
  net_disconnect();
  start_with_race_lineup();
  menu_rotate_lineup(race_lineup, rotate_lineup);
  for (int i = 0; i < GATE_COUNT; i++) {
    // The rotation runs over all MAX_RIDERS slots, so a gate can receive an entry that is no valid
    // choice, such as an empty slot. That gate then keeps its previous choice, and the index stays
    // in range.
    if (race_lineup[i] >= 0 && race_lineup[i] < gate_choices[i].count) gate_choices[i].index = race_lineup[i];
  }
}

// The Track item: activation (or the pointer button anywhere, the focus
// being where hovering put it) opens the chooser; other keys cycle it.
// Items that open the chooser take the pointer button wherever the pointer
// is, hovering having focused them already.
int opens_chooser(int key) {
  static const ButtonWidget keys_only = BUTTON("");
  // cursor_left is tested for nonzero before the comparison, so an unset pointer key cannot match
  // a key code of 0.
  return widget_is_activation(&keys_only, key) || (ui_keys.cursor_left && key == ui_keys.cursor_left);
}

void track_item_key(int key) {
  if (opens_chooser(key)) {
    menu_open_chooser(&track_choice, "Choose Track", menu_chooser_store);
  } else {
    widget_choice_key(&track_choice, key);
  }
}

int activation(const MenuItem *item, int key) { return menu_item_activated(item, key); }

void new_race_key(int item, int key) {
  if (common_key(&new_race_page, item, key)) return;
  if (item == NEW_RACE_START) {
    if (activation(&new_race_items[item], key)) start_race();
  } else if (item == NEW_RACE_TRACK) {
    track_item_key(key);
  } else {
    menu_item_key(&new_race_items[item], key);
  }
}

// Time Trial.
MenuItem time_trial_items[] = {ITEM(ITEM_BUTTON, &back_to_main), ITEM(ITEM_BUTTON, &start_button),
                               ITEM(ITEM_CHOICE, &track_choice), ITEM(ITEM_SLIDER, &ghost_fade_distance_slider),
                               ITEM(ITEM_CHOICE, &time_trial_abort_choice)};
MenuPage time_trial_page = {"Time Trial", time_trial_items, 5, nullptr, nullptr};

void time_trial_key(int item, int key) {
  if (common_key(&time_trial_page, item, key)) return;
  if (item == 1) {
    if (!activation(&time_trial_items[item], key)) return;
    menu_id = MENU_NONE;
    net_disconnect();
    // A time trial makes the same call as New Race but passes no lineup, and zeros in place of the
    // record choice and the race length in steps. The skill choice is still the one set on the New
    // Race page.
    session_start(nullptr, 0, 0, 0, TIME_TRIAL_LAPS, skill_choice.index);
  } else if (item == 2) {
    track_item_key(key);
  } else {
    menu_item_key(&time_trial_items[item], key);
  }
}

// Customize Controls.
MenuItem controls_items[1 + BINDING_COUNT];
// Item 0 is the Back button and binding i is item 1 + i, hence the extra element in both the array
// and the count.
MenuPage controls_page = {"Customize Controls", controls_items, 1 + BINDING_COUNT, nullptr, nullptr};

void controls_key(int item, int key) {
  if (common_key(&controls_page, item, key)) return;
  // The cast holds because common_key has already taken item 0, and fill_tables gives each
  // remaining row a binding record.
  if (activation(&controls_items[item], key))
    menu_watch_axes(static_cast<BindingWidget *>(controls_items[item].record));
}

// Bike Setup and its two sub-pages: every record edit reaches the player's
// viewed bike at once.
ButtonWidget suspension_button = BUTTON("Suspension and Gearing");
ButtonWidget stability_button = BUTTON("Advanced Stability Setup");
// bike_setup_key tests these rows by position: 1 and 2 open sub-pages, 3 is the bike, 4 and 5 the
// name and number, 6 to 9 the textures, 10 the stability preset, and from 10 on edits are pushed
// to the bike. Inserting or moving a row means changing those numbers and the page's count of 24.
MenuItem bike_setup_items[] = {ITEM(ITEM_BUTTON, &back_to_main),
                               ITEM(ITEM_BUTTON, &suspension_button),
                               ITEM(ITEM_BUTTON, &stability_button),
                               ITEM(ITEM_CHOICE, &bike_choice),
                               ITEM(ITEM_TEXT, &name_field),
                               ITEM(ITEM_TEXT, &number_field),
                               ITEM(ITEM_CHOICE, &rider_texture_choice),
                               ITEM(ITEM_CHOICE, &head_texture_choice),
                               ITEM(ITEM_CHOICE, &bike_texture_choice),
                               ITEM(ITEM_CHOICE, &wheel_texture_choice),
                               ITEM(ITEM_SLIDER, &stability_slider),
                               ITEM(ITEM_SLIDER, &auto_clutch_rpms_slider),
                               ITEM(ITEM_SLIDER, &brake_torque_slider),
                               ITEM(ITEM_SLIDER, &rear_brake_torque_slider),
                               ITEM(ITEM_SLIDER, &max_dab_speed_slider),
                               ITEM(ITEM_CHOICE, &arcade_choice),
                               ITEM(ITEM_CHOICE, &front_brake_choice),
                               ITEM(ITEM_CHOICE, &rear_brake_choice),
                               ITEM(ITEM_CHOICE, &stop_wheelies_choice),
                               ITEM(ITEM_CHOICE, &auto_shift_choice),
                               ITEM(ITEM_CHOICE, &auto_dab_choice),
                               ITEM(ITEM_CHOICE, &sticky_dab_choice),
                               ITEM(ITEM_CHOICE, &reverse_steering_choice),
                               ITEM(ITEM_CHOICE, &lean_indicator_choice)};
MenuPage bike_setup_page = {"Bike Setup", bike_setup_items, 24, nullptr, nullptr};

// Indexed by item - 6, so the titles must follow the order of the four texture rows: item 8, the
// bike texture, takes title 2, "Choose Bike Graphics".
const char *const texture_chooser_titles[] = {"Choose Riding Gear", "Choose Helmet", "Choose Bike Graphics",
                                              "Choose Wheel Graphics"};

// A new bike model offers its own bike graphics.
void menu_on_bike_chosen(int index) {
  // Choosing the current bike again does nothing, so the graphics list is rebuilt only on a real
  // change. An index outside the list is ignored as well.
  if (index == bike_choice.index || index < 0 || index >= bike_choice.count) return;
  bike_choice.index = index;
  setting_rebuild_bike_textures();
  net_rider_info_dirty = 1;
}

void bike_setup_key(int item, int key) {
  if (common_key(&bike_setup_page, item, key)) return;
  MenuItem *it = &bike_setup_items[item];
  if (item == 3) {
    if (opens_chooser(key)) {
      menu_open_chooser(&bike_choice, "Choose Bike", menu_on_bike_chosen);
      return;
    }
    // The widget is allowed to step the choice, but the result is undone before being handed on.
    // menu_on_bike_chosen ignores an index equal to the current one, so without the undo the bike
    // graphics would not be rebuilt. Going from 2 to 3, the index is put back to 2, then the call
    // with 3 stores it and rebuilds.
    int before = bike_choice.index;
    widget_choice_key(&bike_choice, key);
    int after = bike_choice.index;
    bike_choice.index = before;
    menu_on_bike_chosen(after);
    return;
  }
  if (item == 1 || item == 2) {
    if (activation(it, key)) menu_open(item == 1 ? MENU_SUSPENSION : MENU_STABILITY);
    return;
  }
  if (item >= 6 && item <= 9) {
    if (opens_chooser(key)) {
      menu_open_chooser(static_cast<ChoiceWidget *>(it->record), texture_chooser_titles[item - 6], menu_chooser_store);
    } else {
      menu_item_key(it, key);
    }
    net_rider_info_dirty = 1;
    return;
  }
  // On the stability slider an asterisk is a shortcut to the page that item 2 opens. It is caught
  // here so that the slider never receives it.
  if (item == 10 && key == '*') {
    menu_open(MENU_STABILITY);
    return;
  }
  // Whole numbers are compared, so the preset is applied only when the slider reaches another
  // integer: 3.2 to 3.8 counts as no change. Keys that leave the slider alone therefore do not
  // apply the preset again.
  int stability_before = (int)stability_slider.value;
  menu_item_key(it, key);
  if (item == 4 || item == 5) net_rider_info_dirty = 1;
  if (item == 10 && (int)stability_slider.value != stability_before) {
    setting_apply_stability_preset((int)stability_slider.value);
  }
  // This comes after the preset has been applied, so the bike receives the preset's values along
  // with the slider. The name and number rows lie below 10 and only mark the rider info as
  // changed.
  if (item >= 10) push_setup();
}

MenuItem suspension_items[] = {ITEM(ITEM_BUTTON, &back_to_bike_setup),
                               ITEM(ITEM_SLIDER, &fork_compression_adjustment_slider),
                               ITEM(ITEM_SLIDER, &fork_rebound_adjustment_slider),
                               ITEM(ITEM_SLIDER, &fork_spring_rate_adjustment_slider),
                               ITEM(ITEM_SLIDER, &fork_preload_adjustment_slider),
                               ITEM(ITEM_SLIDER, &fork_oil_level_adjustment_slider),
                               ITEM(ITEM_SLIDER, &shock_compression_adjustment_slider),
                               ITEM(ITEM_SLIDER, &shock_rebound_adjustment_slider),
                               ITEM(ITEM_SLIDER, &shock_spring_rate_adjustment_slider),
                               ITEM(ITEM_SLIDER, &shock_preload_adjustment_slider),
                               ITEM(ITEM_SLIDER, &front_sprocket_adjustment_slider),
                               ITEM(ITEM_SLIDER, &rear_sprocket_adjustment_slider),
                               ITEM(ITEM_SLIDER, &rider_yspring_slider),
                               ITEM(ITEM_SLIDER, &rider_ydamping_slider),
                               ITEM(ITEM_SLIDER, &rider_zspring_slider),
                               ITEM(ITEM_SLIDER, &rider_zdamping_slider),
                               ITEM(ITEM_SLIDER, &rider_mass_distribution_slider)};
MenuPage suspension_page = {"Suspension and Gearing", suspension_items, 17, nullptr, nullptr};

MenuItem stability_items[] = {
    ITEM(ITEM_BUTTON, &back_to_bike_setup),           ITEM(ITEM_SLIDER, &leveling_slider),
    ITEM(ITEM_SLIDER, &roll_damping_slider),          ITEM(ITEM_SLIDER, &roll_limit_angle_slider),
    ITEM(ITEM_SLIDER, &roll_limit_factor_slider),     ITEM(ITEM_SLIDER, &steering_damping_slider),
    ITEM(ITEM_SLIDER, &steering_strength_slider),     ITEM(ITEM_SLIDER, &max_steering_force_slider),
    ITEM(ITEM_SLIDER, &direct_steering_slider),       ITEM(ITEM_SLIDER, &slow_damping_speed_slider),
    ITEM(ITEM_SLIDER, &slow_damping_factor_slider),   ITEM(ITEM_SLIDER, &land_damping_falloff_slider),
    ITEM(ITEM_SLIDER, &land_damping_factor_slider),   ITEM(ITEM_SLIDER, &full_lock_speed_slider),
    ITEM(ITEM_SLIDER, &restricted_lock_speed_slider), ITEM(ITEM_SLIDER, &restricted_lock_slider)};
MenuPage stability_page = {"Advanced Stability Setup", stability_items, 16, nullptr, nullptr};

// Shared by the two sub-pages, whose rows after Back are all sliders, so no row needs a test by
// index. The push follows the slider update because the bike must get the new value; it runs for
// any key, changed value or not.
void setup_slider_key(const MenuPage *page, int item, int key) {
  if (common_key(page, item, key)) return;
  menu_item_key(&page->items[item], key);
  push_setup();
}
void suspension_key(int item, int key) { setup_slider_key(&suspension_page, item, key); }
void stability_key(int item, int key) { setup_slider_key(&stability_page, item, key); }

// Graphics/Sound Setup and Advanced Graphics Setup.
ButtonWidget advanced_graphics_button = BUTTON("Advanced Graphics Setup");
// The order is the preset number: graphics_key passes item - 2 to settings_apply_graphics_preset,
// so these four must stay consecutive, starting at item 2.
ButtonWidget preset_buttons[GRAPHICS_PRESET_COUNT] = {BUTTON("Use Compatibility Settings"),
                                                      BUTTON("Use High FPS Settings"), BUTTON("Use Normal Settings"),
                                                      BUTTON("Use High Detail Settings")};
ButtonWidget switch_mode_button = BUTTON("Switch To Selected Mode Now");
MenuItem graphics_items[] = {ITEM(ITEM_BUTTON, &back_to_main),
                             ITEM(ITEM_BUTTON, &advanced_graphics_button),
                             ITEM(ITEM_BUTTON, &preset_buttons[0]),
                             ITEM(ITEM_BUTTON, &preset_buttons[1]),
                             ITEM(ITEM_BUTTON, &preset_buttons[2]),
                             ITEM(ITEM_BUTTON, &preset_buttons[3]),
                             ITEM(ITEM_CHOICE, &video_mode_choice),
                             ITEM(ITEM_BUTTON, &switch_mode_button),
                             ITEM(ITEM_CHOICE, &hide_rider_choice),
                             ITEM(ITEM_CHOICE, &rigid_camera_choice),
                             ITEM(ITEM_SLIDER, &fov_slider),
                             ITEM(ITEM_SLIDER, &first_person_height_slider),
                             ITEM(ITEM_SLIDER, &first_person_angle_slider),
                             ITEM(ITEM_SLIDER, &third_person_height_slider),
                             ITEM(ITEM_SLIDER, &third_person_distance_slider),
                             ITEM(ITEM_SLIDER, &volume_slider)};
MenuPage graphics_page = {"Graphics/Sound Setup", graphics_items, 16, nullptr, nullptr};

// The Video Mode choice taken into use now rather than at the next start:
// a window of the configured size or the full screen at the mode's size.
void switch_video_mode(void) {
  int width, height;
  // The mode in use is kept apart from the choice widget, so stepping through the Video Mode row
  // does not switch anything until the button copies the index here.
  video_mode_in_use = video_mode_choice.index;
  int full_screen = video_mode_window_size(video_mode_in_use, &width, &height);
  // Without a window the mode is still recorded as in use, but there is nothing to resize. Width
  // and height have been filled in by video_mode_window_size, whose result also decides the
  // full-screen flag.
  if (main_window) vorl_set_video_mode(main_window, width, height, full_screen ? (unsigned)VORL_FLAG_FULL_SCREEN : 0u);
}

void graphics_key(int item, int key) {
  if (common_key(&graphics_page, item, key)) return;
  const MenuItem *it = &graphics_items[item];
  if (item == 1) {
    if (activation(it, key)) menu_open(MENU_ADVANCED_GRAPHICS);
  } else if (item >= 2 && item <= 5) {
    // Items 2 to 5 map to presets 0 to 3; item 4, "Use Normal Settings", applies preset 2.
    if (activation(it, key)) settings_apply_graphics_preset(item - 2);
  } else if (item == 7) {
    if (activation(it, key)) switch_video_mode();
  } else {
    menu_item_key(it, key);
  }
}

MenuItem advanced_graphics_items[] = {ITEM(ITEM_BUTTON, &back_to_graphics),
                                      ITEM(ITEM_SLIDER, &ground_detail_slider),
                                      ITEM(ITEM_SLIDER, &ground_texture_detail_slider),
                                      ITEM(ITEM_CHOICE, &ground_texture_dim_choice),
                                      ITEM(ITEM_CHOICE, &ground_mipmaps_choice),
                                      ITEM(ITEM_CHOICE, &texture_compress_choice),
                                      ITEM(ITEM_CHOICE, &render_texture_choice),
                                      ITEM(ITEM_CHOICE, &use_shader_choice),
                                      ITEM(ITEM_SLIDER, &model_detail_slider),
                                      ITEM(ITEM_SLIDER, &model_texture_detail_slider),
                                      ITEM(ITEM_SLIDER, &roost_density_slider),
                                      ITEM(ITEM_CHOICE, &lens_flare_choice),
                                      ITEM(ITEM_CHOICE, &reflections_choice)};
MenuPage advanced_graphics_page = {"Advanced Graphics Setup", advanced_graphics_items, 13, nullptr, nullptr};

void advanced_graphics_key(int item, int key) {
  if (common_key(&advanced_graphics_page, item, key)) return;
  menu_item_key(&advanced_graphics_items[item], key);
  // Two rows have a separate variable that must follow the widget: roost density at item 10 and
  // reflections at item 12. Both are copied after the widget has handled the key, and the indices
  // depend on the order of the table above.
  if (item == 10) roost_frequency = (int)roost_density_slider.value;
  if (item == 12) reflections_enabled = reflections_choice.index;
}

// Multiplayer.
ButtonWidget connect_button = BUTTON("Connect");
ButtonWidget restart_button = BUTTON("Request Restart");
MenuItem multiplayer_items[] = {ITEM(ITEM_BUTTON, &back_to_main), ITEM(ITEM_BUTTON, &connect_button),
                                ITEM(ITEM_BUTTON, &restart_button), ITEM(ITEM_TEXT, &server_name_field)};
MenuPage multiplayer_page = {"Multiplayer", multiplayer_items, 4, nullptr, nullptr};
// Where Page Up and Page Down stand in the history: 0 is the newest entry, larger numbers are
// older, and -1 means no entry is being shown.
int server_history_position = -1;

void remember_server(const char *text) {
  // Only the newest entry is checked for a repeat, so an older duplicate stays in the list:
  // remembering b when the history holds a, b, c puts b in front and keeps the later b until it
  // drops off the end.
  if (!text[0] || strcmp(text, server_name_history[0]) == 0) return;
  // Shifts all but the last entry down by one, dropping the oldest. Source and destination
  // overlap, which memmove permits and memcpy does not.
  memmove(server_name_history[1], server_name_history[0], sizeof server_name_history[0] * (SERVER_HISTORY_COUNT - 1));
  snprintf(server_name_history[0], SERVER_HISTORY_BYTES, "%s", text);
  server_history_position = -1;
}

void server_field_key(int key) {
  TextFieldWidget *field = &server_name_field;
  if (ui_keys.page_up && key == ui_keys.page_up) {
    // Page Up steps towards older entries. If the field already shows the newest one, the first
    // press goes on to entry 1, so that it does not appear to do nothing. The step stops at the
    // last slot, and an empty slot leaves the text alone with the position just before it.
    int p = server_history_position + 1;
    if (p == 0 && strcmp(server_name_history[0], field->text) == 0) p = 1;
    if (p > SERVER_HISTORY_COUNT - 1) p = SERVER_HISTORY_COUNT - 1;
    if (!server_name_history[p][0]) {
      server_history_position = p - 1;
    } else {
      server_history_position = p;
      widget_text_set(field, server_name_history[p]);
    }
  } else if (ui_keys.page_down && key == ui_keys.page_down) {
    // Page Down steps back towards the newest: from position 2 it shows entry 1. From position 0
    // there is nothing newer, so the text stays and the position returns to -1.
    if (server_history_position > 0) widget_text_set(field, server_name_history[server_history_position - 1]);
    if (server_history_position >= 0) server_history_position--;
  } else {
    widget_text_key(field, key);
    return;
  }
  // A history entry may be shorter than the text it replaces, so the cursor is pulled back to the
  // end: at 12 with a 9-character name it becomes 9. Ordinary typing has returned before this
  // point.
  int length = (int)strlen(field->text);
  if (field->cursor > length) field->cursor = length;
}

void multiplayer_key(int item, int key) {
  if (common_key(&multiplayer_page, item, key)) return;
  if (item == 3) {
    server_field_key(key);
    return;
  }
  if (!activation(&multiplayer_items[item], key)) return;
  if (item == 1) {
    // The same button serves both ways: with a server socket open it leaves the server and the
    // menu stays up. Otherwise it records the name in the history, sets connect_address and closes
    // the menu, without opening a connection itself.
    if (server_socket != -1) {
      net_leave();
      return;
    }
    remember_server(server_name_field.text);
    connect_address = string_intern(server_name_field.text);
    menu_id = MENU_NONE;
  } else {
    net_request_restart();
    menu_id = MENU_NONE;
  }
}

// Handlers are attached here because each one refers to its own page, which therefore has to be
// defined before it; until this runs, every key pointer is null. The main, New Race and controls
// tables are filled here too, their rows coming from arrays.
void fill_tables(void) {
  for (int i = 0; i < 9; i++) main_items[i] = ITEM(ITEM_BUTTON, &main_buttons[i]);
  const MenuItem head[NEW_RACE_FIRST_GATE] = {ITEM(ITEM_BUTTON, &back_to_main), ITEM(ITEM_BUTTON, &start_button),
                                              ITEM(ITEM_CHOICE, &track_choice), ITEM(ITEM_CHOICE, &record_choice),
                                              ITEM(ITEM_CHOICE, &skill_choice), ITEM(ITEM_SLIDER, &minutes_slider),
                                              ITEM(ITEM_SLIDER, &laps_slider)};
  for (int i = 0; i < NEW_RACE_FIRST_GATE; i++) new_race_items[i] = head[i];
  for (int i = 0; i < GATE_COUNT; i++) new_race_items[NEW_RACE_FIRST_GATE + i] = ITEM(ITEM_CHOICE, &gate_choices[i]);
  controls_items[0] = ITEM(ITEM_BUTTON, &back_to_main);
  for (int i = 0; i < BINDING_COUNT; i++) controls_items[1 + i] = ITEM(ITEM_BINDING, binding_keys[i].binding);
  main_page.key = main_key;
  new_race_page.key = new_race_key;
  time_trial_page.key = time_trial_key;
  controls_page.key = controls_key;
  bike_setup_page.key = bike_setup_key;
  suspension_page.key = suspension_key;
  stability_page.key = stability_key;
  graphics_page.key = graphics_key;
  advanced_graphics_page.key = advanced_graphics_key;
  multiplayer_page.key = multiplayer_key;
}

}  // namespace

// Slot i holds the choice index for gate i, or LINEUP_EMPTY. It outlives the race so that a
// restart can reuse the riders without reading the gate choices again.
int race_lineup[MAX_RIDERS];

// Unlike start_race, this rotates before starting, so the restarted race itself gets the shifted
// order. The gate choices are left as they are, while length, laps and skill are read afresh from
// their widgets.
void menu_restart_race(int rotate) {
  menu_rotate_lineup(race_lineup, rotate);
  start_with_race_lineup();
}

void menu_rotate_lineup(int *values, int rotate) {
  int rotated[MAX_RIDERS];
  // In C++ the remainder of a negative number is negative or zero, so the count is added and the
  // remainder taken again to land in 0 to MAX_RIDERS - 1. With 8 riders, -1 gives 7, which is one
  // step backwards.
  int shift = ((rotate % MAX_RIDERS) + MAX_RIDERS) % MAX_RIDERS;
  // Each entry moves up by shift and wraps at the end: a, b, c, d shifted by 1 becomes d, a, b, c.
  // A separate array is needed because writing in place would overwrite entries not yet moved.
  // values must have room for MAX_RIDERS entries.
  for (int i = 0; i < MAX_RIDERS; i++) rotated[(shift + i) % MAX_RIDERS] = values[i];
  memcpy(values, rotated, sizeof rotated);
}

void menu_pages_install(volatile sig_atomic_t *quit_flag) {
  fill_tables();
  menu_lists_install();
  menu_page_draw_install();
  // Only the pointer is kept, so the flag it refers to must last as long as the menus are in use.
  menu_quit_flag = quit_flag;
  menu_register_page(MENU_MAIN, &main_page);
  menu_register_page(MENU_NEW_RACE, &new_race_page);
  menu_register_page(MENU_TIME_TRIAL, &time_trial_page);
  menu_register_page(MENU_BIKE_SETUP, &bike_setup_page);
  menu_register_page(MENU_SUSPENSION, &suspension_page);
  menu_register_page(MENU_STABILITY, &stability_page);
  menu_register_page(MENU_CONTROLS, &controls_page);
  menu_register_page(MENU_GRAPHICS_SOUND, &graphics_page);
  menu_register_page(MENU_ADVANCED_GRAPHICS, &advanced_graphics_page);
  menu_register_page(MENU_MULTIPLAYER, &multiplayer_page);
}
