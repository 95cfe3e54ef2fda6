/*
 * Keeps recent states of the terrain in a ring of buffers in editor_state and puts them back one
 * by one. editor_undo_ring_create must run, with the terrain set, before the first snapshot, as
 * later calls copy into its buffers without allocating. undo_write is the slot to fill next, so
 * the newest state sits just behind it, and undo_count says how many are valid.
 */
#include <cstdlib>
#include <cstring>

#include "core/alloc.h"
#include "editor/editor.h"
#include "editor/editor_control.h"
#include "terrain/terrain.h"
#include "terrain/terrain_shading.h"

namespace {

size_t vertex_count(const Terrain *t) { return (size_t)t->vertices_per_side * (size_t)t->vertices_per_side; }

size_t map_bytes(const Terrain *t) { return vertex_count(t) * 3; }

}  // namespace

void editor_undo_ring_create(void) {
  const Terrain *t = editor_state.terrain;
  for (UndoSnapshot &slot : editor_state.undo) {
    slot.heights = static_cast<float *>(xmalloc(vertex_count(t) * sizeof(float)));
    slot.shading = t->shading ? static_cast<uint8_t *>(xmalloc(map_bytes(t))) : nullptr;
    slot.normal_map = t->normal_map ? static_cast<uint8_t *>(xmalloc(map_bytes(t))) : nullptr;
  }
  editor_state.undo_write = 0;
  editor_state.undo_count = 0;
}

void editor_undo_ring_free(void) {
  for (UndoSnapshot &slot : editor_state.undo) {
    free(slot.heights);
    free(slot.shading);
    free(slot.normal_map);
    slot = UndoSnapshot{};
  }
  editor_state.undo_write = 0;
  editor_state.undo_count = 0;
}

void editor_take_snapshot(void) {
  EditorState *e = &editor_state;
  e->status = "OK";
  // Without a change since the last snapshot, no slot is spent on a duplicate.
  if (!e->modified || !e->terrain) return;
  e->modified = 0;
  const Terrain *t = e->terrain;
  UndoSnapshot *slot = &e->undo[e->undo_write];
  memcpy(e->reference_heights, t->heights, vertex_count(t) * sizeof(float));
  memcpy(slot->heights, t->heights, vertex_count(t) * sizeof(float));
  if (slot->shading && t->shading) memcpy(slot->shading, t->shading, map_bytes(t));
  if (slot->normal_map && t->normal_map) memcpy(slot->normal_map, t->normal_map, map_bytes(t));
  e->undo_write = (e->undo_write + 1) % EDITOR_UNDO_SLOTS;
  if (e->undo_count < EDITOR_UNDO_SLOTS) e->undo_count++;
}

void editor_undo(void) {
  EditorState *e = &editor_state;
  if (!e->terrain) return;
  // Edits not yet in the ring become its newest slot, which is the one given up below.
  editor_take_snapshot();
  // The newest slot is the picture on screen; going back needs one before it.
  if (e->undo_count < 2) {
    e->status = "No more undo levels!";
    return;
  }
  // With undo_write 2 and undo_count 2, slot 1 is given up and slot 0 restored; adding
  // EDITOR_UNDO_SLOTS keeps the index from going negative.
  e->undo_count--;
  e->undo_write = (e->undo_write + EDITOR_UNDO_SLOTS - 1) % EDITOR_UNDO_SLOTS;
  const UndoSnapshot *slot = &e->undo[(e->undo_write + EDITOR_UNDO_SLOTS - 1) % EDITOR_UNDO_SLOTS];
  Terrain *t = e->terrain;
  memcpy(t->heights, slot->heights, vertex_count(t) * sizeof(float));
  memcpy(e->reference_heights, slot->heights, vertex_count(t) * sizeof(float));
  if (slot->shading && t->shading) memcpy(t->shading, slot->shading, map_bytes(t));
  if (slot->normal_map && t->normal_map) memcpy(t->normal_map, slot->normal_map, map_bytes(t));
  // The terrain now equals the newest slot, so the next undo must not store it again.
  e->modified = 0;
  t->modified = 1;
  t->deform_count++;
  int n = t->vertices_per_side;
  terrain_mark_region_dirty(t, 0, 0, n, n);
  e->status = "Undo!";
}
