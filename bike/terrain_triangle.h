// How deep a tyre (a torus) or a sphere reaches into one terrain triangle,
// with the contact point and the direction that separates the two. Single
// precision throughout: these run for every triangle under every wheel and
// sphere every step.
//
// Triangles are three vertices wound so that (V1 - V0) x (V2 - V0) points up.
// Normals written point out of the ground toward the tyre or sphere. A depth
// above 0 means contact.
#pragma once

// The point of the circle (centre, axis of any non-zero length, radius)
// nearest to point.
void geom_closest_point_on_circle(float out[3], const float centre[3], const float axis[3], float radius,
                                  const float point[3]);
// Unsigned distance of point from the plane (plane normal of any length).
float geom_point_plane_distance(const float plane_point[3], const float plane_normal[3], const float point[3]);
// 1 and the crossing of the line with the plane; 0 and out = line_point when
// the line runs parallel to it.
int geom_line_plane_intersect(float out[3], const float line_point[3], const float line_direction[3],
                              const float plane_point[3], const float plane_normal[3]);
// point := nearest circle point to point, minus direction * amount.
void geom_circle_point_offset(float point[3], const float direction[3], const float centre[3], const float axis[3],
                              float radius, float amount);

// Distance between the circle and the triangle (normal N unnormalised).
float collide_circle_triangle_distance(float point[3], float normal[3], const float centre[3], const float axis[3],
                                       float ring_radius, float tube_radius, const float triangle[3][3],
                                       const float triangle_normal[3]);
// Tyre depth: ring centre, axis, ring radius R, tube radius r.
float collide_wheel_triangle(float point[3], float normal[3], const float centre[3], const float axis[3],
                             float ring_radius, float tube_radius, const float triangle[3][3]);
// The same depth where it is over deepest (0 or more); elsewhere some depth
// no greater, with point and normal undefined. The deepest-contact search
// calls it: the circle distance leaves out the edges that cannot beat
// deepest.
float collide_wheel_triangle_beyond(float point[3], float normal[3], const float centre[3], const float axis[3],
                                    float ring_radius, float tube_radius, float deepest, const float triangle[3][3]);
// The same without the circle-distance fall-back (0 there, nothing written).
float collide_wheel_triangle_simple(float point[3], float normal[3], const float centre[3], const float axis[3],
                                    float ring_radius, float tube_radius, const float triangle[3][3]);
// 1 when the tyre provably reaches no deeper than deepest (0 or more) into
// the triangle, so collide_wheel_triangle and its simple form would find no
// contact there deeper than one already found; a cheap test run before them
// on the many triangles near a wheel.
int collide_wheel_triangle_out_of_reach(const float centre[3], const float axis[3], float ring_radius,
                                        float tube_radius, float deepest, const float triangle[3][3]);
// Sphere depth.
float collide_sphere_triangle(float point[3], float normal[3], const float centre[3], float radius,
                              const float triangle[3][3]);
// 1 when the sphere provably reaches no deeper than 0 into the triangle.
int collide_sphere_triangle_out_of_reach(const float centre[3], float radius, const float triangle[3][3]);
