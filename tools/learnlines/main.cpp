// learnlines [--home] <game folder> [<track>]: teaches a track's autopilot
// lines. A few riders ride real bikes round the track headless, each steered
// by a small line-following controller toward a point ahead on the track's
// centre line (at its own offset and pace), exactly as a player's inputs
// would. They are recorded like players, the game's own learning turns their
// laps into lines, and the game's own writer stores them as the three lines
// files of the track. Lines learned this way hold what the bike really did:
// its speeds, its leans, and its flights over the jumps.
//
// The centre line is the track's "centreline" file when it has one (every
// track the data set ships), and otherwise a line smoothed through its
// checkpoints in lap order, so a track made in the editor can be taught too.
//
// Without a track every track of the game folder with a centre line is
// taught, each in a process of its own started from the same state, so each
// track's lines depend on that track alone. The lines go into the game
// folder; with "--home" the player's own copy of the track is ridden when
// there is one, and its lines go into the player's track folder, where the
// game looks first.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/session.h"
#include "app/settings.h"
#include "app/track_scan.h"
#include "autopilot/lines.h"
#include "bike/bike.h"
#include "bike/physics_world.h"
#include "core/fs.h"
#include "core/fs_scanf.h"
#include "core/mt.h"
#include "core/string_pool.h"
#include "core/vec.h"
#include "race/gate_progress.h"
#include "race/race_step.h"
#include "race/results.h"
#include "race/rider_slots.h"
#include "terrain/terrain.h"
#include "tools/dvdata/track_desc.h"
#include "track/object_grid.h"
#include "track/track.h"

#include <sys/wait.h>
#include <unistd.h>

namespace {

const int kLaps = 3;
const int kMaxSteps = 128 * 60 * 8;
// Fastest and slowest wanted speeds (ft/s): the straights and the tightest
// bends. The bike stays in its lower gears and lands every jump at these.
const float kTopSpeed = 45;
const float kCornerSpeed = 24;

// Into and through a rhythm section the bike goes no faster than this
// (ft/s): it rolls the rollers instead of flying them, which an autopilot's
// bike, without the arcade help, can follow.
const float kRollerSpeed = 26;
// Toward a single jump it goes this fast (ft/s), to clear the gaps.
const float kJumpSpeed = 56;
// A ground slope steeper than this (rise over run) is a jump's face, and one
// steeper than the second a roller's.
const float kJumpSlope = 0.3f;
const float kRollerSlope = 0.1f;

// A learning rider: start gate (slot), seconds after the drop before it
// goes, pace (share of the wanted speed), offset from the centre line (ft, to
// the right) and the gate positions it rides (0: the whole race).
struct Rider {
  int slot;
  float delay;
  float pace;
  float offset;
  int gates;
};
const int kMaxRiders = 4;
// Gate positions a lone start rides: the first section and a little more.
const int kStartGatesRidden = 5;

// What the riders ride by: the centre line (points 4 ft apart, in riding
// order from the start, closed) and the offset of every start gate from the
// middle of the start line, to the right.
struct Course {
  std::vector<TrackPoint> line;
  std::vector<float> lanes;
};
Course course;

// The race riders ride this far (ft) either side of the centre line. Their
// lines are the robots' choice on every lap: two bikes side by side on lines
// closer than a bike's width and its lean touch bars, and one of them falls
// (on lines 2.5 ft apart most of a forty-rider field's falls were such
// touches).
const float kRaceLineOffset = 2.5f;

// The race itself, from two gates either side of the middle of the first row
// of gates (a row ends where the offsets start again from the left), the
// second rider far enough behind never to meet the first.
void race_riders(Rider out[2]) {
  size_t row = 1;
  while (row < course.lanes.size() && course.lanes[row] > course.lanes[row - 1]) row++;
  int middle = (int)row / 2;
  out[0] = {middle - 1, 0, 1.0f, kRaceLineOffset, 0};
  out[1] = {middle + 4, 5, 0.96f, -kRaceLineOffset, 0};
}

// After the race, one short start from every other gate, each alone: an
// autopilot rider takes the first line starting nearest its own gate, and
// neighbours that share one ride into each other. Each merges into a lane of
// its own, in gate order across the track. (A rider held at the gate after the drop counts as
// stalled and teaches no first section, so every start is at the drop.)
// Every session begins with the lines written back by the one before, as the
// game's own races do.
std::vector<std::vector<Rider>> sessions(void) {
  Rider race[2];
  race_riders(race);
  std::vector<std::vector<Rider>> list = {{race[0], race[1]}};
  for (int slot = 0; slot < (int)course.lanes.size(); slot++) {
    if (slot == race[0].slot || slot == race[1].slot) continue;
    float pace = slot % 2 ? 0.98f : 1.0f;
    list.push_back({{slot, 0, pace, course.lanes[(size_t)slot] * 0.3f, kStartGatesRidden}});
  }
  return list;
}

TrackPoint centre(int i) {
  const std::vector<TrackPoint> &line = course.line;
  int n = (int)line.size();
  return line[((i % n) + n) % n];
}

// The centre-line point at index i moved sideways (to the right) by offset.
TrackPoint offset_point(int i, float offset) {
  TrackPoint a = centre(i), b = centre(i + 1);
  float dx = b.x - a.x, dz = b.z - a.z, length = sqrtf(dx * dx + dz * dz);
  if (length <= 0) return a;
  return {a.x - dz / length * offset, a.z + dx / length * offset};
}

// Heading change (radians, positive toward the right) over the centre line
// from i to i + span.
float signed_turning(int i, int span) {
  TrackPoint a = centre(i), b = centre(i + span / 2), c = centre(i + span);
  float h1 = atan2f(b.z - a.z, b.x - a.x), h2 = atan2f(c.z - b.z, c.x - b.x);
  float d = h2 - h1;
  while (d > (float)PI) d -= 2 * (float)PI;
  while (d < -(float)PI) d += 2 * (float)PI;
  return d;
}

float turning(int i, int span) { return fabsf(signed_turning(i, span)); }

// Where each rider is along the centre line (an index that only grows, so
// laps unroll).
int progress[kMaxRiders];
// Per centre-line point: 1 where rollers lie within the next 80 ft, 2
// where a single jump's take-off does.
std::vector<char> rollers;
// Per centre-line point: how far (ft, to the right) the riders move over
// toward the inside of a bend that a single jump lands in, from its run-up
// to the end of its landing. Off the outside of such a take-off the bike
// flies straight on while the landing turns away under it: it came down on
// the knuckle's outer end and the berm's raised bank. The arcade help kept
// the learning rider up there, but the autopilot's bike, without it, fell
// on most landings from lines that took off on the outside, and on none
// from the inside.
std::vector<float> bend_landing_shift;
// A jump lands in a bend when the centre line turns by more than this
// (radians, over the measure `turning` takes) over this many points from
// the foot of its face; the riders move this far over, within this many
// points either side of the stretch, with the move spread over the next.
const float kBendLandingTurn = 0.35f;
const int kBendLandingPoints = 25;
const float kBendLandingShift = 5;
const int kBendLandingRunUp = 20;
const int kBendLandingBlend = 8;

// Where single jumps land in bends, from the foot of each take-off face.
void find_bend_landings(const std::vector<int> &face) {
  int n = (int)course.line.size();
  std::vector<float> want((size_t)n, 0);
  for (int i = 0; i < n; i++) {
    int before = (i + n - 1) % n;
    if (!face[(size_t)i] || face[(size_t)before] || rollers[(size_t)before] != 2) continue;
    float turn = signed_turning(i, kBendLandingPoints);
    if (fabsf(turn) < kBendLandingTurn) continue;
    for (int k = -kBendLandingRunUp; k <= kBendLandingPoints; k++)
      want[(size_t)(((i + k) % n + n) % n)] = copysignf(kBendLandingShift, turn);
  }
  bend_landing_shift.assign((size_t)n, 0);
  for (int i = 0; i < n; i++) {
    float sum = 0;
    for (int k = -kBendLandingBlend; k <= kBendLandingBlend; k++) sum += want[(size_t)(((i + k) % n + n) % n)];
    bend_landing_shift[(size_t)i] = sum / (2 * kBendLandingBlend + 1);
  }
}

// Rollers are where steep faces keep changing between up and down.
void find_rollers(void) {
  int n = (int)course.line.size();
  std::vector<int> face((size_t)n), roller_face((size_t)n);
  for (int i = 0; i < n; i++) {
    TrackPoint a = centre(i), b = centre(i + 1);
    float rise = terrain_height_at(terrain, b.x, b.z) - terrain_height_at(terrain, a.x, a.z);
    face[(size_t)i] = rise > kJumpSlope * 4;
    roller_face[(size_t)i] = rise > kRollerSlope * 4 ? 1 : (rise < -kRollerSlope * 4 ? -1 : 0);
  }
  std::vector<char> in_rollers((size_t)n, 0);
  for (int i = 0; i < n; i++) {
    int changes = 0, last = 0;
    for (int k = 0; k < 20; k++) {
      int f = roller_face[(size_t)((i + k) % n)];
      if (f != 0 && last != 0 && f != last) changes++;
      if (f != 0) last = f;
    }
    in_rollers[(size_t)i] = changes >= 5;
  }
  // The first roller's face is no single jump: the autopilot holds its speed
  // into whatever it takes off from, so a line must already be at roller
  // pace when the rollers come into reach.
  rollers.assign((size_t)n, 0);
  for (int i = 0; i < n; i++) {
    int roller_ahead = 0, take_off = 0;
    for (int k = 0; k < 20; k++) {
      roller_ahead |= in_rollers[(size_t)((i + k) % n)];
      take_off |= face[(size_t)((i + k) % n)];
    }
    rollers[(size_t)i] = roller_ahead ? 1 : (take_off ? 2 : 0);
  }
  find_bend_landings(face);
}

// A rider's offset: from its own gate's, across the start, to its lane's,
// moved over toward the inside where a jump lands in a bend.
float lane_offset(const Rider *rider, int index) {
  float gate = course.lanes[(size_t)rider->slot];
  float t = index < 0 ? 1 : clampf(1 - (float)index / 60, 0, 1);
  int n = (int)bend_landing_shift.size();
  float lane = rider->offset + (n > 0 ? bend_landing_shift[(size_t)(((index % n) + n) % n)] : 0);
  return lane + (gate - lane) * t;
}

// One step of a rider's controls: bars toward a point ahead on its line,
// throttle or brakes toward the speed the bends ahead allow; held at the
// gate until its start.
ControlVector ride(const RiderRecord *bike, const Rider *rider, int *along) {
  ControlVector c = {};
  if (sim_tick <= race_start_tick + 16 + (int)(rider->delay * 128)) {
    c.v[2] = c.v[3] = 1;
    c.v[6] = 1;
    return c;
  }
  dBodyID chassis = bike_get_chassis_body(bike);
  const dReal *p = dBodyGetPosition(chassis);
  const dReal *r = dBodyGetRotation(chassis);
  const dReal *v = dBodyGetLinearVel(chassis);
  float speed = sqrtf((float)(v[0] * v[0] + v[2] * v[2]));
  int best = *along;
  float nearest = 1e30f;
  for (int k = -5; k < 40; k++) {
    TrackPoint q = centre(*along + k);
    float dx = q.x - (float)p[0], dz = q.z - (float)p[2];
    if (dx * dx + dz * dz < nearest) {
      nearest = dx * dx + dz * dz;
      best = *along + k;
    }
  }
  *along = best;
  // Looking further ahead the faster it goes; the points are 4 ft apart.
  int ahead_index = best + 6 + (int)(speed * 0.125f);
  TrackPoint target = offset_point(ahead_index, lane_offset(rider, ahead_index));
  float fx = -(float)r[2], fz = -(float)r[10];
  float dx = target.x - (float)p[0], dz = target.z - (float)p[2];
  // Positive when the target lies to the rider's left.
  float left = dx * fz - dz * fx, ahead = dx * fx + dz * fz;
  // A bend just behind counts too: a line that opens the throttle while the
  // bike still turns runs the autopilot's real bike wide of the gates after
  // it.
  float bend = fmaxf(turning(best + 2, 12) + 0.6f * turning(best + 10, 12), 1.6f * turning(best - 10, 12));
  float wanted = clampf(kTopSpeed - 40 * bend, kCornerSpeed, kTopSpeed);
  int n = (int)rollers.size();
  char ahead_kind = rollers[(size_t)(((best % n) + n) % n)];
  if (ahead_kind == 1) wanted = fminf(wanted, kRollerSpeed);
  if (ahead_kind == 2) wanted = fmaxf(wanted, kJumpSpeed);
  wanted *= rider->pace;
  // Gentle on the bars until it rolls: full lock at a standstill lays the
  // bike down.
  float lock = clampf(speed / 15, 0.25f, 1);
  c.v[0] = clampf(atan2f(left, ahead) * 1.5f, -lock, lock);
  c.v[1] = speed < wanted ? 0.7f : 0.0f;
  if (speed > wanted + 6) c.v[2] = c.v[3] = 0.5f;
  return c;
}

int steps_ridden = 0;

// One session of learning riders; 0 when the track cannot teach.
int learn_session(const std::vector<Rider> &group, int first) {
  int count = (int)group.size();
  int lineup[MAX_RIDERS] = {};
  for (int i = 0; i < count; i++) lineup[group[i].slot] = LINEUP_AUTOPILOT;
  session_start(lineup, 0, 0, 0, kLaps, 0);
  if (!line_table || !track_has_timing()) {
    fprintf(stderr, "learnlines: %s has no timing\n", track_dir ? track_dir : "the track");
    return 0;
  }
  // Lines files left in the game folder by an earlier run must not teach
  // this one: the output depends on this program alone.
  if (first) line_table_clear();
  // Riders without a personality are ridden by their controls like players,
  // on the player's default setup (arcade physics keeps this simple
  // controller upright), recorded, and teach the table.
  for (int i = 0; i < count; i++) {
    RiderRecord *bike = riders[group[i].slot];
    bike->personality = 0;
    rider_kinds[group[i].slot] = RIDER_LOCAL;
    settings_push_bike_setup(bike, 0);
    bike_set_auto_shift(bike, 1);
    bike_set_auto_dab(bike, 1);
    progress[i] = 0;
  }
  if (rollers.empty()) find_rollers();
  for (int step = 0; step < kMaxSteps && !results_final; step++) {
    int done = 1;
    for (int i = 0; i < count; i++) {
      RiderRecord *bike = riders[group[i].slot];
      int rides_on = group[i].gates > 0 ? bike->gates_passed < group[i].gates : !bike->finished;
      if (!rides_on) continue;
      done = 0;
      ControlVector c = ride(bike, &group[i], &progress[i]);
      session_apply_controls(bike, &c);
    }
    if (done) break;
    race_step();
    steps_ridden++;
  }
  return 1;
}

// The track's own centre line and start lanes, from its "centreline" file;
// false when it has none or the file does not read whole.
bool read_centre_line_file(const char *track, Course *out) {
  std::string name = std::string("@") + track + "/centreline";
  FileStream *in = fs_open(name.c_str(), "rb");
  if (!in) return false;
  Course read;
  int lanes = 0, points = 0;
  bool ok = fs_scanf(in, " lanes %d", &lanes) == 1 && lanes > 0 && lanes <= START_GATES_MAX;
  for (int i = 0; ok && i < lanes; i++) {
    float across;
    ok = fs_scanf(in, " %f", &across) == 1;
    read.lanes.push_back(across);
  }
  ok = ok && fs_scanf(in, " points %d", &points) == 1 && points >= 3 && points <= 1000000;
  for (int i = 0; ok && i < points; i++) {
    TrackPoint p;
    ok = fs_scanf(in, " %f %f", &p.x, &p.z) == 2;
    read.line.push_back(p);
  }
  fs_close(in);
  if (ok) *out = read;
  return ok;
}

// A track without a centre line (one made in the editor): a closed line
// smoothed through its checkpoints in the order a normal lap takes them,
// 4 ft between points, started where it passes nearest the middle of the
// start gates; the lanes are the gates' offsets across the start heading.
bool course_through_gates(const char *track, Course *out) {
  track_dir = string_intern(track);
  bool loaded = track_load() && track_has_timing() && gate_sequence_lap >= 2;
  Course made;
  if (loaded) {
    std::vector<TrackPoint> corners;
    for (int i = 0; i < gate_sequence_lap; i++) {
      const TimingGate &gate = track_timing_gates[gate_sequence[gate_sequence_first_lap + i] % GATE_NO_SWITCH];
      corners.push_back({gate.position[0], gate.position[2]});
    }
    made.line = track_smooth_closed_line(corners);
    // The start: the middle of the gates, or where the lap line stands.
    float sx = track_timing_gates[gate_sequence[0] % GATE_NO_SWITCH].position[0];
    float sz = track_timing_gates[gate_sequence[0] % GATE_NO_SWITCH].position[2];
    if (start_gate_count > 0) {
      sx = sz = 0;
      for (int g = 0; g < start_gate_count; g++) sx += start_gate_pos[g][0], sz += start_gate_pos[g][2];
      sx /= (float)start_gate_count, sz /= (float)start_gate_count;
    }
    size_t first = 0;
    float nearest = 1e30f;
    for (size_t i = 0; i < made.line.size(); i++) {
      float d = (made.line[i].x - sx) * (made.line[i].x - sx) + (made.line[i].z - sz) * (made.line[i].z - sz);
      if (d < nearest) nearest = d, first = i;
    }
    std::rotate(made.line.begin(), made.line.begin() + (long)first, made.line.end());
    TrackPoint a = made.line[0], b = made.line[1 % made.line.size()];
    float dx = b.x - a.x, dz = b.z - a.z, length = sqrtf(dx * dx + dz * dz);
    if (length > 0) dx /= length, dz /= length;
    for (int g = 0; g < start_gate_count; g++) {
      made.lanes.push_back((start_gate_pos[g][0] - sx) * -dz + (start_gate_pos[g][2] - sz) * dx);
    }
    if (made.lanes.empty()) made.lanes.push_back(0);
  }
  track_free();
  track_dir = nullptr;
  if (!loaded || made.line.size() < 3) return false;
  *out = made;
  return true;
}

int copy_file(const std::string &from, const std::string &to) {
  FILE *in = fopen(from.c_str(), "rb");
  if (!in) return 0;
  std::string bytes;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, in)) > 0) bytes.append(buffer, n);
  fclose(in);
  FILE *out = fopen(to.c_str(), "wb");
  bool ok = out && fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  if (out && fclose(out) != 0) ok = false;
  return ok;
}

// The player's own data folder, as the game finds it.
std::string player_folder(void) {
  const char *xdg = getenv("XDG_DATA_HOME"), *home = getenv("HOME");
  if (xdg && xdg[0]) return std::string(xdg) + "/Dorvane";
  return home && home[0] ? std::string(home) + "/.local/share/Dorvane" : std::string();
}

// Teaches one track and writes its three lines files. The sessions always
// run in a scratch home, so nothing of the player's (results, config, log)
// is touched. With "--home" the player's own copy of the track, when there
// is one, is ridden, and the lines go back into the player's track folder,
// where the game looks first; otherwise into the game folder. 0 on success.
int learn_track(const std::string &game, const std::string &track, bool into_home) {
  std::string target = game + "/" + track;
  std::string player = into_home ? player_folder() : std::string();
  char pattern[] = "/tmp/learnlines-XXXXXX";
  if (!mkdtemp(pattern)) {
    perror("learnlines");
    return 1;
  }
  std::string home = pattern;
  if (into_home) {
    target = player + "/" + track;
    std::error_code error;
    std::filesystem::create_directories(home + "/Dorvane/" + track, error);
    for (const auto &entry : std::filesystem::directory_iterator(target, error)) {
      std::string name = entry.path().filename();
      if (entry.is_regular_file() && name.rfind("lines_", 0) != 0) {
        std::filesystem::copy_file(entry.path(), home + "/Dorvane/" + track + "/" + name, error);
      }
    }
    std::filesystem::create_directories(target, error);
  }
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  setenv("DV_HOME", game.c_str(), 1);
  unsetenv("VORL_LOGFILE");

  mt_seed(5489);
  terrain = static_cast<Terrain *>(calloc(1, sizeof(Terrain)));
  physics_world_create();
  track_object_grid_startup();
  if (track_scan() <= 0 || track_find(track.c_str()) < 0) {
    fprintf(stderr, "learnlines: no track %s in %s\n", track.c_str(), game.c_str());
    return 1;
  }
  if (!read_centre_line_file(track.c_str(), &course) && !course_through_gates(track.c_str(), &course)) {
    fprintf(stderr, "learnlines: %s has no centre line and no timing gates to ride by\n", track.c_str());
    return 1;
  }
  track_choice.index = track_find(track.c_str());

  learn_lines = 1;
  std::vector<std::vector<Rider>> list = sessions();
  for (size_t session = 0; session < list.size(); session++) {
    if (!learn_session(list[session], session == 0)) return 1;
  }
  int lines = 0;
  for (int r = 0; r < line_table_rows(); r++) {
    for (int i = 0; i < LINE_SLOTS; i++) lines += line_table_row(r)[i].count > 0;
  }
  int ok = lines > 0;
  for (const char *name : lines_file_names) {
    autopilot_write_lines_file(name);
    ok &= copy_file(home + "/Dorvane/" + track + "/" + name, target + "/" + name);
  }
  printf("learnlines: %s: %d lines over %d rows in %d steps\n", track.c_str(), lines, line_table_rows(), steps_ridden);
  learn_lines = 0;
  lines_file_skill = -1;
  session_end();
  std::filesystem::remove_all(home);
  if (!ok) fprintf(stderr, "learnlines: could not teach %s its lines\n", track.c_str());
  return ok ? 0 : 1;
}

// Every track of the game folder with a centre line, each taught in a child
// process forked from this untouched state, all at once.
int learn_every_track(const std::string &game) {
  std::vector<std::string> tracks;
  std::error_code error;
  for (const auto &entry : std::filesystem::directory_iterator(game, error)) {
    if (std::filesystem::is_regular_file(entry.path() / "centreline")) tracks.push_back(entry.path().filename());
  }
  std::sort(tracks.begin(), tracks.end());
  if (tracks.empty()) {
    fprintf(stderr, "learnlines: no track with a centre line in %s\n", game.c_str());
    return 1;
  }
  fflush(stdout);
  std::vector<pid_t> children;
  for (const std::string &track : tracks) {
    pid_t child = fork();
    if (child < 0) {
      perror("learnlines");
      return 1;
    }
    if (child == 0) {
      int status = learn_track(game, track, false);
      fflush(stdout);
      _exit(status);
    }
    children.push_back(child);
  }
  int failed = 0;
  for (pid_t child : children) {
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) failed = 1;
  }
  return failed;
}

}  // namespace

int main(int argc, char **argv) {
  bool into_home = argc > 1 && strcmp(argv[1], "--home") == 0;
  int first = into_home ? 2 : 1;
  int left = argc - first;
  if (left < 1 || left > 2 || (into_home && left != 2)) {
    fprintf(stderr, "usage: learnlines <game folder> [<track>]\n       learnlines --home <game folder> <track>\n");
    return 2;
  }
  std::string game = argv[first];
  if (left == 1) return learn_every_track(game);
  return learn_track(game, argv[first + 1], into_home);
}
