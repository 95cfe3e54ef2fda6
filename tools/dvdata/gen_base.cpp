#include "tools/dvdata/generators.h"

// The base archive always holds at least this member, so the data check has
// something of ours to recognise before any other kind of file is generated.
void gen_base_files(void) { base_archive_add("dorvane.txt", "Dorvane base data\n"); }
