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
