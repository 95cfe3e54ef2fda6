#include "render/render_init.h"

#include <GL/gl.h>

#include "gfx/font.h"
#include "gfx/texture.h"

int flat_shading = 0;

void render_init(void) {
  // The plate digits are painted on the CPU, so the fonts load with or
  // without a context; only the screen font's upload needs one.
  fonts_init();
  if (!texture_gl_ready()) return;
  glClearColor(0.196078f, 0.6f, 0.8f, 0);
  glEnable(GL_CULL_FACE);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (flat_shading) glShadeModel(GL_FLAT);
  static const char *const interface_textures[] = {"!@tach.png", "!@shifter.png", "!@pitboard.png", "!@title.png"};
  for (const char *name : interface_textures) texture_load(name);
}
