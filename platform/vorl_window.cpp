#include "platform/vorl_window.h"

#include "platform/vorl_log.h"

// No window system is wired in yet: opening fails the way a failed window
// creation does, so start-up ends with status 1.
VorlWindow *vorl_gl_open(const char *, int, int, unsigned, int, int, int, int) {
  vorl_error("Can't create window!\n");
  return nullptr;
}

void vorl_gl_close(VorlWindow *) {}

VorlFrame *vorl_begin_frame(VorlWindow *) { return nullptr; }

int vorl_end_frame(VorlWindow *) { return 0; }
