// The opacity every model pass gives its material: 1, or a ghost's fade
// while it is drawn.
#pragma once

extern float model_alpha;
