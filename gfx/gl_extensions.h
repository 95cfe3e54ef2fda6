// What the OpenGL driver is and offers, probed once the window's context
// exists, and the extension entry points the drawing code calls.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

extern const char *gl_vendor;  // "NULL" when the driver gives none
extern const char *gl_renderer;
extern const char *gl_version;
extern const char *gl_extensions;
extern int gl_version_major;
extern int gl_version_minor;
extern int gl_has_multitexture;
extern int gl_has_fragment_shader;
extern int gl_has_vertex_shader;
extern int gl_texture_units;  // 1 until probed, and without multitexture

// Reads the driver's strings, version and extension flags (gl_has_fbo and
// gl_has_generate_mipmap among the graphics settings) and fetches every
// entry point; logs the texture units when multitexture is present.
void gl_probe_extensions(void);

// 1 when the name is one whole blank-separated word of the list; a name
// holding a blank never matches.
int gl_extension_in(const char *extensions, const char *name);

// The major and minor numbers at the start of a version text ("4.5 Mesa"),
// 0 for each the text does not give.
void gl_version_parse(const char *text, int *major, int *minor);

// An entry point fetched by the probe, NULL when the driver lacks it.
void *gl_entry_point(const char *name);

// The entry points the model drawing calls, NULL until probed.
extern PFNGLACTIVETEXTUREARBPROC gl_active_texture;
extern PFNGLCLIENTACTIVETEXTUREARBPROC gl_client_active_texture;
extern PFNGLMULTITEXCOORD3FARBPROC gl_multi_tex_coord3f;
extern PFNGLMULTITEXCOORD4FARBPROC gl_multi_tex_coord4f;
extern PFNGLMULTITEXCOORD4IVARBPROC gl_multi_tex_coord4iv;
