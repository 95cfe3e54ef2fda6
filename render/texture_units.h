// Binding maps on the extra texture units the GLSL programs read: the
// model and statue passes share it.
#pragma once

// Binds texture on unit (1 or 2), enabling texturing there, or disables it
// for 0; leaves unit 0 active.
void render_bind_unit(int unit, int texture);
