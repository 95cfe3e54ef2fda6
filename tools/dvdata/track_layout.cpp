/*
 * Turns a track's corners into an evenly spaced closed centre line and answers questions about the
 * lap from it. The first query for a description builds its points and their distances together,
 * and later ones read that cached pair, so both lists share one index. Lap length, nearest point
 * and checkpoint places all derive from it. The start gate sums need only the description's own
 * numbers.
 */
#include <cmath>
#include <map>

#include "tools/dvdata/track_desc.h"

namespace {

// Moves from p1 at t = 0 to p2 at t = 1; p0 and p3 only shape the tangents, so the curve passes
// through every corner.
TrackPoint catmull_rom(const TrackPoint &p0, const TrackPoint &p1, const TrackPoint &p2, const TrackPoint &p3,
                       float t) {
  float t2 = t * t, t3 = t2 * t;
  auto blend = [&](float a, float b, float c, float d) {
    return 0.5f * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (-a + 3 * b - 3 * c + d) * t3);
  };
  return {blend(p0.x, p1.x, p2.x, p3.x), blend(p0.z, p1.z, p2.z, p3.z)};
}

struct Layout {
  std::vector<TrackPoint> points;
  std::vector<float> distance;
};

Layout build(const std::vector<TrackPoint> &control) {
  // A fine curve first, then resampled to even 4 ft steps.
  int count = (int)control.size();
  std::vector<TrackPoint> fine;
  for (int i = 0; i < count; i++) {
    const TrackPoint &p0 = control[(size_t)((i + count - 1) % count)];
    const TrackPoint &p1 = control[(size_t)i];
    const TrackPoint &p2 = control[(size_t)((i + 1) % count)];
    const TrackPoint &p3 = control[(size_t)((i + 2) % count)];
    // Stops short of t = 1, because that point is the next span's t = 0.
    for (int k = 0; k < 200; k++) fine.push_back(catmull_rom(p0, p1, p2, p3, (float)k / 200));
  }
  Layout layout;
  float travelled = 0, next = 0;
  for (size_t i = 0; i < fine.size(); i++) {
    const TrackPoint &a = fine[i];
    const TrackPoint &b = fine[(i + 1) % fine.size()];
    float step = sqrtf((b.x - a.x) * (b.x - a.x) + (b.z - a.z) * (b.z - a.z));
    while (next <= travelled + step) {
      // Coincident fine points give a zero step, which must not be divided by.
      float f = step > 0 ? (next - travelled) / step : 0;
      layout.points.push_back({a.x + (b.x - a.x) * f, a.z + (b.z - a.z) * f});
      layout.distance.push_back(next);
      next += 4;
    }
    travelled += step;
  }
  // The closing point would sit on top of the first.
  if (travelled - layout.distance.back() < 2) {
    // Dropping it leaves a closing gap of 2 to 6 ft: on a 1001 ft line the point at 1000 goes and
    // 996 leads back to the start, 5 ft on.
    layout.points.pop_back();
    layout.distance.pop_back();
  }
  return layout;
}

const Layout &layout(const TrackDesc &desc) {
  // Keyed by address, so a description's corners must not change after its first query. Map nodes
  // stay put, which keeps returned references valid as other tracks are added.
  static std::map<const TrackDesc *, Layout> built;
  auto found = built.find(&desc);
  if (found == built.end()) found = built.emplace(&desc, build(desc.control)).first;
  return found->second;
}

}  // namespace

std::vector<TrackPoint> track_smooth_closed_line(const std::vector<TrackPoint> &corners) {
  return build(corners).points;
}

const std::vector<TrackPoint> &track_centre_line(const TrackDesc &desc) { return layout(desc).points; }

const std::vector<float> &track_centre_distance(const TrackDesc &desc) { return layout(desc).distance; }

float track_lap_length(const TrackDesc &desc) {
  const std::vector<TrackPoint> &line = track_centre_line(desc);
  const std::vector<float> &along = track_centre_distance(desc);
  const TrackPoint &a = line.back(), &b = line.front();
  return along.back() + sqrtf((b.x - a.x) * (b.x - a.x) + (b.z - a.z) * (b.z - a.z));
}

void track_point_at(const TrackDesc &desc, float distance, TrackPoint *point, float direction[2]) {
  const std::vector<TrackPoint> &line = track_centre_line(desc);
  const std::vector<float> &along = track_centre_distance(desc);
  float lap = track_lap_length(desc);
  distance = fmodf(distance, lap);
  // fmodf keeps the sign: on a 1000 ft lap, -10 becomes 990.
  if (distance < 0) distance += lap;
  size_t n = line.size(), best = 0;
  for (size_t i = 0; i < n; i++) {
    if (fabsf(along[i] - distance) < fabsf(along[best] - distance)) best = i;
  }
  *point = line[best];
  // The heading is the chord between both neighbours, wrapping at the line's ends.
  const TrackPoint &a = line[(best + n - 1) % n], &b = line[(best + 1) % n];
  float dx = b.x - a.x, dz = b.z - a.z, l = sqrtf(dx * dx + dz * dz);
  direction[0] = l > 0 ? dx / l : 1;
  direction[1] = l > 0 ? dz / l : 0;
}

int track_start_gates_per_row(const TrackDesc &desc) {
  // Rounds up, so 21 gates in 2 rows make 11 a row.
  return (desc.start_gates + desc.start_rows - 1) / desc.start_rows;
}

float track_start_gate_across(const TrackDesc &desc, int gate) {
  int per_row = track_start_gates_per_row(desc);
  // Centred on the row: 20 gates 3.3 ft apart run from -31.35 to 31.35.
  return ((float)(gate % per_row) - (float)(per_row - 1) / 2.0f) * desc.start_gate_spacing;
}

float track_start_gate_behind(const TrackDesc &desc, int gate) {
  return (float)(gate / track_start_gates_per_row(desc)) * desc.start_row_spacing;
}

int track_gate_count(const TrackDesc &desc) { return (int)lroundf(track_lap_length(desc) / desc.gate_spacing); }

float track_gate_distance(const TrackDesc &desc, int gate) {
  // Dividing the lap by the rounded count spaces the checkpoints evenly, with gate 0 on the lap
  // line.
  return desc.lap_line_distance + (float)gate * track_lap_length(desc) / (float)track_gate_count(desc);
}

float track_start_half_width(const TrackDesc &desc) {
  return desc.start_gate_spacing * (float)track_start_gates_per_row(desc) / 2 + 4;
}

float track_half_width_at(const TrackDesc &desc, float s) {
  float lap = track_centre_distance(desc).back();
  float half = desc.track_width / 2, start_half = track_start_half_width(desc);
  // The later half of the lap counts as negative distance before the start, so the apron also
  // covers the ground behind the gates.
  if (s > lap / 2) s -= lap;
  if (s < -desc.apron_behind || s > desc.apron_end) return half;
  if (s < desc.apron_full) return start_half;
  // With apron_full 60 and apron_end 260, s = 160 gives t = 0.5, midway between the two half
  // widths.
  float t = (s - desc.apron_full) / (desc.apron_end - desc.apron_full);
  return start_half + (half - start_half) * t;
}
