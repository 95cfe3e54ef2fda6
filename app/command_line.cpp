/*
 * Walks the arguments with a cursor and turns them into settings, a demo file name or an exit
 * status. One table ties an option's name to the kind of value it takes and to the function that
 * stores it; match_row finds and consumes an option, and apply_row reads its value and calls the
 * function. Two walks share that matching: command_line_answer_info looks only for options that
 * print and end, without a loop state, while command_line_parse applies everything in the order
 * given. A status of -1 means go on, and 0 or more ends the program.
 */
#include "app/command_line.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/command_line_help.h"
#include "app/frame_loop.h"
#include "app/plain_settings.h"
#include "core/build_stamp.h"
#include "core/fs.h"
#include "platform/vorl_log.h"

// These point into the argument strings themselves, so argv has to outlive them.
const char *start_track_name = nullptr;
const char *record_audio_name = nullptr;

int editor_enabled = 0;
int practice_mode = 0;
int accurate_skip = 0;
int print_orientation = 0;
int rotate_lineup = 0;
int draw_render_stats = 0;
int nosound = 0;

// A match moves the cursor past the option and its value, and a mismatch leaves it in place. The
// exception is "--", which is consumed although the result is 0.
int option_match(OptionCursor *cursor, const char *option, const char **value_place) {
  if (cursor->remaining <= 0 || cursor->stopped) return 0;
  const char *arg = cursor->next[0];
  // An option without a value must match whole: "--editor=1" matches no row and is reported as a
  // bad option.
  if (!value_place) {
    if (strcmp(arg, option) != 0) return 0;
    cursor->next++;
    cursor->remaining--;
    return 1;
  }
  // Only calls for options with a value recognise "--", so the table needs at least one such row
  // for it to work.
  if (strcmp(arg, "--") == 0) {
    cursor->stopped = 1;
    cursor->next++;
    cursor->remaining--;
    return 0;
  }
  size_t length = strlen(option);
  // The next argument is taken whatever it looks like: in "--track --help" the track name is
  // "--help".
  if (strcmp(arg, option) == 0) {
    cursor->next++;
    cursor->remaining--;
    *value_place = nullptr;
    if (cursor->remaining > 0) {
      *value_place = cursor->next[0];
      cursor->next++;
      cursor->remaining--;
    }
    return 1;
  }
  // The "=" test keeps an option from matching a longer one that begins with the same letters.
  // "--detail=0.5" gives "0.5", and "--detail=" gives an empty string rather than null.
  if (strncmp(arg, option, length) == 0 && arg[length] == '=') {
    *value_place = arg + length + 1;
    cursor->next++;
    cursor->remaining--;
    return 1;
  }
  return 0;
}

namespace {

// What an option takes. Checked kinds end the program with "Bad arg for" when
// their value cannot be read; unchecked ones leave their target as it was.
// INFO options take no value and answer before anything starts.
enum OptionKind { FLAG, INFO, INT_CHECKED, NUMBER_CHECKED, INT_UNCHECKED, TEXT, ANY };

// apply_row always sets text; i and f stay 0 unless the row's kind reads a number.
struct OptionValue {
  int i;
  float f;
  const char *text;
};

struct OptionRow {
  const char *name;
  OptionKind kind;
  float low, high;  // clamp range when low < high
  // Returns -1 to go on, or an exit status.
  int (*apply)(MainLoopState *state, const OptionValue &value);
};

// The table's functions end in a comma expression that stores a value and then yields this, so one
// return does both.
int go_on = -1;

// With equal bounds the value passes unchanged, which is how a row with 0, 0 says it has no range.
// "--fake-lag" calls this itself after converting to seconds: 5000 ms becomes 5 and is cut to 1.
template <typename T>
T clamped(T value, float low, float high) {
  if (low < high) {
    if (value < (T)low) return (T)low;
    if (value > (T)high) return (T)high;
  }
  return value;
}

// A side no window can have leaves the configured one, as an unreadable
// value does.
int window_side(int *side, int value, const char *option) {
  if (window_side_ok(value)) {
    *side = value;
  } else {
    fprintf(stderr, "Ignoring %s %d\n", option, value);
  }
  return go_on;
}

// Arguments are applied in the order given, so the last of two conflicting options wins.
// "--texture-detail 2 --ground-texture-detail 0" leaves the ground at 0, but the reverse order
// leaves it at 2, because "--texture-detail" sets both. Names are compared whole, so the order of
// rows does not affect matching.
const OptionRow option_table[] = {
    {"--fugly", FLAG, 0, 0, [](MainLoopState *, const OptionValue &) { return flat_shading = 1, go_on; }},
    {"--nosound", FLAG, 0, 0, [](MainLoopState *s, const OptionValue &) { return s->nosound = nosound = 1, go_on; }},
    {"--novertexarrays", FLAG, 0, 0, [](MainLoopState *, const OptionValue &) { return draw_immediate = 1, go_on; }},
    {"--learn", FLAG, 0, 0, [](MainLoopState *, const OptionValue &) { return learn_lines = 1, go_on; }},
    {"--nolearn", FLAG, 0, 0, [](MainLoopState *, const OptionValue &) { return learn_lines = 0, go_on; }},
    {"--nommx", FLAG, 0, 0,
     [](MainLoopState *, const OptionValue &) {
       // Tested before the flag is cleared, so the message appears only when there was MMX to
       // ignore.
       if (has_mmx) vorl_log("Ignoring MMX\n");
       return has_mmx = 0, go_on;
     }},
    {"--debug", FLAG, 0, 0, [](MainLoopState *, const OptionValue &) { return verbose = 1, go_on; }},
    {"--super-debug", FLAG, 0, 0, [](MainLoopState *, const OptionValue &) { return verbose = 2, go_on; }},
    {"--practice", FLAG, 0, 0, [](MainLoopState *, const OptionValue &) { return practice_mode = 1, go_on; }},
    {"--warp", FLAG, 0, 0, [](MainLoopState *s, const OptionValue &) { return s->warp = 1, go_on; }},
    {"--texture-detail", INT_CHECKED, 0, 4,
     [](MainLoopState *, const OptionValue &v) { return texture_reduce_levels = ground_texture_min_level = v.i, go_on; }},
    {"--ground-texture-detail", INT_CHECKED, 0, 4,
     [](MainLoopState *, const OptionValue &v) { return ground_texture_min_level = v.i, go_on; }},
    {"--roostfrequency", INT_CHECKED, 0, 1000,
     [](MainLoopState *, const OptionValue &v) { return roost_frequency = v.i, go_on; }},
    {"--erode", NUMBER_CHECKED, 0, 100, [](MainLoopState *, const OptionValue &v) { return erosion_amount = v.f, go_on; }},
    {"--detail", NUMBER_CHECKED, 0, 0,
     [](MainLoopState *, const OptionValue &v) { return ground_lod_tolerance = v.f, go_on; }},
    {"--max-detail-distance", NUMBER_CHECKED, 0, 0, [](MainLoopState *, const OptionValue &) { return go_on; }},
    {"--lod-scale", NUMBER_CHECKED, 0.000001f, 1000000.0f,
     [](MainLoopState *, const OptionValue &v) { return model_lod_scale = v.f, go_on; }},
    {"--lod-bias", NUMBER_CHECKED, 0, 0, [](MainLoopState *, const OptionValue &v) { return model_lod_bias = v.f, go_on; }},
    {"--lock-fps", NUMBER_CHECKED, 0, 0,
     [](MainLoopState *s, const OptionValue &v) {
       // 0 or below turns the lock off; a rate outside what a frame loop can
       // honour would freeze the window or spin it.
       if (v.f > 0 && !(v.f >= LOCK_FPS_MIN && v.f <= LOCK_FPS_MAX)) {
         // The row's own range is 0, 0 because a rate out of bounds ends the program here instead
         // of being clamped.
         fprintf(stderr, "Bad arg for %s\n", "--lock-fps");
         return 1;
       }
       return s->lock_fps = v.f, go_on;
     }},
    {"--fake-lag", NUMBER_CHECKED, 0, 0,
     [](MainLoopState *, const OptionValue &v) { return fake_lag_seconds = clamped(v.f * 0.001f, 0, 1), go_on; }},
    {"--fake-loss", INT_CHECKED, 0, 100,
     [](MainLoopState *, const OptionValue &v) { return fake_loss_percent = v.i, go_on; }},
    {"--record-audio", TEXT, 0, 0, [](MainLoopState *, const OptionValue &v) { return record_audio_name = v.text, go_on; }},
    {"--record-video", FLAG, 0, 0, [](MainLoopState *s, const OptionValue &) { return s->record_video = 1, go_on; }},
    {"--rotate-lineup", INT_UNCHECKED, 0, 0,
     [](MainLoopState *, const OptionValue &v) { return rotate_lineup = v.i, go_on; }},
    {"--editor", FLAG, 0, 0, [](MainLoopState *, const OptionValue &) { return editor_enabled = 1, go_on; }},
    {"--hidden-pause", FLAG, 0, 0, [](MainLoopState *s, const OptionValue &) { return s->show_pause = 0, go_on; }},
    {"--hidden-hud", FLAG, 0, 0, [](MainLoopState *s, const OptionValue &) { return s->show_hud = 0, go_on; }},
    {"--bikes", ANY, 0, 0,
     [](MainLoopState *, const OptionValue &) {
       // The kind ANY still swallows a value, so the "4" of "--bikes 4" is not taken for a demo
       // file.
       fprintf(stderr, "--bikes doesn't do anything anymore\n");
       return go_on;
     }},
    {"--width", INT_UNCHECKED, 0, 0,
     [](MainLoopState *, const OptionValue &v) { return window_side(&xres, v.i, "--width"); }},
    {"--height", INT_UNCHECKED, 0, 0,
     [](MainLoopState *, const OptionValue &v) { return window_side(&yres, v.i, "--height"); }},
    {"--depth", TEXT, 0, 0,
     [](MainLoopState *s, const OptionValue &v) { return s->window_flags = atoi(v.text), go_on; }},
    {"--draw-fps", INT_UNCHECKED, 0, 0, [](MainLoopState *, const OptionValue &v) { return draw_fps = v.i, go_on; }},
    {"--draw-time", INT_UNCHECKED, 0, 0, [](MainLoopState *, const OptionValue &v) { return draw_time = v.i, go_on; }},
    {"--draw-ping", INT_UNCHECKED, 0, 0, [](MainLoopState *, const OptionValue &v) { return draw_ping = v.i, go_on; }},
    {"--draw-render-stats", INT_UNCHECKED, 0, 0,
     [](MainLoopState *, const OptionValue &v) { return draw_render_stats = v.i, go_on; }},
    {"--accurate-skip", FLAG, 0, 0, [](MainLoopState *, const OptionValue &) { return accurate_skip = 1, go_on; }},
    {"--track", TEXT, 0, 0, [](MainLoopState *, const OptionValue &v) { return start_track_name = v.text, go_on; }},
    {"--connect", TEXT, 0, 0,
     [](MainLoopState *, const OptionValue &v) {
       // sizeof counts the terminating zero, so 1 is taken off both for the comparison and for the
       // skip. An address without the prefix is used as it stands.
       const char prefix[] = "kelvaro:";
       connect_address = strncmp(v.text, prefix, sizeof prefix - 1) == 0 ? v.text + sizeof prefix - 1 : v.text;
       return go_on;
     }},
    {"--password", TEXT, 0, 0, [](MainLoopState *, const OptionValue &v) { return server_password = v.text, go_on; }},
    {"--chase-center", TEXT, 0, 0,
     [](MainLoopState *s, const OptionValue &v) {
       // Read into a local array first, so a refused value such as "1,2" leaves the camera's point
       // untouched.
       float c[3];
       if (sscanf(v.text, "%f,%f,%f", &c[0], &c[1], &c[2]) != 3 || !std::isfinite(c[0]) || !std::isfinite(c[1]) ||
           !std::isfinite(c[2])) {
         fprintf(stderr, "Bad arg for %s\n", "--chase-center");
         return 1;
       }
       for (int i = 0; i < 3; i++) s->chase_center[i] = c[i];
       return go_on;
     }},
    {"--open-home", FLAG, 0, 0,
     [](MainLoopState *, const OptionValue &) {
       // This is a FLAG, so command_line_answer_info passes over it and it acts during the parse.
       // Status 0 then ends the program, and the arguments after it are not looked at.
       fs_open_home_folder();
       return 0;
     }},
    {"--glfinish", FLAG, 0, 0, [](MainLoopState *s, const OptionValue &) { return s->gl_finish = 1, go_on; }},
    {"--print-orientation", FLAG, 0, 0, [](MainLoopState *, const OptionValue &) { return print_orientation = 1, go_on; }},
    {"--help", INFO, 0, 0,
     [](MainLoopState *, const OptionValue &) {
       // INFO functions are called with a null state by command_line_answer_info, so they must not
       // touch it.
       command_line_print_help(stdout);
       return 0;
     }},
    {"--version", INFO, 0, 0,
     [](MainLoopState *, const OptionValue &) {
       printf("Dorvane %s\n", BUILD_STAMP);
       return 0;
     }},
};

// "--chase-center" is a TEXT row whose function refuses bad values itself; naming it here makes a
// missing value an error too.
bool checked(const OptionRow &row) {
  return row.kind == INT_CHECKED || row.kind == NUMBER_CHECKED || strcmp(row.name, "--chase-center") == 0;
}

// -1 when nothing matched, 0 when an option matched and the parse goes on,
// or an exit status.
int apply_row(const OptionRow &row, const char *text, MainLoopState *state) {
  OptionValue value{0, 0, text};
  if (!text) {
    // Given as the very last argument: nothing to read.
    if (checked(row)) {
      fprintf(stderr, "Bad arg for %s\n", row.name);
      return 1;
    }
    // Flags always come this way, since match_row gives them no value. A TEXT or INT_UNCHECKED
    // option without one is dropped, because functions such as the one for "--connect" read the
    // text without testing for null.
    return row.kind == FLAG || row.kind == INFO || row.kind == ANY ? row.apply(state, value) : go_on;
  }
  switch (row.kind) {
    case INT_CHECKED:
      // Only the start of the text has to be a number: "3abc" reads as 3, while "abc" or an empty
      // value is refused.
      if (sscanf(text, "%d", &value.i) != 1) {
        fprintf(stderr, "Bad arg for %s\n", row.name);
        return 1;
      }
      // Out of range is not an error: "--fake-loss 250" becomes 100.
      value.i = clamped(value.i, row.low, row.high);
      break;
    case NUMBER_CHECKED:
      // "nan" and "inf" read as numbers but mean none: a lag of forever, a
      // frame of no time.
      if (sscanf(text, "%f", &value.f) != 1 || !std::isfinite(value.f)) {
        fprintf(stderr, "Bad arg for %s\n", row.name);
        return 1;
      }
      value.f = clamped(value.f, row.low, row.high);
      break;
    case INT_UNCHECKED:
      // Returning before the function is called is what keeps the target as it was.
      if (sscanf(text, "%d", &value.i) != 1) return go_on;
      break;
    default: break;
  }
  return row.apply(state, value);
}

// The row of the option at the cursor, consumed with its value; null when
// the argument is none of them (left in place).
const OptionRow *match_row(OptionCursor *cursor, const char **value) {
  // When a row consumes "--", the rows after it see a stopped cursor and fail too. The result is
  // then null with the cursor already past "--", so callers must check remaining again.
  for (const OptionRow &row : option_table) {
    *value = nullptr;
    bool takes_value = row.kind != FLAG && row.kind != INFO;
    if (option_match(cursor, row.name, takes_value ? value : nullptr)) return &row;
  }
  return nullptr;
}

OptionCursor cursor_after_program_name(int argc, char **argv) {
  // With an argc of 0 there is no program name to skip, and the walk ends at once.
  return OptionCursor{argc > 0 ? argc - 1 : 0, argc > 0 ? argv + 1 : argv, 0};
}

}  // namespace

int command_line_answer_info(int argc, char **argv) {
  OptionCursor cursor = cursor_after_program_name(argc, argv);
  // Values are consumed but not read, so "--erode abc --help" still prints the help instead of an
  // error.
  while (cursor.remaining > 0) {
    const char *value;
    const OptionRow *row = match_row(&cursor, &value);
    if (row && row->kind == INFO) return row->apply(nullptr, OptionValue{0, 0, nullptr});
    // Unknown arguments and file names are stepped over here; reporting them is left to
    // command_line_parse.
    if (!row && cursor.remaining > 0) {
      cursor.next++;
      cursor.remaining--;
    }
  }
  return go_on;
}

// A caller can count up from 0 until it gets null.
const char *command_line_option_name(int index) {
  int count = (int)(sizeof option_table / sizeof option_table[0]);
  return index >= 0 && index < count ? option_table[index].name : nullptr;
}

int command_line_parse(int argc, char **argv, MainLoopState *state) {
  OptionCursor cursor = cursor_after_program_name(argc, argv);
  while (cursor.remaining > 0) {
    const char *value;
    if (const OptionRow *row = match_row(&cursor, &value)) {
      int status = apply_row(*row, value, state);
      // Options applied before a failing one stay applied, so the caller has to end the program
      // with this status.
      if (status >= 0) return status;
      continue;
    }
    // "--" may have been the last argument: then there is no file.
    if (cursor.remaining <= 0) break;
    const char *arg = cursor.next[0];
    cursor.next++;
    cursor.remaining--;
    // After "--" a file name may begin with a dash: "-- -lap" takes "-lap" as the demo.
    if (arg[0] == '-' && !cursor.stopped) {
      fprintf(stderr, "bad option '%s'\n", arg);
      return 1;
    }
    // One demo file at most: a second name finds the first already stored and ends with status 1.
    if (command_line_demo) {
      fprintf(stderr, "Too many files!\n");
      return 1;
    }
    command_line_demo = arg;
  }
  // Done after the loop, so "--connect" overrides "--track" whichever came first.
  if (connect_address) start_track_name = nullptr;
  return go_on;
}
