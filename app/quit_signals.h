// SIGINT and SIGTERM end the game the ordinary way: the frame loop finishes
// its pass and the shutdown writes the config, as the Quit page does.
#pragma once

// Installs the handlers; each only sets quit_requested. A second signal of
// either kind has its default effect, so a stuck shutdown can still be ended.
void quit_signals_install(void);
