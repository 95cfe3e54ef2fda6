#include "app/named_setups.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "app/config_file.h"
#include "core/console.h"
#include "core/fs.h"

namespace {

enum { SETUP_NAME_LIMIT = 1015 };

}  // namespace

int setup_file_name(const char *argument, char *name, size_t size) {
  while (isspace((unsigned char)*argument)) argument++;
  size_t length = strlen(argument);
  while (length > 0 && isspace((unsigned char)argument[length - 1])) length--;
  // A cut name would read or replace some other setup.
  if (length > SETUP_NAME_LIMIT) {
    console_message("Setup name too long");
    return 0;
  }
  snprintf(name, size, "@setups/%.*s", (int)length, argument);
  // The name comes from the player's console line: it must stay a file of
  // the setups folder.
  if (!fs_name_ok(name + strlen("@setups/"))) {
    console_messagef("Bad setup name \"%.*s\"\n", (int)length, argument);
    return 0;
  }
  return 1;
}

int setup_read_named(const char *argument) {
  char name[SETUP_NAME_LIMIT + 16];
  if (!setup_file_name(argument, name, sizeof name)) return 0;
  FileStream *stream = fs_open(name, "rb");
  if (!stream) return 0;
  char line[1024];
  while (fs_gets(stream, line, sizeof line)) config_read_line(line, 1);
  fs_close(stream);
  return 1;
}

int setup_write_named(const char *argument) {
  char name[SETUP_NAME_LIMIT + 16];
  if (!setup_file_name(argument, name, sizeof name)) return 0;
  FileStream *stream = fs_open_replace(name);
  if (!stream) return 0;
  config_write_setup(stream);
  return fs_finish_replace(stream);
}
