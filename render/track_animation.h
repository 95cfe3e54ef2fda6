// The track's flag marshals and the highlighted timing gates, worked out
// from the race each frame.
#pragma once

// Nothing happens on a track without a gate sequence.
void render_animate_track(void);
// The laps the leader has begun after passing gates positions, 0 before
// the first lap's end.
int render_leader_laps(int gates);
