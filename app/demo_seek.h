// Jumping about in a demo being played back: the rewind and skip keys.
#pragma once

// Seconds back (negative) or forward. Only while a demo plays, nothing is
// recorded and every bike is driven by the demo; otherwise nothing happens.
void demo_seek(float seconds);
