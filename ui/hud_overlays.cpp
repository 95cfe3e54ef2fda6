// The text overlays, drawn in every view: results once the leader is home,
// the readouts the player asked for and the newest console lines. One text
// line each, counted down from the view's top-left corner.
#include <GL/gl.h>

#include <cstdio>
#include <cstring>

#include "bike/physics_world.h"
#include "bike/rider_record.h"
#include "core/console.h"
#include "gfx/font.h"
#include "gfx/widget.h"
#include "net/net.h"
#include "race/gate_progress.h"
#include "race/net_state.h"
#include "race/results.h"
#include "race/rider_slots.h"
#include "render/render_stats.h"
#include "ui/hud.h"

namespace {

// Handed to the layout in hud_draw_overlays. Rows below step down by 1 unit a line, and widths
// such as kTableWidth are in the same units.
const float kOverlayLines = 50;
const float kTableWidth = 19;
const float kGrey[4] = {0.75f, 0.75f, 0.75f, 1};

// Lives across frames, and is raised only while the statistics are being drawn, so a peak reached
// with the readout off is not kept.
RenderStats kept_maxima;

// The move adds up in the current matrix, so each row can draw at height 0. Only popping the
// matrix brings the origin back up.
void next_line(void) { glTranslatef(0, -1, 0); }

void overlay_line(const char *text) {
  text_draw_shadowed_grey(text);
  next_line();
}

void right_text(const float colour[4], float right, const char *text) {
  text_draw_right_shadowed(colour[0], colour[1], colour[2], colour[3], right, text);
}

// Thousandths are cut off, not rounded, and minutes run on past 59: 83.5 s gives 83500 ms and
// "1:23.500", 3725 s gives "62:05.000".
void print_time_ms(char *buffer, size_t size, const char *label, float seconds) {
  int ms = (int)(1000 * seconds);
  snprintf(buffer, size, "%s%d:%02d.%03d", label, ms / 60000, ms / 1000 % 60, ms % 1000);
}

void draw_results_rows(const RunningOrderEntry *order, int count, int viewed_slot) {
  // The heads are drawn at half scale, so these bounds are twice the row coordinates: "Gap" from
  // 12.5 to 23 stands over 6.25 to 11.5 in the rows, and the last bound, 38, is kTableWidth
  // doubled.
  static const struct {
    const char *head;
    float left, right;
  } kHeads[] = {{"Pos.", 0, 4},     {"No.", 4, 8},         {"Lap", 8, 12.5f},
                {"Gap", 12.5f, 23}, {"Best Time", 23, 33}, {"BLap", 33, 38}};
  glPushMatrix();
  glScalef(0.5f, 0.5f, 0.5f);
  for (const auto &h : kHeads) text_draw_centred_shadowed(1, 1, 1, 1, h.left, h.right, h.head);
  glPopMatrix();
  next_line();
  int drawn = 0;
  for (int i = 0; i < count; i++) {
    RiderRecord *rider = riders[order[i].slot];
    // Until the results are final, riders still racing are left out. Positions come from i, so a
    // skipped rider leaves a gap in the numbers instead of moving the others up.
    if (!rider || (!results_final && !rider->finished)) continue;
    const float white[4] = {1, 1, 1, 1};
    const float *colour = order[i].slot == viewed_slot ? white : kGrey;
    // Counts the rows drawn, not i, so the stripes still alternate when riders are skipped.
    if (drawn++ % 2 == 1) widget_fill_rect(1, 1, 1, 0.25f, 0, 1, kTableWidth, 0);
    char text[64];
    snprintf(text, sizeof text, "%d", i + 1);
    right_text(colour, 1.5f, text);
    snprintf(text, sizeof text, "%3s", bike_get_number_text(rider));
    right_text(colour, 4, text);
    snprintf(text, sizeof text, "L%d", hud_entry_lap(order[i].gates));
    right_text(colour, 6.25f, text);
    // hud_gap_steps is positive for a rider ahead, so the sign is turned: -192 steps becomes 1.5 s
    // behind at 128 steps a second. The leader, measured against the second rider, comes out
    // negative or 0 and its column stays blank, as does an unknown gap.
    float behind = -hud_gap_steps(order, count, i) * (float)SIM_DT;
    if (behind > 0) {
      snprintf(text, sizeof text, "%7.3f", behind);
      right_text(colour, 11, text);
    }
    int best = race_best_lap(rider);
    if (best > 0) {
      print_time_ms(text, sizeof text, "", bike_lap_time(rider, best));
      right_text(colour, 16.5f, text);
      snprintf(text, sizeof text, "(%d)", best);
      right_text(colour, 19, text);
    }
    next_line();
  }
}

// Compares each entry of the order with the rider's own gate record. An entry whose step is later
// than the rider's last recorded gate carries added time, and that difference is what gets
// printed. The half scale also halves the line spacing.
void draw_penalties(const RunningOrderEntry *order, int count) {
  glPushMatrix();
  glScalef(0.5f, 0.5f, 0.5f);
  for (int i = 0; i < count; i++) {
    RiderRecord *rider = riders[order[i].slot];
    if (!rider || order[i].gates <= 0) continue;
    int own = bike_gates_passed(rider);
    // A rider without a gate has no last gate to look up, so its own step counts as 0.
    int own_step = own > 0 ? bike_get_gate_step(rider, own - 1) : 0;
    if (order[i].step <= own_step) continue;
    char line[256];
    int length = snprintf(line, sizeof line, "%3s penalized ", bike_get_number_text(rider));
    // The lap part is printed only when the rider completed more laps than the order credits: 5
    // completed against L4 in the table reads "1 lap".
    int taken = bike_laps_completed(rider) - hud_entry_lap(order[i].gates);
    if (taken > 0)
      length += snprintf(line + length, sizeof line - length, "%d %s ", taken, taken == 1 ? "lap" : "laps");
    snprintf(line + length, sizeof line - length, "%.2f seconds for cutting track",
             (order[i].step - own_step) * (float)SIM_DT);
    text_draw_shadowed(1, 0, 0, 1, line);
    next_line();
  }
  glPopMatrix();
}

// The table, when the first rider of the order shown has finished; 1 when
// drawn.
int draw_results(int viewed_slot) {
  const RunningOrderEntry *order = results_final ? final_order : running_order;
  int count = running_order_count < 0 ? 0 : running_order_count > 160 ? 160 : running_order_count;
  // Leaves before the matrix is pushed, so the early return keeps the matrix stack balanced. The
  // slot test also covers a leader whose rider record is gone.
  if (count == 0 || !riders[order[0].slot] || !riders[order[0].slot]->finished) return 0;
  glPushMatrix();
  glTranslatef(0.25f, -0.25f, 0);
  widget_fill_rect(0, 0, 0, 0.25f, 0, 1, kTableWidth, -0.5f);
  text_draw_centred_shadowed(1, 1, 1, 1, 0, kTableWidth, results_final ? "Final Results" : "Unofficial Results");
  next_line();
  draw_results_rows(order, count, viewed_slot);
  if (results_final) {
    char text[64];
    // Measured from the race start to the step held in the first entry of the final order, so it
    // is the winner's time.
    print_time_ms(text, sizeof text, "Total Race Time: ", (order[0].step - race_start_tick) * (float)SIM_DT);
    text_draw_shadowed_grey(text);
    next_line();
    next_line();
    draw_penalties(order, count);
  }
  // Undoes every line step of the table, so the caller continues from the top-left corner.
  glPopMatrix();
  return 1;
}

void raise(int *kept, int now) {
  if (now > *kept) *kept = now;
}

void draw_render_stats(void) {
  RenderStats now;
  render_stats_read(&now);
  // The maxima are raised before the lines below copy them, so a shown max is never smaller than
  // the count beside it.
  raise(&kept_maxima.ground_polygons, now.ground_polygons);
  raise(&kept_maxima.model_polygons, now.model_polygons);
  raise(&kept_maxima.billboards, now.billboards);
  raise(&kept_maxima.decals, now.decals);
  raise(&kept_maxima.texture_changes, now.texture_changes);
  raise(&kept_maxima.shader_changes, now.shader_changes);
  const struct {
    const char *format;
    int now, max;
  } lines[] = {
      {"Ground polygons - %d max=%d", now.ground_polygons, kept_maxima.ground_polygons},
      {"Model polygons - %d max=%d", now.model_polygons, kept_maxima.model_polygons},
      {"Billboards - %d max=%d", now.billboards, kept_maxima.billboards},
      {"Decals - %d max=%d", now.decals, kept_maxima.decals},
      {"Texture Changes - %d max=%d", now.texture_changes, kept_maxima.texture_changes},
      {"Shader Changes - %d max=%d", now.shader_changes, kept_maxima.shader_changes},
  };
  char text[96];
  for (const auto &l : lines) {
    snprintf(text, sizeof text, l.format, l.now, l.max);
    overlay_line(text);
  }
}

void draw_console_lines(void) {
  // Held to the ring's size, so no line is shown twice and the loop cannot run round the ring
  // again.
  int visible = console_visible < 0 ? 0 : console_visible > CONSOLE_LINES ? CONSOLE_LINES : console_visible;
  // Counts down to 1, the newest line, so the oldest visible line is on top and the newest at the
  // bottom.
  for (int j = visible; j >= 1; j--) overlay_line(console_ring[hud_console_line(j)]);
}

}  // namespace

void hud_render_stats_reset(void) { kept_maxima = RenderStats{}; }

// Draws from the top down in one layout, each readout leaving the origin on the next free line;
// one that is switched off takes no space. Depth testing, texturing and blending are left disabled
// on return.
void hud_draw_overlays(int viewed_slot) {
  glDisable(GL_DEPTH_TEST);
  widget_push_simple_layout(kOverlayLines);
  // With the table up, the readouts start to its right: 19 wide, 0.25 for its inset and 0.5 of
  // space, 19.75 in all.
  if (draw_results(viewed_slot)) glTranslatef(kTableWidth + 0.25f + 0.5f, 0, 0);
  char text[96];
  if (hud_settings.draw_fps) {
    snprintf(text, sizeof text, "FPS - %d", hud_fps(hud_settings.longest_frame_seconds));
    overlay_line(text);
  }
  if (hud_settings.draw_time) {
    int ticks = sim_tick - race_start_tick;
    // Before the start tick the difference is negative and is shown as 0:00.0.
    int ms = (int)((ticks > 0 ? ticks : 0) * (float)SIM_DT * 1000);
    snprintf(text, sizeof text, "Time - %d:%02d.%d ", ms / 60000, ms / 1000 % 60, ms / 100 % 10);
    overlay_line(text);
  }
  // The slot is checked against both ends because it indexes net_riders on the next line.
  if (hud_settings.draw_ping && race_online() && net_slot >= 0 && net_slot < NO_SLOT) {
    // Ping and offset are both held in simulation ticks and turned into milliseconds here. The
    // offset is negative when the local tick is ahead of the server's.
    snprintf(text, sizeof text, "Ping - %dms (%dms offset)", (int)(net_riders[net_slot].ping * (float)SIM_DT * 1000),
             (int)((server_tick - sim_tick) * (float)SIM_DT * 1000));
    overlay_line(text);
  }
  if (hud_settings.render_stats) draw_render_stats();
  draw_console_lines();
  widget_pop_layout();
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
}
