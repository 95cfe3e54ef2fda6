/*
 * Updates the track's moving signs from the race state: the start flagger's walk, the finish
 * flagger's flag, and the warnings at gates where a rider has a mishap. render_animate_track runs
 * the three steps, each writing into the shared billboards or timing gates. Warnings go in two
 * stages, first marking gates, then choosing each flagger's texture from the marks.
 */
#include "render/track_animation.h"

#include <cmath>

#include "autopilot/autopilot.h"
#include "bike/physics_world.h"
#include "bike/rider_record.h"
#include "core/vec.h"
#include "gfx/texture_anim.h"
#include "race/net_state.h"
#include "race/results.h"
#include "race/rider_slots.h"
#include "terrain/terrain.h"
#include "track/track.h"

namespace {

constexpr int kStaleSteps = 128;

// An index out of range gives nullptr, which callers take as nothing to animate.
Billboard *billboard(int index) {
  if (index < 0 || index >= track_billboards.count) return nullptr;
  return &vorl_array_items<Billboard>(&track_billboards)[index];
}

// A changed texture restarts its animation from this step.
void show_texture(Billboard *b, int texture) {
  // Called on every update, so an unchanged texture must return here or its animation would keep
  // restarting.
  if (b->texture == texture) return;
  texture_anim_stop(b->texture);
  texture_anim_start(texture, sim_tick);
  b->texture = texture;
}

void animate_start_flagger(void) {
  Billboard *b = billboard(start_flagger.billboard);
  if (!b) return;
  const StartFlagger *s = &start_flagger;
  float t = (float)sim_tick / 128, start = floorf((float)gate_ready_tick / 128);
  float walk = s->walk_time;
  // The walk begins 1 after start; a walk time of 0 jumps straight to the end.
  float p = walk > 0 ? clampf((t - start - 1) / walk, 0, 1) : (t - start - 1 >= 0 ? 1.0f : 0.0f);
  b->x = s->from[0] + p * (s->to[0] - s->from[0]);
  b->z = s->from[2] + p * (s->to[2] - s->from[2]);
  float ground = track_dir ? terrain_height_at(terrain, b->x, b->z) : 0;
  b->y = ground + s->from[1] + p * (s->to[1] - s->from[1]);
  // With start 2 and walk 3, the frame changes at 2.1, 2.4, 3 and 6.
  int frame = t < start + 0.1f ? 0 : t < start + 0.4f ? 1 : t < start + 1 ? 2 : t >= start + 1 + walk ? 4 : 3;
  show_texture(b, s->textures[frame]);
}

void animate_finish_flagger(void) {
  Billboard *b = billboard(finish_flagger.billboard);
  if (!b) return;
  int laps = running_order_count > 0 ? render_leader_laps(running_order[0].gates) : 0;
  // Tested from the end of the race back, so in a two-lap race with halfway 1, lap 1 shows the
  // last-lap frame.
  int frame = laps >= race_total_laps ? 3 : laps == race_total_laps - 1 ? 2 : laps == race_halfway_lap ? 1 : 0;
  show_texture(b, finish_flagger.textures[frame]);
}

// Where the rider's next gate lies in the timing gates.
int next_gate(int gates) {
  int p = gates;
  if (p >= gate_sequence_first_lap && gate_sequence_lap > 0) {
    // Wraps later laps onto the first: with 5 gates before the lap and 10 in it, 17 becomes 5 + 12
    // % 10 = 7.
    p = gate_sequence_first_lap + (p - gate_sequence_first_lap) % gate_sequence_lap;
  }
  if (p < 0 || p >= gate_sequence_first_lap + gate_sequence_lap) return -1;
  int gate = gate_sequence[p];
  if (gate >= GATE_NO_SWITCH) gate -= GATE_NO_SWITCH;
  return gate >= 0 && gate < track_timing_gate_count ? gate : -1;
}

void highlight_gates(void) {
  for (int i = 0; i < track_timing_gate_count; i++) track_timing_gates[i].highlight = 0;
  for (int i = 0; i < running_order_count; i++) {
    int slot = running_order[i].slot;
    if (slot < 0 || slot >= MAX_RIDERS || !riders[slot]) continue;
    // Another rider's mishap is ignored online once the last state is 128 steps old.
    if (race_online() && rider_kinds[slot] == RIDER_FRAMES && slot != net_slot &&
        sim_tick - net_last_state_step[slot] >= kStaleSteps) {
      continue;
    }
    if (!bike_has_mishap(riders[slot])) continue;
    int gate = next_gate(riders[slot]->gates_passed);
    if (gate >= 0) track_timing_gates[gate].highlight = 1;
  }
  Flagger *flaggers = vorl_array_items<Flagger>(&track_flaggers);
  for (int i = 0; i < track_flaggers.count; i++) {
    Billboard *b = billboard(flaggers[i].billboard);
    if (!b) continue;
    int alert = 0;
    for (int gate : flaggers[i].gates) {
      if (gate >= 0 && gate < track_timing_gate_count && track_timing_gates[gate].highlight) alert = 1;
    }
    b->texture = alert ? flaggers[i].alert_texture : flaggers[i].texture;
  }
}

}  // namespace

// With a first lap of 5 and a lap of 10, 3 gates give 0, 4 give 1 and 14 give 2.
int render_leader_laps(int gates) {
  if (gates + 1 < gate_sequence_first_lap || gate_sequence_lap <= 0) return 0;
  return (gates - gate_sequence_first_lap + 1) / gate_sequence_lap + 1;
}

void render_animate_track(void) {
  // next_gate reads gate_sequence unchecked and depends on this test.
  if (!gate_sequence || gate_sequence_first_lap + gate_sequence_lap <= 0) return;
  animate_start_flagger();
  animate_finish_flagger();
  highlight_gates();
}
