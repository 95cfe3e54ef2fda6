// The console message ring: the one way recoverable problems and notices reach
// the player. Every message is logged whole and kept, cut to 127 characters,
// in a ring of 1000 lines of which the newest few stay visible over the game.
#pragma once

enum { CONSOLE_LINES = 1000, CONSOLE_LINE_BYTES = 128 };

extern char console_ring[CONSOLE_LINES][CONSOLE_LINE_BYTES];
extern int console_ring_next;
extern int console_visible;
extern double console_expire;  // game_clock seconds

// Logs the text, puts it into the ring and returns the new console_visible.
int console_message(const char *text);
// printf-style form for callers that build their line; outside text must
// still go in as an argument, never as the format.
int console_messagef(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Empties every line (start-up).
void console_clear(void);

// The ring shows at most as many lines as the message_lines setting says.
// The settings layer, which lives above this one, registers where to read it.
void console_set_line_limit_source(int (*source)(void));
