// What the editor's controller files share among themselves: the undo ring's
// storage, the mode switch and the hover tracking.
#pragma once

#include "editor/editor.h"

// Slots for the current terrain's heights and maps; out of memory is fatal.
void editor_undo_ring_create(void);
// Frees every slot and clears its pointers; nothing is left to free twice.
void editor_undo_ring_free(void);
// A mode button or digit key: a snapshot only when the mode really changes,
// so repeating the current mode leaves the ring alone.
void editor_select_mode(int mode);
// The panel widget under the pointer, looked up again only when the pointer
// moved since the last event or step.
void editor_refresh_hover(void);
// Forgets the pointer position, so the next event or step looks again.
void editor_forget_hover(void);

// What a left button held on the map does in each mode, and how often: every
// period-th step counted from the press step, or every step for period 0.
struct EditorHeldAction {
  void (*action)(void);
  int period;
};
extern EditorHeldAction editor_held_actions[EDITOR_MODE_COUNT];
