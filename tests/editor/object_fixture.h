// The editor session of EditorFixture over a flat 64-tile field of 1 ft
// vertex cells (128 ft a side; marker 1.28 ft, pick radius 0.64 ft) with
// empty lists of billboards, statues and decals for the case to fill.
#pragma once

#include "tests/editor/editor_fixture.h"

class ObjectToolsFixture : public EditorFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The pointer over world (x, z).
  void mouse_at(float x, float z) { aim(x, z); }
  // Heights rising by slope feet per foot toward +x.
  void tilt(float slope);
  int add_billboard(float x, float z, float width = 4, float height = 6);
  int add_statue(float x, float z, float angle = 0);
  // A square decal of the given look and size, listed in the decal grid.
  int add_decal(float x, float z, float angle = 0, int texture = 1, float size = 4);
  Decal &decal(int i);
  int decal_count();
  // Drops every decal with its grid listings.
  void clear_decals();
  // How many grid cells list decal i.
  int grid_listings(int i);
};
