// Reading, caching and the detail variants of ZM models.
#include "gfx/model.h"

#include <GL/gl.h>
#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/alloc.h"
#include "core/console.h"
#include "core/fs.h"
#include "core/fs_scanf.h"
#include "core/vec.h"
#include "gfx/model_draw.h"
#include "gfx/settings.h"
#include "gfx/shaders.h"
#include "gfx/texture.h"
#include "platform/vorl_array.h"
#include "platform/vorl_log.h"

// Turns model files into chains of meshes and keeps the ones loaded by name in a cache. On a cache
// miss model_load has model_read parse the file, and a mesh gets its block, its arrays, its
// tangents and its display list before it joins the chain. The detail variants are read the same
// way but hang off the cached model instead of becoming entries. A load stamps its entry with
// model_generation and models_purge frees entries with an outdated stamp, so wanted models must be
// loaded again between raising the counter and purging.
int model_generation = 0;

namespace {

// Counts beyond these are no model anyone made; they would only turn a bad
// file into a huge allocation.
constexpr int kMaxVertices = 1 << 20;
// Together with the vertex limit this also keeps index arithmetic within int: 3 * 2^21 is 6291456.
constexpr int kMaxTriangles = 1 << 21;
// 2^-20: below it a triangle's texture mapping is degenerate.
constexpr float kTangentEpsilon = 9.5367431640625e-07f;
// Must agree with the width in the "%1023s" that fills the word buffer; the buffer has one more
// byte for the terminator.
constexpr int kWordMax = 1023;

// Owns its models. An entry is the first mesh of a model, and no two entries differ only in case,
// because model_load takes such a name for a hit.
GrowableArray models;  // of ModelMesh *

struct MeshHeader {
  float mode, alpha, red, green, blue;
  int vertices, triangles;
};

// Hands out the next count elements and moves the cursor past them. Nothing checks the end of the
// block, so the calls in mesh_alloc must add up to the size it computed.
template <typename T>
T *carve(uint8_t **at, size_t count) {
  T *p = (T *)*at;
  *at += sizeof(T) * count;
  return p;
}

// Expects counts that passed counts_ok. The block comes back zeroed apart from the fields set
// here, so links, display list and generation start at 0, and a single free releases record,
// arrays and name together.
ModelMesh *mesh_alloc(const char *name, const MeshHeader &h, int bones) {
  size_t v = (size_t)h.vertices, t = (size_t)h.triangles;
  // With bones the positions, normals and tangents are stored twice, first the drawn pose and then
  // the rest pose that model_skin_mesh starts from.
  size_t halves = bones > 0 ? 2 : 1;
  // Three doubled arrays of 3 floats, one of 2 floats and the indexes. For 4 vertices, 2 triangles
  // and no bones that is 36 + 8 floats and 6 ints.
  size_t bytes = sizeof(ModelMesh) + sizeof(float) * (3 * v * halves * 3 + 2 * v) + sizeof(int) * 3 * t;
  if (bones > 0) bytes += (sizeof(float) + sizeof(int)) * 4 * v;
  bytes += strlen(name) + 1;
  ModelMesh *m = (ModelMesh *)xmalloc(bytes);
  memset(m, 0, bytes);
  uint8_t *at = (uint8_t *)(m + 1);
  m->positions = carve<float>(&at, 3 * v * halves);
  m->normals = carve<float>(&at, 3 * v * halves);
  m->tangents = carve<float>(&at, 3 * v * halves);
  m->tex_coords = carve<float>(&at, 2 * v);
  if (bones > 0) {
    m->weights = carve<float>(&at, 4 * v);
    m->bone_indexes = carve<int>(&at, 4 * v);
  }
  m->triangles = carve<int>(&at, 3 * t);
  // The name comes last because characters need no alignment; placed earlier it could misalign the
  // float and int arrays.
  m->name = (char *)at;
  strcpy(m->name, name);
  m->vertex_count = h.vertices;
  m->triangle_count = h.triangles;
  m->bone_count = bones;
  m->mode = h.mode;
  m->colour[0] = h.red;
  m->colour[1] = h.green;
  m->colour[2] = h.blue;
  // The file's alpha counts only for negative modes, where the reflection pass scales the colour
  // by it. Lit meshes get 1.
  m->colour[3] = h.mode < 0 ? h.alpha : 1;
  m->has_env = h.mode == MODEL_MODE_ENV;
  return m;
}

// The four heaviest influences of a vertex, the lightest slot giving way to
// each new one; normalised to a sum of 1.
void take_weights(ModelMesh *m, int vertex, const float *bone_weights, int bones, bool *warned) {
  float *w = m->weights + 4 * vertex;
  int *index = m->bone_indexes + 4 * vertex;
  for (int b = 0; b < bones; b++) {
    // Written as a negation so that a NaN weight is skipped along with zero and negative ones.
    if (!(bone_weights[b] > 0)) continue;
    int slot = 0;
    // Empty slots hold 0 and so are the lightest, which means they fill up first. On a tie the
    // lower slot is taken.
    for (int s = 1; s < 4; s++) {
      if (w[s] < w[slot]) slot = s;
    }
    if (w[slot] != 0 && !*warned) {
      console_messagef("Warning: vertex with more than 4 bone influences in '%.900s'", m->name);
      *warned = true;
    }
    w[slot] = bone_weights[b];
    index[slot] = b;
  }
  float sum = w[0] + w[1] + w[2] + w[3];
  // Weights 2, 1, 1 become 0.5, 0.25, 0.25, 0. A vertex without any positive weight gets four
  // quarters, all on index 0 from the zeroed block, and so follows bone 0 completely.
  for (int s = 0; s < 4; s++) w[s] = sum != 0 ? w[s] / sum : 0.25f;
}

// Reads one mesh after its header; NULL when a value is missing or an index
// points outside the mesh.
ModelMesh *read_mesh_body(FileStream *s, const char *name, const MeshHeader &h, int bones) {
  ModelMesh *m = mesh_alloc(name, h, bones);
  int v = h.vertices;
  // Large enough only because read_model_stream refuses files with more than MODEL_MAX_BONES bones
  // before coming here.
  float bone_weights[MODEL_MAX_BONES];
  bool warned = false;
  for (int i = 0; i < v; i++) {
    float *p = m->positions + 3 * i, *n = m->normals + 3 * i, *t = m->tex_coords + 2 * i;
    if (fs_scanf(s, "%f %f %f %f %f %f %f %f", &p[0], &p[1], &p[2], &n[0], &n[1], &n[2], &t[0], &t[1]) != 8) {
      // A plain free is enough at this stage, since the display list is compiled by the caller
      // after a successful read.
      free(m);
      return nullptr;
    }
    t[1] = 1 - t[1];
    if (bones == 0) continue;
    // Keeps the rest pose in the second half. Until the mesh is first skinned both halves are
    // equal, which model_compute_tangents relies on.
    memcpy(m->positions + 3 * (v + i), p, sizeof(float) * 3);
    memcpy(m->normals + 3 * (v + i), n, sizeof(float) * 3);
    for (int b = 0; b < bones; b++) {
      if (fs_scanf(s, "%f", &bone_weights[b]) != 1) {
        free(m);
        return nullptr;
      }
    }
    take_weights(m, i, bone_weights, bones, &warned);
  }
  for (int i = 0; i < 3 * h.triangles; i++) {
    // The range check has to come before the tangents are computed, as they and the drawing code
    // index the vertex arrays with these values unchecked.
    if (fs_scanf(s, "%d", &m->triangles[i]) != 1 || m->triangles[i] < 0 || m->triangles[i] >= v) {
      free(m);
      return nullptr;
    }
  }
  model_compute_tangents(m);
  return m;
}

bool counts_ok(const MeshHeader &h) {
  return h.vertices >= 0 && h.vertices <= kMaxVertices && h.triangles >= 0 && h.triangles <= kMaxTriangles;
}

// Skips white space and tells whether the file starts with the "ZM" header.
bool has_zm_header(FileStream *s) {
  int c;
  while ((c = fs_peekc(s)) != -1 && isspace(c)) fs_getc(s);
  // The letter is only peeked at, so the "ZM%d" scan can still consume it and test the M. The
  // other form starts directly with its two counts.
  return c == 'Z';
}

ModelMesh *read_model_stream(FileStream *s, const char *name) {
  if (!has_zm_header(s)) {
    // The headerless form has a single mesh and no material, so it gets shininess 32 and opaque
    // white.
    MeshHeader h = {32, 1, 1, 1, 1, 0, 0};
    if (fs_scanf(s, "%d %d", &h.vertices, &h.triangles) != 2 || !counts_ok(h)) return nullptr;
    ModelMesh *m = read_mesh_body(s, name, h, 0);
    if (m) model_compile_list(m, true);
    return m;
  }
  int version = 0, bones = 0;
  if (fs_scanf(s, "ZM%d", &version) != 1 || (version != 1 && version != 2)) return nullptr;
  if (version == 2) {
    char word[kWordMax + 1];
    // The word after the bone count has to be present but is not used.
    if (fs_scanf(s, "%d %1023s", &bones, word) != 2) return nullptr;
    if (bones < 0 || bones > MODEL_MAX_BONES) {
      console_messagef("Too many bones (%d) in '%.900s'", bones, name);
      return nullptr;
    }
  }
  // tail points at the link to fill next, first the head and later the last mesh's next, so meshes
  // keep file order without a special case for the first.
  ModelMesh *first = nullptr, **tail = &first;
  MeshHeader h;
  while (fs_scanf(s, "%f %f %f %f %f %d %d", &h.mode, &h.alpha, &h.red, &h.green, &h.blue, &h.vertices, &h.triangles) ==
         7) {
    // A bad mesh ends the reading but keeps those before it. Only when the first one fails is the
    // result NULL.
    if (!counts_ok(h)) break;
    ModelMesh *m = read_mesh_body(s, name, h, bones);
    if (!m) break;
    model_compile_list(m, false);
    if (first && m->has_env) first->has_env = 1;
    *tail = m;
    tail = &m->next;
  }
  return first;
}

bool ends_with(const char *text, const char *suffix) {
  // Comparing the lengths first keeps text + n - k from pointing before the start of a short text.
  size_t n = strlen(text), k = strlen(suffix);
  return n >= k && strcmp(text + n - k, suffix) == 0;
}

// Variants listed beside an "@" model: "<stem>_lod<number>.zm", at their
// distance 2^number, kept in ascending order.
void attach_variants(ModelMesh *model, const char *name) {
  if (name[0] != '@') return;
  const char *stem = name + 1;
  const char *dot = strrchr(stem, '.');
  if (!dot) return;
  size_t stem_length = (size_t)(dot - stem);
  const char *const *names = fs_list_names();
  for (int i = 0; names && names[i]; i++) {
    const char *listed = names[i];
    // For "@tree.zm" the stem is "tree", so "tree_lod3.zm.gz" passes: its number is 3 and its
    // distance 2^3 = 8.
    if (strncmp(listed, stem, stem_length) != 0 || strncmp(listed + stem_length, "_lod", 4) != 0) continue;
    if (!ends_with(listed, ".zm") && !ends_with(listed, ".zm.gz")) continue;
    const char *number = listed + stem_length + 4;
    char *end;
    double level = strtod(number, &end);
    // No digits after "_lod" leave end at number. The finite test is needed because strtod also
    // accepts words such as "inf" and "nan".
    if (end == number || !std::isfinite(level)) continue;
    size_t length = strlen(listed);
    if (ends_with(listed, ".gz")) length -= 3;
    // Two extra bytes, for the leading "@" and the terminator.
    char *variant_name = (char *)xmalloc(length + 2);
    variant_name[0] = '@';
    memcpy(variant_name + 1, listed, length);
    variant_name[length + 1] = 0;
    // model_read and not model_load: the variant stays out of the cache, belongs to this model
    // alone and does not look for variants of its own.
    ModelMesh *variant = model_read(variant_name);
    free(variant_name);
    if (!variant) continue;
    variant->lod_distance = (float)pow(2.0, level);
    // Walks to the first variant that is not nearer and inserts before it. model_choose_variant
    // stops at the first one out of range, so it depends on this order.
    ModelMesh **at = &model->next_lod;
    while (*at && (*at)->lod_distance < variant->lod_distance) at = &(*at)->next_lod;
    variant->next_lod = *at;
    *at = variant;
  }
}

// Rest positions: the second half with bones, which skinning never writes.
float chain_reach(const ModelMesh *first) {
  float farthest = 0;
  for (const ModelMesh *m = first; m; m = m->next) {
    const float *rest = m->positions + (m->bone_count > 0 ? 3 * m->vertex_count : 0);
    for (int i = 0; i < m->vertex_count; i++) farthest = fmaxf(farthest, length3(rest + 3 * i));
  }
  return farthest;
}

void free_chain(ModelMesh *mesh) {
  while (mesh) {
    // The link is read before the free because it lies inside the freed block. Variants are left
    // to model_free.
    ModelMesh *next = mesh->next;
    if (mesh->display_list && texture_gl_ready()) glDeleteLists(mesh->display_list, 1);
    free(mesh);
    mesh = next;
  }
}

}  // namespace

// Sums a tangent per triangle into its three corners and normalises the sums. It reads the drawn
// half and overwrites the rest tangents, so a skinned mesh must still be in its rest pose.
void model_compute_tangents(ModelMesh *m) {
  int v = m->vertex_count;
  memset(m->tangents, 0, sizeof(float) * 3 * (size_t)v);
  for (int i = 0; i < m->triangle_count; i++) {
    const int *tri = m->triangles + 3 * i;
    const float *p0 = m->positions + 3 * tri[0], *p1 = m->positions + 3 * tri[1], *p2 = m->positions + 3 * tri[2];
    const float *t0 = m->tex_coords + 2 * tri[0], *t1 = m->tex_coords + 2 * tri[1], *t2 = m->tex_coords + 2 * tri[2];
    float e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    float e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    float du1 = t1[0] - t0[0], dv1 = t1[1] - t0[1], du2 = t2[0] - t0[0], dv2 = t2[1] - t0[1];
    float det = du1 * dv2 - du2 * dv1;
    float tangent[3];
    // Solves e1 = du1 T + dv1 B and e2 = du2 T + dv2 B for T and B. With e1 = (1,0,0), e2 =
    // (0,1,0) and texture steps (1,0) and (0,1), det is 1 and T is (1,0,0).
    if (fabsf(det) >= kTangentEpsilon) {
      float b[3];
      for (int k = 0; k < 3; k++) {
        tangent[k] = (e1[k] * dv2 - e2[k] * dv1) / det;
        b[k] = (e2[k] * du1 - e1[k] * du2) / det;
      }
      float tb[3], face[3];
      cross3(tb, tangent, b);
      cross3(face, e1, e2);
      // A mirrored mapping turns T x B against the face. With du1 = -1 in the example above T
      // comes out as (-1,0,0) and is flipped back to (1,0,0).
      if (!(dot3(tb, face) > 0)) {
        for (float &c : tangent) c = -c;
      }
    } else {
      // Without a usable mapping the longer edge gives the direction, scaled to length
      // kTangentEpsilon so that properly mapped neighbours outweigh it. If both edges are zero the
      // x axis stands in.
      float l1 = dot3(e1, e1), l2 = dot3(e2, e2);
      const float *longer = l1 > l2 ? e1 : e2;
      float l = l1 > l2 ? l1 : l2;
      if (l > 0) {
        float scale = kTangentEpsilon / sqrtf(l);
        for (int k = 0; k < 3; k++) tangent[k] = longer[k] * scale;
      } else {
        tangent[0] = kTangentEpsilon;
        tangent[1] = tangent[2] = 0;
      }
    }
    for (int c = 0; c < 3; c++) {
      float *t = m->tangents + 3 * tri[c];
      for (int k = 0; k < 3; k++) t[k] += tangent[k];
    }
  }
  for (int i = 0; i < v; i++) normalise3(m->tangents + 3 * i);
  if (m->bone_count > 0) memcpy(m->tangents + 3 * v, m->tangents, sizeof(float) * 3 * (size_t)v);
}

ModelMesh *model_read(const char *name) {
  FileStream *s = name ? fs_open(name, "rb") : nullptr;
  if (!s) return nullptr;
  ModelMesh *model = read_model_stream(s, name);
  fs_close(s);
  if (model) model->reach = chain_reach(model);
  return model;
}

void model_free(ModelMesh *model) {
  while (model) {
    ModelMesh *next_lod = model->next_lod;
    free_chain(model);
    model = next_lod;
  }
}

ModelMesh *model_load(const char *name) {
  if (!name) return nullptr;
  ModelMesh **entries = vorl_array_items<ModelMesh *>(&models);
  for (int i = 0; i < models.count; i++) {
    bool exact = strcmp(entries[i]->name, name) == 0;
    // A name that differs only in case is a hit too, with a warning, so the same model is not
    // loaded twice.
    if (!exact && strcasecmp(entries[i]->name, name) != 0) continue;
    if (!exact) console_messagef("Warning: case mismatch on '%.900s'", name);
    // Renewing the stamp on a hit is what saves a model still in use from the next models_purge.
    entries[i]->generation = model_generation;
    return entries[i];
  }
  ModelMesh *model = model_read(name);
  if (!model) return nullptr;
  model->next_lod = nullptr;
  model->lod_distance = 0;
  model->generation = model_generation;
  if (!models.data) vorl_array_create(&models, (int)sizeof(ModelMesh *), 16);
  vorl_array_push(&models, &model);
  attach_variants(model, name);
  // Culling uses the model's own reach whichever variant is drawn, so it must cover the largest of
  // them.
  for (const ModelMesh *variant = model->next_lod; variant; variant = variant->next_lod) {
    model->reach = fmaxf(model->reach, variant->reach);
  }
  return model;
}

// Pointers that model_load returned for a dropped model are dead afterwards. Entries stamped 0
// stay whatever the current generation is.
void models_purge(void) {
  ModelMesh **m = vorl_array_items<ModelMesh *>(&models);
  // Going backwards, a removal shifts only entries already looked at. Removing index 2 of 5 moves
  // the last two pointers down by one.
  for (int i = models.count - 1; i >= 0; i--) {
    if (m[i]->generation == 0 || m[i]->generation == model_generation) continue;
    if (verbose) console_messagef("deleting model %.900s", m[i]->name);
    model_free(m[i]);
    memmove(m + i, m + i + 1, sizeof *m * (size_t)(models.count - i - 1));
    models.count--;
  }
}

const char *model_name(const ModelMesh *model) { return model ? model->name : nullptr; }

// Writes this mesh alone, without the rest of its chain. The first vertex_count positions and
// normals are used, so a skinned mesh appears in its current pose.
void model_write_pov_mesh2(const ModelMesh *mesh, FileStream *s) {
  int v = mesh->vertex_count, t = mesh->triangle_count;
  auto vectors = [&](const char *title, const float *data) {
    fs_printf(s, "\t%s {\n\t\t%d\n", title, v);
    for (int i = 0; i < v; i++) {
      const float *p = data + 3 * i;
      // Items are separated by commas, with none after the last.
      fs_printf(s, "\t\t<%f,%f,%f>%s\n", p[0], p[1], p[2], i + 1 < v ? "," : "");
    }
    fs_puts(s, "\t}\n");
  };
  fs_puts(s, "mesh2 {\n");
  vectors("vertex_vectors", mesh->positions);
  vectors("normal_vectors", mesh->normals);
  fs_printf(s, "\tuv_vectors {\n\t\t%d\n", v);
  for (int i = 0; i < v; i++) {
    const float *uv = mesh->tex_coords + 2 * i;
    fs_printf(s, "\t\t<%f,%f>%s\n", uv[0], uv[1], i + 1 < v ? "," : "");
  }
  fs_puts(s, "\t}\n");
  fs_printf(s, "\tface_indices {\n\t\t%d\n", t);
  for (int i = 0; i < t; i++) {
    const int *tri = mesh->triangles + 3 * i;
    fs_printf(s, "\t\t<%d,%d,%d>%s\n", tri[0], tri[1], tri[2], i + 1 < t ? "," : "");
  }
  fs_puts(s, "\t}\n}\n");
}

void models_reset_for_tests(void) {
  ModelMesh **m = vorl_array_items<ModelMesh *>(&models);
  for (int i = 0; i < models.count; i++) model_free(m[i]);
  vorl_array_free(&models);
  model_generation = 0;
}
