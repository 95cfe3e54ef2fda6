// The Video Mode choice: "Default Fullscreen", "Windowed", then every display
// mode of the desktop's colour depth, each with its size.
#pragma once

struct DisplayMode;

struct VideoModeSize {
  int width;
  int height;
};

// Parallel to the Video Mode choice's options; entries 0 and 1 are 0 x 0.
extern VideoModeSize *video_mode_sizes;
// The option the window was opened or last switched with: the choice may
// have moved on since without being taken into use.
extern int video_mode_in_use;

// From the display's mode list (vorl_display_modes). Start-up, just before
// the window opens: asking for the modes wakes the display server, which a
// run that ends early must not do. The file's video_mode text, kept by
// video_mode_configure, is matched against the new list.
void config_build_video_modes(void);
// The same from a given list (ended by a width of 0; null for none).
void config_build_video_modes_from(const DisplayMode *modes);

// The configuration file's video_mode text: selected now when the list
// offers it, and again once the display's modes are listed.
void video_mode_configure(const char *text);

// The window the selected mode asks for: 1 when full screen, with 0 x 0
// meaning the display's current mode; else a window of xres x yres.
int video_mode_window_size(int index, int *width, int *height);
