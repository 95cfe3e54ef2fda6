// The DirectSound driver: its option is honoured, but there is no DirectSound
// on this platform, so opening it always fails and the front end goes on to
// the mixing thread.
#include "platform/vorl_audio_drivers.h"
#include "platform/vorl_log.h"

namespace {

AudioDevice *directsound_open(VorlWindow *) {
  vorl_log("No DirectSound on this platform\n");
  return nullptr;
}

}  // namespace

// Only its open is ever called: no DirectSound device is ever in use.
const AudioDriver directsound_audio_driver = {directsound_open, nullptr, nullptr, nullptr, nullptr, nullptr,
                                              nullptr,          nullptr, nullptr, nullptr, nullptr, nullptr,
                                              nullptr,          nullptr, nullptr, nullptr};
