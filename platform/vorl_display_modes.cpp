/*
 * Collects the modes of display 0 through SDL into one zero-ended list and picks a full-screen
 * size from such a list. The first call reads the desktop mode and the reported modes into a
 * temporary array, filters and copies them into the list, and keeps that list in mode_list for
 * later calls. Choosing works on whatever list the caller passes and makes no SDL calls.
 */
#include "platform/vorl_display_modes.h"

#include <SDL.h>

#include <cstdlib>

#include "platform/vorl_log.h"
#include "platform/vorl_window_record.h"

namespace {

DisplayMode *mode_list = nullptr;

bool usable_depth(int bits) { return bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32; }

bool listed(const DisplayMode *list, int count, const DisplayModeInfo &mode) {
  for (int i = 0; i < count; i++) {
    if (list[i].width == mode.width && list[i].height == mode.height && list[i].bits_per_pixel == mode.bits_per_pixel) {
      return true;
    }
  }
  return false;
}

// SDL counts only the colour bits: an XRGB8888 format gives 24 here, though a pixel takes 32 bits
// in memory.
DisplayModeInfo info_of(const SDL_DisplayMode &mode) {
  return DisplayModeInfo{mode.w, mode.h, (int)SDL_BITSPERPIXEL(mode.format), mode.refresh_rate};
}

}  // namespace

DisplayMode *vorl_display_modes_build(const DisplayModeInfo *registry, const DisplayModeInfo *modes, int count) {
  if (count < 0) count = 0;
  // Room for the desktop mode, all count modes and the end mark, which calloc has already zeroed.
  DisplayMode *list = (DisplayMode *)calloc((size_t)count + 2, sizeof(DisplayMode));
  if (!list) return nullptr;
  int listed_count = 0;
  if (registry) {
    if (usable_depth(registry->bits_per_pixel)) {
      list[listed_count++] = DisplayMode{registry->width, registry->height, registry->bits_per_pixel};
      vorl_log("Registry mode is %dx%dx%d@%dhz\n", registry->width, registry->height, registry->bits_per_pixel,
               registry->refresh_rate);
    } else {
      vorl_log("Registry mode is %dx%dx%d@%dhz (ignored)\n", registry->width, registry->height,
               registry->bits_per_pixel, registry->refresh_rate);
    }
  }
  for (int i = 0; i < count; i++) {
    const DisplayModeInfo &mode = modes[i];
    if (!usable_depth(mode.bits_per_pixel)) {
      vorl_log("Found mode %dx%dx%d@%dhz (ignored)\n", mode.width, mode.height, mode.bits_per_pixel, mode.refresh_rate);
      continue;
    }
    // Refresh rates are not compared, so 800x600x32 at 60 and at 75 Hz become one entry.
    if (listed(list, listed_count, mode)) continue;
    list[listed_count++] = DisplayMode{mode.width, mode.height, mode.bits_per_pixel};
    vorl_log("Found mode %dx%dx%d@%dhz\n", mode.width, mode.height, mode.bits_per_pixel, mode.refresh_rate);
  }
  return list;
}

DisplayMode *vorl_display_modes(void) {
  if (mode_list) return mode_list;
  DisplayModeInfo registry{};
  bool registry_known = false;
  DisplayModeInfo *modes = nullptr;
  int count = 0;
  // A failed video start gives a list holding just the end mark, and that list is kept too.
  // mode_list stays null only when the build runs out of memory, so the next call tries again.
  if (vorl_video_start()) {
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
      registry = info_of(desktop);
      registry_known = true;
    }
    int reported = SDL_GetNumDisplayModes(0);
    if (reported > 0) modes = (DisplayModeInfo *)calloc((size_t)reported, sizeof(DisplayModeInfo));
    for (int i = 0; modes && i < reported; i++) {
      SDL_DisplayMode mode;
      // count moves only on success, so a failed read leaves no gap.
      if (SDL_GetDisplayMode(0, i, &mode) == 0) modes[count++] = info_of(mode);
    }
  }
  mode_list = vorl_display_modes_build(registry_known ? &registry : nullptr, modes, count);
  free(modes);
  return mode_list;
}

int vorl_display_mode_choose(const DisplayMode *modes, int desktop_known, int desktop_width, int desktop_height,
                             int width, int height, int *chosen_width, int *chosen_height) {
  *chosen_width = desktop_width;
  *chosen_height = desktop_height;
  if (width != 0 && height != 0 && modes) {
    const DisplayMode *best = nullptr;
    for (const DisplayMode *mode = modes; mode->width || mode->height || mode->bits_per_pixel; mode++) {
      if (mode->width < width || mode->height < height) continue;
      // For a request of 700x500 among 640x480, 1024x768 and 800x600, the first is too small,
      // 1024x768 (sum 1792) becomes best and 800x600 (sum 1400) replaces it.
      if (!best || mode->width + mode->height < best->width + best->height) best = mode;
    }
    if (best) {
      *chosen_width = best->width;
      *chosen_height = best->height;
    }
  }
  return !desktop_known || *chosen_width != desktop_width || *chosen_height != desktop_height;
}

void vorl_display_modes_reset_for_tests(void) {
  free(mode_list);
  mode_list = nullptr;
}
