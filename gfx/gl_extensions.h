// What the OpenGL driver is and offers, probed once the window's context
// exists.
#pragma once

extern const char *gl_vendor;      // "NULL" when the driver gives none
extern const char *gl_renderer;
extern const char *gl_version;
extern const char *gl_extensions;
extern int gl_version_major;
extern int gl_version_minor;
extern int gl_has_multitexture;
extern int gl_has_fragment_shader;
extern int gl_has_vertex_shader;
extern int gl_texture_units;  // 1 until probed, and without multitexture

// Reads the driver's strings and version. No extension is taken as present
// yet: an extension is only usable once its entry points are fetched, which
// this probe does not do.
void gl_probe_extensions(void);
