// The display modes the screen offers, and the choice of a full-screen mode.
#pragma once

struct DisplayMode {
  int width;
  int height;
  int bits_per_pixel;
};

// A mode as the display reports it, refresh rate included.
struct DisplayModeInfo {
  int width;
  int height;
  int bits_per_pixel;
  int refresh_rate;
};

// The list of usable modes, desktop mode first, ending with an all-zero
// entry; built once and kept. NULL only without memory. Needs no window.
DisplayMode *vorl_display_modes(void);

// Builds such a list (malloc) from what the display reports: registry is
// the desktop mode or NULL when it cannot be read. Modes of other depths
// than 8, 15, 16, 24 and 32 and repeats of a listed size and depth are left
// out; every mode is logged.
DisplayMode *vorl_display_modes_build(const DisplayModeInfo *registry, const DisplayModeInfo *modes, int count);

// The full-screen size for a request of width x height: the listed mode
// reaching both with the smallest width + height (the first on ties), else
// the desktop size, which a request with a 0 also gets. 1 when the display
// must change to *chosen_*, 0 when the desktop mode itself serves.
int vorl_display_mode_choose(const DisplayMode *modes, int desktop_known, int desktop_width, int desktop_height,
                             int width, int height, int *chosen_width, int *chosen_height);

// Forgets the kept list; tests only.
void vorl_display_modes_reset_for_tests(void);
