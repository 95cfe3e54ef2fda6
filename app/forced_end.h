// The game's end when its ordinary shutdown cannot run: the X server's
// connection is lost, or a quit signal found the game stuck (a display that
// never answers its start-up, a shutdown that does not finish).
#pragma once

// Says the cause in the log and on standard error, writes the config unless
// the game has not read it yet or its shutdown has written it, logs the frame
// loop's counts when the loop was running, and ends the process with exit
// status one. Any thread may call it; a second call waits for the first to
// end the process.
[[noreturn]] void forced_end(const char *cause);

// Makes forced_end the end of a lost X connection.
void forced_end_install(void);
