/*
 * Sets up the global object lists and the decal lists of one terrain for editor tests, and frees
 * them again. Billboards and statues go in through the track's own add functions, while decals are
 * pushed straight onto the terrain's list and then entered in its grid. The grid cells hold
 * indices into that list, so the two have to change together.
 */
#include "tests/editor/object_fixture.h"

#include <cmath>
#include <cstdlib>

#include "terrain/decal_grid.h"
#include "track/object_grid.h"
#include "track/track.h"

void ObjectToolsFixture::SetUp() {
  EditorFixture::SetUp();
  make_terrain(6, 1, [](float, float) { return 0.0f; });
  vorl_array_create(&t->decals, sizeof(Decal), 4);
  for (GrowableArray &list : t->decal_grid) vorl_array_create(&list, sizeof(int), 4);
  for (GrowableArray &list : t->decal_query) vorl_array_create(&list, sizeof(int), 4);
  // Statues and billboards stand on the one terrain of the run.
  terrain = t;
  vorl_array_create(&billboard_sort_scratch, sizeof(int), 16);
  vorl_array_create(&track_billboards, sizeof(Billboard), 16);
  vorl_array_create(&track_statues, sizeof(Statue), 16);
  for (auto &row : track_object_grid) {
    for (GrowableArray &cell : row) vorl_array_create(&cell, sizeof(int), 16);
  }
  first_track_billboard = first_track_statue = 0;
  editor_state.selected_gate = editor_state.last_billboard = -1;
  // A fixed seed makes whatever draws from rand() repeat from run to run.
  srand(1);
}

void ObjectToolsFixture::TearDown() {
  for (auto &row : track_object_grid) {
    for (GrowableArray &cell : row) vorl_array_free(&cell);
  }
  vorl_array_free(&track_statues);
  vorl_array_free(&track_billboards);
  vorl_array_free(&billboard_sort_scratch);
  free(track_timing_gates);
  track_timing_gates = nullptr;
  track_timing_gate_count = 0;
  free(gate_sequence);
  gate_sequence = nullptr;
  gate_sequence_first_lap = gate_sequence_lap = 0;
  // The decal lists are reached through t, so they are freed before the base TearDown.
  for (GrowableArray &list : t->decal_grid) vorl_array_free(&list);
  for (GrowableArray &list : t->decal_query) vorl_array_free(&list);
  vorl_array_free(&t->decals);
  terrain = nullptr;
  EditorFixture::TearDown();
}

void ObjectToolsFixture::tilt(float slope) {
  int n = t->vertices_per_side;
  // Writes the vertex heights alone, row by row. With slope 0.25 and 1 ft cells, column 40 comes
  // to 10 ft in every row.
  for (int j = 0; j < n; j++)
    for (int i = 0; i < n; i++) t->heights[j * n + i] = slope * (float)i * t->cell_size;
}

int ObjectToolsFixture::add_billboard(float x, float z, float width, float height) {
  return track_add_billboard(x, 0, z, width, height, nullptr);
}

int ObjectToolsFixture::add_statue(float x, float z, float angle) {
  return track_add_statue(x, 0, z, angle, nullptr, nullptr, nullptr);
}

int ObjectToolsFixture::add_decal(float x, float z, float angle, int texture, float size) {
  Decal d = {};
  d.texture = texture;
  d.x = x;
  d.z = z;
  d.angle = angle;
  // The sine and cosine are stored beside the angle, so a case that changes the angle afterwards
  // must set them too.
  d.sin_angle = sinf(angle);
  d.cos_angle = cosf(angle);
  d.size = size;
  d.aspect = 1;
  vorl_array_push(&t->decals, &d);
  // The grid takes the decal by index, so the push has to come first.
  int index = t->decals.count - 1;
  terrain_decal_grid_add(t, index);
  return index;
}

Decal &ObjectToolsFixture::decal(int i) { return vorl_array_items<Decal>(&t->decals)[i]; }

int ObjectToolsFixture::decal_count() { return t->decals.count; }

void ObjectToolsFixture::clear_decals() {
  t->decals.count = 0;
  for (GrowableArray &list : t->decal_grid) list.count = 0;
}

int ObjectToolsFixture::grid_listings(int i) {
  int listed = 0;
  for (const GrowableArray &list : t->decal_grid) {
    const int *items = vorl_array_items<int>(&list);
    // Each match adds one, so a decal listed in three cells gives 3.
    for (int k = 0; k < list.count; k++) listed += items[k] == i;
  }
  return listed;
}
