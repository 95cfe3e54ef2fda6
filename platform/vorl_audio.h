// The audio device front end.
#pragma once

struct AudioDevice;

void vorl_audio_close(AudioDevice *device);
