/*
 * Holds the shared opacity that the statue materials read, opaque at start.
 */
#include "render/model_alpha.h"

float model_alpha = 1;
