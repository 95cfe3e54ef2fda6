/*
 * Translates between key names, event codes and SDL scan codes. A name is resolved through the
 * aliases and then tried against three tables, first exactly and then loosely, then as a
 * hexadecimal scan code and last as a button of one of the window's devices. The way back from
 * scan code to name prefers the system table, then the built-in one, then a 0x number that the
 * parser reads again. Both directions share system_names, which is filled on first use; binding a
 * device button also marks its device for polling.
 */
#include "platform/vorl_keys.h"

#include <SDL_scancode.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/vorl_alias.h"
#include "platform/vorl_input.h"

namespace {

// The code is a full event code in kSpecials, but a bare scan code in the other two tables, where
// VORL_KEY_BASE is added on a match.
struct KeyName {
  int code;
  const char *name;
};

// These codes lie outside the range VORL_KEY_BASE to VORL_KEY_BASE + 0x1FF, so they cannot clash
// with a scan code.
const KeyName kSpecials[] = {
    {VORL_CLOSE, "Close"},
    {VORL_MOUSE_LEFT, "Mouse Left"},
    {VORL_MOUSE_MIDDLE, "Mouse Middle"},
    {VORL_MOUSE_RIGHT, "Mouse Right"},
};

// The names a US-English Windows keyboard layout gives its keys. They are a
// fixed table rather than the desktop's own names, so config files written
// on one machine bind the same keys on another.
const KeyName kSystemNames[] = {
    {0x01, "Esc"},
    {0x02, "1"},
    {0x03, "2"},
    {0x04, "3"},
    {0x05, "4"},
    {0x06, "5"},
    {0x07, "6"},
    {0x08, "7"},
    {0x09, "8"},
    {0x0A, "9"},
    {0x0B, "0"},
    {0x0C, "-"},
    {0x0D, "="},
    {0x0E, "Backspace"},
    {0x0F, "Tab"},
    {0x10, "Q"},
    {0x11, "W"},
    {0x12, "E"},
    {0x13, "R"},
    {0x14, "T"},
    {0x15, "Y"},
    {0x16, "U"},
    {0x17, "I"},
    {0x18, "O"},
    {0x19, "P"},
    {0x1A, "["},
    {0x1B, "]"},
    {0x1C, "Enter"},
    {0x1D, "Ctrl"},
    {0x1E, "A"},
    {0x1F, "S"},
    {0x20, "D"},
    {0x21, "F"},
    {0x22, "G"},
    {0x23, "H"},
    {0x24, "J"},
    {0x25, "K"},
    {0x26, "L"},
    {0x27, ";"},
    {0x28, "'"},
    {0x29, "`"},
    {0x2A, "Shift"},
    {0x2B, "\\"},
    {0x2C, "Z"},
    {0x2D, "X"},
    {0x2E, "C"},
    {0x2F, "V"},
    {0x30, "B"},
    {0x31, "N"},
    {0x32, "M"},
    {0x33, ","},
    {0x34, "."},
    {0x35, "/"},
    {0x36, "Right Shift"},
    {0x37, "Num *"},
    {0x38, "Alt"},
    {0x39, "Space"},
    {0x3A, "Caps Lock"},
    {0x3B, "F1"},
    {0x3C, "F2"},
    {0x3D, "F3"},
    {0x3E, "F4"},
    {0x3F, "F5"},
    {0x40, "F6"},
    {0x41, "F7"},
    {0x42, "F8"},
    {0x43, "F9"},
    {0x44, "F10"},
    {0x45, "Pause"},
    {0x46, "Scroll Lock"},
    {0x47, "Num 7"},
    {0x48, "Num 8"},
    {0x49, "Num 9"},
    {0x4A, "Num -"},
    {0x4B, "Num 4"},
    {0x4C, "Num 5"},
    {0x4D, "Num 6"},
    {0x4E, "Num +"},
    {0x4F, "Num 1"},
    {0x50, "Num 2"},
    {0x51, "Num 3"},
    {0x52, "Num 0"},
    {0x53, "Num Del"},
    {0x54, "Sys Req"},
    {0x57, "F11"},
    {0x58, "F12"},
    {0x11C, "Num Enter"},
    {0x11D, "Right Ctrl"},
    {0x135, "Num /"},
    {0x137, "Prnt Scrn"},
    {0x138, "Right Alt"},
    {0x145, "Num Lock"},
    {0x146, "Break"},
    {0x147, "Home"},
    {0x148, "Up"},
    {0x149, "Page Up"},
    {0x14B, "Left"},
    {0x14D, "Right"},
    {0x14F, "End"},
    {0x150, "Down"},
    {0x151, "Page Down"},
    {0x152, "Insert"},
    {0x153, "Delete"},
    {0x15B, "Left Windows"},
    {0x15C, "Right Windows"},
    {0x15D, "Application"},
};

// The game's own names, which hold where the system has none.
const KeyName kBuiltInNames[] = {
    {0x01, "Esc"},        {0x0B, "0"},           {0x02, "1"},         {0x03, "2"},
    {0x04, "3"},          {0x05, "4"},           {0x06, "5"},         {0x07, "6"},
    {0x08, "7"},          {0x09, "8"},           {0x0A, "9"},         {0x1E, "A"},
    {0x30, "B"},          {0x2E, "C"},           {0x20, "D"},         {0x12, "E"},
    {0x21, "F"},          {0x22, "G"},           {0x23, "H"},         {0x17, "I"},
    {0x24, "J"},          {0x25, "K"},           {0x26, "L"},         {0x31, "M"},
    {0x32, "N"},          {0x18, "O"},           {0x19, "P"},         {0x10, "Q"},
    {0x13, "R"},          {0x1F, "S"},           {0x14, "T"},         {0x16, "U"},
    {0x2F, "V"},          {0x11, "W"},           {0x2D, "X"},         {0x15, "Y"},
    {0x2C, "Z"},          {0x0C, "-"},           {0x0D, "="},         {0x1A, "["},
    {0x1B, "]"},          {0x27, ";"},           {0x28, "'"},         {0x29, "`"},
    {0x2B, "\\"},         {0x33, ","},           {0x34, "."},         {0x35, "/"},
    {0x0E, "Backspace"},  {0x0F, "Tab"},         {0x1C, "Enter"},     {0x1D, "Left Ctrl"},
    {0x2A, "Left Shift"}, {0x36, "Right Shift"}, {0x39, "Space"},     {0x39, " "},
    {0x3A, "Caps Lock"},  {0x11D, "Right Ctrl"}, {0x152, "Insert"},   {0x153, "Delete"},
    {0x147, "Home"},      {0x14F, "End"},        {0x149, "Page Up"},  {0x151, "Page Down"},
    {0x148, "Up"},        {0x150, "Down"},       {0x14B, "Left"},     {0x14D, "Right"},
    {0x3B, "F1"},         {0x3C, "F2"},          {0x3D, "F3"},        {0x3E, "F4"},
    {0x3F, "F5"},         {0x40, "F6"},          {0x41, "F7"},        {0x42, "F8"},
    {0x43, "F9"},         {0x44, "F10"},         {0x57, "F11"},       {0x58, "F12"},
    {0x45, "Pause"},      {0x145, "Num Lock"},   {0x135, "Keypad /"}, {0x37, "Keypad *"},
    {0x4A, "Keypad -"},   {0x47, "Keypad 7"},    {0x48, "Keypad 8"},  {0x49, "Keypad 9"},
    {0x4E, "Keypad +"},   {0x4B, "Keypad 4"},    {0x4C, "Keypad 5"},  {0x4D, "Keypad 6"},
    {0x4F, "Keypad 1"},   {0x50, "Keypad 2"},    {0x51, "Keypad 3"},  {0x11C, "Keypad Enter"},
    {0x52, "Keypad 0"},   {0x53, "Keypad ."},
};
// Stops the build when an entry is lost or added by accident; change the number together with the
// table.
static_assert(sizeof kBuiltInNames / sizeof kBuiltInNames[0] == 98);

// Nine bits: bit 8 marks an extended key, as in 0x1C for Enter and 0x11C for the keypad's Enter.
constexpr int SCAN_CODES = 512;

// Entry s is the system name of scan code s, "" where it has none.
const char *system_names[SCAN_CODES];

void build_system_names() {
  // After the first fill, entry 0 points to an empty string rather than null, so it serves as the
  // done mark.
  if (system_names[0]) return;
  const char *empty = vorl_intern("");
  if (!empty) empty = "";
  // Every entry must point somewhere, because the searches read the first character without a null
  // check.
  for (const char *&name : system_names) name = empty;
  for (const KeyName &entry : kSystemNames) {
    const char *name = vorl_intern(entry.name);
    // Without memory for the interned copy the table's own literal serves, which lives as long as
    // the program.
    system_names[entry.code] = name ? name : entry.name;
  }
}

typedef int (*NameCompare)(const char *, const char *);

int exact_equal(const char *a, const char *b) { return strcmp(a, b) == 0; }

// Needs build_system_names first. Tables are tried in a fixed order and the first match wins. The
// built-in names come last and so add spellings the system table lacks: "Left Ctrl" is found there
// as 0x1D and gives 0x101D. Without a match *code is left alone.
int find_by_name(const char *name, NameCompare equal, int *code) {
  for (const KeyName &entry : kSpecials) {
    if (equal(entry.name, name)) {
      *code = entry.code;
      return 1;
    }
  }
  for (int scan = 0; scan < SCAN_CODES; scan++) {
    // An unnamed scan code has the name "", which must never match: a blank
    // binding would otherwise pick up scan code 0.
    if (system_names[scan][0] && equal(system_names[scan], name)) {
      *code = VORL_KEY_BASE + scan;
      return 1;
    }
  }
  for (const KeyName &entry : kBuiltInNames) {
    if (equal(entry.name, name)) {
      *code = VORL_KEY_BASE + entry.code;
      return 1;
    }
  }
  return 0;
}

// "0x1C" gives 1, then 1 * 16 + 12 = 28, and so the code 0x101C. The prefix must have a small x,
// and at least one digit must follow.
int parse_hex_scan_code(const char *name, int *code) {
  if (name[0] != '0' || name[1] != 'x' || !name[2]) return 0;
  int value = 0;
  for (const char *at = name + 2; *at; at++) {
    if (!isxdigit((unsigned char)*at)) return 0;
    int digit = isdigit((unsigned char)*at) ? *at - '0' : tolower((unsigned char)*at) - 'a' + 10;
    value = value * 16 + digit;
    // Checked after each digit, so value cannot overflow however long the text is: 0x1FF passes,
    // 0x200 does not.
    if (value > 0x1FF) return 0;
  }
  *code = VORL_KEY_BASE + value;
  return 1;
}

// Accepts "Joystick1.key[3]" and the form vorl_key_name writes, "Joystick1 button 3". The device
// must already be in the window's list.
int parse_device_button(VorlWindow *window, const char *name, int *code) {
  char device_name[64];
  int button = -1;
  if (sscanf(name, "%63[^.].key[%d]", device_name, &button) != 2 &&
      sscanf(name, "%63s button %d", device_name, &button) != 2) {
    return 0;
  }
  // vorl_key_name takes the button from the low 8 bits of the code, so a larger number could not
  // be named back.
  if (button < 0 || button > 255) return 0;
  InputDevice *device = vorl_find_device(window, device_name);
  if (!device || button >= device->buttons) return 0;
  // read_event polls just the active devices, so naming a button is what gets its device polled
  // for events.
  device->active = device->activate(device);
  *code = device->id + button;
  return 1;
}

// The casts matter because the ctype functions are undefined for negative char values other than
// EOF.
int loose_char(char c) {
  if (isspace((unsigned char)c) || c == '_') return ' ';
  return tolower((unsigned char)c);
}

}  // namespace

// Case is ignored, and a blank and an underscore count as the same character. They still pair one
// for one: "num_enter" equals "Num Enter", but "numenter" does not.
int vorl_key_names_loosely_equal(const char *a, const char *b) {
  for (;; a++, b++) {
    if (!*a || !*b) return !*a && !*b;
    if (loose_char(*a) != loose_char(*b)) return 0;
  }
}

// The window is needed for device buttons alone; with a null window the other names still work.
int vorl_key_code(VorlWindow *window, int *code, const char *name) {
  if (!name) return 0;
  build_system_names();
  name = vorl_alias_resolve(name);
  if (!name[0]) return 0;  // a blank binding names no key
  // All tables are searched exactly before any loose match counts, so a loosely equal name in an
  // earlier table cannot hide an exact one in a later table.
  if (find_by_name(name, exact_equal, code)) return 1;
  if (find_by_name(name, vorl_key_names_loosely_equal, code)) return 1;
  if (parse_hex_scan_code(name, code)) return 1;
  if (window && parse_device_button(window, name, code)) return 1;
  return 0;
}

// Gives null when the code is neither a special nor a key and no device of the window has its id.
const char *vorl_key_name(VorlWindow *window, int code) {
  build_system_names();
  // Must come first: these codes also fail the key range test below and would be looked up as
  // device buttons.
  for (const KeyName &entry : kSpecials) {
    if (entry.code == code) return vorl_intern(entry.name);
  }
  if (code < VORL_KEY_BASE || code >= VORL_KEY_BASE + SCAN_CODES) {
    // A device code is id plus button: 0x5B440003 splits into id 0x5B440000 and button 3.
    InputDevice *device = window ? vorl_find_device_by_id(window, (int)((unsigned)code & 0xffff0000u)) : nullptr;
    if (!device) return nullptr;
    char text[1100];
    snprintf(text, sizeof text, "%.1000s button %d", device->name, code & 0xff);
    return vorl_intern(text);
  }
  int scan = code - VORL_KEY_BASE;
  // Scan code 0x1D is thus named "Ctrl", though the built-in table calls it "Left Ctrl".
  if (system_names[scan][0]) return system_names[scan];
  for (const KeyName &entry : kBuiltInNames) {
    if (entry.code == scan) return vorl_intern(entry.name);
  }
  char text[16];
  // Scan code 0x56 has no name in either table and becomes "0x56", which parse_hex_scan_code turns
  // back into the same code.
  snprintf(text, sizeof text, "0x%x", scan);
  return vorl_intern(text);
}

// Maps physical keys rather than typed characters, so the result does not depend on the keyboard
// layout.
int vorl_scan_code_from_sdl(int sdl_scancode) {
  // Two SDL keys may share a scan code: the backslash and the non-US hash key both give 0x2B.
  static const struct {
    int sdl;
    int scan;
  } kMap[] = {
      {SDL_SCANCODE_ESCAPE, 0x01},
      {SDL_SCANCODE_1, 0x02},
      {SDL_SCANCODE_2, 0x03},
      {SDL_SCANCODE_3, 0x04},
      {SDL_SCANCODE_4, 0x05},
      {SDL_SCANCODE_5, 0x06},
      {SDL_SCANCODE_6, 0x07},
      {SDL_SCANCODE_7, 0x08},
      {SDL_SCANCODE_8, 0x09},
      {SDL_SCANCODE_9, 0x0A},
      {SDL_SCANCODE_0, 0x0B},
      {SDL_SCANCODE_MINUS, 0x0C},
      {SDL_SCANCODE_EQUALS, 0x0D},
      {SDL_SCANCODE_BACKSPACE, 0x0E},
      {SDL_SCANCODE_TAB, 0x0F},
      {SDL_SCANCODE_Q, 0x10},
      {SDL_SCANCODE_W, 0x11},
      {SDL_SCANCODE_E, 0x12},
      {SDL_SCANCODE_R, 0x13},
      {SDL_SCANCODE_T, 0x14},
      {SDL_SCANCODE_Y, 0x15},
      {SDL_SCANCODE_U, 0x16},
      {SDL_SCANCODE_I, 0x17},
      {SDL_SCANCODE_O, 0x18},
      {SDL_SCANCODE_P, 0x19},
      {SDL_SCANCODE_LEFTBRACKET, 0x1A},
      {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
      {SDL_SCANCODE_RETURN, 0x1C},
      {SDL_SCANCODE_LCTRL, 0x1D},
      {SDL_SCANCODE_A, 0x1E},
      {SDL_SCANCODE_S, 0x1F},
      {SDL_SCANCODE_D, 0x20},
      {SDL_SCANCODE_F, 0x21},
      {SDL_SCANCODE_G, 0x22},
      {SDL_SCANCODE_H, 0x23},
      {SDL_SCANCODE_J, 0x24},
      {SDL_SCANCODE_K, 0x25},
      {SDL_SCANCODE_L, 0x26},
      {SDL_SCANCODE_SEMICOLON, 0x27},
      {SDL_SCANCODE_APOSTROPHE, 0x28},
      {SDL_SCANCODE_GRAVE, 0x29},
      {SDL_SCANCODE_LSHIFT, 0x2A},
      {SDL_SCANCODE_BACKSLASH, 0x2B},
      {SDL_SCANCODE_NONUSHASH, 0x2B},
      {SDL_SCANCODE_Z, 0x2C},
      {SDL_SCANCODE_X, 0x2D},
      {SDL_SCANCODE_C, 0x2E},
      {SDL_SCANCODE_V, 0x2F},
      {SDL_SCANCODE_B, 0x30},
      {SDL_SCANCODE_N, 0x31},
      {SDL_SCANCODE_M, 0x32},
      {SDL_SCANCODE_COMMA, 0x33},
      {SDL_SCANCODE_PERIOD, 0x34},
      {SDL_SCANCODE_SLASH, 0x35},
      {SDL_SCANCODE_RSHIFT, 0x36},
      {SDL_SCANCODE_KP_MULTIPLY, 0x37},
      {SDL_SCANCODE_LALT, 0x38},
      {SDL_SCANCODE_SPACE, 0x39},
      {SDL_SCANCODE_CAPSLOCK, 0x3A},
      {SDL_SCANCODE_F1, 0x3B},
      {SDL_SCANCODE_F2, 0x3C},
      {SDL_SCANCODE_F3, 0x3D},
      {SDL_SCANCODE_F4, 0x3E},
      {SDL_SCANCODE_F5, 0x3F},
      {SDL_SCANCODE_F6, 0x40},
      {SDL_SCANCODE_F7, 0x41},
      {SDL_SCANCODE_F8, 0x42},
      {SDL_SCANCODE_F9, 0x43},
      {SDL_SCANCODE_F10, 0x44},
      {SDL_SCANCODE_PAUSE, 0x45},
      {SDL_SCANCODE_SCROLLLOCK, 0x46},
      {SDL_SCANCODE_KP_7, 0x47},
      {SDL_SCANCODE_KP_8, 0x48},
      {SDL_SCANCODE_KP_9, 0x49},
      {SDL_SCANCODE_KP_MINUS, 0x4A},
      {SDL_SCANCODE_KP_4, 0x4B},
      {SDL_SCANCODE_KP_5, 0x4C},
      {SDL_SCANCODE_KP_6, 0x4D},
      {SDL_SCANCODE_KP_PLUS, 0x4E},
      {SDL_SCANCODE_KP_1, 0x4F},
      {SDL_SCANCODE_KP_2, 0x50},
      {SDL_SCANCODE_KP_3, 0x51},
      {SDL_SCANCODE_KP_0, 0x52},
      {SDL_SCANCODE_KP_PERIOD, 0x53},
      {SDL_SCANCODE_SYSREQ, 0x54},
      {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
      {SDL_SCANCODE_F11, 0x57},
      {SDL_SCANCODE_F12, 0x58},
      {SDL_SCANCODE_KP_ENTER, 0x11C},
      {SDL_SCANCODE_RCTRL, 0x11D},
      {SDL_SCANCODE_KP_DIVIDE, 0x135},
      {SDL_SCANCODE_PRINTSCREEN, 0x137},
      {SDL_SCANCODE_RALT, 0x138},
      {SDL_SCANCODE_NUMLOCKCLEAR, 0x145},
      {SDL_SCANCODE_HOME, 0x147},
      {SDL_SCANCODE_UP, 0x148},
      {SDL_SCANCODE_PAGEUP, 0x149},
      {SDL_SCANCODE_LEFT, 0x14B},
      {SDL_SCANCODE_RIGHT, 0x14D},
      {SDL_SCANCODE_END, 0x14F},
      {SDL_SCANCODE_DOWN, 0x150},
      {SDL_SCANCODE_PAGEDOWN, 0x151},
      {SDL_SCANCODE_INSERT, 0x152},
      {SDL_SCANCODE_DELETE, 0x153},
      {SDL_SCANCODE_LGUI, 0x15B},
      {SDL_SCANCODE_RGUI, 0x15C},
      {SDL_SCANCODE_APPLICATION, 0x15D},
  };
  for (const auto &entry : kMap) {
    if (entry.sdl == sdl_scancode) return entry.scan;
  }
  // No entry maps to scan code 0, so it can mark an SDL key that is not in the table.
  return 0;
}
