#include "platform/vorl_audio.h"

// No audio driver exists yet, so no device is ever open to close.
void vorl_audio_close(AudioDevice *) {}
