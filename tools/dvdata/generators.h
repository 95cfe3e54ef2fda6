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
// The standard collision shapes.
void gen_shapes(void);
// The start gate's model, shape and skin, the bike, rider and wheel models
// with their textures, and the texture choices of the bike setup.
void gen_models(void);
// The sky box every track falls back to, with its reflection map.
void gen_sky(void);
// Every rider's starting gate: its shape and skin.
void gen_start_gate(void);
// The title picture behind the menus.
void gen_title(void);
// The roost particles' image.
void gen_roost(void);
// The three font sheets, rendered from the system's DejaVu Sans.
void gen_fonts(void);
// The tachometer, the shifter's gear atlas and the pit board.
void gen_hud_images(void);
// The points series shipped with the game, one event on every shipped track.
void gen_series(void);

// One track folder, each piece from the track's description.
struct TrackDesc;
// Terrain, ground types, tilemap, shading, decals and "desc".
void gen_track_terrain(const TrackDesc &desc);
// Starting gates, checkpoints and lap lists.
void gen_timing_gates(const TrackDesc &desc);
// Hay bales and tyre stacks, with their shapes, models and skins.
void gen_statues(const TrackDesc &desc);
// Trees, flags and banners.
void gen_billboards(const TrackDesc &desc);
// Sun, fog and a lens flare, and the track's own sky when it has one.
void gen_lighting(const TrackDesc &desc);
// The flare's glow, and the track's own sky box when it has one.
void gen_track_sky(const TrackDesc &desc);
// The start and finish flaggers and the flag marshals.
void gen_flaggers(const TrackDesc &desc);
// The HUD map.
void gen_map(const TrackDesc &desc);
// The centre line and start lanes the line-learning tool rides.
void gen_centre_line(const TrackDesc &desc);

// The hay bale and tyre stack models of a track folder.
void track_statue_models(const std::string &folder);

// A short demo of the race step on rabbithill; needs the rest of the data
// set in the game folder first.
void gen_demo(const std::string &game_dir);
// The desktop icon, at every size an installation offers, into its own
// folder: it is no part of the game's data.
void gen_icon(const std::string &folder);
