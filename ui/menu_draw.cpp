#include "ui/menu_draw.h"

#include <cstdio>

#include "gfx/widget.h"
#include "ui/console.h"
#include "ui/menu.h"

namespace {

constexpr float LAYOUT_ROWS = 40;
constexpr float LEFT = 2;
constexpr float TOP = -3;
constexpr float ROW = 1.25f;
constexpr float ITEM_WIDTH = 30;
constexpr float LABEL_SPLIT = 0.5f;
constexpr int VISIBLE_ROWS = 28;

void draw_item(const MenuItem *item, int focused, LayoutCursor *cursor) {
  switch (item->kind) {
    case ITEM_BUTTON:
      widget_draw_button(static_cast<ButtonWidget *>(item->record), focused, cursor, ITEM_WIDTH, 0);
      break;
    case ITEM_CHOICE:
      widget_draw_choice(static_cast<ChoiceWidget *>(item->record), focused, cursor, ITEM_WIDTH, 0, LABEL_SPLIT);
      break;
    case ITEM_SLIDER:
      widget_draw_slider(static_cast<SliderWidget *>(item->record), focused, cursor, ITEM_WIDTH, 0, LABEL_SPLIT);
      break;
    case ITEM_TEXT:
      widget_draw_text_field(static_cast<TextFieldWidget *>(item->record), focused, cursor, ITEM_WIDTH, 0, LABEL_SPLIT);
      break;
    case ITEM_BINDING: {
      // A binding shows as a button naming its key or axis.
      BindingWidget *binding = static_cast<BindingWidget *>(item->record);
      char text[160];
      const char *bound = binding->key_name ? binding->key_name : binding->axis_name ? binding->axis_name : "";
      snprintf(text, sizeof text, "%s: %s", binding->label, bound);
      ButtonWidget shown = {text, binding->rect};
      widget_draw_button(&shown, focused, cursor, ITEM_WIDTH, 0);
      binding->rect = shown.rect;
      break;
    }
  }
}

const float title_text[4] = {1, 1, 1, 1};
const float title_box[4] = {0, 0, 0, 0.5f};

void draw_title(LayoutCursor *cursor, const char *title) {
  widget_draw_label_box(title, title_text, title_box, ITEM_WIDTH, 0);
  widget_translate(cursor, 0, -2 * ROW);
}

// Pages longer than the screen scroll so the focused item stays in view.
void draw_page(const MenuPage *page) {
  LayoutCursor cursor = widget_push_layout(LAYOUT_ROWS, LEFT, TOP);
  draw_title(&cursor, page->title);
  int first = menu_item - VISIBLE_ROWS + 1;
  if (first < 0) first = 0;
  for (int i = 0; i < page->count; i++) {
    if (i < first || i >= first + VISIBLE_ROWS) {
      widget_rect_clear(menu_item_rect(&page->items[i]));
      continue;
    }
    draw_item(&page->items[i], i == menu_item, &cursor);
    widget_translate(&cursor, 0, -ROW);
  }
  widget_pop_layout();
}

void draw_chooser(void) {
  LayoutCursor cursor = widget_push_layout(LAYOUT_ROWS, LEFT, TOP);
  draw_title(&cursor, chooser_title);
  for (int item = 0; item < CHOOSER_ENTRIES + 3; item++) {
    ButtonWidget *button = menu_chooser_button(item);
    if (!button->label) {
      widget_rect_clear(&button->rect);
      continue;
    }
    widget_draw_button(button, item == menu_item, &cursor, ITEM_WIDTH, 0);
    widget_translate(&cursor, 0, -ROW);
  }
  widget_pop_layout();
}

void draw_console(void) {
  LayoutCursor cursor = widget_push_layout(LAYOUT_ROWS, LEFT, TOP);
  widget_draw_text_field(&console_input, 1, &cursor, 2 * ITEM_WIDTH, 0, 0.05f);
  widget_pop_layout();
}

}  // namespace

void menu_draw(void) {
  if (menu_id == MENU_NONE || menu_id == MENU_QUIT) return;
  if (menu_id == MENU_CHOOSER) {
    draw_chooser();
  } else if (menu_id == MENU_CONSOLE) {
    draw_console();
  } else if (const MenuPage *page = menu_page(menu_id)) {
    draw_page(page);
  }
}
