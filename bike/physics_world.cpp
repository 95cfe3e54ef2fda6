/*
 * Owns the single ODE world and the group for contact joints, and sends the library's messages to
 * the log. Creating twice or destroying twice does nothing, since both functions check
 * physics_world.
 */
#include "bike/physics_world.h"

#include <cstdarg>
#include <cstdio>

#include "platform/vorl_log.h"

dWorldID physics_world;
dJointGroupID contact_group;
int sim_tick;
int race_start_tick;

namespace {

// The library ends the program on its internal errors; the log must say why
// before it does.
void log_ode_message(const char *kind, int errnum, const char *msg, va_list ap) {
  char text[512];
  // Messages longer than the buffer are cut off, not overrun.
  vsnprintf(text, sizeof text, msg, ap);
  vorl_log("ODE %s %d: %s\n", kind, errnum, text);
}

void ode_error(int errnum, const char *msg, va_list ap) { log_ode_message("error", errnum, msg, ap); }
void ode_debug(int errnum, const char *msg, va_list ap) { log_ode_message("internal error", errnum, msg, ap); }
void ode_message(int errnum, const char *msg, va_list ap) { log_ode_message("message", errnum, msg, ap); }

}  // namespace

void physics_world_create(void) {
  if (physics_world) return;
  // Handlers go in before the library starts, so trouble during start-up is logged too.
  dSetErrorHandler(ode_error);
  dSetDebugHandler(ode_debug);
  dSetMessageHandler(ode_message);
  dInitODE2(0);
  physics_world = dWorldCreate();
  dWorldSetGravity(physics_world, 0, -32, 0);
  contact_group = dJointGroupCreate(0);
}

void physics_world_destroy(void) {
  if (!physics_world) return;
  dJointGroupDestroy(contact_group);
  dWorldDestroy(physics_world);
  contact_group = nullptr;
  // Cleared so that a later create builds a fresh world.
  physics_world = nullptr;
  dCloseODE();
}
