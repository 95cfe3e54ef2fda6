// The frame loop's sound: every rider's engine sound once per drawn frame,
// and with "--record-audio" one mixed block per simulation step.
#pragma once

struct MainLoopState;

// The readback device mixes at this rate: one 1/128 s step is 690 frames.
constexpr int AUDIO_RECORD_RATE = 88320;

// What the volume setting is scaled by this frame: 1 in a running race, 0
// while paused, in the editor or with a menu over the player's own ride,
// a quarter with a menu over a watched race.
float frame_audio_engine_factor(const MainLoopState *state);
// The engine sounds at the frame's volume, then the device's own update.
void frame_audio_update(const MainLoopState *state);
// Appends one step's mixed block to the recording, when there is one.
void frame_audio_record_step(const MainLoopState *state);
