/*
 * Defines the global state of the loaded track, and builds it from the folder named by track_dir
 * or tears it down again. Loading runs the readers in a fixed order, terrain before the things
 * that stand on it, and feeds selected files into a RIPEMD-160 digest along the way. The statue
 * grid is filled once the statues are read, and the digest is closed last, after the shape files.
 * Only a terrain failure makes loading fail, and track_free then releases what was already
 * created.
 */
#include "track/track.h"

#include <cstdlib>
#include <cstring>

#include "autopilot/lines.h"
#include "bike/collision_shape.h"
#include "bike/particles.h"
#include "core/alloc.h"
#include "core/console.h"
#include "core/fs.h"
#include "core/rmd160.h"
#include "gfx/texture.h"
#include "platform/vorl_log.h"
#include "terrain/terrain.h"
#include "track/object_grid.h"

const char *track_dir = nullptr;
const char *track_long_name = nullptr;
uint8_t track_digest[20];

GrowableArray track_billboards;
GrowableArray billboard_sort_scratch;
// Billboards below this index belong to particles and flaggers. Saving starts here, so they stay
// out of the "billboards" file.
int first_track_billboard = 0;
GrowableArray track_statues;
// Statues below this index include the starting gates, which are made from "timing_gates" and must
// not be saved to "statues" as well.
int first_track_statue = 0;
StartFlagger start_flagger = {-1, {}, {}, {}, 1};
FinishFlagger finish_flagger = {-1, {}};
GrowableArray track_flaggers;

TimingGate *track_timing_gates = nullptr;
int track_timing_gate_count = 0;
int *gate_sequence = nullptr;
int gate_sequence_first_lap = 0;
int gate_sequence_lap = 0;
int first_lap_sections = 0;
int lap_sections = 0;

int start_gate_count = 0;
float start_gate_pos[START_GATES_MAX][3];
float start_gate_angle[START_GATES_MAX];
int start_gate_statue[START_GATES_MAX];
float start_gate_state[START_GATES_MAX];

GrowableArray lens_flares;
int sky_textures[6];
float fog_color[4];
float fog_density = 0;
int track_map_texture = 0;

void (*track_loading_screen_hook)(const char *message) = nullptr;
const char *(*track_display_name_hook)(const char *folder) = nullptr;
const char *(*terrain_method_choice_hook)(void) = nullptr;
void (*track_editor_init_hook)(void) = nullptr;
void (*track_editor_free_hook)(void) = nullptr;

namespace {

struct MethodRow {
  const char *choice;
  int method;
};

const MethodRow texture_rendering_method_table[] = {
    {"Software", 1}, {"Hardware/Copy", 2}, {"Hardware/Direct", 3}, {"Shaders/Copy", 2}, {"Shaders/Direct", 3},
};

// A file that cannot be opened adds nothing to the digest, so a track may lack it. The contents go
// in by blocks of up to 1024 bytes.
void hash_named_file(Rmd160Context *context, const char *path) {
  FileStream *in = fs_open(path, "rb");
  if (!in) return;
  char buffer[1024];
  int n;
  while ((n = fs_read(in, buffer, sizeof buffer)) > 0) rmd160_update(context, buffer, n);
  fs_close(in);
}

void track_hash_file(Rmd160Context *context, const char *name) {
  char *path = track_file_name(name);
  hash_named_file(context, path);
  free(path);
}

// Must run before any reader, since billboards, statues, flaggers and grid cells are pushed into
// these arrays.
void create_arrays(void) {
  vorl_array_create(&billboard_sort_scratch, sizeof(int), 16);
  vorl_array_create(&track_billboards, sizeof(Billboard), 16);
  vorl_array_create(&track_statues, sizeof(Statue), 16);
  vorl_array_create(&track_flaggers, sizeof(Flagger), 16);
  for (int row = 0; row < OBJECT_GRID; row++) {
    for (int column = 0; column < OBJECT_GRID; column++) {
      vorl_array_create(&track_object_grid[row][column], sizeof(int), 16);
    }
  }
}

void log_texture_memory(const char *after) {
  if (verbose) vorl_log("%lu bytes texture memory used after %s creation\n", texture_memory_used, after);
}

// Every distinct statue shape file, in statue order.
void hash_shape_files(Rmd160Context *context) {
  GrowableArray seen;
  if (!vorl_array_create(&seen, sizeof(const char *), 16)) return;
  Statue *statues = vorl_array_items<Statue>(&track_statues);
  for (int i = 0; i < track_statues.count; i++) {
    if (!statues[i].shape) continue;
    const char *name = shape_name(statues[i].shape);
    if (!name) continue;
    bool known = false;
    // Fetched again for each statue, because a push may move the storage of seen. The array holds
    // only pointers to the names, which belong to the shapes.
    const char **names = vorl_array_items<const char *>(&seen);
    for (int k = 0; k < seen.count && !known; k++) known = strcmp(names[k], name) == 0;
    if (known) continue;
    // A name that cannot be remembered is still hashed: the digest must not
    // depend on memory.
    vorl_array_push(&seen, &name);
    hash_named_file(context, name);
  }
  vorl_array_free(&seen);
}

}  // namespace

char *track_file_name(const char *name) {
  // Counts the "@", the folder, the "/", the name and the terminator: folder "abc" and name
  // "statues" need 1 + 3 + 1 + 7 + 1 = 13 bytes. A null folder is treated as empty.
  size_t length = 1 + strlen(track_dir ? track_dir : "") + 1 + strlen(name) + 1;
  char *path = static_cast<char *>(xmalloc(length));
  snprintf(path, length, "@%s/%s", track_dir ? track_dir : "", name);
  return path;
}

// A null or unknown choice falls back to 1, the same method as "Software".
int texture_rendering_method(const char *choice) {
  for (const MethodRow &row : texture_rendering_method_table) {
    if (choice && strcmp(row.choice, choice) == 0) return row.method;
  }
  return 1;
}

int track_load(void) {
  const char *display = track_display_name_hook ? track_display_name_hook(track_dir) : nullptr;
  // Nothing is copied: the long name points at the hook's string, or at track_dir itself when
  // there is none.
  track_long_name = display ? display : track_dir;

  Rmd160Context context;
  rmd160_init(&context);
  create_arrays();
  if (track_loading_screen_hook) track_loading_screen_hook("Loading track...");

  static const char *const terrain_files[] = {"terrain.hf", "terrain.png", "texturelist", "tilemap", "tileinfo"};
  // The digest depends on the order in which bytes are fed in. Reordering this list or the later
  // hash calls would give an unchanged track a different digest.
  for (const char *name : terrain_files) track_hash_file(&context, name);

  size_t folder_length = strlen(track_dir ? track_dir : "") + 2;
  char *folder = static_cast<char *>(xmalloc(folder_length));
  snprintf(folder, folder_length, "@%s", track_dir ? track_dir : "");
  if (verbose) vorl_log("Loading '%s'\n", folder);

  track_read_lighting();

  int method = texture_rendering_method(terrain_method_choice_hook ? terrain_method_choice_hook() : "Software");
  int loaded = terrain_load(terrain, folder, method);
  free(folder);
  if (!loaded) {
    // A null folder marks that no track is loaded. The arrays created above remain until
    // track_free.
    track_dir = nullptr;
    track_long_name = nullptr;
    return 0;
  }
  log_texture_memory("hf");

  track_hash_file(&context, "timing_gates");
  // Comes after the terrain, which the gates are tested against and seated on, and before
  // first_track_statue is taken, so that the gate statues fall below that mark.
  track_read_timing_gates();

  // Each particle slot gets an untextured 1 by 1 billboard and is told its index, or -1 if there
  // was no room. Doing this before the marks below keeps these sprites out of the saved file.
  for (int i = 0; i < PARTICLE_BILLBOARDS; i++)
    particles_bind_billboard(i, track_add_billboard(0, 0, 0, 1, 1, nullptr));

  track_read_flaggers();
  log_texture_memory("flagger");

  first_track_statue = track_statues.count;
  first_track_billboard = track_billboards.count;

  track_read_billboards();
  log_texture_memory("billboard");

  track_hash_file(&context, "statues");
  track_read_statues();
  log_texture_memory("statue");

  char *map = track_file_name("map.png");
  track_map_texture = texture_load(map);
  free(map);

  // The cells store statue indexes, so this waits until both the starting gates and the track's
  // own statues are in the array.
  track_object_grid_rebuild();

  if (track_editor_init_hook) track_editor_init_hook();

  // Waits for the full statue list, whose order decides the order of hashing. Billboards, flaggers
  // and the map image are not fed to this digest, so changing them alone leaves it the same.
  hash_shape_files(&context);
  rmd160_final(&context);
  memcpy(track_digest, context.digest, sizeof track_digest);
  return 1;
}

void track_free(void) {
  vorl_log("Deallocating track\n");
  // The editor is released first, while the track's tables still exist.
  if (track_editor_free_hook) track_editor_free_hook();

  free(track_timing_gates);
  track_timing_gates = nullptr;
  free(gate_sequence);
  gate_sequence = nullptr;
  line_table_free();
  track_timing_gate_count = 0;
  gate_sequence_first_lap = gate_sequence_lap = 0;
  first_lap_sections = lap_sections = 0;

  for (int row = 0; row < OBJECT_GRID; row++) {
    for (int column = 0; column < OBJECT_GRID; column++) vorl_array_free(&track_object_grid[row][column]);
  }
  Statue *statues = vorl_array_items<Statue>(&track_statues);
  for (int i = 0; i < track_statues.count; i++) {
    // Each statue owns its private shape copy, so these must go before the array that holds the
    // pointers.
    free(statues[i].shape);
    statues[i].shape = nullptr;
  }
  vorl_array_free(&lens_flares);
  vorl_array_free(&track_statues);
  vorl_array_free(&track_billboards);
  vorl_array_free(&billboard_sort_scratch);
  vorl_array_free(&track_flaggers);
  start_gate_count = 0;
  first_track_billboard = first_track_statue = 0;
  terrain_free(terrain);
  vorl_log("Finished deallocating track\n");
}
