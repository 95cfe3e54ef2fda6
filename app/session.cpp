/*
 * Takes the game from one race to the next and ends the last one. session_start saves what the old
 * race leaves behind, frees its bikes, loads a track if needed, turns the lineup values into
 * riders slot by slot and then readies the race. riders and rider_kinds, indexed by slot, are the
 * state shared with the rest of the game. The computer riders come from a fixed roster, shuffled
 * for a session and dealt out through roster_position. session_apply_controls is separate from
 * this: it passes one set of input values to a bike.
 */
#include "app/session.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/command_line.h"
#include "app/settings.h"
#include "app/texture_choices.h"
#include "app/track_scan.h"
#include "autopilot/autopilot.h"
#include "autopilot/lines.h"
#include "bike/bike.h"
#include "bike/collide.h"
#include "bike/particles.h"
#include "bike/physics_world.h"
#include "core/alloc.h"
#include "core/console.h"
#include "core/fs.h"
#include "core/mt.h"
#include "core/string_pool.h"
#include "editor/editor.h"
#include "gfx/model.h"
#include "gfx/texture.h"
#include "net/net.h"
#include "net/reliable.h"
#include "platform/vorl_log.h"
#include "race/demo.h"
#include "race/gate_progress.h"
#include "race/net_state.h"
#include "race/race_session.h"
#include "race/race_step.h"
#include "race/results.h"
#include "race/rider_slots.h"
#include "race/series.h"
#include "render/camera.h"
#include "sound/engine_sound.h"
#include "terrain/terrain.h"
#include "track/track.h"

int viewed_slot = 0;
int track_reload_requested = 0;
int roster_order[ROSTER_SIZE];

namespace {

const double kDt = SIM_DT;

// Static and so zeroed: a texture that build_roster does not set stays null.
RobotEntry roster[ROSTER_SIZE];
bool roster_built = false;
int roster_position = 0;
// Kept across sessions together with previous_dab_input; only session_apply_controls changes them.
int sticky_dab_latched = 0;
float previous_dab_input = 0;

// "<prefix>-alt<n>.png", interned.
const char *alt_texture(const char *prefix, int n) {
  char text[96];
  snprintf(text, sizeof text, "%s-alt%d.png", prefix, n);
  return string_intern(text);
}

// Race numbers to bike models, in number order.
const struct {
  // Last number of the row's range, which begins one past the row before: 27 falls in the row
  // ending at 29, a yz125. The rows must stay in rising order.
  int last;
  const char *model;
} roster_models[] = {
    {24, "kx125"},  {29, "yz125"},           {34, "cr125"},           {39, "rm125"},  {44, "crf250"}, {49, "kx250f"},
    {53, "rmz250"}, {58, "yz250f"},          {59, "yz250f_se(2006)"}, {64, "crf250"}, {69, "kx250f"}, {74, "rmz250"},
    {78, "yz250f"}, {79, "yz250f_se(2006)"}, {84, "crf250"},          {89, "kx250f"}, {94, "yz250f"}, {99, "rmz250"},
};

const char *model_for_number(int n) {
  for (const auto &row : roster_models) {
    if (n <= row.last) return row.model;
  }
  // Reached by numbers above 99.
  return roster_models[0].model;
}

void build_roster(void) {
  for (int i = 0; i < ROSTER_SIZE; i++) {
    int n = 20 + i;
    RobotEntry *e = &roster[i];
    RiderIdentity *id = &e->identity;
    char number[12];
    snprintf(number, sizeof number, "%d", n);
    id->number = string_intern(number);
    char model_prefix[64];
    e->personality = n < 40 ? "bratok" : (n < 60 ? "quillo" : (n < 80 ? "bratok" : "fenwa"));
    id->model = model_for_number(n);
    snprintf(model_prefix, sizeof model_prefix, "@%s", id->model);
    if (n >= 80) {
      // Even numbers get set 1 and odd ones set 2, the same for body, head, bike and wheels.
      int alt = (n & 1) + 1;
      id->body_texture = alt_texture("@rider_body", alt);
      id->head_texture = alt_texture("@rider_head", alt);
      id->bike_texture = alt_texture(model_prefix, alt);
      id->wheel_texture = alt_texture("@wheels", alt);
    } else if (n == 23 || n == 27 || n == 31 || n == 35) {
      id->bike_texture = alt_texture(model_prefix, 1);
      id->wheel_texture = alt_texture("@wheels", 1);
    } else {
      // Number 45 gives body 1 and head 3, as 45 / 4 is 11 and 11 % 4 is 3.
      int body = n % 4, head = (n / 4) % 4;  // 0 keeps the default
      if (body) id->body_texture = alt_texture("@rider_body", body);
      if (head) id->head_texture = alt_texture("@rider_head", head);
    }
  }
  roster_built = true;
}

const char *choice_path(const TextureChoiceList *list, const ChoiceWidget *choice) {
  // Index 0 and indexes outside the list name no texture and give null.
  if (choice->index <= 0 || choice->index >= list->paths.count) return nullptr;
  return vorl_array_items<const char *>(&list->paths)[choice->index];
}

void free_slot(int slot) {
  // The sound was set up from the rider record, so it goes first. The pointer is then cleared
  // because a null entry is what marks a free slot.
  engine_sound_free(slot);
  if (riders[slot]) bike_free(riders[slot]);
  riders[slot] = nullptr;
}

void free_bikes(void) {
  vorl_log("Deallocating bikes\n");
  for (int slot = 0; slot < MAX_RIDERS; slot++) free_slot(slot);
  running_order_count = 0;
  vorl_log("Finished deallocating bikes\n");
}

const char *display_name_of(const char *folder) {
  int index = folder ? track_find(folder) : -1;
  return index >= 0 && track_display_names ? track_display_names[index] : nullptr;
}

const char *terrain_method_choice(void) {
  const ChoiceWidget *c = &render_texture_choice;
  return c->options && c->index >= 0 && c->index < c->count ? c->options[c->index] : nullptr;
}

// With "--editor" every loaded track opens in the editor too, and its
// release closes the editor first.
void open_editor(void) {
  if (editor_enabled) editor_init(main_window, terrain);
}

void close_editor(void) {
  if (editor_enabled) editor_free();
}

// What the track loader and the race step ask of the layers above them.
void register_hooks(void) {
  track_display_name_hook = display_name_of;
  terrain_method_choice_hook = terrain_method_choice;
  track_editor_init_hook = open_editor;
  track_editor_free_hook = close_editor;
  demo_online_names_hook = net_chosen_textures;
  engine_sound_register_hooks();
}

void loading_screen(const char *message) {
  if (track_loading_screen_hook) track_loading_screen_hook(message);
}

void shuffle_roster(void) {
  for (int i = 0; i < ROSTER_SIZE; i++) roster_order[i] = i;
  // The seed is the current sim_tick, so equal ticks give equal orders.
  mt_seed((uint32_t)sim_tick);
  for (int i = ROSTER_SIZE - 1; i >= 1; i--) {
    // j lies in 0 to i - 1, never i itself, so no entry ends at its own index.
    int j = (int)((mt_next() >> 16) % (uint32_t)i);
    int t = roster_order[i];
    roster_order[i] = roster_order[j];
    roster_order[j] = t;
  }
  roster_position = 0;
}

// Moves the last remaining roster entry that matches to the next position.
void bring_forward(bool (*matches)(const RobotEntry *, const void *), const void *key) {
  // Entries before next are already dealt out and stay put. After ROSTER_SIZE robots the position
  // wraps to 0 and entries are dealt again. Without a match the order is unchanged and the caller
  // gets whichever robot is next.
  int next = roster_position % ROSTER_SIZE;
  for (int k = ROSTER_SIZE - 1; k >= next; k--) {
    if (!matches(&roster[roster_order[k]], key)) continue;
    int t = roster_order[k];
    roster_order[k] = roster_order[next];
    roster_order[next] = t;
    return;
  }
}

bool model_contains(const RobotEntry *e, const void *key) {
  return strstr(e->identity.model, static_cast<const char *>(key)) != nullptr;
}

bool number_equals(const RobotEntry *e, const void *key) {
  return strcmp(e->identity.number, static_cast<const char *>(key)) == 0;
}

// Offline the slot number serves as the gate number. Riders beyond the gates form further rows,
// and a track without gates uses the middle of the terrain.
void start_position(int slot, int kind, float *x, float *z, float *yaw) {
  int gate = slot;
  if (race_online()) {
    if (kind != RIDER_LOCAL) {
      // Placed by their received states.
      *x = 25.0f + 25.0f * (float)slot;
      *z = 25;
      *yaw = 0;
      return;
    }
    // Online the own slot says nothing about the grid; the start position from the network does,
    // with gate 0 while there is none.
    gate = net_start_position == NO_SLOT ? 0 : net_start_position;
  }
  if (start_gate_count > 0) {
    // Integer division gives the row: with 40 gates, slot 45 is in row 1 at gate 5, set off 10.625
    // units along the gate's yaw. The front row is set off by 0.625.
    float row = (float)(gate / start_gate_count) + 0.0625f;
    gate %= start_gate_count;
    *yaw = start_gate_angle[gate];
    *x = start_gate_pos[gate][0] + sinf(*yaw) * row * 10;
    *z = start_gate_pos[gate][2] + cosf(*yaw) * row * 10;
    return;
  }
  // Offline the slots stand 5 units apart along x from the middle.
  float half = terrain ? terrain->extent / 2 : 0;
  *x = race_online() ? half : 5.0f * (float)slot + half;
  *z = half;
  *yaw = 0;
}

float nearest_sample_height(float x, float z) {
  // Without usable terrain the ground counts as height 0.
  if (!terrain || !terrain->heights || terrain->cell_size <= 0) return 0;
  int n = terrain->vertices_per_side;
  auto index = [n](float c) {
    float v = roundf(c);
    // Written as a negated test so that a NaN also ends at 0 instead of reaching the cast to int.
    if (!(v >= 0)) return 0;
    return v > (float)(n - 1) ? n - 1 : (int)v;
  };
  int i = index(x / terrain->cell_size), j = index(z / terrain->cell_size);
  // Samples lie in rows along x, one row for a step in z.
  return terrain->heights[(size_t)j * (size_t)n + (size_t)i];
}

// Stands a freshly created or reset bike on the ground at (x, z) facing yaw,
// raised from the nearest height sample.
void stand_bike(RiderRecord *bike, float x, float z, float yaw) {
  bike_stand_on_ground(bike, x, nearest_sample_height(x, z), z, yaw);
}

// What session_start needs to fill a slot; personality is set for RIDER_AUTOPILOT alone.
struct SlotIdentity {
  RiderIdentity names;
  const char *personality;
  int kind;
};

// The identity and kind a lineup value gives; false for a slot left empty.
bool identity_for(int slot, int value, SlotIdentity *id, int *demo_next) {
  *id = SlotIdentity{};
  if (value == LINEUP_PLAYER && race_online()) {
    // The server's row for the own slot, its names checked as any server's.
    id->kind = RIDER_LOCAL;
    net_own_identity(slot, &id->names);
    return true;
  }
  if (value == LINEUP_PLAYER) {
    id->kind = RIDER_LOCAL;
    id->names.number = number_field.text;
    id->names.model =
        bike_models[bike_choice.index >= 0 && bike_choice.index < BIKE_MODEL_COUNT ? bike_choice.index : 0];
    id->names.body_texture = choice_path(&rider_texture_list, &rider_texture_choice);
    id->names.head_texture = choice_path(&head_texture_list, &head_texture_choice);
    id->names.bike_texture = choice_path(&bike_texture_list, &bike_texture_choice);
    id->names.wheel_texture = choice_path(&wheel_texture_list, &wheel_texture_choice);
    return true;
  }
  // 1007 is the series rider with number 7. LINEUP_SERIES itself does not count, so series numbers
  // begin at 1.
  bool series = value > LINEUP_SERIES;
  if (value == LINEUP_AUTOPILOT || value == LINEUP_AUTOPILOT_125 || value == LINEUP_AUTOPILOT_250 || series) {
    char number[16] = "";
    if (value == LINEUP_AUTOPILOT_125) bring_forward(model_contains, "125");
    if (value == LINEUP_AUTOPILOT_250) bring_forward(model_contains, "250");
    if (series) {
      snprintf(number, sizeof number, "%d", value - LINEUP_SERIES);
      // Prefers the robot who already has this number, with his own bike and textures. If there is
      // none, the next robot rides and takes the number below.
      bring_forward(number_equals, number);
    }
    // Only looks at the entry; session_start moves roster_position on once the bike exists.
    const RobotEntry *e = &roster[roster_order[roster_position % ROSTER_SIZE]];
    id->kind = RIDER_AUTOPILOT;
    id->names = e->identity;
    if (series) id->names.number = string_intern(number);
    id->personality = practice_mode ? "tester" : e->personality;
    return true;
  }
  // Demo riders fill the empty slots from the lowest up, with demo_next counting those already
  // placed.
  if (value == LINEUP_EMPTY && demo_reader && *demo_next < demo_rider_count) {
    id->kind = RIDER_FRAMES;
    id->names = demo_riders[(*demo_next)++];
    return true;
  }
  // Remote riders come from the network's rider table (remote_identity);
  // unused values leave the slot empty.
  return false;
}

// A remote rider as the server described it, every name already checked.
bool remote_identity(int value, int slot, SlotIdentity *id) {
  RiderIdentity remote;
  if (value != LINEUP_REMOTE || !net_remote_identity(slot, &remote)) return false;
  *id = SlotIdentity{};
  id->kind = RIDER_FRAMES;
  id->names = remote;
  return true;
}

}  // namespace

const RobotEntry *robot_roster(void) {
  // Built on first use. session_start calls this first because identity_for reads the roster
  // directly.
  if (!roster_built) build_roster();
  return roster;
}

// A null lineup puts the player alone in slot 0. It may return early, when there is no track to
// load or loading fails, and then the old bikes are already gone and no new ones exist.
void session_start(const int *lineup, int play_demo, int record, int time_limit, int laps, int skill) {
  robot_roster();
  register_hooks();
  // Has to see the old race, so it runs before the bikes and the session state are replaced.
  series_record_event_results();
  loading_screen("Resetting...");

  shuffle_roster();
  loading_screen("Remembering lines...");

  if (track_dir) {
    // Saved under the old race's skill before the table is cleared, or the lines learnt there
    // would be lost.
    if (lines_file_skill != -1) autopilot_write_lines_file(lines_file_names[lines_file_skill]);
    line_table_clear();
    demo_close_playback();
  }
  demo_close_recording();
  demo_close_playback();
  loading_screen("Cleaning up...");

  free_bikes();

  race_new_session(time_limit, laps, lineup == nullptr);

  const char *folder = nullptr;
  // The demo's track comes first, then the server's, then the menu choice, where an index outside
  // the list becomes 0.
  if (play_demo && demo_open_playback()) folder = demo_track_name;
  if (!folder && race_online()) folder = net_track_name;
  if (!folder && track_count > 0) {
    int index = track_choice.index >= 0 && track_choice.index < track_count ? track_choice.index : 0;
    folder = track_folders[index];
  }
  if (!folder) return;
  // track_dir keeps this pointer after the call, so it must not depend on a buffer that changes
  // with the next demo or server.
  folder = string_intern(folder);

  // A terrain modified here would differ from the server's, so online it is loaded again even when
  // the folder is the same.
  bool modified_online = race_online() && terrain && terrain->modified;
  if (!track_dir || strcmp(track_dir, folder) != 0 || modified_online || track_reload_requested) {
    track_reload_requested = 0;
    track_free();
    texture_new_generation();
    // track_load takes no argument: it is told the folder through track_dir, which therefore
    // changes only after the old track is freed.
    track_dir = folder;
    if (!track_load()) return;
    if (race_online()) terrain->locked = 1;
  }

  int slots[MAX_RIDERS] = {};
  if (lineup) {
    memcpy(slots, lineup, sizeof slots);
  } else {
    last_lap_ticks = best_lap_ticks = 0;
    slots[0] = LINEUP_PLAYER;
    // Sets the clock 300 simulated seconds in; dividing by the step length turns seconds into
    // ticks.
    sim_tick = (int)(300 / kDt);
  }

  int first_occupied = -1, player_slot = -1;
  for (int slot = 0; slot < MAX_RIDERS; slot++) {
    // Only the first player entry counts; later ones are emptied, since there is one local rider
    // to control.
    if (slots[slot] == LINEUP_PLAYER) {
      if (player_slot < 0) {
        player_slot = slot;
      } else {
        slots[slot] = LINEUP_EMPTY;
      }
    }
    if (slots[slot] != LINEUP_EMPTY && first_occupied < 0) first_occupied = slot;
  }
  if (first_occupied >= 0) {
    viewed_slot = first_occupied;
  } else if (demo_rider_count == 0) {
    // Nobody at all to show, so one robot rides. viewed_slot keeps its old value here and is put
    // right after the results update.
    slots[0] = LINEUP_AUTOPILOT;
  } else {
    viewed_slot = 0;
  }
  // The player's own bike wins over a lower occupied slot.
  if (player_slot >= 0) viewed_slot = player_slot;

  // Reading the file prunes the crowded rows once and analyses the table.
  autopilot_read_lines_file(skill);

  loading_screen("Loading bikes...");
  int demo_next = 0;
  for (int slot = 0; slot < MAX_RIDERS; slot++) {
    SlotIdentity id;
    rider_kinds[slot] = RIDER_FRAMES;
    // remote_identity is asked only when identity_for has refused; a slot both refuse stays empty,
    // with the kind set just above.
    if (!identity_for(slot, slots[slot], &id, &demo_next) && !remote_identity(slots[slot], slot, &id)) continue;
    float x, z, yaw;
    start_position(slot, id.kind, &x, &z, &yaw);
    RiderRecord *rider = bike_create_for(&id.names, slot);
    riders[slot] = rider;
    rider_kinds[slot] = id.kind;
    engine_sound_init(&engine_sounds[slot], rider, id.names.bike_texture);
    stand_bike(rider, x, z, yaw);
    if (id.kind == RIDER_LOCAL) {
      // Read after stand_bike, so the origin is where the bike really stands on the grid.
      const dReal *p = dBodyGetPosition(bike_get_chassis_body(rider));
      for (int i = 0; i < 3; i++) false_start_origin[i] = (float)p[i];
      false_start_hold = 0;
    }
    // These riders are placed from recorded or received states, so the physics must not move them
    // as well.
    if (id.kind == RIDER_FRAMES) {
      bike_disable_bodies(rider);
    } else {
      bike_enable_bodies(rider);
    }
    if (id.kind == RIDER_AUTOPILOT) {
      autopilot_set_personality(rider, id.personality);
      // Moves on after a robot is placed, so the next slot gets another entry of the shuffled
      // order.
      roster_position = (roster_position + 1) % ROSTER_SIZE;
    }
  }

  if (record) demo_open_recording();
  particles_reset();
  autopilot_new_session();
  // One robot is enough for the report, which is made once and not for each of them.
  for (int slot = 0; slot < MAX_RIDERS; slot++) {
    if (riders[slot] && rider_kinds[slot] == RIDER_AUTOPILOT) {
      autopilot_report_missing_lines();
      break;
    }
  }

  console_messagef("%d MB texture memory used\n", (int)(texture_memory_used / 1048576));
  textures_purge();
  models_purge();

  race_ready_start();

  if (time_trial_mode) session_reset_to_start();
  demo_record_step();
  demo_play_step();

  results_final = 0;
  race_update_results();
  // The chosen slot may have stayed empty. The first of the running order replaces it, which is
  // why race_update_results has to run before this.
  if (viewed_slot < 0 || viewed_slot >= MAX_RIDERS || !riders[viewed_slot]) {
    viewed_slot = running_order_count > 0 ? running_order[0].slot : 0;
  }
  dJointGroupEmpty(contact_group);
  RiderRecord *viewed = riders[viewed_slot];
  // The menus' bike setup goes to the player's own bike, not to a robot or remote rider being
  // watched.
  if (viewed && rider_kinds[viewed_slot] == RIDER_LOCAL) settings_push_bike_setup(viewed, net_no_arcade);
  if (viewed) {
    const dReal *p = dBodyGetPosition(bike_get_chassis_body(viewed));
    free_camera.position[0] = (float)p[0];
    free_camera.position[1] = (float)p[1] + 5;
    free_camera.position[2] = (float)p[2];
  }
}

// Puts the player alone at a timing gate near the start of the lap. Relies on the player being in
// slot 0, as a start without a lineup arranges; the other slots are emptied even when there is no
// player or no timing to go back to.
void session_reset_to_start(void) {
  demo_close_playback();
  demo_close_recording();
  for (int slot = 1; slot < MAX_RIDERS; slot++) {
    free_slot(slot);
    rider_kinds[slot] = RIDER_FRAMES;
  }
  RiderRecord *player = riders[0];
  if (!player || !track_has_timing()) return;
  // Two places before the first lap entry, so 5 gives 3, but not below 0.
  int k = gate_sequence_first_lap - 2;
  if (k < 0) k = 0;
  const TimingGate *gate = &track_timing_gates[unroll_position(k) % GATE_NO_SWITCH];
  // The negated direction turns the bike the way the gate points: a direction of (0, 0, -1) gives
  // yaw 0.
  float yaw = atan2f(-gate->direction[0], -gate->direction[2]);
  stand_bike(player, gate->position[0], gate->position[2], yaw);
  // The bike has been moved, so contact joints made at its old place must not act on it.
  dJointGroupEmpty(contact_group);
  // Gates passed from k on are dropped before the results are worked out again, so they no longer
  // count.
  bike_truncate_gates(player, k);
  last_lap_ticks = 0;
  race_update_results();
}

void session_end(void) {
  // Results and learnt lines are saved while the riders and the line table still exist; the
  // freeing below depends on this order.
  series_record_event_results();
  if (lines_file_skill != -1) autopilot_write_lines_file(lines_file_names[lines_file_skill]);
  line_table_clear();
  free_bikes();
  demo_close_playback();
  demo_close_recording();
  track_free();
  // The terrain is gone with the track: a later start must load it again.
  track_dir = nullptr;
  // Destroys the contact group and the world; the library closes with them.
  physics_world_destroy();
}

// Expects v in the order steer, throttle, front brake, rear brake, shift, clutch, dab, back up,
// lean.
void session_apply_controls(RiderRecord *bike, const ControlVector *controls) {
  const float *v = controls->v;
  bike_set_steer(bike, reverse_steering_choice.index ? -v[0] : v[0]);
  bike_set_front_brake(bike, v[2]);
  bike_set_rear_brake(bike, v[3]);
  bike_set_throttle(bike, v[1]);
  if (sticky_dab_choice.index) {
    // Flips only as the input rises through 0.5: going from 0.3 to 0.7 toggles the dab, holding
    // 0.7 does not.
    if (v[6] >= 0.5f && previous_dab_input < 0.5f) sticky_dab_latched = !sticky_dab_latched;
    bike_set_dab(bike, sticky_dab_latched ? 1.0f : 0.0f);
  } else {
    bike_set_dab(bike, v[6]);
  }
  // Updated in both modes, so switching to sticky with the input held down does not toggle at
  // once.
  previous_dab_input = v[6];
  bike_set_back_up(bike, v[7]);
  bike_set_lean(bike, v[8]);
  // The lever has its full effect at 7/8 of its travel: 0 gives 1, 0.4375 gives 0.5, and from
  // 0.875 on the target is 0.
  float target = 1 - v[5] * 8.0f / 7.0f;
  target = target < 0 ? 0 : (target > 1 ? 1 : target);
  float clutch = bike_get_clutch(bike);
  // A lower target applies at once, while a rise is limited to 4 * kDt a call. Called once a step,
  // going from 0 to 1 takes a quarter of a second.
  bike_set_clutch(bike, clutch < target ? clutch + (float)(4 * kDt) : target);
  // Inputs between -0.5 and 0.5 ask for no shift, so a resting axis does not change gear.
  bike_request_shift(bike, v[4] > 0.5f ? 1 : (v[4] < -0.5f ? -1 : 0));
}
