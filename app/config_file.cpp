#include "app/config_file.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "app/bindings.h"
#include "app/plain_settings.h"
#include "app/settings.h"
#include "app/track_scan.h"
#include "app/video_modes.h"
#include "core/console.h"
#include "core/fs.h"
#include "core/string_pool.h"

namespace {

// A config the game wrote is a few kilobytes; anything past this is not one,
// and reading it line by line would hold up the start for as long as the
// file is large.
constexpr int CONFIG_MAX_BYTES = 4 << 20;
// The stream reader's line: a longer line is read as several.
constexpr int CONFIG_LINE_BYTES = 1024;
// Names tried for a refused config, so that one refused before is kept too.
constexpr int CONFIG_ASIDE_NAMES = 10;

// The end's single write of the config: the ordinary shutdown and an end cut
// short may come at once from two threads. The wait is bounded, so a write
// stuck on its disk cannot keep the other from ending the game.
std::timed_mutex end_write_mutex;
constexpr int END_WRITE_WAIT_SECONDS = 2;
// Set once the settings come from the player's file (or its absence), unless
// a refused file could not be moved aside: the end then leaves it.
bool config_may_write = false;
bool config_end_written = false;

const struct {
  const char *key;
  int *value;
  int (*valid)(int value);  // or null: any value
} int_keys[] = {
    {"xres", &xres, window_side_ok},
    {"yres", &yres, window_side_ok},
    {"draw_fps", &draw_fps, nullptr},
    {"draw_time", &draw_time, nullptr},
    {"draw_ping", &draw_ping, nullptr},
    {"spy", &spy, nullptr},
    {"billboard_optimize_lookahead", &billboard_optimize_lookahead, nullptr},
    {"message_lines", &message_lines, nullptr},
};

struct RecordKey {
  const char *key;
  ChoiceWidget *choice;  // one of the two
  SliderWidget *slider;
};

#define KEY_CHOICE(key, record) \
  { key, &record, nullptr }
#define KEY_SLIDER(key, record) \
  { key, nullptr, &record }

const RecordKey race_keys[] = {
    KEY_CHOICE("record", record_choice),
    KEY_CHOICE("skill", skill_choice),
    KEY_SLIDER("minutes", minutes_slider),
    KEY_SLIDER("laps", laps_slider),
};

const RecordKey race_tail_keys[] = {
    KEY_SLIDER("ghost_fade_distance", ghost_fade_distance_slider),
    KEY_CHOICE("time_trial_abort", time_trial_abort_choice),
};

// In the order they are written, after the server names.
const RecordKey view_keys[] = {
    KEY_SLIDER("ground_detail", ground_detail_slider),
    KEY_SLIDER("ground_texture_detail", ground_texture_detail_slider),
    KEY_CHOICE("ground_texture_dim", ground_texture_dim_choice),
    KEY_CHOICE("ground_mipmaps", ground_mipmaps_choice),
    KEY_CHOICE("texture_compress", texture_compress_choice),
    KEY_CHOICE("render_texture", render_texture_choice),
    KEY_CHOICE("use_shader", use_shader_choice),
    KEY_SLIDER("roost_density", roost_density_slider),
    KEY_CHOICE("lens_flare", lens_flare_choice),
    KEY_CHOICE("reflections", reflections_choice),
    KEY_CHOICE("hide_rider", hide_rider_choice),
    KEY_CHOICE("rigid_camera", rigid_camera_choice),
    KEY_SLIDER("model_detail", model_detail_slider),
    KEY_SLIDER("model_texture_detail", model_texture_detail_slider),
    KEY_SLIDER("fov", fov_slider),
    KEY_SLIDER("first_person_height", first_person_height_slider),
    KEY_SLIDER("first_person_angle", first_person_angle_slider),
    KEY_SLIDER("third_person_height", third_person_height_slider),
    KEY_SLIDER("third_person_distance", third_person_distance_slider),
    KEY_SLIDER("volume", volume_slider),
    KEY_CHOICE("playback_mode", playback_mode_choice),
};

enum { RENDER_HARDWARE_COPY = 1, RENDER_HARDWARE_DIRECT = 2 };

const char *choice_text(const ChoiceWidget *choice) {
  return choice->index >= 0 && choice->index < choice->count ? choice->options[choice->index] : "";
}

// "%d" as the file has it, without the overflow a plain scan would risk.
void read_int(int *target, const char *value) {
  char *end;
  errno = 0;
  long v = strtol(value, &end, 10);
  if (end == value) return;
  if (v > INT_MAX || (errno == ERANGE && v > 0)) v = INT_MAX;
  if (v < INT_MIN || (errno == ERANGE && v < 0)) v = INT_MIN;
  *target = (int)v;
}

bool set_record(const RecordKey *keys, int count, const char *key, const char *value) {
  for (int i = 0; i < count; i++) {
    if (strcmp(keys[i].key, key) != 0) continue;
    if (keys[i].choice) widget_choice_set(keys[i].choice, value);
    if (keys[i].slider) widget_slider_set(keys[i].slider, value);
    return true;
  }
  return false;
}

#define SET_RECORD(keys, key, value) set_record(keys, (int)(sizeof(keys) / sizeof(keys[0])), key, value)

void write_records(FileStream *stream, const RecordKey *keys, int count) {
  for (int i = 0; i < count; i++) {
    if (keys[i].choice) fs_printf(stream, "%s=%s\n", keys[i].key, choice_text(keys[i].choice));
    if (keys[i].slider) fs_printf(stream, "%s=%f\n", keys[i].key, keys[i].slider->value);
  }
}

#define WRITE_RECORDS(stream, keys) write_records(stream, keys, (int)(sizeof(keys) / sizeof(keys[0])))

bool numbered_key(const char *key, const char *prefix, int count, int *index) {
  char name[32];
  for (int i = 0; i < count; i++) {
    snprintf(name, sizeof name, "%s%02d", prefix, i);
    if (strcmp(name, key) == 0) {
      *index = i;
      return true;
    }
  }
  return false;
}

void set_config_key(const char *key, const char *value) {
  for (const auto &entry : int_keys) {
    if (strcmp(entry.key, key) != 0) continue;
    int read = *entry.value;
    read_int(&read, value);
    if (!entry.valid || entry.valid(read)) *entry.value = read;
    return;
  }
  if (strcmp(key, "track") == 0) {
    configured_track_name = string_intern(value);
    return;
  }
  if (SET_RECORD(race_keys, key, value) || SET_RECORD(race_tail_keys, key, value) ||
      SET_RECORD(view_keys, key, value)) {
    return;
  }
  if (strcmp(key, "video_mode") == 0) {
    video_mode_configure(value);
    return;
  }
  if (strcmp(key, "server_name") == 0) {
    widget_text_set(&server_name_field, value);
    return;
  }
  for (const BindingKey &entry : binding_keys) {
    if (strcmp(entry.key, key) == 0) {
      setting_parse_binding(entry.binding, value);
      return;
    }
  }
  if (strcmp(key, "ground_texture_distance") == 0) return;
  if (strcmp(key, "use_fbo") == 0) {
    widget_choice_set(&use_fbo_choice, value);
    render_texture_choice.index = use_fbo_choice.index == 0 ? RENDER_HARDWARE_COPY : RENDER_HARDWARE_DIRECT;
    return;
  }
  int i;
  if (numbered_key(key, "slot", GATE_COUNT, &i)) {
    widget_choice_set(&gate_choices[i], value);
    return;
  }
  if (numbered_key(key, "server_name_hist", SERVER_HISTORY_COUNT, &i)) {
    if (strlen(value) + 1 <= SERVER_HISTORY_BYTES - 1) memcpy(server_name_history[i], value, strlen(value) + 1);
  }
}

}  // namespace

void config_read_line(char *line, int setup_only) {
  char *equals = strchr(line, '=');
  if (!equals) return;
  *equals = 0;
  char *value = equals + 1;
  size_t length = strlen(value);
  while (length > 0 && (value[length - 1] == '\r' || value[length - 1] == '\n')) value[--length] = 0;
  if (setting_set_setup_key(line, value) || setup_only) return;
  set_config_key(line, value);
}

namespace {

// Up to one byte past the limit, so that a file over it is told from one
// that fits exactly; malloc'd, null when memory runs out.
char *read_bounded(FileStream *stream, int *length) {
  char *bytes = (char *)malloc((size_t)CONFIG_MAX_BYTES + 1);
  *length = 0;
  if (!bytes) return nullptr;
  int got;
  while (*length <= CONFIG_MAX_BYTES && (got = fs_read(stream, bytes + *length, CONFIG_MAX_BYTES + 1 - *length)) > 0) {
    *length += got;
  }
  return bytes;
}

// Lines cut as the stream reader cuts them: each ends after its line feed,
// or at the line's size.
const char *next_line(const char *at, const char *end, char *line) {
  int n = 0;
  while (at < end && n < CONFIG_LINE_BYTES - 1) {
    char c = *at++;
    line[n++] = c;
    if (c == '\n') break;
  }
  line[n] = 0;
  return at;
}

// The refused file goes beside the new config under the first name that is
// free, so the config written at the end cannot replace it.
void keep_refused_config(void) {
  char aside[32] = "";
  for (int i = 0; i < CONFIG_ASIDE_NAMES && !aside[0]; i++) {
    snprintf(aside, sizeof aside, i ? "@config.refused%d" : "@config.refused", i + 1);
    FileStream *taken = fs_open(aside, "rb");
    if (taken) aside[0] = 0;
    fs_close(taken);
  }
  // One console line each: the whole reason shows over the game.
  if (aside[0] && fs_rename("@config", aside)) {
    console_messagef("Refused the config: over %d bytes; kept as \"%s\", default settings used\n", CONFIG_MAX_BYTES,
                     aside + 1);
  } else {
    config_may_write = false;
    console_messagef("Refused the config: over %d bytes; left as it is, default settings used\n", CONFIG_MAX_BYTES);
  }
}

}  // namespace

void config_read(void) {
  config_may_write = true;
  FileStream *stream = fs_open("@config", "rb");
  if (!stream) return;
  int length;
  char *bytes = read_bounded(stream, &length);
  fs_close(stream);
  if (length > CONFIG_MAX_BYTES) {
    keep_refused_config();
  } else if (bytes) {
    char line[CONFIG_LINE_BYTES];
    for (const char *at = bytes; at < bytes + length;) {
      at = next_line(at, bytes + length, line);
      config_read_line(line, 0);
    }
  }
  free(bytes);
}

void config_write_setup(FileStream *stream) {
  for (int i = 0; i < setup_key_count; i++) {
    const SetupKey &entry = setup_keys[i];
    if (entry.choice) fs_printf(stream, "%s=%s\n", entry.key, choice_text(entry.choice));
    if (entry.slider) fs_printf(stream, "%s=%f\n", entry.key, entry.slider->value);
    if (entry.field) fs_printf(stream, "%s=%s\n", entry.key, entry.field->text);
  }
}

int config_write(void) {
  FileStream *stream = fs_open_replace("@config");
  if (!stream) return 0;
  for (int i = 0; i < 6; i++) fs_printf(stream, "%s=%d\n", int_keys[i].key, *int_keys[i].value);
  const char *track = track_choice.index >= 0 && track_choice.index < track_count ? track_folders[track_choice.index]
                                                                                  : configured_track_name;
  fs_printf(stream, "track=%s\n", track);
  WRITE_RECORDS(stream, race_keys);
  for (int i = 0; i < GATE_COUNT; i++) fs_printf(stream, "slot%02d=%s\n", i, choice_text(&gate_choices[i]));
  WRITE_RECORDS(stream, race_tail_keys);
  config_write_setup(stream);
  fs_printf(stream, "video_mode=%s\n", choice_text(&video_mode_choice));
  fs_printf(stream, "server_name=%s\n", server_name_field.text);
  for (int i = 0; i < SERVER_HISTORY_COUNT; i++) {
    fs_printf(stream, "server_name_hist%02d=%.*s\n", i, SERVER_HISTORY_BYTES - 1, server_name_history[i]);
  }
  WRITE_RECORDS(stream, view_keys);
  fs_printf(stream, "billboard_optimize_lookahead=%d\n", billboard_optimize_lookahead);
  fs_printf(stream, "message_lines=%d\n", message_lines);
  for (const BindingKey &entry : binding_keys) binding_write(stream, entry.key, entry.binding);
  return fs_finish_replace(stream);
}

ConfigEndWrite config_write_at_end(void) {
  std::unique_lock<std::timed_mutex> lock(end_write_mutex, std::chrono::seconds(END_WRITE_WAIT_SECONDS));
  if (!lock.owns_lock()) return CONFIG_END_BUSY;
  if (!config_may_write) return CONFIG_END_KEPT;
  if (config_end_written) return CONFIG_END_DONE_BEFORE;
  config_end_written = true;
  return config_write() ? CONFIG_END_WRITTEN : CONFIG_END_FAILED;
}
