#include "tools/dvdata/rabbithill_layout.h"

#include <cmath>

namespace {

// Corners of the lap the centre line is smoothed through (see the header
// for what each stretch is).
const TrackPoint CONTROL[] = {
    {200, 200},                          // start gate
    {380, 200},                          // start straight
    {560, 200}, {700, 232},              // first turn, right-hand berm
    {782, 322}, {762, 432}, {640, 482},  // rhythm section
    {480, 500}, {340, 520}, {232, 600},  // left-hand berm
    {250, 720}, {380, 782},              // tabletop
    {560, 792},                          // double
    {720, 800}, {850, 740},              // north-east berm
    {900, 560}, {900, 300},              // step-up
    {870, 120}, {600, 90},               // back straight
    {300, 90},  {140, 112},              // south-west hairpin
    {118, 182},
};
const int CONTROL_COUNT = sizeof CONTROL / sizeof CONTROL[0];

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

Layout build(void) {
  // A fine curve first, then resampled to even 4 ft steps.
  std::vector<TrackPoint> fine;
  for (int i = 0; i < CONTROL_COUNT; i++) {
    const TrackPoint &p0 = CONTROL[(i + CONTROL_COUNT - 1) % CONTROL_COUNT];
    const TrackPoint &p1 = CONTROL[i];
    const TrackPoint &p2 = CONTROL[(i + 1) % CONTROL_COUNT];
    const TrackPoint &p3 = CONTROL[(i + 2) % CONTROL_COUNT];
    for (int k = 0; k < 200; k++) fine.push_back(catmull_rom(p0, p1, p2, p3, (float)k / 200));
  }
  Layout layout;
  float travelled = 0, next = 0;
  for (size_t i = 0; i < fine.size(); i++) {
    const TrackPoint &a = fine[i];
    const TrackPoint &b = fine[(i + 1) % fine.size()];
    float step = sqrtf((b.x - a.x) * (b.x - a.x) + (b.z - a.z) * (b.z - a.z));
    while (next <= travelled + step) {
      float f = step > 0 ? (next - travelled) / step : 0;
      layout.points.push_back({a.x + (b.x - a.x) * f, a.z + (b.z - a.z) * f});
      layout.distance.push_back(next);
      next += 4;
    }
    travelled += step;
  }
  // The closing point would sit on top of the first.
  if (travelled - layout.distance.back() < 2) {
    layout.points.pop_back();
    layout.distance.pop_back();
  }
  return layout;
}

const Layout &layout(void) {
  static const Layout built = build();
  return built;
}

}  // namespace

const std::vector<TrackPoint> &rabbithill_centre_line(void) { return layout().points; }

const std::vector<float> &rabbithill_centre_distance(void) { return layout().distance; }
