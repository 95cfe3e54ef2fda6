// "edinfo": the editor's own file in the track folder, which keeps the
// gradients between sessions. One record a line: a gradient's two ends, then
// its profile points in order.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/console.h"
#include "core/fs.h"
#include "core/fs_scanf.h"
#include "editor/editor.h"
#include "track/track.h"

namespace {

enum { kLineBytes = 1000 };

const char kFileName[] = "edinfo";

// The arguments after keyword when the line starts with it (after white
// space) and the keyword ends there; nullptr otherwise.
const char *arguments_of(const char *line, const char *keyword) {
  while (isspace((unsigned char)*line)) line++;
  size_t length = strlen(keyword);
  if (strncmp(line, keyword, length) != 0) return nullptr;
  const char *rest = line + length;
  if (*rest && !isspace((unsigned char)*rest)) return nullptr;
  while (isspace((unsigned char)*rest)) rest++;
  return rest;
}

bool all_finite(const float *values, int count) {
  for (int i = 0; i < count; i++) {
    if (!std::isfinite(values[i])) return false;
  }
  return true;
}

// Reads the next line; false at the end. A line longer than the buffer is
// read to its end and comes back empty with *too_long set, so no remainder
// is ever taken for a record of its own.
bool next_line(FileStream *in, char *line, bool *too_long) {
  if (!fs_gets(in, line, kLineBytes)) return false;
  size_t length = strlen(line);
  *too_long = length == kLineBytes - 1 && line[length - 1] != '\n' && fs_peekc(in) >= 0;
  if (*too_long) {
    for (int c = fs_getc(in); c >= 0 && c != '\n'; c = fs_getc(in)) {
    }
    line[0] = 0;
  }
  return true;
}

// A new selected gradient with these ends and no profile; false when the
// list could not grow.
bool add_gradient(const float ends[4]) {
  int before = editor_state.gradients.count;
  editor_gradient_new();
  if (editor_state.gradients.count != before + 1) return false;
  Gradient *g = &vorl_array_items<Gradient>(&editor_state.gradients)[editor_state.gradients.count - 1];
  g->start_x = ends[0];
  g->start_z = ends[1];
  g->end_x = ends[2];
  g->end_z = ends[3];
  g->points.count = 0;
  g->segment_types.count = 0;
  return true;
}

// Appends the point to the selected gradient, keeping its point and type
// lists the same length. A point behind the one before it is refused: the
// profile is kept in increasing distance.
bool add_point(int type, float t, float height) {
  Gradient *g = &vorl_array_items<Gradient>(&editor_state.gradients)[editor_state.selected_gradient];
  if (g->points.count > 0 && t < vorl_array_items<GradientPoint>(&g->points)[g->points.count - 1].t) return false;
  GradientPoint point = {t, height};
  uint8_t segment = type == EDITOR_SEGMENT_CURVE ? EDITOR_SEGMENT_CURVE : EDITOR_SEGMENT_LINE;
  if (!vorl_array_push(&g->points, &point)) return true;
  if (!vorl_array_push(&g->segment_types, &segment)) g->points.count--;
  return true;
}

}  // namespace

int editor_save_edinfo(void) {
  char *path = track_file_name(kFileName);
  FileStream *out = fs_open_replace(path);
  free(path);
  if (!out) {
    console_message("Can't open 'edinfo'\n");
    return 0;
  }
  const Gradient *gradients = vorl_array_items<Gradient>(&editor_state.gradients);
  for (int i = 0; i < editor_state.gradients.count; i++) {
    const Gradient *g = &gradients[i];
    fs_printf(out, "add_gradient %f %f %f %f\n", g->start_x, g->start_z, g->end_x, g->end_z);
    const GradientPoint *points = vorl_array_items<GradientPoint>(&g->points);
    const uint8_t *types = vorl_array_items<uint8_t>(&g->segment_types);
    for (int k = 0; k < g->points.count; k++)
      fs_printf(out, "add_point %d %f %f\n", types[k], points[k].t, points[k].height);
  }
  return fs_finish_replace(out);
}

void editor_read_edinfo(void) {
  char *path = track_file_name(kFileName);
  FileStream *in = fs_open(path, "rb");
  free(path);
  if (!in) return;
  char line[kLineBytes];
  bool too_long = false;
  // Points belong to the gradient line before them; after a refused one
  // they are dropped rather than added to an earlier gradient.
  bool taking_points = false;
  for (int number = 1; next_line(in, line, &too_long); number++) {
    const char *args;
    bool refused = too_long;
    if ((args = arguments_of(line, "add_gradient"))) {
      float ends[4];
      taking_points = fs_sscanf(args, "%f %f %f %f", &ends[0], &ends[1], &ends[2], &ends[3]) == 4 &&
                      all_finite(ends, 4) && add_gradient(ends);
      refused = !taking_points;
    } else if ((args = arguments_of(line, "add_point"))) {
      int type;
      float values[2];
      if (fs_sscanf(args, "%d %f %f", &type, &values[0], &values[1]) != 3 || !all_finite(values, 2)) {
        refused = true;
      } else if (taking_points && editor_state.selected_gradient >= 0) {
        refused = !add_point(type, values[0], values[1]);
      }
    }
    if (refused) console_messagef("edinfo: line %d refused\n", number);
  }
  fs_close(in);
  editor_state.status = "OK";
}
