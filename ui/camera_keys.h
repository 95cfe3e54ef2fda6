// The keyframes of the key camera's path, edited from the console and kept
// sorted by step.
#pragma once

// A key at the free camera, after every key at the same step; nothing is
// added when the array cannot grow.
void camera_add_keyframe(void);
// Fewer than two keys: all go. Otherwise the key nearest the current step
// among the two around it (the earlier one on a tie).
void camera_delete_keyframe(void);
// One console line per key.
void camera_list_keyframes(void);
