/*
 * Wraps malloc, realloc and string copying so that callers need no null check; each failure ends
 * in one function that reads the two globals and skips whichever is null.
 */
#include "core/alloc.h"

#include <cstdlib>
#include <cstring>

#include "platform/vorl_audio.h"
#include "platform/vorl_message_box.h"
#include "platform/vorl_window.h"

AudioDevice *audio_device = nullptr;
VorlWindow *main_window = nullptr;

void fatal_out_of_memory(void) {
  if (audio_device) {
    vorl_audio_close(audio_device);
    audio_device = nullptr;
  }
  if (main_window) {
    vorl_gl_close(main_window);
    main_window = nullptr;
  }
  vorl_message_box("Error", "Out of virtual memory");
  exit(1);
}

// A request for zero bytes is a valid empty block, not an allocation failure.
void *xmalloc(size_t size) {
  void *block = malloc(size ? size : 1);
  if (!block) fatal_out_of_memory();
  return block;
}

void *xrealloc(void *block, size_t size) {
  // Resizing to zero bytes could free the block and return null, which would pass for a failure,
  // so one byte is requested.
  void *grown = realloc(block, size ? size : 1);
  if (!grown) fatal_out_of_memory();
  return grown;
}

char *xstrdup(const char *text) {
  size_t length = strlen(text) + 1;
  char *copy = static_cast<char *>(xmalloc(length));
  memcpy(copy, text, length);
  return copy;
}
