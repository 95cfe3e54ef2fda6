/*
 * Opens files by real path or by "@" name; the latter is looked up in the data folders and then,
 * for reading, in an index of loose files and archive members. The folder list and the index are
 * built on first use and kept in shared globals, and the index is sorted so that the first match
 * wins. A FileStream gives the same read calls for a plain file, a slice of an archive and gzip
 * data inflated block by block. Failed writes are remembered in the stream until it is closed, and
 * a replacing write goes to a temporary file that is renamed at the end.
 */
#include "core/fs.h"

#include <zlib.h>

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/console.h"
#include "core/heap_sort.h"
#include "core/rmd160.h"
#include "platform/vorl_array.h"
#include "platform/vorl_log.h"

namespace {

enum {
  kMaxFolders = 2,
  kMaxJoinedPath = 511,
  kMaxWalkPath = 1023,
  kInputBytes = 16384,
  kOutputBytes = 1024,
  kMaxHeaderLine = 1022,
};

// One item that can be opened. A loose file has its own path and offset 0; an archive member has
// the archive's path and the byte offset where its data starts. The index owns both strings until
// drop_entries_from frees them, so a copy of the struct merely borrows them.
struct FileIndexEntry {
  char *path;
  char *name;
  int32_t offset;
  int32_t size;
  int32_t priority;
};

// Ends with a null, hence the extra slot. The order is the search order, and slot 0 is also where
// the log file and renames of "@" names go.
char *data_folders[kMaxFolders + 1];
bool folders_built = false;

GrowableArray file_index;
const char **unique_names = nullptr;
bool index_built = false;
const char *const empty_names[1] = {nullptr};

char expected_base_digest[41] = "";

}  // namespace

// position counts the bytes read so far, a peeked one included, and limit is where reading stops:
// the size for a plain archive member, INT_MAX for a real file or gzip data. From read_ptr up to
// output_end lies inflated data not yet delivered.
struct FileStream {
  FILE *file;
  int32_t member_offset;
  int32_t limit;
  int32_t position;
  int32_t pushback;
  int gzip;
  int32_t compressed_size;
  int32_t compressed_consumed;
  int stream_ended;
  z_stream zlib;
  bool zlib_started;
  bool writing;
  bool write_failed;
  char *replace_target;  // final path of an fs_open_replace stream
  char *replace_temp;
  unsigned char *read_ptr;
  unsigned char *output_end;
  unsigned char input[kInputBytes];
  unsigned char output[kOutputBytes];
};

namespace {

char *join_or_null(const char *a, const char *b) { return fs_path_join(a, b); }

// O_TRUNC is left out for 'w' because open_file must first see that the path is a regular file; it
// truncates by itself afterwards.
int open_flags(const char *mode) {
  bool update = strchr(mode, '+') != nullptr;
  switch (mode[0]) {
    case 'w': return (update ? O_RDWR : O_WRONLY) | O_CREAT;
    case 'a': return (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    default: return update ? O_RDWR : O_RDONLY;
  }
}

// Only regular files are opened: stdio would open a folder, and opening a
// FIFO or a device waits for a writer or reads forever. The descriptor is
// opened without blocking and checked before anything is truncated.
FILE *open_file(const char *path, const char *mode) {
  int fd = open(path, open_flags(mode) | O_NONBLOCK | O_CLOEXEC, 0666);
  // A socket, or a FIFO opened for writing with no reader, fails here.
  if (fd < 0 && errno == ENXIO) console_messagef("Can't open %s: not a regular file\n", path);
  if (fd < 0) return nullptr;
  struct stat status;
  bool known = fstat(fd, &status) == 0;
  if (!known || !S_ISREG(status.st_mode)) {
    bool folder = known && S_ISDIR(status.st_mode);
    if (!folder) console_messagef("Can't open %s: not a regular file\n", path);
    close(fd);
    errno = folder ? EISDIR : EINVAL;
    return nullptr;
  }
  // Non-blocking mode was wanted for the opening alone, so it is cleared before stdio gets the
  // descriptor.
  int flags = fcntl(fd, F_GETFL);
  bool ok = flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
  if (ok && mode[0] == 'w') ok = ftruncate(fd, 0) == 0;
  FILE *file = ok ? fdopen(fd, mode) : nullptr;
  // fdopen takes over the descriptor when it succeeds; otherwise it must be closed here or it
  // would leak.
  if (!file) close(fd);
  return file;
}

// Cuts the path at each slash in turn, so "/a/b/c.txt" makes "/a" and then "/a/b". The loop starts
// at 1 to pass over a leading slash. Results of mkdir are ignored because an existing folder is
// the usual case; a real problem shows when the file is opened.
void make_parent_folders(const char *path) {
  size_t length = strlen(path);
  if (length >= 1024) return;
  char buffer[1024];
  memcpy(buffer, path, length + 1);
  for (size_t i = 1; i < length; i++) {
    if (buffer[i] != '/') continue;
    buffer[i] = 0;
    mkdir(buffer, 0755);
    buffer[i] = '/';
  }
}

void make_folder_levels(const char *folder) {
  make_parent_folders(folder);
  mkdir(folder, 0755);
}

// The folder holding the running executable, with a trailing "/".
char *executable_folder() {
  char path[4096];
  // readlink writes no terminator, so one byte of the buffer is kept free for it.
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return nullptr;
  path[n] = 0;
  char *slash = strrchr(path, '/');
  if (!slash) return nullptr;
  slash[1] = 0;
  // Joining with an empty string serves as a heap copy, which the caller must free.
  return fs_path_join(path, "");
}

bool holds_base_archive(const char *folder) {
  char *path = fs_path_join(folder, "/zzzz.saf");
  struct stat status;
  bool found = path && stat(path, &status) == 0 && S_ISREG(status.st_mode);
  free(path);
  return found;
}

// The data folder when DV_HOME names none: the executable's own folder, as in
// the build folder, or for an installed game the data folder the
// installation put beside its bin folder (DV_INSTALLED_DATA_FROM_BIN, the
// path from one to the other, comes from cmake/install.cmake).
char *program_folder() {
  char *own = executable_folder();
  if (!own || holds_base_archive(own)) return own;
  char *installed = fs_path_join(own, DV_INSTALLED_DATA_FROM_BIN);
  char resolved[PATH_MAX];
  char *found = installed && realpath(installed, resolved) && holds_base_archive(resolved) ? fs_path_join(resolved, "/")
                                                                                           : nullptr;
  free(installed);
  // With no base archive in either place the executable's folder is still the answer, so the
  // search list keeps an entry for it.
  if (!found) return own;
  free(own);
  return found;
}

// Fills the list once, the user's folder first so that files there hide the game's own. n moves on
// only when a join gave a result: with neither XDG_DATA_HOME nor HOME set, the game's data folder
// lands in slot 0 and becomes the first choice for writing too.
void build_folders() {
  if (folders_built) return;
  folders_built = true;
  int n = 0;
  const char *xdg = getenv("XDG_DATA_HOME");
  const char *home = getenv("HOME");
  if (xdg && xdg[0]) {
    data_folders[n] = fs_path_join(xdg, "/Dorvane/");
  } else if (home && home[0]) {
    data_folders[n] = fs_path_join(home, "/.local/share/Dorvane/");
  }
  if (data_folders[n]) n++;
  const char *dv_home = getenv("DV_HOME");
  data_folders[n] = dv_home ? fs_path_join(dv_home, "/") : program_folder();
  if (data_folders[n]) n++;
  data_folders[n] = nullptr;
}

// Puts equal names side by side, which fs_build_index needs for dropping duplicates. Priorities
// are compared with two tests because a subtraction could overflow.
int compare_name_priority(const void *a, const void *b) {
  const FileIndexEntry *x = static_cast<const FileIndexEntry *>(a);
  const FileIndexEntry *y = static_cast<const FileIndexEntry *>(b);
  int c = strcmp(x->name, y->name);
  if (c) return c;
  return (x->priority > y->priority) - (x->priority < y->priority);
}

// This is the final order of the index: open_index_entry scans from the front, so a smaller
// priority number wins.
int compare_priority_name(const void *a, const void *b) {
  const FileIndexEntry *x = static_cast<const FileIndexEntry *>(a);
  const FileIndexEntry *y = static_cast<const FileIndexEntry *>(b);
  if (x->priority != y->priority) return (x->priority > y->priority) - (x->priority < y->priority);
  return strcmp(x->name, y->name);
}

// Copies both strings, so callers may pass stack buffers. The join with "" also turns backslashes
// in archive member names into slashes, without which a lookup could not match them, since
// fs_name_ok refuses backslashes. On failure nothing is added and both copies are freed.
bool add_entry(const char *path, const char *name, int32_t size, int32_t priority) {
  FileIndexEntry entry{strdup(path), fs_path_join(name, ""), 0, size, priority};
  if (!entry.path || !entry.name || !vorl_array_push(&file_index, &entry)) {
    free(entry.path);
    free(entry.name);
    return false;
  }
  return true;
}

// Entries are appended at the end, so cutting the count back to a mark undoes everything added
// since then.
void drop_entries_from(int first) {
  FileIndexEntry *entries = vorl_array_items<FileIndexEntry>(&file_index);
  for (int i = first; i < file_index.count; i++) {
    free(entries[i].path);
    free(entries[i].name);
  }
  file_index.count = first;
}

// One folder on the way down from a search folder, known by device and
// inode, so that a link leading back up the tree is seen for what it is.
struct WalkedFolder {
  dev_t device;
  ino_t inode;
  const WalkedFolder *parent;
};

// Looks at the folders above the current one and no others, so a folder reached through two
// sibling links is indexed under both names.
bool walked_already(const WalkedFolder *way, const struct stat &status) {
  for (; way; way = way->parent) {
    if (way->device == status.st_dev && way->inode == status.st_ino) return true;
  }
  return false;
}

// Walks one search folder. Links are followed, to folders too: players link
// track folders into the home and data folders. A folder already on the way
// down is not entered again, or a link back up would make the walk endless.
void walk_folder(const char *root, const char *relative, int32_t priority, const WalkedFolder *way) {
  char folder[kMaxWalkPath + 1];
  if ((size_t)snprintf(folder, sizeof folder, "%s%s", root, relative) >= sizeof folder) return;
  DIR *dir = opendir(folder);
  if (!dir) return;
  while (dirent *item = readdir(dir)) {
    if (strcmp(item->d_name, ".") == 0 || strcmp(item->d_name, "..") == 0) continue;
    char full[kMaxWalkPath + 1];
    char name[kMaxWalkPath + 1];
    // Roots and relative parts end in a slash, so plain concatenation works: root "/d/", relative
    // "tracks/" and item "a.txt" give the path "/d/tracks/a.txt" and the index name
    // "tracks/a.txt". A result that would be cut is skipped, since it would name some other file.
    if ((size_t)snprintf(full, sizeof full, "%s%s", folder, item->d_name) >= sizeof full) continue;
    if ((size_t)snprintf(name, sizeof name, "%s%s", relative, item->d_name) >= sizeof name) continue;
    struct stat status;
    if (stat(full, &status) != 0) continue;
    if (S_ISDIR(status.st_mode)) {
      if (walked_already(way, status)) continue;
      char sub[kMaxWalkPath + 1];
      if ((size_t)snprintf(sub, sizeof sub, "%s/", name) >= sizeof sub) continue;
      // Lives in this stack frame and is linked to the frames above; that is enough, because it is
      // needed just while the call below runs.
      WalkedFolder here{status.st_dev, status.st_ino, way};
      walk_folder(root, sub, priority, &here);
    } else if (S_ISREG(status.st_mode) && status.st_size <= INT32_MAX) {
      add_entry(full, name, (int32_t)status.st_size, priority);
    }
  }
  closedir(dir);
}

void walk_search_folder(const char *root, int32_t priority) {
  struct stat status;
  if (stat(root, &status) != 0 || !S_ISDIR(status.st_mode)) return;
  WalkedFolder top{status.st_dev, status.st_ino, nullptr};
  walk_folder(root, "", priority, &top);
}

// Reads one header line of at most kMaxHeaderLine characters ended by a line
// feed. The byte count includes the line feed.
bool read_header_line(FILE *file, char *line, long *bytes) {
  int length = 0;
  for (;;) {
    int c = getc(file);
    // The end of the file or a zero byte before the line feed means the header is not whole text,
    // so the archive is refused.
    if (c == EOF || c == 0) return false;
    (*bytes)++;
    if (c == '\n') break;
    if (length >= kMaxHeaderLine) return false;
    line[length++] = (char)c;
  }
  line[length] = 0;
  return true;
}

// Indexes the members of one archive; a header that is not exactly right
// leaves the whole archive out rather than index members at wrong offsets.
void index_archive(const char *path, int32_t priority) {
  FILE *file = open_file(path, "rb");
  if (!file) return;
  // Marks where this archive's entries begin, both for filling in their offsets and for removing
  // them if the header turns out bad.
  int first = file_index.count;
  long header_bytes = 0;
  bool complete = false;
  char line[kMaxHeaderLine + 2];
  while (read_header_line(file, line, &header_bytes)) {
    if (strcmp(line, "-") == 0) {
      complete = true;
      break;
    }
    char *p = line;
    if (*p < '0' || *p > '9') break;
    // The loop stops at the first value above INT32_MAX, so ten times the old value plus a digit
    // stays far within 64 bits. A line that ends right after its digits has no name and is refused
    // as well.
    long long size = 0;
    while (*p >= '0' && *p <= '9' && size <= INT32_MAX) size = size * 10 + (*p++ - '0');
    if (size > INT32_MAX || *p == 0) break;
    p++;  // the separator
    if (!add_entry(path, p, (int32_t)size, priority)) break;
  }
  fclose(file);
  if (complete) {
    // Member data follows the header in the order of its lines. For a header of "5 a.txt", "7
    // b.txt" and "-", the lines take 8 + 8 + 2 = 18 bytes with their line feeds, so a.txt starts
    // at 18 and b.txt at 23. This relies on the entries still being in the order they were pushed,
    // before any sorting.
    long long offset = header_bytes;
    FileIndexEntry *entries = vorl_array_items<FileIndexEntry>(&file_index);
    for (int i = first; i < file_index.count && complete; i++) {
      if (offset > INT32_MAX) complete = false;
      entries[i].offset = (int32_t)offset;
      offset += entries[i].size;
    }
  }
  if (!complete) drop_entries_from(first);
}

bool ends_with(const char *text, const char *suffix) {
  size_t a = strlen(text), b = strlen(suffix);
  return a >= b && strcmp(text + a - b, suffix) == 0;
}

}  // namespace

const char *fs_data_folder(int index) {
  build_folders();
  if (index < 0 || index > kMaxFolders) return nullptr;
  for (int i = 0; i < index; i++) {
    if (!data_folders[i]) return nullptr;
  }
  return data_folders[index];
}

// Concatenates without adding a separator, turning backslashes into slashes and runs of slashes
// into one: "/home/a/" and "/b\c" give "/home/a/b/c", but "a" and "b" give "ab". The result can
// only be shorter than both parts together, so the allocation is large enough. The caller frees
// it; a null part gives null.
char *fs_path_join(const char *a, const char *b) {
  if (!a || !b) return nullptr;
  size_t la = strlen(a), lb = strlen(b);
  char *out = static_cast<char *>(malloc(la + lb + 1));
  if (!out) return nullptr;
  size_t n = 0;
  for (const char *part : {a, b}) {
    for (const char *p = part; *p; p++) {
      char c = *p == '\\' ? '/' : *p;
      if (c == '/' && n > 0 && out[n - 1] == '/') continue;
      out[n++] = c;
    }
  }
  out[n] = 0;
  return out;
}

// Refuses absolute names, backslashes and any component made of dots alone, so "a/../b" fails
// while "a/.x" passes. An empty component, as in "a//b", is let through because fs_path_join folds
// the double slash.
int fs_name_ok(const char *name) {
  if (!name || !name[0] || name[0] == '/') return 0;
  if (strchr(name, '\\')) return 0;
  const char *component = name;
  for (;;) {
    const char *end = strchr(component, '/');
    size_t length = end ? (size_t)(end - component) : strlen(component);
    if (length > 0 && strspn(component, ".") >= length) return 0;
    if (!end) break;
    component = end + 1;
  }
  return 1;
}

// Rebuilds the name so that it has exactly one "@" after the leading characters listed in keep.
// With keep "+", both "+a.txt" and "+@a.txt" come out as "+@a.txt". On refusal or lack of room out
// is left empty; an empty name fails without a message.
int fs_outside_name(const char *name, const char *keep, const char *source, char *out, size_t size) {
  if (size > 0) out[0] = 0;
  if (!name || !name[0]) return 0;
  size_t prefix = keep ? strspn(name, keep) : 0;
  const char *bare = name + prefix;
  if (bare[0] == '@') bare++;
  if (!fs_name_ok(bare)) {
    console_messagef("%s: refusing the file name \"%.900s\"\n", source ? source : "?", name);
    return 0;
  }
  if ((size_t)snprintf(out, size, "%.*s@%s", (int)prefix, name, bare) >= size) {
    console_messagef("%s: the file name \"%.900s\" is too long\n", source ? source : "?", name);
    if (size > 0) out[0] = 0;
    return 0;
  }
  return 1;
}

void fs_open_home_folder(void) {
  const char *home = fs_data_folder(0);
  if (!home) return;
  make_folder_levels(home);
  char path[4096];
  snprintf(path, sizeof path, "%s", home);
  size_t length = strlen(path);
  while (length > 1 && path[length - 1] == '/') path[--length] = 0;
  // Launched twice removed so the file browser is never our child to wait for.
  pid_t child = fork();
  if (child == 0) {
    if (fork() == 0) {
      execlp("xdg-open", "xdg-open", path, (char *)nullptr);
      // Reached only when exec fails. _exit is used in both forked processes because exit would
      // flush the game's copied stdio buffers and run its exit handlers there.
      _exit(127);
    }
    _exit(0);
  }
  if (child > 0) waitpid(child, nullptr, 0);
}

int fs_build_index(void) {
  if (index_built) return unique_names != nullptr;
  // Set before the work starts, so a failed build is not tried again on each later call.
  index_built = true;
  build_folders();
  if (!vorl_array_create(&file_index, (int)sizeof(FileIndexEntry), 16)) return 0;
  int32_t priority = 0;
  // Loose files take their folder's number as priority. The count then goes on for the archives,
  // which puts every archive behind the loose files.
  for (; data_folders[priority]; priority++) walk_search_folder(data_folders[priority], priority);

  FileIndexEntry *entries = vorl_array_items<FileIndexEntry>(&file_index);
  // Sorting by name first makes the archive order independent of the order readdir returns.
  // Archives with equal names are taken in folder order.
  heap_sort(entries, file_index.count, sizeof(FileIndexEntry), compare_name_priority);
  int loose = file_index.count;
  for (int i = 0; i < loose; i++) {
    // Re-read each time: indexing an archive may move the block.
    FileIndexEntry entry = vorl_array_items<FileIndexEntry>(&file_index)[i];
    // The loop covers the loose entries alone, so an archive stored inside another one is not
    // opened. Members are pushed behind them, and i keeps pointing at the right entry. A number is
    // used up even if the archive is refused.
    if (strlen(entry.name) > 4 && ends_with(entry.name, ".saf")) index_archive(entry.path, priority++);
  }

  entries = vorl_array_items<FileIndexEntry>(&file_index);
  heap_sort(entries, file_index.count, sizeof(FileIndexEntry), compare_name_priority);
  // The list borrows the name strings of the index. The sort below moves the structs but not the
  // strings, so the pointers stay valid until the index is dropped. The extra slot holds the
  // closing null.
  unique_names = static_cast<const char **>(malloc(sizeof(char *) * ((size_t)file_index.count + 1)));
  if (unique_names) {
    int n = 0;
    for (int i = 0; i < file_index.count; i++) {
      if (n > 0 && strcmp(unique_names[n - 1], entries[i].name) == 0) continue;
      unique_names[n++] = entries[i].name;
    }
    unique_names[n] = nullptr;
  }
  heap_sort(entries, file_index.count, sizeof(FileIndexEntry), compare_priority_name);
  return unique_names != nullptr;
}

// Yields an empty list instead of null when the index could not be built. The array and its
// strings belong to this module and must not be freed by the caller.
const char *const *fs_list_names(void) {
  fs_build_index();
  return unique_names ? unique_names : empty_names;
}

namespace {

bool is_read_mode(const char *mode) { return strchr(mode, 'r') && !strchr(mode, '+'); }

// Parses the gzip header within the first bytes read and starts raw inflate
// after it. Every skip is checked against what was actually read.
bool gzip_start(FileStream *s) {
  // On entry limit is the size of the compressed data, or INT_MAX for a file of its own. It moves
  // to compressed_size, which bounds the reads from the file, and limit is opened up because the
  // inflated length is not known beforehand.
  s->compressed_size = s->limit;
  s->compressed_consumed = 0;
  s->limit = INT_MAX;
  s->stream_ended = 0;
  s->read_ptr = s->output;
  s->output_end = s->output;
  size_t want = kInputBytes < s->compressed_size ? (size_t)kInputBytes : (size_t)s->compressed_size;
  size_t got = fread(s->input, 1, want, s->file);
  s->compressed_consumed = (int32_t)got;
  const unsigned char *in = s->input;
  // The fixed part of a gzip header is ten bytes: 31 and 139 as its mark, 8 for deflate, then the
  // flags, of which the values from 32 up are reserved.
  if (got < 10 || in[0] != 31 || in[1] != 139 || in[2] != 8 || in[3] >= 32) return false;
  unsigned flags = in[3];
  size_t at = 10;
  if (flags & 4) {
    if (at + 2 > got) return false;
    // The extra field has a two-byte length, low byte first. Bytes 6 and 1 mean 6 + 256 = 262, so
    // at moves from 10 to 274.
    at += 2 + (size_t)(in[at] | in[at + 1] << 8);
  }
  for (unsigned bit : {8u, 16u}) {
    if (!(flags & bit)) continue;
    while (at < got && in[at] != 0) at++;
    // Steps over the terminator of the file name or comment. If there was none, at ends up beyond
    // got and the check below refuses the file.
    at++;
  }
  if (flags & 2) at += 2;
  if (at > got) return false;
  s->gzip = 1;
  memset(&s->zlib, 0, sizeof s->zlib);
  // Negative window bits ask zlib for raw deflate data; the gzip header has already been skipped
  // and zlib must not look for one.
  if (inflateInit2(&s->zlib, -15) != Z_OK) return false;
  s->zlib_started = true;
  s->zlib.next_in = s->input + at;
  s->zlib.avail_in = (uInt)(got - at);
  return true;
}

// A gzip stream inflates freely to this many bytes, and beyond it to at most
// kGzipMostRatio times the compressed bytes read: every track file, even a
// large terrain's, fits, while a small file that inflates to gigabytes (read
// as text, a list of decals, an image) ends there as if it were cut short.
constexpr uLong kGzipFreeBytes = 64ul << 20;
constexpr uLong kGzipMostRatio = 16;

bool gzip_inflated_too_far(const FileStream *s) {
  // Passing either test is enough. The ratio starts to matter once more than 4 MiB were read, as
  // 16 times 4 MiB is the free 64 MiB: 80 MiB of output is accepted after 5 MiB of input but not
  // after 4.
  if (s->zlib.total_out <= kGzipFreeBytes || s->zlib.total_out <= kGzipMostRatio * (uLong)s->compressed_consumed) {
    return false;
  }
  console_messagef("A gzip stream grew past %lu bytes from %ld: read as cut short\n", s->zlib.total_out,
                   (long)s->compressed_consumed);
  return true;
}

// Fills the output buffer from the compressed data. Input that runs out, or a
// decoder that can make no progress, ends the stream instead of spinning.
void gzip_decode(FileStream *s) {
  if (s->read_ptr == s->output_end) {
    s->read_ptr = s->output;
    s->output_end = s->output;
  }
  s->zlib.next_out = s->output_end;
  s->zlib.avail_out = (uInt)(s->output + kOutputBytes - s->output_end);
  while (s->zlib.avail_out > 0 && !s->stream_ended) {
    if (s->zlib.avail_in == 0) {
      // Counts against the compressed size, so that inside an archive the decoder is not fed bytes
      // of the next member.
      int32_t left = s->compressed_size - s->compressed_consumed;
      size_t want = left < kInputBytes ? (size_t)(left > 0 ? left : 0) : (size_t)kInputBytes;
      size_t got = want ? fread(s->input, 1, want, s->file) : 0;
      if (got == 0) {
        s->stream_ended = 1;
        break;
      }
      s->compressed_consumed += (int32_t)got;
      s->zlib.next_in = s->input;
      s->zlib.avail_in = (uInt)got;
    }
    int result = inflate(&s->zlib, Z_NO_FLUSH);
    if (result == Z_STREAM_END || gzip_inflated_too_far(s)) {
      s->stream_ended = 1;
    } else if (result == Z_BUF_ERROR && s->zlib.avail_in == 0) {
      continue;  // wants more input: refill above
    } else if (result != Z_OK) {
      s->stream_ended = 1;
    }
  }
  // Whatever was inflated before the stream ended still counts as output, so the data in front of
  // a cut or damaged spot is delivered.
  s->output_end = s->zlib.next_out;
}

int gzip_read(FileStream *s, unsigned char *out, int count) {
  int delivered = 0;
  // Empties the output buffer before looking at stream_ended, or the last block would be lost.
  // Each gzip_decode call made here adds output or sets stream_ended, so the loop comes to an end;
  // a short count means the end of the data.
  while (delivered < count) {
    int waiting = (int)(s->output_end - s->read_ptr);
    if (waiting > 0) {
      int take = waiting < count - delivered ? waiting : count - delivered;
      memcpy(out + delivered, s->read_ptr, (size_t)take);
      s->read_ptr += take;
      delivered += take;
      continue;
    }
    if (s->stream_ended) break;
    gzip_decode(s);
  }
  return delivered;
}

FileStream *new_stream() {
  FileStream *s = static_cast<FileStream *>(calloc(1, sizeof(FileStream)));
  if (!s) return nullptr;
  s->limit = INT_MAX;
  // Zero is a valid byte to push back, so the zero fill from calloc cannot stand for "none".
  s->pushback = -1;
  return s;
}

// Works for a stream at any stage of opening: zlib_started tells whether there is a decoder to
// end, and the other members may still be null.
void free_stream(FileStream *s) {
  if (s->zlib_started) inflateEnd(&s->zlib);
  if (s->file) fclose(s->file);
  free(s->replace_target);
  free(s->replace_temp);
  free(s);
}

// A pure read falls back to the same path with ".gz" added; modes that can write create the parent
// folders instead. When it returns false with s->file set, the file was found but its gzip header
// was refused, a difference fs_open depends on.
bool open_real_path(FileStream *s, const char *path, const char *mode) {
  bool reading = is_read_mode(mode);
  if (!reading) make_parent_folders(path);
  s->file = open_file(path, mode);
  bool gzip = false;
  if (!s->file && reading) {
    char *gz = fs_path_join(path, ".gz");
    if (gz) s->file = open_file(gz, "rb");
    free(gz);
    gzip = s->file != nullptr;
  }
  if (!s->file) return false;
  s->writing = !reading;
  return !gzip || gzip_start(s);
}

// Takes the first entry that matches without regard to case, either exactly or with ".gz" added,
// so a compressed file of smaller priority number beats a plain one further back. A match that
// cannot be opened ends the search instead of falling through to a later entry.
bool open_index_entry(FileStream *s, const char *name) {
  size_t length = strlen(name);
  FileIndexEntry *entries = vorl_array_items<FileIndexEntry>(&file_index);
  for (int i = 0; i < file_index.count; i++) {
    const char *candidate = entries[i].name;
    bool exact = strcasecmp(candidate, name) == 0;
    bool gzip = !exact && strncasecmp(candidate, name, length) == 0 && strcasecmp(candidate + length, ".gz") == 0;
    if (!exact && !gzip) continue;
    s->file = open_file(entries[i].path, "rb");
    if (!s->file) return false;
    if (fseek(s->file, entries[i].offset, SEEK_SET) != 0) return false;
    s->member_offset = entries[i].offset;
    s->limit = entries[i].size;
    return !gzip || gzip_start(s);
  }
  return false;
}

// "@" names from a peer, a demo or a file pass the one name check here, so no
// caller can reach outside the search folders whatever it was handed.
const char *checked_at_name(const char *name) {
  if (name[0] != '@') return nullptr;
  if (!fs_name_ok(name + 1)) {
    vorl_log("Refusing file name \"%s\"\n", name);
    return nullptr;
  }
  return name + 1;
}

}  // namespace

FileStream *fs_open(const char *name, const char *mode) {
  if (!name || !mode) return nullptr;
  fs_build_index();
  FileStream *s = new_stream();
  if (!s) return nullptr;
  bool opened = false;
  if (name[0] != '@') {
    opened = open_real_path(s, name, mode);
  } else if (const char *relative = checked_at_name(name)) {
    // Tries the folders in order, which sends a new file to the first one where it can be created.
    // Both the file and its ".gz" form are tried in one folder before the next.
    for (int i = 0; data_folders[i] && !opened; i++) {
      char *path = join_or_null(data_folders[i], relative);
      if (path && strlen(path) <= kMaxJoinedPath) {
        if (open_real_path(s, path, mode)) {
          opened = true;
        } else if (s->file) {
          // Found but not decodable: that name is spoken for.
          free(path);
          break;
        }
      }
      free(path);
    }
    // The index serves reading alone and is asked last. It finds what the direct attempts miss:
    // archive members and names that differ in case. A non-null s->file means a folder already
    // held the name.
    if (!opened && !s->file && is_read_mode(mode) && file_index.data) opened = open_index_entry(s, name + 1);
  }
  if (!opened) {
    free_stream(s);
    return nullptr;
  }
  return s;
}

int fs_close(FileStream *stream) {
  if (!stream) return 0;
  int ok = 1;
  // Buffered data may fail to reach the disk as late as the flush or the close, so both results
  // count, along with any earlier failed write. Streams opened for reading report success.
  if (stream->writing && stream->file) {
    if (fflush(stream->file) != 0 || ferror(stream->file) || stream->write_failed) ok = 0;
    if (fclose(stream->file) != 0) ok = 0;
    // Cleared so that free_stream does not close the same file a second time.
    stream->file = nullptr;
  }
  free_stream(stream);
  return ok;
}

int fs_getc(FileStream *stream) {
  if (stream->pushback >= 0) {
    int c = stream->pushback;
    stream->pushback = -1;
    return c;
  }
  // Archive members lie directly behind one another in one file; this limit keeps a read from
  // running on into the next.
  if (stream->position >= stream->limit) return -1;
  int c;
  if (stream->gzip) {
    unsigned char byte;
    c = gzip_read(stream, &byte, 1) == 1 ? byte : -1;
  } else {
    c = getc(stream->file);
    if (c == EOF) c = -1;
  }
  if (c >= 0) stream->position++;
  return c;
}

int fs_peekc(FileStream *stream) {
  int c = fs_getc(stream);
  // position already counts this byte, and fs_getc hands it out again without counting it twice.
  if (c >= 0) stream->pushback = c;
  return c;
}

char *fs_gets(FileStream *stream, char *buffer, int size) {
  if (size <= 0) return nullptr;
  int n = 0;
  while (n < size - 1) {
    int c = fs_getc(stream);
    if (c < 0) break;
    buffer[n++] = (char)c;
    if (c == '\n') break;
  }
  buffer[n] = 0;
  // Null means the end of the data with nothing read. With size 1 there is room for the terminator
  // alone, so an empty string is returned and no byte is consumed.
  return n > 0 || size == 1 ? buffer : nullptr;
}

int fs_read(FileStream *stream, void *buffer, int count) {
  if (count <= 0) return 0;
  unsigned char *out = static_cast<unsigned char *>(buffer);
  int done = 0;
  // A peeked byte goes first and is already part of position. After peeking at the last byte of a
  // 10-byte member, position is 10 and room is 0, yet the call still returns that one byte.
  if (stream->pushback >= 0) {
    out[done++] = (unsigned char)stream->pushback;
    stream->pushback = -1;
  }
  int room = stream->limit - stream->position;
  int want = count - done < room ? count - done : room;
  if (want <= 0) return done;
  int got = stream->gzip ? gzip_read(stream, out + done, want) : (int)fread(out + done, 1, (size_t)want, stream->file);
  stream->position += got;
  return done + got;
}

int fs_seek(FileStream *stream, int offset) {
  // Inflated data cannot be repositioned here. For an archive member an offset equal to its size
  // is refused as well; offsets count from the member's start, not the archive's.
  if (stream->gzip || offset < 0 || offset >= stream->limit) return 0;
  if (fseek(stream->file, (long)stream->member_offset + offset, SEEK_SET) != 0) return 0;
  stream->pushback = -1;
  stream->position = offset;
  return 1;
}

namespace {

// A failure sticks to the stream, so a caller can write many pieces and check once at the end
// through fs_ok, fs_close or fs_finish_replace.
int note_write(FileStream *stream, bool ok) {
  if (!ok) stream->write_failed = true;
  return ok;
}

}  // namespace

int fs_putc(FileStream *stream, int c) { return note_write(stream, putc(c, stream->file) != EOF) ? c : -1; }

int fs_puts(FileStream *stream, const char *text) { return note_write(stream, fputs(text, stream->file) >= 0); }

int fs_write(FileStream *stream, const void *data, int count) {
  if (count <= 0) return 0;
  size_t n = fwrite(data, 1, (size_t)count, stream->file);
  note_write(stream, n == (size_t)count);
  return (int)n;
}

int fs_vprintf(FileStream *stream, const char *format, va_list args) {
  int n = vfprintf(stream->file, format, args);
  note_write(stream, n >= 0);
  return n;
}

int fs_printf(FileStream *stream, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int n = fs_vprintf(stream, format, args);
  va_end(args);
  return n;
}

int fs_flush(FileStream *stream) { return note_write(stream, fflush(stream->file) == 0) ? 0 : -1; }

int fs_ok(FileStream *stream) { return stream && !stream->write_failed && !ferror(stream->file); }

namespace {

// Resolves "@" names against the first data folder alone, without searching the others, and takes
// other names as they are. The caller frees the result; null means the name was refused, too long
// or out of memory.
char *resolve_for_rename(const char *name) {
  if (name[0] != '@') return strdup(name);
  const char *relative = checked_at_name(name);
  const char *folder = fs_data_folder(0);
  if (!relative || !folder) return nullptr;
  char *path = fs_path_join(folder, relative);
  if (path && strlen(path) > kMaxJoinedPath) {
    free(path);
    return nullptr;
  }
  return path;
}

}  // namespace

int fs_rename(const char *from, const char *to) {
  char *a = resolve_for_rename(from);
  char *b = resolve_for_rename(to);
  int ok = a && b && rename(a, b) == 0;
  free(a);
  free(b);
  return ok;
}

FileStream *fs_open_replace(const char *name) {
  build_folders();
  FileStream *s = new_stream();
  if (!s) return nullptr;
  const char *relative = name[0] == '@' ? checked_at_name(name) : nullptr;
  // A plain name gets a single pass, an "@" name one per data folder until a temporary file can be
  // opened. A refused "@" name leaves relative null, so no pass is made and the message below is
  // shown.
  for (int i = 0; name[0] != '@' ? i == 0 : (relative && data_folders[i]); i++) {
    char *target = name[0] == '@' ? join_or_null(data_folders[i], relative) : strdup(name);
    // The temporary file sits beside its target, "x.cfg.tmp" for "x.cfg", because rename cannot
    // move a file between file systems.
    char *temp = target ? fs_path_join(target, ".tmp") : nullptr;
    if (temp && (name[0] != '@' || strlen(temp) <= kMaxJoinedPath) && open_real_path(s, temp, "wb")) {
      // Both strings now belong to the stream, and free_stream releases them.
      s->replace_target = target;
      s->replace_temp = temp;
      return s;
    }
    free(target);
    free(temp);
    if (name[0] != '@') break;
  }
  console_messagef("Can't write %s\n", name);
  free_stream(s);
  return nullptr;
}

int fs_finish_replace(FileStream *stream) {
  if (!stream) return 0;
  bool ok = fflush(stream->file) == 0 && !ferror(stream->file) && !stream->write_failed;
  // With ok on the right, the sync and the close are carried out even after an earlier step
  // failed; the close is needed in any case to release the file.
  ok = fsync(fileno(stream->file)) == 0 && ok;
  ok = fclose(stream->file) == 0 && ok;
  stream->file = nullptr;
  // Comes last, after the data was synced, so the old file stays in place until the new one is
  // complete. On failure the temporary file is removed and the target is left alone.
  if (ok) ok = rename(stream->replace_temp, stream->replace_target) == 0;
  if (!ok) {
    unlink(stream->replace_temp);
    console_messagef("Couldn't write %s: %s\n", stream->replace_target, strerror(errno));
  }
  free_stream(stream);
  return ok;
}

void fs_set_expected_base_digest(const char *hex) {
  // Keeps at most 40 characters, the length fs_startup requires before it compares anything.
  snprintf(expected_base_digest, sizeof expected_base_digest, "%s", hex);
}

int fs_startup(void) {
  const char *first = fs_data_folder(0);
  if (first) {
    make_folder_levels(first);
    // fs_path_join adds no separator, so it serves for plain concatenation here; the folder
    // already ends in a slash.
    char *directive = fs_path_join("VORL_LOGFILE=", first);
    char *with_file = directive ? fs_path_join(directive, "lastlog.txt") : nullptr;
    if (with_file) vorl_log_directive(with_file);
    free(directive);
    free(with_file);
  }
  // Returns 0 both when there is no full digest to compare with and when no archive matches, but
  // the log has been set up by then in either case.
  if (strlen(expected_base_digest) != 40) return 0;
  for (int i = 0; data_folders[i]; i++) {
    char *path = fs_path_join(data_folders[i], "zzzz.saf");
    FILE *file = path ? open_file(path, "rb") : nullptr;
    free(path);
    if (!file) continue;
    Rmd160Context context;
    rmd160_init(&context);
    unsigned char block[256];
    size_t total = 0, n;
    // Hashes at most 4096 blocks of 256 bytes, the first 1 MiB, so the expected digest must cover
    // that same span. A shorter archive is hashed whole.
    while (total < 1048576 && (n = fread(block, 1, sizeof block, file)) > 0) {
      rmd160_update(&context, block, (int)n);
      total += n;
    }
    fclose(file);
    rmd160_final(&context);
    if (rmd160_equals_hex(expected_base_digest, context.digest)) return 1;
  }
  return 0;
}

void fs_reset_for_tests(void) {
  // The strings go first, because the entries that point to them vanish with the array.
  if (file_index.data) drop_entries_from(0);
  vorl_array_free(&file_index);
  free(unique_names);
  unique_names = nullptr;
  index_built = false;
  // Clearing the slots as well as freeing them matters: build_folders tests them for null and
  // reads the environment afresh on the next call. Pointers handed out earlier by fs_data_folder
  // and fs_list_names are invalid from here on.
  for (auto &folder : data_folders) {
    free(folder);
    folder = nullptr;
  }
  folders_built = false;
}
