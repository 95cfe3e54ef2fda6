// How the game shell's menu pages are laid out: registered with the menus at
// start-up, each page drawn by its id.
#pragma once

void menu_page_draw_install(void);
// The preset the Graphics/Sound page names: the last of Compatibility, High
// FPS, Normal and High Detail whose every setting holds its value, else -1
// (Custom).
int menu_current_graphics_preset(void);
// 0 only when the Terrain Rendering Method draws into framebuffer objects
// that the driver lacks.
int menu_render_method_available(void);
