// The waveOut driver: the software mixer fed to the system's audio output by
// a mixing thread of its own, in fragments of 1/64 s, unsigned 8-bit stereo
// at the "sound-rate" option. The thread keeps "sound-mixahead" milliseconds
// queued; every fragment it mixes and every voice operation of the main
// thread take the audio mutex, so a change lands between fragments.
#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/vorl_audio_drivers.h"
#include "platform/vorl_log.h"
#include "platform/vorl_options.h"

namespace {

constexpr int FRAGMENTS = 64;
constexpr int FRAGMENTS_PER_SECOND = 64;
constexpr int CHANNELS = 2;
constexpr int DEFAULT_RATE = 22050;
// Rates outside these would give empty fragments or more than the output
// can take; such an option is refused.
constexpr int LOWEST_RATE = 1000;
constexpr int HIGHEST_RATE = 384000;
constexpr int WAIT_SLICE_MS = 15;
constexpr int FIRST_TIMEOUT_MS = 985;
constexpr int LATER_TIMEOUT_MS = 1000;

struct WaveoutDevice {
  MixerOutput mixer;  // first, as every mixed device record
  SDL_AudioDeviceID output;
  int fragments_written;
  int fragments_queued;
  int fragment_bytes;
  unsigned char *fragments;  // FRAGMENTS buffers of fragment_bytes
  int *accumulators;         // left, then right, one per fragment frame
  std::thread thread;
  std::atomic<int> thread_running;
  std::atomic<int> stop;
  int error;
};

WaveoutDevice *open_device = nullptr;
std::mutex audio_mutex;

struct AudioLock {
  AudioLock() { audio_mutex.lock(); }
  ~AudioLock() { audio_mutex.unlock(); }
  AudioLock(const AudioLock &) = delete;
  AudioLock &operator=(const AudioLock &) = delete;
};

// Waits until the fragment written fragments_queued fragments ago has been
// played; a device that takes nothing for about a second is cleared.
void wait_for_room(WaveoutDevice *d) {
  const Uint32 room = (Uint32)((d->fragments_queued - 1) * d->fragment_bytes);
  int waited = 0, next_timeout = FIRST_TIMEOUT_MS;
  while (!d->stop.load() && SDL_GetQueuedAudioSize(d->output) > room) {
    std::this_thread::sleep_for(std::chrono::milliseconds(WAIT_SLICE_MS));
    waited += WAIT_SLICE_MS;
    if (waited >= next_timeout) {
      SDL_ClearQueuedAudio(d->output);
      vorl_log("Audio thread: Timeout on fragment %d\n", d->fragments_written);
      next_timeout += LATER_TIMEOUT_MS;
    }
  }
}

void mixing_thread(WaveoutDevice *d) {
  vorl_log("Audio thread begin\n");
  int b = 0;
  while (!d->stop.load()) {
    if (d->fragments_written >= d->fragments_queued) {
      wait_for_room(d);
      if (d->stop.load()) break;
    }
    d->fragments_written++;
    unsigned char *fragment = d->fragments + (size_t)b * (size_t)d->fragment_bytes;
    {
      AudioLock lock;
      d->mixer.buffer = fragment;
      vorl_mixer_render(&d->mixer);
    }
    if (SDL_QueueAudio(d->output, fragment, (Uint32)d->fragment_bytes) != 0) {
      if (!d->error) vorl_log("Audio thread: Write error\n");
      d->error = 1;
    }
    b = (b + 1) % FRAGMENTS;
  }
  vorl_log("Audio thread end\n");
  d->stop.store(0);
}

void release(WaveoutDevice *d) {
  if (d->output) SDL_CloseAudioDevice(d->output);
  free(d->fragments);
  free(d->accumulators);
  delete d;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int sound_rate_option(void) {
  int rate = vorl_option_int("sound-rate", DEFAULT_RATE);
  if (rate >= LOWEST_RATE && rate <= HIGHEST_RATE) return rate;
  vorl_log("Refusing sound-rate %d, using %d\n", rate, DEFAULT_RATE);
  return DEFAULT_RATE;
}

AudioDevice *waveout_open(VorlWindow *) {
  vorl_log("Opening waveOut audio...\n");
  if (open_device) {
    vorl_log("Audio already open\n");
    return nullptr;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    vorl_log("No audio device\n");
    return nullptr;
  }
  const char *product = SDL_GetNumAudioDevices(0) > 0 ? SDL_GetAudioDeviceName(0, 0) : nullptr;
  if (!product) product = SDL_GetCurrentAudioDriver();
  vorl_log("Found a %s\n", product ? product : "sound output");

  auto *d = new WaveoutDevice();
  int channel_limit = vorl_option_int("sound-channels", 16);
  int rate = sound_rate_option();
  int fragment_frames = rate / FRAGMENTS_PER_SECOND;
  // Any int the option holds, times the fragment rate, fits a long long.
  long long queued = (long long)vorl_option_int("sound-mixahead", 125) * FRAGMENTS_PER_SECOND / 1000;
  d->fragments_queued = queued < 1 ? 1 : queued > FRAGMENTS / 2 ? FRAGMENTS / 2 : (int)queued;
  d->fragment_bytes = fragment_frames * CHANNELS;
  vorl_log("Waveout rate: %d\n", rate);
  vorl_log("Waveout channels: %d\n", channel_limit);
  vorl_log("Waveout mixahead: %d\n", d->fragments_queued * 1000 / FRAGMENTS_PER_SECOND);

  // The system converts to whatever its output takes; the mixer always
  // makes 8-bit stereo at the chosen rate.
  SDL_AudioSpec want = {};
  want.freq = rate;
  want.format = AUDIO_U8;
  want.channels = CHANNELS;
  want.samples = (Uint16)(fragment_frames < 65535 ? fragment_frames : 65535);
  d->output = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (!d->output) {
    vorl_log("Can't open waveOut\n");
    release(d);
    return nullptr;
  }
  d->fragments = static_cast<unsigned char *>(malloc((size_t)FRAGMENTS * (size_t)d->fragment_bytes));
  d->accumulators = static_cast<int *>(malloc(sizeof(int) * (size_t)fragment_frames * CHANNELS));
  if (!d->fragments || !d->accumulators) {
    vorl_log("malloc() failed\n");
    release(d);
    return nullptr;
  }
  MixerOutput *out = &d->mixer;
  out->buffer = d->fragments;
  out->left = d->accumulators;
  out->right = d->accumulators + fragment_frames;
  out->channel_limit = channel_limit;
  out->stereo = 1;
  out->rate = rate;
  out->frames = fragment_frames;

  try {
    d->thread = std::thread(mixing_thread, d);
  } catch (...) {
    vorl_log("Can't create thread\n");
    release(d);
    return nullptr;
  }
  d->thread_running.store(1);
  SDL_PauseAudioDevice(d->output, 0);
  open_device = d;
  vorl_log("Audio opened!\n");
  return reinterpret_cast<AudioDevice *>(d);
}

void waveout_close(AudioDevice *device) {
  auto *d = reinterpret_cast<WaveoutDevice *>(device);
  if (!d || d != open_device) {
    vorl_log("Can't close audio, not open\n");
    return;
  }
  vorl_log("Closing audio\n");
  if (d->thread_running.load()) {
    d->stop.store(1);
    // The thread clears the flag on its way out.
    while (d->stop.load()) std::this_thread::yield();
    d->thread.join();
    d->thread_running.store(0);
  }
  SDL_ClearQueuedAudio(d->output);
  open_device = nullptr;
  release(d);
}

}  // namespace

const AudioDriver waveout_audio_driver = mixed_audio_driver<AudioLock>(
    waveout_open, nullptr, waveout_close, [](AudioDevice *) -> const unsigned char * { return nullptr; });
