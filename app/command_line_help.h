// What "--help" prints: one line for every command-line option.
#pragma once

#include <cstdio>

void command_line_print_help(FILE *out);

// The help line of an option: its value's placeholder ("" for none) and what
// it does. Lines in the order printed, null past the last.
struct OptionHelp {
  const char *name;
  const char *value;
  const char *text;
};
const OptionHelp *command_line_option_help(int index);
