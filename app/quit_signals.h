// SIGINT and SIGTERM end the game the ordinary way: the frame loop finishes
// its pass and the shutdown writes the config, as the Quit page does.
#pragma once

// Installs the handlers; each only sets quit_requested, and they stay in
// place for the life of the process. A signal that comes while the game is
// already stopping (the second that `timeout` sends to the process group, a
// desktop session that asks again) changes nothing, so the shutdown always
// writes the config and ends with its own status. A stuck game is ended
// with SIGKILL, or SIGQUIT (Ctrl-\), which keep their default effect.
void quit_signals_install(void);
