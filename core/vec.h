// Clamps, three-component vectors and pi: the small math every library
// shares. The simulation's results depend on the exact operations here (float
// stays float, the order of the sums is fixed), so a change to one of them
// changes every demo.
#pragma once

#include <cmath>

// Pi and the fractions of it that angles are written in. A float angle takes
// (float) of one of these; a power-of-two fraction rounds to the same float
// as the float pi scaled by it.
constexpr double PI = M_PI;
constexpr double TWO_PI = 2 * M_PI;
constexpr double HALF_PI = M_PI / 2;
constexpr double QUARTER_PI = M_PI / 4;
constexpr double EIGHTH_PI = M_PI / 8;
constexpr double SIXTEENTH_PI = M_PI / 16;
constexpr double THIRTY_SECOND_PI = M_PI / 32;

// An angular speed in radians per second times this is revolutions per
// minute.
constexpr double RPM_PER_RADIAN_PER_SECOND = 60 / TWO_PI;

// A NaN stays NaN: neither comparison holds.
inline float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// floorf and ceilf of a finite float well inside an int, as ints, without
// the library calls: the ground's height, normal and cell queries ask for
// them many times a step.
inline int floor_int(float v) {
  int c = (int)v;
  return c - (v < (float)c ? 1 : 0);
}
inline int ceil_int(float v) {
  int c = (int)v;
  return c + (v > (float)c ? 1 : 0);
}

// NaN lands on lo, for values that become integers or indices, where a NaN
// would be an undefined conversion.
inline float clamp_nan_low(float v, float lo, float hi) { return v > lo ? (v < hi ? v : hi) : lo; }
inline double clamp_nan_low(double v, double lo, double hi) { return v > lo ? (v < hi ? v : hi) : lo; }

inline int clampi(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// lo at x = 0, hi at x = 1, held between them outside.
inline float lerp_range(float lo, float hi, float x) { return lo + clampf(x, 0, 1) * (hi - lo); }

inline float dot3(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline double dot3(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

inline float length3(const float v[3]) { return sqrtf(dot3(v, v)); }

// out = a - b; the double form subtracts in double. Written out, every
// difference taken before any is stored: out may be a or b, and the
// collision tests call these for every triangle under every wheel.
inline void sub3(float out[3], const float a[3], const float b[3]) {
  float x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
  out[0] = x;
  out[1] = y;
  out[2] = z;
}
inline void sub3(double out[3], const float a[3], const float b[3]) {
  double x = (double)a[0] - (double)b[0], y = (double)a[1] - (double)b[1], z = (double)a[2] - (double)b[2];
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

// out = a x b; out may be a or b.
inline void cross3(float out[3], const float a[3], const float b[3]) {
  float x = a[1] * b[2] - a[2] * b[1], y = a[2] * b[0] - a[0] * b[2], z = a[0] * b[1] - a[1] * b[0];
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

// Scales v to unit length in place. A zero (or NaN) length leaves v as it
// was and returns false, so no division by zero reaches the physics.
inline bool normalise3(float v[3]) {
  float length = length3(v);
  if (!(length > 0)) return false;
  v[0] /= length;
  v[1] /= length;
  v[2] /= length;
  return true;
}
inline bool normalise3(double v[3]) {
  double length = sqrt(dot3(v, v));
  if (!(length > 0)) return false;
  v[0] /= length;
  v[1] /= length;
  v[2] /= length;
  return true;
}
