/*
 * Draws the open menu page and, while doing so, refreshes the screen rects that hovering and
 * clicking test. menu_draw picks the page by menu_id: the chooser, console and quit pages have
 * their own functions, and other ids go through the draw function registered for them. A framed
 * page calls menu_begin_page, moves the returned cursor from row to row, and must finish with
 * menu_end_page, since the layout stays pushed in between.
 */
#include "ui/menu_draw.h"

#include <GL/gl.h>

#include <cstdio>

#include "core/build_stamp.h"
#include "gfx/font.h"
#include "ui/binding_capture.h"
#include "ui/menu.h"

namespace {

// One widget_border less than MENU_ROW, so list entries sit closer together than ordinary items.
constexpr float LIST_ROW = 2 * widget_border + 1;

void draw_title(const char *title) {
  widget_draw_label_box(title, colours_label.text, colours_label.box, MENU_COLUMN_WIDTH, 0);
}

}  // namespace

void menu_fill_view(float r, float g, float b, float a) {
  // The identity model-view, so it covers the view whatever layout is pushed.
  glPushMatrix();
  glLoadIdentity();
  // One unit in front of the eye is the depth at which the view half extents reach the edges of
  // the view.
  glTranslatef(0, 0, -1);
  widget_fill_rect(r, g, b, a, -view_half_width, -view_half_height, view_half_width, view_half_height);
  glPopMatrix();
}

void menu_draw_background(void) {
  menu_fill_view(0.2f, 0.2f, 0.2f, 0.5f);
  glPushMatrix();
  glLoadIdentity();
  glTranslatef(view_half_width, -view_half_height, -1);
  // A text unit is 1/32 of the full view height: a half height of 1 gives 0.0625 out of 2.
  float height = view_half_height / 16;
  glScalef(height, height, height);
  text_draw_right_shadowed(0.75f, 0.75f, 0.75f, 1, 0, BUILD_STAMP);
  glPopMatrix();
}

LayoutCursor menu_begin_page(const char *title) {
  menu_draw_background();
  LayoutCursor cursor = widget_push_layout(MENU_PAGE_SIZE, 0, -(widget_border + 1));
  draw_title(title);
  widget_translate(&cursor, 0, -2);
  return cursor;
}

void menu_end_page(void) { widget_pop_layout(); }

// A capture in progress hides the current binding, and a key name wins over an axis name. An
// axis_max of 0 reads as positive.
void menu_binding_text(const BindingWidget *binding, char *text, size_t size) {
  if (binding_capture == binding) {
    snprintf(text, size, "<<PRESS A KEY>>");
  } else if (binding->key_name) {
    snprintf(text, size, "%.1023s", binding->key_name);
  } else if (binding->axis_name) {
    snprintf(text, size, "%.1000s %s", binding->axis_name, binding->axis_max >= 0 ? "(Positive)" : "(Negative)");
  } else {
    snprintf(text, size, "None");
  }
}

void menu_draw_binding_row(BindingWidget *binding, int focused, const LayoutCursor *cursor, float width, float align,
                           float split) {
  char value[MENU_BINDING_TEXT_BYTES];
  menu_binding_text(binding, value, sizeof value);
  // The rect spans the whole row, so pointing at the label hits the binding as well as pointing at
  // its value.
  binding->rect = widget_rect_at(cursor, width);
  glPushMatrix();
  widget_draw_label_box(binding->label, colours_label.text, colours_label.box, width * split - widget_border, align);
  // Label and value each give up one border at the split. With width 15 and split 0.5, the label
  // is 7.5 minus a border wide and the value starts at 7.5 plus a border.
  glTranslatef(width * split + widget_border, 0, 0);
  const WidgetColours *colours = focused ? &colours_focused : &colours_normal;
  widget_draw_label_box(value, colours->text, colours->box, width * (1 - split) - widget_border, align);
  glPopMatrix();
}

// The kind alone decides the cast of the untyped record, so the two must agree.
void menu_draw_item(const MenuItem *item, int focused, const LayoutCursor *cursor, float width, float split) {
  switch (item->kind) {
    case ITEM_BUTTON: widget_draw_button(static_cast<ButtonWidget *>(item->record), focused, cursor, width, 0); break;
    case ITEM_CHOICE:
      widget_draw_choice(static_cast<ChoiceWidget *>(item->record), focused, cursor, width, 0, split);
      break;
    case ITEM_SLIDER:
      widget_draw_slider(static_cast<SliderWidget *>(item->record), focused, cursor, width, 0, split);
      break;
    case ITEM_TEXT:
      widget_draw_text_field(static_cast<TextFieldWidget *>(item->record), focused, cursor, width, 0, split);
      break;
    case ITEM_BINDING:
      menu_draw_binding_row(static_cast<BindingWidget *>(item->record), focused, cursor, width, 0, split);
      break;
  }
}

void menu_draw_go_button(ButtonWidget *button, int focused, const LayoutCursor *cursor) {
  widget_draw_button_coloured(button, cursor, MENU_COLUMN_WIDTH, 0, focused ? &colours_go_focused : &colours_go);
}

void menu_draw_list(const MenuList *list, LayoutCursor *cursor) {
  int prev_item = list->first_item - 1, next_item = list->first_item + CHOOSER_ENTRIES;
  if (list->show_prev) {
    widget_draw_button(list->prev, menu_item == prev_item, cursor, MENU_FULL_WIDTH, 0);
  } else {
    // A rect left from an earlier frame would still take hits where nothing is drawn.
    widget_rect_clear(&list->prev->rect);
  }
  // With the loop's first LIST_ROW step this adds up to one MENU_ROW below Prev Page.
  widget_translate(cursor, 0, -widget_border);
  for (int entry = 0; entry < CHOOSER_ENTRIES; entry++) {
    // Unlabelled entries take up their row too, which keeps Next Page in the same place on a short
    // list.
    widget_translate(cursor, 0, -LIST_ROW);
    ButtonWidget *button = &list->entries[entry];
    int focused = menu_item == list->first_item + entry;
    if (!button->label) {
      widget_rect_clear(&button->rect);
    } else if (list->striped) {
      widget_draw_list_item(button, focused, cursor, MENU_FULL_WIDTH, 0, entry);
    } else {
      widget_draw_button(button, focused, cursor, MENU_FULL_WIDTH, 0);
    }
  }
  widget_translate(cursor, 0, -MENU_ROW);
  if (list->show_next) {
    widget_draw_button(list->next, menu_item == next_item, cursor, MENU_FULL_WIDTH, 0);
  } else {
    widget_rect_clear(&list->next->rect);
  }
}

void menu_draw_chooser(void) {
  // Must match the item order of menu_chooser_button: entries are items 2 to 21 and Next Page is
  // 22.
  enum { CANCEL = 0, PREV = 1, FIRST_ENTRY = 2, NEXT = FIRST_ENTRY + CHOOSER_ENTRIES };
  LayoutCursor cursor = menu_begin_page(chooser_title);
  widget_draw_button(menu_chooser_button(CANCEL), menu_item == CANCEL, &cursor, MENU_COLUMN_WIDTH, 0);
  widget_translate(&cursor, MENU_LIST_INDENT, -2);
  MenuList list = {menu_chooser_button(PREV), chooser_entries, menu_chooser_button(NEXT), FIRST_ENTRY, 1, 1, 1};
  menu_draw_list(&list, &cursor);
  menu_end_page();
}

void menu_draw(void) {
  switch (menu_id) {
    case MENU_CHOOSER: menu_draw_chooser(); return;
    case MENU_CONSOLE: menu_draw_console(); return;
    case MENU_QUIT: menu_draw_quit(); return;
    default: break;
  }
  const MenuPage *page = menu_page(menu_id);
  void (*draw)(const MenuPage *) = menu_page_draw(menu_id);
  // Needs both the registered page and its draw function; otherwise nothing is drawn.
  if (page && draw) draw(page);
}
