// Animated textures read from ".seq" files: a sequence of frame indexes shown
// one after the other, a step every period simulation steps.
#pragma once

struct FileStream;

// Reads the rest of an "ANIM1" file (the magic already read) and uploads its
// first frame with the flags. The texture, or 0 with the frames freed.
// width and height receive the frames' size.
int texture_anim_read(FileStream *stream, int flags, int *width, int *height);

// Shows the frame each animation's sequence reaches at that simulation step;
// nothing for a negative step.
void texture_anims_update(int tick);
// Restarts the first animation of the texture at that step, or stops it.
void texture_anim_start(int texture, int tick);
void texture_anim_stop(int texture);

// Frees the animations whose texture the cache no longer holds.
void texture_anims_purge(void);
// Forgets every animation; tests only.
void texture_anims_reset_for_tests(void);
