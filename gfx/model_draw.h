// What model reading asks of the drawing side: tangents, and the display
// list a mesh that never changes on the processor is compiled into.
#pragma once

struct ModelMesh;

void model_compute_tangents(ModelMesh *mesh);
// Compiles the mesh's display list (with a current context) when it is never
// rewritten on the processor, or always when asked.
void model_compile_list(ModelMesh *mesh, bool always);
