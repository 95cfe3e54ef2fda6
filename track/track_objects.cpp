// Billboards and statues: adding them, re-seating a statue, and the
// "billboards" and "statues" files.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bike/collision_shape.h"
#include "core/console.h"
#include "core/fs.h"
#include "core/fs_scanf.h"
#include "gfx/model.h"
#include "gfx/shaders.h"
#include "gfx/texture.h"
#include "terrain/terrain.h"
#include "track/track.h"

namespace {

// Without a loaded terrain the ground counts as height 0, so an object's y is then just its
// offset.
float ground_height(float x, float z) {
  if (!terrain || !terrain->heights) return 0;
  return terrain_height_at(terrain, x, z);
}

// "#rrggbb#name": the tint and where the name begins; NULL-safe.
const char *parse_tint(const char *name, uint8_t *r, uint8_t *g, uint8_t *b) {
  *r = *g = *b = 255;
  // A tint needs at least 8 characters with "#" at positions 0 and 7; otherwise the whole text is
  // the name and the tint stays white. "#ff8000#tree.png" gives 255, 128, 0 and "tree.png".
  if (!name || strlen(name) <= 7 || name[0] != '#' || name[7] != '#') return name;
  for (int i = 1; i < 7; i++) {
    // All six digits are checked beforehand because %x alone would also accept fewer digits, a
    // sign or a "0x" prefix.
    if (!isxdigit((unsigned char)name[i])) return name;
  }
  unsigned value = 0;
  sscanf(name, "#%x#", &value);
  *r = (uint8_t)(value >> 16);
  *g = (uint8_t)(value >> 8);
  *b = (uint8_t)value;
  return name + 8;
}

// Swaps the ending of a name and loads the result: "wall.png" with suffix ".png" and replacement
// "_norm.png" tries "wall_norm.png". Returns 0 when the ending does not match or memory runs out.
int load_companion_texture(const char *name, const char *suffix, const char *replacement) {
  size_t length = strlen(name), suffix_length = strlen(suffix);
  if (length < suffix_length || strcmp(name + length - suffix_length, suffix) != 0) return 0;
  size_t size = length - suffix_length + strlen(replacement) + 1;
  char *candidate = static_cast<char *>(malloc(size));
  if (!candidate) return 0;
  snprintf(candidate, size, "%.*s%s", (int)(length - suffix_length), name, replacement);
  int texture = texture_load(candidate);
  free(candidate);
  return texture;
}

bool ends_with(const char *name, const char *suffix) {
  size_t length = strlen(name), suffix_length = strlen(suffix);
  return length >= suffix_length && strcmp(name + length - suffix_length, suffix) == 0;
}

// The normal ("_norm") or specular ("_spec") map beside a statue texture,
// else beside the model file.
int load_statue_map(const char *texture, const char *model, const char *kind) {
  bool repeat = ends_with(texture, "-repeat.png") || ends_with(texture, "-repeat.ppm") ||
                ends_with(texture, "-repeat.seq");
  // A repeating texture is cut at its last "-", so the kind goes in front of the marker:
  // "brick-repeat.png" leads to "brick_norm-repeat.png". Other names are cut at the last dot.
  const char *cut = strrchr(texture, repeat ? '-' : '.');
  if (!cut) return 0;
  static const char *const plain_endings[] = {".seq", ".png", ".ppm"};
  static const char *const repeat_endings[] = {"-repeat.seq", "-repeat.png", "-repeat.ppm"};
  char replacement[64];
  // The first candidate that loads wins, so a .seq map is preferred to .png, and .png to .ppm,
  // whatever ending the texture itself has.
  for (const char *ending : repeat ? repeat_endings : plain_endings) {
    snprintf(replacement, sizeof replacement, "%s%s", kind, ending);
    int id = load_companion_texture(texture, cut, replacement);
    if (id) return id;
  }
  // Maps named after the model use the plain endings, even when the texture is a repeating one.
  const char *model_cut = model ? strrchr(model, '.') : nullptr;
  if (!model_cut) return 0;
  for (const char *ending : plain_endings) {
    snprintf(replacement, sizeof replacement, "%s%s", kind, ending);
    int id = load_companion_texture(model, model_cut, replacement);
    if (id) return id;
  }
  return 0;
}

// The word "null" holds the place of an absent name, so that a statue line keeps its seven fields.
const char *or_null(const char *name) { return strcmp(name, "null") == 0 ? nullptr : name; }

}  // namespace

// Splits off the tint, which is 0 or 8 characters long, and copies it unchanged, so that only the
// name behind it goes through fs_outside_name. The result is the tint followed by the new name,
// ready for track_add_billboard.
int track_texture_name_from_file(const char *text, const char *source, char *out, size_t size) {
  uint8_t r, g, b;
  const char *name = parse_tint(text, &r, &g, &b);
  size_t tint = (size_t)(name - text);
  if (tint >= size) return 0;
  memcpy(out, text, tint);
  return fs_outside_name(name, "!", source, out + tint, size - tint);
}

int track_add_billboard(float x, float y_offset, float z, float width, float height, const char *texture) {
  Billboard billboard = {};
  const char *name = parse_tint(texture, &billboard.r, &billboard.g, &billboard.b);
  billboard.a = 255;
  // A null name gives texture 0, as for the particle billboards. Such billboards are passed over
  // when saving.
  billboard.texture = name ? texture_load(name) : 0;
  billboard.x = x;
  billboard.z = z;
  // The absolute height is for use in the world, while y_offset is kept separately because the
  // file stores heights relative to the ground.
  billboard.y = ground_height(x, z) + y_offset;
  billboard.width = width;
  billboard.y_offset = y_offset;
  billboard.height = height;
  // Callers keep the index (particle nodes, flaggers): handing back another
  // billboard's index would make two owners of one sprite, so a billboard
  // that finds no room is none (-1) and the scratch stays two per billboard.
  int scratch = billboard_sort_scratch.count;
  if (!vorl_array_push(&billboard_sort_scratch, nullptr) || !vorl_array_push(&billboard_sort_scratch, nullptr) ||
      !vorl_array_push(&track_billboards, &billboard)) {
    billboard_sort_scratch.count = scratch;
    return -1;
  }
  return track_billboards.count - 1;
}

// Returns the new index, or -1 when the array has no room. The statue is not entered in the object
// grid, so bikes pass through it until track_object_grid_insert or a rebuild is called.
int track_add_statue(float x, float y_offset, float z, float angle, const char *model, const char *texture,
                     const char *shape) {
  Statue statue = {};
  // Real yaw angles lie within pi, about 3.14, so values from 3.25 up are free to mark a statue
  // that faces the camera. The value stored is 2 to the power of angle, about 9.5 at the threshold
  // and so not zero.
  statue.facing = angle >= 3.25f ? powf(2.0f, angle) : 0.0f;
  if (model) statue.model = model_load(model);
  if (statue.model && texture) {
    statue.texture = texture_load(texture);
    if (shaders_active) {
      statue.normal_map = load_statue_map(texture, model, "_norm");
      statue.specular_map = load_statue_map(texture, model, "_spec");
    }
  }
  if (shape) {
    statue.shape = shape_instance_new(shape);
    // The statue is still added without its shape. The object grid then skips it, so it is drawn
    // but not collided with.
    if (!statue.shape) console_messagef("Warning: missing shape file %.900s", shape);
  }
  statue.x = x;
  statue.z = z;
  statue.y_offset = y_offset;
  statue.angle = angle;
  statue.y = ground_height(x, z) + y_offset;
  track_object_orientation(statue.rotation, x, z, angle);
  statue.last_contact_tick = 0;
  if (!vorl_array_push(&track_statues, &statue)) {
    // The shape copy never reached the array, so track_free would not find it and it must be
    // released here.
    free(statue.shape);
    return -1;
  }
  return track_statues.count - 1;
}

// To be called after the position, offset or angle of a statue, or the ground under it, has
// changed. The object grid is left alone, so a statue that moved to other cells also needs a
// rebuild.
void track_statue_reseat(Statue *statue) {
  statue->y = ground_height(statue->x, statue->z) + statue->y_offset;
  track_object_orientation(statue->rotation, statue->x, statue->z, statue->angle);
}

void track_read_billboards(void) {
  char *path = track_file_name("billboards");
  FileStream *in = fs_open(path, "rb");
  free(path);
  if (!in) return;
  float x, y, z, width, height;
  char text[1024], name[1026];
  int skipped = 0;
  while (fs_scanf(in, "[ %f %f %f ] %f %f %1023s ", &x, &y, &z, &width, &height, text) == 6) {
    // A refused texture name drops the whole billboard, without counting it as skipped for lack of
    // room.
    if (!track_texture_name_from_file(text, "billboards", name, sizeof name)) continue;
    // After the first failure no further adds are tried, only counted. The billboards kept are
    // thus an unbroken run from the start of the file, as the message below says.
    if (skipped || track_add_billboard(x, y, z, width, height, name) < 0) skipped++;
  }
  fs_close(in);
  if (skipped) {
    console_messagef("billboards: no room for the last %d, the first %d kept\n", skipped,
                     track_billboards.count - first_track_billboard);
  }
}

void track_read_statues(void) {
  char *path = track_file_name("statues");
  FileStream *in = fs_open(path, "rb");
  free(path);
  if (!in) return;
  float x, y, z, angle;
  char text[3][1024], names[3][1026];
  int skipped = 0;
  while (fs_scanf(in, "[ %f %f %f ] %f %1023s %1023s %1023s ", &x, &y, &z, &angle, text[0], text[1], text[2]) == 7) {
    // A refused name counts as none: the statue stands without it.
    const char *name[3];
    for (int i = 0; i < 3; i++) {
      const char *keep = i == 1 ? "!" : "";
      name[i] = or_null(text[i]) && fs_outside_name(text[i], keep, "statues", names[i], sizeof names[i]) ? names[i]
                                                                                                         : nullptr;
    }
    // As with billboards, one failed add ends the adding, so the statues kept are the first ones
    // in the file.
    if (skipped || track_add_statue(x, y, z, angle, name[0], name[1], name[2]) < 0) skipped++;
  }
  fs_close(in);
  if (skipped) {
    console_messagef("statues: no room for the last %d, the first %d kept\n", skipped,
                     track_statues.count - first_track_statue);
  }
}

int track_write_billboards(void) {
  char *path = track_file_name("billboards");
  FileStream *out = fs_open_replace(path);
  free(path);
  if (!out) {
    console_message("Can't open 'billboards'\n");
    return 0;
  }
  const Billboard *billboards = vorl_array_items<Billboard>(&track_billboards);
  // Particle and flagger billboards lie before this index and are made anew at each load.
  for (int i = first_track_billboard; i < track_billboards.count; i++) {
    const Billboard *b = &billboards[i];
    const char *name = b->texture ? texture_name(b->texture) : nullptr;
    if (!name) continue;
    // Writes the offset from the ground, not the absolute y, since the reader adds the ground
    // height again.
    fs_printf(out, "[%f %f %f] %f %f ", b->x, b->y_offset, b->z, b->width, b->height);
    // White is what a name without a prefix means on reading, so only other tints are written,
    // 255, 128, 0 as "#ff8000#".
    if (b->r == 255 && b->g == 255 && b->b == 255) {
      fs_printf(out, "%s\n", name);
    } else {
      fs_printf(out, "#%02x%02x%02x#%s\n", b->r, b->g, b->b, name);
    }
  }
  return fs_finish_replace(out);
}

int track_write_statues(void) {
  char *path = track_file_name("statues");
  FileStream *out = fs_open_replace(path);
  free(path);
  if (!out) {
    console_message("Can't open 'statues'\n");
    return 0;
  }
  const Statue *statues = vorl_array_items<Statue>(&track_statues);
  for (int i = first_track_statue; i < track_statues.count; i++) {
    const Statue *s = &statues[i];
    const char *model = s->model ? model_name(s->model) : nullptr;
    const char *texture = s->texture ? texture_name(s->texture) : nullptr;
    const char *shape = s->shape ? shape_name(s->shape) : nullptr;
    // Absent names are written as "null", because the reader needs all seven fields and stops at
    // the first line that lacks one.
    fs_printf(out, "[%f %f %f] %f %s %s %s\n", s->x, s->y_offset, s->z, s->angle, model ? model : "null",
              texture ? texture : "null", shape ? shape : "null");
  }
  return fs_finish_replace(out);
}

// Builds the rotation in one of three ways, chosen by the angle. From 3.25 up it is the identity,
// for statues facing the camera; down to -2 pi or below the object is turned but stays upright;
// anything between is turned and tilted onto the ground slope.
void track_object_orientation(float m[9], float x, float z, float angle) {
  if (angle >= 3.25f) {
    for (int i = 0; i < 9; i++) m[i] = (i % 4 == 0) ? 1.0f : 0.0f;
    return;
  }
  float row0[3] = {cosf(angle), 0, -sinf(angle)};
  float up[3] = {0, 1, 0};
  if (!(angle <= -6.283185307179586f)) {
    float h0 = terrain_height_at(terrain, x, z);
    float hx = terrain_height_at(terrain, x + 1, z);
    float hz = terrain_height_at(terrain, x, z + 1);
    // For large coordinates x + 1 is rounded, so the step really taken is measured instead of
    // assumed to be 1.
    float dx = (x + 1) - x, dz = (z + 1) - z;
    // The cross product of the two ground edges, along z and along x. Ground rising by 1 per unit
    // of x gives (-1, 1, 0), which becomes an up axis of about (-0.71, 0.71, 0).
    float n[3] = {-(hx - h0) * dz, dx * dz, -(hz - h0) * dx};
    float l = sqrtf(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // If the steps were rounded away to nothing the normal has no length, and up stays vertical
    // instead of being divided by zero.
    if (l > 0) {
      for (int i = 0; i < 3; i++) up[i] = n[i] / l;
    }
  }
  // row0 cross up gives the heading, laid along the slope. On level ground at angle 0, (1, 0, 0)
  // cross (0, 1, 0) is (0, 0, 1).
  float row2[3] = {row0[1] * up[2] - row0[2] * up[1], row0[2] * up[0] - row0[0] * up[2],
                   row0[0] * up[1] - row0[1] * up[0]};
  float l2 = sqrtf(row2[0] * row2[0] + row2[1] * row2[1] + row2[2] * row2[2]);
  for (int i = 0; i < 3; i++) row2[i] /= l2;
  // On a slope the level row0 is no longer at right angles to up, so it is computed again from the
  // other two axes. Without this the matrix would skew the object.
  row0[0] = up[1] * row2[2] - up[2] * row2[1];
  row0[1] = up[2] * row2[0] - up[0] * row2[2];
  row0[2] = up[0] * row2[1] - up[1] * row2[0];
  float l1 = sqrtf(up[0] * up[0] + up[1] * up[1] + up[2] * up[2]);
  for (int i = 0; i < 3; i++) up[i] /= l1;
  // Columns are the object's axes: the transpose of the rows built above.
  for (int i = 0; i < 3; i++) {
    m[i * 3 + 0] = row0[i];
    m[i * 3 + 1] = up[i];
    m[i * 3 + 2] = row2[i];
  }
}
