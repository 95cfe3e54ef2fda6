// The console page, which shows the message ring over a darkened view, and
// the quit page.
#include <GL/gl.h>

#include "core/console.h"
#include "gfx/font.h"
#include "ui/console.h"
#include "ui/menu.h"
#include "ui/menu_draw.h"

namespace {

constexpr float CONSOLE_AREA = 53;
constexpr float CONSOLE_WIDTH = 70.666664f;
constexpr float CONSOLE_LEFT = 0.67f;
constexpr float CONSOLE_INPUT_SPLIT = 0.009481132f;  // the "> " label's 0.67 units
const char *const SCROLLED_MARK = "^    ^    ^    ^    ^";

}  // namespace

int menu_console_line(int i) {
  // The ring is counted back from its next line, and the scroll may take
  // the count below zero: the index must stay in the ring.
  int line = (console_ring_next - console_scroll - MENU_CONSOLE_ROWS + i) % CONSOLE_LINES;
  return line < 0 ? line + CONSOLE_LINES : line;
}

void menu_draw_console(void) {
  menu_fill_view(0, 0, 0, 0.75f);
  LayoutCursor cursor = widget_push_layout(CONSOLE_AREA, CONSOLE_LEFT, -1);
  for (int i = 0; i < MENU_CONSOLE_ROWS; i++) {
    if (i == MENU_CONSOLE_ROWS - 1 && console_scroll > 0) {
      text_draw_centred(0.75f, 0.75f, 0.75f, 1, 0, CONSOLE_WIDTH, SCROLLED_MARK);
    } else {
      text_draw_shadowed(0.75f, 0.75f, 0.75f, 1, console_ring[menu_console_line(i)]);
    }
    widget_translate(&cursor, 0, -1);
  }
  widget_translate(&cursor, -CONSOLE_LEFT, -3 * widget_border);
  widget_draw_text_field(&console_input, menu_item == 0, &cursor, CONSOLE_WIDTH, 1, CONSOLE_INPUT_SPLIT);
  widget_pop_layout();
}

void menu_draw_quit(void) {
  menu_draw_background();
  LayoutCursor cursor = widget_push_layout(25, 16.666666f, -10);
  text_draw_centred_shadowed(1, 1, 1, 1, -12.5f, 12.5f, "Dorvane");
  widget_translate(&cursor, 0, -4);
  text_draw_centred_shadowed(1, 1, 1, 1, -12.5f, 12.5f, "Press any key to exit or ESC to keep playing");
  widget_pop_layout();
}
