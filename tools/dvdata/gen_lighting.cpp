// A track's "lighting": the sun the shading was baked with, a haze and one
// lens flare along the sun (its glow is drawn with the sky): a halo on the
// sun and two rings on the line through the screen's centre. A track with a
// sky of its own names its faces.
#include <cstdio>
#include <string>

#include "tools/dvdata/generators.h"
#include "tools/dvdata/track_desc.h"

void gen_lighting(const TrackDesc &desc) {
  char text[2048];
  const float *s = desc.sun_vector, *c = desc.sun_color, *a = desc.ambient, *g = desc.global_ambient;
  const float *fog = desc.fog_color;
  const char *f = desc.folder;
  snprintf(text, sizeof text,
           "sun_vector [ %.3f %.3f %.3f ]\n"
           "sun_color [ %.3f %.3f %.3f ]\n"
           "ambient [ %.3f %.3f %.3f ]\n"
           "global_ambient [ %g %g %g ]\n"
           "fog [ %g %g %g ] %g\n"
           "near_plane 0.25\n"
           "far_plane %g\n"
           "flare_element [ 0 1 ] [ 1 0.95 0.8 ] 0.35 @%s/flare.ppm\n"
           "flare_element [ 0 -0.4 ] [ 0.6 0.7 1 ] 0.12 @%s/flare.ppm\n"
           "flare_element [ 0 -1 ] [ 0.5 0.8 0.6 ] 0.2 @%s/flare.ppm\n"
           "flare_vector [ %.3f %.3f %.3f ]\n",
           s[0], s[1], s[2], c[0], c[1], c[2], a[0], a[1], a[2], g[0], g[1], g[2], fog[0], fog[1], fog[2],
           desc.fog_density, desc.far_plane, f, f, f, s[0], s[1], s[2]);
  std::string lighting = text;
  if (desc.sky.own) {
    for (const char *face : {"n", "e", "s", "w", "u", "env"}) {
      lighting += std::string("sky_") + face + " @" + f + "/sky-" + face + ".ppm\n";
    }
  }
  data_write(std::string(f) + "/lighting", lighting);
}
