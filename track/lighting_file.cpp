// The "lighting" file: sun, ambient light, sky faces, lens flares, fog and the
// clip planes.
#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/console.h"
#include "core/fs.h"
#include "core/fs_scanf.h"
#include "gfx/model.h"
#include "gfx/texture.h"
#include "track/track.h"

namespace {

const TrackLighting kDefaultLighting = {
    {1, 1, 1}, {1, 1, 1}, {0.5f, 0.5f, 0.5f}, {0.2f, 0.2f, 0.2f}, 0.25f, 5000.0f, 0,
};

// These two tables and sky_textures share one index, so their order must stay the same.
const char *const kSkyKeywords[6] = {"sky_n", "sky_e", "sky_s", "sky_w", "sky_u", "sky_env"};
const char *const kSkyDefaults[6] = {"@sky-n.ppm", "@sky-e.ppm", "@sky-s.ppm",
                                     "@sky-w.ppm", "@sky-u.ppm", "@sky-env.ppm"};

// Gives an empty flare whose elements are white at scale 1. It is needed before the first line and
// again after each finished flare, as apply_line gathers elements into the same one.
void fresh_flare(LensFlare *flare) {
  *flare = LensFlare{};
  flare->is_direction = 1;
  for (int i = 0; i < LENS_FLARE_ELEMENTS; i++) {
    flare->colors[i][0] = flare->colors[i][1] = flare->colors[i][2] = 1;
    flare->scales[i] = 1;
  }
}

// The formatted reader stores the values up to the first that is missing or
// not finite as a float: an infinity or NaN would only turn the light or the
// fog into NaN.
void read_vector(const char *text, float v[3]) { fs_sscanf(text, " [ %f %f %f ] ", &v[0], &v[1], &v[2]); }

// A texture named by the file itself; a refused name loads nothing.
int load_named_texture(const char *text) {
  char name[1026];
  // A result of 0 leaves a sky face open for its default picture, which track_read_lighting fills
  // in after the last line.
  return fs_outside_name(text, "!", "lighting", name, sizeof name) ? texture_load(name) : 0;
}

// A flare's position line closes it: the elements gathered so far go with it, and the next flare
// starts empty. Elements must therefore stand before their position line, and those after the last
// position line are never stored.
void finish_flare(LensFlare *flare, const char *text, int is_direction) {
  read_vector(text, flare->position);
  flare->is_direction = is_direction;
  vorl_array_push(&lens_flares, flare);
  fresh_flare(flare);
}

// 0 when the keyword is unknown.
int apply_line(const char *keyword, const char *text, LensFlare *flare) {
  TrackLighting *l = &track_lighting;
  if (strcmp(keyword, "sun_vector") == 0) {
    read_vector(text, l->sun_vector);
  } else if (strcmp(keyword, "sun_color") == 0) {
    read_vector(text, l->sun_color);
  } else if (strcmp(keyword, "ambient") == 0) {
    read_vector(text, l->ambient);
  } else if (strcmp(keyword, "global_ambient") == 0) {
    read_vector(text, l->global_ambient);
  } else if (strcmp(keyword, "flare_element") == 0) {
    float v[6];
    char name[1024];
    // An element counts only when all seven values are read and a slot is free. Otherwise the line
    // changes nothing, yet still passes as known, so reading goes on.
    if (fs_sscanf(text, " [ %f %f ] [ %f %f %f ] %f %1023s", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], name) == 7 &&
        flare->count < LENS_FLARE_ELEMENTS) {
      int i = flare->count++;
      flare->elements[i][0] = v[0];
      flare->elements[i][1] = v[1];
      flare->colors[i][0] = v[2];
      flare->colors[i][1] = v[3];
      flare->colors[i][2] = v[4];
      flare->scales[i] = v[5];
      flare->textures[i] = load_named_texture(name);
    }
  } else if (strcmp(keyword, "flare_point") == 0) {
    finish_flare(flare, text, 0);
  } else if (strcmp(keyword, "flare_vector") == 0) {
    finish_flare(flare, text, 1);
  } else if (strcmp(keyword, "fog") == 0) {
    // Read into a copy first, so an incomplete fog line leaves colour and density alone, while
    // read_vector keeps whatever numbers it got.
    float v[4];
    if (fs_sscanf(text, " [ %f %f %f ] %f ", &v[0], &v[1], &v[2], &v[3]) == 4) {
      fog_color[0] = v[0];
      fog_color[1] = v[1];
      fog_color[2] = v[2];
      fog_density = v[3];
    }
  } else if (strcmp(keyword, "dynamic_lighting") == 0) {
    // Text without a number reads as 0, which turns it off.
    l->dynamic_lighting = atoi(text) > 0 ? 1 : 0;
  } else if (strcmp(keyword, "near_plane") == 0) {
    // A missing number keeps the default. The range of both planes is put right only after the
    // whole file is read, so their order in the file does not matter.
    fs_sscanf(text, "%f", &l->near_plane);
  } else if (strcmp(keyword, "far_plane") == 0) {
    fs_sscanf(text, "%f", &l->far_plane);
  } else {
    for (int i = 0; i < 6; i++) {
      if (strcmp(keyword, kSkyKeywords[i]) == 0) {
        sky_textures[i] = load_named_texture(text);
        return 1;
      }
    }
    return 0;
  }
  return 1;
}

}  // namespace

void track_read_lighting(void) {
  track_lighting = kDefaultLighting;
  vorl_array_free(&lens_flares);
  vorl_array_create(&lens_flares, sizeof(LensFlare), 16);
  memset(sky_textures, 0, sizeof sky_textures);
  // At density 0 the exponential fog factor is 1 at every distance, so a track that sets no fog
  // shows none, whatever colour remains.
  fog_density = 0;

  char *path = track_file_name("lighting");
  FileStream *in = fs_open(path, "rb");
  free(path);
  if (!in) return;

  LensFlare flare;
  fresh_flare(&flare);
  char line[1024];
  while (fs_gets(in, line, sizeof line)) {
    char *p = line;
    while (*p == ' ' || *p == '\t') p++;
    if (*p == 0 || *p == '\n' || *p == '\r') continue;
    char *keyword = p;
    while (*p && *p != ' ' && *p != '\t' && *p != '\n') p++;
    // A keyword with nothing after it gets an empty text, as p is then set to the closing zero.
    char *text = p;
    // The line is cut in place: "fog [ 1 1 1 ] 0.01" becomes the keyword "fog" and the text "[ 1 1
    // 1 ] 0.01".
    if (*p && *p != '\n') {
      *p = 0;
      text = p + 1;
      while (*text == ' ' || *text == '\t') text++;
    } else {
      *p = 0;
    }
    char *newline = strchr(text, '\n');
    if (newline) *newline = 0;
    if (!apply_line(keyword, text, &flare)) {
      console_messagef("Error reading lighting: Unknown identifier '%.950s'\n", keyword);
      // An unknown keyword ends the reading, but the lines before it keep their effect and the
      // steps below still run.
      break;
    }
  }

  TrackLighting *l = &track_lighting;
  const float min_near = 1.0f / 1024;
  // The near plane is settled first because the far plane is measured against it. A near of 2
  // becomes 0.875, and a far of 0.5 is then raised to 0.875. The negated comparisons would also
  // catch a NaN.
  if (!(l->near_plane >= min_near)) l->near_plane = min_near;
  if (l->near_plane > 0.875f) l->near_plane = 0.875f;
  if (!(l->far_plane >= l->near_plane)) {
    l->far_plane = l->near_plane;
  } else if (l->far_plane > 1048576.0f) {
    l->far_plane = 1048576.0f;
  }
  float *v = l->sun_vector;
  float length = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // Scales the sun vector to length 1: (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8). A zero
  // vector, or one whose squares overflow, stays as it is, since dividing would give NaN or lose
  // the direction.
  if (length > 0 && std::isfinite(length)) {
    for (int i = 0; i < 3; i++) v[i] /= length;
  }
  fs_close(in);
  model_set_scene_ambient(l->global_ambient, l->ambient);

  for (int i = 0; i < 6; i++) {
    if (!sky_textures[i]) sky_textures[i] = texture_load(kSkyDefaults[i]);
  }
  // Fog is GL state, so it is set only once GL can be called; fog_density and fog_color hold the
  // values either way.
  if (texture_gl_ready()) {
    glFogi(GL_FOG_MODE, GL_EXP);
    glFogf(GL_FOG_DENSITY, fog_density);
    glFogfv(GL_FOG_COLOR, fog_color);
  }
}
