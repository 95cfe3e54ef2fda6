/*
 * Routes key presses and pointer movement to the open menu, and runs the paged chooser that picks
 * one option of a choice widget. Pages and their draw functions are registered by id; menu_id
 * selects the open one and menu_item is the focused item, which keys and the pointer both move. A
 * key first moves the focus and then goes to the item it landed on. The chooser is opened over a
 * page, remembers that page, and returns to it before reporting the picked index through its
 * callback.
 */
#include "ui/menu.h"

#include <cstring>

#include "ui/binding_capture.h"
#include "ui/console.h"

namespace {

// The chooser's values of menu_item. Items 2 to 21 are the option entries, so CHOOSER_ENTRIES has
// to agree with the 20 places between Prev Page and Next Page.
enum { CHOOSER_CANCEL = 0, CHOOSER_PREV = 1, CHOOSER_FIRST_ENTRY = 2, CHOOSER_NEXT = 22 };

const MenuPage *pages[MENU_PAGE_COUNT];
void (*page_draws[MENU_PAGE_COUNT])(const MenuPage *page);
ButtonWidget chooser_cancel = {"Cancel", {0, 0, 0, 0}};
ButtonWidget chooser_prev = {"Prev Page", {0, 0, 0, 0}};
ButtonWidget chooser_next = {"Next Page", {0, 0, 0, 0}};
// The pointer position menu_hover last acted on.
int hover_x = -1, hover_y = -1;

// A code of 0 stands for no key, so an unset binding matches nothing.
int is_key(int key, int code) { return code != 0 && key == code; }

// Rounds up, so a partly filled page counts: 45 options at 20 a page give (45 + 19) / 20 = 3
// pages.
int chooser_page_count(void) {
  return chooser_target ? (chooser_target->count + CHOOSER_ENTRIES - 1) / CHOOSER_ENTRIES : 0;
}

void chooser_fill_labels(void) {
  for (int k = 0; k < CHOOSER_ENTRIES; k++) {
    int option = CHOOSER_ENTRIES * chooser_page + k;
    // A null label marks an empty entry, which the focus, the pointer and activation all pass
    // over. The labels point at the target's own strings, so those must outlive the open chooser.
    chooser_entries[k].label = option < chooser_target->count ? chooser_target->options[option] : nullptr;
  }
}

void chooser_turn(int delta) {
  int page = chooser_page + delta, last = chooser_page_count() - 1;
  chooser_page = page > last ? last : page < 0 ? 0 : page;
  chooser_fill_labels();
}

// On the last page the empty entries are passed over in the direction of
// the key, so the focus lands on a filled entry or Next Page.
int chooser_focus(int key) {
  int moved = menu_focus_key(menu_item, CHOOSER_NEXT + 1, key);
  int filled = chooser_target->count - CHOOSER_ENTRIES * chooser_page;
  if (filled <= CHOOSER_ENTRIES) {
    // With 45 options the third page fills items 2 to 6. Down from 6 gives 7 and runs on to Next
    // Page at 22; up from 22 gives 21 and runs back to 6.
    int step = moved < menu_item ? -1 : 1;
    while (moved >= filled + CHOOSER_FIRST_ENTRY && moved < CHOOSER_NEXT) moved += step;
  }
  return moved < 0 ? 0 : moved > CHOOSER_NEXT ? CHOOSER_NEXT : moved;
}

}  // namespace

// Anything but the three fixed buttons is used as an index into chooser_entries, so item must lie
// between 0 and CHOOSER_NEXT.
ButtonWidget *menu_chooser_button(int item) {
  if (item == CHOOSER_CANCEL) return &chooser_cancel;
  if (item == CHOOSER_PREV) return &chooser_prev;
  if (item == CHOOSER_NEXT) return &chooser_next;
  return &chooser_entries[item - CHOOSER_FIRST_ENTRY];
}

namespace {

void chooser_key(int key) {
  if (!chooser_target) return;
  // The focus moves first, so the activation test below looks at the newly focused button.
  menu_item = chooser_focus(key);
  ButtonWidget *button = menu_chooser_button(menu_item);
  if (!widget_is_activation(button, key)) return;
  if (menu_item == CHOOSER_CANCEL) {
    menu_open(chooser_return_menu);
  } else if (menu_item == CHOOSER_PREV || menu_item == CHOOSER_NEXT) {
    // The focus stays on the page button, so pressing it again turns another page.
    chooser_turn(menu_item == CHOOSER_PREV ? -1 : 1);
  } else if (button->label) {
    // Index over all pages: item 5 on page 2 is 20 * 2 + 5 - 2 = 43.
    int index = CHOOSER_ENTRIES * chooser_page + menu_item - CHOOSER_FIRST_ENTRY;
    // Returns before the callback runs, so a menu opened by the callback stays open.
    // chooser_target is still set then, which menu_chooser_store relies on.
    menu_open(chooser_return_menu);
    if (chooser_callback) chooser_callback(index);
  }
}

}  // namespace

int menu_id = MENU_NONE;
int menu_item = 0;
int menu_input_blocked = 0;
volatile sig_atomic_t *menu_quit_flag = nullptr;
ChoiceWidget *chooser_target = nullptr;
void (*chooser_callback)(int index) = nullptr;
const char *chooser_title = "";
int chooser_page = 0;
int chooser_return_menu = MENU_MAIN;
ButtonWidget chooser_entries[CHOOSER_ENTRIES];

// Keeps the pointer, not a copy, so the page must stay alive while registered. Ids out of range
// are ignored.
void menu_register_page(int id, const MenuPage *page) {
  if (id >= 0 && id < MENU_PAGE_COUNT) pages[id] = page;
}

const MenuPage *menu_page(int id) { return id >= 0 && id < MENU_PAGE_COUNT ? pages[id] : nullptr; }

void menu_register_draw(int id, void (*draw)(const MenuPage *page)) {
  if (id >= 0 && id < MENU_PAGE_COUNT) page_draws[id] = draw;
}

void (*menu_page_draw(int id))(const MenuPage *page) {
  return id >= 0 && id < MENU_PAGE_COUNT ? page_draws[id] : nullptr;
}

// The focus starts again at the first item, since an item number of the previous menu means
// nothing in the new one.
void menu_open(int id) {
  menu_id = id;
  menu_item = 0;
}

// Stops at both ends without wrapping. The lower bound is applied last, so a count of 0 gives item
// 0, not -1.
int menu_focus_key(int item, int count, int key) {
  if (is_key(key, ui_keys.down)) item++;
  if (is_key(key, ui_keys.up)) item--;
  if (item > count - 1) item = count - 1;
  if (item < 0) item = 0;
  return item;
}

// The kind decides how the untyped record is cast, so the two must agree. The result points into
// the widget itself.
WidgetRect *menu_item_rect(const MenuItem *item) {
  switch (item->kind) {
    case ITEM_BUTTON: return &static_cast<ButtonWidget *>(item->record)->rect;
    case ITEM_CHOICE: return &static_cast<ChoiceWidget *>(item->record)->rect;
    case ITEM_SLIDER: return &static_cast<SliderWidget *>(item->record)->rect;
    case ITEM_TEXT: return &static_cast<TextFieldWidget *>(item->record)->rect;
    case ITEM_BINDING: return &static_cast<BindingWidget *>(item->record)->rect;
  }
  return nullptr;
}

void menu_item_key(const MenuItem *item, int key) {
  switch (item->kind) {
    case ITEM_CHOICE: widget_choice_key(static_cast<ChoiceWidget *>(item->record), key); break;
    case ITEM_SLIDER: widget_slider_key(static_cast<SliderWidget *>(item->record), key); break;
    case ITEM_TEXT: widget_text_key(static_cast<TextFieldWidget *>(item->record), key); break;
    case ITEM_BUTTON:
    case ITEM_BINDING: break;
  }
}

int menu_item_activated(const MenuItem *item, int key) {
  // widget_is_activation takes a button, so a temporary one with the item's rectangle lets it test
  // an item of another kind.
  ButtonWidget as_button = {"", *menu_item_rect(item)};
  return widget_is_activation(&as_button, key);
}

void menu_key(int key) {
  if (menu_input_blocked) return;
  if (menu_id == MENU_CONSOLE) {
    console_key(key);
  } else if (menu_id == MENU_QUIT) {
    // Whatever key arrives while this menu is open raises the flag.
    if (menu_quit_flag) *menu_quit_flag = 1;
  } else if (menu_id == MENU_CHOOSER) {
    chooser_key(key);
  } else if (const MenuPage *page = menu_page(menu_id)) {
    // A page's own focus rule replaces the plain up and down one. Its key handler then receives
    // the item already moved to.
    menu_item = page->focus ? page->focus(menu_item, key) : menu_focus_key(menu_item, page->count, key);
    if (page->key) page->key(menu_item, key);
  }
}

void menu_hover(void) {
  // Leaves before the position is stored, so a pointer moved during capture still counts as moved
  // afterwards.
  if (binding_capture) return;
  // A resting pointer does not take the focus back from an item reached by key.
  if (pointer_x == hover_x && pointer_y == hover_y) return;
  hover_x = pointer_x;
  hover_y = pointer_y;
  if (menu_id == MENU_CHOOSER) {
    for (int item = CHOOSER_CANCEL; item <= CHOOSER_NEXT; item++) {
      ButtonWidget *button = menu_chooser_button(item);
      if (item >= CHOOSER_FIRST_ENTRY && item < CHOOSER_NEXT && !button->label) continue;
      if (widget_mouse_in_rect(&button->rect)) {
        menu_item = item;
        return;
      }
    }
    return;
  }
  const MenuPage *page = menu_page(menu_id);
  if (!page) return;
  for (int i = 0; i < page->count; i++) {
    if (widget_mouse_in_rect(menu_item_rect(&page->items[i]))) {
      menu_item = i;
      return;
    }
  }
}

void menu_open_chooser(ChoiceWidget *target, const char *title, void (*callback)(int index)) {
  // Must be read before menu_open overwrites menu_id. Likewise the target and page have to be set
  // before the labels are filled from them.
  chooser_return_menu = menu_id;
  chooser_target = target;
  chooser_title = title;
  chooser_callback = callback;
  chooser_page = 0;
  chooser_fill_labels();
  menu_open(MENU_CHOOSER);
}

// Writes the choice into the widget the chooser was last opened for; an index outside its options
// changes nothing.
void menu_chooser_store(int index) {
  if (chooser_target && index >= 0 && index < chooser_target->count) chooser_target->index = index;
}

// Pages and draw functions have to be registered again afterwards. The quit flag pointer, the
// chooser's title and its return menu are kept.
void menu_reset(void) {
  for (const MenuPage *&page : pages) page = nullptr;
  for (auto &draw : page_draws) draw = nullptr;
  menu_id = MENU_NONE;
  menu_item = 0;
  menu_input_blocked = 0;
  chooser_target = nullptr;
  chooser_callback = nullptr;
  chooser_page = 0;
  memset(chooser_entries, 0, sizeof chooser_entries);
  hover_x = hover_y = -1;
}
