// Key codes and key names. A key's code is 0x1000 plus its PC set-1 scan
// code (extended keys + 0x100), whatever the keyboard layout, so that the
// names stored in config files mean the same key everywhere.
#pragma once

struct VorlWindow;

// The code for a key, mouse button, close box or device button name: 1 with
// *code set, else 0. Aliases are applied first; then exact and then loose
// comparison with the special, system and built-in names; then "0x<hex>"
// scan codes up to 0x1FF; then "<device>.key[n]" or "<device> button n".
int vorl_key_code(VorlWindow *window, int *code, const char *name);

// The interned name of a code, or NULL (plain characters have none).
const char *vorl_key_name(VorlWindow *window, int code);

// Equal when they agree letter by letter ignoring case, with white space and
// "_" taken as blanks.
int vorl_key_names_loosely_equal(const char *a, const char *b);

// The 9-bit set-1 scan code of an SDL scancode, or 0 when the key has none.
int vorl_scan_code_from_sdl(int sdl_scancode);
