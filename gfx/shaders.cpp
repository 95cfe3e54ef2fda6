#include "gfx/shaders.h"

int shaders_active;
