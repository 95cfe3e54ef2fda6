// How opaque each rider is drawn: ghosts and demo riders fade out near the
// player offline, and stale or unfairly placed remote riders vanish online.
#pragma once

// One value per slot, 1 opaque .. 0 invisible.
void render_rider_fades(float fade[160]);
// The fade of a ghost at distance from the player's bike; a fade distance
// of 0 leaves it opaque.
float render_ghost_fade(float distance, float fade_distance);
