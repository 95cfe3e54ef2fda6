// Rabbithill's "lighting": the sun the shading was baked with, a light haze
// and one lens flare along the sun (its glow is drawn with the sky): a
// halo on the sun and two rings on the line through the screen's centre.
#include <cstdio>
#include <string>

#include "tools/dvdata/generators.h"
#include "tools/dvdata/rabbithill_layout.h"
#include "tools/dvdata/track_art.h"

void gen_lighting(void) {
  char text[1024];
  const float *s = RABBITHILL_SUN_VECTOR, *c = RABBITHILL_SUN_COLOR, *a = RABBITHILL_AMBIENT;
  snprintf(text, sizeof text,
           "sun_vector [ %.3f %.3f %.3f ]\n"
           "sun_color [ %.3f %.3f %.3f ]\n"
           "ambient [ %.3f %.3f %.3f ]\n"
           "global_ambient [ 0.2 0.2 0.22 ]\n"
           "fog [ 0.72 0.8 0.88 ] 0.0006\n"
           "near_plane 0.25\n"
           "far_plane 6000\n"
           "flare_element [ 0 1 ] [ 1 0.95 0.8 ] 0.35 @rabbithill/flare.ppm\n"
           "flare_element [ 0 -0.4 ] [ 0.6 0.7 1 ] 0.12 @rabbithill/flare.ppm\n"
           "flare_element [ 0 -1 ] [ 0.5 0.8 0.6 ] 0.2 @rabbithill/flare.ppm\n"
           "flare_vector [ %.3f %.3f %.3f ]\n",
           s[0], s[1], s[2], c[0], c[1], c[2], a[0], a[1], a[2], s[0], s[1], s[2]);
  data_write("rabbithill/lighting", text);
}
