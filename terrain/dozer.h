// The earth-mover that shapes a track: eight motored wheels under a box
// chassis and a blade ahead of it that cuts the ground (pushing the dirt
// ahead or dropping it), fills it up to the blade or smooths it, painting
// the worked ground with ground type 0. Its bodies live in the physics world
// and step with it; it is no rider and appears in no state frame or demo.
// Nothing creates one yet: `dozer` stays empty until a session wires it in.
#pragma once

#include <ode/ode.h>

enum {
  DOZER_WHEELS = 8,
  DOZER_CUT_PUSH = 0,
  DOZER_CUT_DROP = 1,
  DOZER_FILL = 2,
  DOZER_SMOOTH = 3,
};

struct Dozer {
  dBodyID wheels[DOZER_WHEELS];  // 2i on the left (x < 0), 2i + 1 on the right; pairs front to back
  dBodyID chassis;
  dJointID hinges[DOZER_WHEELS];  // hinge i joins the chassis and wheel i
  float turn;                     // motor speed difference between the sides
  float blade;                    // -1 .. 1
  float blade_target;             // the setting the blade rises toward
  float blade_rate;               // manual change of the setting per second
  int mode;                       // DOZER_CUT_PUSH .. DOZER_SMOOTH
};

extern Dozer *dozer;

// In physics_world, standing at the origin; nullptr when there is no world
// or no memory.
Dozer *dozer_create(void);
void dozer_free(Dozer *dozer);
void dozer_reset(Dozer *dozer);
void dozer_translate(Dozer *dozer, float dx, float dy, float dz);
// Wheel motors at speed, the left side slowed and the right sped up by turn.
void dozer_drive(Dozer *dozer, float speed);
// The setters keep the old value for a non-finite one.
void dozer_set_turn(Dozer *dozer, float turn);
void dozer_set_blade_target(Dozer *dozer, float target);
void dozer_set_blade_rate(Dozer *dozer, float rate);
void dozer_set_mode(Dozer *dozer, int mode);
dBodyID dozer_chassis_body(const Dozer *dozer);
// Once per simulation step: the blade follows its target and manual rate.
void dozer_update_blade(Dozer *dozer);
// Once per simulation step, before the world step: the wheels' ground
// contacts and the blade's work on the global terrain.
void dozer_blade_apply(Dozer *dozer);
