// Allocation that never returns null: running out of memory closes the audio
// device and the window, says so in a message box and ends the program.
#pragma once

#include <cstddef>

struct AudioDevice;
struct VorlWindow;

extern AudioDevice *audio_device;
extern VorlWindow *main_window;

void *xmalloc(size_t size);
void *xrealloc(void *block, size_t size);
char *xstrdup(const char *text);
[[noreturn]] void fatal_out_of_memory(void);
