// The standard collision shapes of every stock bike and rider, and the start
// gate's, fitted to the stock geometry: centres in each body's own frame
// (x right, y up, z backward), then radius, friction, stiffness, damping.
#include <cstdio>
#include <string>

#include "tools/dvdata/generators.h"

namespace {

struct Sphere {
  float x, y, z, radius, friction, stiffness, damping;
};

std::string shape_text(const Sphere *spheres, int count) {
  std::string text = std::to_string(count) + "\n";
  char line[160];
  for (int i = 0; i < count; i++) {
    const Sphere &s = spheres[i];
    snprintf(line, sizeof line, "%.4f %.4f %.4f  %.4f %.2f %.0f %.0f\n", s.x, s.y, s.z, s.radius, s.friction,
             s.stiffness, s.damping);
    text += line;
  }
  return text;
}

// Frame: chassis body at (0, 1.98, 3.6). Seat and rear fender along the top,
// tank behind the steering head, engine cases low between the wheels.
const Sphere frame[] = {
    {0, 0.62f, 0.10f, 0.42f, 0.8f, 2500, 250},       {0, 0.66f, 0.80f, 0.40f, 0.8f, 2500, 250},
    {0, 0.58f, 1.55f, 0.36f, 0.8f, 2500, 250},       {0, 0.78f, -0.80f, 0.48f, 0.8f, 2500, 250},
    {0, -0.30f, -0.55f, 0.52f, 0.8f, 2500, 250},     {0, -0.35f, 0.25f, 0.45f, 0.8f, 2500, 250},
    {-0.55f, -0.50f, 0.60f, 0.22f, 0.8f, 2500, 250}, {0.55f, -0.50f, 0.60f, 0.22f, 0.8f, 2500, 250},
};
// Steering body at the steering head (0, 2.9, 2.16): bars and number plate.
const Sphere fork_upper[] = {
    {0, 0.35f, 0.05f, 0.40f, 0.8f, 2500, 250},
    {-0.85f, 1.05f, 0.70f, 0.22f, 0.8f, 2500, 250},
    {0.85f, 1.05f, 0.70f, 0.22f, 0.8f, 2500, 250},
};
// Fork lower body at the fork bottom (0, 1.77, 1.59): the two sliders.
const Sphere fork_lower[] = {
    {-0.42f, -0.20f, -0.25f, 0.16f, 0.8f, 2500, 250},
    {0.42f, -0.20f, -0.25f, 0.16f, 0.8f, 2500, 250},
};
// Swingarm body at (0, 1.34, 4.99), on the line from pivot to rear axle.
const Sphere swingarm[] = {
    {-0.36f, 0.13f, -0.45f, 0.18f, 0.8f, 2500, 250},
    {0.36f, 0.13f, -0.45f, 0.18f, 0.8f, 2500, 250},
    {-0.36f, -0.18f, 0.60f, 0.16f, 0.8f, 2500, 250},
    {0.36f, -0.18f, 0.60f, 0.16f, 0.8f, 2500, 250},
};
// Wheels: a ring of spheres in the wheel's plane (the y-z plane) over the
// tyre, for contacts between bikes.
std::string wheel_text(float ring, float tube) {
  Sphere spheres[8];
  const float c = 0.70710678f;
  const float dirs[8][2] = {{1, 0}, {c, c}, {0, 1}, {-c, c}, {-1, 0}, {-c, -c}, {0, -1}, {c, -c}};
  for (int i = 0; i < 8; i++) spheres[i] = {0, dirs[i][0] * ring, dirs[i][1] * ring, tube + 0.05f, 1.0f, 25000, 2500};
  return shape_text(spheres, 8);
}
// Rider body at (0, 4.5, 4.12): head, shoulders, chest, hips.
const Sphere rider[] = {
    {0, 0.81f, -0.94f, 0.42f, 0.6f, 2500, 250},      {0, 0.35f, -0.55f, 0.50f, 0.6f, 2500, 250},
    {-0.45f, 0.55f, -0.62f, 0.25f, 0.6f, 2500, 250}, {0.45f, 0.55f, -0.62f, 0.25f, 0.6f, 2500, 250},
    {0, -0.20f, 0.15f, 0.50f, 0.6f, 2500, 250},      {0, -0.55f, 0.65f, 0.45f, 0.6f, 2500, 250},
};
template <int N>
std::string text_of(const Sphere (&spheres)[N]) {
  return shape_text(spheres, N);
}

}  // namespace

void gen_shapes(void) {
  // Shipped in the base archive, so the standard shapes are covered by the
  // data check and a copy in the home folder can still override them.
  base_archive_add("generic_frame.shp", text_of(frame));
  base_archive_add("generic_fork_upper.shp", text_of(fork_upper));
  base_archive_add("generic_fork_lower.shp", text_of(fork_lower));
  base_archive_add("generic_swingarm.shp", text_of(swingarm));
  base_archive_add("front_wheel.shp", wheel_text(0.8333f, 0.3333f));
  base_archive_add("rear_wheel.shp", wheel_text(0.75f, 0.3333f));
  base_archive_add("generic_rider.shp", text_of(rider));
}
