// The tracks the data holds: every folder with a "terrain.hf" or
// "terrain.hf.gz", under the display name its "desc" file gives.
#pragma once

#include "gfx/widget.h"

extern const char **track_folders;
extern const char **track_display_names;
extern int track_count;
// The Track choice: its options are the display names.
extern ChoiceWidget track_choice;

// Scans the file layer's names once; returns the number of tracks.
int track_scan(void);
// The index of the folder equal (case-sensitive) to the name, or -1.
int track_find(const char *folder);
// Makes the folder the Track choice; 0 when there is no such track. By
// folder, not by display name: a copy of a track shows the same name as the
// original, and choosing it by its name chose the original.
int track_choose(const char *folder);
