// The GL objects the terrain loader makes only through the texture manager,
// made directly for cases and benchmarks that draw or composite under a real
// context. Slots that already hold an object are kept.
#pragma once

struct Terrain;

// Every near and whole-field composited texture, with its mip chain
// allocated.
void gl_objects_give_textures(Terrain *terrain);
// The ground tiles' and decals' textures, the low-detail shading pieces and
// the framebuffer object of the hardware methods.
void gl_objects_give_hardware(Terrain *terrain);
