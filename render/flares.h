// Lens flares: each flare is seen when its point of the picture is near
// white and not hidden behind something nearer, and fades at the edges.
#pragma once

struct LensFlare;

// What the frame holds at a window pixel: colour bytes and window depth.
struct FlarePixel {
  unsigned char rgb[3];
  float depth;
};
typedef void (*FlarePixelReader)(int x, int y, FlarePixel *pixel);

// The view the test works in.
struct FlareView {
  float eye[3];
  float rotation[9];  // columns right, up, back
  float half_width, half_height;
  int width, height;  // window pixels
  float near_plane, far_plane;
};

// 0..1 from the depth buffer's 0..1; 0 when the planes coincide.
float render_linear_depth(float depth, float near_plane, float far_plane);
// Sets the flare's screen position and returns its visibility.
float render_flare_visibility(LensFlare *flare, const FlareView *view, FlarePixelReader read);
void render_draw_flares(const float eye[3], const float rotation[9]);
