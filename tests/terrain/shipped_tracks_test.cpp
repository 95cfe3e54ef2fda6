// Every track the generator describes is in the generated data set whole:
// its terrain loads, the track list names it as its description does, it
// has a start gate for each rider of a full field and timing, and it ships
// learned lines.
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bike/bike.h"
#include "bike/bike_physics.h"
#include "bike/collide.h"
#include "bike/collision_shape.h"
#include "bike/physics_world.h"
#include "core/vec.h"
#include "gfx/texture.h"
#include "terrain/terrain.h"
#include "tests/common/temp_home.h"
#include "tests/common/test_terrain.h"
#include "tests/terrain/shipped_tracks.h"
#include "tools/dvdata/track_desc.h"

namespace {

TEST_F(ShippedTracks, EachIsGeneratedWholeFromItsDescription) {
  ASSERT_FALSE(track_descs().empty());
  for (const TrackDesc *desc : track_descs()) {
    SCOPED_TRACE(desc->folder);
    ASSERT_EQ(terrain_load(terrain, (std::string("@") + desc->folder).c_str(), 1), 1);
    EXPECT_EQ((int)terrain->tile_count, (int)desc->grounds.size() + 1) << "its own ground types and the run-off";
    terrain_free(terrain);

    std::string names = game_file(*desc, "desc");
    EXPECT_EQ(names.substr(0, names.find('\n')), desc->name) << "the track list's name";
    if (desc->long_name) {
      EXPECT_NE(names.find(std::string("\n") + desc->long_name + "\n"), std::string::npos);
    }

    std::string gates = game_file(*desc, "timing_gates");
    int start_gates = 0;
    for (size_t at = gates.find("startinggate:"); at != std::string::npos && at < gates.find("checkpoints:");
         at = gates.find('[', at + 1)) {
      start_gates += gates[at] == '[';
    }
    EXPECT_EQ(start_gates, desc->start_gates);
    EXPECT_NE(gates.find("normallap:"), std::string::npos);

    int rows = 0, lines = 0;
    std::string expert = game_file(*desc, "lines_expert");
    ASSERT_EQ(sscanf(expert.c_str(), "ct03 %d\n%d", &rows, &lines), 2) << "learned lines shipped";
    EXPECT_GT(rows, 1);
    EXPECT_GT(lines, 0) << "the first row holds lines";
  }
}

// A shipped track's start, lap and flaggers as the game reads them from
// its "timing_gates", "centreline" and "flaggers".
struct ReadTrack {
  struct Gate {
    float x, z, angle;
  };
  struct Checkpoint {
    float width, x, z, dx, dz;
  };
  std::vector<Gate> gates;
  std::vector<Checkpoint> checkpoints;
  std::vector<int> first_lap;
  std::vector<TrackPoint> centre;
  float starter_from[3], starter_to[3], walk_time;
  std::vector<TrackPoint> beside;  // where the flaggers stand in the race: the starter's walk's end first
};

ReadTrack read_track(const std::string &folder) {
  ReadTrack t;
  std::string gates = read_file(folder + "timing_gates");
  const char *c = gates.c_str();
  char word[81];
  int n = 0;
  if (sscanf(c, " %80s %n", word, &n) == 1 && strcmp(word, "startinggate:") == 0) {
    c += n;
    ReadTrack::Gate g;
    float y;
    while (sscanf(c, " [ %f %f %f ] %f %n", &g.x, &y, &g.z, &g.angle, &n) == 4) {
      t.gates.push_back(g);
      c += n;
    }
    sscanf(c, " %80s %n", word, &n);
  }
  if (strcmp(word, "checkpoints:") == 0) {
    c += n;
    ReadTrack::Checkpoint k;
    float y, dy;
    while (sscanf(c, "%f [ %f %f %f ] [ %f %f %f ] %n", &k.width, &k.x, &y, &k.z, &k.dx, &dy, &k.dz, &n) == 7) {
      t.checkpoints.push_back(k);
      c += n;
    }
  }
  if (sscanf(c, " %80s %n", word, &n) == 1 && strcmp(word, "firstlap:") == 0) {
    c += n;
    int e;
    while (sscanf(c, "%d %n", &e, &n) == 1) {
      t.first_lap.push_back(e);
      c += n;
    }
  }
  std::string centre = read_file(folder + "centreline");
  c = centre.c_str();
  int lanes = 0, points = 0;
  if (sscanf(c, "lanes %d %n", &lanes, &n) == 1) {
    c += n;
    float across;
    for (int i = 0; i < lanes && sscanf(c, "%f %n", &across, &n) == 1; i++) c += n;
  }
  if (sscanf(c, "points %d %n", &points, &n) == 1) {
    c += n;
    TrackPoint p;
    for (int i = 0; i < points && sscanf(c, "%f %f %n", &p.x, &p.z, &n) == 2; i++, c += n) t.centre.push_back(p);
  }
  std::string flaggers = read_file(folder + "flaggers");
  c = flaggers.c_str();
  float w, h, y;
  char name[1024];
  if (sscanf(c, " [ %f %f %f ] [ %f %f %f ] %f %f %f %n", &t.starter_from[0], &t.starter_from[1], &t.starter_from[2],
             &t.starter_to[0], &t.starter_to[1], &t.starter_to[2], &w, &h, &t.walk_time, &n) == 9) {
    c += n;
    t.beside.push_back({t.starter_to[0], t.starter_to[2]});
    for (int i = 0; i < 5 && sscanf(c, " %1023s %n", name, &n) == 1; i++) c += n;
  }
  TrackPoint p;
  if (sscanf(c, " [ %f %f %f ] %f %f %n", &p.x, &y, &p.z, &w, &h, &n) == 5) {
    c += n;
    t.beside.push_back(p);
    for (int i = 0; i < 4 && sscanf(c, " %1023s %n", name, &n) == 1; i++) c += n;
  }
  int g[4];
  while (sscanf(c, " [ %f %f %f ] %f %f %d %d %d %d %n", &p.x, &y, &p.z, &w, &h, &g[0], &g[1], &g[2], &g[3], &n) == 9) {
    c += n;
    if (sscanf(c, " %1023s %n", name, &n) != 1) break;
    c += n;
    if (sscanf(c, " %1023s %n", name, &n) != 1) break;
    c += n;
    t.beside.push_back(p);
  }
  return t;
}

float distance(const TrackPoint &a, const TrackPoint &b) { return hypotf(a.x - b.x, a.z - b.z); }

// Distance from p to the closed centre line.
float off_the_line(const std::vector<TrackPoint> &line, const TrackPoint &p) {
  float best = 1e30f;
  for (size_t i = 0; i < line.size(); i++) {
    const TrackPoint &a = line[i], &b = line[(i + 1) % line.size()];
    float dx = b.x - a.x, dz = b.z - a.z, l2 = dx * dx + dz * dz;
    float t = l2 > 0 ? fmaxf(0, fminf(1, ((p.x - a.x) * dx + (p.z - a.z) * dz) / l2)) : 0;
    best = fminf(best, hypotf(p.x - a.x - t * dx, p.z - a.z - t * dz));
  }
  return best;
}

// Where the lanes of the gate row run: the gates' offsets across the row
// and along it, from the first gate, its heading being the row's.
struct Lanes {
  float ahead[2], across[2];
  float widest;  // the outermost lane's offset from the row's middle
};

Lanes gate_lanes(const ReadTrack &t) {
  Lanes l;
  float a = t.gates[0].angle;
  l.ahead[0] = -sinf(a), l.ahead[1] = -cosf(a);
  l.across[0] = -l.ahead[1], l.across[1] = l.ahead[0];
  float lo = 1e30f, hi = -1e30f;
  for (const ReadTrack::Gate &g : t.gates) {
    float o = (g.x - t.gates[0].x) * l.across[0] + (g.z - t.gates[0].z) * l.across[1];
    lo = fminf(lo, o), hi = fmaxf(hi, o);
  }
  l.widest = (hi - lo) / 2;
  return l;
}

// Every flagger stands beside the track as the game reads it: the starter
// (where his walk ends) and the finish flagger well outside the outermost
// gate's lane, every flagger off every lane and clear of the track's edge
// wherever the lap passes, and the starter done walking before the gate can
// drop (he sets off a second after the riders are called at 5 s; the gate
// drops 13 to 15 s in).
TEST_F(ShippedTracks, FlaggersStandClearOfTheLanesAndTheLap) {
  for (const TrackDesc *desc : track_descs()) {
    SCOPED_TRACE(desc->folder);
    ReadTrack t = read_track(std::string(DV_GAME_DIR) + "/" + desc->folder + "/");
    ASSERT_EQ((int)t.gates.size(), desc->start_gates);
    ASSERT_FALSE(t.centre.empty());
    ASSERT_GE(t.beside.size(), 3u) << "the starter, the finish flagger and a marshal";
    EXPECT_LE(5 + 1 + t.walk_time, 13) << "the starter walks across the lanes after the drop";
    Lanes lanes = gate_lanes(t);
    const std::vector<float> &along = track_centre_distance(*desc);
    for (size_t f = 0; f < t.beside.size(); f++) {
      const TrackPoint &p = t.beside[f];
      float off = off_the_line(t.centre, p);
      printf("%s flagger %zu: %.1f ft from the centre line\n", desc->folder, f, off);
      if (f < 2) {
        EXPECT_GE(off, 38) << "flagger " << f << " inside the outer gates' lanes (" << lanes.widest << " ft)";
      }
      for (const ReadTrack::Gate &g : t.gates) {
        float ahead = (p.x - g.x) * lanes.ahead[0] + (p.z - g.z) * lanes.ahead[1];
        float across = (p.x - g.x) * lanes.across[0] + (p.z - g.z) * lanes.across[1];
        if (ahead > 0 && ahead < 300) {
          EXPECT_GE(fabsf(across), 6) << "flagger " << f << " in a gate's lane";
        }
      }
      for (size_t i = 0; i < t.centre.size(); i++) {
        float edge = track_half_width_at(*desc, along[i]);
        ASSERT_GE(distance(p, t.centre[i]), edge + 6)
            << "flagger " << f << " on the track " << along[i] << " ft into the lap";
      }
    }
  }
}

// The first checkpoint a rider must pass reaches every gate's lane with room
// to spare, and no other stretch of the lap: a robot from an outer gate
// passed it wide, counted no checkpoint and was set down behind the gates.
TEST_F(ShippedTracks, FirstCheckpointCoversEveryGatesLane) {
  for (const TrackDesc *desc : track_descs()) {
    SCOPED_TRACE(desc->folder);
    ReadTrack t = read_track(std::string(DV_GAME_DIR) + "/" + desc->folder + "/");
    ASSERT_FALSE(t.first_lap.empty());
    ASSERT_FALSE(t.gates.empty());
    int first = t.first_lap[0] % 100000;
    ASSERT_LT(first, (int)t.checkpoints.size());
    const ReadTrack::Checkpoint &k = t.checkpoints[(size_t)first];
    float l = hypotf(k.dx, k.dz);
    float dx = k.dx / l, dz = k.dz / l;
    Lanes lanes = gate_lanes(t);
    float reach = 0;
    for (const ReadTrack::Gate &g : t.gates) {
      // The gate's lane straight on to the checkpoint's line.
      float to_line = ((k.x - g.x) * dx + (k.z - g.z) * dz) / (lanes.ahead[0] * dx + lanes.ahead[1] * dz);
      float x = g.x + lanes.ahead[0] * to_line, z = g.z + lanes.ahead[1] * to_line;
      reach = fmaxf(reach, hypotf(x - k.x, z - k.z));
    }
    printf("%s: the first checkpoint reaches %.1f ft, the outermost lane crosses it %.1f ft off its centre\n",
           desc->folder, k.width, reach);
    EXPECT_GE(k.width, reach + 15) << "a rider from an outer gate a little wide misses it";
    size_t nearest = 0;
    for (size_t i = 0; i < t.centre.size(); i++) {
      if (distance(t.centre[i], {k.x, k.z}) < distance(t.centre[nearest], {k.x, k.z})) nearest = i;
    }
    size_t n = t.centre.size();
    for (size_t i = 0; i < n; i++) {
      const TrackPoint &p = t.centre[i];
      bool inside = distance(p, {k.x, k.z}) <= k.width && (p.x - k.x) * dx + (p.z - k.z) * dz >= 0;
      size_t apart = i > nearest ? i - nearest : nearest - i;
      apart = apart < n - apart ? apart : n - apart;
      if (inside) {
        EXPECT_LE((float)apart * 4, k.width + 8) << "another stretch of the lap, " << i << " points on";
      }
    }
  }
}

}  // namespace
