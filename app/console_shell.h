// The game shell's side of the console: the settings and files its
// commands reach, handed to the console at start-up.
#pragma once

void console_shell_install(void);
