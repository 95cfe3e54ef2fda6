#include "app/frame_audio.h"

#include "app/frame_loop.h"
#include "app/settings.h"
#include "core/alloc.h"
#include "core/fs.h"
#include "platform/vorl_audio.h"
#include "race/rider_slots.h"
#include "sound/engine_sound.h"

namespace {

// The Volume setting runs 0 .. 10.
constexpr float VOLUME_SETTING_SCALE = 0.1f;

}  // namespace

void frame_audio_update(const MainLoopState *state) {
  if (!audio_device) return;
  // Engines fall silent while the race stands still for the pause or the
  // editor.
  float factor = state->paused || state->view_mode == VIEW_EDITOR ? 0.0f : 1.0f;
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
