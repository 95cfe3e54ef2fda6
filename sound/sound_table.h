// Sound tables: recorded firing cycles of an engine in rows of engine speed
// and columns of load, read from SOUNDTABLE files whose cells name raw
// sample files. Tables and samples are shared by every rider and kept until
// the tables are freed at shutdown; a file is read once per run.
#pragma once

#include <cstdint>

struct SoundTableCell {
  const float *samples;  // nominally -1 .. 1, borrowed from the sample cache
  int count;
  int cycles;       // firing cycles the recording holds, at least 1
  uint32_t *remap;  // cycle indices, or NULL
  int remap_count;
  float rpm_key;   // the same in every cell of a row
  float load_key;  // the same in every cell of a column
};

struct SoundTable {
  SoundTable *next;
  char *path;
  SoundTableCell *cells;  // rows x cols, row-major
  int rows, cols;
};

// Every table loaded or made in this run, newest first.
extern SoundTable *sound_tables;

// The table of that name, read from its file the first time; NULL after
// console lines saying why it cannot be read.
SoundTable *sound_table_load(const char *name);

// A table with zeroed cells, owned by the list from now on.
SoundTable *sound_table_add(const char *path, int rows, int cols);

// The 16-bit little-endian mono samples of a raw file as floats, from the
// cache or read now; NULL when the file cannot be read or holds no sample.
const float *sound_sample_load(const char *name, int *count);

void sound_tables_free(void);
