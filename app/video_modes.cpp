/*
 * Builds the video mode menu from the display's modes and keeps it in step with the modes named in
 * the configuration. Entries 0 and 1 are fixed, default fullscreen and windowed; the display's
 * modes follow from 2, with sizes and option texts under the same index. Configured texts are
 * remembered as well as applied, so they may arrive before or after the list is built.
 */
#include "app/video_modes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/plain_settings.h"
#include "app/settings.h"
#include "core/alloc.h"
#include "core/string_pool.h"
#include "platform/vorl_display_modes.h"

namespace {

VideoModeSize basic_sizes[2] = {{0, 0}, {0, 0}};
void *mode_block = nullptr;
// The file's video_mode texts, newest last; the newest one the display's
// list offers is the one the file selects.
enum { CONFIGURED_MODES = 16 };
const char *configured_modes[CONFIGURED_MODES];
int configured_count = 0;

enum { MODE_TEXT_BYTES = 24 };  // "%dx%d" of two ints and the terminator

}  // namespace

VideoModeSize *video_mode_sizes = basic_sizes;
int video_mode_in_use = 0;

void config_build_video_modes_from(const DisplayMode *modes) {
  size_t n = 2;
  // Only modes with the first entry's colour depth are offered; a zero width ends the list.
  int depth = modes && modes[0].width ? modes[0].bits_per_pixel : 0;
  for (int i = 0; modes && modes[i].width; i++) {
    if (modes[i].bits_per_pixel == depth) n++;
  }
  // One block holds sizes, option pointers and texts in that order. Three matching modes give n =
  // 5: five sizes, five pointers and 3 * 24 = 72 bytes of text, as the two fixed entries use
  // literals.
  size_t size = n * (sizeof(VideoModeSize) + sizeof(const char *)) + (n - 2) * MODE_TEXT_BYTES;
  void *block = xmalloc(size);
  VideoModeSize *sizes = static_cast<VideoModeSize *>(block);
  const char **options = reinterpret_cast<const char **>(sizes + n);
  char *texts = reinterpret_cast<char *>(options + n);
  options[0] = "Default Fullscreen";
  options[1] = "Windowed";
  sizes[0] = sizes[1] = VideoModeSize{0, 0};
  size_t k = 2;
  for (int i = 0; modes && modes[i].width; i++) {
    if (modes[i].bits_per_pixel != depth) continue;
    sizes[k] = VideoModeSize{modes[i].width, modes[i].height};
    snprintf(texts, MODE_TEXT_BYTES, "%dx%d", modes[i].width, modes[i].height);
    options[k++] = texts;
    texts += MODE_TEXT_BYTES;
  }
  video_mode_sizes = sizes;
  video_mode_choice.options = options;
  video_mode_choice.count = (int)n;
  if (video_mode_choice.index >= video_mode_choice.count) video_mode_choice.index = 0;
  // Replayed oldest first, so the newest text that the list offers has the last word.
  for (int i = 0; i < configured_count; i++) widget_choice_set(&video_mode_choice, configured_modes[i]);
  // The old block goes only after the sizes and options point into the new one; on the first build
  // it is null, which free ignores.
  free(mode_block);
  mode_block = block;
}

void video_mode_configure(const char *text) {
  if (configured_count == CONFIGURED_MODES) {
    // When full, the oldest text drops out and the other 15 move down one place; the ranges
    // overlap, hence memmove.
    memmove(configured_modes, configured_modes + 1, sizeof configured_modes - sizeof configured_modes[0]);
    configured_count--;
  }
  configured_modes[configured_count++] = string_intern(text);
  widget_choice_set(&video_mode_choice, text);
}

void config_build_video_modes(void) { config_build_video_modes_from(vorl_display_modes()); }

int video_mode_window_size(int index, int *width, int *height) {
  if (index == 1) {
    *width = xres;
    *height = yres;
    return 0;
  }
  // An index outside the list counts as default fullscreen, whose size is 0 by 0. The result tells
  // fullscreen (1) from windowed (0).
  if (index < 0 || index >= video_mode_choice.count) index = 0;
  *width = video_mode_sizes[index].width;
  *height = video_mode_sizes[index].height;
  return 1;
}
