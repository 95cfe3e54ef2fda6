/*
 * Filters the file layer's name list by prefix into two parallel arrays, texture paths and display
 * names, and lends the names to a menu choice. One index serves both arrays, so a choice's index
 * also finds its path. The choice takes the count as it stands when attached, so a list that is
 * rebuilt has to be attached again.
 */
#include "app/texture_choices.h"

#include <cstdlib>
#include <cstring>

#include "core/alloc.h"
#include "core/fs.h"
#include "core/string_pool.h"
#include "gfx/widget.h"

TextureChoiceList rider_texture_list = {};
TextureChoiceList head_texture_list = {};
TextureChoiceList bike_texture_list = {};
TextureChoiceList wheel_texture_list = {};

namespace {

bool ends_with(const char *text, size_t length, const char *suffix) {
  size_t k = strlen(suffix);
  return length >= k && strcmp(text + length - k, suffix) == 0;
}

// An append that cannot grow leaves the pair out, keeping the two lists in
// step.
void append(GrowableArray *paths, GrowableArray *names, const char *path, const char *name) {
  if (!vorl_array_push(paths, &path)) return;
  if (!vorl_array_push(names, &name)) paths->count--;
}

}  // namespace

void texture_choices_build(GrowableArray *paths, GrowableArray *names, const char *prefix) {
  if (!paths->data && !vorl_array_create(paths, (int)sizeof(const char *), 16)) fatal_out_of_memory();
  if (!names->data && !vorl_array_create(names, (int)sizeof(const char *), 16)) fatal_out_of_memory();
  // Only the counts go back to zero; the arrays created earlier are filled again.
  paths->count = 0;
  names->count = 0;
  append(paths, names, nullptr, "default");
  const char *const *listed = fs_list_names();
  size_t prefix_length = strlen(prefix);
  for (int i = 0; listed && listed[i]; i++) {
    const char *full = listed[i];
    size_t length = strlen(full);
    // Names ending in "_norm.png" or "_spec.png" also end in ".png", so they need their own tests
    // to stay out of the menu.
    if (!ends_with(full, length, ".png") || ends_with(full, length, "_norm.png") ||
        ends_with(full, length, "_spec.png")) {
      continue;
    }
    const char *slash = strrchr(full, '/');
    const char *base = slash ? slash + 1 : full;
    if (strncmp(base, prefix, prefix_length) != 0) continue;
    // Room for the '@', the whole name and the terminator; the shorter display name later reuses
    // the buffer, once the path is interned.
    char *scratch = (char *)malloc(length + 2);
    if (!scratch) fatal_out_of_memory();
    scratch[0] = '@';
    memcpy(scratch + 1, full, length + 1);
    const char *path = string_intern(scratch);
    size_t base_length = strlen(base);
    // With the prefix "rider_", "a/rider_red.png" has a 13-character base name; 13 - 6 - 4 leaves
    // the 3 characters "red", listed beside the path "@a/rider_red.png".
    memcpy(scratch, base + prefix_length, base_length - prefix_length - 4);
    scratch[base_length - prefix_length - 4] = 0;
    const char *name = string_intern(scratch);
    free(scratch);
    append(paths, names, path, name);
  }
}

void texture_choice_attach(ChoiceWidget *choice, const TextureChoiceList *list) {
  choice->options = vorl_array_items<const char *>(&list->names);
  choice->count = list->names.count;
}
