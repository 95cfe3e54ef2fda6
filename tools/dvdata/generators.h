// The data-set generator's pieces. Each gen_* writes one kind of file into the
// game folder; all of them are deterministic, so the data set (and the digests
// the game checks it by) is the same on every machine.
#pragma once

#include <string>

// Files written by the generators, relative to the game folder.
void data_write(const std::string &relative_path, const std::string &bytes);

// Members of the base archive "zzzz.saf", which is written last so that any
// generator may add to it.
void base_archive_add(const std::string &member_name, const std::string &bytes);

void gen_base_files(void);
// The sample track's terrain files (folder "rabbithill").
void gen_rabbithill_terrain(void);
// The standard collision shapes.
void gen_shapes(void);
// Rabbithill's starting gates, checkpoints and lap lists.
void gen_timing_gates(void);
// Its checkpoints: how many, and how far along the lap each stands.
int rabbithill_gate_count(void);
float rabbithill_gate_distance(int gate);
// Hay bales, tyre stacks and their shapes.
void gen_statues(void);
// Trees, flags and banners.
void gen_billboards(void);
// The bike, rider, start-gate and statue models with their textures, and
// the texture choices of the bike setup.
void gen_models(void);
// Sun, sky, fog and a lens flare.
void gen_lighting(void);
// The sky box, its reflection map and the sun's flare glow.
void gen_sky(void);
// The title picture behind the menus.
void gen_title(void);
// The start and finish flaggers and the flag marshals.
void gen_flaggers(void);
// The HUD map.
void gen_map(void);
// The three font sheets, rendered from the system's DejaVu Sans.
void gen_fonts(void);
// The tachometer, the shifter's gear atlas and the pit board.
void gen_hud_images(void);
// A sample points series of three rabbithill events.
void gen_series(void);
// A short demo of the race step on rabbithill; needs the rest of the data
// set in the game folder first.
void gen_demo(const std::string &game_dir);
// The desktop icon, at every size an installation offers, into its own
// folder: it is no part of the game's data.
void gen_icon(const std::string &folder);
