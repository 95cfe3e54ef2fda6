// The loaded track: its folder turned into the state that racing, drawing and
// the editor read (lighting, start gates, timing gates and the gate sequence,
// particle and track billboards, statues, flaggers, the map) and the digest
// that identifies the track to a race server.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/vorl_array.h"
#include "terrain/track_lighting.h"

struct CollisionShape;
struct ModelMesh;

enum {
  PARTICLE_BILLBOARDS = 2000,
  START_GATES_MAX = 160,
  TIMING_GATES_MAX = 256,
  GATE_LIST_MAX = 256,
  GATE_NO_SWITCH = 100000,
  LINE_SLOTS = 45,
  LENS_FLARE_ELEMENTS = 8,
};

// A camera-facing sprite standing on the ground: width is its height on
// screen, height the ratio of its breadth to that.
struct Billboard {
  float x, y, z;
  float width, y_offset, height;
  uint32_t sort_key;
  int texture;
  uint8_t r, g, b, a;
};

struct Statue {
  ModelMesh *model;
  CollisionShape *shape;  // private copy, owned here
  int texture, normal_map, specular_map;
  float x, y, z;
  float y_offset, angle;
  float rotation[9];
  float facing;  // non-zero: turned towards the camera, collides unrotated
  int last_contact_tick;
};

struct StartFlagger {
  int billboard;  // -1 when absent
  int textures[5];
  float from[3], to[3];
  float walk_time;
};

struct FinishFlagger {
  int billboard;
  int textures[4];  // normal, halfway lap, last lap, finished
};

struct Flagger {
  int billboard;
  int texture;
  int alert_texture;
  int gates[4];  // timing-gate indexes, -1 for none
};

// A rider reaches the gate on entering the half disc of radius width around
// position on the side direction points to (x and z only).
struct TimingGate {
  float position[3];
  float direction[3];
  float width;
  int highlight;
};

struct LensFlare {
  float position[3];  // a point, or a direction when is_direction is set
  float screen[2];
  float elements[LENS_FLARE_ELEMENTS][2];
  float colors[LENS_FLARE_ELEMENTS][3];
  float scales[LENS_FLARE_ELEMENTS];
  int textures[LENS_FLARE_ELEMENTS];
  int count;
  int is_direction;
  float visibility;
};

// Interned track folder name, or nullptr when no track is loaded.
extern const char *track_dir;
extern const char *track_long_name;
extern uint8_t track_digest[20];

extern GrowableArray track_billboards;        // Billboard
extern GrowableArray billboard_sort_scratch;  // int, two per billboard
extern int first_track_billboard;
extern GrowableArray track_statues;  // Statue
extern int first_track_statue;
extern StartFlagger start_flagger;
extern FinishFlagger finish_flagger;
extern GrowableArray track_flaggers;  // Flagger

extern TimingGate *track_timing_gates;
extern int track_timing_gate_count;  // 0: the track has no timing
extern int *gate_sequence;
extern int gate_sequence_first_lap;
extern int gate_sequence_lap;
extern int first_lap_sections;
extern int lap_sections;

extern int start_gate_count;
extern float start_gate_pos[START_GATES_MAX][3];
extern float start_gate_angle[START_GATES_MAX];
extern int start_gate_statue[START_GATES_MAX];
extern float start_gate_state[START_GATES_MAX];  // 1 up .. 0 down

extern GrowableArray lens_flares;  // LensFlare
// sky_n, sky_e, sky_s, sky_w, sky_u, then the environment texture.
extern int sky_textures[6];
extern float fog_color[4];
extern float fog_density;
extern int track_map_texture;

// Hooks of the layers above: the loading frame, the display name of a track
// folder, the terrain method choice and the editor's set-up. Unset hooks do
// nothing (headless runs).
extern void (*track_loading_screen_hook)(const char *message);
extern const char *(*track_display_name_hook)(const char *folder);
extern const char *(*terrain_method_choice_hook)(void);
extern void (*track_editor_init_hook)(void);
extern void (*track_editor_free_hook)(void);

// Loads the folder named by track_dir; 1 on success. The previous track
// must have been freed.
int track_load(void);
// Frees whatever exists; safe on an unloaded track and a failed load.
void track_free(void);

int track_add_billboard(float x, float y_offset, float z, float width, float height, const char *texture);
// A texture name read from a track file ("billboards", "flaggers"), kept with
// its "#rrggbb#" tint and made the search-folder name it stands for; 0 after
// a console line naming `source` when the name is refused (fs_outside_name).
int track_texture_name_from_file(const char *text, const char *source, char *out, size_t size);
int track_add_statue(float x, float y_offset, float z, float angle, const char *model, const char *texture,
                     const char *shape);
void track_statue_reseat(Statue *statue);

int track_write_billboards(void);
int track_write_statues(void);
int track_write_timing_gates(void);

// The readers in load order, each on the files of track_dir.
void track_read_lighting(void);
void track_read_timing_gates(void);
void track_read_flaggers(void);
void track_read_billboards(void);
void track_read_statues(void);

// Method of terrain_load for a "Terrain Rendering Method" choice text.
int texture_rendering_method(const char *choice);

// Row-major rotation of an object at (x, z) with yaw angle, tilted onto the
// ground of the global terrain; columns are the object's axes.
void track_object_orientation(float rotation[9], float x, float z, float angle);

// "@" + track_dir + "/" + name, malloc'd.
char *track_file_name(const char *name);
