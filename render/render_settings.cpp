/*
 * Defines the shared drawing settings and their starting values, matched by order.
 */
#include "render/render_settings.h"

RenderSettings render_settings = {90, 0, 0, 0, 40, 1, 100, 8, 0, 10, 5, 0};
