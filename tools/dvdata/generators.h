// The data-set generator's pieces. Each gen_* writes one kind of file into the
// game folder; all of them are deterministic, so the data set (and the digests
// the game checks it by) is the same on every machine.
#pragma once

#include <string>

// Files written by the generators, relative to the game folder.
void data_write(const std::string &relative_path, const std::string &bytes);

// Members of the base archive "zzzz.saf", which is written last so that any
// generator may add to it.
void base_archive_add(const std::string &member_name, const std::string &bytes);

void gen_base_files(void);
