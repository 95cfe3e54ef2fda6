/*
 * Exercises the editor's undo ring: when a snapshot is stored, what an undo restores, and what
 * happens when the ring is full or down to one entry. Each test changes the terrain with edit(),
 * snapshots or undoes, and compares heights and shading byte for byte with copies taken earlier.
 * Snapshots also move the brushes' reference heights along, so those are checked too. The newest
 * snapshot stands for the current state, which is why one entry must always remain.
 */
#include <cstdlib>
#include <cstring>

#include "tests/editor/editor_session_fixture.h"

namespace {

using UndoRing = EditorSession;

TEST_F(UndoRing, SessionStartsWithOneSnapshotOfTheLoadedHeights) {
  EXPECT_EQ(editor_state.undo_count, 1);
  // The slot the next snapshot goes into; slot 0 already holds the loaded state.
  EXPECT_EQ(editor_state.undo_write, 1);
  EXPECT_EQ(editor_state.modified, 0);
  EXPECT_EQ(0, memcmp(editor_state.reference_heights, terrain_->heights, sizeof(float) * vertex_count()));
  EXPECT_EQ(0, memcmp(editor_state.undo[0].heights, terrain_->heights, sizeof(float) * vertex_count()));
  EXPECT_EQ(0, memcmp(editor_state.undo[0].shading, terrain_->shading, (size_t)vertex_count() * 3));
  // This terrain has no normal map, so nothing is kept for one.
  EXPECT_EQ(editor_state.undo[0].normal_map, nullptr);
  EXPECT_STREQ(editor_state.status, "OK");
}

TEST_F(UndoRing, SnapshotWithoutChangeKeepsTheRing) {
  // Any text other than "OK" will do: the snapshot must reset the status even when it stores
  // nothing.
  editor_state.status = "Saved!";
  editor_take_snapshot();
  EXPECT_EQ(editor_state.undo_count, 1);
  EXPECT_EQ(editor_state.undo_write, 1);
  EXPECT_STREQ(editor_state.status, "OK");
}

TEST_F(UndoRing, SnapshotMovesTheBrushReferenceToTheLiveHeights) {
  edit(2);
  editor_take_snapshot();
  EXPECT_EQ(0, memcmp(editor_state.reference_heights, terrain_->heights, sizeof(float) * vertex_count()));
  EXPECT_EQ(editor_state.modified, 0);
  EXPECT_EQ(editor_state.undo_count, 2);
}

TEST_F(UndoRing, UndoStepsBackOneSnapshotAtATimeToTheExactBytes) {
  std::vector<float> loaded_heights = heights();
  std::vector<uint8_t> loaded_shading = shading();
  int deforms = terrain_->deform_count;
  edit(3);
  editor_take_snapshot();
  std::vector<float> edited_heights = heights();
  std::vector<uint8_t> edited_shading = shading();
  // An edit not yet snapshotted is caught by the undo itself, which then
  // steps back to the snapshot before it.
  edit(5);
  // The ring holds the loaded state and the +3 state. The undo first stores the +5 edit as a third
  // entry, then restores the second.
  editor_undo();
  EXPECT_EQ(heights(), edited_heights);
  EXPECT_EQ(shading(), edited_shading);
  EXPECT_EQ(0, memcmp(editor_state.reference_heights, edited_heights.data(), sizeof(float) * vertex_count()));
  EXPECT_EQ(editor_state.modified, 0);
  // A restore counts as one more deformation of the terrain, and it leaves the terrain marked as
  // modified even though the editor's own flag is clear.
  EXPECT_EQ(terrain_->deform_count, deforms + 1);
  EXPECT_EQ(terrain_->modified, 1);
  EXPECT_STREQ(editor_state.status, "Undo!");
  // Nothing is unsaved this time, so no entry is added and the step goes straight back to the
  // loaded state.
  editor_undo();
  EXPECT_EQ(heights(), loaded_heights);
  EXPECT_EQ(shading(), loaded_shading);
  // The edit made again and snapshotted: the ring goes on from the restored
  // state and undoes to it once more.
  edit(3);
  editor_take_snapshot();
  EXPECT_EQ(heights(), edited_heights);
  editor_undo();
  EXPECT_EQ(heights(), loaded_heights);
  EXPECT_EQ(shading(), loaded_shading);
}

TEST_F(UndoRing, UndoWithOneSnapshotChangesNothing) {
  std::vector<float> before = heights();
  int deforms = terrain_->deform_count;
  editor_undo();
  EXPECT_STREQ(editor_state.status, "No more undo levels!");
  EXPECT_EQ(heights(), before);
  EXPECT_EQ(editor_state.undo_count, 1);
  EXPECT_EQ(editor_state.undo_write, 1);
  // A refused undo must not count as a deformation.
  EXPECT_EQ(terrain_->deform_count, deforms);
}

TEST_F(UndoRing, EightSnapshotsOverwriteTheOldestAndSevenUndosRemain) {
  // Snapshots of heights +1 .. +8 over the loaded ones: the loaded state is
  // the oldest and is overwritten by the last.
  std::vector<float> loaded = heights();
  // states[i] holds the heights after i + 1 edits, so states[7] is the live ground when the loop
  // ends.
  std::vector<std::vector<float>> states;
  for (int i = 1; i <= 8; i++) {
    edit(1);
    editor_take_snapshot();
    states.push_back(heights());
  }
  // Nine snapshots were taken with the one from the start, but the ring has eight slots. Writing
  // began at slot 1, so eight more writes come round to slot 1 again, the last of them replacing
  // the loaded state in slot 0.
  EXPECT_EQ(editor_state.undo_count, 8);
  EXPECT_EQ(editor_state.undo_write, 1);
  for (int undo = 1; undo <= 7; undo++) {
    editor_undo();
    ASSERT_STREQ(editor_state.status, "Undo!") << "undo " << undo;
    // The first undo goes to states[6] and the seventh to states[0], the oldest entry left.
    EXPECT_EQ(heights(), states[7 - undo]) << "undo " << undo;
  }
  editor_undo();
  EXPECT_STREQ(editor_state.status, "No more undo levels!");
  EXPECT_EQ(heights(), states[0]);
  EXPECT_NE(heights(), loaded);
}

TEST_F(UndoRing, NormalMapIsKeptAndRestoredWhenTheTerrainHasOne) {
  // The session is closed and started again so that its first snapshot is taken with the normal
  // map already present.
  editor_free();
  size_t bytes = (size_t)vertex_count() * 3;
  terrain_->normal_map = static_cast<uint8_t *>(malloc(bytes));
  memset(terrain_->normal_map, 40, bytes);
  editor_init(nullptr, terrain_);
  ASSERT_NE(editor_state.undo[0].normal_map, nullptr);
  // The ring now holds a map of 40s. The edit gives the next snapshot a change to record along
  // with the 90s, and the undo must bring back the 40s.
  memset(terrain_->normal_map, 90, bytes);
  edit(1);
  editor_take_snapshot();
  editor_undo();
  for (size_t i = 0; i < bytes; i++) ASSERT_EQ(terrain_->normal_map[i], 40) << i;
}

}  // namespace
