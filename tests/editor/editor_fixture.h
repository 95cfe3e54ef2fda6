// An editor session over a terrain made in memory: the reference heights
// taken from the ground, an 800 x 600 window at Zoom 0, and the mouse put on
// any world point by centring the view there. Each case has a private home
// for the files the editor writes.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>

#include "editor/editor.h"
#include "terrain/terrain.h"
#include "tests/common/temp_home.h"

class EditorFixture : public TempHome {
 protected:
  void TearDown() override;
  // The session and its terrain, gone.
  void release();

  // 2^levels tiles a side of cell_size * 2 feet; heights from height_at. A
  // fresh session over it, the last one released.
  void make_terrain(int levels, float cell_size, const std::function<float(float, float)> &height_at);
  // The live heights become the reference, as a snapshot would make them.
  void take_reference();
  // The mouse on world (x, z).
  void aim(float x, float z);

  float height(int x, int z) const { return t->heights[(size_t)z * t->vertices_per_side + x]; }
  float reference(int x, int z) const { return editor_state.reference_heights[(size_t)z * t->vertices_per_side + x]; }
  // A gradient from (sx, sz) to (ex, ez) with the given profile, selected.
  Gradient *add_gradient(float sx, float sz, float ex, float ez, std::initializer_list<GradientPoint> points,
                         std::initializer_list<int> types);

  Terrain *t = nullptr;
};
