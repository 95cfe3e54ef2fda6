// What the multiplayer client needs of the game shell (the track list, the
// session start, the player's rider setup, the menus), handed to it at
// start-up because the client sits below the shell.
#pragma once

void net_shell_install(void);
