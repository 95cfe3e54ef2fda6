// Fitting the interface's design units into the view. The menus lay out in a
// 4:3 area centred in whatever window there is; the HUD and overlays count
// lines down from the view's top-left corner.
#include <GL/gl.h>

#include "gfx/widget.h"

int window_width = 0;
int window_height = 0;
float view_half_width = 1;
float view_half_height = 0.75f;

namespace {

const float kAreaAspect = 4.0f / 3.0f;

// The area's top-left corner on the plane z = -1, and view units per
// design unit.
void area_fit(float size, float corner[2], float *k) {
  float hw = view_half_width, hh = view_half_height;
  if (hw / hh > kAreaAspect) {
    corner[0] = -hh * kAreaAspect;
    corner[1] = hh;
    *k = 2 * hh / size;
  } else {
    corner[0] = -hw;
    corner[1] = 0.75f * hw;
    *k = 1.5f * hw / size;
  }
}

}  // namespace

LayoutCursor widget_layout_cursor(float size, float x, float y) {
  float hw = view_half_width, hh = view_half_height;
  float w = (float)window_width, h = (float)window_height;
  if (hw / hh > kAreaAspect) {
    return LayoutCursor{x + (hw - hh * kAreaAspect) * size / (2 * hh), y, h / size, -h / size};
  }
  return LayoutCursor{x, y - (hh - 0.75f * hw) * (size * kAreaAspect) / (2 * hw), 3 * w / (4 * size),
                      -3 * w / (4 * size)};
}

LayoutCursor widget_push_layout(float size, float x, float y) {
  float corner[2], k;
  area_fit(size, corner, &k);
  glPushMatrix();
  glLoadIdentity();
  glTranslatef(corner[0], corner[1], -1);
  glScalef(k, k, k);
  glTranslatef(x, y, 0);
  return widget_layout_cursor(size, x, y);
}

void widget_push_simple_layout(float size) {
  float k = 2 * view_half_height / size;
  glPushMatrix();
  glLoadIdentity();
  glTranslatef(-view_half_width, view_half_height - k, -1);
  glScalef(k, k, k);
}

void widget_pop_layout(void) { glPopMatrix(); }

void widget_translate(LayoutCursor *cursor, float dx, float dy) {
  glTranslatef(dx, dy, 0);
  cursor->x += dx;
  cursor->y += dy;
}

WidgetRect widget_rect_at(const LayoutCursor *cursor, float width) {
  return WidgetRect{(int)(cursor->x * cursor->sx), (int)((cursor->y + 1) * cursor->sy),
                    (int)((cursor->x + width) * cursor->sx), (int)(cursor->y * cursor->sy)};
}
