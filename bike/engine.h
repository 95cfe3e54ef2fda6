// The engine as one rotating mass driven by its torque map, coupled to the
// rear wheel through a clutch that winds up like a torsion spring; gears,
// final drive and primary reduction scale the coupling; brakes are motors
// on the axle hinges.
#pragma once

struct RiderRecord;

float bike_engine_rpm(const RiderRecord *rider);
float bike_engine_torque(const RiderRecord *rider);
// One step of shifting, clutch, engine and brakes.
void bike_drivetrain_step(RiderRecord *rider);
