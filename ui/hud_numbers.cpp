// The HUD's numbers, kept apart from the drawing so each can be checked
// without a window.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "bike/physics_world.h"
#include "bike/rider_record.h"
#include "core/console.h"
#include "race/gate_progress.h"
#include "race/results.h"
#include "race/rider_slots.h"
#include "track/track.h"
#include "ui/hud.h"

namespace {

const int kStepsPerSecond = 128;
const float kLappingWindowSeconds = 3;
const int kLappingLookBackSteps = 15 * kStepsPerSecond;
// Room one banner entry may need: " %.5s (%.1f) " with a long time.
const size_t kBannerEntryRoom = 40;

// A running order entry count that can be trusted as an index bound.
int order_count(void) { return running_order_count < 0 ? 0 : running_order_count > 160 ? 160 : running_order_count; }

}  // namespace

void race_length_text(char *buffer, size_t size) {
  if (race_time_limit_ticks <= 0) {
    snprintf(buffer, size, "%d laps", race_laps);
    return;
  }
  int minutes = (int)(race_time_limit_ticks * SIM_DT / 60 + 0.5);
  if (race_laps > 0) {
    snprintf(buffer, size, "%d minutes + %d laps", minutes, race_laps);
  } else {
    snprintf(buffer, size, "%d minutes", minutes);
  }
}

float hud_needle_degrees(float rpm) { return (rpm * 0.000046875f - 0.375f) * 360; }

void hud_gear_cell(int gear, int *column, int *row) {
  // A gear index below first would pick no cell: it shows the first.
  if (gear < 0) gear = 0;
  *column = gear % 3;
  *row = gear / 3 % 3;
}

int hud_gap_steps(const RunningOrderEntry *order, int count, int index) {
  if (count < 2 || index < 0 || index >= count) return 0;
  const RunningOrderEntry &e = order[index], &c = order[index == 0 ? 1 : index - 1];
  RiderRecord *er = riders[e.slot], *cr = riders[c.slot];
  if (!er || !cr) return 0;
  // With equal progress this is the last gate of both; otherwise the last
  // gate both have passed.
  int gate = (e.gates < c.gates ? e.gates : c.gates) - 1;
  if (gate < 0) return 0;
  int es = bike_get_gate_step(er, gate), cs = bike_get_gate_step(cr, gate);
  return es > 0 && cs > 0 ? cs - es : 0;
}

int hud_position(int slot) {
  int count = order_count();
  for (int i = 0; i < count; i++) {
    if (running_order[i].slot == slot) return i + 1;
  }
  return count + 1;
}

void hud_lap_time_text(char *buffer, size_t size, const char *label, float seconds) {
  int ms = (int)(1000 * seconds);
  snprintf(buffer, size, "%s%d:%02d.%d", label, ms / 60000, ms / 1000 % 60, ms / 100 % 10);
}

int hud_lapped_gate(int ahead_gates, int viewed_gates, int per_lap) {
  if (per_lap <= 0 || ahead_gates <= viewed_gates) return -1;
  int k = (ahead_gates - viewed_gates + per_lap - 1) / per_lap;
  int gate = ahead_gates - k * per_lap - 1;
  return gate >= 0 ? gate : -1;
}

int hud_lapping_seconds(int ahead_step, int viewed_gate_step, int viewed_last_step, float *seconds) {
  if (viewed_gate_step < 0 || ahead_step < viewed_gate_step) return 0;
  if (viewed_last_step - viewed_gate_step > kLappingLookBackSteps) return 0;
  *seconds = (ahead_step - viewed_gate_step) * (float)SIM_DT;
  return *seconds > 0 && *seconds <= kLappingWindowSeconds;
}

void hud_lapping_banner(int viewed_slot, char *buffer, size_t size) {
  buffer[0] = 0;
  int count = order_count();
  if (count <= 1 || viewed_slot < 0 || viewed_slot >= MAX_RIDERS || !riders[viewed_slot]) return;
  int position = hud_position(viewed_slot);
  if (position > count) return;
  const RunningOrderEntry &v = running_order[position - 1];
  if (v.gates < gate_sequence_first_lap) return;
  size_t length = 0;
  for (int i = 0; i <= position - 2; i++) {
    const RunningOrderEntry &a = running_order[i];
    int gate = hud_lapped_gate(a.gates, v.gates, gate_sequence_lap);
    if (gate < 0 || !riders[a.slot]) continue;
    float seconds;
    if (!hud_lapping_seconds(a.step, bike_get_gate_step(riders[viewed_slot], gate), v.step, &seconds)) continue;
    if (length + kBannerEntryRoom > size - 1) break;
    length += (size_t)snprintf(buffer + length, size - length, " %.5s (%.1f) ", bike_get_number_text(riders[a.slot]),
                               seconds);
  }
}

int hud_entry_lap(int gates) {
  if (gates < gate_sequence_first_lap || gate_sequence_lap <= 0) return 0;
  return (gates - gate_sequence_first_lap) / gate_sequence_lap + 1;
}

float hud_heading_degrees(const double rotation[12]) { return (float)(atan2(rotation[2], rotation[10]) * 180 / M_PI); }

int hud_console_line(int j) { return ((console_ring_next - j) % CONSOLE_LINES + CONSOLE_LINES) % CONSOLE_LINES; }

int hud_fps(double longest_frame_seconds) {
  // No frame measured yet (or a clock that did not move) has no rate to show.
  if (!(longest_frame_seconds > 0)) return 0;
  return (int)(1 / longest_frame_seconds);
}
