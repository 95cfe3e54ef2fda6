/*
 * Turns the file layer's name list into two parallel arrays, track folders and display names,
 * sorted by display name and offered through track_choice. The scan has to run before a lookup can
 * find anything. Lookups compare folders, and the index they give is valid for both arrays and for
 * the choice.
 */
#include "app/track_scan.h"

#include <cctype>
#include <cstring>
#include <string>

#include "app/command_line.h"
#include "core/alloc.h"
#include "core/fs.h"
#include "core/string_pool.h"
#include "platform/vorl_log.h"

const char **track_folders = nullptr;
const char **track_display_names = nullptr;
int track_count = 0;
ChoiceWidget track_choice = {"Track", nullptr, 0, 0, {0, 0, 0, 0}};

namespace {

bool ends_with(const char *text, const char *suffix) {
  size_t a = strlen(text), b = strlen(suffix);
  return a >= b && strcmp(text + a - b, suffix) == 0;
}

// The first line of "@<folder>/desc" in full, or the folder name.
const char *display_name(const char *folder) {
  std::string name = std::string("@") + folder + "/desc";
  FileStream *desc = fs_open(name.c_str(), "rb");
  if (!desc) return folder;
  std::string line;
  // A zero byte, the end of the file or either line-end character stops the reading, so a desc
  // with Windows line ends leaves no '\r' in the name.
  for (int c; (c = fs_getc(desc)) > 0 && c != '\r' && c != '\n';) line += (char)c;
  fs_close(desc);
  return string_intern(line.c_str());
}

// Case-blind order, the shorter name first when one starts the other.
bool sorts_before(const char *a, const char *b) {
  for (; *a && *b; a++, b++) {
    // The casts keep bytes above 127 from reaching tolower as negative values, which it does not
    // accept.
    int x = tolower((unsigned char)*a), y = tolower((unsigned char)*b);
    if (x != y) return x < y;
  }
  // "mx" sorts before "MX2"; names equal but for case give false both ways, so the sort does not
  // swap them.
  return !*a && *b;
}

}  // namespace

int track_scan(void) {
  const char *const *names = fs_list_names();
  int capacity = 0;
  for (int i = 0; names[i]; i++) capacity++;
  // A listed name adds at most one track, so the count of all names is enough; the extra element
  // holds the closing null.
  track_folders = static_cast<const char **>(xmalloc(sizeof(char *) * (size_t)(capacity + 1)));
  track_display_names = static_cast<const char **>(xmalloc(sizeof(char *) * (size_t)(capacity + 1)));
  track_count = 0;
  for (int i = 0; names[i]; i++) {
    // The leading slash demands the whole file name: "a/my_terrain.hf" is no track.
    const char *suffix = ends_with(names[i], "/terrain.hf")      ? "/terrain.hf"
                         : ends_with(names[i], "/terrain.hf.gz") ? "/terrain.hf.gz"
                                                                 : nullptr;
    if (!suffix) continue;
    // "tracks/a/terrain.hf" is 19 characters, less 11 for the suffix, which leaves "tracks/a".
    std::string folder(names[i], strlen(names[i]) - strlen(suffix));
    const char *interned = string_intern(folder.c_str());
    track_folders[track_count] = interned;
    track_display_names[track_count] = display_name(interned);
    track_count++;
  }
  for (int i = 0; i < track_count; i++) {
    for (int j = i + 1; j < track_count; j++) {
      if (!sorts_before(track_display_names[j], track_display_names[i])) continue;
      // Both arrays swap together, or a display name would select another track's folder.
      std::swap(track_display_names[i], track_display_names[j]);
      std::swap(track_folders[i], track_folders[j]);
    }
  }
  if (verbose) {
    for (int i = 0; i < track_count; i++) vorl_log("%s -> %s\n", track_display_names[i], track_folders[i]);
  }
  track_folders[track_count] = nullptr;
  track_display_names[track_count] = nullptr;
  track_choice.options = track_display_names;
  track_choice.count = track_count;
  // An index beyond the new list falls back to the first track; with no tracks it is 0 as well.
  if (track_choice.index >= track_count) track_choice.index = 0;
  return track_count;
}

int track_find(const char *folder) {
  if (!folder) return -1;
  for (int i = 0; i < track_count; i++) {
    if (strcmp(track_folders[i], folder) == 0) return i;
  }
  return -1;
}

int track_choose(const char *folder) {
  int index = track_find(folder);
  // An unknown folder leaves the current choice as it was.
  if (index >= 0) track_choice.index = index;
  return index >= 0;
}
