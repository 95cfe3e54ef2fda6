// The save sequence: the track's objects, timing, terrain and statues, then
// the editor's gradients, each file written beside its old copy and renamed
// over it. The status line says "Saved!" only when every file is in place.
#include <cstdio>
#include <cstring>

#include "editor/editor.h"
#include "terrain/terrain.h"
#include "track/track.h"

namespace {

int save_terrain(void) { return terrain_save(editor_state.terrain); }

struct SaveStep {
  const char *what;
  int (*write)(void);
};

const SaveStep kSaveSteps[] = {
    {"billboards", track_write_billboards},
    {"timing_gates", track_write_timing_gates},
    {"terrain", save_terrain},
    {"statues", track_write_statues},
    {"edinfo", editor_save_edinfo},
};

}  // namespace

int editor_save(void) {
  // Each writer has already said on the console why it failed; the status
  // names every part that is not saved.
  char *status = editor_status_buffer;
  int length = snprintf(status, EDITOR_STATUS_BUFFER, "Not saved:");
  int failed = 0;
  for (const SaveStep &step : kSaveSteps) {
    if (step.write()) continue;
    int room = EDITOR_STATUS_BUFFER - length;
    if (room > 1) length += snprintf(status + length, (size_t)room, "%s %s", failed ? "," : "", step.what);
    if (length >= EDITOR_STATUS_BUFFER) length = EDITOR_STATUS_BUFFER - 1;
    failed++;
  }
  editor_state.status = failed ? status : "Saved!";
  return failed == 0;
}
