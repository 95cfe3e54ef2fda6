// The OpenGL state the drawing code sets once at start-up, and the
// interface textures it loads then.
#pragma once

// "--fugly": flat shading.
extern int flat_shading;

// Needs a current context; without one it does nothing.
void render_init(void);
