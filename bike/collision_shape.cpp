/*
 * Parses sphere lists from text into single heap blocks, keeps them in one shared array searched
 * by name, and gives each body a copy to move about. shape_load returns the cached block or reads
 * and stores a new one; shape_instance_new duplicates that block and remembers it as master.
 * shape_pose then reads the master's centres and writes the copy's, so the master must stay alive
 * and unmoved for as long as a copy is posed.
 */
#include "bike/collision_shape.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/alloc.h"
#include "core/console.h"
#include "core/fs.h"
#include "core/fs_scanf.h"
#include "platform/vorl_array.h"

namespace {

GrowableArray shape_cache;
bool shape_cache_made;

const CollisionShape *cache_find(const char *name) {
  CollisionShape **items = vorl_array_items<CollisionShape *>(&shape_cache);
  for (int i = 0; i < shape_cache.count; i++)
    if (strcmp(items[i]->name, name) == 0) return items[i];
  return nullptr;
}

// A ShapeSphere is seven floats, 28 bytes, so 3 spheres and a 5-letter name need the header plus
// 84 + 6 bytes, the last one for the terminator.
size_t shape_block_size(int sphere_count, size_t name_length) {
  return sizeof(CollisionShape) + (size_t)sphere_count * sizeof(ShapeSphere) + name_length + 1;
}

// Header, then the spheres, then the name, in one block.
void point_into_block(CollisionShape *shape, size_t name_length) {
  shape->spheres = reinterpret_cast<ShapeSphere *>(shape + 1);
  char *name = reinterpret_cast<char *>(shape->spheres + shape->sphere_count);
  // Only the terminator is written here; the name's letters must be copied in by the caller,
  // before or after.
  name[name_length] = 0;
  shape->name = name;
}

CollisionShape *read_shape(FileStream *stream, const char *name) {
  int count = 0;
  if (fs_scanf(stream, "%d", &count) != 1) return nullptr;
  // Checked before the size is computed, which keeps the allocation bounded. Zero passes and gives
  // an empty shape with bounding radius 0.
  if (count < 0 || count > SHAPE_MAX_SPHERES) {
    console_messagef("Bad sphere count in shape '%s'", name);
    return nullptr;
  }
  size_t name_length = strlen(name);
  CollisionShape *shape = static_cast<CollisionShape *>(xmalloc(shape_block_size(count, name_length)));
  // The count must be set before point_into_block, which uses it to find where the name starts.
  shape->sphere_count = count;
  shape->master = nullptr;
  shape->posed = 0;
  point_into_block(shape, name_length);
  memcpy(const_cast<char *>(shape->name), name, name_length);
  float bound = 0;
  for (int i = 0; i < count; i++) {
    ShapeSphere *s = &shape->spheres[i];
    if (fs_scanf(stream, "%f %f %f", &s->centre[0], &s->centre[1], &s->centre[2]) != 3 ||
        fs_scanf(stream, "%f %f %f %f", &s->radius, &s->friction, &s->stiffness, &s->damping) != 4) {
      console_messagef("Bad sphere %d in shape '%s'", i, name);
      free(shape);
      return nullptr;
    }
    const float values[7] = {s->centre[0], s->centre[1], s->centre[2], s->radius,
                             s->friction,  s->stiffness, s->damping};
    // One NaN or infinity rejects the whole shape; a NaN reach would fail the comparison below and
    // silently drop out of the bound.
    for (float v : values)
      if (!std::isfinite(v)) {
        console_messagef("Bad sphere %d in shape '%s'", i, name);
        free(shape);
        return nullptr;
      }
    // Farthest point of the sphere from the shape's origin: centre (3, 4, 0) with radius 1 reaches
    // 6. Rotation about the origin leaves it unchanged, so posing never recomputes it.
    float reach = sqrtf(s->centre[0] * s->centre[0] + s->centre[1] * s->centre[1] + s->centre[2] * s->centre[2]) +
                  s->radius;
    if (reach > bound) bound = reach;
  }
  shape->bounding_radius = bound;
  return shape;
}

}  // namespace

const CollisionShape *shape_load(const char *name) {
  if (!shape_cache_made) {
    if (!vorl_array_create(&shape_cache, sizeof(CollisionShape *), 16)) return nullptr;
    shape_cache_made = true;
  }
  if (const CollisionShape *cached = cache_find(name)) return cached;
  FileStream *stream = fs_open(name, "rb");
  if (!stream) return nullptr;
  CollisionShape *shape = read_shape(stream, name);
  fs_close(stream);
  // Failures are not remembered, so the next call for this name tries the file again.
  if (!shape) return nullptr;
  // A cache that cannot grow still lends the shape out, uncached.
  vorl_array_push(&shape_cache, &shape);
  return shape;
}

CollisionShape *shape_instance_new(const char *name) {
  const CollisionShape *master = shape_load(name);
  if (!master) return nullptr;
  size_t name_length = strlen(master->name);
  size_t size = shape_block_size(master->sphere_count, name_length);
  CollisionShape *copy = static_cast<CollisionShape *>(xmalloc(size));
  memcpy(copy, master, size);
  // The copied pointers still lead into the master's block; without this, posing the copy would
  // overwrite the master's centres.
  point_into_block(copy, name_length);
  copy->master = master;
  copy->posed = 0;
  return copy;
}

const char *shape_name(const CollisionShape *shape) { return shape->name; }

float shape_bounding_radius(const CollisionShape *shape) { return shape->bounding_radius; }

void shape_pose(CollisionShape *shape, const float pos[3], const float rot[9]) {
  const CollisionShape *master = shape->master ? shape->master : shape;
  if (master == shape) return;  // a cached shape keeps its own frame
  if (shape->posed && memcmp(shape->posed_pos, pos, sizeof shape->posed_pos) == 0 &&
      memcmp(shape->posed_rot, rot, sizeof shape->posed_rot) == 0)
    return;
  memcpy(shape->posed_pos, pos, sizeof shape->posed_pos);
  memcpy(shape->posed_rot, rot, sizeof shape->posed_rot);
  shape->posed = 1;
  // Starting from the master's centres each time keeps rounding errors from building up over many
  // poses.
  for (int i = 0; i < shape->sphere_count; i++) {
    const float *c = master->spheres[i].centre;
    float *out = shape->spheres[i].centre;
    for (int r = 0; r < 3; r++) out[r] = rot[r * 3] * c[0] + rot[r * 3 + 1] * c[1] + rot[r * 3 + 2] * c[2] + pos[r];
  }
}

void shape_cache_reset_for_tests(void) {
  if (!shape_cache_made) return;
  CollisionShape **items = vorl_array_items<CollisionShape *>(&shape_cache);
  // Private copies keep a pointer to these blocks, so none may be posed after this.
  for (int i = 0; i < shape_cache.count; i++) free(items[i]);
  vorl_array_free(&shape_cache);
  shape_cache_made = false;
}
