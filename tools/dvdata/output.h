// What the generator's main needs of the writer beyond generators.h.
#pragma once

#include <string>

void output_set_game_dir(const std::string &dir);
// The base archive's bytes: a ".saf" header of every member, then their data.
std::string output_base_archive(void);
// The bytes of one base archive member, or "" when there is none.
std::string output_base_member(const std::string &member_name);
