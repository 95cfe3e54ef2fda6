/*
 * Default light, in place until other values overwrite it; sun_vector is not unit length.
 */
#include "terrain/track_lighting.h"

TrackLighting track_lighting = {
    {1, 1, 1}, {1, 1, 1}, {0.5f, 0.5f, 0.5f}, {0.2f, 0.2f, 0.2f}, 0.25f, 5000.0f, 0,
};
