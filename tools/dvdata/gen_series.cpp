// The points series shipped with the game: one event on every shipped track
// for a field of autopilot riders, the totals running over the whole series
// and the standings taken after the last event.
#include <cstdio>
#include <string>

#include "tools/dvdata/generators.h"
#include "tools/dvdata/track_desc.h"

namespace {

// Points for places 1 to 40; places 21 on score nothing.
std::string points_line(void) {
  static const int points[20] = {25, 22, 20, 18, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
  std::string line;
  char number[16];
  for (int i = 0; i < 40; i++) {
    snprintf(number, sizeof number, "%d ", i < 20 ? points[i] : 0);
    line += number;
  }
  line.back() = '\n';
  return line;
}

std::string zero_line(void) {
  std::string line;
  for (int i = 0; i < 40; i++) line += i ? " 0" : "0";
  return line + "\n";
}

}  // namespace

void gen_series(void) {
  static const int numbers[] = {40, 45, 50, 55, 60, 65, 70, 80, 85};
  // The events in the order the tracks are shipped; the last closes the
  // round.
  static const struct {
    const char *name;
    int minutes, laps;
  } events[] = {
      {"Opening Round", 0, 3},
      {"Sand Moto", 0, 4},
      {"Ridge Final", 5, 1},
  };
  const std::vector<const TrackDesc *> &tracks = track_descs();
  int count = (int)(sizeof events / sizeof events[0]);
  std::string text = "\"Dorvane Tour\"\n";
  char line[256];
  snprintf(line, sizeof line, "%d Amateur\n", (int)(sizeof numbers / sizeof numbers[0]));
  text += line;
  for (int n : numbers) {
    snprintf(line, sizeof line, "%d ", n);
    text += line;
  }
  text.back() = '\n';
  snprintf(line, sizeof line, "%d\n", count);
  text += line;
  for (int i = 0; i < count; i++) {
    const char *track = tracks[(size_t)i % tracks.size()]->folder;
    snprintf(line, sizeof line, "\n\"%s\" %s\n%d %d\n", events[i].name, track, events[i].minutes, events[i].laps);
    text += line;
    text += points_line();
    text += i == count - 1 ? points_line() : zero_line();
  }
  data_write("dorvane_tour.series", text);
}
