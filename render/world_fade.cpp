/*
 * Gives each rider slot an opacity for the frame. Slots start opaque, and only riders of kind
 * RIDER_FRAMES can change. Offline they fade by distance from the first local rider; online they
 * are either fully shown or fully hidden.
 */
#include "render/world_fade.h"

#include "bike/physics_world.h"
#include "bike/rider_record.h"
#include "core/vec.h"
#include "race/net_state.h"
#include "race/results.h"
#include "race/rider_slots.h"
#include "render/render_settings.h"

namespace {

// A remote rider whose last state is this old is no longer shown.
constexpr int kStaleSteps = 128;

bool stale(int slot) { return sim_tick - net_last_state_step[slot] >= kStaleSteps; }

float chassis_distance(const RiderRecord *a, const RiderRecord *b) {
  const dReal *p = dBodyGetPosition(a->bodies[BODY_CHASSIS]), *q = dBodyGetPosition(b->bodies[BODY_CHASSIS]);
  float d[3] = {(float)(p[0] - q[0]), (float)(p[1] - q[1]), (float)(p[2] - q[2])};
  return length3(d);
}

}  // namespace

float render_ghost_fade(float distance, float fade_distance) {
  // Written as a negated test so that a NaN distance also leaves the ghost opaque.
  if (!(fade_distance > 0)) return 1;
  float half = fade_distance / 2;
  // With a fade distance of 20, a ghost is invisible up to 10, half opaque at 15 and opaque from
  // 20 on.
  return clampf((distance - half) / (fade_distance - half), 0, 1);
}

void render_rider_fades(float fade[160]) {
  int local = NO_SLOT;
  for (int slot = 0; slot < MAX_RIDERS; slot++) {
    fade[slot] = 1;
    if (local == NO_SLOT && riders[slot] && rider_kinds[slot] == RIDER_LOCAL) local = slot;
  }
  int online = race_online();
  RiderRecord *own = online && net_slot >= 0 && net_slot < MAX_RIDERS ? riders[net_slot] : nullptr;
  for (int slot = 0; slot < MAX_RIDERS; slot++) {
    if (!riders[slot] || rider_kinds[slot] != RIDER_FRAMES) continue;
    if (online) {
      // Without an own record there is nothing to compare with, so nobody is hidden, stale or not.
      if (own &&
          ((slot != net_slot && stale(slot)) || (!rider_is_off_course(own) && rider_is_off_course(riders[slot])))) {
        fade[slot] = 0;
      }
    } else if (local != NO_SLOT) {
      fade[slot] = render_ghost_fade(chassis_distance(riders[local], riders[slot]),
                                     render_settings.ghost_fade_distance);
    }
  }
}
