/*
 * Checks the translation between key names, key codes and SDL scan codes in both directions. A
 * keyboard code is 0x1000 plus a scan code below 0x200; mouse buttons and the close request have
 * codes of their own. Names are matched loosely, and a scan code without a proper name goes by its
 * hex text, so every keyboard code can be written out and read back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/vorl_alias.h"
#include "platform/vorl_input.h"
#include "platform/vorl_keys.h"
#include "platform/vorl_window_record.h"

namespace {

// Turns a failed lookup into 0, which the tables below use for "no such key".
int code_of(const char *name, VorlWindow *window = nullptr) {
  int code = 0;
  if (!vorl_key_code(window, &code, name)) return 0;
  return code;
}

struct NameCase {
  const char *name;
  int code;
};

// A hex name is a scan code up to 0x1ff: "0x1c" gives 0x1000 + 0x1C = 0x101C, while "0x200" is out
// of range and "0x1g" has a bad digit.
TEST(KeyNames, NamesGiveTheirCodes) {
  const NameCase cases[] = {
      {"keypad enter", 0x111C},  // loose match of the built-in "Keypad Enter"
      {"KEYPAD_ENTER", 0x111C},
      {"Num Enter", 0x111C},  // the system's own name
      {"0x1c", 0x101C},
      {"0x1C", 0x101C},
      {"0x1ff", 0x11FF},
      {"0x200", 0},
      {"0x", 0},
      {"0x1g", 0},
      {"Space", 0x1039},
      {" ", 0x1039},
      {"Left Ctrl", 0x101D},
      {"Ctrl", 0x101D},
      {"right_ctrl", 0x111D},
      {"page  up", 0},  // two blanks are two characters
      {"page up", 0x1149},
      {"Esc", 0x1001},
      {"esc", 0x1001},
      {"Pause", 0x1045},
      {"Num Lock", 0x1145},
      {"Mouse Left", 0x2000},
      {"mouse right", 0x2002},
      {"Close", 0xDEAD},
      {"\\", 0x102B},
      {"Keypad .", 0x1053},
      {"F12", 0x1058},
      {"No Such Key", 0},
  };
  for (const NameCase &c : cases) EXPECT_EQ(code_of(c.name), c.code) << '"' << c.name << '"';
}

// A binding written with an empty name must stay unbound, not land on an
// unnamed scan code.
TEST(KeyNames, AnEmptyNameNamesNoKey) {
  // An arbitrary value that must survive, since a failed lookup leaves the output untouched.
  int code = 12345;
  EXPECT_EQ(vorl_key_code(nullptr, &code, ""), 0);
  EXPECT_EQ(code, 12345);
  // The empty text is also refused when it only appears after the alias is resolved.
  vorl_alias("blank-binding", "");
  EXPECT_EQ(vorl_key_code(nullptr, &code, "blank-binding"), 0);
}

// This also keeps names unique: if two scan codes shared a name, at most one of them could come
// back.
TEST(KeyNames, EveryScanCodesNameMapsBackToItsCode) {
  for (int scan = 0; scan < 0x200; scan++) {
    const char *name = vorl_key_name(nullptr, 0x1000 + scan);
    ASSERT_NE(name, nullptr) << scan;
    ASSERT_NE(name[0], 0) << scan;
    EXPECT_EQ(code_of(name), 0x1000 + scan) << '"' << name << '"';
  }
}

TEST(KeyNames, CodesGiveTheirNames) {
  EXPECT_STREQ(vorl_key_name(nullptr, 0x1039), "Space");
  EXPECT_STREQ(vorl_key_name(nullptr, 0x111C), "Num Enter");
  EXPECT_STREQ(vorl_key_name(nullptr, 0x2001), "Mouse Middle");
  EXPECT_STREQ(vorl_key_name(nullptr, 0xDEAD), "Close");
  EXPECT_STREQ(vorl_key_name(nullptr, 0x1055), "0x55");
  EXPECT_EQ(vorl_key_name(nullptr, 65), nullptr);  // a typed "A"
  EXPECT_EQ(vorl_key_name(nullptr, 0x3000), nullptr);
  // Names are interned: the same pointer every time.
  EXPECT_EQ(vorl_key_name(nullptr, 0x1055), vorl_key_name(nullptr, 0x1055));
}

TEST(KeyNames, LooseComparison) {
  EXPECT_TRUE(vorl_key_names_loosely_equal("Page Up", "page_up"));
  EXPECT_TRUE(vorl_key_names_loosely_equal("Page\tUp", "PAGE UP"));
  EXPECT_FALSE(vorl_key_names_loosely_equal("Page Up", "Page Upx"));
  EXPECT_FALSE(vorl_key_names_loosely_equal("Page", "Page Up"));
  // Two empty names do compare equal, so refusing an empty key name is not the job of this
  // comparison.
  EXPECT_TRUE(vorl_key_names_loosely_equal("", ""));
}

// The 0x100 bit separates keys that share a low byte: Pause is 0x45 and Num Lock 0x145.
TEST(KeyNames, SdlScanCodesMapToSetOneScanCodes) {
  EXPECT_EQ(vorl_scan_code_from_sdl(SDL_SCANCODE_A), 0x1E);
  EXPECT_EQ(vorl_scan_code_from_sdl(SDL_SCANCODE_KP_ENTER), 0x11C);
  EXPECT_EQ(vorl_scan_code_from_sdl(SDL_SCANCODE_RCTRL), 0x11D);
  EXPECT_EQ(vorl_scan_code_from_sdl(SDL_SCANCODE_LEFT), 0x14B);
  EXPECT_EQ(vorl_scan_code_from_sdl(SDL_SCANCODE_PAUSE), 0x45);
  EXPECT_EQ(vorl_scan_code_from_sdl(SDL_SCANCODE_NUMLOCKCLEAR), 0x145);
  EXPECT_EQ(vorl_scan_code_from_sdl(SDL_SCANCODE_UNKNOWN), 0);
  // Every mapped key has a name that gives back its code.
  for (int sdl = 0; sdl < SDL_NUM_SCANCODES; sdl++) {
    int scan = vorl_scan_code_from_sdl(sdl);
    // 0 means SDL's key has no counterpart here, so there is no name to check.
    if (!scan) continue;
    EXPECT_LT(scan, 0x200);
    EXPECT_EQ(code_of(vorl_key_name(nullptr, 0x1000 + scan)), 0x1000 + scan) << sdl;
  }
}

}  // namespace
