// Terrain texture compositing: the near textures in 4 x 4 windows that
// follow the camera (levels 0..5) and the whole-field textures (level 6),
// each combining the ground tiles, the decals and the baked light of its
// square, built in software, by copying the frame buffer or through a
// framebuffer object, and refreshed one per frame.
#pragma once

#include <cstdint>

struct Terrain;

// Once per rendered frame before terrain_draw, with camera_position set.
void terrain_update_textures(Terrain *terrain);

// Marks every built texture over a vertex rectangle (inclusive, touching
// counts) as out of date since this frame, unless it already is.
void terrain_stamp_textures(Terrain *terrain, int x0, int z0, int x1, int z1);

// Composites d x d tiles from tile (a, b) into an S x S RGB image in the
// terrain's scratch (row 0 at the smallest z) and uploads it into texture
// when there is one.
void terrain_build_texture_soft(Terrain *terrain, int texture, int a, int b, int d);

// Blends an RGBA image (mip level given) into an RGB image over the convex
// quadrilateral of four corners (pixels): texel coordinates are
// origin-relative, (du/dx, dv/dx) and (du/dy, dv/dy) texels per pixel.
struct BlendQuad {
  float corners[4][2];
  float origin[2];
  float du_dx, dv_dx, du_dy, dv_dy;
};
void terrain_blend_quad(uint8_t *image, int size, const uint8_t *texels, int width, int height, const BlendQuad &quad);
