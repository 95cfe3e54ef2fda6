/*
 * Sets all controls afresh from one comparison of the two ticks; on the start tick itself the bike
 * is still held.
 */
#include "tools/dvdata/scripted_rider.h"

#include "bike/physics_world.h"
#include "bike/rider_record.h"

void scripted_rider_controls(RiderRecord *bike, float throttle) {
  bool started = sim_tick > race_start_tick;
  bike_set_steer(bike, 0);
  bike_set_throttle(bike, started ? throttle : 0);
  bike_set_front_brake(bike, started ? 0 : 1);
  bike_set_rear_brake(bike, started ? 0 : 1);
  bike_set_dab(bike, started ? 0 : 1);
  bike_set_clutch(bike, 1);
  bike_set_auto_shift(bike, 1);
}
