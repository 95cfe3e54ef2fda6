#include "race/race_step.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "autopilot/autopilot.h"
#include "bike/bike.h"
#include "bike/bike_physics.h"
#include "bike/collide.h"
#include "bike/particles.h"
#include "bike/physics_world.h"
#include "bike/roost.h"
#include "bike/ruts.h"
#include "core/console.h"
#include "core/fs.h"
#include "core/heap_sort.h"
#include "core/vec.h"
#include "core/worker_pool.h"
#include "race/demo.h"
#include "race/gate_progress.h"
#include "race/net_state.h"
#include "race/results.h"
#include "race/rider_slots.h"
#include "race/state_frame.h"
#include "terrain/terrain.h"
#include "track/object_grid.h"
#include "track/track.h"

int false_start_hold = 0;
float false_start_origin[3];
int time_trial_mode = 0;
int best_lap_ticks = 0;
int last_lap_ticks = 0;

void (*race_engine_volume_hook)(int slot, float volume) = nullptr;
void (*race_engine_free_hook)(int slot) = nullptr;
void (*race_engine_init_hook)(int slot, const char *bike_texture) = nullptr;
void (*race_world_step)(dWorldID world, dReal step) = [](dWorldID world, dReal step) { dWorldStep(world, step); };
void (*race_part_hook)(int part) = nullptr;

namespace {

const double kDt = SIM_DT;
// How far a start gate swings down when it falls (rad).
const float kGateDropAngle = (float)(3 * PI / 16);

void enter_part(int part) {
  if (race_part_hook) race_part_hook(part);
}

int remembered_laps[2];

float chassis_speed(const RiderRecord *rider) {
  const dReal *v = dBodyGetLinearVel(bike_get_chassis_body(rider));
  return sqrtf((float)(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
}

// Online, the riders driven by received states take their poses first.
void place_remote_riders(void) {
  uint8_t frame[STATE_FRAME_BYTES];
  for (int slot = 0; slot < MAX_RIDERS; slot++) {
    RiderRecord *rider = riders[slot];
    if (!rider || rider_kinds[slot] != RIDER_FRAMES) continue;
    if (net_start_position == NO_SLOT) {
      rider_history_frame_at(slot, sim_tick - 127, frame);
      frame_apply(rider, frame, 5, 1);
    } else {
      int d = sim_tick - net_last_state_step[slot];
      if (d > 0) bike_dead_reckon(rider, d < 64 ? d : 64);
    }
  }
}

// The faster bike first, as compare_bikes_by_speed orders them.
int compare_speeds(float x, float y) {
  if (x > y) return -1;
  if (x < y) return 1;
  return 0;
}

// A bike's speed taken once for the sort, which compares each many times.
struct RiderSpeed {
  float speed;
  int index;
};

bool remote_silent(int slot) { return slot != net_slot && (sim_tick - net_last_state_step[slot]) * kDt >= 1.0; }

// What collide_riders measures of each bike before any contact is made.
struct BikeMeasures {
  RiderRecord *const *bikes;
  BikeGround *ground;
  BikeReach *reach;
  RiderSpeed *speeds;
};

void measure_bike(int index, void *context) {
  const BikeMeasures *m = static_cast<const BikeMeasures *>(context);
  RiderRecord *bike = m->bikes[index];
  bike_find_ground(bike, &m->ground[index]);
  bike_reach(bike, &m->reach[index]);
  m->speeds[index] = {chassis_speed(bike), index};
}

// A bike's contacts with the ground and the statues touch only its own
// bodies, shapes and record, the statues and the contact joints, none of
// which another bike's measures read.
void collide_measured_bike(int index, void *context) {
  const BikeMeasures *m = static_cast<const BikeMeasures *>(context);
  track_collide_bike_found(m->bikes[index], &m->reach[index], &m->ground[index]);
}

// Collisions: terrain, objects, and bike against bike, the fastest first.
void collide_riders(void) {
  enter_part(RACE_PART_COLLISIONS);
  RiderRecord *list[MAX_RIDERS];
  int count = 0;
  if (!race_online()) {
    for (int slot = 0; slot < MAX_RIDERS; slot++) {
      RiderRecord *rider = riders[slot];
      if (!rider) continue;
      // Riders driven by frames, and riders parked after the flag, take no
      // part.
      if (rider_kinds[slot] == RIDER_FRAMES || bike_is_parked(rider)) {
        bike_collide_skip(rider);
        continue;
      }
      list[count++] = rider;
    }
    // A bike's ground search, its reach and its speed read only its own
    // bodies and shapes and the terrain, and no contact moves a body: the
    // pool measures the whole field at once, and the contacts are made in
    // slot order as the measures come in. The reach, and the poses it
    // keeps, hold for the bike's statues and for every pair.
    static BikeGround ground[MAX_RIDERS];
    static BikeReach slot_reach[MAX_RIDERS];
    RiderSpeed speeds[MAX_RIDERS];
    BikeMeasures measures = {list, ground, slot_reach, speeds};
    worker_pool_run_then(count, measure_bike, collide_measured_bike, &measures);
    heap_sort_of(speeds, count,
                 [](const RiderSpeed &a, const RiderSpeed &b) { return compare_speeds(a.speed, b.speed); });
    // The reaches stay where the pool wrote them: copied into the sorted
    // order, every one would cross from the core that measured it.
    BikeReach *reach[MAX_RIDERS];
    RiderRecord *fastest_first[MAX_RIDERS];
    for (int i = 0; i < count; i++) {
      reach[i] = &slot_reach[speeds[i].index];
      fastest_first[i] = list[speeds[i].index];
    }
    static BikePair pairs[MAX_RIDERS * (MAX_RIDERS - 1) / 2];
    int pair_count = bike_pairs_in_reach(reach, count, pairs);
    for (int k = 0; k < pair_count; k++) {
      int i = pairs[k].first, j = pairs[k].second;
      bike_collide_bikes_reached(fastest_first[i], reach[i], fastest_first[j], reach[j], 0);
    }
    return;
  }

  RiderRecord *local = net_slot < MAX_RIDERS ? riders[net_slot] : nullptr;
  int local_off_course = local ? rider_is_off_course(local) : 0;
  for (int slot = 0; slot < MAX_RIDERS; slot++) {
    RiderRecord *rider = riders[slot];
    if (!rider || rider_kinds[slot] != RIDER_FRAMES) continue;
    bool takes_part;
    if (!local) {
      takes_part = true;
    } else if (remote_silent(slot)) {
      takes_part = false;
    } else if (local_off_course) {
      takes_part = true;
    } else {
      takes_part = !rider_is_off_course(rider);
    }
    if (!takes_part) continue;
    bike_collide_skip(rider);
    list[count++] = rider;
  }
  if (!local) return;
  track_collide_bike(local);
  if (net_start_position == NO_SLOT) return;
  heap_sort(list, count, sizeof list[0], compare_bikes_by_speed);
  for (int i = 0; i < count; i++) bike_collide_bikes(local, list[i], 1);
}

// Roost: the first rider to throw dirt rotates with the step.
void throw_roost(void) {
  int occupied[MAX_RIDERS];
  int n = 0;
  for (int slot = 0; slot < MAX_RIDERS; slot++) {
    if (riders[slot]) occupied[n++] = slot;
  }
  for (int i = 0; i < n; i++) {
    int slot = occupied[(int)(((unsigned)sim_tick + (unsigned)i) % (unsigned)n)];
    roost_emit(riders[slot], rider_kinds[slot] != RIDER_FRAMES);
  }
}

// The world step. Online, the riders driven by received states come out of
// it with the velocities their states gave them.
void step_world(void) {
  bool online = race_online();
  if (online) {
    for (int slot = 0; slot < MAX_RIDERS; slot++) {
      if (riders[slot] && rider_kinds[slot] == RIDER_FRAMES) bike_save_velocities(riders[slot]);
    }
  }
  enter_part(RACE_PART_WORLD);
  race_world_step(physics_world, kDt);
  dJointGroupEmpty(contact_group);
  enter_part(RACE_PART_REST);
  if (online) {
    for (int slot = 0; slot < MAX_RIDERS; slot++) {
      if (riders[slot] && rider_kinds[slot] == RIDER_FRAMES) bike_restore_velocities(riders[slot]);
    }
  }
}

void false_start(RiderRecord *rider) {
  if (false_start_hold > 0) {
    false_start_hold--;
    bike_set_front_brake(rider, 1);
    bike_set_rear_brake(rider, 1);
    bike_set_back_up(rider, 0);
    bike_set_clutch(rider, 0);
    bike_set_throttle(rider, 0);
    bike_set_dab(rider, 1);
    return;
  }
  if (sim_tick > race_start_tick) return;
  const dReal *p = dBodyGetPosition(bike_get_chassis_body(rider));
  float dx = (float)p[0] - false_start_origin[0];
  float dy = (float)p[1] - false_start_origin[1];
  float dz = (float)p[2] - false_start_origin[2];
  if (dx * dx + dy * dy + dz * dz >= 9) {
    false_start_hold = (race_start_tick - sim_tick) + (int)(15 / kDt);
    console_message("15 second false start penalty");
  }
}

// Each rider's own step: the autopilot drives, online the remote bodies
// rest and the local rider is watched for a false start, then the bike's
// physics and its progress.
void step_riders(void) {
  bool online = race_online();
  for (int slot = 0; slot < MAX_RIDERS; slot++) {
    RiderRecord *rider = riders[slot];
    if (!rider) continue;
    int kind = rider_kinds[slot];
    if (kind == RIDER_AUTOPILOT) {
      enter_part(RACE_PART_AUTOPILOT);
      autopilot_drive(rider);
    }
    if (online && kind == RIDER_FRAMES) bike_disable_bodies(rider);
    if (online && kind == RIDER_LOCAL) false_start(rider);
    enter_part(RACE_PART_BIKE_PHYSICS);
    bike_physics_step(rider, kind != RIDER_FRAMES);
    enter_part(RACE_PART_REST);
    if (!online || kind == RIDER_LOCAL) rider_update_progress(rider);
  }
}

void mat3_multiply(float out[9], const float a[9], const float b[9]) {
  for (int r = 0; r < 3; r++) {
    for (int c = 0; c < 3; c++) out[r * 3 + c] = a[r * 3] * b[c] + a[r * 3 + 1] * b[3 + c] + a[r * 3 + 2] * b[6 + c];
  }
}

// Start gates fall in 1/8 s once the race has started, held while a bike leans
// on them.
void lower_start_gates(void) {
  for (int i = 0; i < start_gate_count; i++) {
    int index = start_gate_statue[i];
    if (index < 0 || index >= track_statues.count || !(start_gate_state[i] > 0)) continue;
    Statue *statue = &vorl_array_items<Statue>(&track_statues)[index];
    if (sim_tick > race_start_tick && statue->last_contact_tick != sim_tick) {
      start_gate_state[i] -= (float)(8 * kDt);
      if (start_gate_state[i] < 0) start_gate_state[i] = 0;
    }
    float base[9];
    track_object_orientation(base, statue->x, statue->z, statue->angle);
    float a = start_gate_state[i] * kGateDropAngle;
    float c = cosf(a), s = sinf(a);
    const float tilt[9] = {1, 0, 0, 0, c, s, 0, -s, c};
    mat3_multiply(statue->rotation, base, tilt);
  }
}

// The first normal lap of a rider in steps, 0 when a stamp is missing.
int first_normal_lap_ticks(const RiderRecord *rider) {
  if (!rider || !track_has_timing()) return 0;
  int f = gate_sequence_first_lap, p = gate_sequence_lap;
  for (int m = f - 1; m <= f + p - 1; m++) {
    if (bike_get_gate_step(rider, m) == -1) return 0;
  }
  return bike_get_gate_step(rider, f + p - 1) - bike_get_gate_step(rider, f - 1);
}

void note_best(int ticks) {
  if (ticks > 0 && (ticks < best_lap_ticks || best_lap_ticks == 0)) best_lap_ticks = ticks;
}

int copy_lap_demo(const char *from, const char *to) {
  FileStream *in = fs_open(from, "rb");
  if (!in) return 0;
  FileStream *out = fs_open_replace(to);
  if (!out) {
    fs_close(in);
    return 0;
  }
  char buffer[1024];
  int n;
  while ((n = fs_read(in, buffer, sizeof buffer)) > 0) fs_write(out, buffer, n);
  fs_close(in);
  return fs_finish_replace(out);
}

void player_lap(void) {
  int player_gates = riders[0] ? riders[0]->gates_passed : -1;
  int ghost_gates = riders[1] ? riders[1]->gates_passed : -1;
  demo_close_playback();
  demo_close_recording();
  for (int slot = 1; slot < MAX_RIDERS; slot++) {
    if (race_engine_free_hook) race_engine_free_hook(slot);
    if (riders[slot]) bike_free(riders[slot]);
    riders[slot] = nullptr;
    rider_kinds[slot] = RIDER_FRAMES;
  }

  char *fast = track_file_name("fastlap.dvdemo");
  char *last = track_file_name("lastlap.dvdemo");
  FileStream *probe = fs_open(fast, "rb");
  bool fast_exists = probe != nullptr;
  if (probe) fs_close(probe);
  last_lap_ticks = first_normal_lap_ticks(riders[0]);
  note_best(last_lap_ticks);
  if (!fast_exists || (player_gates >= 0 && player_gates > ghost_gates && last_lap_ticks > 0)) {
    copy_lap_demo(last, fast);
  }
  free(fast);
  free(last);

  demo_open_playback();
  demo_open_recording();

  int f = gate_sequence_first_lap;
  int ghosts = demo_rider_count < MAX_RIDERS - 1 ? demo_rider_count : MAX_RIDERS - 1;
  for (int i = 0; i < ghosts; i++) {
    const RiderIdentity *d = &demo_riders[i];
    RiderRecord *ghost = bike_create_for(d, i + 1);
    riders[i + 1] = ghost;
    if (race_engine_init_hook) race_engine_init_hook(i + 1, d->bike_texture);
    bike_disable_bodies(ghost);
    demo_place_ghost(ghost, i);
    bike_truncate_gates(ghost, f > 0 ? f - 1 : 0);
  }
  if (riders[0]) {
    bike_truncate_gates(riders[0], f > 0 ? f - 1 : 0);
    rider_update_progress(riders[0]);
  }
  race_update_results();
}

// Time trial: a lap of the ghost's may set the best time; a lap of the
// player's keeps the faster demo and starts the next one.
void time_trial_laps(void) {
  if (riders[1] && bike_laps_completed(riders[1]) != remembered_laps[1]) note_best(first_normal_lap_ticks(riders[1]));
  if (riders[0] && bike_laps_completed(riders[0]) != remembered_laps[0]) player_lap();
}

}  // namespace

int compare_bikes_by_speed(const void *a, const void *b) {
  return compare_speeds(chassis_speed(*static_cast<RiderRecord *const *>(a)),
                        chassis_speed(*static_cast<RiderRecord *const *>(b)));
}

void race_step(void) {
  bool online = race_online();
  if (online) place_remote_riders();
  if (time_trial_mode) {
    remembered_laps[0] = riders[0] ? bike_laps_completed(riders[0]) : 0;
    remembered_laps[1] = riders[1] ? bike_laps_completed(riders[1]) : 0;
  }
  collide_riders();
  enter_part(RACE_PART_REST);
  throw_roost();
  step_world();
  if (erosion_amount > 0) {
    for (int slot = 0; slot < MAX_RIDERS; slot++) {
      if (riders[slot] && rider_kinds[slot] != RIDER_FRAMES) rut_apply(riders[slot]);
    }
  }
  step_riders();
  particles_step();
  if (sim_tick * kDt <= race_start_tick * kDt + 10) lower_start_gates();
  sim_tick++;
  if (online && (sim_tick & 511) == 511) race_update_results();
  if (!online && (sim_tick & 511) == 511) race_flag_stragglers();
  demo_record_step();
  // Once every rider has crossed the line the race is over and so is its
  // demo: closed now, it is whole, named and on the Playback list while the
  // field still rolls on behind the results.
  if (results_final && demo_writer && !time_trial_mode) demo_close_recording();
  demo_play_step();
  if (time_trial_mode) time_trial_laps();
  enter_part(RACE_PART_REST);
}
