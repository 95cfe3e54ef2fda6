// The HUD over the rendered world (the viewed rider's instruments, pit
// board, lapping banner, lean indicator, track map and title) and the text
// overlays (results, frame rate, race time, ping, render statistics and the
// newest console lines). Both read the race and never write it.
#pragma once

#include <cstddef>

struct RiderRecord;
struct RunningOrderEntry;

// The interface pictures, loaded once the window exists; 0 when missing.
struct HudTextures {
  int tachometer;
  int shifter;  // 3 x 3 atlas of gear pictures
  int pit_board;
};
extern HudTextures hud_textures;

// The settings the overlays follow, copied in by the game shell before
// drawing (the settings records live above this library).
struct HudSettings {
  int draw_fps;
  int draw_time;
  int draw_ping;
  int lean_indicator;
  int render_stats;
  double longest_frame_seconds;  // since the last overlay draw
};
extern HudSettings hud_settings;

void hud_load_textures(void);
// The render statistics' kept maxima start again (the renderstats command).
void hud_render_stats_reset(void);

void hud_draw(int viewed_slot);
// One white line centred across the view, lines_down lines of a 30-line
// layout below the top: the online rider's name and the frame loop's notices.
void hud_draw_centred_line(const char *text, float lines_down, int shadowed);
void hud_draw_overlays(int viewed_slot);
// A quad strip between two radii, angles clockwise from straight up.
void hud_draw_arc(float angle0, float angle1, float inner_radius, float outer_radius, const float inner_colour[4],
                  const float outer_colour[4]);
void hud_draw_lean_indicator(RiderRecord *bike);

// The numbers the HUD shows, as pure functions of the race state.

// "%d laps", "%d minutes" or "%d minutes + %d laps".
void race_length_text(char *buffer, size_t size);
// Clockwise degrees of the needle: 0 rpm at -135, 8000 up, 16000 at +135.
float hud_needle_degrees(float rpm);
// The gear atlas cell of a gear index (0 = first).
void hud_gear_cell(int gear, int *column, int *row);
// Signed steps entry `index` of the order is ahead of the rider it is
// compared with (the one before it, or the second for the leader).
int hud_gap_steps(const RunningOrderEntry *order, int count, int index);
// Position in the running order, from 1; count + 1 when absent.
int hud_position(int slot);
// Minutes, seconds and tenths of a time in seconds.
void hud_lap_time_text(char *buffer, size_t size, const char *label, float seconds);
// The physical gate a rider `ahead_gates` positions on passed, at the lap
// the viewed rider (at `viewed_gates`) has reached; -1 when none.
int hud_lapped_gate(int ahead_gates, int viewed_gates, int per_lap);
// 1 and the seconds the lapping rider is behind on the track when it is to
// be listed: passed its gate after the viewed rider (s) within 3 s, and the
// viewed rider has not ridden on more than 15 s since.
int hud_lapping_seconds(int ahead_step, int viewed_gate_step, int viewed_last_step, float *seconds);
// The riders about to lap the viewed one, " %.5s (%.1f) " each; "" for none.
void hud_lapping_banner(int viewed_slot, char *buffer, size_t size);
// The lap a rider is on in the results table: 0 before the first lap's
// positions.
int hud_entry_lap(int gates);
// Clockwise degrees about the vertical that turn the map arrow (pointing
// along -z) onto the chassis' horizontal heading; rotation is row-major 3 x 4.
float hud_heading_degrees(const double rotation[12]);
// Line of the console ring shown j lines above the newest.
int hud_console_line(int j);
// The frame-rate readout's number.
int hud_fps(double longest_frame_seconds);
