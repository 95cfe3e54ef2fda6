// The player's drawing settings as the renderer reads them. The settings
// layer above copies its records here before each frame.
#pragma once

struct RenderSettings {
  float fov;                  // degrees
  float first_person_height;  // 0..1
  float first_person_angle;   // degrees
  int hide_rider;             // "Hide 1st Person Rider"
  float ghost_fade_distance;  // feet
  int lens_flare;
  float model_detail;
  int billboard_optimize_lookahead;
  int print_orientation;
  float third_person_distance;  // feet
  float third_person_height;
  int rigid_camera;  // "Rigid 3rd person camera"
};

extern RenderSettings render_settings;
