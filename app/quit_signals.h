// SIGINT and SIGTERM end the game the ordinary way: the frame loop finishes
// its pass and the shutdown writes the config, as the Quit page does. A game
// that cannot get there is ended all the same a few seconds later.
#pragma once

// How long after the first quit signal a game that has not ended is ended
// without its ordinary shutdown (forced_end), whatever holds it: a start-up
// waiting for a display that never answers, a frame stuck on the display.
// A shutdown begun after the signal has this long of its own to finish. A
// start-up that is only slow reaches its frame loop well within it.
constexpr int QUIT_BOUND_SECONDS = 5;

// What the game is doing, for the cause a forced end gives.
enum QuitStage { QUIT_STAGE_START_UP, QUIT_STAGE_DISPLAY, QUIT_STAGE_FRAME_LOOP, QUIT_STAGE_SHUTDOWN };
void quit_signals_stage(QuitStage stage);

// Installs the handlers and the thread that watches the bound. Each
// handler only sets quit_requested (and wakes the watch the first time),
// and they stay in place for the life of the process. A signal that comes
// while the game is already stopping (the second that `timeout` sends to the
// process group, a desktop session that asks again) changes nothing, so the
// shutdown writes the config and ends with its own status; only the bound
// from the first signal can cut it short. SIGKILL and SIGQUIT (Ctrl-\) keep
// their default effect.
void quit_signals_install(void);
