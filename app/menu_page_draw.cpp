// The layouts of the menu pages over the game shell's settings: each item
// placed by its move from the one before, drawn in its page's index order.
#include "app/menu_page_draw.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>

#include "app/session.h"
#include "app/settings.h"
#include "bike/bike_definition.h"
#include "bike/physics_world.h"
#include "core/game_clock.h"
#include "gfx/font.h"
#include "gfx/gl_extensions.h"
#include "gfx/settings.h"
#include "gfx/shaders.h"
#include "net/net.h"
#include "ui/menu.h"
#include "ui/menu_draw.h"

namespace {

constexpr float HALF_COLUMN = 20.333334f;    // a column of half a row's width
constexpr float HALF_STEP = 21.663334f;      // from one half column to the next
// Going right by this and back by HALF_STEP leaves 0.33, the small indent of the full-width rows
// under the half columns.
constexpr float SECOND_COLUMN = 21.993334f;  // from the first column to a half column
constexpr float NARROW_SPLIT = 0.33f;
constexpr float FIRST_SETTING_DROP = 2.875f;  // from the back button to a page's first setting

// Moves by (dx, dy), then draws the page's item there.
void place(const MenuPage *page, LayoutCursor *cursor, int item, float dx, float dy, float width,
           float split = MENU_SETTING_SPLIT) {
  // The move stays in force after the call, so each item's offset counts from the item placed
  // before it.
  widget_translate(cursor, dx, dy);
  menu_draw_item(&page->items[item], menu_item == item, cursor, width, split);
}

// Items first..last down a column, the first one at the cursor.
void column(const MenuPage *page, LayoutCursor *cursor, int first, int last, float width,
            float split = MENU_SETTING_SPLIT) {
  // The cursor ends at the last item, not below it: items 1 to 3 move it down two rows. Callers
  // add the step to whatever comes next.
  for (int item = first; item <= last; item++)
    place(page, cursor, item, 0, item == first ? 0 : -MENU_ROW, width, split);
}

// Valid only for items whose record is a ButtonWidget; nothing checks the kind here.
ButtonWidget *button_of(const MenuPage *page, int item) {
  return static_cast<ButtonWidget *>(page->items[item].record);
}

// The first column of buttons under the title.
void buttons(const MenuPage *page, LayoutCursor *cursor, int last) { column(page, cursor, 0, last, MENU_COLUMN_WIDTH); }

void draw_main(const MenuPage *page) {
  menu_draw_background();
  LayoutCursor cursor = widget_push_layout(MENU_PAGE_SIZE, 0, -4.5f);
  buttons(page, &cursor, page->count - 1);
  widget_pop_layout();
  // The notice fades out over the tenth second of play.
  float alpha = (float)(10 - game_clock);
  // Full strength until 9 on the clock, 0.75 at 9.25, and nothing from 10 on; without the limits
  // the early values would run up to 10.
  alpha = alpha < 0 ? 0 : alpha > 1 ? 1 : alpha;
  // The layout is 40 units high, so a view 4/3 as wide as it is high is 53.3 units wide, and
  // centring over that centres the text in the window.
  float width = 40 * view_half_width / view_half_height;
  widget_push_simple_layout(40);
  glTranslatef(0, -37, 0);
  text_draw_centred_shadowed(1, 1, 1, alpha, 0, width,
                             "Although this software depicts real objects and places, it is not");
  glTranslatef(0, -1, 0);
  text_draw_centred_shadowed(1, 1, 1, alpha, 0, width, "endorsed by or affiliated with any of the subjects depicted.");
  widget_pop_layout();
}

void draw_new_race(const MenuPage *page) {
  constexpr int START = 1, TRACK = 2, LAPS = 6, FIRST_GATE = 7, GATES_PER_COLUMN = 20;
  // What is left of the page's width beside the first column and four borders.
  const float second_width = 42.666668f - MENU_COLUMN_WIDTH - 4 * widget_border;
  LayoutCursor cursor = menu_begin_page(page->title);
  place(page, &cursor, 0, 0, 0, MENU_COLUMN_WIDTH);
  widget_translate(&cursor, 0, -MENU_ROW);
  // The go button has a drawing call of its own, so it can't be part of a column and is placed by
  // hand.
  menu_draw_go_button(button_of(page, START), menu_item == START, &cursor);
  // Moving back up one row starts the settings level with the back button.
  widget_translate(&cursor, 15.5f, MENU_ROW);
  column(page, &cursor, TRACK, LAPS, second_width, 0.375f);
  menu_end_page();
  // The gates fill two columns of a layout of their own.
  LayoutCursor gates = widget_push_layout(42, 4.6666665f, MENU_ROW * GATES_PER_COLUMN - 41);
  // Each gate steps down before it is drawn, so the layout begins 20 rows above the place of the
  // lowest one, which lands at -41.
  for (int item = FIRST_GATE; item < page->count; item++) {
    // Item 27 opens the second column. Going up 20 rows undoes the steps of the first 20 gates, so
    // both columns start at the same height.
    if (item == FIRST_GATE + GATES_PER_COLUMN) widget_translate(&gates, 28, MENU_ROW * GATES_PER_COLUMN);
    place(page, &gates, item, 0, -MENU_ROW, 18.666666f, 0.33f);
  }
  widget_pop_layout();
}

void draw_time_trial(const MenuPage *page) {
  constexpr int START = 1, TRACK = 2;
  LayoutCursor cursor = menu_begin_page(page->title);
  place(page, &cursor, 0, 0, 0, MENU_COLUMN_WIDTH);
  widget_translate(&cursor, 0, -MENU_ROW);
  menu_draw_go_button(button_of(page, START), menu_item == START, &cursor);
  // The cursor is still at the go button, so this drop counts from there.
  widget_translate(&cursor, MENU_LIST_INDENT, -2.375f);
  column(page, &cursor, TRACK, page->count - 1, MENU_FULL_WIDTH, 0.4f);
  menu_end_page();
}

void draw_controls(const MenuPage *page) {
  LayoutCursor cursor = menu_begin_page(page->title);
  buttons(page, &cursor, 0);
  widget_translate(&cursor, 0, -MENU_GROUP);
  column(page, &cursor, 1, page->count - 1, MENU_FULL_WIDTH, 0.25f);
  menu_end_page();
}

void draw_bike_setup(const MenuPage *page) {
  // Only the ends of each group are named; the items between them are drawn by column. An item
  // added to the page shifts the numbers after it.
  constexpr int BIKE = 3, NUMBER = 5, RIDING_GEAR = 6, WHEELS = 9, STABILITY = 10, DAB_SPEED = 14, ARCADE = 15;
  constexpr int AUTO_SHIFT = 19, AUTO_DAB = 20;
  LayoutCursor cursor = menu_begin_page(page->title);
  buttons(page, &cursor, 2);
  // The cursor stands at the third button. Going up one row less 0.5 puts the bike choice half a
  // unit below the second button, in the column beside it.
  widget_translate(&cursor, SECOND_COLUMN, MENU_ROW - 0.5f);
  column(page, &cursor, BIKE, NUMBER, HALF_COLUMN, NARROW_SPLIT);
  widget_translate(&cursor, -HALF_STEP, -MENU_GROUP);
  column(page, &cursor, RIDING_GEAR, WHEELS, MENU_FULL_WIDTH, NARROW_SPLIT);
  widget_translate(&cursor, 0, -MENU_GROUP);
  column(page, &cursor, STABILITY, DAB_SPEED, MENU_FULL_WIDTH);
  widget_translate(&cursor, 0, -MENU_GROUP);
  column(page, &cursor, ARCADE, AUTO_SHIFT, HALF_COLUMN, 0.67f);
  // The column before took four steps down, from item 15 to 19. Going up the same four rows sets
  // item 20 level with item 15.
  widget_translate(&cursor, HALF_STEP, MENU_ROW * (AUTO_SHIFT - ARCADE));
  column(page, &cursor, AUTO_DAB, page->count - 1, HALF_COLUMN, 0.67f);
  menu_end_page();
}

// The readouts of the Suspension and Gearing page in the bike's own units.
struct Readout {
  // The item's index on the page. Settings without an entry in the table simply get no readout.
  int item;
  const char *format;
  // A plain function pointer, so the functions in the table can capture nothing and work from
  // their two arguments alone.
  float (*value)(const BikeDefinition *definition, double slider);
};

const Readout suspension_readouts[] = {
    {3, "%.3f kg/mm",
     [](const BikeDefinition *d, double v) { return bike_def_fork_spring_kgmm(d, (float)(v * 0.01)); }},
    {4, "%.2f mm", [](const BikeDefinition *d, double v) { return bike_def_fork_preload_mm(d, (float)(v * 0.01)); }},
    {5, "%.2f mm", [](const BikeDefinition *d, double v) { return bike_def_fork_oil_level_mm(d, (float)(v * 0.01)); }},
    {8, "%.2f kg/mm",
     [](const BikeDefinition *d, double v) { return bike_def_shock_spring_kgmm(d, (float)(v * 0.01)); }},
    {9, "%.2f mm", [](const BikeDefinition *d, double v) { return bike_def_shock_preload_mm(d, (float)(v * 0.01)); }},
    {10, "%.2f teeth", [](const BikeDefinition *d, double v) { return (float)(bike_def_front_sprocket(d) + v); }},
    {11, "%.2f teeth", [](const BikeDefinition *d, double v) { return (float)(bike_def_rear_sprocket(d) + v); }},
};

const BikeDefinition *chosen_bike(void) {
  // An index outside the list gives null, and draw_suspension then leaves out all the readouts
  // while still drawing the sliders.
  if (bike_choice.index < 0 || bike_choice.index >= bike_choice.count) return nullptr;
  return bike_definition_find(bike_choice.options[bike_choice.index]);
}

void draw_readout(const MenuPage *page, int item, const BikeDefinition *definition) {
  for (const Readout &readout : suspension_readouts) {
    if (readout.item != item) continue;
    char text[64];
    // Each format must take exactly one double, and each item in the table must be a slider,
    // because its record is read as one.
    snprintf(text, sizeof text, readout.format,
             (double)readout.value(definition, static_cast<SliderWidget *>(page->items[item].record)->value));
    // Centred over the right half of the row, at the height of the item just placed.
    text_draw_centred(0.5f, 0.5f, 0.5f, 0.8f, MENU_FULL_WIDTH / 2, MENU_FULL_WIDTH, text);
  }
}

void draw_suspension(const MenuPage *page) {
  // Each group of sliders starts half a row lower.
  auto starts_group = [](int item) { return item == 6 || item == 10 || item == 12 || item == 14 || item == 16; };
  const BikeDefinition *definition = chosen_bike();
  LayoutCursor cursor = menu_begin_page(page->title);
  buttons(page, &cursor, 0);
  for (int item = 1; item < page->count; item++) {
    // The first setting clears the back button, a group's first item takes the larger step, and
    // the rest follow a row apart.
    float drop = item == 1 ? FIRST_SETTING_DROP : starts_group(item) ? MENU_GROUP : MENU_ROW;
    place(page, &cursor, item, 0, -drop, MENU_FULL_WIDTH);
    // Must come after place, whose move puts the origin at this item's row.
    if (definition) draw_readout(page, item, definition);
  }
  menu_end_page();
}

// Pages of one back button and a column of settings.
void draw_settings_column(const MenuPage *page) {
  LayoutCursor cursor = menu_begin_page(page->title);
  buttons(page, &cursor, 0);
  // column draws its first item where the cursor stands, so the drop from the back button is made
  // beforehand.
  widget_translate(&cursor, 0, -FIRST_SETTING_DROP);
  column(page, &cursor, 1, page->count - 1, MENU_FULL_WIDTH);
  menu_end_page();
}

// Indexed by preset number, so the order must match the presets and a new preset needs a line
// here.
const char *const preset_lines[] = {"Current Settings: Compatibility", "Current Settings: High FPS",
                                    "Current Settings: Normal", "Current Settings: High Detail"};

void draw_graphics_sound(const MenuPage *page) {
  constexpr int FIRST_PRESET = 2, LAST_PRESET = 5, VIDEO_MODE = 6, SWITCH_MODE = 7, HIDE_RIDER = 8;
  const float preset_width = 20.663334f, preset_indent = 10.666667f;
  LayoutCursor cursor = menu_begin_page(page->title);
  buttons(page, &cursor, 1);
  widget_translate(&cursor, preset_indent, -MENU_GROUP);
  int preset = menu_current_graphics_preset();
  // A negative preset means that the settings match none of them, and it must not reach the array.
  const char *line = preset >= 0 ? preset_lines[preset] : "Current Settings: Custom";
  widget_draw_label_box(line, colours_label.text, colours_label.box, preset_width, 0);
  // The label box takes the first row, so even the first preset has to step down; column would
  // draw it over the label.
  for (int item = FIRST_PRESET; item <= LAST_PRESET; item++) place(page, &cursor, item, 0, -MENU_ROW, preset_width);
  widget_translate(&cursor, -preset_indent, -MENU_GROUP);
  column(page, &cursor, VIDEO_MODE, SWITCH_MODE, MENU_FULL_WIDTH);
  widget_translate(&cursor, 0, -MENU_GROUP);
  column(page, &cursor, HIDE_RIDER, page->count - 1, MENU_FULL_WIDTH);
  // The notes stand beside the settings, leaving the cursor where it was.
  glPushMatrix();
  glTranslatef(21.003334f, -1.5f, 0);
  text_draw_centred_shadowed(1, 0, 0, 1, -12.5f, 12.5f, "Some settings will not take effect until next restart");
  glTranslatef(0, -1, 0);
  // Text and steps shrink to 3/4 from here. Dividing 12.5 by 0.75 gives 16.67, which keeps the
  // lines centred over the same width as the red note.
  glScalef(0.75f, 0.75f, 0.75f);
  const char *const driver_lines[] = {"Driver info:", gl_vendor, gl_renderer, gl_version};
  for (int i = 0; i < 4; i++) {
    if (i) glTranslatef(0, -1, 0);
    // A null string is drawn as an empty line, so the lines after it keep their places.
    text_draw_centred(1, 1, 1, 1, -12.5f / 0.75f, 12.5f / 0.75f, driver_lines[i] ? driver_lines[i] : "");
  }
  glPopMatrix();
  menu_end_page();
}

// The note beside the two choices that the driver may not support.
void draw_availability(int available) {
  // Repeats the width that draw_advanced_graphics gives these two choices; if they differ, the
  // note overlaps the choice or leaves a gap.
  const float choice_width = 31.67f;
  const WidgetColours *colours = available ? &colours_available : &colours_unavailable;
  // The matrix is restored at the end, so the next setting is still placed from the choice and not
  // from the note.
  glPushMatrix();
  glTranslatef(choice_width + 3 * widget_border, 0, 0);
  widget_draw_label_box(available ? "Available" : "Not Available", colours->text, colours->box,
                        10.996668f - 3 * widget_border - 0.67f, 0.5f);
  glPopMatrix();
}

void draw_advanced_graphics(const MenuPage *page) {
  constexpr int RENDER_METHOD = 6, USE_SHADERS = 7;
  LayoutCursor cursor = menu_begin_page(page->title);
  buttons(page, &cursor, 0);
  for (int item = 1; item < page->count; item++) {
    float dy = item == 1 ? -FIRST_SETTING_DROP : -MENU_ROW;
    // These two rows are narrower, to leave room on the right for the note.
    if (item == RENDER_METHOD || item == USE_SHADERS) {
      place(page, &cursor, item, 0, dy, 31.67f, 0.66303545f);
      draw_availability(item == USE_SHADERS ? shaders_supported : menu_render_method_available());
    } else {
      place(page, &cursor, item, 0, dy, MENU_FULL_WIDTH);
    }
  }
  menu_end_page();
}

// The riders of an online race: slot, ping, race number, bike and name.
void draw_rider_table(void) {
  // Six edges bound five columns: column c runs from columns[c] to columns[c + 1].
  const float columns[] = {0.5f, 4, 8, 12, 20, 39.5f};
  const char *const headers[] = {"Slot", "Ping", "No.", "Bike", "Name"};
  widget_fill_rect(0, 0, 0, 0.25f, 0.5f, 0, 39.5f, 1);
  for (int c = 0; c < 5; c++) text_draw_centred(1, 1, 1, 1, columns[c], columns[c + 1], headers[c]);
  glTranslatef(0, -1, 0);
  int shown = 0;
  for (int slot = 0; slot < NET_SLOTS; slot++) {
    if (net_lineup[slot] != LINEUP_REMOTE && net_lineup[slot] != LINEUP_PLAYER) continue;
    const NetRider *rider = &net_riders[slot];
    // Counting the rows drawn, not the slots, keeps the stripes alternating across gaps: with
    // riders in slots 0, 3 and 5, only slot 3 gets the lighter band.
    if (shown++ % 2 != 0) widget_fill_rect(1, 1, 1, 0.25f, 0.5f, 0, 39.5f, 1);
    char number[16], ping[16];
    snprintf(number, sizeof number, "%d", slot);
    // Scaled by SIM_DT and 1000, then cut towards zero, so 78.9 is shown as 78.
    snprintf(ping, sizeof ping, "%d", (int)trunc(rider->ping * SIM_DT * 1000));
    text_draw_centred(1, 1, 1, 1, columns[0], columns[1], number);
    text_draw_centred(1, 1, 1, 1, columns[1], columns[2], ping);
    // A rider's number, model or name can be null, which leaves the cell blank.
    text_draw_centred(1, 1, 1, 1, columns[2], columns[3], rider->identity.number ? rider->identity.number : "");
    text_draw_centred(1, 1, 1, 1, columns[3], columns[4], rider->identity.model ? rider->identity.model : "");
    // The name starts at the column's left edge instead of being centred, so the origin moves
    // there and is put back before the step to the next row.
    glPushMatrix();
    glTranslatef(columns[4], 0, 0);
    text_draw_shadowed(1, 1, 1, 1, rider->name ? rider->name : "");
    glPopMatrix();
    glTranslatef(0, -1, 0);
  }
}

void draw_multiplayer(const MenuPage *page) {
  constexpr int CONNECT = 1, RESTART = 2, SERVER = 3;
  // Set again on each drawing, because the connection can open or close while the page is shown. A
  // socket of -1 means there is none.
  button_of(page, CONNECT)->label = server_socket == -1 ? "Connect" : "Disconnect";
  LayoutCursor cursor = menu_begin_page(page->title);
  buttons(page, &cursor, RESTART);
  place(page, &cursor, SERVER, 5.3333335f, -FIRST_SETTING_DROP, 32, 0.1875f);
  // An open socket is not enough: until the state is NET_CONNECTED the table stays hidden.
  if (server_socket != -1 && net_state == NET_CONNECTED) {
    glPushMatrix();
    // The server field is 32 wide with its middle at 16, and the table's middle is at 20, so
    // starting at -4 centres the table under the field.
    glTranslatef(16 - 20, -MENU_GROUP - 0.5f, 0);
    draw_rider_table();
    glPopMatrix();
  }
  menu_end_page();
}

}  // namespace

int menu_render_method_available(void) {
  constexpr int HARDWARE_DIRECT = 2;
  // Only index 2 depends on the driver, through fbo_supported; any other choice counts as
  // available.
  return render_texture_choice.index != HARDWARE_DIRECT || fbo_supported;
}

int menu_current_graphics_preset(void) {
  int named = -1;
  // The search runs to the end, so when two presets both hold, the later one is named. With no
  // match the result stays -1.
  for (int preset = 0; preset < GRAPHICS_PRESET_COUNT; preset++) {
    if (settings_graphics_preset_holds(preset)) named = preset;
  }
  return named;
}

void menu_page_draw_install(void) {
  menu_register_draw(MENU_MAIN, draw_main);
  menu_register_draw(MENU_NEW_RACE, draw_new_race);
  menu_register_draw(MENU_TIME_TRIAL, draw_time_trial);
  menu_register_draw(MENU_BIKE_SETUP, draw_bike_setup);
  menu_register_draw(MENU_SUSPENSION, draw_suspension);
  // The stability page needs nothing beyond a back button and one column, so it uses the shared
  // layout.
  menu_register_draw(MENU_STABILITY, draw_settings_column);
  menu_register_draw(MENU_CONTROLS, draw_controls);
  menu_register_draw(MENU_GRAPHICS_SOUND, draw_graphics_sound);
  menu_register_draw(MENU_ADVANCED_GRAPHICS, draw_advanced_graphics);
  menu_register_draw(MENU_MULTIPLAYER, draw_multiplayer);
}
