// The sky box every track falls back to ("sky-n.ppm" .. "sky-u.ppm" and the
// reflection map "sky-env.ppm"): a haze at the horizon deepening to blue
// overhead, with the sun drawn where rabbithill's light comes from, so the
// lens flare finds a white pixel there. A track with a sky of its own gets
// its faces drawn the same way with its own colours and sun.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/dvdata/generators.h"
#include "tools/dvdata/track_art.h"
#include "tools/dvdata/track_desc.h"

namespace {

constexpr int kSize = 128;
// Texels the renderer leaves out along each side of a sky face.
constexpr double kSkyInset = 1;
// The sun's disc and its glow, as cosines of their angular radii.
constexpr double kSunDisc = 0.9992;
constexpr double kSunGlow = 0.985;

// The cube faces in the order and corner layout the renderer draws them:
// the first corner, and the steps along the image's columns and rows.
const double kFaces[5][3][3] = {
    {{-1, 1, -1}, {2, 0, 0}, {0, -2, 0}}, {{1, 1, -1}, {0, 0, 2}, {0, -2, 0}}, {{1, 1, 1}, {-2, 0, 0}, {0, -2, 0}},
    {{-1, 1, 1}, {0, 0, -2}, {0, -2, 0}}, {{-1, 1, 1}, {2, 0, 0}, {0, 0, -2}},
};
const char *const kNames[5] = {"sky-n.ppm", "sky-e.ppm", "sky-s.ppm", "sky-w.ppm", "sky-u.ppm"};

struct SkyColours {
  double zenith[3], horizon[3];
};
const SkyColours kSharedSky = {{70, 120, 200}, {200, 215, 230}};

void sky_colour(const SkyColours &sky, const double d[3], const double sun[3], uint8_t out[3]) {
  double up = d[1] > 0 ? d[1] : 0;
  double haze = pow(1 - up, 3);
  const double *zenith = sky.zenith, *horizon = sky.horizon;
  double c[3];
  for (int i = 0; i < 3; i++) c[i] = zenith[i] + haze * (horizon[i] - zenith[i]);
  double s = d[0] * sun[0] + d[1] * sun[1] + d[2] * sun[2];
  if (s > kSunGlow) {
    double t = s >= kSunDisc ? 1 : (s - kSunGlow) / (kSunDisc - kSunGlow);
    for (double &v : c) v += t * t * (255 - v);
  }
  for (int i = 0; i < 3; i++) out[i] = (uint8_t)(c[i] > 255 ? 255 : c[i]);
}

// The renderer leaves the outer texel of each side out, stretching texture
// coordinates 1/128 .. 127/128 over the whole face. Each texel is painted
// with the direction it is shown at, so the sun's glow meets itself across
// a seam instead of breaking off in a hard edge.
double face_position(int texel) { return ((double)texel + 0.5 - kSkyInset) / (kSize - 2 * kSkyInset); }

std::string face(const SkyColours &sky, const double f[3][3], const double sun[3]) {
  std::vector<uint8_t> rgb((size_t)kSize * kSize * 3);
  for (int row = 0; row < kSize; row++) {
    for (int column = 0; column < kSize; column++) {
      double u = face_position(column), v = face_position(row), d[3];
      for (int i = 0; i < 3; i++) d[i] = f[0][i] + u * f[1][i] + v * f[2][i];
      double length = sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      for (double &c : d) c /= length;
      sky_colour(sky, d, sun, &rgb[((size_t)row * kSize + column) * 3]);
    }
  }
  return art_ppm(rgb, kSize, kSize);
}

// A soft round glow on black: added to the picture, black adds nothing.
std::string flare(void) {
  std::vector<uint8_t> rgb((size_t)kSize * kSize * 3);
  for (int row = 0; row < kSize; row++) {
    for (int column = 0; column < kSize; column++) {
      double x = (column + 0.5) / kSize * 2 - 1, y = (row + 0.5) / kSize * 2 - 1;
      double r = sqrt(x * x + y * y), a = r >= 1 ? 0 : pow(1 - r, 2.5);
      const double tint[3] = {255, 240, 200};
      for (int i = 0; i < 3; i++) rgb[((size_t)row * kSize + column) * 3 + i] = (uint8_t)(tint[i] * a);
    }
  }
  return art_ppm(rgb, kSize, kSize);
}

// The six faces of a sky box drawn with a track's sun, written under the
// given prefix.
void write_sky(const std::string &prefix, const SkyColours &sky, const float sun_vector[3]) {
  double sun[3] = {sun_vector[0], sun_vector[1], sun_vector[2]};
  double length = sqrt(sun[0] * sun[0] + sun[1] * sun[1] + sun[2] * sun[2]);
  for (double &c : sun) c /= length;
  for (int i = 0; i < 5; i++) data_write(prefix + kNames[i], face(sky, kFaces[i], sun));
  // The reflection map: the sky seen from the side, without the sun.
  const double no_sun[3] = {0, -1, 0};
  data_write(prefix + "sky-env.ppm", face(sky, kFaces[0], no_sun));
}

}  // namespace

void gen_sky(void) { write_sky("", kSharedSky, rabbithill_desc().sun_vector); }

void gen_track_sky(const TrackDesc &desc) {
  const std::string folder = std::string(desc.folder) + "/";
  if (desc.sky.own) {
    SkyColours sky;
    for (int i = 0; i < 3; i++) sky.zenith[i] = desc.sky.zenith[i], sky.horizon[i] = desc.sky.horizon[i];
    write_sky(folder, sky, desc.sun_vector);
  }
  data_write(folder + "flare.ppm", flare());
}

// The title picture, twice as wide as high: an evening sky over a dark
// rolling hill with a pale track winding up it.
void gen_title(void) {
  const int width = 512, height = 256;
  std::vector<uint8_t> rgb((size_t)width * height * 3);
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      double u = (double)x / width, v = (double)y / height;
      double hill = 0.62 + 0.1 * sin(u * 7.0) + 0.05 * sin(u * 17.0 + 1.0);
      double track = 0.78 + 0.12 * sin(u * 5.0 + 2.0);
      uint8_t *p = &rgb[((size_t)y * width + x) * 3];
      if (v < hill) {
        p[0] = (uint8_t)(40 + 180 * v);
        p[1] = (uint8_t)(60 + 110 * v);
        p[2] = (uint8_t)(140 - 60 * v);
      } else if (fabs(v - track) < 0.02) {
        p[0] = 190, p[1] = 160, p[2] = 110;
      } else {
        p[0] = 30, p[1] = (uint8_t)(70 + 40 * (1 - v)), p[2] = 30;
      }
    }
  }
  data_write("title.png", art_png_rgb(rgb, width, height));
}
