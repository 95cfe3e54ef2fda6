// The catch fence along the field's four sides, where the wall that stops
// every bike stands: without it the field ends in empty sky.
#pragma once

// Drawn after the opaque world and before the billboards: its net is
// see-through.
void render_draw_field_fence(void);
