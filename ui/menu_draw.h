// The open menu page drawn over the frame: its title and a column of its
// items, the focused one marked, each item's rect stored for the pointer.
#pragma once

void menu_draw(void);
