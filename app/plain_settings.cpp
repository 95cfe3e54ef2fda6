/*
 * Holds the start-up values of the plain settings and the window side check.
 */
#include "app/plain_settings.h"

int xres = 640;
int yres = 480;
int draw_fps = 0;
int draw_time = 0;
int draw_ping = 1;
int spy = 0;
int billboard_optimize_lookahead = 8;
int message_lines = 5;

int window_side_ok(int side) { return side >= 1 && side <= WINDOW_SIDE_MAX; }
