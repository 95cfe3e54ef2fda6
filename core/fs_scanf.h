// The scanf-style reader every text format of the game is read with. It works
// on a FileStream through its one-character pushback, so after a call the
// stream stands just after the last character used.
#pragma once

#include <climits>

struct FileStream;

// Number of values stored; -1 when the input ended before anything was
// stored, or when a literal character of the format did not match.
// Integer conversions and "%n" store int, short with "h", long with "l" and
// long long with "ll", "L" or "q"; "%f" stores float, double with "l" and
// long double with "L", "q" or "ll".
int fs_scanf(FileStream *stream, const char *format, ...);
// The same reader over a text in memory, for formats read a line at a time.
int fs_sscanf(const char *text, const char *format, ...);

// The integer read with "%d", or INT_MIN when none could be read.
int fs_read_int(FileStream *stream);

// Skips white space and whole "#" comment lines.
void fs_skip_comments(FileStream *stream);
