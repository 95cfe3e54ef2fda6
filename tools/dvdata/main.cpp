// dvdata <game folder> <digest header> [icon folder]: writes the whole data
// set, and the desktop icon when a folder is named for it.
// dvdata --test-tracks <folder>: writes the folders of the tracks only the
// tests race on into a folder of their own, never the game's.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/rmd160.h"
#include "tools/dvdata/generators.h"
#include "tools/dvdata/output.h"
#include "tools/dvdata/track_desc.h"

namespace {

std::string hex_digest(const std::string &bytes) {
  Rmd160Context context;
  rmd160_init(&context);
  rmd160_update(&context, bytes.data(), (int)bytes.size());
  rmd160_final(&context);
  std::string hex;
  char pair[3];
  for (unsigned char b : context.digest) {
    snprintf(pair, sizeof pair, "%02x", b);
    hex += pair;
  }
  return hex;
}

// Rewrites the header only when its text changes, so an unchanged data set
// does not rebuild the game.
void write_header_if_changed(const char *path, const std::string &text) {
  FILE *in = fopen(path, "rb");
  if (in) {
    std::string old;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, in)) > 0) old.append(buffer, n);
    fclose(in);
    if (old == text) return;
  }
  FILE *out = fopen(path, "wb");
  if (!out || fwrite(text.data(), 1, text.size(), out) != text.size() || fclose(out) != 0) {
    fprintf(stderr, "dvdata: can't write %s\n", path);
    std::exit(1);
  }
}

// Every file of one track's folder.
void gen_track(const TrackDesc &track) {
  gen_track_terrain(track);
  gen_timing_gates(track);
  gen_statues(track);
  gen_billboards(track);
  gen_track_sky(track);
  gen_lighting(track);
  gen_flaggers(track);
  gen_map(track);
  gen_centre_line(track);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 3 && strcmp(argv[1], "--test-tracks") == 0) {
    output_set_game_dir(argv[2]);
    for (const TrackDesc *track : test_track_descs()) gen_track(*track);
    return 0;
  }
  if (argc != 3 && argc != 4) {
    fprintf(stderr,
            "usage: dvdata <game folder> <digest header> [icon folder]\n       dvdata --test-tracks <folder>\n");
    return 2;
  }
  if (argc == 4) gen_icon(argv[3]);
  output_set_game_dir(argv[1]);

  gen_base_files();
  gen_roost();
  gen_shapes();
  gen_start_gate();
  gen_sky();
  gen_title();
  gen_models();
  for (const TrackDesc *track : track_descs()) gen_track(*track);
  gen_fonts();
  gen_hud_images();
  gen_series();

  std::string archive = output_base_archive();
  data_write("zzzz.saf", archive);
  gen_demo(argv[1]);
  std::string first_mib = archive.substr(0, 1048576);

  std::string header = "// Written by dvdata: the digests of the generated data set.\n#pragma once\n\n";
  header += "#define DV_BASE_ARCHIVE_DIGEST \"" + hex_digest(first_mib) + "\"\n";
  // The seven standard collision shapes in the order the game digests them:
  // a race server admits only clients whose shapes match its own.
  std::string shapes;
  for (const char *name : {"generic_frame.shp", "generic_fork_upper.shp", "generic_fork_lower.shp",
                           "generic_swingarm.shp", "front_wheel.shp", "rear_wheel.shp", "generic_rider.shp"})
    shapes += output_base_member(name);
  header += "#define DV_STANDARD_SHAPES_DIGEST \"" + hex_digest(shapes) + "\"\n";
  write_header_if_changed(argv[2], header);
  return 0;
}
