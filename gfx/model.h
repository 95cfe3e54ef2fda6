// ZM models: loaded once per name and drawn by the renderers.
#pragma once

struct ModelMesh;

// The cached model of that name, or NULL when it cannot be loaded.
ModelMesh *model_load(const char *name);

// Raised by a session start that reloads the track; models_purge drops the
// cached models of older generations.
extern int model_generation;
void models_purge(void);
// The name a model was loaded under.
const char *model_name(const ModelMesh *model);
