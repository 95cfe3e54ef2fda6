// The OpenGL state the drawing code sets once at start-up, and the
// interface textures it loads then.
#pragma once

// "--fugly": flat shading.
extern int flat_shading;

// Loads the fonts; the GL state and textures need a current context and
// are skipped without one.
void render_init(void);
