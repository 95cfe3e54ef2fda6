// The readback driver: the mixer driven by the caller, one block at a time,
// on the caller's thread, for recording the game's sound into a file.
#include <cstdlib>

#include "platform/vorl_audio_drivers.h"
#include "platform/vorl_log.h"
#include "platform/vorl_options.h"

namespace {

struct ReadbackDevice {
  MixerOutput mixer;  // first, as every mixed device record
  void *memory;       // left and right accumulators and the output
};

// Everything runs on one thread.
struct NoLock {};

AudioDevice *readback_open(VorlWindow *, int rate, int block_frames) {
  vorl_log("Opening readback audio...\n");
  if (rate <= 0 || block_frames <= 0 || block_frames > (1 << 24)) {
    vorl_log("Bad readback format: %d Hz, %d frames\n", rate, block_frames);
    return nullptr;
  }
  auto *device = static_cast<ReadbackDevice *>(calloc(1, sizeof(ReadbackDevice)));
  // Two accumulators and two output bytes per frame.
  void *memory = malloc((size_t)block_frames * (2 * sizeof(int) + 2));
  if (!device || !memory) {
    vorl_log("Malloc failed\n");
    free(device);
    free(memory);
    return nullptr;
  }
  device->memory = memory;
  MixerOutput *out = &device->mixer;
  out->left = static_cast<int *>(memory);
  out->right = out->left + block_frames;
  out->buffer = reinterpret_cast<unsigned char *>(out->right + block_frames);
  out->channel_limit = vorl_option_int("sound-channels", 16);
  out->stereo = 1;
  out->rate = rate;
  out->frames = block_frames;
  vorl_log("Audio opened!\n");
  return reinterpret_cast<AudioDevice *>(device);
}

void readback_close(AudioDevice *device) {
  auto *d = reinterpret_cast<ReadbackDevice *>(device);
  if (!d) return;
  free(d->memory);
  free(d);
}

const unsigned char *readback_render_block(AudioDevice *device) {
  MixerOutput *out = mixer_output_of(device);
  vorl_mixer_render(out);
  return out->buffer;
}

}  // namespace

const AudioDriver readback_audio_driver = mixed_audio_driver<NoLock>(nullptr, readback_open, readback_close,
                                                                     readback_render_block);
