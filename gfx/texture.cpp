// The texture and image caches. Images are CPU mip chains and need no
// OpenGL; textures are uploads and exist only while a context is current.
#include "gfx/texture.h"

#include <GL/gl.h>
#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/alloc.h"
#include "core/console.h"
#include "core/fs.h"
#include "core/fs_scanf.h"
#include "core/string_pool.h"
#include "gfx/gl_extensions.h"
#include "gfx/image.h"
#include "gfx/model.h"
#include "gfx/settings.h"
#include "gfx/texture_anim.h"
#include "gfx/texture_registry.h"
#include "platform/vorl_array.h"
#include "platform/vorl_log.h"
#include "platform/vorl_window.h"

// Loads image files by name into OpenGL textures or CPU mip chains and remembers each result,
// failures included, in one registry per kind. A texture request strips "!", passes through the
// link table and the registry, then picks a reader by the file's first word, with PNG as the last
// resort; the pixels are brought to powers of two, reduced and uploaded level by level. An image
// request takes a similar path without links or OpenGL and ends in an RGBA chain. Entries carry
// the generation that last used them: texture_new_generation must come first, then the loads, then
// textures_purge, which frees what those loads did not touch.
int texture_generation = 0;
// Bytes uploaded since the generation began, plus those of older textures requested again.
// Deleting a texture does not lower it.
unsigned long texture_memory_used = 0;

namespace {

// A side of 128 or less is never reduced: small textures keep their detail.
constexpr int kReduceFloor = 128;
// A link file holds one name; the rest is ignored.
constexpr int kLinkTextMax = 1023;
// Links followed within one load: a longer chain ends as a loop does.
constexpr int kLinkDepthMax = 32;
// Stands in for a link that loops, is nested too deep or has not been resolved to a registered
// texture.
const char *const kLinkFallback = "@colors/white.png";

// Owns pixels and name. Null pixels mark a load that failed. A generation of 0 is kept by the
// purge and is not moved forward by later hits.
struct ImageEntry {
  int width;
  int height;
  int bytes_per_pixel;
  uint8_t *pixels;
  int generation;
  int bytes;
  char *name;
};

// Both strings are interned or constant, so a record owns nothing, and freeing the array is enough
// to drop the links.
struct TextureLink {
  const char *name;
  const char *target;
  int resolving;  // its file is being followed: meeting it again is a loop
};

// The two caches hold pointers, so an entry stays where it is when the array grows. Links are
// stored by value and may move on a push.
GrowableArray textures;  // of TextureEntry *
GrowableArray images;    // of ImageEntry *
GrowableArray links;     // of TextureLink

// Smallest power of two not below v: 300 gives 512, 256 stays 256, and 1 or less gives 1.
int next_power_of_two(int v) {
  int p = 1;
  while (p < v) p *= 2;
  return p;
}

// Halves a side for the next mip level, rounding down but never below 1, so a 4x1 level is
// followed by 2x1 and then 1x1.
int next_side(int side) { return side > 1 ? side / 2 : 1; }

// Offset of the level left after dropping up to reduce top levels while both
// sides are above the floor.
size_t reduced_level(int reduce, int *width, int *height, int depth) {
  size_t offset = 0;
  // Both sides must exceed the floor. A 1024x256 RGB chain with reduce 2 drops one level: the
  // offset becomes 1024 * 256 * 3 = 786432 and the size 512x128, where the height stops the second
  // step.
  for (int r = 0; r<reduce && * width> kReduceFloor && *height > kReduceFloor; r++) {
    offset += (size_t)*width * (size_t)*height * (size_t)depth;
    *width = next_side(*width);
    *height = next_side(*height);
  }
  return offset;
}

// Reads the image at any depth the file holds; 0 when nothing reads it.
int read_any_image(const char *name, uint8_t **pixels, int *width, int *height, int *depth) {
  FileStream *stream = fs_open(name, "rb");
  if (!stream) {
    if (verbose) console_messagef("Can't open texture \"%.900s\"", name);
    return 0;
  }
  // Room for the 15 characters the scan allows plus the terminator.
  char magic[16];
  int ok = 0;
  if (fs_scanf(stream, "%15s", magic) == 1) {
    if (strcmp(magic, "Z7") == 0 || strcmp(magic, "Z6") == 0) {
      *depth = magic[1] == '7' ? 4 : 3;
      ok = image_read_z(magic, stream, pixels, width, height, *depth, TEXTURE_MAX_PIXELS);
    } else if (strcmp(magic, "P3") == 0 || strcmp(magic, "P6") == 0) {
      *depth = 3;
      ok = image_read_ppm(magic, stream, pixels, width, height, TEXTURE_MAX_PIXELS);
    }
  }
  fs_close(stream);
  // The PNG reader takes the name and not the stream, so it runs after the close. It is also the
  // second try when one of the other readers failed.
  if (ok || image_read_png(name, pixels, width, height, depth, nullptr, TEXTURE_MAX_PIXELS)) return 1;
  console_messagef("Can't read texture \"%.900s\"", name);
  return 0;
}

// The image cache's form of a chain: reduced, at powers of two, RGBA. The
// levels the file gave (its own or max-alpha ones) are kept whenever level 0
// needs no resampling. Null when the resampled chain would be too large.
uint8_t *prepare_image(uint8_t *chain, int *width, int *height, int depth, int reduce) {
  int w = *width, h = *height;
  size_t offset = reduced_level(reduce, &w, &h, depth);
  uint8_t *out;
  if (!texture_is_pow2(w) || !texture_is_pow2(h)) {
    // Only the level at the offset is read here; the smaller levels are rebuilt from the resampled
    // one.
    out = texture_resample_pow2(chain + offset, w, h, depth, 4, &w, &h);
  } else if (depth == 4 && offset == 0) {
    // Already in the cache's form, so the caller's own buffer is handed back. Every other path
    // frees it and returns a new one, or null.
    return chain;
  } else {
    // With one byte per pixel the chain's size is its pixel count over all levels, so a single
    // loop converts every level.
    size_t pixels = image_chain_bytes(w, h, 1);
    out = image_chain_alloc(w, h, 4);
    const uint8_t *from = chain + offset;
    for (size_t i = 0; i < pixels; i++) {
      memcpy(out + i * 4, from + i * depth, 3);
      out[i * 4 + 3] = depth == 4 ? from[i * 4 + 3] : 255;
    }
  }
  // Reached with a null result too: the chain is consumed whether or not the preparation worked,
  // and the caller must not free it again.
  free(chain);
  *width = w;
  *height = h;
  return out;
}

// The most frequent colour of an RGB image's edge, each channel in eighths.
void border_colour(const uint8_t *pixels, int width, int height, float out[4]) {
  // One bin for each of 8 * 8 * 8 colours. Being static, the table must be cleared on each call,
  // and calls must not overlap.
  static int bins[512];
  memset(bins, 0, sizeof bins);
  auto count = [&](int x, int y) {
    const uint8_t *p = pixels + ((size_t)y * width + x) * 3;
    // A channel of 255 maps to 7 and one of 128 to 896 / 255 = 3, so the colour (255, 128, 0)
    // falls in bin 7 * 64 + 3 * 8 + 0 = 472. The lines below undo this: 472 gives 7/7, 3/7 and 0.
    bins[(p[0] * 7 / 255) * 64 + (p[1] * 7 / 255) * 8 + p[2] * 7 / 255]++;
  };
  for (int x = 0; x < width; x++) {
    count(x, 0);
    count(x, height - 1);
  }
  // The corners are counted in both loops and so weigh double.
  for (int y = 0; y < height; y++) {
    count(0, y);
    count(width - 1, y);
  }
  // Ties go to the lowest bin.
  int best = 0;
  for (int i = 1; i < 512; i++) {
    if (bins[i] > bins[best]) best = i;
  }
  out[0] = (float)(best / 64) / 7;
  out[1] = (float)(best / 8 % 8) / 7;
  out[2] = (float)(best % 8) / 7;
  out[3] = 0;
}

// Follows a "LINK" file: its text names the texture to use instead.
int follow_link(FileStream *stream, const char *name) {
  // Recorded before the target is loaded, with resolving set, so that a nested load of the same
  // name is recognised as a loop. The target stays at the fallback unless the load yields a
  // registered texture.
  TextureLink link = {string_intern(name), kLinkFallback, 1};
  if (!links.data) vorl_array_create(&links, (int)sizeof(TextureLink), 16);
  // An index and not a pointer, because nested links push to the same array and may move it.
  // Without a record (-1) a loop goes unnoticed by link_target, but the depth limit still ends it.
  int index = vorl_array_push(&links, &link) ? links.count - 1 : -1;
  char target[kLinkTextMax + 1];
  int length = fs_read(stream, target, kLinkTextMax);
  // The stream is closed here, before the recursion, so a chain of links does not hold its files
  // open. The caller must therefore not close it again.
  fs_close(stream);
  target[length > 0 ? length : 0] = 0;
  char *start = target;
  while (*start && isspace((unsigned char)*start)) start++;
  char *end = start + strlen(start);
  while (end > start && isspace((unsigned char)end[-1])) *--end = 0;
  // The target is a search-folder name, "@" or not, never a real path.
  int texture = 0;
  char checked[kLinkTextMax + 3];
  // Counts the follow_link calls now on the stack, across the recursion through texture_load.
  static int depth = 0;
  if (!fs_outside_name(start, "!", name, checked, sizeof checked)) {
    console_messagef("Bad link target in \"%.900s\"", name);
  } else if (depth >= kLinkDepthMax) {
    // Each link followed holds a frame of the stack: a chain thousands deep
    // would overflow it.
    console_messagef("Warning: texture link chain too deep at '%.900s'", name);
    texture = texture_load(kLinkFallback);
  } else {
    depth++;
    texture = texture_load(checked);
    depth--;
  }
  if (index >= 0) {
    TextureLink *l = vorl_array_items<TextureLink>(&links) + index;
    l->resolving = 0;
    if (TextureEntry *e = texture ? texture_find_entry((unsigned)texture) : nullptr) {
      // Names the entry at the end of the chain, so a later request gets there in one step even
      // through several links. The name is interned because the entry's own copy is freed with the
      // entry.
      l->target = string_intern(e->name);
    }
  }
  return texture;
}

// A link's target by name; a link met again while its own file is being
// followed is a loop and ends at the fallback image.
const char *link_target(const char *name) {
  // Names are compared exactly, case included. A name without a record is returned unchanged,
  // which is the case for every ordinary texture.
  TextureLink *l = vorl_array_items<TextureLink>(&links);
  for (int i = 0; i < links.count; i++) {
    if (strcmp(l[i].name, name) != 0) continue;
    if (l[i].resolving) {
      console_messagef("Warning: texture link loop at '%.900s'", name);
      return kLinkFallback;
    }
    return l[i].target;
  }
  return name;
}

// The first entry named exactly so, or else ignoring case (with a warning).
template <typename Entry>
Entry *cached_entry(GrowableArray *registry, const char *name) {
  // The exact pass runs over the whole registry first, so an entry differing only in case cannot
  // hide an exact match further on.
  Entry **entries = vorl_array_items<Entry *>(registry);
  for (int i = 0; i < registry->count; i++) {
    if (strcmp(entries[i]->name, name) == 0) return entries[i];
  }
  for (int i = 0; i < registry->count; i++) {
    if (strcasecmp(entries[i]->name, name) == 0) {
      console_messagef("Warning: case mismatch on '%.900s'", name);
      return entries[i];
    }
  }
  return nullptr;
}

// Drops an entry from its registry, keeping the others in order.
template <typename Entry>
void registry_remove(GrowableArray *registry, Entry *entry) {
  // Only the pointer goes; the caller still owns the entry and has to free it. Order matters
  // because cached_entry takes the first match.
  Entry **entries = vorl_array_items<Entry *>(registry);
  for (int i = 0; i < registry->count; i++) {
    if (entries[i] != entry) continue;
    memmove(entries + i, entries + i + 1, sizeof *entries * (size_t)(registry->count - i - 1));
    registry->count--;
    return;
  }
}

// Creates the array on first use. When the push fails, discard frees the entry, so callers must
// not touch it afterwards.
template <typename Entry>
void registry_push(GrowableArray *registry, Entry *entry, void (*discard)(Entry *)) {
  if (!registry->data) vorl_array_create(registry, (int)sizeof(Entry *), 16);
  if (!vorl_array_push(registry, &entry)) discard(entry);
}

// Frees the record but leaves the OpenGL texture alive, for a texture that is already promised to
// a caller.
void texture_record_free(TextureEntry *e) {
  free(e->text);
  free(e->name);
  free(e);
}

// Frees the OpenGL texture along with the record. Entries of failed loads pass through here as
// well, since texture_delete ignores id 0.
void texture_entry_free(TextureEntry *e) {
  texture_delete((int)e->texture);
  texture_record_free(e);
}

void image_entry_free(ImageEntry *e) {
  free(e->pixels);
  free(e->name);
  free(e);
}

// A load that failed in an earlier generation is tried again: the file may
// have been mended since.
template <typename Entry>
Entry *cached_or_retried(GrowableArray *registry, const char *name, bool failed(const Entry *), void discard(Entry *)) {
  Entry *hit = cached_entry<Entry>(registry, name);
  // A failure recorded in generation 5 is answered from the cache during 5, and removed and
  // retried in 6. Successful entries are returned whatever their generation; the caller brings
  // that up to date.
  if (hit && failed(hit) && hit->generation != texture_generation) {
    registry_remove(registry, hit);
    discard(hit);
    hit = nullptr;
  }
  return hit;
}

bool texture_failed(const TextureEntry *e) { return e->texture == 0; }
bool image_failed(const ImageEntry *e) { return e->pixels == nullptr; }

// Remembers a load that failed for the rest of the generation.
int texture_failure(const char *name) {
  // The entry has texture 0 and no bytes, which is what texture_failed looks for. It spares
  // further requests in this generation from opening the file again.
  TextureEntry *e = (TextureEntry *)xmalloc(sizeof(TextureEntry));
  *e = TextureEntry{0, texture_generation, 0, nullptr, xstrdup(name)};
  registry_push(&textures, e, texture_entry_free);
  return 0;
}

// The image counterpart of texture_failure: null pixels mark the entry.
int image_failure(const char *name) {
  ImageEntry *e = (ImageEntry *)xmalloc(sizeof(ImageEntry));
  *e = ImageEntry{0, 0, 4, nullptr, texture_generation, 0, xstrdup(name)};
  registry_push(&images, e, image_entry_free);
  return 0;
}

// The wrap mode is part of the file name, just before a dot: "road-hrepeat.png" repeats along S
// only, "road-repeat.png" along both axes.
int name_flags(const char *name) {
  int flags = 0;
  if (strstr(name, "-hrepeat.")) flags |= TEXTURE_REPEAT_S;
  if (strstr(name, "-vrepeat.")) flags |= TEXTURE_REPEAT_T;
  if (strstr(name, "-repeat.")) flags |= TEXTURE_REPEAT_S | TEXTURE_REPEAT_T;
  return flags;
}

// The first word decides the reader; 0 leaves the file to the PNG reader.
int load_by_magic(FileStream *stream, const char *magic, const char *name, int flags, int reduce, int *width,
                  int *height, bool *linked) {
  uint8_t *pixels = nullptr;
  int ok = 0, depth = 3;
  if (strcmp(magic, "Z7") == 0 || strcmp(magic, "Z6") == 0) {
    depth = magic[1] == '7' ? 4 : 3;
    ok = image_read_z(magic, stream, &pixels, width, height, depth, TEXTURE_MAX_PIXELS);
  } else if (strcmp(magic, "P3") == 0 || strcmp(magic, "P6") == 0) {
    ok = image_read_ppm(magic, stream, &pixels, width, height, TEXTURE_MAX_PIXELS);
  } else if (strcmp(magic, "ANIM1") == 0) {
    // An animation brings its own texture and size, so the upload below is skipped, as it is for a
    // link.
    return texture_anim_read(stream, flags, width, height);
  } else if (strcmp(magic, "LINK") == 0) {
    *linked = true;
    return follow_link(stream, name);
  }
  // Returning 0 covers an unknown first word and a failed read alike; texture_load then tries the
  // file as PNG.
  if (!ok) return 0;
  int texture = texture_upload_resampled(pixels, *width, *height, depth, reduce, flags);
  free(pixels);
  return texture;
}

}  // namespace

// A power of two has a single bit set, so clearing the lowest one leaves 0: 64 & 63 is 0, while 96
// & 95 is 64. Zero and negative sides are refused.
int texture_is_pow2(int side) { return side > 0 && (side & (side - 1)) == 0; }

// Scales level 0 up to the next powers of two by picking the nearest texel at or before each
// position, then builds the mips. The caller frees the result. On null the output sizes are left
// as they were.
uint8_t *texture_resample_pow2(const uint8_t *level, int width, int height, int bytes_per_pixel, int out_depth,
                               int *out_width, int *out_height) {
  int pw = next_power_of_two(width), ph = next_power_of_two(height);
  if ((size_t)pw * (size_t)ph > TEXTURE_MAX_PIXELS) {
    console_messagef("Texture too large at powers of two (%dx%d)", pw, ph);
    return nullptr;
  }
  uint8_t *out = image_chain_alloc(pw, ph, out_depth);
  for (int y = 0; y < ph; y++) {
    for (int x = 0; x < pw; x++) {
      // A width of 3 becomes 4, and x * 3 / 4 picks the columns 0, 0, 1, 2.
      const uint8_t *s = level +
                         ((size_t)(y * height / ph) * width + (size_t)(x * width / pw)) * (size_t)bytes_per_pixel;
      uint8_t *d = out + ((size_t)y * pw + x) * (size_t)out_depth;
      memcpy(d, s, 3);
      if (out_depth == 4) d[3] = bytes_per_pixel == 4 ? s[3] : 255;
    }
  }
  image_build_mips(out, pw, ph, out_depth, 0);
  *out_width = pw;
  *out_height = ph;
  return out;
}

// For sides that are powers of two, pixels must hold the whole mip chain, because reducing just
// moves the start to a later level. Otherwise only level 0 is read, and the function calls itself
// once with the resampled chain. The pixels stay the caller's.
int texture_upload_resampled(const uint8_t *pixels, int width, int height, int bytes_per_pixel, int reduce, int flags) {
  if (!texture_is_pow2(width) || !texture_is_pow2(height)) {
    int w, h;
    uint8_t *scaled = texture_resample_pow2(pixels, width, height, bytes_per_pixel, bytes_per_pixel, &w, &h);
    if (!scaled) return 0;
    int texture = texture_upload_resampled(scaled, w, h, bytes_per_pixel, reduce, flags);
    free(scaled);
    return texture;
  }
  size_t offset = reduced_level(reduce, &width, &height, bytes_per_pixel);
  return texture_upload(pixels + offset, width, height, bytes_per_pixel, flags);
}

// Callers must rule out id 0 first, as it would match the entry of a failed load.
TextureEntry *texture_find_entry(unsigned int texture) {
  TextureEntry **entries = vorl_array_items<TextureEntry *>(&textures);
  for (int i = 0; i < textures.count; i++) {
    if (entries[i]->texture == texture) return entries[i];
  }
  return nullptr;
}

int texture_gl_ready(void) { return vorl_gl_context_current(); }

int texture_load(const char *name) {
  if (!name || !texture_gl_ready()) return 0;
  // Kept so that the growth during this load can be stored as the entry's bytes, with compressed
  // sizes already taken into account.
  unsigned long memory_before = texture_memory_used;
  int reduce = texture_reduce_levels;
  // The mark is removed before the lookup, so both spellings share one entry, and the detail is
  // that of the load that created it.
  if (name[0] == '!') {
    reduce = 0;
    name++;
  }
  name = link_target(name);
  if (TextureEntry *hit = cached_or_retried(&textures, name, texture_failed, texture_entry_free)) {
    // texture_new_generation cleared the count, so a texture kept from before adds its bytes once,
    // on its first use in the new generation. Updating the generation also saves it from the
    // purge.
    if (hit->generation != 0 && hit->generation != texture_generation) {
      hit->generation = texture_generation;
      texture_memory_used += (unsigned long)hit->bytes;
    }
    return (int)hit->texture;
  }

  FileStream *stream = fs_open(name, "rb");
  if (!stream) {
    if (verbose) console_messagef("Can't open texture \"%.900s\"", name);
    return texture_failure(name);
  }
  char magic[16];
  if (fs_scanf(stream, "%15s", magic) != 1) {
    fs_close(stream);
    console_messagef("Can't read texture \"%.900s\"", name);
    return texture_failure(name);
  }
  int flags = name_flags(name);
  int width = 0, height = 0;
  bool linked = false;
  int texture = load_by_magic(stream, magic, name, flags, reduce, &width, &height, &linked);
  // follow_link has closed the stream, and the target's own load made the registry entry. No
  // second entry is made under the link's name, or two entries would own one texture.
  if (linked) return texture;
  fs_close(stream);

  char *text = nullptr;
  if (!texture) {
    uint8_t *pixels;
    int depth;
    if (!image_read_png(name, &pixels, &width, &height, &depth, &text, TEXTURE_MAX_PIXELS)) {
      console_messagef("Can't read texture \"%.900s\"", name);
      return texture_failure(name);
    }
    // The PNG's text asks for compression, but the setting has the last word: 0 forbids it, 2
    // forces it, and other values leave the file's choice.
    if (text && strstr(text, "[compress]")) flags |= TEXTURE_COMPRESS;
    if (texture_compress_mode == 0) flags &= ~TEXTURE_COMPRESS;
    if (texture_compress_mode == 2) flags |= TEXTURE_COMPRESS;
    texture = texture_upload_resampled(pixels, width, height, depth, reduce, flags);
    free(pixels);
    if (!texture) {
      free(text);
      return texture_failure(name);
    }
  }
  // The size is still the file's own here, since the upload works on copies of it.
  if (!texture_is_pow2(width) || !texture_is_pow2(height)) {
    console_messagef("Warning: Non power of 2 texture '%.950s'", name);
  }
  TextureEntry *e = (TextureEntry *)xmalloc(sizeof(TextureEntry));
  *e = TextureEntry{(unsigned)texture, texture_generation, (int)(texture_memory_used - memory_before), text,
                    xstrdup(name)};
  // Unregistered, the texture still works; only its record goes.
  registry_push(&textures, e, texture_record_free);
  return texture;
}

// Returns 1 with a chain the cache owns, valid until a purge drops the entry. On 0 the outputs are
// not written. Unlike texture_load it needs no OpenGL context and follows no links.
int image_load(const char *name, uint8_t **pixels, int *width, int *height) {
  if (!name) return 0;
  int reduce = texture_reduce_levels;
  if (name[0] == '!') {
    reduce = 0;
    name++;
  }
  if (ImageEntry *hit = cached_or_retried(&images, name, image_failed, image_entry_free)) {
    if (hit->generation != 0) hit->generation = texture_generation;
    // A failure still found here belongs to the current generation; older ones were removed for a
    // new try.
    if (!hit->pixels) return 0;
    *pixels = hit->pixels;
    *width = hit->width;
    *height = hit->height;
    return 1;
  }
  uint8_t *chain;
  int w, h, depth;
  // prepare_image runs only after a successful read and frees the chain itself when it returns
  // null, so nothing is left to free on failure.
  if (!read_any_image(name, &chain, &w, &h, &depth) || !(chain = prepare_image(chain, &w, &h, depth, reduce))) {
    return image_failure(name);
  }
  ImageEntry *e = (ImageEntry *)xmalloc(sizeof(ImageEntry));
  *e = ImageEntry{w, h, 4, chain, texture_generation, w * h * 4, xstrdup(name)};
  if (!images.data) vorl_array_create(&images, sizeof(ImageEntry *), 16);
  if (!vorl_array_push(&images, &e)) {
    // Unregistered, the chain would have no owner to free it.
    image_entry_free(e);
    return 0;
  }
  *pixels = chain;
  *width = w;
  *height = h;
  return 1;
}

// Without TEXTURE_NO_MIPS, pixels must hold every level down to 1x1, tightly packed one after
// another. Returns 0 without a context, pixels or a positive size. The bytes are added to
// texture_memory_used, and the 2D binding is 0 afterwards.
int texture_upload(const uint8_t *pixels, int width, int height, int bytes_per_pixel, int flags) {
  if (!pixels || width <= 0 || height <= 0 || !texture_gl_ready()) return 0;
  GLenum format = bytes_per_pixel == 4 ? GL_RGBA : GL_RGB;
  GLint internal = (GLint)format;
  if ((flags & TEXTURE_COMPRESS) && gl_version_major > 1) {
    internal = bytes_per_pixel == 4 ? GL_COMPRESSED_RGBA : GL_COMPRESSED_RGB;
  }
  GLuint texture = 0;
  glGenTextures(1, &texture);
  if (!texture) return 0;
  glBindTexture(GL_TEXTURE_2D, texture);
  // Rows are packed without padding. At the default alignment of 4, a 2-pixel RGB row of 6 bytes
  // would be read as 8 and the image would shear.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, (flags & TEXTURE_REPEAT_S) ? GL_REPEAT : GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, (flags & TEXTURE_REPEAT_T) ? GL_REPEAT : GL_CLAMP);
  // Empties the error queue, so the check after the next two calls reports on edge clamping alone.
  // If the driver rejects that mode, the plain clamp set above stays in force.
  while (glGetError() != GL_NO_ERROR) {
  }
  if (!(flags & TEXTURE_REPEAT_S)) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  if (!(flags & TEXTURE_REPEAT_T)) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // An old driver without edge clamping gets unfiltered texels, so the
  // border never bleeds in.
  bool no_edge_clamp = glGetError() != GL_NO_ERROR;
  // Without mips the filter must not be a mipmap one: the texture would be incomplete and could
  // not be sampled.
  GLint min_filter = (flags & TEXTURE_NO_MIPS) ? (no_edge_clamp ? GL_NEAREST : GL_LINEAR)
                                               : (no_edge_clamp ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min_filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  float border[4] = {0, 0, 0, 0};
  // RGBA images keep a fully transparent black border. The colour is taken from level 0 only.
  if (bytes_per_pixel == 3) border_colour(pixels, width, height, border);
  glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);

  const uint8_t *level = pixels;
  // An 8x2 RGB image goes up as 8x2, 4x1, 2x1 and 1x1, stepping through 48 + 12 + 6 + 3 = 69
  // bytes.
  for (int l = 0, w = width, h = height;; l++, w = next_side(w), h = next_side(h)) {
    glTexImage2D(GL_TEXTURE_2D, l, internal, w, h, 0, format, GL_UNSIGNED_BYTE, level);
    GLint compressed = 0, size = 0;
    // Only a level the driver really stored compressed has a compressed size.
    if (internal != (GLint)format) glGetTexLevelParameteriv(GL_TEXTURE_2D, l, GL_TEXTURE_COMPRESSED, &compressed);
    if (compressed) glGetTexLevelParameteriv(GL_TEXTURE_2D, l, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &size);
    texture_memory_used += compressed ? (unsigned long)size : (unsigned long)w * (unsigned long)h * bytes_per_pixel;
    level += (size_t)w * (size_t)h * (size_t)bytes_per_pixel;
    if ((flags & TEXTURE_NO_MIPS) || (w == 1 && h == 1)) break;
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  return (int)texture;
}

int texture_upload_plain(const uint8_t *pixels, int width, int height, int bytes_per_pixel) {
  return texture_upload(pixels, width, height, bytes_per_pixel, 0);
}

int texture_upload_no_mips(const uint8_t *pixels, int width, int height, int bytes_per_pixel) {
  return texture_upload(pixels, width, height, bytes_per_pixel, TEXTURE_NO_MIPS);
}

// Frees nothing by itself. The purge belongs after the new loads, since until they run every entry
// of an earlier non-zero generation counts as stale.
void texture_new_generation(void) {
  texture_generation++;
  model_generation++;
  texture_memory_used = 0;
}

// Leaves the registry alone: an id that came from texture_load would still be handed out from its
// entry afterwards.
void texture_delete(int texture) {
  if (texture <= 0 || !texture_gl_ready()) return;
  GLuint id = (GLuint)texture;
  glDeleteTextures(1, &id);
}

const char *texture_name(int texture) {
  TextureEntry *e = texture > 0 ? texture_find_entry((unsigned)texture) : nullptr;
  return e ? e->name : nullptr;
}

const char *image_name(const uint8_t *pixels) {
  // Entries of failed loads hold null pixels, so a null argument would otherwise return the name
  // of one of them.
  if (!pixels) return nullptr;
  ImageEntry **entries = vorl_array_items<ImageEntry *>(&images);
  for (int i = 0; i < images.count; i++) {
    if (entries[i]->pixels == pixels) return entries[i]->name;
  }
  return nullptr;
}

void textures_purge(void) {
  // Generation 0, used before the first texture_new_generation, is never stale.
  auto stale = [](int generation) { return generation != 0 && generation != texture_generation; };
  TextureEntry **t = vorl_array_items<TextureEntry *>(&textures);
  // Going backwards, the entries that move down to close a gap have already been checked, so none
  // is skipped. Link records stay, and a later request through one loads its target again.
  for (int i = textures.count - 1; i >= 0; i--) {
    if (!stale(t[i]->generation)) continue;
    if (verbose && t[i]->texture) console_messagef("deleting tid %d (%.900s)", (int)t[i]->texture, t[i]->name);
    texture_entry_free(t[i]);
    memmove(t + i, t + i + 1, sizeof *t * (size_t)(textures.count - i - 1));
    textures.count--;
  }
  ImageEntry **m = vorl_array_items<ImageEntry *>(&images);
  for (int i = images.count - 1; i >= 0; i--) {
    if (!stale(m[i]->generation)) continue;
    if (verbose && m[i]->pixels) console_messagef("deleting image %.900s", m[i]->name);
    image_entry_free(m[i]);
    memmove(m + i, m + i + 1, sizeof *m * (size_t)(images.count - i - 1));
    images.count--;
  }
  texture_anims_purge();
}

void textures_reset_for_tests(void) {
  ImageEntry **entries = vorl_array_items<ImageEntry *>(&images);
  for (int i = 0; i < images.count; i++) image_entry_free(entries[i]);
  vorl_array_free(&images);
  TextureEntry **t = vorl_array_items<TextureEntry *>(&textures);
  for (int i = 0; i < textures.count; i++) texture_entry_free(t[i]);
  vorl_array_free(&textures);
  // The link strings belong to the string pool or are constants, so only the array is freed.
  vorl_array_free(&links);
  texture_anims_reset_for_tests();
  texture_generation = 0;
  texture_memory_used = 0;
}
