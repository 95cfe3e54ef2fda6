// The menu pages shown over the running game, one at a time: the page and
// focus state, the key dispatcher, focus movement, pointer hover, the
// shared list chooser and the quit page. The game shell, which owns the
// settings and starts the races, registers the pages that act on them.
#pragma once

#include <csignal>

#include "gfx/widget.h"

enum {
  MENU_NONE = -1,
  MENU_MAIN = 0,
  MENU_NEW_RACE = 1,
  MENU_CHOOSER = 2,
  MENU_PLAYBACK = 3,
  MENU_SERIES_LIST = 4,
  MENU_SERIES_EVENT = 5,
  MENU_TIME_TRIAL = 6,
  MENU_BIKE_SETUP = 7,
  MENU_SUSPENSION = 8,
  MENU_STABILITY = 9,
  MENU_CONTROLS = 10,
  MENU_GRAPHICS_SOUND = 11,
  MENU_ADVANCED_GRAPHICS = 12,
  MENU_MULTIPLAYER = 13,
  MENU_CONSOLE = 16,
  MENU_QUIT = 18,
  MENU_PAGE_COUNT = 19,
  CHOOSER_ENTRIES = 20,
};

enum MenuItemKind { ITEM_BUTTON, ITEM_CHOICE, ITEM_SLIDER, ITEM_TEXT, ITEM_BINDING };

// One focusable item of a page: its record, whose rect hover tests.
struct MenuItem {
  MenuItemKind kind;
  void *record;
};

struct MenuPage {
  const char *title;
  const MenuItem *items;
  int count;
  // The key for the focused item once focus has moved.
  void (*key)(int item, int key);
  // Where "up" and "down" take the focus, when the page passes over some
  // of its places; null: every item in turn.
  int (*focus)(int item, int key);
};

extern int menu_id;
extern int menu_item;
extern int menu_input_blocked;
extern volatile sig_atomic_t *menu_quit_flag;  // set by any key on the quit page

extern ChoiceWidget *chooser_target;
extern void (*chooser_callback)(int index);
extern const char *chooser_title;
extern int chooser_page;
extern int chooser_return_menu;
extern ButtonWidget chooser_entries[CHOOSER_ENTRIES];

// The game shell's pages; ids without one ignore keys.
void menu_register_page(int id, const MenuPage *page);
const MenuPage *menu_page(int id);
// How a registered page is drawn; ids without one draw nothing.
void menu_register_draw(int id, void (*draw)(const MenuPage *page));
void (*menu_page_draw(int id))(const MenuPage *page);

void menu_key(int key);
void menu_hover(void);
// A page change; the focus goes back to the first item.
void menu_open(int id);

// The record's own key handling (choice, slider or text keys; buttons and
// bindings take none).
void menu_item_key(const MenuItem *item, int key);
int menu_item_activated(const MenuItem *item, int key);
// Where the item was last drawn.
WidgetRect *menu_item_rect(const MenuItem *item);
// "up" and "down" on a page of count items, clamped to its ends.
int menu_focus_key(int item, int count, int key);

void menu_open_chooser(ChoiceWidget *target, const char *title, void (*callback)(int index));
void menu_chooser_store(int index);
// The chooser's item: Cancel, Prev Page, the entries, Next Page.
ButtonWidget *menu_chooser_button(int item);

// Pages and chooser back to their start; tests.
void menu_reset(void);
