// Each rider's engine sound: one looping voice per slot, set up when the
// rider's bike is created and freed with it.
#pragma once

void engine_sound_init(int slot, const char *bike_texture);
void engine_sound_free(int slot);
// 1 audible, 0 silent (demo riders whose frames ran out).
void engine_sound_set_volume_factor(int slot, float factor);
// Registers the three with the race step.
void engine_sound_register_hooks(void);
