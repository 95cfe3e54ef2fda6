// A track's terrain files: heights shaped from its description's centre
// line, land and features, its ground types with their tile images, the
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
#include "tools/dvdata/art_canvas.h"
#include "tools/dvdata/generators.h"
#include "tools/dvdata/track_desc.h"

namespace {

const int LEVELS = 8;
const int TILES = 1 << LEVELS;
const int N = 2 * TILES + 1;
const float CELL = 2.0f;
const float FIELD = 1024.0f;

// Run-off ground round the field's edge, on every track: loose gravel that
// bogs a bike down before it meets the wall the field ends in. Its rolling
// resistance grows with the speed, outgrowing what the engine drives past
// 20 ft/s, and below a trot hardly holds a bike back: one that stopped in
// it, even against the wall up the field's bank, rides out at 10 ft/s
// rather than crawling for a minute. It lies within this many feet of the
// edge, never on the track or its shoulder.
const float RUN_OFF_WIDTH = 60.0f;
const TrackGround RUN_OFF = {"runoff",
                             {150, 140, 122},
                             false,
                             "friction 0.82 1\n"
                             "friction 0.7 50\n"
                             "roll_resist 6 14 1\n"
                             "roll_resist 20 30 10\n"
                             "roll_resist 400 480 20\n"
                             "roll_resist 1000 1200 50\n"
                             "roost count=10 dig=0.8 size=0.2 r=138 g=128 b=110\n"
                             "erode_depth 0.4\n"};

// The track's own ground types, then the run-off ground.
std::vector<TrackGround> ground_types(const TrackDesc &desc) {
  std::vector<TrackGround> grounds = desc.grounds;
  grounds.push_back(RUN_OFF);
  return grounds;
}

// Distance from (x, z) to the nearest edge of the field.
float edge_distance(float x, float z) { return fminf(fminf(x, FIELD - x), fminf(z, FIELD - z)); }

// Smooth value noise over a wrapping grid of the given period (pixels).
float value_noise(float x, float y, int period, int seed) {
  int x0 = (int)floorf(x), y0 = (int)floorf(y);
  float fx = x - (float)x0, fy = y - (float)y0;
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  auto at = [&](int i, int j) {
    return art_hash(((i % period) + period) % period, ((j % period) + period) % period, seed);
  };
  float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * fx;
  float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * fx;
  return a + (b - a) * fy;
}

float swell_height(const TrackSwell &w, float x, float z) {
  switch (w.form) {
    case WAVE_SIN_X_COS_Z: return w.amplitude * sinf(x * w.rate_x + w.phase_x) * cosf(z * w.rate_z + w.phase_z);
    case WAVE_SIN_DIAGONAL: return w.amplitude * sinf((x - z) * w.rate_x);
    case WAVE_SIN_X_SIN_Z: return w.amplitude * sinf(x * w.rate_x) * sinf(z * w.rate_z);
    case WAVE_TILT: return w.amplitude * (x * w.rate_x + z * w.rate_z);
  }
  return 0;
}

// The land around the track: its swells, the bank round the field's edge
// and its hills.
float natural_ground(const TrackDesc &desc, float x, float z) {
  float h = 0;
  for (const TrackSwell &w : desc.swells) h += swell_height(w, x, z);
  float edge = edge_distance(x, z);
  float reach = desc.edge_bank_reach;
  if (edge < reach) h += desc.edge_bank_height * (1 - edge / reach) * (1 - edge / reach);
  for (const TrackHill &hill : desc.hills) {
    float hx = x - hill.centre.x, hz = z - hill.centre.z;
    float d = sqrtf(hx * hx + hz * hz) / hill.radius;
    if (d < 1) h += hill.height * 0.5f * (1 + cosf((float)PI * d));
  }
  return h;
}

float profile(const std::vector<TrackKnot> &knots, float s) {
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
float distance_near(const TrackDesc &desc, TrackPoint point) {
  const std::vector<TrackPoint> &line = track_centre_line(desc);
  size_t best = 0;
  float best_d2 = 1e30f;
  for (size_t i = 0; i < line.size(); i++) {
    float d2 = (line[i].x - point.x) * (line[i].x - point.x) + (line[i].z - point.z) * (line[i].z - point.z);
    if (d2 < best_d2) best_d2 = d2, best = i;
  }
  return track_centre_distance(desc)[best];
}

struct RollerSpan {
  float start, end;
};

// The lap distances the description's features start at.
struct Features {
  std::vector<RollerSpan> rollers;
  std::vector<float> jumps;
};

Features place_features(const TrackDesc &desc) {
  Features f;
  for (const TrackRollers &r : desc.rollers)
    f.rollers.push_back({distance_near(desc, r.from), distance_near(desc, r.to)});
  for (const TrackJump &j : desc.jumps) f.jumps.push_back(distance_near(desc, j.anchor));
  return f;
}

bool in_rollers(const Features &f, float s) {
  for (const RollerSpan &span : f.rollers) {
    if (s > span.start && s < span.end) return true;
  }
  return false;
}

float feature_height(const TrackDesc &desc, const Features &f, float s) {
  float h = 0;
  for (size_t i = 0; i < desc.rollers.size(); i++) {
    const TrackRollers &r = desc.rollers[i];
    const RollerSpan &span = f.rollers[i];
    if (s > span.start && s < span.end) {
      float u = s - span.start;
      float length = span.end - span.start;
      float taper = fminf(1.0f, fminf(u, length - u) / r.taper);
      h += r.height * taper * (0.5f - 0.5f * cosf(2 * (float)PI * u / r.wavelength));
    }
  }
  for (size_t i = 0; i < desc.jumps.size(); i++) h += profile(desc.jumps[i].shape, s - f.jumps[i]);
  return h;
}

// Banking: turns lean the track into them, raising the outside of the turn.
std::vector<float> bank_slopes(const TrackDesc &desc) {
  const std::vector<TrackPoint> &line = track_centre_line(desc);
  size_t n = line.size();
  std::vector<float> slope(n);
  for (size_t i = 0; i < n; i++) {
    const TrackPoint &a = line[(i + n - 4) % n], &b = line[i], &c = line[(i + 4) % n];
    float h0 = atan2f(b.z - a.z, b.x - a.x), h1 = atan2f(c.z - b.z, c.x - b.x);
    float turn = h1 - h0;
    while (turn > (float)PI) turn -= 2 * (float)PI;
    while (turn < -(float)PI) turn += 2 * (float)PI;
    float curvature = turn / 16;
    slope[i] = fmaxf(-desc.bank_limit, fminf(desc.bank_limit, curvature * desc.bank_gain));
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
// swells of the land become long grades.
std::vector<float> graded_base(const TrackDesc &desc) {
  const std::vector<TrackPoint> &line = track_centre_line(desc);
  size_t n = line.size();
  int reach = desc.grade_reach;
  std::vector<float> raw(n), smooth(n);
  for (size_t i = 0; i < n; i++) raw[i] = natural_ground(desc, line[i].x, line[i].z);
  for (size_t i = 0; i < n; i++) {
    float sum = 0;
    for (int k = -reach; k <= reach; k++) sum += raw[(i + n * (size_t)reach + k) % n];
    smooth[i] = sum / (float)(2 * reach + 1);
  }
  return smooth;
}

struct Field {
  std::vector<float> heights;
  std::vector<float> track_distance;  // distance from the centre line, ft
  std::vector<float> bank;            // bank slope of the nearest centre point
  std::vector<float> lap_distance;
};

Field shape_field(const TrackDesc &desc) {
  const std::vector<TrackPoint> &line = track_centre_line(desc);
  const std::vector<float> &along = track_centre_distance(desc);
  const float half_width = desc.track_width / 2;
  size_t count = (size_t)N * N;
  Field field;
  field.heights.resize(count);
  field.track_distance.assign(count, 1e9f);
  field.bank.assign(count, 0);
  field.lap_distance.assign(count, 0);
  std::vector<int> nearest(count, -1);
  int reach = (int)((track_start_half_width(desc) + desc.shoulder) / CELL) + 3;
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
  Features features = place_features(desc);
  std::vector<float> slope = bank_slopes(desc);
  std::vector<float> base = graded_base(desc);
  size_t points = line.size();
  for (int j = 0; j < N; j++) {
    for (int i = 0; i < N; i++) {
      size_t v = (size_t)j * N + i;
      float x = (float)i * CELL, z = (float)j * CELL;
      float natural = natural_ground(desc, x, z);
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
      float edge_lateral = fmaxf(-half_width, fminf(half_width, lateral));
      float surface = base[p] + feature_height(desc, features, s) - edge_lateral * slope[p];
      float d = field.track_distance[v];
      float half = track_half_width_at(desc, s);
      float h = surface;
      if (d > half) {
        float t = fminf(1.0f, (d - half) / desc.shoulder);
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
std::string tile_image(const TrackGround &ground, int kind) {
  const int size = 128;
  std::vector<uint8_t> pixels((size_t)size * size * 3);
  for (int y = 0; y < size; y++) {
    for (int x = 0; x < size; x++) {
      float broad = value_noise(x / 16.0f, y / 16.0f, 8, 11 + kind);
      float fine = value_noise(x / 4.0f, y / 4.0f, 32, 23 + kind);
      float grain = art_hash(x, y, 37 + kind);
      float shade = 0.78f + 0.25f * broad + 0.12f * fine + 0.08f * grain;
      if (!ground.blades && grain > 0.985f) shade *= 0.6f;                                 // clods and stones
      if (ground.blades) shade *= 0.85f + 0.3f * value_noise(x / 1.5f, y / 6.0f, 85, 41);  // blades
      for (int c = 0; c < 3; c++) {
        float v = ground.colour[c] * shade;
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
      float grain = art_hash(x, y, start_line ? 51 : 53);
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

// The tileinfo format has no comments: each ground type is its texture, the
// description's lines for it and "addtile".
std::string tileinfo_text(const TrackDesc &desc) {
  std::string text;
  for (const TrackGround &ground : ground_types(desc)) {
    text += std::string("texture @") + desc.folder + "/" + ground.name + ".png\n";
    text += ground.tileinfo;
    text += "addtile\n";
  }
  return text;
}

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

void gen_track_terrain(const TrackDesc &desc) {
  const std::string folder = std::string(desc.folder) + "/";
  Field field = shape_field(desc);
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
    fprintf(stderr, "dvdata: can't encode the %s heights\n", desc.folder);
    exit(1);
  }
  data_write(folder + "terrain.hf", header);
  data_write(folder + "terrain.png", std::string((const char *)png, png_size));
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
  const float *sv = desc.sun_vector;
  float length = sqrtf(sv[0] * sv[0] + sv[1] * sv[1] + sv[2] * sv[2]);
  for (int c = 0; c < 3; c++) sun[c] = sv[c] / length;
  std::vector<uint8_t> shadows = cast_shadows(t, sun);
  std::vector<uint8_t> shading(count * 3);
  t->shadows = shadows.data();
  t->shading = shading.data();
  memcpy(track_lighting.sun_vector, sun, sizeof sun);
  memcpy(track_lighting.sun_color, desc.sun_color, sizeof track_lighting.sun_color);
  memcpy(track_lighting.ambient, desc.ambient, sizeof track_lighting.ambient);
  terrain_recompute_shading(t, 0, 0, N - 1, N - 1);
  t->heights = nullptr;
  t->shadows = nullptr;
  t->shading = nullptr;
  data_write(folder + "shadingx2.ppm", ppm_bytes("P6", shading.data(), shading.size()));
  std::vector<uint8_t> light(count);
  for (size_t v = 0; v < count; v++) light[v] = (uint8_t)(255 - shadows[v]);
  data_write(folder + "shadows.pgm", ppm_bytes("P5", light.data(), light.size()));

  // The track's own ground on the riding line, berm ground in the steeper
  // turns, roller ground over rollers, edge ground along the edges, the
  // natural ground beyond, and the run-off ground by the field's edge.
  Features features = place_features(desc);
  const int run_off = (int)desc.grounds.size();
  std::string tilemap((size_t)TILES * TILES, (char)desc.ground_off);
  for (int tz = 0; tz < TILES; tz++) {
    for (int tx = 0; tx < TILES; tx++) {
      size_t v = (size_t)(2 * tz + 1) * N + (2 * tx + 1);
      float d = field.track_distance[v];
      float s = field.lap_distance[v];
      float half = track_half_width_at(desc, s);
      int g = desc.ground_off;
      if (d < half) {
        if (in_rollers(features, s)) {
          g = desc.ground_rollers;
        } else {
          g = fabsf(field.bank[v]) > desc.berm_ground_bank ? desc.ground_berm : desc.ground_track;
        }
      } else if (d < half + 5) {
        g = desc.ground_edge;
      } else if (d >= half + desc.shoulder &&
                 edge_distance((float)(2 * tx + 1) * CELL, (float)(2 * tz + 1) * CELL) < RUN_OFF_WIDTH) {
        g = run_off;
      }
      tilemap[(size_t)tz * TILES + tx] = (char)g;
    }
  }
  data_write(folder + "tilemap", tilemap);
  data_write(folder + "tileinfo", tileinfo_text(desc));
  std::vector<TrackGround> grounds = ground_types(desc);
  for (size_t kind = 0; kind < grounds.size(); kind++) {
    data_write(folder + grounds[kind].name + ".png", tile_image(grounds[kind], (int)kind));
  }

  data_write(folder + "startline.png", decal_image(true));
  data_write(folder + "tyremarks.png", decal_image(false));
  std::string decals;
  for (const TrackDecal &decal : desc.decals) {
    char line[256];
    snprintf(line, sizeof line, "[%f %f] %f %f %f @%s%s.png\n", decal.x, decal.z, decal.angle, decal.length,
             decal.width, folder.c_str(), decal.image);
    decals += line;
  }
  data_write(folder + "decals", decals);
  std::string description = std::string(desc.name) + "\n";
  if (desc.long_name) description += std::string(desc.long_name) + "\n";
  data_write(folder + "desc", description);
}

void gen_roost(void) { data_write("roost.png", roost_image()); }
