// A sample points series: three events on rabbithill for a field of
// autopilot riders, the totals running over the whole series and the
// standings taken after the last event.
#include <cstdio>
#include <string>

#include "tools/dvdata/generators.h"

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
  static const struct {
    const char *name;
    int minutes, laps;
    bool closes_round;
  } events[] = {
      {"Opening Round", 0, 3, false},
      {"Night Moto", 0, 4, false},
      {"Rabbit Hill Final", 5, 1, true},
  };
  std::string text = "\"Rabbit Hill Cup\"\n";
  char line[256];
  snprintf(line, sizeof line, "%d Amateur\n", (int)(sizeof numbers / sizeof numbers[0]));
  text += line;
  for (int n : numbers) {
    snprintf(line, sizeof line, "%d ", n);
    text += line;
  }
  text.back() = '\n';
  snprintf(line, sizeof line, "%d\n", (int)(sizeof events / sizeof events[0]));
  text += line;
  for (const auto &event : events) {
    snprintf(line, sizeof line, "\n\"%s\" rabbithill\n%d %d\n", event.name, event.minutes, event.laps);
    text += line;
    text += points_line();
    text += event.closes_round ? points_line() : zero_line();
  }
  data_write("rabbithill_cup.series", text);
}
