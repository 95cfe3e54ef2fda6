// The track's light as the terrain bakes it. The track folder loader fills
// it before it loads the terrain.
#pragma once

struct TrackLighting {
  float sun_vector[3];
  float sun_color[3];
  float ambient[3];
  float global_ambient[3];
  float near_plane;
  float far_plane;
  int dynamic_lighting;
};

extern TrackLighting track_lighting;
