// Engine synthesis comes with the sound code; until then no rider has a voice
// and there is nothing to set up, silence or free.
#include "sound/engine_sound.h"

#include "race/race_step.h"

void engine_sound_init(int, const char *) {}
void engine_sound_free(int) {}
void engine_sound_set_volume_factor(int, float) {}

void engine_sound_register_hooks(void) {
  race_engine_init_hook = engine_sound_init;
  race_engine_free_hook = engine_sound_free;
  race_engine_volume_hook = engine_sound_set_volume_factor;
}
