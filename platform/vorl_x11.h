// What the window needs of the X display beneath SDL: the visual its GL
// context was made on, telling a window that someone else destroyed from
// one the library closed itself, and the end of the connection itself.
#pragma once

#include <SDL.h>

// The X visual of the window, 0 on another video driver.
unsigned long vorl_x11_visual_id(SDL_Window *window);

// Watches the window: X errors about it no longer end the program (an
// error about a window destroyed from outside is expected, not fatal), and
// its destroy messages reach vorl_x11_lost.
void vorl_x11_watch(SDL_Window *window);
// Stops watching before the library destroys the window itself.
void vorl_x11_unwatch(void);
// 1 once the watched window was destroyed from outside: its destroy message
// came, or an X request on it failed. Reads the SDL system message when
// given one.
int vorl_x11_lost(const SDL_SysWMmsg *message);
// Asks the X server whether the watched window still stands (one round
// trip); 1, and lost from then on, when it is gone.
int vorl_x11_gone(void);

// Called once the display's connection is gone (the X server ended, or the
// desktop killed the game's connection), with the cause as one line; it
// must not return, since Xlib cannot go on. The game registers its own end.
typedef void (*VorlDisplayLostHook)(const char *cause);
void vorl_x11_set_display_lost_hook(VorlDisplayLostHook hook);
// Takes over Xlib's handler of a broken connection, which would end the
// process with a line of its own and nothing saved. Called once SDL's X
// video has started, so that SDL's own start-up cannot replace it; without
// a hook the handler logs the cause and ends the process with status 1.
void vorl_x11_catch_display_loss(void);
