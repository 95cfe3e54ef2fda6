// The layouts of the list pages: the demos to play back, the points series
// and the page of one series with its standings tables.
#include "app/menu_list_draw.h"

#include <GL/gl.h>

#include <cstdio>

#include "app/scans.h"
#include "app/series_standings.h"
#include "app/settings.h"
#include "gfx/font.h"
#include "race/series.h"
#include "ui/menu.h"
#include "ui/menu_draw.h"

namespace {

constexpr float HEADING_WIDTH = 38;
constexpr float TABLE_SCALE = 2.0f / 3;
// 38 / (2/3) = 57, so the heading band and the scaled table end level; change one and this must
// follow.
constexpr float TABLE_WIDTH = 57;  // HEADING_WIDTH in the table's units
constexpr float CELL = 6;          // a round's column; the number and total take half each

// The record is an untyped pointer, so this holds only for items that were registered with a
// ButtonWidget.
ButtonWidget *button_of(const MenuPage *page, int item) {
  return static_cast<ButtonWidget *>(page->items[item].record);
}

// Pages count from 0: with 20 buttons, 20 entries end on page 0 and 21 on page 1. An empty list
// gives 0 too.
int last_list_page(int entries) { return entries > 0 ? (entries - 1) / SCAN_LIST_BUTTONS : 0; }

void draw_playback(const MenuPage *page) {
  // These numbers repeat the order in which menu_lists_install fills the page's items; both must
  // change together.
  constexpr int MODE = 1, PREV = 2, FIRST_DEMO = 3, NEXT = FIRST_DEMO + SCAN_LIST_BUTTONS;
  LayoutCursor cursor = menu_begin_page(page->title);
  menu_draw_item(&page->items[0], menu_item == 0, &cursor, MENU_COLUMN_WIDTH, 0);
  widget_translate(&cursor, 21.993334f, 0);
  menu_draw_item(&page->items[MODE], menu_item == MODE, &cursor, 20.333334f, MENU_SETTING_SPLIT);
  widget_translate(&cursor, -21.663334f, -2);
  // Both page buttons are shown on every page, which matches playback_focus: it passes over
  // neither of them.
  MenuList list = {button_of(page, PREV), demo_list_buttons, button_of(page, NEXT), FIRST_DEMO, 1, 1, 1};
  menu_draw_list(&list, &cursor);
  menu_end_page();
}

void draw_series_list(const MenuPage *page) {
  constexpr int PREV = 1, FIRST_SERIES = 2, NEXT = FIRST_SERIES + SCAN_LIST_BUTTONS;
  LayoutCursor cursor = menu_begin_page(page->title);
  menu_draw_item(&page->items[0], menu_item == 0, &cursor, MENU_COLUMN_WIDTH, 0);
  widget_translate(&cursor, MENU_LIST_INDENT, -2);
  // With 45 series and 20 buttons, page 2 passes because 45 - 40 = 5 is not negative.
  int show_prev = series_list_page != 0 && series_count - SCAN_LIST_BUTTONS * series_list_page >= 0;
  int show_next = last_list_page(series_count) != series_list_page;
  MenuList list = {
      button_of(page, PREV), series_list_buttons, button_of(page, NEXT), FIRST_SERIES, show_prev, show_next, 0};
  menu_draw_list(&list, &cursor);
  menu_end_page();
}

void centred_white(float left, float right, const char *text) { text_draw_centred(1, 1, 1, 1, left, right, text); }

void draw_round_cells(const SeriesRecord *series, int b, int row) {
  // j counts the events already met in the current round and k the rounds closed so far. Earlier
  // tables' rounds are walked too, since k must count them before first_round is reached.
  int first_round = STANDINGS_ROUNDS_PER_TABLE * b, j = 0, k = 0;
  char text[64];
  for (int e = 0; e < series->event_count && k < first_round + STANDINGS_ROUNDS_PER_TABLE; e++) {
    if (!series_event_closes_round(&series->events[e])) {
      j++;
      continue;
    }
    // The cell is drawn at the event that closes the round: for a round of two events j is 1 here,
    // for a single event 0. Events after the last closed round draw nothing.
    if (k >= first_round) {
      series_round_cell(series, e, j, row, text, sizeof text);
      float x = CELL + CELL * (float)(k - first_round);
      centred_white(x, x + CELL, text);
    }
    j = 0;
    k++;
  }
}

// One table: the header band, then a row per rider in standings order.
void draw_table(const SeriesRecord *series, int b, const StandingsTable *table) {
  widget_fill_rect(0, 0, 0, 0.5f, 0, 0, TABLE_WIDTH, 1);
  centred_white(0, CELL / 2, "No.");
  centred_white(CELL / 2, CELL, "Total");
  char text[64];
  for (int round = 0; round < table->rounds; round++) {
    // Numbering runs on from table to table and starts at 1, while round and b start at 0.
    snprintf(text, sizeof text, "Rd %d", STANDINGS_ROUNDS_PER_TABLE * b + round + 1);
    centred_white(CELL + CELL * (float)round, 2 * CELL + CELL * (float)round, text);
  }
  // The origin itself moves down a row each time, so everything is drawn at height 0, and the
  // caller finds the origin just below the last row.
  glTranslatef(0, -1, 0);
  for (int i = 0; i < table->row_count; i++) {
    int row = table->rows[i].row;
    if (i % 2 != 0) widget_fill_rect(1, 1, 1, 0.25f, 0, 0, TABLE_WIDTH, 1);
    // Rows below rider_count index rider_numbers. The row one past them has no entry there and
    // takes its number from number_field, in a blue tint.
    if (row == series->rider_count) {
      text_draw_centred(0.75f, 0.75f, 1, 1, 0, CELL / 2, number_field.text);
    } else {
      snprintf(text, sizeof text, "%d", series->rider_numbers[row]);
      centred_white(0, CELL / 2, text);
    }
    draw_round_cells(series, b, row);
    snprintf(text, sizeof text, "%d", table->rows[i].points);
    centred_white(CELL / 2, CELL, text);
    glTranslatef(0, -1, 0);
  }
}

void draw_series_event(const MenuPage *page) {
  constexpr int ENTER = 1;
  // Without a valid selection nothing is drawn and no layout is begun, so none is left open.
  if (selected_series < 0 || selected_series >= series_count) return;
  const SeriesRecord *series = &series_list[selected_series];
  LayoutCursor cursor = menu_begin_page(series->name);
  for (int item = 0; item < page->count; item++) {
    if (item) widget_translate(&cursor, 0, -MENU_ROW);
    if (item == ENTER) {
      menu_draw_go_button(button_of(page, item), menu_item == item, &cursor);
    } else {
      menu_draw_item(&page->items[item], menu_item == item, &cursor, MENU_COLUMN_WIDTH, 0);
    }
  }
  glPushMatrix();
  glTranslatef(2.333334f, -2, 0);
  widget_fill_rect(0, 0, 0, 0.5f, 0, 0, HEADING_WIDTH, 1);
  char heading[1024];
  int done = series->completed_events;
  // The count doubles as the index of the next event: after 3 of 10 events, events[3] is next. At
  // 10 there is no such entry and the final heading is used.
  if (done >= 0 && done < series->event_count) {
    // Cutting the name at 900 bytes leaves room in the buffer for the fixed words, so a long name
    // can't push them off the end.
    snprintf(heading, sizeof heading, "Next Event: %.900s", series->events[done].name);
  } else {
    snprintf(heading, sizeof heading, "%.900s Final Standings", series->name);
  }
  centred_white(0, HEADING_WIDTH, heading);
  // From here one unit is 2/3 of a page unit, for the row steps as well as the text.
  glScalef(TABLE_SCALE, TABLE_SCALE, TABLE_SCALE);
  glTranslatef(0, -1, 0);
  static StandingsTable table;  // 161 rows: kept off the stack
  for (int b = 0;; b++) {
    series_standings_table(series, b, &table);
    draw_table(series, b, &table);
    if (table.last) break;
    glTranslatef(0, -0.5f, 0);
  }
  glPopMatrix();
  menu_end_page();
}

}  // namespace

void menu_list_draw_install(void) {
  menu_register_draw(MENU_PLAYBACK, draw_playback);
  menu_register_draw(MENU_SERIES_LIST, draw_series_list);
  menu_register_draw(MENU_SERIES_EVENT, draw_series_event);
}
