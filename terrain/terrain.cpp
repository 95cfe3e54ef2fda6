// The terrain record's life: loading a track folder's terrain files with all
// the render state built from them, saving the editable ones, and freeing.
#define GL_GLEXT_PROTOTYPES 1
#include "terrain/terrain.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/alloc.h"
#include "core/console.h"
#include "core/fs.h"
#include "core/fs_scanf.h"
#include "core/rmd160.h"
#include "core/string_suffix.h"
#include "gfx/image.h"
#include "gfx/settings.h"
#include "gfx/texture.h"
#include "platform/vorl_log.h"
#include "terrain/decal_grid.h"
#include "terrain/ground_types.h"
#include "terrain/terrain_lod.h"
#include "terrain/terrain_shading.h"
#include "terrain/track_lighting.h"
#include "track/track.h"

namespace {

// The record that `terrain` points at from the start. Being static it begins zeroed, so the near
// texture ids, which reset() does not touch, are 0 before the first load.
Terrain the_terrain;

// Doubles from 1 and stops at limit, itself a power of two in the calls here, even when v is
// larger: 200 gives 256, but 640 with limit 512 gives 512.
int smallest_power_at_least(int v, int limit) {
  int p = 1;
  while (p < v && p < limit) p *= 2;
  return p;
}

// Needs levels of 6 or more, as a negative shift is undefined. With 8 levels there are 4 textures
// to a side, 16 in total.
int far_texture_count(const Terrain *t) {
  int side = 1 << (t->levels - 6);
  return side * side;
}

// Widened before the multiplication so that the product is not formed in int.
size_t vertex_count(const Terrain *t) { return (size_t)t->vertices_per_side * (size_t)t->vertices_per_side; }

// Forgets the pointers without freeing what they point to. On a loaded terrain it must come after
// the frees, as in terrain_free, and terrain_load, which begins with it, expects a terrain that
// has been freed or not yet loaded.
void reset(Terrain *t) {
  t->heights = nullptr;
  t->lod_error = nullptr;
  t->lod_error_next = nullptr;
  t->low_detail_textures = nullptr;
  t->shading = nullptr;
  t->normal_map = nullptr;
  t->shadows = nullptr;
  t->tilemap = nullptr;
  t->lod_active = nullptr;
  t->low_detail_dirty = nullptr;
  t->far_texture_stamps = nullptr;
  t->far_textures = nullptr;
  t->far_normal_textures = nullptr;
  t->far_specular_textures = nullptr;
  memset(t->tile_textures, 0, sizeof t->tile_textures);
  memset(&t->decals, 0, sizeof t->decals);
  memset(t->decal_grid, 0, sizeof t->decal_grid);
  memset(t->decal_query, 0, sizeof t->decal_query);
  memset(t->near_valid, 0, sizeof t->near_valid);
  memset(t->near_stamps, 0, sizeof t->near_stamps);
  t->frame_stamp = 0;
  t->modified = 0;
  t->locked = 0;
  t->render_method = 0;
  t->framebuffer = 0;
  t->use_shaders = 0;
  t->camera_cell_x = TERRAIN_NO_CAMERA_CELL;
  t->camera_cell_z = TERRAIN_NO_CAMERA_CELL;
  t->tile_texture_size = 128;
}

// terrain_free with the open stream closed first; the load's failure path.
int release(Terrain *t, FileStream *stream) {
  if (stream) fs_close(stream);
  terrain_free(t);
  return 0;
}

std::string joined(const char *folder, const char *name) { return std::string(folder) + "/" + name; }

// Reads count bytes, zero-filling (with a warning) what the file lacks.
void read_exactly(FileStream *stream, uint8_t *out, size_t count, const char *what) {
  size_t done = 0;
  while (done < count) {
    // fs_read takes its size as an int, so large sections are read in pieces of at most 1 GiB.
    size_t piece = count - done < (1u << 30) ? count - done : (1u << 30);
    int got = fs_read(stream, out + done, (int)piece);
    if (got <= 0) break;
    done += (size_t)got;
  }
  if (done < count) {
    memset(out + done, 0, count - done);
    console_messagef("Warning: %s is short; the rest is filled with zeros", what);
  }
}

// The 16-bit samples of every vertex, from the ':' section or terrain.png.
uint16_t *read_samples(Terrain *t, FileStream *stream, const char *folder) {
  // The header scan has already skipped the white space, so the next character decides: ':' means
  // the samples follow in this stream, and anything else sends the reader to terrain.png. The
  // caller frees the result; null means a terrain.png that opens but cannot be read.
  int n = t->vertices_per_side;
  size_t count = vertex_count(t);
  uint16_t *samples = (uint16_t *)xmalloc(count * 2);
  if (fs_getc(stream) == ':') {
    read_exactly(stream, (uint8_t *)samples, count * 2, "the height section of terrain.hf");
    for (size_t i = 0; i < count; i++) {
      // The file holds the low byte first. Both bytes are read before the sample is written over
      // them, so the conversion can work in place on any host.
      const uint8_t *b = (const uint8_t *)&samples[i];
      samples[i] = (uint16_t)(b[0] | b[1] << 8);
    }
    return samples;
  }
  uint16_t *image;
  int w, h;
  std::string png = joined(folder, "terrain.png");
  if (image_read_png_gray16(png.c_str(), &image, &w, &h)) {
    for (int j = 0; j < n; j++) {
      // An image of another size is not refused: a smaller one repeats its last row and column,
      // and a larger one is cut off.
      int row = j < h ? j : h - 1;
      for (int i = 0; i < n; i++) samples[(size_t)j * n + i] = image[(size_t)row * w + (i < w ? i : w - 1)];
    }
    free(image);
    return samples;
  }
  // Without a terrain.png the field is flat; one that is there but does not
  // read is a broken track, not a flat one.
  if (FileStream *present = fs_open(png.c_str(), "rb")) {
    fs_close(present);
    free(samples);
    return nullptr;
  }
  memset(samples, 0, count * 2);
  return samples;
}

void log_height_digest(const uint16_t *samples, size_t count) {
  Rmd160Context context;
  rmd160_init(&context);
  for (size_t i = 0; i < count; i++) {
    // Split into low and high byte by hand so that the digest does not depend on the host's byte
    // order.
    uint8_t pair[2] = {(uint8_t)(samples[i] & 0xFF), (uint8_t)(samples[i] >> 8)};
    rmd160_update(&context, pair, 2);
  }
  rmd160_final(&context);
  char hex[41];
  // A size of 3 covers two digits and the terminating zero, which the next pair overwrites; 20
  // bytes fill 40 characters and the last zero the 41st.
  for (int i = 0; i < 20; i++) snprintf(hex + 2 * i, 3, "%02x", context.digest[i]);
  vorl_log("%s\n", hex);
}

unsigned int create_framebuffer(void) {
  if (!texture_gl_ready()) return 0;
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  return framebuffer;
}

// The checkerboard a composited texture shows until its first build.
int make_checker_texture(Terrain *t, int cell, int shade) {
  // Without a context the upload below would fail anyway.
  if (!texture_gl_ready()) return 0;
  int size = t->tile_texture_size;
  uint8_t *image = image_chain_alloc(size, size, 3);
  for (int y = 0; y < size; y++) {
    for (int x = 0; x < size; x++) {
      // The xor is odd where exactly one of the two cell numbers is odd, which makes neighbouring
      // squares differ. One kind is black, the other has the grey value `shade`.
      int v = (((x / cell) ^ (y / cell)) & 1) ? 255 * shade / 255 : 0;
      memset(image + ((size_t)y * size + x) * 3, v, 3);
    }
  }
  image_build_mips_rgb(image, size, size);
  int texture = texture_upload_plain(image, size, size, 3);
  free(image);
  if (!texture) return 0;
  // The minifying filter uses mipmaps just where the render method has a way to supply them;
  // otherwise it stays at GL_NEAREST, which reads the base image alone.
  GLfloat filter = GL_NEAREST;
  glBindTexture(GL_TEXTURE_2D, (GLuint)texture);
  if (ground_mipmaps_enabled) {
    if (t->render_method == 3) {
      filter = GL_LINEAR_MIPMAP_NEAREST;
      glGenerateMipmap(GL_TEXTURE_2D);
    } else if (t->render_method == 1 || gl_has_generate_mipmap) {
      filter = GL_LINEAR_MIPMAP_NEAREST;
      // With this parameter the driver rebuilds the smaller levels whenever the base level
      // changes, so it stays set on the texture.
      if (t->render_method == 2) glTexParameterf(GL_TEXTURE_2D, GL_GENERATE_MIPMAP_SGIS, 1);
    }
  }
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glBindTexture(GL_TEXTURE_2D, 0);
  return texture;
}

// Settles render_method, framebuffer and tile_texture_size together. The framebuffer is created
// last in the condition, so none is made unless it was asked for and is supported. When 3 cannot
// be had the choice falls to 1, not to 2; both of these cap the texture size at 256.
void choose_render_method(Terrain *t, int wanted) {
  unsigned int framebuffer = 0;
  if (wanted == 3 && gl_has_fbo && (framebuffer = create_framebuffer()) != 0) {
    t->render_method = 3;
    t->framebuffer = framebuffer;
    t->tile_texture_size = ground_texture_size;
    console_message("Terrain texture rendering with framebuffer objects");
    return;
  }
  t->render_method = wanted == 2 ? 2 : 1;
  t->tile_texture_size = ground_texture_size < 256 ? ground_texture_size : 256;
  console_message(t->render_method == 2 ? "Terrain texture rendering with CopyTexSubImage"
                                        : "Terrain texture rendering with TexSubImage");
}

// Shading is kept at half scale. shadingx2.ppm already holds it that way and is preferred;
// shading.ppm is at full scale and is halved on loading, so 255 becomes 127. The colours must
// match the vertices one to one, so another image size fails the load.
int load_shading(Terrain *t, const char *folder) {
  int n = t->vertices_per_side;
  bool halve = false;
  FileStream *stream = terrain_open_file(folder, "shadingx2.ppm", "rb", 0);
  if (!stream) {
    stream = terrain_open_file(folder, "shading.ppm", "rb", 1);
    if (!stream) return 0;
    halve = true;
  }
  uint8_t *pixels;
  int w, h;
  int ok = image_read_rgb_stream(stream, &pixels, &w, &h);
  fs_close(stream);
  if (!ok) {
    console_message("Error reading shading");
    return 0;
  }
  if (w != n || h != n) {
    console_messagef("Bad shading dimensions (%dx%d)", w, h);
    free(pixels);
    return 0;
  }
  size_t bytes = vertex_count(t) * 3;
  // The terrain takes over the decoded pixels here; no second copy is made.
  t->shading = (uint8_t *)xrealloc(pixels, bytes);
  if (halve) {
    for (size_t i = 0; i < bytes; i++) t->shading[i] >>= 1;
  }
  return 1;
}

// A missing file is not an error and means no shadow anywhere. A file that is there but
// unreadable, or of the wrong size, fails the load.
int load_shadows(Terrain *t, const char *folder) {
  int n = t->vertices_per_side;
  size_t count = vertex_count(t);
  FileStream *stream = terrain_open_file(folder, "shadows.pgm", "rb", 0);
  if (!stream) {
    t->shadows = (uint8_t *)xmalloc(count);
    memset(t->shadows, 0, count);
    return 1;
  }
  uint8_t *grey;
  int w, h;
  int ok = image_read_pgm(stream, &grey, &w, &h);
  fs_close(stream);
  if (!ok) {
    console_message("Error reading shadows");
    return 0;
  }
  if (w != n || h != n) {
    vorl_log("Bad shadow dimensions (%dx%d)\n", w, h);
    free(grey);
    return 0;
  }
  // White in the file means lit while 0 in memory means no shadow, so the values are turned round:
  // 255 becomes 0. This agrees with the zeros used when there is no file.
  for (size_t i = 0; i < count; i++) grey[i] = (uint8_t)(255 - grey[i]);
  t->shadows = grey;
  return 1;
}

// The texturelist is tried when tileinfo cannot be opened, not when its contents are bad.
int load_ground_types(Terrain *t, const char *folder) {
  FileStream *stream = terrain_open_file(folder, "tileinfo", "rb", 0);
  if (stream) {
    terrain_parse_tileinfo(t, stream);
  } else {
    stream = terrain_open_file(folder, "texturelist", "rb", 1);
    if (!stream) return 0;
    terrain_read_texturelist(t, stream);
  }
  fs_close(stream);
  // Run before the test for an empty table, so the kept names are freed on the failing path as
  // well.
  terrain_compute_transitions(t);
  // Every tile needs a ground type: with none the tilemap has nothing to
  // point at.
  if (t->tile_count == 0) {
    console_messagef("No ground types in '%.950s'", folder);
    return 0;
  }
  return 1;
}

// Needs at least one ground type, which load_ground_types has made sure of. The map has one byte
// per tile and 1 << levels tiles to a side, half the number of cells.
int load_tilemap(Terrain *t, const char *folder) {
  FileStream *stream = terrain_open_file(folder, "tilemap", "rb", 1);
  if (!stream) return 0;
  size_t tiles = (size_t)1 << t->levels;
  size_t count = tiles * tiles;
  t->tilemap = (uint8_t *)xmalloc(count);
  read_exactly(stream, t->tilemap, count, "tilemap");
  fs_close(stream);
  for (size_t i = 0; i < count; i++) {
    // An index beyond the table becomes the last type, so later lookups in the tile rows stay
    // within the stored ones.
    if (t->tilemap[i] > t->tile_count - 1) t->tilemap[i] = (uint8_t)(t->tile_count - 1);
  }
  return 1;
}

// Packs a normal and its light into three bytes: x and z in the outer ones, the unshadowed share
// in the middle. The shadows must be loaded before this runs.
void build_normal_map(Terrain *t) {
  int n = t->vertices_per_side;
  t->normal_map = (uint8_t *)xmalloc(vertex_count(t) * 3);
  for (int j = 0; j < n; j++) {
    for (int i = 0; i < n; i++) {
      float normal[3];
      terrain_vertex_normal(t, i, j, normal);
      uint8_t *p = t->normal_map + ((size_t)j * n + i) * 3;
      for (int c = 0; c < 3; c += 2) {
        int v = (int)(127 * normal[c]);
        // Centred on 128 and limited to 127 either way: -1 gives 1, 0 gives 128 and 1 gives 255.
        v = v < -127 ? -127 : v > 127 ? 127 : v;
        p[c] = (uint8_t)(v + 128);
      }
      p[1] = (uint8_t)(255 - t->shadows[(size_t)j * n + i]);
    }
  }
}

// Cuts the field into v by v overlapping textures. Pieces start 384 vertices apart and reach 64
// further on both sides, which makes 512 for a full one. For 1024 cells v is (8 + 2) / 3 = 3.
void build_low_detail_pieces(Terrain *t) {
  int two_t = t->vertices_per_side - 1;
  int v = (two_t / 128 + 2) / 3;
  t->low_detail_count = v;
  t->low_detail_textures = (int *)xmalloc(sizeof(int) * (size_t)v * v);
  int k = smallest_power_at_least(two_t - 384 * (v - 1) + 128, 512);
  t->low_detail_scale = 1.0f / (float)k;
  // One bit for each piece, rounded up to whole bytes.
  size_t dirty_bytes = ((size_t)v * v + 7) / 8;
  t->low_detail_dirty = (uint8_t *)xmalloc(dirty_bytes);
  if (verbose >= 1) {
    vorl_log("%dx%d low detail textures needed for %dx%d field\n", v, v, t->vertices_per_side, t->vertices_per_side);
  }
  // With shaders the pieces carry normals, so build_normal_map has to come first; without them
  // they carry the shading colours.
  const uint8_t *source = t->use_shaders ? t->normal_map : t->shading;
  int n = t->vertices_per_side;
  for (int r = 0; r < v; r++) {
    for (int c = 0; c < v; c++) {
      int x0 = 384 * c - 64, z0 = 384 * r - 64;
      // Pieces at the far edge may be smaller: with 512 cells the second column needs 512 - 384 +
      // 128 = 256, while the first stops at the limit of 512.
      int w = smallest_power_at_least(two_t - 384 * c + 128, 512);
      int h = smallest_power_at_least(two_t - 384 * r + 128, 512);
      for (int pz = 0; pz < h; pz++) {
        // Pixels outside the field repeat its border vertex, which fills the margin that the outer
        // pieces have beyond the edge.
        int z = z0 + pz < 0 ? 0 : z0 + pz > two_t ? two_t : z0 + pz;
        for (int px = 0; px < w; px++) {
          int x = x0 + px < 0 ? 0 : x0 + px > two_t ? two_t : x0 + px;
          // The pieces take turns in the one scratch buffer, which must hold 512 by 512 pixels of
          // three bytes.
          memcpy(t->scratch + ((size_t)pz * w + px) * 3, source + ((size_t)z * n + x) * 3, 3);
        }
      }
      t->low_detail_textures[r * v + c] = texture_upload_no_mips(t->scratch, w, h, 3);
    }
  }
  // Cleared after the loop, since the textures have just been filled from the current data.
  memset(t->low_detail_dirty, 0, dirty_bytes);
  t->low_detail_upload_cursor = 0;
}

// Fills the texture slots before anything is composited. It relies on render_method,
// tile_texture_size and use_shaders being settled, as they decide the size, the filter and the
// number of textures.
void make_placeholders(Terrain *t) {
  for (int m = 0; m < TERRAIN_NEAR_LEVELS; m++) {
    for (int row = 0; row < TERRAIN_NEAR_WINDOW; row++) {
      for (int col = 0; col < TERRAIN_NEAR_WINDOW; col++) {
        // Level 0 gets 255, level 1 gets 1275 / 6 = 212, and so on darker; the squares halve in
        // size from level to level.
        int shade = (1530 - 255 * m) / 6;
        t->near_textures[m][row][col] = make_checker_texture(t, 64 >> m, shade);
        t->near_normal_textures[m][row][col] = t->use_shaders ? make_checker_texture(t, 64 >> m, shade) : 0;
        t->near_specular_textures[m][row][col] = t->use_shaders ? make_checker_texture(t, 64 >> m, shade) : 0;
      }
    }
  }
  int count = far_texture_count(t);
  int kinds = t->use_shaders ? 3 : 1;
  // One block holds the colour textures, then the normal and the specular ones. The other two
  // pointers lead into it and must not be freed on their own.
  t->far_textures = (int *)xmalloc(sizeof(int) * (size_t)count * kinds);
  t->far_normal_textures = t->use_shaders ? t->far_textures + count : nullptr;
  t->far_specular_textures = t->use_shaders ? t->far_textures + 2 * count : nullptr;
  // A shade of 0 makes both kinds of square black.
  for (int i = 0; i < count * kinds; i++) t->far_textures[i] = make_checker_texture(t, 16, 0);
  t->far_texture_stamps = (int *)xmalloc(sizeof(int) * (size_t)count);
  for (int i = 0; i < count; i++) t->far_texture_stamps[i] = -1;
}

// Swaps the part from the last '.' on: "mud.png" is tried as "mud_tnorm.png", then as
// "mud_tnorm.ppm". The result is 0 when neither loads or the name has no '.'.
int companion_texture(const char *name, const char *png_suffix, const char *ppm_suffix) {
  const char *dot = strrchr(name, '.');
  if (!dot) return 0;
  int texture = 0;
  for (const char *suffix : {png_suffix, ppm_suffix}) {
    char *companion = string_replace_suffix(name, dot, suffix);
    texture = texture_load(companion);
    free(companion);
    if (texture) break;
  }
  return texture;
}

void load_decals(Terrain *t, FileStream *stream) {
  // terrain_free looks at decals.data alone before it frees these three sets of lists, so they are
  // created together, ahead of the first entry.
  vorl_array_create(&t->decals, sizeof(Decal), 16);
  for (GrowableArray &list : t->decal_query) vorl_array_create(&list, sizeof(int), 16);
  for (GrowableArray &list : t->decal_grid) vorl_array_create(&list, sizeof(int), 16);
  char text[1024], name[1026];
  Decal d;
  // Stops at the first entry that does not give all six values, with no message; what was read
  // before it is kept. The width 1023 leaves room in text for the terminating zero.
  while (fs_scanf(stream, "[ %f %f ] %f %f %f %1023s ", &d.x, &d.z, &d.angle, &d.size, &d.aspect, text) == 6) {
    if (!fs_outside_name(text, "!", "decals", name, sizeof name)) continue;
    d.pixels = nullptr;
    d.width = d.height = 0;
    d.texture = d.normal_texture = d.specular_texture = 0;
    if (t->render_method == 1) {
      if (!image_load(name, &d.pixels, &d.width, &d.height)) d.pixels = nullptr;
    } else {
      d.texture = texture_load(name);
    }
    if (t->use_shaders) {
      d.normal_texture = companion_texture(name, "_tnorm.png", "_tnorm.ppm");
      d.specular_texture = companion_texture(name, "_tspec.png", "_tspec.ppm");
    }
    d.sin_angle = sinf(d.angle);
    d.cos_angle = cosf(d.angle);
    // A decal without an image is left out, so positions in the array need not match lines of the
    // file.
    if (!d.texture && !d.pixels) continue;
    vorl_array_push(&t->decals, &d);
  }
  // Rebuilt once, after the last decal has been added.
  terrain_decal_grid_rebuild(t);
}

// The range of levels is tested first because the shift at the end depends on it. That last test
// is for the extent: a cell size that is finite by itself may overflow when multiplied by the
// number of cells.
bool header_ok(int levels, float cell, float low, float high) {
  if (levels < TERRAIN_MIN_LEVELS || levels > TERRAIN_MAX_LEVELS) return false;
  if (!std::isfinite(cell) || !(cell > 0) || !std::isfinite(low) || !std::isfinite(high) || high < low) return false;
  return std::isfinite((float)(2 << levels) * cell);
}

// Writes one file of the saved track under a temporary name; 1 when it is in
// place. The old file stays whole when anything fails.
template <typename Writer>
int save_file(const char *name, Writer write) {
  std::string path = std::string("@") + track_dir + "/" + name;
  FileStream *stream = fs_open_replace(path.c_str());
  if (!stream) {
    console_messagef("Can't open '%s'", name);
    return 0;
  }
  write(stream);
  return fs_finish_replace(stream);
}

// Returns at the first short write without telling the caller. The pieces keep the size within the
// int that fs_write takes.
void write_rows(FileStream *stream, const uint8_t *bytes, size_t count) {
  for (size_t done = 0; done < count;) {
    size_t piece = count - done < (1u << 30) ? count - done : (1u << 30);
    if (fs_write(stream, bytes + done, (int)piece) != (int)piece) return;
    done += piece;
  }
}

}  // namespace

Terrain *terrain = &the_terrain;

// The caller closes the stream. With complain 0 a missing file stays silent, which suits the
// optional ones and those with a fallback.
FileStream *terrain_open_file(const char *folder, const char *name, const char *mode, int complain) {
  std::string path = joined(folder, name);
  FileStream *stream = fs_open(path.c_str(), mode);
  if (!stream && complain) console_messagef("Can't open '%.950s'", path.c_str());
  return stream;
}

// Returns 1 with the terrain ready, or 0 with everything it had built released. The steps depend
// on each other: heights before the LOD errors, the render method before the textures, ground
// types before the tilemap, and shadows before the normal map.
int terrain_load(Terrain *t, const char *folder, int method) {
  reset(t);
  FileStream *stream = terrain_open_file(folder, "terrain.hf", "rb", 1);
  if (!stream) return 0;
  int levels;
  float cell, low, high;
  if (fs_scanf(stream, "%d %f %f %f ", &levels, &cell, &low, &high) != 4) {
    console_message("Bad height field parameters");
    console_message("Error reading heights");
    fs_close(stream);
    return 0;
  }
  // Sizes follow from the header, so a bad one must not reach an allocation.
  if (!header_ok(levels, cell, low, high)) {
    console_message("Bad height field parameters");
    fs_close(stream);
    return 0;
  }
  int tiles = 1 << levels;
  t->cell_size = cell;
  t->levels = levels;
  // Two cells per tile and one vertex more than cells: 8 levels give 256 tiles, 512 cells and 513
  // vertices to a side.
  t->vertices_per_side = 2 * tiles + 1;
  t->tile_size = 2 * cell;
  t->extent = (float)(2 * tiles) * cell;
  t->lod_tolerance = ground_lod_tolerance;
  t->deform_count = 1;
  t->max_height = high;
  t->min_height = low;
  t->lod_pass_done = 0;
  memset(t->lod_pass_state, 0, sizeof t->lod_pass_state);
  // Nodes of a full quadtree with levels + 1 layers: for 2 levels (64 - 1) / 3 = 21, which is 1 +
  // 4 + 16. lod_active holds one bit for each.
  size_t nodes = (((size_t)1 << (2 * (levels + 1))) - 1) / 3;
  t->lod_active = (uint8_t *)xmalloc((nodes + 7) / 8);
  memset(t->lod_active, 0, (nodes + 7) / 8);
  size_t count = vertex_count(t);
  t->heights = (float *)xmalloc(count * sizeof(float));

  uint16_t *samples = read_samples(t, stream, folder);
  if (!samples) {
    console_message("Error reading heights");
    // The stream is still open at this point; the later failures pass null because it has been
    // closed by then.
    return release(t, stream);
  }
  float range = high - low;
  // Spreads the samples evenly over the header's range: 0 is low and 65535 is high.
  for (size_t i = 0; i < count; i++) t->heights[i] = low + (float)samples[i] * range / 65535.0f;
  if (verbose == 2) log_height_digest(samples, count);
  free(samples);

  // The same number as nodes, reached by rounding down: 64 / 3 is 21 for 2 levels.
  size_t errors = (size_t)4 * tiles * tiles / 3;
  t->lod_error = (float *)xmalloc(errors * sizeof(float));
  t->lod_error_next = (float *)xmalloc(errors * sizeof(float));
  memset(t->lod_error, 0, errors * sizeof(float));
  memset(t->lod_error_next, 0, errors * sizeof(float));
  terrain_compute_lod_errors(t, INT_MAX);
  fs_close(stream);

  choose_render_method(t, method);
  // Shaders need method 2 or 3, so this must follow choose_render_method, which may have fallen
  // back to 1.
  t->use_shaders = terrain_shaders_wanted && track_lighting.dynamic_lighting && t->render_method >= 2;
  if (!load_shading(t, folder) || !load_shadows(t, folder)) return release(t, nullptr);
  if (verbose >= 1) vorl_log("%lu bytes texture memory used before ground tiles loaded\n", texture_memory_used);
  if (!load_ground_types(t, folder)) return release(t, nullptr);
  if (verbose >= 1) vorl_log("%lu bytes texture memory used after ground tiles loaded\n", texture_memory_used);
  if (!load_tilemap(t, folder)) return release(t, nullptr);
  if (t->use_shaders) build_normal_map(t);
  if (t->render_method >= 2) {
    build_low_detail_pieces(t);
    if (verbose >= 1) vorl_log("%lu bytes texture memory used after low detail ground textures\n", texture_memory_used);
  }
  make_placeholders(t);

  stream = terrain_open_file(folder, "decals", "rb", 0);
  // Decals are optional: a track without the file is loaded completely.
  if (!stream) return 1;
  load_decals(t, stream);
  fs_close(stream);
  return 1;
}

// Replaces the files one after another and gives up at the first failure. Files written before
// that stay replaced, and modified stays set, so the terrain still counts as unsaved.
int terrain_save(Terrain *t) {
  if (!t->heights || !track_dir) return 0;
  size_t count = vertex_count(t);
  int n = t->vertices_per_side;
  // Found anew from the heights, because terrain_set_vertex_height only widens the extremes: after
  // a peak has been dug away the old maximum would waste part of the 16-bit range.
  float low = t->heights[0], high = t->heights[0];
  for (size_t i = 1; i < count; i++) {
    low = t->heights[i] < low ? t->heights[i] : low;
    high = t->heights[i] > high ? t->heights[i] : high;
  }
  t->min_height = low;
  t->max_height = high;
  // No ':' follows the header, so a later load takes the samples from terrain.png. These low and
  // high values are what scales them back.
  if (!save_file("terrain.hf",
                 [&](FileStream *s) { fs_printf(s, "%d %f %f %f\n", t->levels, t->cell_size, low, high); })) {
    return 0;
  }

  // A flat field has no range to divide by: every sample is then 0.
  float scale = high > low ? 1 / (high - low) : 0;
  uint16_t *samples = (uint16_t *)xmalloc(count * 2);
  for (size_t i = 0; i < count; i++) {
    // The half rounds to the nearest step; the clamp below keeps the result within 16 bits and
    // turns NaN into 0.
    float s = (t->heights[i] - low) * scale * 65535 + 0.5f;
    samples[i] = (uint16_t)(s > 0 ? (s < 65535 ? s : 65535) : 0);
  }
  uint8_t *png = nullptr;
  size_t png_bytes = 0;
  int encoded = image_encode_png_gray16(samples, n, n, &png, &png_bytes);
  free(samples);
  if (!encoded) {
    console_message("Error writing 'terrain.png'");
    return 0;
  }
  int ok = save_file("terrain.png", [&](FileStream *s) { write_rows(s, png, png_bytes); });
  free(png);
  if (!ok) return 0;

  // Writes the kept half-scale shading either doubled or as it is. Doubling stops at 255: 100
  // becomes 200, but 150 becomes 255. Such bright values survive in shadingx2.ppm, which
  // load_shading prefers.
  auto write_shading = [&](FileStream *s, bool full) {
    fs_printf(s, "P6\n%d %d\n255\n", n, n);
    size_t row_bytes = (size_t)n * 3;
    uint8_t *row = (uint8_t *)xmalloc(row_bytes);
    for (int j = 0; j < n; j++) {
      const uint8_t *source = t->shading + (size_t)j * row_bytes;
      for (size_t i = 0; i < row_bytes; i++)
        row[i] = full ? (uint8_t)(source[i] * 2 > 255 ? 255 : source[i] * 2) : source[i];
      write_rows(s, row, row_bytes);
    }
    free(row);
  };
  if (!save_file("shading.ppm", [&](FileStream *s) { write_shading(s, true); })) return 0;
  if (!save_file("shadingx2.ppm", [&](FileStream *s) { write_shading(s, false); })) return 0;

  size_t tiles = (size_t)1 << t->levels;
  if (!save_file("tilemap", [&](FileStream *s) { write_rows(s, t->tilemap, tiles * tiles); })) return 0;

  if (t->decals.data) {
    auto write_decals = [&](FileStream *s) {
      const Decal *decals = vorl_array_items<Decal>(&t->decals);
      for (int i = 0; i < t->decals.count; i++) {
        const Decal &d = decals[i];
        // The name comes back from the image or the texture, whichever the render method filled. A
        // decal whose name is not found is left out of the file.
        const char *name = t->render_method == 1 ? image_name(d.pixels) : texture_name(d.texture);
        if (!name) continue;
        fs_printf(s, "[%f %f] %f %f %f %s\n", d.x, d.z, d.angle, d.size, d.aspect, name);
      }
    };
    if (!save_file("decals", write_decals)) return 0;
  }
  // Reached when each file above has been put in place.
  t->modified = 0;
  return 1;
}

// Also works on a terrain that is partly loaded, which release() relies on: pointers not yet set
// are null from reset(), and free accepts null. The ground-type textures in tile_textures are not
// deleted here.
void terrain_free(Terrain *t) {
  if (t->framebuffer && texture_gl_ready()) {
    GLuint framebuffer = t->framebuffer;
    glDeleteFramebuffers(1, &framebuffer);
  }
  if (t->decals.data) {
    vorl_array_free(&t->decals);
    for (GrowableArray &list : t->decal_query) vorl_array_free(&list);
    for (GrowableArray &list : t->decal_grid) vorl_array_free(&list);
  }
  for (int m = 0; m < TERRAIN_NEAR_LEVELS; m++) {
    for (int row = 0; row < TERRAIN_NEAR_WINDOW; row++) {
      for (int col = 0; col < TERRAIN_NEAR_WINDOW; col++) {
        // The normal and specular textures outlive use_shaders: a failed
        // framebuffer turns it off, and they are still there to delete.
        texture_delete(t->near_textures[m][row][col]);
        texture_delete(t->near_normal_textures[m][row][col]);
        texture_delete(t->near_specular_textures[m][row][col]);
        t->near_textures[m][row][col] = 0;
        t->near_normal_textures[m][row][col] = 0;
        t->near_specular_textures[m][row][col] = 0;
      }
    }
  }
  if (t->far_textures) {
    // far_normal_textures tells whether the block was made with three kinds. use_shaders cannot be
    // asked, as it may have changed since.
    int count = far_texture_count(t) * (t->far_normal_textures ? 3 : 1);
    for (int i = 0; i < count; i++) texture_delete(t->far_textures[i]);
    free(t->far_textures);
  }
  free(t->shadows);
  free(t->low_detail_dirty);
  free(t->far_texture_stamps);
  if (t->low_detail_textures) {
    // low_detail_count is meaningful when the array exists, as the two are set together.
    for (int i = 0; i < t->low_detail_count * t->low_detail_count; i++) texture_delete(t->low_detail_textures[i]);
    free(t->low_detail_textures);
  }
  free(t->tilemap);
  free(t->shading);
  free(t->normal_map);
  free(t->heights);
  free(t->lod_active);
  free(t->lod_error);
  free(t->lod_error_next);
  // Last, since the loops above still need the counts and pointers. With the pointers cleared, a
  // second call frees nothing twice.
  reset(t);
}

// A small share of the pending work, with a limit of 8000 where terrain_load and
// terrain_finish_updates pass INT_MAX.
void terrain_idle_update(Terrain *t) {
  terrain_compute_lod_errors(t, 8000);
  terrain_upload_dirty_shading(t, 1);
}

void terrain_finish_updates(Terrain *t) {
  terrain_compute_lod_errors(t, INT_MAX);
  terrain_upload_dirty_shading(t, 1);
  // Puts back the value reset() starts with, so the cell stored for the last camera position no
  // longer counts as current.
  t->camera_cell_x = TERRAIN_NO_CAMERA_CELL;
}

// Frees the built-in record and points `terrain` back at it. A record of a test's own that
// `terrain` was set to is not freed here.
void terrain_reset_for_tests(void) {
  terrain_free(&the_terrain);
  terrain = &the_terrain;
}
