// Settings kept as plain integers, without a menu record of their own.
#pragma once

extern int xres;
extern int yres;
extern int draw_fps;
extern int draw_time;
extern int draw_ping;
extern int spy;
extern int billboard_optimize_lookahead;
extern int message_lines;

// A window side the window, its mode switch and the frame read-backs hold:
// 1 to WINDOW_SIDE_MAX pixels. xres and yres never take any other.
enum { WINDOW_SIDE_MAX = 16384 };
int window_side_ok(int side);
