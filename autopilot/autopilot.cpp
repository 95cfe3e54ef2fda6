#include "autopilot/autopilot.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "autopilot/control.h"
#include "autopilot/line_plan.h"
#include "autopilot/lines.h"
#include "bike/bike.h"
#include "bike/bike_physics.h"
#include "bike/collide.h"
#include "bike/physics_world.h"
#include "bike/rider_record.h"
#include "core/mt.h"
#include "core/vec.h"
#include "platform/vorl_log.h"
#include "race/gate_progress.h"
#include "race/results.h"
#include "race/rider_slots.h"
#include "terrain/terrain.h"
#include "terrain/terrain_shading.h"
#include "track/track.h"

int gate_ready_tick = 0;

void autopilot_new_session(void) {
  gate_ready_tick = (int)(5 / SIM_DT);
  int rows = line_table_rows();
  for (int i = 0; i < rows * LINE_SLOTS; i++) line_table[i].last_pick = -1000000;
}

namespace {

const float kDt = (float)SIM_DT;
const int kLookAhead = 8;
// Gravity (ft/s^2), as the physics world pulls.
constexpr float kGravity = 32;
// The turn radius (ft) that stands for riding straight.
constexpr float kStraightRadius = 1000000;
// The steepest lean (rad) any ground's grip is trusted to hold.
constexpr float kMaxGripAngle = (float)(3 * PI / 8);
// Seconds before a jump: inside the first the bike lines up with the
// take-off, inside the second it stands up, holds its speed and slows its
// roll; the allowed lean shrinks from pi/2 to pi/16 by the take-off.
constexpr float kLineUpTime = 2;
constexpr float kTakeOffTime = 3;
constexpr float kTakeOffLeanShrink = 7 * (float)PI / 16;
// Toward a jump the bike holds at least this much (ft/s) over the line's
// speed, to clear the gap; toward one whose line lands leaned further than
// this (rad), into a bend, it holds the line's own speed instead. The extra
// speed carried a bike over the landing's turn and onto the berm's bank
// leaned too little for the speed, and it fell there six times as often.
constexpr float kTakeOffExtraSpeed = 2;
constexpr float kBendLandingLean = 0.4f;
// Below the first speed (ft/s) the bike rides upright; the lean it steers
// for comes in fully by the second.
constexpr float kUprightSpeed = 7.5f;
constexpr float kLeaningSpeed = 10;
// A front wheel sliding this fast (ft/s) only self-aligns instead of
// steering for the lean, and one sliding the second speed gets no throttle.
constexpr float kSteerlessSlide = 4;
constexpr float kThrottlelessSlide = 16;
// In the air the bars roll the bike toward this share of the lean its line
// lands with (the lean controller finds the rest once the wheels bite: a
// bike rolled the whole way landed on the berm's bank leaned too far and
// fell as often as one that landed upright); they come back in line with
// the front wheel's travel over the last of these seconds before the wheels
// touch down.
constexpr float kAirLeanShare = 0.5f;
constexpr float kAirRollSettleTime = 0.15f;
// The throttle falls by at most this much a step; for this many steps after
// the lean limit last slowed the bike it rises by at most that instead.
constexpr float kThrottleStep = 1.0f / 32;
const int kLeanSlowdownSteps = 16;
// A path cursor this many steps old means the rider lost the line.
const int kLostCursorSteps = 3 * 128;
// Farther than this (ft) from its path a bike has lost the line too, however
// fresh its cursor: the cursor runs on while the path lies within 60 ft, and
// the pursuit point of a bike far to the side of its path is as far off, so
// a bike run wide of a bend circled outside it at racing speed, round every
// bend after, for a lap and more. The recovery's own reach.
const float kOffLineDistance = 30;
// How far from every other bike a bike is set down on its path, and how high
// above the ground its tyres start.
const float kPartingClearance = 15;
const float kPartingLift = 0.25f;
// How long ahead (s) a spot to set a bike down must stay that clear.
const float kPartingLookAhead = 2;
// Slower than this (ft/s) a bike set down on its line cannot hold itself
// up: the first lap's line crawls at 0.6 to 1.5 ft/s through the wait at the
// gate and the first feet of the launch, and a bike set down there and told to
// ride that slowly fell over again at once. The recovery rides at this pace,
// and no line of a normal lap on the shipped tracks is slower.
const float kSetDownRidingSpeed = 15;
// How far back along its path (ft) from where it fell a bike may be set down,
// and how far it may be moved on: a jump's run-up at racing pace.
const float kSetDownReach = 150;
// A bike fallen this near (ft) the spot it was last set down on, with at most
// one gate passed since, made no progress from there.
const float kSetDownSameSpot = 2 * kPartingClearance;
// A bike is set down at least this many path points (a quarter second of
// line each) short of the next jump's take-off: the time the jump approach
// takes, so it runs up to the take-off as the line does.
const int kSetDownRunUpPoints = (int)(kTakeOffTime * 4);
// A bike leaning further than this (rad), slower than this (ft/s), with its
// cursor this many steps old, has fallen over. No grip holds that lean; the
// speed stays below the recovery's slowest band, which drives a bike lying on
// its side along at walking pace: one that had to lie still was dragged about
// the start on its side for the rest of the race.
const float kFallenLean = (float)(3 * PI / 8);
const float kFallenSpeed = 8;
const int kFallenSteps = 128;
// A bike standing that still, upright or not, with its cursor this many
// steps old (longer than a crash and the remount after it), is caught on
// something.
const int kCaughtSteps = 10 * 128;
// Below this speed a finished rider whose path has run out has stopped.
const float kParkedSpeed = 1;
const int kForcedOptions = OPTION_STOP_WHEELIES_CUT | OPTION_STOP_WHEELIES_BRAKE | OPTION_FRONT_ANTILOCK |
                           OPTION_REAR_ANTILOCK | OPTION_AUTO_SHIFT;

float random_fraction(void) { return (float)((mt_next() & 0x7FFFFFFF) * (1.0 / 2147483648.0)); }

int crashed(const RiderRecord *rider) { return rider->crash_timer > 0; }

LinePoint *path_points(RiderRecord *rider) { return vorl_array_items<LinePoint>(&rider->autopilot_path); }

const LinePoint *path_point(RiderRecord *rider, int index) {
  int n = rider->autopilot_path.count;
  return &path_points(rider)[index < 0 ? 0 : (index >= n ? n - 1 : index)];
}

void chassis_position(const RiderRecord *rider, float out[3]) {
  const dReal *p = dBodyGetPosition(rider->bodies[BODY_CHASSIS]);
  for (int i = 0; i < 3; i++) out[i] = (float)p[i];
}

float chassis_speed(const RiderRecord *rider) {
  const dReal *v = dBodyGetLinearVel(rider->bodies[BODY_CHASSIS]);
  return sqrtf((float)(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
}

// Roll rate: the chassis angular velocity about its own z axis.
float roll_rate(const RiderRecord *rider) {
  dBodyID chassis = rider->bodies[BODY_CHASSIS];
  const dReal *w = dBodyGetAngularVel(chassis);
  dVector3 local;
  dBodyVectorFromWorld(chassis, w[0], w[1], w[2], local);
  return (float)local[2];
}

float horizontal_distance(const float a[3], const LinePoint *p) {
  float dx = p->x - a[0], dz = p->z - a[2];
  return sqrtf(dx * dx + dz * dz);
}

// Path position at fractional index u, clamped to the path.
void path_at(RiderRecord *rider, float u, float out[3]) {
  int i = (int)floorf(u);
  float t = u - (float)i;
  const LinePoint *a = path_point(rider, i), *b = path_point(rider, i + 1);
  out[0] = a->x + (b->x - a->x) * t;
  out[1] = a->y + (b->y - a->y) * t;
  out[2] = a->z + (b->z - a->z) * t;
}

// Lateral and backward rows from a bike's horizontal velocity; the identity
// axes while it stands still. The unit velocity goes to heading.
void velocity_frame(const RiderRecord *rider, AutopilotFrame frame, float heading[3]) {
  const dReal *v = dBodyGetLinearVel(rider->bodies[BODY_CHASSIS]);
  float vx = (float)v[0], vz = (float)v[2];
  float length = sqrtf(vx * vx + vz * vz);
  memset(frame, 0, sizeof(AutopilotFrame));
  frame[1][1] = 1;
  if (length > 1e-3f) {
    vx /= length;
    vz /= length;
    frame[0][0] = -vz;
    frame[0][2] = vx;
    frame[2][0] = -vx;
    frame[2][2] = -vz;
    heading[0] = vx;
    heading[1] = 0;
    heading[2] = vz;
  } else {
    frame[0][0] = 1;
    frame[2][2] = 1;
    heading[0] = heading[1] = heading[2] = 0;
  }
}

void bike_box(const RiderRecord *rider, float corners[4][3], float heading[3], float centre[3]) {
  AutopilotFrame frame;
  velocity_frame(rider, frame, heading);
  chassis_position(rider, centre);
  centre[1] = 0;
  autopilot_box_corners(corners, centre, frame, -2, -autopilot_traffic_reach(chassis_speed(rider)), 2, 4);
}

// A rider's traffic box and the chassis state it is made from, which alone
// decides it. The drives of a step move no chassis, so each rider's box,
// kept by slot, serves every other rider's drive of that step. The chassis
// it was made for is kept with where the physics library holds its state,
// so that checking the box still holds costs no library call.
struct TrafficBox {
  bool made;
  dBodyID chassis;
  const dReal *chassis_position, *chassis_velocity;
  dReal position[3], velocity[3];
  float corners[4][3], heading[3], centre[3];
  float lo[2], hi[2];  // x and z extent of the corners
};

TrafficBox traffic_boxes[MAX_RIDERS];

void make_traffic_box(const RiderRecord *rider, TrafficBox *box) {
  box->made = true;
  box->chassis = rider->bodies[BODY_CHASSIS];
  box->chassis_position = dBodyGetPosition(box->chassis);
  box->chassis_velocity = dBodyGetLinearVel(box->chassis);
  memcpy(box->position, box->chassis_position, sizeof box->position);
  memcpy(box->velocity, box->chassis_velocity, sizeof box->velocity);
  bike_box(rider, box->corners, box->heading, box->centre);
  for (int axis = 0; axis < 2; axis++) {
    int c = axis * 2;
    box->lo[axis] = box->hi[axis] = box->corners[0][c];
    for (int k = 1; k < 4; k++) {
      box->lo[axis] = fminf(box->lo[axis], box->corners[k][c]);
      box->hi[axis] = fmaxf(box->hi[axis], box->corners[k][c]);
    }
  }
}

// The same bits in both triples, as a byte comparison finds, without a call;
// a chassis that moved mostly differs in its first word.
inline bool same_bits(const dReal a[3], const dReal b[3]) {
  return std::bit_cast<uint64_t>(a[0]) == std::bit_cast<uint64_t>(b[0]) &&
         std::bit_cast<uint64_t>(a[1]) == std::bit_cast<uint64_t>(b[1]) &&
         std::bit_cast<uint64_t>(a[2]) == std::bit_cast<uint64_t>(b[2]);
}

inline const TrafficBox *slot_traffic_box(const RiderRecord *rider, int slot) {
  TrafficBox *box = &traffic_boxes[slot];
  if (!box->made || box->chassis != rider->bodies[BODY_CHASSIS] || !same_bits(box->position, box->chassis_position) ||
      !same_bits(box->velocity, box->chassis_velocity))
    make_traffic_box(rider, box);
  return box;
}

// Two edges that cross meet at a point inside both boxes' extents; boxes
// apart by more than a foot, well beyond the sign tests' rounding, have no
// crossing edges.
bool boxes_apart(const TrafficBox *a, const TrafficBox *b) {
  for (int axis = 0; axis < 2; axis++) {
    if (a->lo[axis] > b->hi[axis] + 1 || b->lo[axis] > a->hi[axis] + 1) return true;
  }
  return false;
}

float side_of(const float a[3], const float b[3], const float p[3]) {
  return (b[0] - a[0]) * (p[2] - a[2]) - (b[2] - a[2]) * (p[0] - a[0]);
}

int opposite(float s, float t) { return (s < 0) != (t < 0); }

int edges_cross(const float a[3], const float b[3], const float c[3], const float d[3]) {
  return opposite(side_of(a, b, c), side_of(a, b, d)) && opposite(side_of(c, d, a), side_of(c, d, b));
}

void hold_at_gate(RiderRecord *rider, float throttle) {
  rider->dab = crashed(rider) ? 0 : 1;
  rider->options &= (unsigned char)~OPTION_AUTO_SHIFT;
  rider->clutch = 0;
  rider->front_brake = rider->rear_brake = 1;
  rider->steer = 0;
  rider->gear = rider->def.gear_ratios[1] > 0 ? 1 : 0;
  rider->throttle = crashed(rider) ? 0 : throttle;
}

// The start runs from the session start to this long after the gate drops.
constexpr float kStartSeconds = 5;

bool starting(void) { return (float)(sim_tick * SIM_DT) < (float)(race_start_tick * SIM_DT) + kStartSeconds; }

// 1 while the start sequence has the rider; 0 for normal driving.
int start_sequence(RiderRecord *rider) {
  if (!starting()) return 0;
  float t = (float)(sim_tick * SIM_DT);
  float drop = (float)(race_start_tick * SIM_DT);
  float ready = (float)(gate_ready_tick * SIM_DT);
  if (rider->start_timer == 0) rider->start_timer = 2 * random_fraction();
  if (t < ready) {
    // Revving at the gate: blips of 0.25 to 0.75 s every 2 to 2.5 s.
    if (rider->start_timer < 0 && t >= -rider->start_timer) {
      rider->start_timer = fminf(t + 2 + 0.5f * random_fraction(), ready);
    } else if (rider->start_timer > 0 && t > rider->start_timer) {
      rider->start_timer = -(t + 0.25f + 0.5f * random_fraction());
    }
    hold_at_gate(rider, rider->start_timer < 0 ? 1 : 0);
    return 1;
  }
  if (rider->start_timer <= ready) rider->start_timer = ready + 0.125f + 0.375f * random_fraction();
  if (rider->start_timer < drop) {
    if (!(t > rider->start_timer)) {
      hold_at_gate(rider, 0);
      return 1;
    }
    const AutopilotPersonality *p = &autopilot_personalities[rider->personality];
    rider->start_timer = drop + p->reaction_min + random_fraction() * (p->reaction_max - p->reaction_min);
  }
  if (t < rider->start_timer) {
    hold_at_gate(rider, 1);
    return 1;
  }
  if (t < rider->start_timer + 2) {
    autopilot_launch(rider, t - rider->start_timer);
    return 1;
  }
  return 0;
}

void advance_cursor(RiderRecord *rider) {
  GrowableArray *path = &rider->autopilot_path;
  if (rider->path_cursor >= path->count) return;
  float c[3];
  chassis_position(rider, c);
  const LinePoint *p = &path_points(rider)[rider->path_cursor];
  float reach = rider->recovery_countdown == 3 ? 30 : 60;
  float d = horizontal_distance(c, p);
  if (!(d < reach)) return;
  if (d > 4 && rider->path_cursor > 0) {
    const LinePoint *q = &path_points(rider)[rider->path_cursor - 1];
    float sx = p->x - q->x, sz = p->z - q->z;
    const dReal *r = dBodyGetRotation(rider->bodies[BODY_CHASSIS]);
    float fx = -(float)r[2], fz = -(float)r[10];
    // A point behind a backward segment is not reached yet.
    if (sx * sx + sz * sz > 1 && sx * fx + sz * fz < 0) return;
  }
  rider->path_cursor++;
  rider->last_cursor_step = sim_tick;
  if (rider->path_cursor >= path->count) rider->path_cursor = path->count = 0;
  if (rider->recovery_countdown > 0) rider->recovery_countdown--;
}

float driving_gap(const RiderRecord *rider) {
  if (running_order_count < 2 || running_order[0].slot != rider->slot) return 0;
  const RiderRecord *second = riders[running_order[1].slot];
  if (!second) return 0;
  int position = second->gates_passed - 1;
  int theirs = bike_get_gate_step(second, position), ours = bike_get_gate_step(rider, position);
  if (theirs > 0 && ours > 0 && theirs > ours) return (float)((theirs - ours) * SIM_DT);
  return 0;
}

int row_has_points(const LineRecord *row) {
  for (int i = 0; i < LINE_SLOTS; i++) {
    if (row[i].count > 0) return 1;
  }
  return 0;
}

void hermite_blend(RiderRecord *rider, int b, int n) {
  LinePoint *pts = path_points(rider);
  int count = rider->autopilot_path.count;
  if (b >= n || n >= count || pts[b].speed < 0 || pts[n].speed < 0) return;
  float span = (float)(n - b);
  float p0[3] = {pts[b].x, pts[b].y, pts[b].z}, p1[3] = {pts[n].x, pts[n].y, pts[n].z};
  float t0[3], t1[3] = {0, 0, 0};
  if (b == 0) {
    const dReal *r = dBodyGetRotation(rider->bodies[BODY_CHASSIS]);
    float f[3] = {-(float)r[2], -(float)r[6], -(float)r[10]};
    for (int i = 0; i < 3; i++) t0[i] = f[i] * 7.5f * (float)n;
  } else {
    t0[0] = (pts[b].x - pts[b - 1].x) * span;
    t0[1] = (pts[b].y - pts[b - 1].y) * span;
    t0[2] = (pts[b].z - pts[b - 1].z) * span;
  }
  // A picked line of one point has no direction to leave along.
  if (n + 1 < count) {
    t1[0] = (pts[n + 1].x - pts[n].x) * span;
    t1[1] = (pts[n + 1].y - pts[n].y) * span;
    t1[2] = (pts[n + 1].z - pts[n].z) * span;
  }
  float s0 = pts[b].speed, s1 = pts[n].speed, l0 = pts[b].lean, l1 = pts[n].lean;
  for (int k = b + 1; k < n; k++) {
    float u = (float)(k - b) / span;
    float out[3];
    for (int i = 0; i < 3; i++) {
      out[i] = p0[i] + t0[i] * u + (3 * (p1[i] - p0[i]) - 2 * t0[i] - t1[i]) * u * u +
               (2 * (p0[i] - p1[i]) + t0[i] + t1[i]) * u * u * u;
    }
    pts[k].x = out[0];
    pts[k].y = out[1];
    pts[k].z = out[2];
    pts[k].speed = fminf(pts[k].speed, s0 + (s1 - s0) * u);
    pts[k].lean = l0 + (l1 - l0) * u;
  }
}

// 0 when the pick found a line without points: nothing more this step.
int pick_next_line(RiderRecord *rider) {
  int s = rider->next_plan_section;
  int rows = line_table_rows();
  int row_index = section_row(s);
  LineRecord *row = line_table_row(row_index);
  const AutopilotPersonality *personality = &autopilot_personalities[rider->personality];
  int mode = driving_gap(rider) > personality->gap_threshold ? personality->mode_far : personality->mode_close;

  static unsigned char pred[(kLookAhead - 1) * LINE_SLOTS * LINE_SLOTS];
  static int cost[LINE_SLOTS][LINE_SLOTS];
  autopilot_plan_sections(pred, cost, s, kLookAhead, mode);
  float c[LINE_SLOTS], w[LINE_SLOTS];
  float least = 0;
  for (int j = 0; j < LINE_SLOTS; j++) {
    int m = cost[j][0];
    for (int k = 1; k < LINE_SLOTS; k++) m = cost[j][k] < m ? cost[j][k] : m;
    c[j] = (float)m;
    if (j == 0 || c[j] < least) least = c[j];
  }
  float now = (float)(sim_tick * SIM_DT);
  for (int j = 0; j < LINE_SLOTS; j++) {
    w[j] = c[j] <= 0 ? 1 : least / c[j];
    if (mode <= 2 && preferred_lines && row[j].id != 0 &&
        row[j].id == preferred_lines[(size_t)mode * rows + row_index]) {
      w[j] += (1 - w[j]) * clampf((now - 40) * 0.05f, 0, 1);
    }
    if (s == 0) w[j] = 0.8f + 0.2f * w[j];
  }

  float match[LINE_SLOTS];
  float chassis[3];
  chassis_position(rider, chassis);
  int n = rider->autopilot_path.count;
  if (n < 3) {
    for (int j = 0; j < LINE_SLOTS; j++) {
      // An empty slot matches nothing: taken as standing on the rider it
      // would win every pick and the path would never start.
      match[j] = 0;
      if (row[j].count <= 0) continue;
      float dx = row[j].points[0].x - chassis[0], dy = row[j].points[0].y - chassis[1],
            dz = row[j].points[0].z - chassis[2];
      float q = clampf((100 - sqrtf(dx * dx + dy * dy + dz * dz)) / 96, 0, 1);
      match[j] = 10 * q * q * q;
    }
  } else {
    const LinePoint *pts = path_points(rider);
    float centre[3];
    circle_centre_xz(centre, &pts[n - 3], &pts[n - 2], &pts[n - 1]);
    float radius = horizontal_distance(centre, &pts[n - 1]);
    float speed = fabsf(pts[n - 1].speed);
    for (int j = 0; j < LINE_SLOTS; j++) {
      match[j] = 0;
      if (row[j].count < 2) continue;
      float d0 = horizontal_distance(centre, &row[j].points[0]);
      float d1 = horizontal_distance(centre, &row[j].points[1]);
      float a = clampf((15 - (speed - fabsf(row[j].points[0].speed))) / 5, 0, 1);
      float b = clampf((5 - fabsf(radius - d0)) / 3.5f, 0, 1);
      float e = clampf((3 - fabsf(d1 - d0)) / 2, 0, 1);
      float be = b * e;
      match[j] = a * be * be * be;
    }
  }

  int picked = 0;
  float best = 0;
  for (int j = 0; j < LINE_SLOTS; j++) {
    float score = w[j] * clampf((float)((sim_tick - row[j].last_pick) * SIM_DT) / 3, 0, 1) + match[j];
    if (score > best) {
      best = score;
      picked = j;
    }
  }
  LineRecord *line = &row[picked];
  if (verbose) {
    vorl_log("auto pilot: picking %d score = %f match = %f last_picked = %f\n", picked, best, match[picked],
             (float)(line->last_pick * SIM_DT));
  }
  line->last_pick = sim_tick;
  if (line->count <= 0) return 0;
  const LinePoint *end = &line->points[line->count - 1];
  for (int j = 0; j < LINE_SLOTS; j++) {
    if (j == picked || row[j].count <= 0) continue;
    const LinePoint *other = &row[j].points[row[j].count - 1];
    float dx = other->x - end->x, dy = other->y - end->y, dz = other->z - end->z;
    if (dx * dx + dy * dy + dz * dz <= 9) row[j].last_pick = sim_tick;
  }
  rider->picked_line_ids[s & 3] = line->id;
  rider->next_plan_section = s + 1;

  GrowableArray *path = &rider->autopilot_path;
  if (rider->path_cursor > 30) {
    int drop = rider->path_cursor - 30;
    memmove(path->data, path_points(rider) + drop, sizeof(LinePoint) * (size_t)(path->count - drop));
    path->count -= drop;
    rider->path_cursor = 30;
  }
  if (path->count == 0) {
    for (int i = 0; i < 5; i++) vorl_array_push(path, &line->points[0]);
  }
  int joined = path->count;
  int from = joined - 5 > rider->path_cursor ? joined - 5 : rider->path_cursor;
  for (int i = 0; i < line->count; i++) vorl_array_push(path, &line->points[i]);
  hermite_blend(rider, from, joined);

  if (s == 0) {
    const LinePoint *pts = path_points(rider);
    for (int i = 0; i < path->count; i++) {
      float dx = pts[i].x - pts[0].x, dy = pts[i].y - pts[0].y, dz = pts[i].z - pts[0].z;
      if (dx * dx + dy * dy + dz * dz > 100) {
        rider->path_cursor = i;
        break;
      }
    }
    // The stuck checks start counting 30 s after the session start.
    rider->last_cursor_step = (int)lround(30 / SIM_DT);
  }
  return 1;
}

// First k in from .. min(from + 20, count) - 1 where the path is airborne
// at k and k + 1; -1 when none.
int airborne_ahead(RiderRecord *rider, int from) {
  int n = rider->autopilot_path.count;
  int last = from + 20 < n ? from + 20 : n;
  const LinePoint *pts = path_points(rider);
  for (int k = from < 0 ? 0 : from; k < last; k++) {
    if (k + 1 < n && pts[k].speed < 0 && pts[k + 1].speed < 0) return k;
  }
  return -1;
}

void recover(RiderRecord *rider) {
  int n = rider->autopilot_path.count;
  if (sim_tick - rider->last_cursor_step > 40 * 128) {
    rider->recovery_countdown = 3;
    rider->path_cursor = sim_tick % n;
    rider->last_cursor_step = sim_tick;
  }
  const LinePoint *target = path_point(rider, rider->path_cursor);
  int i0 = (int)autopilot_path_progress(rider);
  int jump = airborne_ahead(rider, i0);
  dBodyID chassis = rider->bodies[BODY_CHASSIS];
  if (sim_tick - rider->last_cursor_step > 19 * 128) {
    // Stuck: pull the bike toward its path, bars centred.
    const dReal *fw = dBodyGetPosition(rider->bodies[BODY_FRONT_WHEEL]);
    float dx = target->x - (float)fw[0], dz = target->z - (float)fw[2];
    float length = sqrtf(dx * dx + dz * dz);
    float velocity[3] = {0, 0, 0};
    if (length > 1e-3f) {
      velocity[0] = 5 * dx / length;
      velocity[2] = 5 * dz / length;
    }
    bike_pull_body_toward(rider->bodies[BODY_FRONT_WHEEL], 2000, velocity);
    dBodyAddForce(chassis, 0, 16 * rider->total_mass, 0);
    dJointID hinge = rider->joints[JOINT_STEERING];
    rider->steer = clampf(-(float)(dJointGetHingeAngle(hinge) + dJointGetHingeAngleRate(hinge)) * 0.25f, -1, 1);
    rider->dab = crashed(rider) ? 0 : 1;
    rider->throttle = rider->clutch = rider->front_brake = rider->rear_brake = 0;
    return;
  }
  float v = chassis_speed(rider);
  rider->dab = 0;
  float lean = bike_lean_angle(chassis);
  dVector3 p;
  dBodyGetPosRelPoint(chassis, target->x, target->y, target->z, p);
  float px = (float)p[0], pz = (float)p[2];
  float k, speed;
  if (v < 10) {
    rider->dab = 1;
    k = 1.0f / 6;
    speed = fabsf(lean) > 1.0f / 6 ? 5 : 15;
  } else if (v < 20) {
    k = ((v - 10) * 0.1f * 2 / 3 + 1.0f / 3) * 0.5f;
    speed = 15;
  } else {
    k = 0.5f;
    speed = 15;
  }
  float target_lean;
  if (fabsf(px) <= -pz) {
    target_lean = pz != 0 ? clampf(px * 0.5f / pz, -k, k) : 0;
  } else {
    target_lean = px > 0 ? -k : (px < 0 ? k : 0);
  }
  if (-pz < 4 * fabsf(px) || (jump >= i0 && jump <= i0 + 8)) rider->recovery_countdown = 3;
  rider->steer = clampf(2 * (roll_rate(rider) - clampf(4 * (target_lean - lean), -4, 4)), -1, 1);
  autopilot_speed_control(rider, v, speed);
}

// 1 when a is further back in the race than b.
bool further_back(const RiderRecord *a, const RiderRecord *b) {
  if (a->gates_passed != b->gates_passed) return a->gates_passed < b->gates_passed;
  int sa = bike_get_gate_step(a, a->gates_passed - 1), sb = bike_get_gate_step(b, b->gates_passed - 1);
  if (sa != sb) return sa > sb;
  return a->slot > b->slot;
}

float horizontal_gap(const LinePoint *p, dBodyID body) {
  const dReal *c = dBodyGetPosition(body);
  float dx = p->x - (float)c[0], dz = p->z - (float)c[2];
  return sqrtf(dx * dx + dz * dz);
}

// How near a bike comes to path point p across the ground over the next
// `seconds`, carried straight on at its speed.
float nearest_approach(const LinePoint *p, dBodyID body, float seconds) {
  const dReal *c = dBodyGetPosition(body), *v = dBodyGetLinearVel(body);
  float dx = p->x - (float)c[0], dz = p->z - (float)c[2];
  float vx = (float)v[0], vz = (float)v[2], vv = vx * vx + vz * vz;
  float t = vv > 0 ? clampf((dx * vx + dz * vz) / vv, 0, seconds) : 0;
  dx -= vx * t;
  dz -= vz * t;
  return sqrtf(dx * dx + dz * dz);
}

// 1 when path point p is at least the parting clearance from every other
// bike still on the track, now and, carried straight on, over the next
// `seconds`.
int clear_of_bikes(const RiderRecord *rider, const LinePoint *p, float seconds) {
  for (int slot = 0; slot < MAX_RIDERS; slot++) {
    const RiderRecord *other = riders[slot];
    if (!other || other == rider || bike_is_parked(other)) continue;
    if (nearest_approach(p, other->bodies[BODY_CHASSIS], seconds) < kPartingClearance) return 0;
  }
  return 1;
}

// 1 when a bike set down at path point p is out of the stream of riders: a
// spot clear only at that instant may lie in it, and the next rider, arriving
// at racing speed, could not stop for the bike stood there, fell on it and was
// set down further back in the same stream, and the chain ran on through the
// field.
bool stays_clear(const RiderRecord *rider, const LinePoint *p) {
  return clear_of_bikes(rider, p, kPartingLookAhead) != 0;
}

// The horizontal direction the path runs in at point k: toward the first
// later point a foot or more away, or from the last earlier one when none
// is. Neighbouring points can lie a hair apart (a first-lap line records the
// wait at the gate, a fresh path starts with its first point five times
// over), and their difference points anywhere. 0 when the whole path lies
// within a foot of the point.
int path_direction_at(RiderRecord *rider, int k, float direction[2]) {
  int n = rider->autopilot_path.count;
  const LinePoint *pts = path_points(rider);
  for (int step = 1; step >= -1; step -= 2) {
    for (int j = k + step; j >= 0 && j < n; j += step) {
      float dx = (pts[j].x - pts[k].x) * (float)step, dz = (pts[j].z - pts[k].z) * (float)step;
      if (dx * dx + dz * dz >= 1) {
        direction[0] = dx;
        direction[1] = dz;
        return 1;
      }
    }
  }
  return 0;
}

// Where a rider stands in its own start lane: how far its chassis is past
// the line of its gate and to the side of the lane, and how far on the
// first checkpoint's line crosses the lane. 0 when there is no gate or no
// timing.
struct LanePlace {
  int gate;
  float ahead[2];
  float past, aside, checkpoint;
};

// How far (x, z) lies past the line of the lane's gate and to the side of
// the lane.
void lane_offsets(const LanePlace *place, float x, float z, float *past, float *aside) {
  const float *g = start_gate_pos[place->gate];
  float dx = x - g[0], dz = z - g[2];
  *past = dx * place->ahead[0] + dz * place->ahead[1];
  *aside = dz * place->ahead[0] - dx * place->ahead[1];
}

int lane_place(const RiderRecord *rider, LanePlace *place) {
  if (start_gate_count <= 0 || !track_has_timing() || rider->slot < 0) return 0;
  int gate = rider->slot % start_gate_count;
  const float *g = start_gate_pos[gate];
  float a = start_gate_angle[gate];
  place->gate = gate;
  place->ahead[0] = -sinf(a);
  place->ahead[1] = -cosf(a);
  const dReal *c = dBodyGetPosition(rider->bodies[BODY_CHASSIS]);
  lane_offsets(place, (float)c[0], (float)c[2], &place->past, &place->aside);
  // The checkpoint's direction may have any length.
  const TimingGate *first = &track_timing_gates[gate_sequence[0] % GATE_NO_SWITCH];
  float length = sqrtf(first->direction[0] * first->direction[0] + first->direction[2] * first->direction[2]);
  if (!(length > 0)) return 0;
  float d[2] = {first->direction[0] / length, first->direction[2] / length};
  float facing = place->ahead[0] * d[0] + place->ahead[1] * d[1];
  float to_line = (first->position[0] - g[0]) * d[0] + (first->position[2] - g[2]) * d[1];
  place->checkpoint = facing > 0.5f ? to_line / facing : 0;
  return 1;
}

// A robot that has passed no checkpoint and is still in the start's lanes
// is set down in its own lane, ahead of the fallen gates, facing the way
// its gate faced, at least this far on and this far short of the first
// checkpoint (ft). Set down on its path, where the first line leaves the
// gate, such a robot was put back behind the gates, among the start crowd
// and on a fallen gate, after every fall for the rest of the race. The
// lanes reach this far to each side.
const float kLaneClearOfGates = 16;
const float kLaneShortOfCheckpoint = 20;
const float kLaneReach = 60;
const float kLaneStep = 4;

// 1 when path point p lies among the start gates: in the start's lanes,
// short of the lanes' clearance ahead of the gates.
bool among_the_gates(const LanePlace *place, const LinePoint *p) {
  float past, aside;
  lane_offsets(place, p->x, p->z, &past, &aside);
  return past >= -kLaneReach && past < kLaneClearOfGates && fabsf(aside) <= kLaneReach;
}

// The first point of the rider's path past its gate's wait and launch: a
// path that starts slower than riding pace starts at the gate, on the first
// lap's line, and its wait and launch run on while the line is still that
// slow or among the gates. 0 for a path that starts at racing pace (a lap's
// line may well pass the gates).
int launch_end(RiderRecord *rider) {
  int n = rider->autopilot_path.count;
  const LinePoint *pts = path_points(rider);
  if (n == 0 || pts[0].speed >= kSetDownRidingSpeed) return 0;
  LanePlace place;
  bool gates = lane_place(rider, &place);
  int k = 0;
  while (k < n && (!(pts[k].speed >= kSetDownRidingSpeed) || (gates && among_the_gates(&place, &pts[k])))) k++;
  return k;
}

// 1 when a bike set down at path point k rides on from there at racing
// pace: the line is on the ground and at riding speed there, past the wait
// and launch (`launch_end` gives where they end) and, with `run_up`, far
// enough short of the next jump to take it at speed. A bike set down on a
// jump's face, in its gap or just short of its lip rolled into the gap and
// crashed there, again and again, while the riders behind landed on it.
bool rides_on_from(RiderRecord *rider, int k, int launch, bool run_up) {
  if (k < launch || !(path_points(rider)[k].speed >= kSetDownRidingSpeed)) return false;
  if (run_up) {
    int jump = airborne_ahead(rider, k);
    if (jump >= 0 && jump - k < kSetDownRunUpPoints) return false;
  }
  return true;
}

// How far across the ground the path runs from point k to the next.
float path_step_length(RiderRecord *rider, int k) {
  const LinePoint *pts = path_points(rider);
  float dx = pts[k + 1].x - pts[k].x, dz = pts[k + 1].z - pts[k].z;
  return sqrtf(dx * dx + dz * dz);
}

// How far in from the edge of a timing gate's reach (ft) a bike set down
// there is sure to have its front wheel in the reach too.
const float kGateReachMargin = 5;

// Where path point p lies for the next timing gate of the rider's sequence:
// in its reach (set down there, the bike passes the gate), at the edge of the
// reach, or elsewhere, short of the gate or beyond it.
enum GatePlace { NOT_AT_GATE, IN_GATE_REACH, AT_GATE_EDGE };

GatePlace next_gate_place(const RiderRecord *rider, const LinePoint *p) {
  if (!track_has_timing()) return NOT_AT_GATE;
  const TimingGate *gate = &track_timing_gates[unroll_position(rider->gates_passed) % GATE_NO_SWITCH];
  float dx = p->x - gate->position[0], dz = p->z - gate->position[2];
  float d2 = dx * dx + dz * dz, inner = gate->width - kGateReachMargin;
  if (d2 > gate->width * gate->width || dx * gate->direction[0] + dz * gate->direction[2] < 0) return NOT_AT_GATE;
  return inner > 0 && d2 <= inner * inner ? IN_GATE_REACH : AT_GATE_EDGE;
}

// The first point after path point `from`, within the set-down reach and not
// beyond the next timing gate, where the bike rides on with a run-up to the
// next jump and that stays clear of every other bike, and with `avoid` at
// least the parting clearance from that spot; -1 when there is none.
int set_down_ahead(RiderRecord *rider, int from, const float *avoid) {
  int n = rider->autopilot_path.count;
  const LinePoint *pts = path_points(rider);
  int launch = launch_end(rider);
  float on = 0;
  bool reached_gate = false;
  for (int k = from + 1; k < n; k++) {
    on += path_step_length(rider, k - 1);
    GatePlace gate = next_gate_place(rider, &pts[k]);
    // Set down beyond the gate, or where its front wheel might miss it, the
    // bike would have skipped the gate.
    if (on > kSetDownReach || gate == AT_GATE_EDGE || (reached_gate && gate == NOT_AT_GATE)) break;
    reached_gate = reached_gate || gate == IN_GATE_REACH;
    if (avoid) {
      float dx = pts[k].x - avoid[0], dz = pts[k].z - avoid[1];
      if (dx * dx + dz * dz < kPartingClearance * kPartingClearance) continue;
    }
    if (rides_on_from(rider, k, launch, true) && stays_clear(rider, &pts[k])) return k;
  }
  return -1;
}

// Where on its path a fallen bike is set down, given the path point nearest
// it; -1 while it must wait. The first point from there back, within the
// set-down reach, where it rides on with a run-up to the next jump and that
// stays clear of the stream of riders. Searched further back, a bike fallen
// just past the first checkpoint while the field streamed by behind it found
// every point back to its gate taken, was set down on the gate's wait, fell
// there and was set down there again every two seconds for the rest of the
// race. A path that starts too close to a jump for any run-up within the
// reach (a line just picked for a section that begins on a jump's approach)
// gives its earliest point where the bike rides on: the longest run at the
// jump there is, where the point nearest the lip had the bike roll off it at
// walking pace and crash in the gap for the rest of the race. With no such
// point clear behind it, the bike is moved on, and waits for a gap while
// there is none ahead either.
int set_down_point(RiderRecord *rider, int nearest) {
  const LinePoint *pts = path_points(rider);
  int launch = launch_end(rider);
  int farthest = nearest;
  for (float back = 0; farthest > 0; farthest--) {
    back += path_step_length(rider, farthest - 1);
    if (back > kSetDownReach) break;
  }
  bool any_run_up = false;
  for (int k = nearest; k >= farthest; k--) {
    if (!rides_on_from(rider, k, launch, true)) continue;
    any_run_up = true;
    if (stays_clear(rider, &pts[k])) return k;
  }
  for (int k = farthest; k <= nearest && !any_run_up; k++) {
    if (rides_on_from(rider, k, launch, false) && stays_clear(rider, &pts[k])) return k;
  }
  return set_down_ahead(rider, nearest, nullptr);
}

// The path point up to `last` nearest the bike's chassis across the ground
// (the first of equals); -1 when the path has none.
int nearest_path_point(RiderRecord *rider, int last) {
  int n = rider->autopilot_path.count;
  const LinePoint *pts = path_points(rider);
  int nearest = -1;
  float gap = 0;
  for (int i = 0; i < n && i <= last; i++) {
    float d = horizontal_gap(&pts[i], rider->bodies[BODY_CHASSIS]);
    if (nearest < 0 || d < gap) {
      gap = d;
      nearest = i;
    }
  }
  return nearest;
}

// Stands the bike at (x, z) facing yaw, lifted clear of the ground.
void stand_at(RiderRecord *rider, float x, float z, float yaw) {
  bike_rest_pose(rider);
  bike_rotate_about_origin(rider, 0, 1, 0, yaw);
  bike_translate(rider, x, terrain_height_at(terrain, x, z), z);
  float lift = 0;
  const WheelState *wheels[2] = {&rider->front, &rider->rear};
  for (const WheelState *wheel : wheels) {
    const dReal *w = dBodyGetPosition(wheel->body);
    float under = terrain_height_at(terrain, (float)w[0], (float)w[2]) + wheel->ring_radius + wheel->tube_radius;
    if (under - (float)w[1] > lift) lift = under - (float)w[1];
  }
  bike_translate(rider, 0, lift + kPartingLift, 0);
}

// Drives on from path point k, where the bike was set down.
void resume_from(RiderRecord *rider, int k) {
  int n = rider->autopilot_path.count;
  rider->path_cursor = k + 1 < n ? k + 1 : k;
  rider->last_cursor_step = sim_tick;
  rider->recovery_countdown = 3;
}

// 1 when the rider was set down in its lane; -1 when it is not in the
// start's lanes, 0 when its lane has no clear spot.
int set_down_in_lane(RiderRecord *rider) {
  LanePlace place;
  if (rider->gates_passed > 0 || !lane_place(rider, &place)) return -1;
  if (place.past < -kLaneReach || place.past > place.checkpoint || fabsf(place.aside) > kLaneReach) return -1;
  const float *g = start_gate_pos[place.gate];
  float last = fmaxf(place.checkpoint - kLaneShortOfCheckpoint, kLaneClearOfGates);
  for (float on = clampf(place.past, kLaneClearOfGates, last); on <= last; on += kLaneStep) {
    LinePoint spot = {g[0] + place.ahead[0] * on, 0, g[2] + place.ahead[1] * on, 0, 0};
    if (!clear_of_bikes(rider, &spot, 0)) continue;
    stand_at(rider, spot.x, spot.z, start_gate_angle[place.gate]);
    int nearest = nearest_path_point(rider, rider->autopilot_path.count - 1);
    resume_from(rider, nearest > 0 ? nearest : 0);
    return 1;
  }
  return 0;
}

// 1 when the bike, fallen near the spot it was last set down on, would be set
// down at path point k near that spot again. A bike lying in a gate's reach is
// through it, so one gate passed since is no progress either.
bool no_progress_at(RiderRecord *rider, int k) {
  if (rider->set_down_gates < 0 || rider->gates_passed - rider->set_down_gates > 1) return false;
  const float *spot = rider->set_down_spot;
  float c[3];
  chassis_position(rider, c);
  const LinePoint *p = &path_points(rider)[k];
  float cx = c[0] - spot[0], cz = c[2] - spot[1], px = p->x - spot[0], pz = p->z - spot[1];
  float same = kSetDownSameSpot * kSetDownSameSpot;
  return cx * cx + cz * cz < same && px * px + pz * pz < same;
}

// Sets the rider down again on its own path, standing, facing along the
// path and lifted clear of the ground, at the point `set_down_point` gives.
// Never where the line crawls or among the gates: the first lap's line
// starts with the wait at the gate, and a bike set down there, behind the
// fallen gate and among the start crowd, was knocked over again and again
// and never left. Ahead of where it fell only to move it on, and never beyond
// the next gate: the cursor runs up to 60 ft on, and a bike carried past a
// gate it has not reached must ride a whole lap to reach it again. A bike
// that made no progress from the spot it was last set down on is moved on
// along its line: set down there again, each time with a fresh cursor, it
// fell there again and no recovery ever took it on. A robot still in the
// start's lanes goes back into its own lane instead. 1 when the rider was
// moved.
int set_down_on_path(RiderRecord *rider) {
  int in_lane = set_down_in_lane(rider);
  if (in_lane >= 0) return in_lane;
  const LinePoint *pts = path_points(rider);
  int nearest = nearest_path_point(rider, rider->path_cursor);
  if (nearest < 0) return 0;
  int k = set_down_point(rider, nearest);
  if (k >= 0 && no_progress_at(rider, k)) {
    int on = set_down_ahead(rider, nearest, rider->set_down_spot);
    if (on >= 0) k = on;
  }
  if (k < 0) return 0;
  float direction[2];
  float yaw = path_direction_at(rider, k, direction) ? atan2f(-direction[0], -direction[1]) : 0;
  stand_at(rider, pts[k].x, pts[k].z, yaw);
  rider->set_down_spot[0] = pts[k].x;
  rider->set_down_spot[1] = pts[k].z;
  rider->set_down_gates = rider->gates_passed;
  resume_from(rider, k);
  return 1;
}

// Two bikes whose parts have stayed locked together for longer than a crash
// lasts do not come apart by themselves. The one further back (an autopilot
// rider always gives way to the player) is set down again on its path.
int part_from_interlock(RiderRecord *rider) {
  const RiderRecord *other = bike_interlocked_with(rider);
  if (!other) return 0;
  if (other->personality && !further_back(rider, other)) return 0;
  return set_down_on_path(rider);
}

// A bike knocked onto its side with the rider still aboard lies with its
// rear wheel off the ground, so the driver takes it for airborne and cuts
// the throttle; it would lie there until the stuck check, then circle back
// to its line at walking pace. The rider picks it up instead: once it has
// lain there for a while, still or dragged along at walking pace, it is set
// down standing on its path, as after a parting. So is a bike caught
// upright: one beached on a dropped start gate or on another bike with its
// rear wheel in the air, or its front wheel against an edge, stands there
// with the throttle cut or its rear wheel spinning, and the stuck checks'
// pull never lifted it off. Ejected riders keep to the crash.
int stand_up_fallen(RiderRecord *rider) {
  if (crashed(rider) || rider->finished || sim_tick - rider->last_cursor_step <= kFallenSteps) return 0;
  if (!(chassis_speed(rider) < kFallenSpeed)) return 0;
  bool fallen = fabsf(bike_lean_angle(rider->bodies[BODY_CHASSIS])) > kFallenLean;
  if (!fallen && (starting() || sim_tick - rider->last_cursor_step <= kCaughtSteps)) return 0;
  return set_down_on_path(rider);
}

// The steering that pulls the bike's roll rate toward `rate`, blended from
// the bars' alignment `align` by `share` (0: bars in line, 1: the whole pull).
float steer_for_lean_rate(RiderRecord *rider, float rate, float align, float share) {
  float wz = roll_rate(rider);
  float pull = 4 * (wz - (rate - clampf(rate - wz, -0.125f, 0.125f)));
  return clampf(align + (pull - align) * share, -1, 1);
}

// The lean the path lands with from the flight it is in at point i: that of
// its first point on the ground again (within 20 points), else of point i.
float landing_lean(RiderRecord *rider, int i) {
  int n = rider->autopilot_path.count;
  for (int k = i; k < n && k < i + 20; k++) {
    if (path_point(rider, k)->speed >= 0) return path_point(rider, k)->lean;
  }
  return path_point(rider, i)->lean;
}

// Seconds until the lower wheel falls to the ground under it, on the
// chassis's vertical velocity and gravity alone.
float time_to_ground(const RiderRecord *rider) {
  float gap = 1000000;
  for (const WheelState *wheel : {&rider->front, &rider->rear}) {
    const dReal *p = dBodyGetPosition(wheel->body);
    float ground = terrain_height_at(terrain, (float)p[0], (float)p[2]);
    gap = fminf(gap, (float)p[1] - ground - wheel->ring_radius - wheel->tube_radius);
  }
  if (gap <= 0) return 0;
  float vy = (float)dBodyGetLinearVel(rider->bodies[BODY_CHASSIS])[1];
  return (vy + sqrtf(vy * vy + 2 * kGravity * gap)) / kGravity;
}

float ground_friction_angle(float x, float z) {
  int type = terrain_ground_type_at(terrain, x, z);
  if (type < 0 || type >= TERRAIN_MAX_GROUND_TYPES) type = 0;
  // Each rider asks six times a step, of a few grounds whose grip seldom
  // changes: the angle is kept with the grip it was taken from.
  static float grip[TERRAIN_MAX_GROUND_TYPES], angle[TERRAIN_MAX_GROUND_TYPES];
  static bool known[TERRAIN_MAX_GROUND_TYPES];
  float mu = terrain->friction_value[type][0];
  if (!known[type] || memcmp(&grip[type], &mu, sizeof mu) != 0) {
    grip[type] = mu;
    angle[type] = fminf(atanf(mu), kMaxGripAngle);
    known[type] = true;
  }
  return angle[type];
}

// Bank of the ground under (x, z) seen from the chassis.
float ground_bank(dBodyID chassis, float x, float z) {
  float normal[3];
  terrain_surface_normal(terrain, x, z, normal);
  dVector3 local;
  dBodyVectorFromWorld(chassis, normal[0], normal[1], normal[2], local);
  return atan2f((float)local[0], (float)local[1]);
}

}  // namespace

void autopilot_steer_and_throttle(RiderRecord *rider) {
  if (sim_tick - rider->last_cursor_step > kLostCursorSteps) {
    rider->recovery_countdown = 3;
    return;
  }
  dBodyID chassis = rider->bodies[BODY_CHASSIS];
  rider->dab = 0;
  int n = rider->autopilot_path.count;
  float u = autopilot_path_progress(rider);
  int i = (int)u;
  float v = chassis_speed(rider);
  float position[3];
  chassis_position(rider, position);
  float lean = bike_lean_angle(chassis);
  // A fallen bike's heading points anywhere, and so does its progress along
  // the path: it is stood up instead.
  if (fabsf(lean) < kFallenLean && horizontal_distance(position, path_point(rider, i)) > kOffLineDistance) {
    rider->recovery_countdown = 3;
    return;
  }
  float frac = u - (float)i;
  float speed_i = fabsf(path_point(rider, i)->speed);
  float target = speed_i + (fabsf(path_point(rider, i + 1)->speed) - speed_i) * frac;

  int jump = airborne_ahead(rider, i);
  float time_to_jump = 1000000;
  if (jump >= 0) {
    const LinePoint *p = path_point(rider, i);
    float dx = p->x - position[0], dy = p->y - position[1], dz = p->z - position[2];
    // At a standstill the jump is as far off as it gets.
    time_to_jump = (float)(jump - i) * 0.25f + sqrtf(dx * dx + dy * dy + dz * dz) / fmaxf(v, 1e-3f);
  }

  float load = (float)(rider->front.contact.feedback.f1[1] + rider->rear.contact.feedback.f1[1]) /
               (kGravity * rider->total_mass);
  float grip = fmaxf(load - 1, 1);
  float rate_limit = (float)PI / grip;
  // Upright, the turn is a straight line: the radius stops at a million
  // feet rather than infinity.
  float tan_lean = tanf(lean);
  float lean_radius = kStraightRadius;
  if (fabsf(tan_lean) > 1e-9f)
    lean_radius = clampf(-v * v / (kGravity * grip * tan_lean), -kStraightRadius, kStraightRadius);

  AutopilotFrame frame;
  float heading[3];
  velocity_frame(rider, frame, heading);
  // Every other rider's drive this step has already made this rider's box
  // in its slot.
  TrafficBox own_box;
  const TrafficBox *own = &own_box;
  if (rider->slot >= 0 && rider->slot < MAX_RIDERS && riders[rider->slot] == rider)
    own = slot_traffic_box(rider, rider->slot);
  else
    make_traffic_box(rider, &own_box);
  const float(*corners)[3] = own->corners;
  const float *centre = own->centre;
  const RiderRecord *taken = nullptr;
  float nearest = 1000000;
  for (int slot = 0; slot < MAX_RIDERS; slot++) {
    const RiderRecord *other = riders[slot];
    if (!other || other == rider || bike_is_parked(other)) continue;
    const TrafficBox *box = slot_traffic_box(other, slot);
    if (boxes_apart(own, box)) continue;
    const float(*other_corners)[3] = box->corners;
    const float *other_heading = box->heading;
    const float *other_centre = box->centre;
    for (int k = 0; k < 4; k++) {
      if (!edges_cross(corners[k], corners[(k + 1) & 3], other_corners[k], other_corners[(k + 1) & 3])) continue;
      float dx = other_centre[0] - centre[0], dz = other_centre[2] - centre[2];
      float d2 = dx * dx + dz * dz;
      if (d2 < nearest && dx * (heading[0] + other_heading[0]) + dz * (heading[2] + other_heading[2]) > 0) {
        nearest = d2;
        taken = other;
      }
      break;
    }
  }
  if (taken) {
    target = autopilot_traffic_limit_for_turn(rider, lean_radius, frame, v, target, taken);
  }

  float gain = 4;
  float aim[3];
  if (rider->gates_passed < 1) {
    path_at(rider, u + 4, aim);
  } else {
    int ahead = 0;
    for (int k = i + 1; k < n && ahead < 6; k++) {
      const LinePoint *p = path_point(rider, k);
      float d[3] = {p->x - position[0], p->y - position[1], p->z - position[2]};
      float lateral = d[0] * frame[0][0] + d[1] * frame[0][1] + d[2] * frame[0][2];
      float forward = -(d[0] * frame[2][0] + d[1] * frame[2][1] + d[2] * frame[2][2]);
      if (!(forward > 0 && fabsf(lateral) <= forward / 8)) break;
      ahead++;
    }
    float f2 = clampf((20 - (float)ahead) / 17, 0, 1);
    gain = 4 * f2;
    rate_limit *= f2;
    if (time_to_jump >= kLineUpTime) {
      path_at(rider, u + ((ahead > 4 && fabsf(lean) < (float)EIGHTH_PI) ? 3 : 2), aim);
    } else {
      // Line up with the take-off.
      const LinePoint *p3 = path_point(rider, i + 3);
      const LinePoint *j0 = path_point(rider, jump), *j3 = path_point(rider, jump + 3);
      float w = clampf((kLineUpTime - time_to_jump) * 2, 0, 1);
      aim[0] = p3->x + (position[0] + j3->x - j0->x - p3->x) * w;
      aim[1] = p3->y + (position[1] + j3->y - j0->y - p3->y) * w;
      aim[2] = p3->z + (position[2] + j3->z - j0->z - p3->z) * w;
    }
  }

  float radius = autopilot_pursuit_radius(rider, aim, 0, frame);
  float target_lean = atan2f(-v * v / radius, kGravity * grip);
  if (terrain && terrain->heights) {
    float unclamped = target_lean;
    for (int k = 4; k >= -1; k--) {
      float x, z;
      if (k >= 0) {
        const LinePoint *p = path_point(rider, i + k);
        x = p->x;
        z = p->z;
      } else {
        const dReal *fp = dBodyGetPosition(rider->bodies[BODY_FRONT_WHEEL]);
        const dReal *fv = dBodyGetLinearVel(rider->bodies[BODY_FRONT_WHEEL]);
        x = (float)(fp[0] + 0.25 * fv[0]);
        z = (float)(fp[2] + 0.25 * fv[2]);
      }
      float a = ground_friction_angle(x, z);
      float bank = ground_bank(chassis, x, z);
      target_lean = clampf(target_lean, (lean - bank) - a, (lean - bank) + a);
    }
    if (target_lean != unclamped) {
      target = fminf(target, sqrtf(tanf(fabsf(target_lean)) * grip * fabsf(radius) * kGravity));
      rider->last_lean_slowdown_step = sim_tick;
    }
  }

  int front_touches = rider->front.contact.depth > 0;
  const float *cv = rider->front.contact.velocity;
  float front_slide = sqrtf(cv[0] * cv[0] + cv[1] * cv[1] + cv[2] * cv[2]);
  float share = front_touches ? clampf((kThrottlelessSlide - front_slide) / kThrottlelessSlide, 0, 1) : 1;
  if (v < kUprightSpeed) {
    target_lean = 0;
    share = 1;
  } else if (v < kLeaningSpeed) {
    float q = (v - kUprightSpeed) * (1 / (kLeaningSpeed - kUprightSpeed));
    target_lean *= q;
    share = 1 - (1 - share) * q;
  }
  if (time_to_jump < kTakeOffTime) {
    float w = clampf((kTakeOffTime - time_to_jump) / 2, 0, 1);
    share += (1 - share) * w;
    float extra = fabsf(landing_lean(rider, jump)) > kBendLandingLean ? 0 : kTakeOffExtraSpeed;
    target += (fmaxf(v, speed_i + extra) - target) * w;
    float limit = (float)HALF_PI - kTakeOffLeanShrink * w;
    target_lean = clampf(target_lean, -limit, limit);
    rate_limit += ((float)EIGHTH_PI - rate_limit) * clampf((kTakeOffTime - time_to_jump) / kTakeOffTime, 0, 1);
  }

  float q = (target_lean - lean) * gain;
  float limit = ((lean >= 0 && q < 0) || (lean < 0 && q >= 0)) ? 2 * rate_limit : rate_limit;
  q = clampf(q, -limit, limit);

  float align = bike_steering_motor(rider, bike_steering_angle(rider));
  if (front_touches) {
    float steering = clampf((kSteerlessSlide - front_slide) / kSteerlessSlide, 0, 1);
    rider->steer = steer_for_lean_rate(rider, q, align, steering);
  } else if (rider->rear.contact.depth <= 0 && terrain && terrain->heights) {
    // Both wheels in the air. A line that lands in a bend lands leaned into
    // it; a bike that flew upright with its bars in line landed on the
    // berm's bank with the whole lean still to find, could not turn before
    // the berm's high side and rode off it, 20-30 ft outside its line. The
    // bars turned in the air roll the bike, so they steer toward the
    // landing's lean as on the ground, and come back in line before the
    // wheels touch.
    float want = (kAirLeanShare * landing_lean(rider, i) - lean) * 4;
    float settle = clampf(time_to_ground(rider) / kAirRollSettleTime, 0, 1);
    rider->steer = steer_for_lean_rate(rider, want, align, settle);
  } else {
    rider->steer = clampf(align, -1, 1);
  }

  autopilot_speed_control(rider, v, target);

  float x = share * rider->throttle;
  float throttle;
  if (sim_tick - rider->last_lean_slowdown_step >= kLeanSlowdownSteps) {
    throttle = fmaxf(fminf(x, 1), rider->throttle_limiter - kThrottleStep);
  } else {
    throttle = fminf(fmaxf(x, 0), rider->throttle_limiter + kThrottleStep);
  }
  if (crashed(rider)) throttle = 0;
  throttle = clampf(throttle, 0, 1);
  rider->throttle = rider->throttle_limiter = throttle;
}

void autopilot_drive(RiderRecord *rider) {
  if (!rider->personality) return;
  rider->options |= kForcedOptions;
  if (!part_from_interlock(rider)) stand_up_fallen(rider);
  advance_cursor(rider);

  GrowableArray *path = &rider->autopilot_path;
  int s = rider->next_plan_section;
  if (path->count - rider->path_cursor <= 10 && !rider->finished && line_table && track_has_timing() && s >= 0 &&
      row_has_points(line_table_row(section_row(s)))) {
    if (!pick_next_line(rider)) return;
  }

  if (rider->path_cursor >= path->count) {
    rider->throttle = rider->clutch = 0;
    rider->front_brake = rider->rear_brake = 1;
    rider->steer = 0;
    rider->dab = 1;
    // Stopped after the flag: parked out of the race and out of everyone's
    // way.
    if (rider->finished && chassis_speed(rider) < kParkedSpeed) bike_disable_bodies(rider);
    return;
  }
  if (start_sequence(rider)) return;
  if (rider->recovery_countdown == 0) {
    autopilot_steer_and_throttle(rider);
  } else {
    recover(rider);
  }
}
