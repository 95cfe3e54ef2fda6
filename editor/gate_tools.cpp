// Timing gates: picking, moving, turning and sizing them, and marking them
// as the autopilot's switch points.
#include <cmath>

#include "editor/editor.h"
#include "editor/object_tools.h"
#include "track/track.h"

namespace {

// The end of the gate's line: position + the direction's unit vector in x
// and z times the width; a gate without a direction has its tip at its
// position.
void gate_tip(const TimingGate &g, float *x, float *z) {
  float length = hypotf(g.direction[0], g.direction[2]);
  float scale = length > 0 ? g.width / length : 0;
  *x = g.position[0] + g.direction[0] * scale;
  *z = g.position[2] + g.direction[2] * scale;
}

bool in_half_disc(const TimingGate &g, float qx, float qz) {
  float dx = qx - g.position[0], dz = qz - g.position[2];
  return hypotf(dx, dz) < g.width && dx * g.direction[0] + dz * g.direction[2] > 0;
}

void replace_sequence_entries(int from, int to) {
  int count = gate_sequence_first_lap + gate_sequence_lap;
  bool changed = false;
  for (int i = 0; i < count; i++) {
    if (gate_sequence[i] != from) continue;
    gate_sequence[i] = to;
    changed = true;
  }
  if (changed) editor_mark_modified();
}

}  // namespace

void editor_gate_press(void) {
  float qx, qz;
  editor_mouse_world(&qx, &qz);
  float pick = editor_marker_size() / 2;
  for (int i = 0; i < track_timing_gate_count; i++) {
    const TimingGate &g = track_timing_gates[i];
    float tx, tz;
    gate_tip(g, &tx, &tz);
    int drag = editor_distance_xz(g.position[0], g.position[2], qx, qz) <= pick ? EDITOR_DRAG_BODY
               : editor_distance_xz(tx, tz, qx, qz) <= pick                     ? EDITOR_DRAG_END
                                                                                : EDITOR_DRAG_NONE;
    if (drag == EDITOR_DRAG_NONE) continue;
    editor_state.drag = drag;
    editor_state.selected_gate = i;
    return;
  }
  editor_state.drag = EDITOR_DRAG_NONE;
  editor_state.selected_gate = -1;
  for (int i = 0; i < track_timing_gate_count; i++) {
    if (!in_half_disc(track_timing_gates[i], qx, qz)) continue;
    editor_state.selected_gate = i;
    return;
  }
}

void editor_gate_drag(void) {
  if (editor_terrain_locked() || !editor_index_valid(editor_state.selected_gate, track_timing_gate_count)) return;
  TimingGate &g = track_timing_gates[editor_state.selected_gate];
  float qx, qz;
  editor_mouse_world(&qx, &qz);
  if (editor_state.drag == EDITOR_DRAG_BODY) {
    g.position[0] = qx;
    g.position[1] = 0;
    g.position[2] = qz;
  } else if (editor_state.drag == EDITOR_DRAG_END) {
    float dx = qx - g.position[0], dz = qz - g.position[2];
    g.width = hypotf(dx, dz);
    // The tip dragged onto the gate's own position: the gate keeps the way
    // it faces, with no width, rather than a direction of no length.
    if (g.width > 0) {
      g.direction[0] = dx;
      g.direction[1] = 0;
      g.direction[2] = dz;
    }
  } else {
    return;
  }
  editor_mark_modified();
}

void editor_switch_points(int set) {
  int gate = editor_state.selected_gate;
  if (!gate_sequence || !editor_index_valid(gate, track_timing_gate_count)) return;
  if (set) {
    replace_sequence_entries(gate + GATE_NO_SWITCH, gate);
  } else {
    replace_sequence_entries(gate, gate + GATE_NO_SWITCH);
  }
}
