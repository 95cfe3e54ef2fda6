// The configuration file "@config": key=value lines read once at start-up
// and written once at exit, and the setup block it shares with the named
// setup files.
#pragma once

struct FileStream;

// Reads "@config" when there is one; a missing file leaves every setting.
void config_read(void);
// 1 when the file was replaced whole; on 0 the old one is untouched and the
// console says why.
int config_write(void);
void config_write_setup(FileStream *stream);

// Sets what one line names: the key before the first "=", the value after
// it without its trailing carriage returns and line feeds. Lines without
// "=" do nothing. With setup_only, only setup keys are used.
void config_read_line(char *line, int setup_only);
