/*
 * Builds the worlds the autopilot tests run in, at two levels. The light one sets up a line table
 * filled by hand and two riders made of bare ODE bodies; the heavy one scans real track folders
 * and prepares terrain and physics for a whole session. Both work through the game's global
 * variables, so each SetUp resets or allocates what its tests rely on and the matching TearDown
 * releases it. Derived fixtures run the base SetUp first and the base TearDown last.
 */
#include "tests/autopilot/autopilot_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/session.h"
#include "app/track_scan.h"
#include "bike/physics_world.h"
#include "core/alloc.h"
#include "core/fs.h"
#include "terrain/terrain.h"
#include "terrain/track_lighting.h"
#include "track/object_grid.h"
#include "track/track.h"

// The spacing is 4 ft only if (dx, dz) has length 1. From z = 8 with dz = -1 the points lie at z =
// 8, 4, 0, -4 and so on.
std::vector<LinePoint> straight_points(float x, float z, float dx, float dz, int count, float speed) {
  std::vector<LinePoint> points;
  for (int i = 0; i < count; i++) points.push_back({x + 4 * dx * i, 0, z + 4 * dz * i, speed, 0});
  return points;
}

void TrackField::SetUp() {
  TempHome::SetUp();
  use_game_data();
  terrain = static_cast<Terrain *>(calloc(1, sizeof(Terrain)));
  physics_world_create();
  track_object_grid_startup();
  ASSERT_GT(track_scan(), 0);
}

namespace {

// The folders under `root` that hold a track, in name order.
std::vector<std::string> track_folders_in(const char *root) {
  std::vector<std::string> tracks;
  // With the error code a root that cannot be opened gives an empty list instead of an exception.
  std::error_code error;
  for (const auto &entry : std::filesystem::directory_iterator(root, error)) {
    if (std::filesystem::is_regular_file(entry.path() / "terrain.hf")) tracks.push_back(entry.path().filename());
  }
  // Directory iteration has no set order, so sorting keeps the list the same on each machine.
  std::sort(tracks.begin(), tracks.end());
  return tracks;
}

}  // namespace

void TrackField::choose_track(const std::string &folder) {
  // A track only the tests race on joins the player's own tracks, as a
  // copy: a race writes into its track's folder.
  std::error_code error;
  std::filesystem::path test_track = std::filesystem::path(DV_TEST_TRACKS_DIR) / folder;
  if (track_find(folder.c_str()) < 0 && std::filesystem::is_regular_file(test_track / "terrain.hf")) {
    std::filesystem::create_directories(home_dir() + folder, error);
    std::filesystem::copy(test_track, home_dir() + folder, std::filesystem::copy_options::recursive, error);
    ASSERT_FALSE(error) << error.message();
    fs_reset_for_tests();
    // The track list was made before the copy, so it is scanned again for track_find to know the
    // new folder.
    ASSERT_GT(track_scan(), 0);
  }
  // Checked before the index is stored, as track_find gives a negative number for an unknown
  // folder.
  ASSERT_GE(track_find(folder.c_str()), 0) << folder;
  track_choice.index = track_find(folder.c_str());
}

void RabbithillField::SetUp() {
  TrackField::SetUp();
  choose_track("rabbithill");
}

std::vector<std::string> shipped_tracks(void) { return track_folders_in(DV_GAME_DIR); }

std::vector<std::string> test_tracks(void) { return track_folders_in(DV_TEST_TRACKS_DIR); }

void TrackField::TearDown() {
  // The session ends while the terrain it ran on is still allocated.
  session_end();
  free(terrain);
  terrain = nullptr;
  TempHome::TearDown();
}

void LineTable::SetUp() {
  TempHome::SetUp();
  // put() raises the counter before using it, so the first line gets id 1 and 0 can stand for no
  // line.
  line_id_counter = 0;
  lines_file_skill = -1;
  learn_lines = 0;
}

void LineTable::TearDown() {
  // Released while the section counts still describe the table's size.
  free_line_table();
  first_lap_sections = lap_sections = 0;
  track_dir = nullptr;
  TempHome::TearDown();
}

// The counts must be set before the allocation, which takes its size from them: make_table(2, 2)
// gives 4 rows of LINE_SLOTS records.
void LineTable::make_table(int first, int lap) {
  first_lap_sections = first;
  lap_sections = lap;
  allocate_line_table();
  track_dir = "ridge";
}

void allocate_line_table(void) {
  size_t rows = (size_t)(first_lap_sections + lap_sections);
  line_table = static_cast<LineRecord *>(calloc(rows * LINE_SLOTS, sizeof(LineRecord)));
  preferred_lines = static_cast<int *>(calloc(rows * 3, sizeof(int)));
  line_table_clear();
}

void free_line_table(void) {
  line_table_clear();
  free(line_table);
  free(preferred_lines);
  line_table = nullptr;
  preferred_lines = nullptr;
}

// Replaces whatever the slot held. The points are copied to the record's own memory, so test_line
// may be a temporary.
LineRecord *LineTable::put(int row, int slot, const TestLine &test_line) {
  LineRecord *r = at(row, slot);
  line_record_clear(r);
  r->count = (int)test_line.points.size();
  r->points = static_cast<LinePoint *>(xmalloc(sizeof(LinePoint) * test_line.points.size()));
  memcpy(r->points, test_line.points.data(), sizeof(LinePoint) * test_line.points.size());
  r->own_time = test_line.own_time;
  r->pair_time = test_line.pair_time;
  r->uses = test_line.uses;
  r->failures = test_line.failures;
  r->own_time_sum = test_line.own_sum;
  r->pair_time_sum = test_line.pair_sum;
  r->id = ++line_id_counter;
  return r;
}

// The record starts zeroed, so a field not set here reads 0. The wheels' body pointers are the
// same bodies as in the bodies array, and moving one moves the other.
RiderRecord *bare_rider(dWorldID world, int slot) {
  RiderRecord *rider = static_cast<RiderRecord *>(calloc(1, sizeof(RiderRecord)));
  for (int i = 0; i < BIKE_BODY_COUNT; i++) {
    rider->bodies[i] = dBodyCreate(world);
    dMass m;
    dMassSetSphereTotal(&m, 20, 0.5);
    dBodySetMass(rider->bodies[i], &m);
  }
  rider->front.body = rider->bodies[BODY_FRONT_WHEEL];
  rider->rear.body = rider->bodies[BODY_REAR_WHEEL];
  rider->joints[JOINT_STEERING] = dJointCreateHinge(world, nullptr);
  // ODE stores a hinge axis relative to the attached bodies, so attaching comes first.
  dJointAttach(rider->joints[JOINT_STEERING], rider->bodies[BODY_STEERING], rider->bodies[BODY_CHASSIS]);
  dJointSetHingeAxis(rider->joints[JOINT_STEERING], 0, 1, 0);
  vorl_array_create(&rider->gate_steps, sizeof(int), 16);
  vorl_array_create(&rider->line_recordings[0], sizeof(LinePoint), 16);
  vorl_array_create(&rider->line_recordings[1], sizeof(LinePoint), 16);
  vorl_array_create(&rider->autopilot_path, sizeof(LinePoint), 16);
  rider->def.gear_ratios[0] = 3;
  rider->def.gear_ratios[1] = 2;
  rider->def.downshift_rpm = 6000;
  rider->total_mass = 140;
  rider->slot = slot;
  // Far in the past, since 0 would look like a slowdown at the very step the tests start from.
  rider->last_lean_slowdown_step = -1000000;
  return rider;
}

// Bodies and joint are left to dWorldDestroy, which removes what the world still holds.
void free_bare_rider(RiderRecord *rider) {
  if (!rider) return;
  vorl_array_free(&rider->gate_steps);
  vorl_array_free(&rider->line_recordings[0]);
  vorl_array_free(&rider->line_recordings[1]);
  vorl_array_free(&rider->autopilot_path);
  free(rider);
}

void BareBike::SetUp() {
  LineTable::SetUp();
  dInitODE2(0);
  world_ = dWorldCreate();
  rider_ = bare_rider(world_, 0);
  other_ = bare_rider(world_, 1);
  sim_tick = 0;
  race_start_tick = 0;
  place(0, 0, 0);
}

void BareBike::TearDown() {
  free_bare_rider(rider_);
  free_bare_rider(other_);
  dWorldDestroy(world_);
  dCloseODE();
  LineTable::TearDown();
}

// The bike faces -z, so the front wheel goes 2 ft towards -z and the rear 2 ft towards +z.
// Rotation, spin and the wheels' speeds stay as they were.
void BareBike::place(float x, float y, float z, float vx, float vy, float vz) {
  dBodySetPosition(rider_->bodies[BODY_CHASSIS], x, y, z);
  dBodySetLinearVel(rider_->bodies[BODY_CHASSIS], vx, vy, vz);
  dBodySetPosition(rider_->bodies[BODY_FRONT_WHEEL], x, y, z - 2);
  dBodySetPosition(rider_->bodies[BODY_REAR_WHEEL], x, y, z + 2);
}

void BareBike::set_path(const std::vector<LinePoint> &points, int cursor) {
  rider_->autopilot_path.count = 0;
  for (const LinePoint &p : points) vorl_array_push(&rider_->autopilot_path, &p);
  rider_->path_cursor = cursor;
}
