// GL objects a terrain draws with, made directly by the test or benchmark.
#define GL_GLEXT_PROTOTYPES 1
#include "tests/common/terrain_gl_objects.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>

#include "platform/vorl_array.h"
#include "terrain/terrain.h"

// Composited textures for every slot the loader left without one (the
// loader makes them only where the texture manager can upload), each with
// its whole mip chain allocated for the builds to fill.
void gl_objects_give_textures(Terrain *terrain) {
  int size = terrain->tile_texture_size;
  auto make = [size](int &id) {
    if (id) return;
    GLuint name;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    for (int level = 0, side = size; side >= 1; level++, side /= 2) {
      glTexImage2D(GL_TEXTURE_2D, level, GL_RGB, side, side, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    id = (int)name;
  };
  for (auto &level : terrain->near_textures)
    for (auto &row : level)
      for (int &id : row) make(id);
  int side = 1 << (terrain->levels - 6);
  for (int i = 0; i < side * side; i++) make(terrain->far_textures[i]);
  glBindTexture(GL_TEXTURE_2D, 0);
}

// What the hardware methods draw with and the loader makes only through
// the texture manager: the ground tiles' and decals' textures, the
// low-detail shading pieces and the framebuffer object.
void gl_objects_give_hardware(Terrain *terrain) {
  auto upload = [](const uint8_t *rgba, int w, int h) {
    GLuint name;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return (int)name;
  };
  for (int g = 0; g < terrain->tile_count; g++) {
    if (!terrain->tile_textures[g] && terrain->tile_pixels[g]) {
      terrain->tile_textures[g] = upload(terrain->tile_pixels[g], terrain->tile_width[g], terrain->tile_height[g]);
    }
  }
  Decal *decals = vorl_array_items<Decal>(&terrain->decals);
  for (int i = 0; terrain->decals.data && i < terrain->decals.count; i++) {
    if (!decals[i].texture) decals[i].texture = upload(decals[i].pixels, decals[i].width, decals[i].height);
  }
  int span = terrain->vertices_per_side - 1;
  int v = (span / 128 + 2) / 3;
  auto edge = [](int remaining) {
    int p = 1;
    while (p < remaining && p < 512) p *= 2;
    return p;
  };
  if (!terrain->low_detail_textures) {
    terrain->low_detail_count = v;
    terrain->low_detail_scale = 1.0f / (float)edge(span - 384 * (v - 1) + 128);
    terrain->low_detail_textures = (int *)calloc((size_t)v * v, sizeof(int));
    terrain->low_detail_dirty = (uint8_t *)calloc(((size_t)v * v + 7) / 8, 1);
    for (int e = 0; e < v * v; e++) {
      GLuint name;
      glGenTextures(1, &name);
      glBindTexture(GL_TEXTURE_2D, name);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, edge(span - 384 * (e % v) + 128), edge(span - 384 * (e / v) + 128), 0,
                   GL_RGB, GL_UNSIGNED_BYTE, nullptr);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      terrain->low_detail_textures[e] = (int)name;
    }
  }
  if (!terrain->framebuffer) {
    GLuint framebuffer;
    glGenFramebuffers(1, &framebuffer);
    terrain->framebuffer = framebuffer;
  }
  glBindTexture(GL_TEXTURE_2D, 0);
}
