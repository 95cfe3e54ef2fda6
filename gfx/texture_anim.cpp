/*
 * Turns a sequence file into a texture whose picture changes over time. Reading validates the
 * header and indexes, loads the frames into memory, uploads the first one shown and puts the
 * record in the shared list anims. Each update then works out from the tick which frame is due and
 * overwrites the texture's levels in place, so the texture number handed to the caller stays the
 * same. Starting and stopping only change fields that the next update reads. Purging drops records
 * once the texture registry has no entry for their texture.
 */
#include "gfx/texture_anim.h"

#include <GL/gl.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/alloc.h"
#include "core/console.h"
#include "core/fs.h"
#include "core/fs_scanf.h"
#include "gfx/image.h"
#include "gfx/settings.h"
#include "gfx/texture.h"
#include "gfx/texture_registry.h"
#include "platform/vorl_array.h"
#include "platform/vorl_log.h"

namespace {

// Bounds on what a sequence file may ask for: a hostile count must not
// become a huge allocation.
constexpr int kMaxSteps = 65536;
constexpr int kMaxFrames = 1024;
constexpr int kFrameLineMax = 1024;

struct AnimFrame {
  int width;
  int height;
  int bytes_per_pixel;
  // Holds the whole chain of detail levels, largest first and tightly packed, as the update walks
  // it down to 1 x 1.
  uint8_t *pixels;
};

// One block holds this struct, then the frames, then the sequence, so both pointers point into the
// block and must not be freed on their own.
struct TextureAnim {
  unsigned int texture;
  int steps;
  // An index into frames, not a step number; it names the picture the texture now shows.
  int current;
  int period;
  int loop;
  // The tick that counts as step 0. It stays 0 until texture_anim_start sets it.
  int start;
  int stopped;
  int frame_count;
  AnimFrame *frames;
  int *sequence;
};

GrowableArray anims;  // of TextureAnim *

int next_side(int side) { return side > 1 ? side / 2 : 1; }

// frame_count must cover just the frames whose pixels were read, so this also works on a record
// abandoned halfway through loading.
void anim_free(TextureAnim *a) {
  for (int i = 0; i < a->frame_count; i++) free(a->frames[i].pixels);
  free(a);
}

// One frame: "Z7" with its data, or "PNG" and a file name on that line; at
// most max_pixels pixels.
bool read_frame(FileStream *stream, int index, size_t max_pixels, AnimFrame *frame) {
  char word[16];
  if (fs_scanf(stream, "%15s", word) != 1) word[0] = 0;
  if (strcmp(word, "Z7") == 0) {
    frame->bytes_per_pixel = 4;
    // A failure here falls through to the message at the end, which an unknown word also reaches.
    if (image_read_z(word, stream, &frame->pixels, &frame->width, &frame->height, 4, max_pixels)) return true;
  } else if (strcmp(word, "PNG") == 0) {
    char line[kFrameLineMax];
    if (!fs_gets(stream, line, sizeof line)) {
      console_message("EOF while reading .seq");
      return false;
    }
    // Trims both ends in place. The casts matter because isspace is undefined for negative char
    // values, which bytes above 127 can give.
    char *name = line;
    while (*name && isspace((unsigned char)*name)) name++;
    char *end = name + strlen(name);
    while (end > name && isspace((unsigned char)end[-1])) *--end = 0;
    // A frame file is a search-folder name, "@" or not, never a real path.
    char checked[kFrameLineMax + 2];
    if (fs_outside_name(name, "", ".seq", checked, sizeof checked) &&
        image_read_png(checked, &frame->pixels, &frame->width, &frame->height, &frame->bytes_per_pixel, nullptr,
                       max_pixels)) {
      return true;
    }
    console_messagef("Can't read %.900s", name);
    return false;
  }
  console_messagef("Error reading .seq frame %d", index);
  return false;
}

// Records enter the list only with a nonzero texture, so looking up 0 finds nothing.
TextureAnim *first_anim_of(int texture) {
  TextureAnim **a = vorl_array_items<TextureAnim *>(&anims);
  for (int i = 0; i < anims.count; i++) {
    if (a[i]->texture == (unsigned)texture) return a[i];
  }
  return nullptr;
}

}  // namespace

// Width and height are written only once the upload has worked; every return of 0 leaves them
// alone.
int texture_anim_read(FileStream *stream, int flags, int *width, int *height) {
  int steps, frames, period, loop;
  if (fs_scanf(stream, "%d %d %d %d", &steps, &frames, &period, &loop) != 4) return 0;
  if (steps <= 0 || frames <= 0 || steps > kMaxSteps || frames > kMaxFrames || period < 1) {
    console_messagef("Bad .seq header %d %d %d", steps, frames, period);
    return 0;
  }
  // With both counts capped above, this sum stays far below any overflow.
  size_t bytes = sizeof(TextureAnim) + sizeof(AnimFrame) * (size_t)frames + sizeof(int) * (size_t)steps;
  TextureAnim *a = (TextureAnim *)xmalloc(bytes);
  // Zeroing matters: frame_count 0 lets anim_free run at once, and the animation begins running,
  // with start 0.
  memset(a, 0, bytes);
  a->frames = (AnimFrame *)(a + 1);
  a->sequence = (int *)(a->frames + frames);
  a->steps = steps;
  a->period = period;
  a->loop = loop;
  for (int i = 0; i < steps; i++) {
    if (fs_scanf(stream, "%d ", &a->sequence[i]) != 1) {
      anim_free(a);
      return 0;
    }
    // Checked once here, because the update indexes frames with these values unchecked.
    if (a->sequence[i] < 0 || a->sequence[i] >= frames) {
      console_messagef("Bad .seq frame index %d", a->sequence[i]);
      anim_free(a);
      return 0;
    }
  }
  // All frames together get one texture's pixels, so a thousand frames that
  // each name the same large image cannot add up.
  size_t budget = TEXTURE_MAX_PIXELS;
  for (; a->frame_count < frames; a->frame_count++) {
    AnimFrame *f = &a->frames[a->frame_count];
    if (!read_frame(stream, a->frame_count, budget, f)) break;
    // Counts only the largest level. At 512 x 256 a frame takes 131072 pixels, so 128 such frames
    // use up the 4096 x 4096 budget.
    budget -= (size_t)f->width * (size_t)f->height;
  }
  bool ok = a->frame_count == frames;
  // The frames share one texture, so each must match the first in size and depth.
  for (int i = 1; ok && i < frames; i++) {
    if (a->frames[i].width != a->frames[0].width || a->frames[i].height != a->frames[0].height) {
      console_message("Width/height mismatch reading .seq");
      ok = false;
    } else if (a->frames[i].bytes_per_pixel != a->frames[0].bytes_per_pixel) {
      console_message("Depth mismatch reading .seq");
      ok = false;
    }
  }
  if (!ok) {
    anim_free(a);
    return 0;
  }
  // The sequence may open on any frame, so the first picture need not be frame 0.
  a->current = a->sequence[0];
  const AnimFrame *f = &a->frames[a->current];
  a->texture = (unsigned)texture_upload(f->pixels, f->width, f->height, f->bytes_per_pixel, flags);
  if (!a->texture) {
    anim_free(a);
    return 0;
  }
  *width = f->width;
  *height = f->height;
  if (!anims.data) vorl_array_create(&anims, (int)sizeof(TextureAnim *), 16);
  if (!vorl_array_push(&anims, &a)) {
    // The texture still shows its first frame; it just never moves.
    int texture = (int)a->texture;
    anim_free(a);
    return texture;
  }
  return (int)a->texture;
}

void texture_anims_update(int tick) {
  if (tick < 0 || !texture_gl_ready()) return;
  TextureAnim **list = vorl_array_items<TextureAnim *>(&anims);
  for (int i = 0; i < anims.count; i++) {
    TextureAnim *a = list[i];
    if (a->stopped) continue;
    // For example, at tick 30 with start 5 and period 4, step is 25 / 4 = 6. With 4 steps, looping
    // shows step 6 % 4 = 2, while a single run holds the last step, 3. A tick before start shows
    // step 0.
    int step = (tick > a->start ? tick - a->start : 0) / a->period;
    step = a->loop ? step % a->steps : (step < a->steps - 1 ? step : a->steps - 1);
    int frame = a->sequence[step];
    // Neighbouring steps may name the same frame; that costs no upload.
    if (frame == a->current) continue;
    a->current = frame;
    const AnimFrame *f = &a->frames[frame];
    GLenum format = f->bytes_per_pixel == 4 ? GL_RGBA : GL_RGB;
    glBindTexture(GL_TEXTURE_2D, a->texture);
    // Rows are packed without padding. An RGB row 2 pixels wide has 6 bytes, and OpenGL's default
    // alignment of 4 would skip to 8.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const uint8_t *level = f->pixels;
    // Sides halve separately and stop at 1: 8 x 2, 4 x 1, 2 x 1, 1 x 1. The test sits after the
    // upload so that the 1 x 1 level is sent too.
    for (int l = 0, w = f->width, h = f->height;; l++, w = next_side(w), h = next_side(h)) {
      glTexSubImage2D(GL_TEXTURE_2D, l, 0, 0, w, h, format, GL_UNSIGNED_BYTE, level);
      level += (size_t)w * (size_t)h * (size_t)f->bytes_per_pixel;
      if (w == 1 && h == 1) break;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
  }
}

void texture_anim_start(int texture, int tick) {
  if (TextureAnim *a = first_anim_of(texture)) {
    a->stopped = 0;
    a->start = tick;
  }
}

void texture_anim_stop(int texture) {
  if (TextureAnim *a = first_anim_of(texture)) a->stopped = 1;
}

void texture_anims_purge(void) {
  TextureAnim **a = vorl_array_items<TextureAnim *>(&anims);
  // Runs backwards so that closing a gap moves only records already looked at.
  for (int i = anims.count - 1; i >= 0; i--) {
    if (texture_find_entry(a[i]->texture)) continue;
    if (verbose) console_messagef("deleting anim %d for tid %d", i, (int)a[i]->texture);
    anim_free(a[i]);
    memmove(a + i, a + i + 1, sizeof *a * (size_t)(anims.count - i - 1));
    anims.count--;
  }
}

void texture_anims_reset_for_tests(void) {
  TextureAnim **a = vorl_array_items<TextureAnim *>(&anims);
  for (int i = 0; i < anims.count; i++) anim_free(a[i]);
  vorl_array_free(&anims);
}
