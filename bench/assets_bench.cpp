// What a session start waits for besides the terrain: reading every model
// and texture of the sample track and of one stock bike with its rider. The
// models parse without a window; textures decode on the processor and,
// when a display is there, upload too.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/game_folder.h"
#include "bike/bike_definition.h"
#include "core/fs.h"
#include "gfx/gl_extensions.h"
#include "gfx/image.h"
#include "gfx/model.h"
#include "gfx/texture.h"
#include "platform/vorl_window.h"

namespace {

bool ends_with(const std::string &s, const char *suffix) {
  size_t k = strlen(suffix);
  return s.size() >= k && s.compare(s.size() - k, k, suffix) == 0;
}

// Argument 0: the track's files; 1: the first stock bike's and its rider's.
std::vector<std::string> asset_names(int set, bool models) {
  bench_use_game_folder();
  std::vector<std::string> out;
  if (set == 0) {
    for (const char *const *n = fs_list_names(); n && *n; n++) {
      std::string name = *n;
      if (name.rfind("rabbithill/", 0) != 0 && name.rfind("startgate", 0) != 0) continue;
      bool model = ends_with(name, ".zm");
      bool image = ends_with(name, ".png") || ends_with(name, ".ppm");
      if (models ? model : image) out.push_back("@" + name);
    }
    return out;
  }
  const BikeDefinition &d = *bike_definitions[0];
  if (models) {
    for (const char *name : {d.frame_model, d.side_plates_model, d.fork_upper_model, d.front_plate_model,
                             d.fork_lower_model, d.swingarm_model, d.front_wheel_model, d.rear_wheel_model,
                             d.body_model, d.body_fp_model, d.rider_plate_model, d.head_model}) {
      out.push_back(name);
    }
  } else {
    for (const char *name : {d.bike_texture, d.wheel_texture, d.body_texture, d.head_texture}) out.push_back(name);
  }
  return out;
}

void BM_ReadModels(benchmark::State &state) {
  std::vector<std::string> names = asset_names((int)state.range(0), true);
  size_t triangles = 0;
  for (auto _ : state) {
    for (const std::string &name : names) {
      ModelMesh *m = model_read(name.c_str());
      for (ModelMesh *mesh = m; mesh; mesh = mesh->next) triangles += (size_t)mesh->triangle_count;
      model_free(m);
    }
  }
  state.counters["files"] = (double)names.size();
  benchmark::DoNotOptimize(triangles);
}
BENCHMARK(BM_ReadModels)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DecodeImages(benchmark::State &state) {
  std::vector<std::string> names = asset_names((int)state.range(0), false);
  for (auto _ : state) {
    for (const std::string &name : names) {
      uint8_t *pixels;
      int w, h;
      if (image_load(name.c_str(), &pixels, &w, &h)) benchmark::DoNotOptimize(pixels[0]);
    }
    textures_reset_for_tests();
  }
  state.counters["files"] = (double)names.size();
}
BENCHMARK(BM_DecodeImages)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Loading and uploading through the cache, emptied every round.
void BM_LoadTexturesGl(benchmark::State &state) {
  static VorlWindow *window = vorl_gl_open("Dorvane bench", 64, 64, 24, 0, 16, 0, 0);
  if (!window) {
    state.SkipWithError("no display");
    return;
  }
  gl_probe_extensions();
  std::vector<std::string> names = asset_names((int)state.range(0), false);
  for (auto _ : state) {
    for (const std::string &name : names) benchmark::DoNotOptimize(texture_load(name.c_str()));
    textures_reset_for_tests();
  }
  state.counters["files"] = (double)names.size();
}
BENCHMARK(BM_LoadTexturesGl)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
