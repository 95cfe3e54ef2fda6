// The lists and the physics world the races run in: made once at start-up,
// after the window and the bindings, and freed at shutdown after the last
// session has ended.
#pragma once

// The object grid's two merge lists, the camera keys (none yet) and the
// physics world with its gravity and contact group.
void game_world_startup(void);
// Closes the physics library and frees the lists start-up made.
void game_world_shutdown(void);
