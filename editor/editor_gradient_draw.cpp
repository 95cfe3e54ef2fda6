// The gradients on the map and the profile of the one being edited, drawn
// with distance along +x from its start and height up the window.
#include <GL/gl.h>

#include <cmath>

#include "core/vec.h"
#include "editor/editor.h"
#include "editor/editor_view.h"

namespace {

constexpr float kFaint = 0.25f;
constexpr float kFainter = 0.0625f;
// The profile's panel of heights 0..100 and its grid steps.
constexpr float kProfileTop = 100;
constexpr float kGridStep = 10;
constexpr float kFineGridStep = 2.5f;
// Curved segments are drawn as straight pieces this long.
constexpr float kCurveSampleStep = 0.25f;
// Half-length of the cross at a gradient's start, in pick radii.
constexpr float kCrossReach = 4;
// How far a point's rings reach from it, in marker sizes: the half marker
// of their radius and half the wider ring.
constexpr float kRingReach = 0.5f + 0.375f / 2;
// Profiles come from edinfo files too: no grid or curve gets more lines than
// this, so a huge distance never stalls the frame.
constexpr int kMaxProfileLines = 4096;

// Steps of size step from first that stay at or below last, capped.
int steps_within(float first, float last, float step) {
  float count = floorf((last - first) / step) + 1;
  return count >= 0 ? (int)clamp_nan_low(count, 0.0f, (float)kMaxProfileLines) : 0;
}

const Gradient *gradient_at(int index) {
  if (index < 0 || index >= editor_state.gradients.count) return nullptr;
  return &vorl_array_items<Gradient>(&editor_state.gradients)[index];
}

float gradient_length(const Gradient *g) {
  float dx = g->end_x - g->start_x, dz = g->end_z - g->start_z;
  return sqrtf(dx * dx + dz * dz);
}

void line(float x0, float z0, float x1, float z1) {
  glBegin(GL_LINES);
  glVertex3f(x0, 0, z0);
  glVertex3f(x1, 0, z1);
  glEnd();
}

// In the profile frame: distance t along +x, height h along -z.
void profile_vertex(float t, float h) { glVertex3f(t, 0, -h); }

void profile_grid(float first, float last, float step, float alpha) {
  glColor4f(0, 0, 0, alpha);
  glBegin(GL_LINES);
  for (int k = 0, n = steps_within(0, kProfileTop, step); k < n; k++) {
    profile_vertex(first, (float)k * step);
    profile_vertex(last, (float)k * step);
  }
  for (int k = 0, n = steps_within(first, last, step); k < n; k++) {
    profile_vertex(first + (float)k * step, 0);
    profile_vertex(first + (float)k * step, kProfileTop);
  }
  glEnd();
}

bool curved(const uint8_t *types, int i, int n) { return types[i] == EDITOR_SEGMENT_CURVE && i + 1 < n; }

// Whether the box from (x0, z0) to (x1, z1), either way round, grown by
// reach, meets the view.
bool meets_view(const EditorViewBox *view, float x0, float z0, float x1, float z1, float reach) {
  return fminf(x0, x1) - reach <= view->max_x && fmaxf(x0, x1) + reach >= view->min_x &&
         fminf(z0, z1) - reach <= view->max_z && fmaxf(z0, z1) + reach >= view->min_z;
}

// Of items 0..count-1, in order, those in view up to cap, and kept wherever
// it lies; once the cap is reached nothing more is looked at but kept.
template <typename InView>
int bounded_in_view(int count, int kept, int cap, InView in_view, int *drawn) {
  int n = 0, i = 0;
  for (; i < count && n < cap; i++) {
    if (i == kept || in_view(i)) drawn[n++] = i;
  }
  if (kept >= i && kept < count) drawn[n++] = kept;
  return n;
}

}  // namespace

void editor_profile_outline(const GradientPoint *p, const uint8_t *types, int n, void (*vertex)(float t, float h)) {
  if (n < 1) return;
  // The sample step grows with the curves' whole length, not just each one's.
  double curved_length = 0;
  for (int i = 0; i < n; i++) {
    if (curved(types, i, n)) curved_length += clamp_nan_low((double)p[i + 1].t - p[i].t, 0.0, 1e30);
  }
  float step = (float)fmax(kCurveSampleStep, curved_length / (double)EDITOR_PROFILE_CURVE_PIECES);
  vertex(p[0].t, 0);
  for (int i = 0; i < n; i++) {
    if (curved(types, i, n)) {
      float span = p[i + 1].t - p[i].t;
      // Samples from t_i up to, not including, t_(i+1).
      int samples = steps_within(0, span, step);
      if (samples > 0 && (float)(samples - 1) * step >= span) samples--;
      for (int k = 0; k < samples; k++) {
        float offset = (float)k * step;
        vertex(p[i].t + offset, editor_gradient_segment_value(i, offset / span));
      }
    } else {
      vertex(p[i].t, p[i].height);
    }
  }
  vertex(p[n - 1].t, 0);
}

int editor_gradients_drawn(const EditorViewBox *view, int drawn[EDITOR_GRADIENTS_DRAWN + 1]) {
  const Gradient *all = vorl_array_items<Gradient>(&editor_state.gradients);
  float m = editor_marker_size();
  float reach = fmaxf(kCrossReach * m / 2, kRingReach * m);
  auto in_view = [&](int i) {
    const Gradient *g = &all[i];
    return meets_view(view, g->start_x, g->start_z, g->end_x, g->end_z, reach);
  };
  return bounded_in_view(editor_state.gradients.count, editor_state.selected_gradient, EDITOR_GRADIENTS_DRAWN, in_view,
                         drawn);
}

int editor_profile_points_drawn(const EditorViewBox *view, int drawn[EDITOR_PROFILE_POINTS_DRAWN + 1]) {
  const Gradient *g = gradient_at(editor_state.selected_gradient);
  if (!g) return 0;
  const GradientPoint *p = vorl_array_items<GradientPoint>(&g->points);
  float reach = kRingReach * editor_marker_size();
  // The profile's frame: t along +x from the start, height up the window.
  auto in_view = [&](int i) {
    float x = g->start_x + p[i].t, z = g->start_z - p[i].height;
    return meets_view(view, x, z, x, z, reach);
  };
  return bounded_in_view(g->points.count, editor_state.selected_point, EDITOR_PROFILE_POINTS_DRAWN, in_view, drawn);
}

void editor_draw_gradient(int index) {
  const Gradient *g = gradient_at(index);
  if (!g) return;
  bool selected = index == editor_state.selected_gradient;
  float a = selected && editor_state.mode == EDITOR_GRADIENT_PLACEMENT ? 1 : kFaint;
  float m = editor_marker_size(), r = m / 2;
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(1, 1, 1, a);
  line(g->start_x, g->start_z, g->end_x, g->end_z);
  float reach = kCrossReach * r;
  line(g->start_x - reach, g->start_z, g->start_x + reach, g->start_z);
  line(g->start_x, g->start_z - reach, g->start_x, g->start_z + reach);
  const float under[4] = {0, 0, 0, a}, over[4] = {1, 1, 1, a};
  editor_draw_point_rings(g->start_x, g->start_z, r, under, over);
  editor_draw_point_rings(g->end_x, g->end_z, r, under, over);
  if (selected) {
    float radius = gradient_length(g);
    int point = editor_state.selected_point;
    if (editor_state.mode == EDITOR_GRADIENT_EDIT && point >= 0 && point < g->points.count) {
      radius = vorl_array_items<GradientPoint>(&g->points)[point].t;
    }
    glColor4f(1, 1, 1, kFaint);
    editor_draw_circle(g->start_x, g->start_z, radius);
  }
  glDisable(GL_BLEND);
}

void editor_draw_gradients(const EditorViewBox *view) {
  int drawn[EDITOR_GRADIENTS_DRAWN + 1];
  int n = editor_gradients_drawn(view, drawn);
  for (int k = 0; k < n; k++) editor_draw_gradient(drawn[k]);
}

void editor_draw_profile(const EditorViewBox *view) {
  const Gradient *g = gradient_at(editor_state.selected_gradient);
  if (!g || g->points.count < 1 || g->segment_types.count < g->points.count) return;
  const GradientPoint *p = vorl_array_items<GradientPoint>(&g->points);
  const uint8_t *types = vorl_array_items<uint8_t>(&g->segment_types);
  int n = g->points.count;
  float first = p[0].t, last = p[n - 1].t;
  glPushMatrix();
  glTranslatef(g->start_x, 0, g->start_z);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(1, 1, 1, kFaint);
  glBegin(GL_QUADS);
  profile_vertex(first, 0);
  profile_vertex(last, 0);
  profile_vertex(last, kProfileTop);
  profile_vertex(first, kProfileTop);
  glEnd();
  profile_grid(first, last, kGridStep, kFaint);
  profile_grid(first, last, kFineGridStep, kFainter);
  glDisable(GL_BLEND);
  glColor4fv(editor_black);
  glBegin(GL_LINE_LOOP);
  editor_profile_outline(p, types, n, profile_vertex);
  glEnd();
  float m = editor_marker_size();
  int drawn[EDITOR_PROFILE_POINTS_DRAWN + 1];
  int points = editor_profile_points_drawn(view, drawn);
  for (int k = 0; k < points; k++) {
    int i = drawn[k];
    bool selected = i == editor_state.selected_point;
    editor_draw_point_rings(p[i].t, -p[i].height, m / 2, selected ? editor_black : editor_grey,
                            selected ? editor_white : editor_black);
  }
  glPopMatrix();
}
