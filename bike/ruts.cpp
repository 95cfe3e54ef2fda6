/*
 * Shifts ground from where a wheel pushed to a spot opposite the horizontal push. rut_apply first
 * queues both wheels' contacts through rut_record_wheel, then takes at most four old entries per
 * call from the tail of the rider's ring. The ground type under each point supplies the thresholds
 * and sizes. erosion_at reads terrain unchecked, so the null test in rut_apply has to come first.
 */
#include "bike/ruts.h"

#include <cmath>

#include "bike/rider_record.h"
#include "terrain/terrain.h"
#include "terrain/terrain_shading.h"

float erosion_amount = 0;

namespace {

// Where v lies between lo and hi, clamped to 0..1; equal bounds switch at
// that value rather than divide by zero.
float share(float v, float lo, float hi) {
  float t = hi != lo ? (v - lo) / (hi - lo) : (v >= lo ? 1.0f : 0.0f);
  // Written as a negated test so that NaN also gives 0.
  if (!(t > 0)) return 0;
  return t < 1 ? t : 1;
}

const float *erosion_at(float x, float z) {
  int g = terrain_ground_type_at(terrain, x, z);
  if (g < 0 || g >= TERRAIN_MAX_GROUND_TYPES) g = 0;
  return terrain->erosion[g];
}

}  // namespace

void rut_record_wheel(RiderRecord *rider, const WheelState *wheel) {
  if (!(wheel->contact.depth > 0)) return;
  // One slot stays unused, so equal head and tail mean empty; when full, the new contact is
  // dropped.
  if ((rider->rut_head + 1) % RUT_RING_SIZE == rider->rut_tail) return;
  const float *e = erosion_at(wheel->contact.point[0], wheel->contact.point[2]);
  const dReal *v = dBodyGetLinearVel(wheel->body);
  float speed = (float)sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // The bounds may run either way: off 10, on 4 and speed 7 give 0.5.
  float u = share(speed, e[EROSION_OFF_SPEED], e[EROSION_ON_SPEED]);
  RutEntry *entry = &rider->ruts[rider->rut_head];
  entry->x = wheel->contact.point[0];
  entry->z = wheel->contact.point[2];
  entry->fx = u * (float)wheel->contact.feedback.f1[0];
  entry->fz = u * (float)wheel->contact.feedback.f1[2];
  float f2 = entry->fx * entry->fx + entry->fz * entry->fz;
  float lower = e[EROSION_LOWER];
  // Only moving the head keeps the entry; a weaker push is overwritten by the next one.
  if (f2 > lower * lower && f2 > 1.0f / 1024) rider->rut_head = (rider->rut_head + 1) % RUT_RING_SIZE;
}

void rut_apply(RiderRecord *rider) {
  if (!terrain || !terrain->heights) return;
  rut_record_wheel(rider, &rider->front);
  rut_record_wheel(rider, &rider->rear);
  const dReal *chassis = dBodyGetPosition(rider->bodies[BODY_CHASSIS]);
  for (int n = 0; n < 4 && rider->rut_tail != rider->rut_head; n++) {
    const RutEntry *entry = &rider->ruts[rider->rut_tail];
    float dx = entry->x - (float)chassis[0], dz = entry->z - (float)chassis[2];
    // Entries leave in order, so one within 10 units of the chassis holds back those behind it.
    if (dx * dx + dz * dz < 100) break;
    // Released before the checks below, so a skipped entry is not retried.
    rider->rut_tail = (rider->rut_tail + 1) % RUT_RING_SIZE;
    const float *e = erosion_at(entry->x, entry->z);
    float force = sqrtf(entry->fx * entry->fx + entry->fz * entry->fz);
    if (!(force > 0)) continue;
    float m = share(force, e[EROSION_LOWER], e[EROSION_UPPER]) * e[EROSION_DISPLACEMENT];
    float tx = entry->x - entry->fx / force * m;
    float tz = entry->z - entry->fz / force * m;
    if (!std::isfinite(tx) || !std::isfinite(tz)) continue;
    float rise = terrain_height_at(terrain, tx, tz) - terrain_height_at(terrain, entry->x, entry->z);
    // The slope limit multiplied by the distance m, which avoids dividing by a zero m.
    if (rise <= m * e[EROSION_MAX_SLOPE]) {
      float amount = erosion_amount * 0.00048828125f * e[EROSION_DEPTH];
      terrain_deform(terrain, entry->x, entry->z, e[EROSION_RADIUS], -amount);
      terrain_deform(terrain, tx, tz, e[EROSION_RADIUS], amount);
    }
  }
}
