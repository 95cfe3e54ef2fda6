// Shader programs: whether the GLSL programs are in use.
#pragma once

// Set once the programs are built and the player wants them; 0 headless.
extern int shaders_active;
