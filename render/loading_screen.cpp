// The frames drawn without a world: the loading screen and the title view.
#include <GL/gl.h>

#include "core/build_stamp.h"
#include "gfx/font.h"
#include "gfx/texture.h"
#include "gfx/widget.h"
#include "platform/vorl_log.h"
#include "render/projection.h"
#include "render/world.h"

namespace {

// The title image is twice as wide as it is high.
constexpr float kTitleAspect = 2;
constexpr float kMessageLayout = 25;
// The build stamp in the bottom-right corner, a sixteenth of the half height.
constexpr float kStampScale = 16;
constexpr float kStampGrey = 0.75f;

}  // namespace

void render_draw_textured_quad(int texture, float x0, float y0, float x1, float y1) {
  glDisable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
  glBindTexture(GL_TEXTURE_2D, (GLuint)texture);
  glColor4f(1, 1, 1, 1);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex3f(x0, y0, 0);
  glTexCoord2f(0, 1);
  glVertex3f(x0, y1, 0);
  glTexCoord2f(1, 1);
  glVertex3f(x1, y1, 0);
  glTexCoord2f(1, 0);
  glVertex3f(x1, y0, 0);
  glEnd();
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
}

void render_loading_screen(const char *message) {
  float w = view_half_width, h = view_half_height;
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_LIGHTING);
  glPushMatrix();
  glTranslatef(0, 0, -1);
  widget_fill_rect(0, 0, 0, 1, -w, h, w, -h);
  int title = texture_load("!@title.png");
  if (w > kTitleAspect * h) {
    render_draw_textured_quad(title, -w, w / kTitleAspect, w, -w / kTitleAspect);
  } else {
    render_draw_textured_quad(title, -kTitleAspect * h, h, kTitleAspect * h, -h);
  }
  glPopMatrix();
  if (message && message[0]) {
    vorl_log("%s\n", message);
    widget_push_simple_layout(kMessageLayout);
    text_draw_colour(1, 1, 1, 1, message);
    widget_pop_layout();
  }
  glPushMatrix();
  glTranslatef(w, -h, -1);
  glScalef(h / kStampScale, h / kStampScale, 1);
  text_draw_right_shadowed(kStampGrey, kStampGrey, kStampGrey, 1, 0, BUILD_STAMP);
  glPopMatrix();
}
