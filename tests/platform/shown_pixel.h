// What the X server shows of a window, read apart from the GL headers and
// GoogleTest, whose names the X headers' macros would clash with.
#pragma once

// The red (0-255) of the pixel at x, y from the top left of the window whose
// context is current, as shown on screen; -1 off X.
int shown_red_at(int x, int y);
