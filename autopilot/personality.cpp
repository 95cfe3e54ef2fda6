/*
 * Keeps the table of named autopilot settings and turns a name into the row number stored in a
 * rider.
 */
#include <cstring>

#include "autopilot/autopilot.h"
#include "bike/rider_record.h"
#include "core/console.h"

const AutopilotPersonality autopilot_personalities[AUTOPILOT_PERSONALITIES] = {
    {"empty", 0, 0, 0, 0, 0},     {"quillo", 0, 0, 1, 0.2f, 0.4f}, {"bratok", 2, 1, 10, 0.2f, 0.4f},
    {"fenwa", 1, 0, 10, 0, 0.1f}, {"tester", 3, 3, 1, 0.2f, 0.4f},
};

void autopilot_set_personality(RiderRecord *rider, const char *name) {
  // The search skips row 0, so "empty", like a null name, ends at row 1.
  for (int row = 1; row < AUTOPILOT_PERSONALITIES; row++) {
    if (name && strcmp(name, autopilot_personalities[row].name) == 0) {
      rider->personality = row;
      return;
    }
  }
  console_messagef("auto pilot personality '%s' not found\n", name ? name : "");
  rider->personality = 1;
}
