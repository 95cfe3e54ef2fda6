// How the list pages are laid out: registered with the menus at start-up.
#pragma once

void menu_list_draw_install(void);
