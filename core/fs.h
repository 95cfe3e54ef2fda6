// The file layer: search folders (home, then data), the index of loose files
// and ".saf" archive members, and streams over loose, archived and gzip data.
// Names beginning with "@" are looked up in the home folder, then the data
// folder, then the index; writes go to the first folder that can be written.
#pragma once

#include <cstdarg>
#include <cstddef>

struct FileStream;

// Search folder i (each ending in "/"), or nullptr past the end.
const char *fs_data_folder(int index);

// a + b with "\" turned into "/" and runs of "/" collapsed; malloc'd (free()),
// nullptr when either part is null or memory runs out.
char *fs_path_join(const char *a, const char *b);

// The one check for every name that comes from outside (a peer, a demo, a
// track file, a console command): no ".." or all-dot component, no absolute
// path, no backslash, not empty. 1 when the name is safe to use.
int fs_name_ok(const char *name);

// A name read from a track file, a demo, a lines or series file or a packet
// stands for a file inside the search folders, with or without its "@": only
// names the user types may be real paths. Writes the "@" name into out (size
// bytes), with any leading characters from `keep` (the texture manager's
// "!") left in front of the "@". 1 when the name passes fs_name_ok and fits;
// otherwise 0, after a console line naming the name and `source`, the file
// it came from. An empty name is none and gives 0 without a line.
int fs_outside_name(const char *name, const char *keep, const char *source, char *out, size_t size);

// Creates the home folder and opens it in the desktop's file browser.
void fs_open_home_folder(void);

int fs_build_index(void);
// Every name in the index, sorted and unique, ending in nullptr.
const char *const *fs_list_names(void);

// Read modes contain "r" and not "+"; every other mode writes.
FileStream *fs_open(const char *name, const char *mode);
// Closes the stream; for a write stream 0 when data could not be written.
int fs_close(FileStream *stream);

int fs_getc(FileStream *stream);
int fs_peekc(FileStream *stream);
char *fs_gets(FileStream *stream, char *buffer, int size);
int fs_read(FileStream *stream, void *buffer, int count);
int fs_seek(FileStream *stream, int offset);

int fs_putc(FileStream *stream, int c);
int fs_puts(FileStream *stream, const char *text);
int fs_write(FileStream *stream, const void *data, int count);
int fs_printf(FileStream *stream, const char *format, ...) __attribute__((format(printf, 2, 3)));
int fs_vprintf(FileStream *stream, const char *format, va_list args);
int fs_flush(FileStream *stream);
// 1 while every write on the stream has succeeded.
int fs_ok(FileStream *stream);

int fs_rename(const char *from, const char *to);

// Files the user keeps are written beside their old copy under a temporary
// name and only renamed over it once complete, so a failed or interrupted
// write never loses the old file. fs_finish_replace closes the stream and
// returns 1 when the new file is in place; on 0 it has said why on the console
// and the old file is untouched.
FileStream *fs_open_replace(const char *name);
int fs_finish_replace(FileStream *stream);

// The program's first step: home folder, log, base-archive check. 1 when a
// search folder holds the base archive with the expected digest.
int fs_startup(void);
// The expected digest of the base archive's first MiB, 40 hex digits.
void fs_set_expected_base_digest(const char *hex);

// Forgets the folders and the index; tests only.
void fs_reset_for_tests(void);
