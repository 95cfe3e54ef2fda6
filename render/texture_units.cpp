/*
 * Binds or clears a texture on one numbered unit, doing nothing when the entry point for switching
 * units is absent.
 */
#include "render/texture_units.h"

#include <GL/gl.h>

#include "gfx/gl_extensions.h"

void render_bind_unit(int unit, int texture) {
  if (!gl_active_texture) return;
  gl_active_texture(GL_TEXTURE0_ARB + (GLenum)unit);
  if (texture) {
    glBindTexture(GL_TEXTURE_2D, (GLuint)texture);
    glEnable(GL_TEXTURE_2D);
  } else {
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
  }
  gl_active_texture(GL_TEXTURE0_ARB);
}
