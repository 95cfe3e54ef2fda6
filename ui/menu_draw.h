// The open menu page drawn over the frame, and the pieces every page shares:
// the dimmed backdrop, the page frame, the rows of items. Each item stores
// the screen rect it was drawn at, which hovering and clicking test against.
#pragma once

#include <cstddef>

#include "gfx/widget.h"

struct MenuItem;
struct BindingWidget;

// Design units of the page frame: the row step between items, the step where
// a group of items begins, the first column's width and a full row's width.
constexpr float MENU_PAGE_SIZE = 32;
constexpr float MENU_ROW = 3 * widget_border + 1;
constexpr float MENU_GROUP = MENU_ROW + 0.5f;
constexpr float MENU_COLUMN_WIDTH = 15;
constexpr float MENU_FULL_WIDTH = 41.99667f;
constexpr float MENU_SETTING_SPLIT = 0.5f;
// The list pages' rows start this far right of the first column.
constexpr float MENU_LIST_INDENT = 0.33f;

// Prev Page, twenty entries and Next Page down a page: entry k is item
// first_item + k, the page turns the items either side.
struct MenuList {
  ButtonWidget *prev;
  ButtonWidget *entries;  // twenty; those without a label are not drawn and cannot be hit
  ButtonWidget *next;
  int first_item;
  int show_prev, show_next;
  int striped;  // list rows in alternating shades, else plain buttons
};

void menu_draw(void);

// A quad over the whole view, under any layout.
void menu_fill_view(float r, float g, float b, float a);
void menu_draw_background(void);
// The backdrop, the frame's layout and the title; the cursor is left where
// the page's first button goes. menu_end_page pops the layout.
LayoutCursor menu_begin_page(const char *title);
void menu_end_page(void);
// The item at the cursor, focused when it is the page's menu_item.
void menu_draw_item(const MenuItem *item, int focused, const LayoutCursor *cursor, float width, float split);
// What a binding row shows for its key or axis.
enum { MENU_BINDING_TEXT_BYTES = 1100 };
void menu_binding_text(const BindingWidget *binding, char *text, size_t size);
void menu_draw_binding_row(BindingWidget *binding, int focused, const LayoutCursor *cursor, float width, float align,
                           float split);
// A button in the go colours, bright when focused.
void menu_draw_go_button(ButtonWidget *button, int focused, const LayoutCursor *cursor);

// From the cursor, which is left at Next Page.
void menu_draw_list(const MenuList *list, LayoutCursor *cursor);

// The pages drawn by this library: they hold no records of the game shell.
void menu_draw_chooser(void);
void menu_draw_console(void);
// The console page's rows of the message ring, the newest at the bottom.
enum { MENU_CONSOLE_ROWS = 50 };
// The ring line shown on row i (0 the top row) at the current scroll.
int menu_console_line(int i);
void menu_draw_quit(void);
