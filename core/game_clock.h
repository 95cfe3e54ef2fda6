// Seconds of play time, advanced by each frame; console expiry, menu notices
// and network timers read it.
#pragma once

extern double game_clock;
