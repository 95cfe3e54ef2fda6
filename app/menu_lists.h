// The menu's list pages (demos to play, points series), registered with
// the menus at start-up.
#pragma once

void menu_lists_install(void);
