// The start-up check of the standard collision shapes: a race server only
// takes riders whose bikes collide the way its own do.
#pragma once

// Digests the seven standard shape files and sets standard_shapes_ok
// (net/net.h) to whether they are the ones the game ships.
void net_check_standard_shapes(void);
// The same check against any expected digest (40 hex digits); tests only.
int standard_shapes_match(const char *expected_hex);
