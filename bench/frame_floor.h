// The floor under a drawn frame: what one frame sent to GL, recorded while
// it was drawn, then drawn again the cheapest way GL offers. Every triangle
// of the frame goes into one static vertex buffer in the eye space it was
// seen in, indexed so that a vertex its model shares is shaded once, and
// each run of triangles sharing a texture and the same state is one draw,
// handed to the driver's threads where the frame handed its own. The real
// frame's cost over its floor is what the game's own way of drawing costs.
//
// The recorder sits under the game's GL calls: the bench links with every
// recorded entry point wrapped (see bench/CMakeLists.txt), and the wrappers
// only pass calls on while nothing is recorded.
#pragma once

struct ModelMesh;

// Display lists are replayed from their meshes: a model whose lists the
// frame calls must be made known first (with its meshes and variants).
void frame_floor_know_model(const ModelMesh *model);

// Everything drawn between begin and end is recorded; end builds the floor
// in a fresh vertex buffer (dropping the last one).
void frame_floor_record_begin(void);
void frame_floor_record_end(void);

// Draws the recorded frame again; leaves the state it set as it found it for
// what the game itself keeps (depth, blending, lighting off and the identity
// model-view).
void frame_floor_draw(void);

// What the recording holds.
struct FrameFloorCounts {
  int triangles;
  int vertices;  // each shaded once a draw
  int draws;     // one per run of a texture and state
  int records;   // the game's own draw calls and begin/end blocks recorded
};
FrameFloorCounts frame_floor_counts(void);
