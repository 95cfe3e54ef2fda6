// The configuration file "@config": key=value lines read once at start-up
// and written once at exit, and the setup block it shares with the named
// setup files.
#pragma once

struct FileStream;

// Reads "@config" when there is one; a missing file leaves every setting.
// A file past a few megabytes is no config: it is refused whole, renamed
// aside ("config.refused", or a numbered name when that is taken), and the
// settings stay as they were; one that cannot be moved aside is left where
// it is and never written over.
void config_read(void);
// 1 when the file was replaced whole; on 0 the old one is untouched and the
// console says why.
int config_write(void);

enum ConfigEndWrite {
  CONFIG_END_WRITTEN,
  CONFIG_END_FAILED,  // the console says why; the old file stands
  // The file stays: the game ends before config_read, so the settings are not
  // the player's yet, or it was refused and could not be moved aside.
  CONFIG_END_KEPT,
  CONFIG_END_DONE_BEFORE,
  CONFIG_END_BUSY,  // another thread's write did not finish within its bound
};
// The config written as the game ends, once, by whichever end comes first:
// the ordinary shutdown, or an end cut short on another thread.
ConfigEndWrite config_write_at_end(void);
void config_write_setup(FileStream *stream);

// Sets what one line names: the key before the first "=", the value after
// it without its trailing carriage returns and line feeds. Lines without
// "=" do nothing. With setup_only, only setup keys are used.
void config_read_line(char *line, int setup_only);
