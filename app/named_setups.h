// Named bike setups: the setup block in files under "@setups/", read and
// written by the console's readsetup and writesetup.
#pragma once

#include <cstddef>

// "@setups/" + the argument without its surrounding white space. 0 with a
// console line when the name could reach outside the setups folder.
int setup_file_name(const char *argument, char *name, size_t size);

// 1 when the file was read (its setup keys applied), 0 when it could not be
// opened or its name was refused.
int setup_read_named(const char *argument);
// 1 when the file was replaced whole; 0 when the name was refused or the
// write failed (the console says why; an old file is untouched).
int setup_write_named(const char *argument);
