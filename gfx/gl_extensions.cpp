/*
 * Asks the current OpenGL driver what it is and offers, and keeps the answers in globals for the
 * drawing code. One probe reads the driver's strings, derives the version numbers and extension
 * flags from them, then looks up a fixed list of entry points by name. The addresses land in a
 * table parallel to that list, and a handful are copied into typed pointers for direct calls. The
 * probe needs a current context; until it has run with one, the globals hold their initial values
 * and lookups give null.
 */
#include "gfx/gl_extensions.h"

#include <cstdio>
#include <cstring>

#include "gfx/settings.h"
#include "platform/vorl_log.h"
#include "platform/vorl_window.h"

// After the probe these point at the text glGetString returned, not at a copy, so they must not be
// freed or written to.
const char *gl_vendor = "NULL";
const char *gl_renderer = "NULL";
const char *gl_version = "NULL";
const char *gl_extensions = "NULL";
int gl_version_major = 0;
int gl_version_minor = 0;
// Each flag says only that the driver's list names the extension. Whether a given function was
// found is told by its pointer alone.
int gl_has_multitexture = 0;
int gl_has_fragment_shader = 0;
int gl_has_vertex_shader = 0;
int gl_texture_units = 1;

// Typed copies of five table entries, set at the end of the probe. Other entries are reached
// through gl_entry_point and need a cast to their own type.
PFNGLACTIVETEXTUREARBPROC gl_active_texture = nullptr;
PFNGLCLIENTACTIVETEXTUREARBPROC gl_client_active_texture = nullptr;
PFNGLMULTITEXCOORD3FARBPROC gl_multi_tex_coord3f = nullptr;
PFNGLMULTITEXCOORD4FARBPROC gl_multi_tex_coord4f = nullptr;
PFNGLMULTITEXCOORD4IVARBPROC gl_multi_tex_coord4iv = nullptr;

namespace {

// Every entry point of the multitexture, framebuffer-object, shader-object
// and vertex-attribute extensions, fetched whatever the flags say.
const char *const kEntryNames[] = {
    "glActiveTextureARB",
    "glClientActiveTextureARB",
    "glMultiTexCoord1dARB",
    "glMultiTexCoord1dvARB",
    "glMultiTexCoord1fARB",
    "glMultiTexCoord1fvARB",
    "glMultiTexCoord1iARB",
    "glMultiTexCoord1ivARB",
    "glMultiTexCoord1sARB",
    "glMultiTexCoord1svARB",
    "glMultiTexCoord2dARB",
    "glMultiTexCoord2dvARB",
    "glMultiTexCoord2fARB",
    "glMultiTexCoord2fvARB",
    "glMultiTexCoord2iARB",
    "glMultiTexCoord2ivARB",
    "glMultiTexCoord2sARB",
    "glMultiTexCoord2svARB",
    "glMultiTexCoord3dARB",
    "glMultiTexCoord3dvARB",
    "glMultiTexCoord3fARB",
    "glMultiTexCoord3fvARB",
    "glMultiTexCoord3iARB",
    "glMultiTexCoord3ivARB",
    "glMultiTexCoord3sARB",
    "glMultiTexCoord3svARB",
    "glMultiTexCoord4dARB",
    "glMultiTexCoord4dvARB",
    "glMultiTexCoord4fARB",
    "glMultiTexCoord4fvARB",
    "glMultiTexCoord4iARB",
    "glMultiTexCoord4ivARB",
    "glMultiTexCoord4sARB",
    "glMultiTexCoord4svARB",
    "glIsRenderbufferEXT",
    "glBindRenderbufferEXT",
    "glDeleteRenderbuffersEXT",
    "glGenRenderbuffersEXT",
    "glRenderbufferStorageEXT",
    "glGetRenderbufferParameterivEXT",
    "glIsFramebufferEXT",
    "glBindFramebufferEXT",
    "glDeleteFramebuffersEXT",
    "glGenFramebuffersEXT",
    "glCheckFramebufferStatusEXT",
    "glFramebufferTexture1DEXT",
    "glFramebufferTexture2DEXT",
    "glFramebufferTexture3DEXT",
    "glFramebufferRenderbufferEXT",
    "glGetFramebufferAttachmentParameterivEXT",
    "glGenerateMipmapEXT",
    "glDeleteObjectARB",
    "glGetHandleARB",
    "glDetachObjectARB",
    "glCreateShaderObjectARB",
    "glShaderSourceARB",
    "glCompileShaderARB",
    "glCreateProgramObjectARB",
    "glAttachObjectARB",
    "glLinkProgramARB",
    "glUseProgramObjectARB",
    "glValidateProgramARB",
    "glUniform1fARB",
    "glUniform1iARB",
    "glUniform2fARB",
    "glUniform2iARB",
    "glUniform3fARB",
    "glUniform3iARB",
    "glUniform4fARB",
    "glUniform4iARB",
    "glUniform1fvARB",
    "glUniform1ivARB",
    "glUniform2fvARB",
    "glUniform2ivARB",
    "glUniform3fvARB",
    "glUniform3ivARB",
    "glUniform4fvARB",
    "glUniform4ivARB",
    "glUniformMatrix2fvARB",
    "glUniformMatrix3fvARB",
    "glUniformMatrix4fvARB",
    "glGetObjectParameterfvARB",
    "glGetObjectParameterivARB",
    "glGetInfoLogARB",
    "glGetAttachedObjectsARB",
    "glGetUniformLocationARB",
    "glGetActiveUniformARB",
    "glGetUniformfvARB",
    "glGetUniformivARB",
    "glGetShaderSourceARB",
    "glVertexAttrib1fARB",
    "glVertexAttrib1fvARB",
    "glVertexAttrib1sARB",
    "glVertexAttrib1svARB",
    "glVertexAttrib1dARB",
    "glVertexAttrib1dvARB",
    "glVertexAttrib2fARB",
    "glVertexAttrib2fvARB",
    "glVertexAttrib2sARB",
    "glVertexAttrib2svARB",
    "glVertexAttrib2dARB",
    "glVertexAttrib2dvARB",
    "glVertexAttrib3fARB",
    "glVertexAttrib3fvARB",
    "glVertexAttrib3sARB",
    "glVertexAttrib3svARB",
    "glVertexAttrib3dARB",
    "glVertexAttrib3dvARB",
    "glVertexAttrib4fARB",
    "glVertexAttrib4fvARB",
    "glVertexAttrib4sARB",
    "glVertexAttrib4svARB",
    "glVertexAttrib4dARB",
    "glVertexAttrib4dvARB",
    "glVertexAttrib4NubARB",
    "glVertexAttrib4ivARB",
    "glVertexAttrib4bvARB",
    "glVertexAttrib4ubvARB",
    "glVertexAttrib4usvARB",
    "glVertexAttrib4uivARB",
    "glVertexAttrib4NbvARB",
    "glVertexAttrib4NsvARB",
    "glVertexAttrib4NivARB",
    "glVertexAttrib4NubvARB",
    "glVertexAttrib4NusvARB",
    "glVertexAttrib4NuivARB",
    "glVertexAttribPointerARB",
    "glEnableVertexAttribArrayARB",
    "glDisableVertexAttribArrayARB",
    "glBindAttribLocationARB",
    "glGetActiveAttribARB",
    "glGetAttribLocationARB",
    "glGetVertexAttribdvARB",
    "glGetVertexAttribfvARB",
    "glGetVertexAttribivARB",
    "glGetVertexAttribPointervARB",
};
// Taken from the array itself, so a name added to the list also gets its slot in the table.
constexpr int kEntryCount = (int)(sizeof kEntryNames / sizeof kEntryNames[0]);
// Slot i holds the address for kEntryNames[i]. Static storage starts it out all null.
void *entry_points[kEntryCount];

// Puts the text "NULL" in place of a null pointer, so the globals can always be searched or
// printed. No extension name is found in it, and as a version it parses to 0 and 0.
const char *driver_string(GLenum name) {
  const GLubyte *text = glGetString(name);
  return text ? (const char *)text : "NULL";
}

}  // namespace

int gl_extension_in(const char *extensions, const char *name) {
  // An empty name must stop here: strstr would match it even at the list's terminator, and the
  // search would then go on beyond the end.
  if (!extensions || !name || !name[0] || strchr(name, ' ')) return 0;
  size_t length = strlen(name);
  // A hit inside a longer word does not end the search. Looking for "GL_EXT_texture" in
  // "GL_EXT_texture3D GL_EXT_texture", the hit at 0 is followed by "3" and fails; the next, at 17,
  // has a blank before it and the terminator after it, so it counts.
  for (const char *at = strstr(extensions, name); at; at = strstr(at + 1, name)) {
    // The test for the list's start comes first, so at[-1] is never read in front of the list.
    bool starts = at == extensions || at[-1] == ' ';
    bool ends = at[length] == 0 || at[length] == ' ';
    if (starts && ends) return 1;
  }
  return 0;
}

void gl_version_parse(const char *text, int *major, int *minor) {
  // What the text does not give stays 0: a driver that names only its
  // major version still has that one.
  *major = *minor = 0;
  // sscanf stores only the numbers it could match: "4.5 Mesa" gives 4 and 5, "4" gives 4 and
  // leaves the minor at 0.
  if (text) sscanf(text, "%d.%d", major, minor);
}

// Compares the name with each listed one in turn. A name outside the list gives null just as one
// the driver lacks does, so a new entry point must first be added to kEntryNames.
void *gl_entry_point(const char *name) {
  for (int i = 0; i < kEntryCount; i++) {
    if (strcmp(kEntryNames[i], name) == 0) return entry_points[i];
  }
  return nullptr;
}

void gl_probe_extensions(void) {
  if (!vorl_gl_context_current()) return;
  gl_vendor = driver_string(GL_VENDOR);
  gl_renderer = driver_string(GL_RENDERER);
  gl_version = driver_string(GL_VERSION);
  gl_extensions = driver_string(GL_EXTENSIONS);
  gl_version_parse(gl_version, &gl_version_major, &gl_version_minor);
  gl_has_generate_mipmap = gl_extension_in(gl_extensions, "GL_SGIS_generate_mipmap");
  gl_has_fbo = gl_extension_in(gl_extensions, "GL_EXT_framebuffer_object");
  gl_has_multitexture = gl_extension_in(gl_extensions, "GL_ARB_multitexture");
  gl_has_fragment_shader = gl_extension_in(gl_extensions, "GL_ARB_fragment_shader");
  gl_has_vertex_shader = gl_extension_in(gl_extensions, "GL_ARB_vertex_shader");
  if (gl_has_multitexture) {
    // Starts at 1 because glGetIntegerv leaves the variable untouched when it fails.
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    gl_texture_units = units > 0 ? units : 1;
    vorl_log("%d texture units\n", gl_texture_units);
  }
  // The table must be filled before the typed pointers below, which are read back from it.
  for (int i = 0; i < kEntryCount; i++) entry_points[i] = vorl_gl_proc_address(kEntryNames[i]);
  gl_active_texture = (PFNGLACTIVETEXTUREARBPROC)gl_entry_point("glActiveTextureARB");
  gl_client_active_texture = (PFNGLCLIENTACTIVETEXTUREARBPROC)gl_entry_point("glClientActiveTextureARB");
  gl_multi_tex_coord3f = (PFNGLMULTITEXCOORD3FARBPROC)gl_entry_point("glMultiTexCoord3fARB");
  gl_multi_tex_coord4f = (PFNGLMULTITEXCOORD4FARBPROC)gl_entry_point("glMultiTexCoord4fARB");
  gl_multi_tex_coord4iv = (PFNGLMULTITEXCOORD4IVARBPROC)gl_entry_point("glMultiTexCoord4ivARB");
}
