// The list pages: Playback Race over the demo list, Points Series over the
// series list, and the page of one series.
#include "app/menu_lists.h"

#include <cstdio>
#include <cstring>

#include "app/menu_list_draw.h"
#include "app/scans.h"
#include "app/series_event.h"
#include "app/session.h"
#include "app/settings.h"
#include "core/console.h"
#include "core/string_pool.h"
#include "net/net.h"
#include "race/demo.h"
#include "race/rider_slots.h"
#include "race/series.h"
#include "ui/menu.h"

namespace {

#define BUTTON(text)     \
  ButtonWidget {         \
    text, { 0, 0, 0, 0 } \
  }
// The cast drops the record's type, so the kind given here is all that tells what the record
// points to.
#define ITEM(kind, record) \
  MenuItem { kind, (void *)(record) }

constexpr int PLAYBACK_LAPS = 10;
// Compared with the name play_demo builds, so it needs the same leading "@".
constexpr const char *DEFAULT_DEMO = "@demos/default.dvdemo";

// These three buttons serve both list pages, so a change of label shows on both.
ButtonWidget back_to_main = BUTTON("Back to Main Menu");
ButtonWidget prev_page = BUTTON("Prev Page");
ButtonWidget next_page = BUTTON("Next Page");

// Rounds up: with 20 buttons, 40 entries make 2 pages and 41 make 3; an empty list makes 0.
int page_count(int entries) { return (entries + SCAN_LIST_BUTTONS - 1) / SCAN_LIST_BUTTONS; }

void turn_page(int *page, int delta, int entries, ButtonWidget *buttons, const char *const *labels) {
  // With 45 entries the last page is 2, so turning on from it gives 3 and is held at 2.
  int p = *page + delta, last = page_count(entries) - 1;
  *page = p > last ? last : p < 0 ? 0 : p;
  // Every button is rewritten, or a short page would keep names from the page before. Page 2 of 45
  // entries fills five buttons, and the other fifteen get a null label.
  for (int k = 0; k < SCAN_LIST_BUTTONS; k++) {
    int i = SCAN_LIST_BUTTONS * *page + k;
    buttons[k].label = i < entries ? labels[i] : nullptr;
  }
}

// The focus after a key on a list page: items first_entry .. first_entry +
// 19 are the entries; empty ones (and the unusable page turns) are passed
// over in the direction of the key.
int list_focus(int item, int key, int count, int first_entry, int filled, int skip_prev, int skip_next) {
  int moved = menu_focus_key(item, count, key);
  // The direction is taken from where menu_focus_key landed, not from the key itself.
  int step = moved < item ? -1 : 1;
  auto skipped = [&](int i) {
    if (i >= first_entry + filled && i < first_entry + SCAN_LIST_BUTTONS) return true;
    // The page buttons sit directly around the entries: items 2 and 23 on the playback page, 1 and
    // 22 on the series page.
    return (skip_prev && i == first_entry - 1) || (skip_next && i == first_entry + SCAN_LIST_BUTTONS);
  };
  while (moved > 0 && moved < count - 1 && skipped(moved)) moved += step;
  // The search stops at the first and last item even when that one is to be skipped. With five
  // series, going down from item 6 passes the empty items to 22, the unusable Next Page, so the
  // focus stays on 6.
  if (skipped(moved)) moved = item;
  return moved;
}

// Playback Race: Back, Playback Mode, Prev Page, 20 demos, Next Page.
MenuItem playback_items[3 + SCAN_LIST_BUTTONS + 1];
// The key and focus handlers further down use this page themselves, so menu_lists_install sets
// them later.
MenuPage playback_page = {"Playback Race", playback_items, 3 + SCAN_LIST_BUTTONS + 1, nullptr, nullptr};

const char *const *demo_labels(void) { return demo_display_names; }

void play_demo(int index) {
  char name[1100];
  snprintf(name, sizeof name, "@%s", demo_files[index]);
  int lineup[MAX_RIDERS] = {};
  int record = 0;
  // In this mode the player rides along, at the first gate set to LINEUP_PLAYER, or at gate 0 when
  // no gate is. In the other mode the lineup stays all zero and nothing is recorded.
  if (playback_mode_choice.index == 1) {
    int gate = 0;
    while (gate < GATE_COUNT && gate_choices[gate].index != LINEUP_PLAYER) gate++;
    lineup[gate < GATE_COUNT ? gate : 0] = LINEUP_PLAYER;
    record = record_choice.index;
    if (strcmp(name, DEFAULT_DEMO) == 0) {
      console_message("Can't record and play from same file - recording disabled");
      record = 0;
    }
  }
  // The name lives in a local buffer, so an interned copy is handed over. It must be set before
  // session_start and is cleared after it, or later sessions would play this demo again.
  command_line_demo = string_intern(name);
  menu_id = MENU_NONE;
  net_disconnect();
  session_start(lineup, 1, record, 0, PLAYBACK_LAPS, skill_choice.index);
  command_line_demo = nullptr;
}

int filled_on_page(int entries, int page) {
  // With 45 entries page 2 holds 45 - 40 = 5, while page 0 gives 45 and is cut to 20.
  int filled = entries - SCAN_LIST_BUTTONS * page;
  return filled > SCAN_LIST_BUTTONS ? SCAN_LIST_BUTTONS : filled;
}

int playback_focus(int item, int key) {
  return list_focus(item, key, playback_page.count, 3, filled_on_page(demo_file_count, demo_list_page), 0, 0);
}

void playback_key(int item, int key) {
  const MenuItem *it = &playback_items[item];
  // The choice takes every key, not just an activation, so it is served before the activation
  // test.
  if (item == 1) {
    menu_item_key(it, key);
    return;
  }
  if (!menu_item_activated(it, key)) return;
  if (item == 0) {
    menu_open(MENU_MAIN);
  } else if (item == 2 || item == playback_page.count - 1) {
    turn_page(&demo_list_page, item == 2 ? -1 : 1, demo_file_count, demo_list_buttons, demo_labels());
  } else {
    // Entries start at item 3: on page 1, item 5 is demo 20 + 5 - 3 = 22. An index past the list
    // belongs to an empty button and is ignored.
    int index = SCAN_LIST_BUTTONS * demo_list_page + item - 3;
    if (index < demo_file_count) play_demo(index);
  }
}

// Points Series: Back, Prev Page, 20 series, Next Page.
MenuItem series_list_items[2 + SCAN_LIST_BUTTONS + 1];
MenuPage series_list_page_record = {"Points Series", series_list_items, 2 + SCAN_LIST_BUTTONS + 1, nullptr, nullptr};

int series_list_focus(int item, int key) {
  // The comparison is >= so that an empty list, whose last page works out as -1, also counts as
  // being on its last page.
  int last_page = series_list_page >= page_count(series_count) - 1;
  return list_focus(item, key, series_list_page_record.count, 2, filled_on_page(series_count, series_list_page),
                    series_list_page == 0, last_page);
}

void series_list_key(int item, int key) {
  if (!menu_item_activated(&series_list_items[item], key)) return;
  if (item == 0) {
    menu_open(MENU_MAIN);
  } else if (item == 1 || item == series_list_page_record.count - 1) {
    int p = series_list_page + (item == 1 ? -1 : 1), last = page_count(series_count) - 1;
    series_list_page = p > last ? last : p < 0 ? 0 : p;
    // turn_page needs an array of strings, but these names sit inside the series records, so the
    // labels are filled here by the same rule.
    for (int k = 0; k < SCAN_LIST_BUTTONS; k++) {
      int i = SCAN_LIST_BUTTONS * series_list_page + k;
      series_list_buttons[k].label = i < series_count ? series_list[i].name : nullptr;
    }
  } else {
    int index = SCAN_LIST_BUTTONS * series_list_page + item - 2;
    if (index >= series_count) return;
    // Set before the page opens, since its title, heading and tables are drawn from the selected
    // series.
    selected_series = index;
    menu_open(MENU_SERIES_EVENT);
  }
}

// One series: Back, Enter Next Event, Practice Next Event, Reset Points.
ButtonWidget series_buttons[] = {BUTTON("Back to Points Series List"), BUTTON("Enter Next Event"),
                                 BUTTON("Practice Next Event"), BUTTON("Reset Points")};
MenuItem series_event_items[4];
MenuPage series_event_page = {"Series", series_event_items, 4, nullptr, nullptr};

void series_event_key(int item, int key) {
  // Item and button share an index, which the loop in menu_lists_install sets up.
  if (!widget_is_activation(&series_buttons[item], key)) return;
  if (item == 0) {
    menu_open(MENU_SERIES_LIST);
  } else if (item == 1) {
    // An event of this series is already under way.
    if (selected_series == current_series) return;
    menu_id = MENU_NONE;
    // The current series and event are recorded only when the session starts; after a failure they
    // keep their old values. Practice, below, starts the same session and records neither.
    if (session_start_series_event()) {
      current_series = selected_series;
      current_event = series_list[selected_series].completed_events;
    }
  } else if (item == 2) {
    menu_id = MENU_NONE;
    session_start_series_event();
  } else if (selected_series >= 0 && selected_series < series_count) {
    // With the count back at 0, the page names event 0 as the next one.
    series_list[selected_series].completed_events = 0;
  }
}

}  // namespace

void menu_lists_install(void) {
  // The positions are fixed by the numbers in the key handlers and by the constants in
  // menu_list_draw.cpp: an item put in between shifts all of them.
  playback_items[0] = ITEM(ITEM_BUTTON, &back_to_main);
  playback_items[1] = ITEM(ITEM_CHOICE, &playback_mode_choice);
  playback_items[2] = ITEM(ITEM_BUTTON, &prev_page);
  for (int k = 0; k < SCAN_LIST_BUTTONS; k++) playback_items[3 + k] = ITEM(ITEM_BUTTON, &demo_list_buttons[k]);
  playback_items[3 + SCAN_LIST_BUTTONS] = ITEM(ITEM_BUTTON, &next_page);
  series_list_items[0] = ITEM(ITEM_BUTTON, &back_to_main);
  series_list_items[1] = ITEM(ITEM_BUTTON, &prev_page);
  for (int k = 0; k < SCAN_LIST_BUTTONS; k++) series_list_items[2 + k] = ITEM(ITEM_BUTTON, &series_list_buttons[k]);
  series_list_items[2 + SCAN_LIST_BUTTONS] = ITEM(ITEM_BUTTON, &next_page);
  for (int i = 0; i < 4; i++) series_event_items[i] = ITEM(ITEM_BUTTON, &series_buttons[i]);
  playback_page.key = playback_key;
  playback_page.focus = playback_focus;
  series_list_page_record.focus = series_list_focus;
  series_list_page_record.key = series_list_key;
  series_event_page.key = series_event_key;
  menu_list_draw_install();
  menu_register_page(MENU_PLAYBACK, &playback_page);
  menu_register_page(MENU_SERIES_LIST, &series_list_page_record);
  menu_register_page(MENU_SERIES_EVENT, &series_event_page);
}
