// Hand-built line tables and bare bikes (three bodies in a world of their
// own) for the autopilot's tests.
#pragma once

#include <ode/ode.h>

#include <string>
#include <vector>

#include "autopilot/lines.h"
#include "tests/common/temp_home.h"

// A line along points (x, z) at one speed, with its statistics.
struct TestLine {
  std::vector<LinePoint> points;
  int own_time = 1000, pair_time = 2000, uses = 0, failures = 0;
  int own_sum = 0, pair_sum = 0;
};

// Points every 4 ft from (x, z) along (dx, dz) at a speed.
std::vector<LinePoint> straight_points(float x, float z, float dx, float dz, int count, float speed = 30);

class LineTable : public TempHome {
 protected:
  void SetUp() override;
  void TearDown() override;
  // first lap rows and normal lap rows; track_dir becomes "ridge".
  void make_table(int first, int lap);
  LineRecord *put(int row, int slot, const TestLine &test_line);
  LineRecord *at(int row, int slot) { return &line_table_row(row)[slot]; }
};

class BareBike : public LineTable {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The chassis at (x, y, z) facing -z, moving at (vx, vy, vz).
  void place(float x, float y, float z, float vx = 0, float vy = 0, float vz = 0);
  void set_path(const std::vector<LinePoint> &points, int cursor = 0);

  dWorldID world_ = nullptr;
  RiderRecord *rider_ = nullptr;
  RiderRecord *other_ = nullptr;
};

// The generated data set over a fresh terrain and physics world, a track
// chosen for the sessions; the session ends with the case.
class TrackField : public TempHome {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A shipped track, or one of the tests' own tracks (test_tracks).
  void choose_track(const std::string &folder);
};

// The same with rabbithill chosen.
class RabbithillField : public TrackField {
 protected:
  void SetUp() override;
};

// The folder of every track the generated data set ships, in name order.
std::vector<std::string> shipped_tracks(void);
// The folder of every track generated for the tests alone, in name order:
// the game neither ships nor lists them.
std::vector<std::string> test_tracks(void);

// An empty table for the current first_lap_sections and lap_sections, and
// its release.
void allocate_line_table(void);
void free_line_table(void);

// A rider record with chassis, wheel bodies and its arrays, in the world.
RiderRecord *bare_rider(dWorldID world, int slot);
void free_bare_rider(RiderRecord *rider);
