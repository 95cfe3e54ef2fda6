#include "gfx/model.h"

// Models are only ever drawn; until the loader exists, every load fails and
// the bikes are simulated without their looks.
ModelMesh *model_load(const char *) { return nullptr; }

int model_generation = 0;
void models_purge(void) {}
const char *model_name(const ModelMesh *) { return nullptr; }
