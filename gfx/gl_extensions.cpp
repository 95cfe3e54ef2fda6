#include "gfx/gl_extensions.h"

#include <GL/gl.h>

#include <cstdio>

#include "platform/vorl_window.h"

const char *gl_vendor = "NULL";
const char *gl_renderer = "NULL";
const char *gl_version = "NULL";
const char *gl_extensions = "NULL";
int gl_version_major = 0;
int gl_version_minor = 0;
int gl_has_multitexture = 0;
int gl_has_fragment_shader = 0;
int gl_has_vertex_shader = 0;
int gl_texture_units = 1;

namespace {

const char *driver_string(GLenum name) {
  const GLubyte *text = glGetString(name);
  return text ? (const char *)text : "NULL";
}

}  // namespace

void gl_probe_extensions(void) {
  if (!vorl_gl_context_current()) return;
  gl_vendor = driver_string(GL_VENDOR);
  gl_renderer = driver_string(GL_RENDERER);
  gl_version = driver_string(GL_VERSION);
  gl_extensions = driver_string(GL_EXTENSIONS);
  if (sscanf(gl_version, "%d.%d", &gl_version_major, &gl_version_minor) != 2) {
    gl_version_major = gl_version_minor = 0;
  }
}
