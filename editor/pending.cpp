// Bodies of the editor operations not yet built: each does nothing, so the
// editor view stays inert where its tool is missing.
#include "editor/editor.h"

// -- control
void editor_init(void *, Terrain *) {}
void editor_free(void) {}
int editor_key(int, int) { return 0; }
void editor_step(void) {}
void editor_widget_action(int) {}
void editor_take_snapshot(void) {}
void editor_undo(void) {}
