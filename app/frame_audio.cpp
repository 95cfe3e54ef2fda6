#include "app/frame_audio.h"

#include "app/frame_loop.h"
#include "app/session.h"
#include "app/settings.h"
#include "core/alloc.h"
#include "core/fs.h"
#include "platform/vorl_audio.h"
#include "race/rider_slots.h"
#include "sound/engine_sound.h"
#include "ui/menu.h"

namespace {

// The Volume setting runs 0 .. 10.
constexpr float VOLUME_SETTING_SCALE = 0.1f;
// How loud the engines of a race watched behind a menu are.
constexpr float MENU_ENGINE_FACTOR = 0.25f;

}  // namespace

float frame_audio_engine_factor(const MainLoopState *state) {
  // Engines fall silent while the race stands still for the pause, the
  // editor or a menu over the player's own ride; a menu over someone else's
  // race keeps them quietly running behind it.
  if (state->paused || state->view_mode == VIEW_EDITOR) return 0.0f;
  if (menu_id == MENU_NONE) return 1.0f;
  bool own_ride = viewed_slot >= 0 && viewed_slot < MAX_RIDERS && rider_kinds[viewed_slot] == RIDER_LOCAL;
  return own_ride ? 0.0f : MENU_ENGINE_FACTOR;
}

void frame_audio_update(const MainLoopState *state) {
  if (!audio_device) return;
  float factor = frame_audio_engine_factor(state);
  float volume = volume_slider.value * factor * VOLUME_SETTING_SCALE;
  for (int slot = 0; slot < MAX_RIDERS; slot++) {
    if (riders[slot] && engine_sounds[slot].voice) engine_sound_update(riders[slot], &engine_sounds[slot], volume);
  }
  vorl_audio_update(audio_device);
}

void frame_audio_record_step(const MainLoopState *state) {
  if (!state->record_audio_stream || !audio_device) return;
  const unsigned char *block = vorl_audio_render_block(audio_device);
  if (block) fs_write(state->record_audio_stream, block, state->audio_block_frames * 2);
}
