// The GLSL programs the renderer switches between, one per slot, and the
// uniforms the model drawing hands them.
#pragma once

enum ShaderSlot {
  SHADER_FIXED = 0,
  SHADER_LIT = 1,
  SHADER_ENV = 2,
  SHADER_NORM_LIT = 3,
  SHADER_NORM_ENV = 4,
  SHADER_NORM_SPEC_LIT = 5,
  SHADER_TERRAIN_NORMALS = 6,
  SHADER_TERRAIN = 7,
  SHADER_SLOTS = 8,
};

// Every program declares its bone arrays with this many entries.
enum { SHADER_MAX_BONES = 10 };

// Set once the programs are built and the player wants them; 0 headless.
extern int shaders_active;
// The driver offers fragment shaders and at least four texture units.
extern int shaders_supported;
// Real program switches, a render statistic.
extern int shader_switch_count;
extern int shader_current_slot;

// Builds the seven programs: 1 when all compiled and linked, else 0 with no
// program left (the reasons are in the log).
int shader_build_programs(void);
// Builds the slot (1..7) from this fragment source instead of its own until
// set back to nullptr, so a test can make the build fail at that program.
void shader_fragment_override_for_tests(int slot, const char *source);
// Makes the slot current unless it already is; slots outside 0..7 are
// refused.
void shader_use(int slot);
// Nine floats; their transpose becomes "envmat" of both reflection
// programs. Nothing without built programs.
void shader_set_env_matrix(const float m[9]);
// Bones of the current program (slots 1..7): centres and translations three
// floats each, rotations nine each (columns are the bone's axes).
void shader_set_bones(int nbones, const float *centres, const float *translations, const float *rotations);
