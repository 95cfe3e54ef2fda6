// The track's billboards: listed in front of the eye, radix-sorted farthest
// first, regrouped by texture where no overlap forbids it, and drawn in
// batches that share a texture.
#pragma once

#include <cstdint>

struct Billboard;

// The sort key of a projected distance along the view's back vector.
uint32_t billboard_depth_key(float s);
// Sets the keys and lists the billboards in front of the eye into list;
// returns how many.
int billboards_list(Billboard *billboards, int count, const float eye[3], const float back[3], int *list);
// Ascending by key; other is scratch of the same length. The result ends in
// list.
void billboards_radix_sort(int *list, int *other, int n, const Billboard *billboards);
// Pulls a later billboard of the same texture (within lookahead places) up
// behind one that has it, unless it overlaps one it would jump.
void billboards_group(int *list, int n, const Billboard *billboards, int lookahead, const float right[3],
                      const float eye[3]);
// The billboard pass of the world renderer.
void render_draw_billboards(const float eye[3], const float rotation[9]);
