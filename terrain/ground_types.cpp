// Ground-type tables: the "tileinfo" keyword file, the older "texturelist",
// and the transition codes derived from the texture file names.
#include "terrain/ground_types.h"

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/alloc.h"
#include "core/console.h"
#include "core/fs.h"
#include "core/fs_scanf.h"
#include "core/vec.h"
#include "gfx/texture.h"
#include "terrain/terrain.h"

namespace {

// 2^-20: the smallest curve key, so that a key never ends the curve early.
const float MIN_KEY = 9.5367431640625e-7f;

// Texture file names kept between reading the table and the transition codes.
char *type_names[TERRAIN_MAX_GROUND_TYPES];

// The ground type the lines read so far describe, kept apart from the terrain until store_type
// copies it into row tile_count. The three *_given counts tell how many curve points or roost
// slots the lines have filled, and also where the next one goes, so a given point overwrites a
// default in place.
struct WorkingType {
  int texture;
  uint8_t *pixels;
  int width;
  int height;
  char name[1024];
  float friction_value[TERRAIN_CURVE_POINTS];
  float friction_speed[TERRAIN_CURVE_POINTS];
  int friction_given;
  RollResist roll_resist[TERRAIN_CURVE_POINTS];
  float roll_speed[TERRAIN_CURVE_POINTS];
  int roll_given;
  RoostEmitter roost[TERRAIN_ROOST_SLOTS];
  int roost_given;
  float erosion[TERRAIN_EROSION_PARAMETERS];
};

RoostEmitter default_emitter(int kind) {
  RoostEmitter e;
  e.kind = kind;
  e.texture = texture_load("@roost.png");
  e.count = 10.0f;
  e.dig = 1.0f;
  e.slip_threshold = 4.0f;
  e.slow_angle = (float)HALF_PI;
  e.fast_angle = (float)SIXTEENTH_PI;
  e.slow_speed = 0.0f;
  e.fast_speed = 64.0f;
  e.size = 0.25f;
  e.grow = 4.0f;
  e.drag = 0.5f;
  e.vscale = 1.0f;
  e.randomize = 15.0f;
  e.r = e.g = e.b = e.a = 255;
  e.fade_r = e.fade_g = e.fade_b = 0;
  e.fade_a = -2;
  return e;
}

// Puts w back to a type that no line has described. Key 0 marks an unused curve point, so the
// default friction is a curve of one point, 1.0 at key 1. The caller picks the kind of the first
// roost slot: 0 for tileinfo, where a roost line sets it later, and 1 for a texturelist, which has
// no roost lines.
void set_defaults(WorkingType *w, int first_roost_kind) {
  w->texture = 0;
  w->pixels = nullptr;
  w->width = w->height = 0;
  w->name[0] = 0;
  for (int i = 0; i < TERRAIN_CURVE_POINTS; i++) {
    w->friction_value[i] = 1.0f;
    w->friction_speed[i] = i == 0 ? 1.0f : 0.0f;
    w->roll_resist[i] = RollResist{5.0f, 15.0f};
    w->roll_speed[i] = i == 0 ? 1.0f : 0.0f;
  }
  w->friction_given = w->roll_given = w->roost_given = 0;
  for (int i = 0; i < TERRAIN_ROOST_SLOTS; i++) w->roost[i] = default_emitter(i == 0 ? first_roost_kind : 0);
  // In the order of EROSION_KEYWORDS, since parse_line uses one index for both: index 5 is
  // erode_max_slope, 0.25 by default.
  const float erosion[TERRAIN_EROSION_PARAMETERS] = {1.0f, 50.0f, 150.0f, 2.0f, 4.0f, 0.25f, 10.0f, 15.0f};
  memcpy(w->erosion, erosion, sizeof erosion);
}

// The name is the file's own text: a refused one leaves the type without a
// texture, as a missing file would.
void load_texture(Terrain *t, WorkingType *w, const char *text, const char *source) {
  char name[sizeof w->name];
  if (!fs_outside_name(text, "!", source, name, sizeof name)) return;
  snprintf(w->name, sizeof w->name, "%s", name);
  // Method 1 keeps the pixels in main memory, the others a texture id, so render_method must be
  // settled before a table is read.
  if (t->render_method == 1) {
    if (!image_load(name, &w->pixels, &w->width, &w->height)) {
      w->pixels = nullptr;
      w->width = w->height = 0;
    }
  } else {
    w->texture = texture_load(name);
  }
}

// The points given so far, in key order; points not given stay behind.
template <typename Value>
void sort_points(float *key, Value *value, int given) {
  // The points not given hold key 0 and would sort to the front, so they must stay out of it. Keys
  // 30 and 10 with two given become 10 and 30, and the values move along with their keys.
  for (int i = 0; i < given; i++) {
    for (int j = i + 1; j < given; j++) {
      if (key[j] < key[i]) {
        float k = key[i];
        key[i] = key[j];
        key[j] = k;
        Value v = value[i];
        value[i] = value[j];
        value[j] = v;
      }
    }
  }
}

// The part of a texture name after the last '/', a leading '@' skipped.
char *file_name_of(const char *name) {
  // "@tracks/hill/dirt.png" gives "dirt.png". The result is a fresh copy that the caller must
  // free.
  if (name[0] == '@') name++;
  const char *slash = strrchr(name, '/');
  return xstrdup(slash ? slash + 1 : name);
}

// Appends w as the next row. It does not check for room: both readers test tile_count against
// TERRAIN_MAX_GROUND_TYPES before they read a line, and one line stores at most one type.
void store_type(Terrain *t, WorkingType *w) {
  int g = t->tile_count;
  sort_points(w->friction_speed, w->friction_value, w->friction_given);
  sort_points(w->roll_speed, w->roll_resist, w->roll_given);
  t->tile_textures[g] = w->texture;
  t->tile_pixels[g] = w->pixels;
  t->tile_width[g] = w->width;
  t->tile_height[g] = w->height;
  memcpy(t->friction_value[g], w->friction_value, sizeof w->friction_value);
  memcpy(t->friction_speed[g], w->friction_speed, sizeof w->friction_speed);
  memcpy(t->roll_resist[g], w->roll_resist, sizeof w->roll_resist);
  memcpy(t->roll_speed[g], w->roll_speed, sizeof w->roll_speed);
  memcpy(t->roost_emitters[g], w->roost, sizeof w->roost);
  memcpy(t->erosion[g], w->erosion, sizeof w->erosion);
  // A name is still here when an earlier table was read without terrain_compute_transitions
  // running after it. A type without a texture gets a null name, which find_stem skips.
  free(type_names[g]);
  type_names[g] = w->name[0] ? file_name_of(w->name) : nullptr;
  t->tile_count = g + 1;
}

// A byte field from a number: truncated toward zero, low 8 bits kept. The
// conversion goes through a clamped wide integer so no value is undefined.
int low_byte(double v) {
  // NaN alone differs from itself; it passes through the clamp below unchanged, so it has to be
  // caught first.
  if (!(v == v)) return 0;
  v = v > 1e15 ? 1e15 : v < -1e15 ? -1e15 : v;
  // Values outside 0 to 255 wrap: 300 gives 44 and -2 gives 254.
  return (int)((long long)v & 0xFF);
}

// Links a roost keyword to the byte offset of its field. FLOAT_FIELDS are written as a float and
// COLOUR_FIELDS as one byte, so a field must stand in the table that fits its type. The '='
// belongs to the key: it keeps "r=" apart from "randomize=", and so the order of the entries does
// not matter.
struct RoostField {
  const char *key;
  size_t offset;
};

const RoostField FLOAT_FIELDS[] = {
    {"count=", offsetof(RoostEmitter, count)},
    {"dig=", offsetof(RoostEmitter, dig)},
    {"slip_threshold=", offsetof(RoostEmitter, slip_threshold)},
    {"slow_angle=", offsetof(RoostEmitter, slow_angle)},
    {"fast_angle=", offsetof(RoostEmitter, fast_angle)},
    {"slow_speed=", offsetof(RoostEmitter, slow_speed)},
    {"fast_speed=", offsetof(RoostEmitter, fast_speed)},
    {"size=", offsetof(RoostEmitter, size)},
    {"grow=", offsetof(RoostEmitter, grow)},
    {"drag=", offsetof(RoostEmitter, drag)},
    {"vscale=", offsetof(RoostEmitter, vscale)},
    {"randomize=", offsetof(RoostEmitter, randomize)},
};
const RoostField COLOUR_FIELDS[] = {
    {"r=", offsetof(RoostEmitter, r)},           {"g=", offsetof(RoostEmitter, g)},
    {"b=", offsetof(RoostEmitter, b)},           {"a=", offsetof(RoostEmitter, a)},
    {"fade_r=", offsetof(RoostEmitter, fade_r)}, {"fade_g=", offsetof(RoostEmitter, fade_g)},
    {"fade_b=", offsetof(RoostEmitter, fade_b)}, {"fade_a=", offsetof(RoostEmitter, fade_a)},
};

bool starts_with(const char *text, const char *prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

// Converts the rest of a token; reports the key when nothing converts. A
// number that is no finite float is as bad as none: roost sizes and speeds
// feed the particles every step.
double token_number(const char *rest, const char *key) {
  char *end;
  double v = strtod(rest, &end);
  // Negated so that NaN, for which the comparison is false, is refused too. The caller stores the
  // returned 0, so a bad number replaces the default rather than leaving it.
  if (end == rest || !(fabs(v) <= FLT_MAX)) {
    int key_length = (int)strlen(key) - 1;  // without the '='
    console_messagef("tileinfo warning: bad %.*s\n", key_length, key);
    return 0;
  }
  return v;
}

void roost_token(RoostEmitter *e, const char *token) {
  if (starts_with(token, "texture=")) {
    char name[1024];
    e->texture = fs_outside_name(token + 8, "!", "tileinfo", name, sizeof name) ? texture_load(name) : 0;
    return;
  }
  if (starts_with(token, "splash=")) {
    // parse_roost has already set kind 1; a nonzero number turns it into 2. Zero, or text that is
    // no number, leaves it as it was.
    if (strtod(token + 7, nullptr) != 0) e->kind = 2;
    return;
  }
  for (const RoostField &f : FLOAT_FIELDS) {
    if (!starts_with(token, f.key)) continue;
    *(float *)((char *)e + f.offset) = (float)token_number(token + strlen(f.key), f.key);
    return;
  }
  for (const RoostField &f : COLOUR_FIELDS) {
    if (!starts_with(token, f.key)) continue;
    double v = token_number(token + strlen(f.key), f.key);
    // Fades are given per second and kept per simulation step.
    if (starts_with(f.key, "fade_")) v *= 1.0 / 128;
    *((uint8_t *)e + f.offset) = (uint8_t)low_byte(v);
    return;
  }
  console_messagef("tileinfo warning: unknown roost parameter '%.40s'\n", token);
}

// Claims the next roost slot, then splits the argument at white space and hands each token to
// roost_token. The slot starts from the values of default_emitter, so a line needs to name just
// what differs.
void parse_roost(WorkingType *w, const char *argument) {
  if (w->roost_given >= TERRAIN_ROOST_SLOTS) {
    console_message("tileinfo warning: too many roost types\n");
    return;
  }
  RoostEmitter *e = &w->roost[w->roost_given++];
  e->kind = 1;
  char token[1024];
  const char *p = argument;
  while (*p) {
    while (*p && strchr(" \f\n\r\t\b", *p)) p++;
    if (!*p) break;
    size_t length = 0;
    // strchr also finds the terminating zero, so *p has to be tested first or the loop would run
    // past the end.
    while (*p && !strchr(" \f\n\r\t\b", *p)) {
      // Quotes are dropped and the white space between them is kept, even when they open in the
      // middle of a token: texture="wet dirt.png" arrives as texture=wet dirt.png. Without a
      // closing quote the token runs to the end of the line.
      if (*p == '"') {
        for (p++; *p && *p != '"'; p++) {
          // Characters that do not fit are skipped while p still moves on; the last byte stays
          // free for the terminating zero.
          if (length < sizeof token - 1) token[length++] = *p;
        }
        if (*p == '"') p++;
        continue;
      }
      if (length < sizeof token - 1) token[length++] = *p;
      p++;
    }
    token[length] = 0;
    roost_token(e, token);
  }
}

const char *const EROSION_KEYWORDS[TERRAIN_EROSION_PARAMETERS] = {
    "erode_depth",  "erode_lower",     "erode_upper",     "erode_displacement",
    "erode_radius", "erode_max_slope", "erode_off_speed", "erode_on_speed",
};

// Cuts the line in place: keyword and argument are zero-terminated pieces of the caller's buffer.
// The argument keeps its inner spaces, so a texture name may contain them.
void parse_line(Terrain *t, WorkingType *w, char *line) {
  while (*line == ' ' || *line == '\t' || *line == '\r' || *line == '\n') line++;
  if (!*line) return;
  char *keyword = line;
  while (*line && !strchr(" \t\r\n", *line)) line++;
  if (*line) *line++ = 0;
  while (*line == ' ' || *line == '\t') line++;
  char *argument = line;
  argument[strcspn(argument, "\r\n")] = 0;

  // "addtile" closes a type: the lines before it describe the type, and w starts afresh for the
  // next one. Lines after the last addtile are therefore not stored.
  if (strcmp(keyword, "addtile") == 0) {
    store_type(t, w);
    set_defaults(w, 0);
  } else if (strcmp(keyword, "texture") == 0) {
    load_texture(t, w, argument, "tileinfo");
  } else if (strcmp(keyword, "friction") == 0) {
    float value, speed;
    if (w->friction_given >= TERRAIN_CURVE_POINTS) {
      console_message("tileinfo warning: too many friction points\n");
    } else if (fs_sscanf(argument, "%f %f", &value, &speed) < 2) {
      console_message("tileinfo warning: bad friction parameters\n");
    } else {
      // "friction -0.5 0" is kept as 0 at MIN_KEY. NaN fails both comparisons and so ends at the
      // same limits.
      w->friction_value[w->friction_given] = value > 0 ? value : 0;
      w->friction_speed[w->friction_given] = speed > MIN_KEY ? speed : MIN_KEY;
      w->friction_given++;
    }
  } else if (strcmp(keyword, "roll_resist") == 0) {
    float a, b, speed;
    if (w->roll_given >= TERRAIN_CURVE_POINTS) {
      console_message("tileinfo warning: too many roll_resist points\n");
    } else if (fs_sscanf(argument, "%f %f %f", &a, &b, &speed) < 3) {
      console_message("tileinfo warning: bad roll_resist parameters\n");
    } else {
      w->roll_resist[w->roll_given] = RollResist{a >= 0 ? a : 0, b >= 0 ? b : 0};
      w->roll_speed[w->roll_given] = speed > MIN_KEY ? speed : MIN_KEY;
      w->roll_given++;
    }
  } else if (strcmp(keyword, "roost") == 0) {
    parse_roost(w, argument);
  } else {
    for (int i = 0; i < TERRAIN_EROSION_PARAMETERS; i++) {
      if (strcmp(keyword, EROSION_KEYWORDS[i]) != 0) continue;
      float value;
      if (fs_sscanf(argument, "%f", &value) == 1) {
        w->erosion[i] = value;
      } else {
        console_messagef("tileinfo warning: bad %s\n", EROSION_KEYWORDS[i]);
      }
      return;
    }
    console_messagef("tileinfo warning: Unknown identifier '%.950s'\n", keyword);
  }
}

// Text of a name up to its first '.'.
size_t stem_length(const char *name) { return strcspn(name, "."); }

// Index of the first name whose stem equals the text, or -1. The lengths are compared as well, so
// "dirt" does not match "dirt2.png".
int find_stem(const char *text, size_t length, const char *const *names, int count) {
  for (int i = 0; i < count; i++) {
    if (names[i] && stem_length(names[i]) == length && strncmp(names[i], text, length) == 0) return i;
  }
  return -1;
}

}  // namespace

// The working type is static and keeps what the previous call left in it, so the defaults must be
// set before the first line. Reading stops once the table is full, whatever lines remain.
void terrain_parse_tileinfo(Terrain *t, FileStream *stream) {
  static WorkingType w;
  set_defaults(&w, 0);
  t->tile_count = 0;
  char line[1024];
  while (t->tile_count < TERRAIN_MAX_GROUND_TYPES && fs_gets(stream, line, sizeof line)) parse_line(t, &w, line);
}

void terrain_read_texturelist(Terrain *t, FileStream *stream) {
  static WorkingType w;
  t->tile_count = 0;
  char line[1023];
  while (t->tile_count < TERRAIN_MAX_GROUND_TYPES && fs_gets(stream, line, sizeof line)) {
    size_t length = strlen(line);
    if (length > 0 && line[length - 1] == '\n') line[--length] = 0;
    if (strspn(line, " \t\r\n\f\v") == length) continue;
    set_defaults(&w, 1);
    float friction = 1.0f, a = 5.0f, b = 15.0f;
    int used = 0;
    const char *name = line;
    // "0.8 4 12 dirt.png" gives three numbers and the name "dirt.png". %n is not counted in the
    // result, hence the 3, and used tells where the name begins.
    if (fs_sscanf(line, "%f %f %f %n", &friction, &a, &b, &used) == 3 && used > 0) {
      name = line + used;
    } else {
      // A line such as "2 hills.png" converts its first number before it fails, so the values must
      // be put back; the whole line is then the name.
      friction = 1.0f, a = 5.0f, b = 15.0f;
    }
    // The values are the same at every point, while the keys stay at the default single point. The
    // given counts remain 0, so store_type sorts nothing.
    for (int i = 0; i < TERRAIN_CURVE_POINTS; i++) {
      w.friction_value[i] = friction;
      w.roll_resist[i] = RollResist{a, b};
    }
    char full[1025];
    snprintf(full, sizeof full, "@%s", name);
    load_texture(t, &w, full, "texturelist");
    store_type(t, &w);
  }
}

// Must run after a reader, while type_names is filled. A type whose name gives no code, for either
// negative result, stands for itself on both sides: type 3 gets 3 << 16 | 3 << 8.
void terrain_compute_transitions(Terrain *t) {
  for (int g = 0; g < t->tile_count; g++) {
    int code = type_names[g] ? terrain_parse_transition_name(type_names[g], type_names, t->tile_count) : -1;
    t->tile_transition[g] = code >= 0 ? code : (g << 16 | g << 8);
  }
  // Goes through all slots, not just the stored types, so the next table starts without old names.
  for (char *&name : type_names) {
    free(name);
    name = nullptr;
  }
}

// With "dirt.png" as type 0 and "grass.png" as type 2, "dirt-grass-0110.png" gives 0 << 16 | 2 <<
// 8 | 6, which is 518.
int terrain_parse_transition_name(const char *name, const char *const *names, int count) {
  const char *dash = strchr(name, '-');
  if (!dash) return -1;
  int a = find_stem(name, (size_t)(dash - name), names, count);
  if (a < 0) return -1;
  const char *second = dash + 1;
  // "dirt-alt2.png" names no second type, so the first one fills both places. The digit is
  // required so that a type whose name merely begins with "alt" is still looked up.
  if (starts_with(second, "alt") && second[3] >= '0' && second[3] <= '9') return a << 16 | a << 8;
  // The second type's name ends at the next '-' or where the extension starts.
  size_t length = strcspn(second, "-.");
  int b = find_stem(second, length, names, count);
  if (b < 0) return -256;
  int code = a << 16 | b << 8;
  if (second[length] == '-') {
    const char *digits = second + length + 1;
    int mask = 0;
    for (int i = 0; i < 4; i++) {
      // The end of the text is neither '0' nor '1', so a short mask stops here without reading on.
      // The pair is then returned with mask 0 and not as a failure.
      if (digits[i] != '0' && digits[i] != '1') return code;
      mask = mask << 1 | (digits[i] - '0');
    }
    code |= mask;
  }
  return code;
}
