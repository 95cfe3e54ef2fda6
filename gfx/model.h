// ZM models: triangle meshes with a material each, optionally weighted to up
// to four bones per vertex, loaded once per name and drawn by the renderers.
#pragma once

struct FileStream;

constexpr float MODEL_MODE_ENV = -1;       // environment-mapped: drawn by the reflection pass
constexpr float MODEL_MODE_SELF_LIT = -2;  // lit by its own colour
enum { MODEL_MAX_BONES = 10 };

// One allocation per mesh holds the record, its arrays and its name; a model
// is its first mesh with the others chained behind it.
struct ModelMesh {
  char *name;
  ModelMesh *next;
  int generation;             // first mesh only
  int has_env;                // mode -1; on the first mesh: any mesh of the model
  unsigned int display_list;  // 0 when none
  int vertex_count;
  int triangle_count;
  int bone_count;  // declared by the file; 0 for version 1 and the legacy form
  float colour[4];
  float mode;           // 0 or above: lit with that shininess; -1 env; -2 self-lit
  float *positions;     // V x 3; with bones 2V x 3: posed, then rest
  float *normals;       // as positions
  float *tangents;      // as positions
  float *tex_coords;    // V x 2, v already turned to 1 - v
  float *weights;       // V x 4, NULL without bones
  int *bone_indexes;    // V x 4, NULL without bones
  int *triangles;       // T x 3
  float lod_distance;   // first mesh of a variant; 0 for the model itself
  ModelMesh *next_lod;  // in ascending distance
  // The farthest rest vertex from the origin over every mesh of the chain;
  // a cached model's own covers its variants too. Views cull by it.
  float reach;
};

// The cached model of that name, or NULL when it cannot be read. "@" names
// get the "_lodN" variants listed beside them.
ModelMesh *model_load(const char *name);
// Reads a model file without caching it; NULL when its first mesh fails.
ModelMesh *model_read(const char *name);
void model_free(ModelMesh *model);

// Raised by a session start that reloads the track; models_purge drops the
// cached models of older generations.
extern int model_generation;
void models_purge(void);
// The name a model was loaded under.
const char *model_name(const ModelMesh *model);

// Render statistics, grown by every mesh drawn.
extern int model_vertices_drawn;
extern int model_triangles_drawn;

// The variant drawn at the distance from the camera's position.
const ModelMesh *model_choose_variant(const ModelMesh *model, const float position[3], const float camera[3]);

// The lit and reflection passes. Eye and position in feet; rotation is nine
// floats whose columns (m0 m1 m2, m3 m4 m5, m6 m7 m8) are the model's axes.
// Bones: centres and translations 3 floats each, rotations 9 each.
void model_draw(const ModelMesh *model, const float eye[3], const float position[3], const float rotation[9]);
void model_draw_skinned(const ModelMesh *model, const float eye[3], const float position[3], const float rotation[9],
                        const float *bone_c, const float *bone_t, const float *bone_r, int nbones);
void model_draw_env(const ModelMesh *model, const float eye[3], const float position[3], const float rotation[9]);
void model_draw_env_skinned(const ModelMesh *model, const float eye[3], const float position[3],
                            const float rotation[9], const float *bone_c, const float *bone_t, const float *bone_r,
                            int nbones);
// 1 when reflections are on and the model has an env-mapped mesh.
int model_has_reflection_pass(const ModelMesh *model);
void model_mesh_draw_wireframe(const ModelMesh *mesh);

// Poses a skinned mesh's drawn half from its rest half (the processor's form
// of what the programs do on the card).
void model_skin_mesh(ModelMesh *mesh, const float *bone_c, const float *bone_t, const float *bone_r);
// Writes the env-mapped texture coordinates of the reflection pass.
void model_reflection_coords(ModelMesh *mesh, const float eye[3], const float position[3], const float rotation[9]);

// The lighting a self-lit mesh restores after itself: the track's.
void model_set_scene_ambient(const float global_ambient[3], const float ambient[3]);

// One mesh as a POV-Ray "mesh2" block.
void model_write_pov_mesh2(const ModelMesh *mesh, FileStream *stream);

// Forgets every cached model; tests only.
void models_reset_for_tests(void);
