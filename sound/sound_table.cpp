/*
 * Turns text table files and raw 16-bit recordings into linked tables of cells that playback can
 * share. sound_table_load searches the list by name, and only on a miss parses the file;
 * read_table fills keys and then cells, and each cell gets its recording through
 * sound_sample_load, which has its own cache. A table joins the list only once it has parsed
 * completely, so a failed one can be dropped without unlinking. Cells borrow their samples from
 * the cache and own just their remap lists, which decides what freeing a table releases. Failures
 * are not remembered, so a later call tries the file again.
 */
#include "sound/sound_table.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/alloc.h"
#include "core/console.h"
#include "core/fs.h"
#include "core/fs_scanf.h"
#include "core/string_pool.h"
#include "platform/vorl_array.h"

SoundTable *sound_tables = nullptr;

namespace {

// One cached recording, keyed by the name exactly as the caller spelled it; the cache owns the
// sample buffer.
struct SoundSample {
  const char *path;  // interned
  float *samples;
  int count;
};

// Never freed: a sample file is read once per run.
GrowableArray sound_sample_cache = {};

// Tables and recordings come with bike data from anywhere; these bound
// what one file may ask for.
constexpr int MAX_TABLE_CELLS = 4096;
constexpr int MAX_REMAP_ENTRIES = 1 << 16;
// The cell players address samples in 22 bits.
constexpr int MAX_SAMPLES = 1 << 22;

// A name read from a file stays inside the home and data folders: "@" is
// implied, and a name that fails the name check is missing.
FileStream *open_inside_data(const char *name) {
  // One leading "@" is dropped before the check and put back afterwards, so "x" and "@x" open the
  // same file.
  const char *bare = name[0] == '@' ? name + 1 : name;
  if (!fs_name_ok(bare)) return nullptr;
  char at_name[1100];
  snprintf(at_name, sizeof at_name, "@%s", bare);
  return fs_open(at_name, "rb");
}

float *read_samples(const char *name, int *count) {
  FileStream *in = open_inside_data(name);
  if (!in) return nullptr;
  size_t capacity = 65536, bytes = 0;
  unsigned char *raw = static_cast<unsigned char *>(xmalloc(capacity));
  int n;
  while ((n = fs_read(in, raw + bytes, (int)(capacity - bytes))) > 0) {
    bytes += (size_t)n;
    // Stops an oversized file early; the same limit is tested after the loop, which rejects the
    // file instead of cutting it short.
    if (bytes / 2 > (size_t)MAX_SAMPLES) break;
    // Growing as soon as the buffer is full means the next read never asks for zero bytes.
    if (bytes == capacity) raw = static_cast<unsigned char *>(xrealloc(raw, capacity *= 2));
  }
  fs_close(in);
  size_t samples = bytes / 2;
  if (samples == 0 || samples > (size_t)MAX_SAMPLES) {
    free(raw);
    return nullptr;
  }
  float *out = static_cast<float *>(xmalloc(samples * sizeof(float)));
  for (size_t i = 0; i < samples; i++) {
    // Low byte first: bytes 00 80 give -32768 and so -1.0, FF 7F give 32767, just under 1. An odd
    // last byte is ignored.
    int16_t v = (int16_t)(uint16_t)(raw[2 * i] | (raw[2 * i + 1] << 8));
    out[i] = (float)v / 32768.0f;
  }
  free(raw);
  *count = (int)samples;
  return out;
}

// Leaves the samples alone, because other cells and tables may point at the same cached buffer.
void free_table(SoundTable *t) {
  if (t->cells) {
    for (int i = 0; i < t->rows * t->cols; i++) free(t->cells[i].remap);
  }
  free(t->cells);
  free(t->path);
  free(t);
}

SoundTable *new_table(const char *path, int rows, int cols) {
  auto *t = static_cast<SoundTable *>(xmalloc(sizeof(SoundTable)));
  t->next = nullptr;
  t->path = xstrdup(path);
  t->rows = rows;
  t->cols = cols;
  // Zeroed cells have a NULL remap, so free_table also works on a table whose parsing stopped
  // halfway.
  t->cells = static_cast<SoundTableCell *>(calloc((size_t)(rows * cols), sizeof(SoundTableCell)));
  if (!t->cells) fatal_out_of_memory();
  return t;
}

bool read_key(FileStream *in, float *key) { return fs_scanf(in, "%f", key) == 1 && std::isfinite(*key); }

// The remap list of a cell, ended by -1.
bool read_remap(FileStream *in, SoundTableCell *cell, int row, int col) {
  GrowableArray list;
  if (!vorl_array_create(&list, sizeof(uint32_t), 16)) fatal_out_of_memory();
  for (;;) {
    int entry;
    if (fs_scanf(in, "%d", &entry) != 1 || list.count >= MAX_REMAP_ENTRIES) {
      console_messagef("(%d, %d) Bad remap entry", row, col);
      vorl_array_free(&list);
      return false;
    }
    if (entry == -1) break;
    uint32_t value = (uint32_t)entry;
    if (!vorl_array_push(&list, &value)) fatal_out_of_memory();
  }
  if (list.count > 0) {
    // The cell takes over the list's storage, released later by free_table. An empty list leaves
    // remap NULL.
    cell->remap = vorl_array_items<uint32_t>(&list);
    cell->remap_count = list.count;
  } else {
    vorl_array_free(&list);
  }
  return true;
}

bool read_cell(FileStream *in, SoundTableCell *cell, int row, int col) {
  if (!read_remap(in, cell, row, col)) return false;
  float cycles = 0;
  char name[1024] = "";
  bool ok = fs_scanf(in, "%f %1023s", &cycles, name) == 2;
  // A cell of no whole cycle could not be stepped through.
  ok = ok && std::isfinite(cycles) && cycles >= 1 && cycles < 2147483648.0f;
  if (ok) cell->samples = sound_sample_load(name, &cell->count);
  if (!ok || !cell->samples) {
    console_messagef("(%d, %d) Error reading '%.512s'", row, col, name);
    return false;
  }
  // A fraction is dropped, so 4.7 becomes 4; the range check above keeps the conversion within int
  // and the divisor below nonzero.
  cell->cycles = (int)cycles;
  // The file gives the remap list before the cycle count, so entries can only be wrapped here:
  // with 4 cycles, entry 6 becomes 2.
  for (int i = 0; i < cell->remap_count; i++) cell->remap[i] %= (uint32_t)cell->cycles;
  return true;
}

SoundTable *read_table(FileStream *in, const char *name) {
  int rows = 0, cols = 0;
  // Dividing avoids overflow in rows * cols: 64 columns allow 64 rows, and 5000 columns allow none
  // since the quotient is 0. cols is known to be positive by then.
  if (fs_scanf(in, "SOUNDTABLE %d %d", &rows, &cols) != 2 || rows < 1 || cols < 1 || rows > MAX_TABLE_CELLS / cols) {
    return nullptr;
  }
  SoundTable *t = new_table(name, rows, cols);
  bool ok = true;
  // File order is all row keys, all column keys, then the cells row by row. Each key is copied
  // into every cell it applies to.
  for (int r = 0; r < rows && ok; r++) {
    float key;
    ok = read_key(in, &key);
    for (int c = 0; c < cols && ok; c++) t->cells[r * cols + c].rpm_key = key;
  }
  for (int c = 0; c < cols && ok; c++) {
    float key;
    ok = read_key(in, &key);
    for (int r = 0; r < rows && ok; r++) t->cells[r * cols + c].load_key = key;
  }
  for (int i = 0; i < rows * cols && ok; i++) ok = read_cell(in, &t->cells[i], i / cols, i % cols);
  if (!ok) {
    free_table(t);
    return nullptr;
  }
  return t;
}

}  // namespace

const float *sound_sample_load(const char *name, int *count) {
  if (!sound_sample_cache.data && !vorl_array_create(&sound_sample_cache, sizeof(SoundSample), 16)) {
    fatal_out_of_memory();
  }
  const SoundSample *cached = vorl_array_items<SoundSample>(&sound_sample_cache);
  for (int i = 0; i < sound_sample_cache.count; i++) {
    if (strcmp(cached[i].path, name) == 0) {
      *count = cached[i].count;
      return cached[i].samples;
    }
  }
  SoundSample sample;
  sample.samples = read_samples(name, &sample.count);
  if (!sample.samples) return nullptr;
  sample.path = string_intern(name);
  // The samples have their own allocation, so pointers already handed out stay valid when the
  // cache array grows.
  if (!vorl_array_push(&sound_sample_cache, &sample)) fatal_out_of_memory();
  *count = sample.count;
  return sample.samples;
}

// Does not look for an existing table of that name; being at the head, the new one is what
// sound_table_load finds first.
SoundTable *sound_table_add(const char *path, int rows, int cols) {
  SoundTable *t = new_table(path, rows, cols);
  t->next = sound_tables;
  sound_tables = t;
  return t;
}

SoundTable *sound_table_load(const char *name) {
  for (SoundTable *t = sound_tables; t; t = t->next) {
    if (strcmp(t->path, name) == 0) return t;
  }
  FileStream *in = open_inside_data(name);
  SoundTable *t = in ? read_table(in, name) : nullptr;
  if (in) fs_close(in);
  if (!t) {
    console_messagef("Error reading '%.512s'", name);
    return nullptr;
  }
  t->next = sound_tables;
  sound_tables = t;
  return t;
}

// Ends with an empty list, so a second call does nothing. Cached samples stay.
void sound_tables_free(void) {
  while (sound_tables) {
    SoundTable *next = sound_tables->next;
    free_table(sound_tables);
    sound_tables = next;
  }
}
