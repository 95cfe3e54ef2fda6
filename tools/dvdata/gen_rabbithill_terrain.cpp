// The terrain of the sample track "rabbithill": heights shaped from the
// layout's centre line, three ground types with their tile images, the
// tilemap, shadows, the shading baked by the game's own code, decals and the
// description.
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/vec.h"
#include "gfx/image.h"
#include "terrain/terrain.h"
#include "terrain/terrain_shading.h"
#include "terrain/track_lighting.h"
#include "tools/dvdata/generators.h"
#include "tools/dvdata/rabbithill_layout.h"

namespace {

const int LEVELS = 8;
const int TILES = 1 << LEVELS;
const int N = 2 * TILES + 1;
const float CELL = 2.0f;
const float HALF_WIDTH = RABBITHILL_TRACK_WIDTH / 2;
const float SHOULDER = 16.0f;  // graded ground between the track edge and the grass
// The start straight is wide enough for the whole gate from just behind it,
// and narrows to the track's width by the first turn.
const float START_HALF_WIDTH = RABBITHILL_START_GATE_SPACING * RABBITHILL_START_GATES / 2 + 4;
const float START_APRON_BEHIND = 30.0f, START_APRON_FULL = 60.0f, START_APRON_END = 260.0f;

enum { GROUND_DIRT, GROUND_LOAM, GROUND_GRASS };

// Deterministic integer hash noise in 0..1.
float hash_noise(int x, int y, int seed) {
  uint32_t h = (uint32_t)x * 374761393u + (uint32_t)y * 668265263u + (uint32_t)seed * 2147483647u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return (float)(h & 0xFFFFFF) / 16777215.0f;
}

// Smooth value noise over a wrapping grid of the given period (pixels).
float value_noise(float x, float y, int period, int seed) {
  int x0 = (int)floorf(x), y0 = (int)floorf(y);
  float fx = x - (float)x0, fy = y - (float)y0;
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  auto at = [&](int i, int j) {
    return hash_noise(((i % period) + period) % period, ((j % period) + period) % period, seed);
  };
  float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * fx;
  float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * fx;
  return a + (b - a) * fy;
}

// The land around the track: gentle swells, a low bank round the field's edge
// and the hill in the infield.
float natural_ground(float x, float z) {
  float h = 4.0f * sinf(x * 0.0061f + 0.7f) * cosf(z * 0.0049f + 0.2f) + 2.5f * sinf((x - z) * 0.0093f) +
            1.2f * sinf(x * 0.031f) * sinf(z * 0.027f);
  float edge = fminf(fminf(x, 1024 - x), fminf(z, 1024 - z));
  if (edge < 70) h += 9.0f * (1 - edge / 70) * (1 - edge / 70);
  float hx = x - 520, hz = z - 650;
  float d = sqrtf(hx * hx + hz * hz) / 110;
  if (d < 1) h += 22.0f * 0.5f * (1 + cosf((float)PI * d));
  return h;
}

struct Knot {
  float along;  // ft from the feature's start
  float height;
};

float profile(const std::vector<Knot> &knots, float s) {
  if (s <= knots.front().along || s >= knots.back().along) return 0;
  for (size_t i = 1; i < knots.size(); i++) {
    if (s <= knots[i].along) {
      float f = (s - knots[i - 1].along) / (knots[i].along - knots[i - 1].along);
      return knots[i - 1].height + (knots[i].height - knots[i - 1].height) * f;
    }
  }
  return 0;
}

// Where along the lap the centre line passes nearest to a point.
float distance_near(float x, float z) {
  const std::vector<TrackPoint> &line = rabbithill_centre_line();
  size_t best = 0;
  float best_d2 = 1e30f;
  for (size_t i = 0; i < line.size(); i++) {
    float d2 = (line[i].x - x) * (line[i].x - x) + (line[i].z - z) * (line[i].z - z);
    if (d2 < best_d2) best_d2 = d2, best = i;
  }
  return rabbithill_centre_distance()[best];
}

struct Features {
  float rhythm_start, rhythm_end;
  float tabletop, double_jump, step_up;
  std::vector<Knot> tabletop_shape, double_shape, step_up_shape;
};

Features place_features(void) {
  Features f;
  f.rhythm_start = distance_near(626, 485);
  f.rhythm_end = distance_near(356, 517);
  f.tabletop = distance_near(392, 785);
  f.double_jump = distance_near(590, 794);
  f.step_up = distance_near(900, 470);
  // Takeoff face, a table long enough to case safely, and a landing slope.
  f.tabletop_shape = {{0, 0}, {24, 6}, {64, 6}, {100, 0}};
  // A steep takeoff, a flat gap to clear, and a long landing face.
  f.double_shape = {{0, 0}, {22, 7}, {30, 0}, {62, 0}, {70, 7}, {102, 0}};
  // Up a short face onto a plateau, then a long run back down.
  f.step_up_shape = {{0, 0}, {18, 5}, {88, 5}, {150, 0}};
  return f;
}

float feature_height(const Features &f, float s) {
  float h = 0;
  if (s > f.rhythm_start && s < f.rhythm_end) {
    float u = s - f.rhythm_start;
    float length = f.rhythm_end - f.rhythm_start;
    float taper = fminf(1.0f, fminf(u, length - u) / 12);
    // Low and long: a bike rolls them at pace; taller, shorter ones kick the
    // rear up off every crest and put the nose into the next face.
    h += 1.5f * taper * (0.5f - 0.5f * cosf(2 * (float)PI * u / 24));
  }
  h += profile(f.tabletop_shape, s - f.tabletop);
  h += profile(f.double_shape, s - f.double_jump);
  h += profile(f.step_up_shape, s - f.step_up);
  return h;
}

// Banking: turns lean the track into them, raising the outside of the turn.
std::vector<float> bank_slopes(void) {
  const std::vector<TrackPoint> &line = rabbithill_centre_line();
  size_t n = line.size();
  std::vector<float> slope(n);
  for (size_t i = 0; i < n; i++) {
    const TrackPoint &a = line[(i + n - 4) % n], &b = line[i], &c = line[(i + 4) % n];
    float h0 = atan2f(b.z - a.z, b.x - a.x), h1 = atan2f(c.z - b.z, c.x - b.x);
    float turn = h1 - h0;
    while (turn > (float)PI) turn -= 2 * (float)PI;
    while (turn < -(float)PI) turn += 2 * (float)PI;
    float curvature = turn / 16;
    slope[i] = fmaxf(-0.5f, fminf(0.5f, curvature * 45));
  }
  // Smoothed so the berms build and fade rather than switch on.
  std::vector<float> smooth(n);
  for (size_t i = 0; i < n; i++) {
    float sum = 0;
    for (int k = -6; k <= 6; k++) sum += slope[(i + n + k) % n];
    smooth[i] = sum / 13;
  }
  return smooth;
}

// The ground under the track's centre, averaged along the lap so that the
// swells of the land become long gentle grades.
std::vector<float> graded_base(void) {
  const std::vector<TrackPoint> &line = rabbithill_centre_line();
  size_t n = line.size();
  std::vector<float> raw(n), smooth(n);
  for (size_t i = 0; i < n; i++) raw[i] = natural_ground(line[i].x, line[i].z);
  for (size_t i = 0; i < n; i++) {
    float sum = 0;
    for (int k = -10; k <= 10; k++) sum += raw[(i + n + k) % n];
    smooth[i] = sum / 21;
  }
  return smooth;
}

// Half the track's width at lap distance s.
float half_width_at(float s) {
  float lap = rabbithill_centre_distance().back();
  if (s > lap / 2) s -= lap;
  if (s < -START_APRON_BEHIND || s > START_APRON_END) return HALF_WIDTH;
  if (s < START_APRON_FULL) return START_HALF_WIDTH;
  float t = (s - START_APRON_FULL) / (START_APRON_END - START_APRON_FULL);
  return START_HALF_WIDTH + (HALF_WIDTH - START_HALF_WIDTH) * t;
}

struct Field {
  std::vector<float> heights;
  std::vector<float> track_distance;  // distance from the centre line, ft
  std::vector<float> bank;            // bank slope of the nearest centre point
  std::vector<float> lap_distance;
};

Field shape_field(void) {
  const std::vector<TrackPoint> &line = rabbithill_centre_line();
  const std::vector<float> &along = rabbithill_centre_distance();
  size_t count = (size_t)N * N;
  Field field;
  field.heights.resize(count);
  field.track_distance.assign(count, 1e9f);
  field.bank.assign(count, 0);
  field.lap_distance.assign(count, 0);
  std::vector<int> nearest(count, -1);
  int reach = (int)((START_HALF_WIDTH + SHOULDER) / CELL) + 3;
  for (size_t p = 0; p < line.size(); p++) {
    int ci = (int)lroundf(line[p].x / CELL), cj = (int)lroundf(line[p].z / CELL);
    for (int j = cj - reach; j <= cj + reach; j++) {
      for (int i = ci - reach; i <= ci + reach; i++) {
        if (i < 0 || j < 0 || i >= N || j >= N) continue;
        float dx = (float)i * CELL - line[p].x, dz = (float)j * CELL - line[p].z;
        float d = sqrtf(dx * dx + dz * dz);
        size_t v = (size_t)j * N + i;
        if (d < field.track_distance[v]) {
          field.track_distance[v] = d;
          nearest[v] = (int)p;
        }
      }
    }
  }
  Features features = place_features();
  std::vector<float> slope = bank_slopes();
  std::vector<float> base = graded_base();
  size_t points = line.size();
  for (int j = 0; j < N; j++) {
    for (int i = 0; i < N; i++) {
      size_t v = (size_t)j * N + i;
      float x = (float)i * CELL, z = (float)j * CELL;
      float natural = natural_ground(x, z);
      int p = nearest[v];
      if (p < 0) {
        field.heights[v] = natural;
        continue;
      }
      const TrackPoint &c = line[p], &next = line[(p + 1) % points];
      float dx = next.x - c.x, dz = next.z - c.z;
      float l = sqrtf(dx * dx + dz * dz);
      dx /= l, dz /= l;
      float rx = x - c.x, rz = z - c.z;
      float s = along[p] + rx * dx + rz * dz;
      float lateral = rx * -dz + rz * dx;  // positive on the inside of a left turn
      float edge_lateral = fmaxf(-HALF_WIDTH, fminf(HALF_WIDTH, lateral));
      float surface = base[p] + feature_height(features, s) - edge_lateral * slope[p];
      float d = field.track_distance[v];
      float half = half_width_at(s);
      float h = surface;
      if (d > half) {
        float t = fminf(1.0f, (d - half) / SHOULDER);
        t = t * t * (3 - 2 * t);
        h = surface + (natural - surface) * t;
      }
      field.heights[v] = h;
      field.bank[v] = slope[p];
      field.lap_distance[v] = s;
    }
  }
  return field;
}

std::string png_bytes(const std::vector<uint8_t> &pixels, int width, int height, int channels) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    fprintf(stderr, "dvdata: PNG encoding failed\n");
    exit(1);
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) { ((std::string *)png_get_io_ptr(p))->append((char *)data, n); },
      [](png_structp) {});
  png_set_IHDR(png, info, width, height, 8, channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_bytep> rows(height);
  for (int y = 0; y < height; y++) rows[y] = (png_bytep)&pixels[(size_t)y * width * channels];
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Seamless ground tiles: a base colour broken up by two scales of noise, plus
// clods for the dirt types and blades for the grass.
std::string tile_image(int kind) {
  const int size = 128;
  std::vector<uint8_t> pixels((size_t)size * size * 3);
  const float colours[3][3] = {{134, 101, 70}, {98, 74, 52}, {78, 114, 48}};
  for (int y = 0; y < size; y++) {
    for (int x = 0; x < size; x++) {
      float broad = value_noise(x / 16.0f, y / 16.0f, 8, 11 + kind);
      float fine = value_noise(x / 4.0f, y / 4.0f, 32, 23 + kind);
      float grain = hash_noise(x, y, 37 + kind);
      float shade = 0.78f + 0.25f * broad + 0.12f * fine + 0.08f * grain;
      if (kind != GROUND_GRASS && grain > 0.985f) shade *= 0.6f;                                  // clods and stones
      if (kind == GROUND_GRASS) shade *= 0.85f + 0.3f * value_noise(x / 1.5f, y / 6.0f, 85, 41);  // blades
      for (int c = 0; c < 3; c++) {
        float v = colours[kind][c] * shade;
        pixels[((size_t)y * size + x) * 3 + c] = (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    }
  }
  return png_bytes(pixels, size, size, 3);
}

// Decal images with alpha: a chalked start line, and the dark streaks of
// tyres braking into a turn.
std::string decal_image(bool start_line) {
  const int w = 64, h = 64;
  std::vector<uint8_t> pixels((size_t)w * h * 4);
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      uint8_t *p = &pixels[((size_t)y * w + x) * 4];
      float grain = hash_noise(x, y, start_line ? 51 : 53);
      if (start_line) {
        bool band = y >= 24 && y < 40;
        p[0] = p[1] = p[2] = 236;
        p[3] = (uint8_t)(band ? 150 + 90 * grain : 0);
      } else {
        float across = fabsf(fmodf((float)x, 16.0f) - 8) / 8;
        float fade = 1 - fabsf((float)y - 32) / 32;
        p[0] = 46, p[1] = 34, p[2] = 24;
        p[3] = (uint8_t)(across < 0.4f ? 140 * fade * (0.7f + 0.3f * grain) : 0);
      }
    }
  }
  return png_bytes(pixels, w, h, 4);
}

std::string roost_image(void) {
  const int size = 16;
  std::vector<uint8_t> pixels((size_t)size * size * 4);
  for (int y = 0; y < size; y++) {
    for (int x = 0; x < size; x++) {
      uint8_t *p = &pixels[((size_t)y * size + x) * 4];
      float dx = x - 7.5f, dy = y - 7.5f;
      float d = sqrtf(dx * dx + dy * dy) / 7.5f;
      p[0] = 120, p[1] = 94, p[2] = 66;
      p[3] = (uint8_t)(d < 1 ? 255 * (1 - d * d) : 0);
    }
  }
  return png_bytes(pixels, size, size, 4);
}

// The tileinfo format has no comments; the three ground types are: hard-packed
// track dirt (the most grip, a dark roost); loam in the turns and the rhythm
// section (softer, digs and ruts); grass off the track (slippery when fast,
// little to throw).
const char TILEINFO[] =
    "texture @rabbithill/dirt.png\n"
    "friction 1.05 1\n"
    "friction 1.0 40\n"
    "friction 0.92 100\n"
    "roll_resist 4 12 1\n"
    "roll_resist 5 14 60\n"
    "roost count=12 dig=1.2 size=0.25 r=118 g=90 b=62\n"
    "erode_depth 0.8\n"
    "addtile\n"
    "texture @rabbithill/loam.png\n"
    "friction 0.98 1\n"
    "friction 0.9 60\n"
    "roll_resist 6 18 1\n"
    "roost count=18 dig=1.6 size=0.3 grow=5 r=92 g=70 b=48\n"
    "erode_depth 1.4\n"
    "erode_radius 5\n"
    "addtile\n"
    "texture @rabbithill/grass.png\n"
    "friction 0.82 1\n"
    "friction 0.7 50\n"
    "roll_resist 8 20 1\n"
    "roost count=5 dig=0.4 size=0.2 r=70 g=104 b=44\n"
    "erode_depth 0.3\n"
    "addtile\n";

std::string ppm_bytes(const char *magic, const uint8_t *data, size_t bytes) {
  char header[64];
  snprintf(header, sizeof header, "%s\n%d %d\n255\n", magic, N, N);
  return std::string(header) + std::string((const char *)data, bytes);
}

// Light amount toward the sun: a vertex whose view of the sun is blocked by
// higher ground within 300 ft is in shadow.
std::vector<uint8_t> cast_shadows(const Terrain *t, const float sun[3]) {
  std::vector<uint8_t> shadows((size_t)N * N, 0);
  float horizontal = sqrtf(sun[0] * sun[0] + sun[2] * sun[2]);
  float sx = sun[0] / horizontal, sz = sun[2] / horizontal, rise = sun[1] / horizontal;
  for (int j = 0; j < N; j++) {
    for (int i = 0; i < N; i++) {
      float x = (float)i * CELL, z = (float)j * CELL;
      float h = t->heights[(size_t)j * N + i] + 0.25f;
      for (float d = 2; d < 300; d += 2) {
        float gx = x + sx * d, gz = z + sz * d;
        if (gx < 0 || gz < 0 || gx > 1024 || gz > 1024) break;
        if (terrain_height_at(t, gx, gz) > h + rise * d) {
          shadows[(size_t)j * N + i] = 170;
          break;
        }
      }
    }
  }
  return shadows;
}

}  // namespace

void gen_rabbithill_terrain(void) {
  Field field = shape_field();
  size_t count = (size_t)N * N;
  float low = field.heights[0], high = field.heights[0];
  for (float h : field.heights) low = fminf(low, h), high = fmaxf(high, h);

  // The header as the game will read it, so the heights baked below are the
  // very ones it loads.
  char header[128];
  snprintf(header, sizeof header, "%d %f %f %f\n", LEVELS, CELL, low, high);
  int levels;
  float cell;
  sscanf(header, "%d %f %f %f", &levels, &cell, &low, &high);
  std::vector<uint16_t> samples(count);
  std::vector<float> heights(count);
  for (size_t v = 0; v < count; v++) {
    float s = (field.heights[v] - low) / (high - low) * 65535 + 0.5f;
    samples[v] = (uint16_t)(s < 0 ? 0 : s > 65535 ? 65535 : s);
    heights[v] = low + (float)samples[v] * (high - low) / 65535.0f;
  }
  uint8_t *png;
  size_t png_size;
  if (!image_encode_png_gray16(samples.data(), N, N, &png, &png_size)) {
    fprintf(stderr, "dvdata: can't encode the rabbithill heights\n");
    exit(1);
  }
  data_write("rabbithill/terrain.hf", header);
  data_write("rabbithill/terrain.png", std::string((const char *)png, png_size));
  free(png);

  // Shadows and shading through the game's own terrain code.
  Terrain *t = terrain;
  t->levels = LEVELS;
  t->vertices_per_side = N;
  t->cell_size = CELL;
  t->render_method = 1;
  t->use_shaders = 0;
  t->heights = heights.data();
  float sun[3];
  float length = sqrtf(RABBITHILL_SUN_VECTOR[0] * RABBITHILL_SUN_VECTOR[0] +
                       RABBITHILL_SUN_VECTOR[1] * RABBITHILL_SUN_VECTOR[1] +
                       RABBITHILL_SUN_VECTOR[2] * RABBITHILL_SUN_VECTOR[2]);
  for (int c = 0; c < 3; c++) sun[c] = RABBITHILL_SUN_VECTOR[c] / length;
  std::vector<uint8_t> shadows = cast_shadows(t, sun);
  std::vector<uint8_t> shading(count * 3);
  t->shadows = shadows.data();
  t->shading = shading.data();
  memcpy(track_lighting.sun_vector, sun, sizeof sun);
  memcpy(track_lighting.sun_color, RABBITHILL_SUN_COLOR, sizeof track_lighting.sun_color);
  memcpy(track_lighting.ambient, RABBITHILL_AMBIENT, sizeof track_lighting.ambient);
  terrain_recompute_shading(t, 0, 0, N - 1, N - 1);
  t->heights = nullptr;
  t->shadows = nullptr;
  t->shading = nullptr;
  data_write("rabbithill/shadingx2.ppm", ppm_bytes("P6", shading.data(), shading.size()));
  std::vector<uint8_t> light(count);
  for (size_t v = 0; v < count; v++) light[v] = (uint8_t)(255 - shadows[v]);
  data_write("rabbithill/shadows.pgm", ppm_bytes("P5", light.data(), light.size()));

  // Dirt on the racing line, loam where bikes dig (berms, rollers, the
  // edges), grass beyond.
  Features features = place_features();
  std::string tilemap((size_t)TILES * TILES, (char)GROUND_GRASS);
  for (int tz = 0; tz < TILES; tz++) {
    for (int tx = 0; tx < TILES; tx++) {
      size_t v = (size_t)(2 * tz + 1) * N + (2 * tx + 1);
      float d = field.track_distance[v];
      float s = field.lap_distance[v];
      float half = half_width_at(s);
      int g = GROUND_GRASS;
      if (d < half) {
        bool rhythm = s > features.rhythm_start && s < features.rhythm_end;
        g = fabsf(field.bank[v]) > 0.2f || rhythm ? GROUND_LOAM : GROUND_DIRT;
      } else if (d < half + 5) {
        g = GROUND_LOAM;
      }
      tilemap[(size_t)tz * TILES + tx] = (char)g;
    }
  }
  data_write("rabbithill/tilemap", tilemap);
  data_write("rabbithill/tileinfo", TILEINFO);
  data_write("rabbithill/dirt.png", tile_image(GROUND_DIRT));
  data_write("rabbithill/loam.png", tile_image(GROUND_LOAM));
  data_write("rabbithill/grass.png", tile_image(GROUND_GRASS));
  data_write("roost.png", roost_image());

  // The start line across the straight in front of the gate, and braking
  // marks into the first turn and the hairpin.
  data_write("rabbithill/startline.png", decal_image(true));
  data_write("rabbithill/tyremarks.png", decal_image(false));
  char decals[512];
  snprintf(decals, sizeof decals,
           "[%f %f] %f %f %f %s\n[%f %f] %f %f %f %s\n[%f %f] %f %f %f %s\n[%f %f] %f %f %f %s\n",
           RABBITHILL_START.x + 12, RABBITHILL_START.z, (float)HALF_PI, 6.0f, 4.0f, "@rabbithill/startline.png",  //
           672.0f, 222.0f, 0.2f, 12.0f, 0.5f, "@rabbithill/tyremarks.png",                                        //
           760.0f, 300.0f, 0.9f, 10.0f, 0.5f, "@rabbithill/tyremarks.png",                                        //
           170.0f, 96.0f, -0.2f, 12.0f, 0.5f, "@rabbithill/tyremarks.png");
  data_write("rabbithill/decals", decals);
  data_write("rabbithill/desc", "Rabbit Hill\n");
}
