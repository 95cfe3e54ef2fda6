#include "race/demo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bike/physics_world.h"
#include "bike/rider_record.h"
#include "core/alloc.h"
#include "core/console.h"
#include "core/fs.h"
#include "core/string_pool.h"
#include "race/net_state.h"
#include "race/race_step.h"
#include "race/results.h"
#include "race/state_frame.h"
#include "terrain/track_lighting.h"
#include "track/track.h"

FileStream *demo_writer = nullptr;
FileStream *demo_reader = nullptr;
int demo_rider_count = 0;
int demo_version = 5;
int demo_data_offset = 0;
const char *demo_track_name = nullptr;
RiderIdentity demo_riders[MAX_RIDERS];
char demo_save_name[DEMO_SAVE_NAME_BYTES];
const char *command_line_demo = nullptr;
int (*demo_track_known_hook)(const char *folder) = nullptr;
int (*demo_online_names_hook)(int slot, RiderIdentity *out) = nullptr;
void (*demo_recording_closed_hook)(const char *name) = nullptr;

namespace {

const char *const kDefaultDemo = "@demos/default.dvdemo";
// The "@" name of the file being recorded, kept for its close.
std::string recording_name;
const int kLineBytes = 1024;
// Without a start step in the head the gate drops after 14 s.
const int kDefaultStartTick = (int)(14 / SIM_DT);

const char *text_or_empty(const char *text) { return text ? text : ""; }

void clear_riders(void) {
  demo_track_name = nullptr;
  memset(demo_riders, 0, sizeof demo_riders);
}

// The name the next playback opens.
char *playback_name(void) {
  if (command_line_demo) return xstrdup(command_line_demo);
  if (time_trial_mode) return track_file_name("fastlap.dvdemo");
  return xstrdup(kDefaultDemo);
}

// One head line into the buffer; 0 unless it is complete (ends in a line
// feed). The length read is added to the head's size.
int read_line(FileStream *stream, char *line, int *head_bytes) {
  if (!fs_gets(stream, line, kLineBytes)) return 0;
  size_t length = strlen(line);
  if (length == 0 || line[length - 1] != '\n') return 0;
  *head_bytes += (int)length;
  line[length - 1] = 0;
  return 1;
}

// A texture name from a demo is loaded from the search folders, never as a
// real path, so one that fails the name check is treated as missing. An
// empty name stays empty: the rider's default.
const char *checked_texture(const char *text, const char *demo) {
  if (!text[0]) return string_intern(text);
  char name[kLineBytes + 2];
  return fs_outside_name(text, "!", demo, name, sizeof name) ? string_intern(name) : nullptr;
}

// The model picks a bike definition by name, never a file; a bad or refused
// one is unknown.
const char *checked_model(const char *text, const char *demo) {
  if (!text[0] || fs_name_ok(text)) return string_intern(text);
  console_messagef("Demo %s: ignoring the bad name \"%s\"\n", demo, text);
  return string_intern("");
}

void parse_rider_line(char *line, RiderIdentity *rider, const char *demo) {
  const char **fields[5] = {&rider->model, &rider->body_texture, &rider->bike_texture, &rider->wheel_texture,
                            &rider->head_texture};
  char *field = line;
  for (int i = 0; i < 5 && field; i++) {
    char *bar = strchr(field, '|');
    if (bar) *bar = 0;
    *fields[i] = i == 0 ? checked_model(field, demo) : checked_texture(field, demo);
    field = bar ? bar + 1 : nullptr;
  }
  if (!rider->model) rider->model = string_intern("");
}

bool track_allowed(const char *folder) {
  if (!fs_name_ok(folder)) return false;
  return !demo_track_known_hook || demo_track_known_hook(folder);
}

// The head of an open demo; fills the demo state only when all of it is
// good.
int parse_head(FileStream *stream, const char *demo) {
  char line[kLineBytes];
  int head_bytes = 0;
  int version = 0, count = 0, limit = 0, laps = 0, start = kDefaultStartTick;
  if (!read_line(stream, line, &head_bytes) ||
      sscanf(line, "DV%d %d %d %d %d", &version, &count, &limit, &laps, &start) < 3) {
    console_messagef("Demo %s: not a demo file\n", demo);
    return 0;
  }
  if (version != 4 && version != 5) {
    console_messagef("Demo %s: version %d is not supported\n", demo, version);
    return 0;
  }
  // The race's length and start feed the lap and clock arithmetic.
  if (!race_length_in_range(limit, laps, start)) {
    console_messagef("Demo %s: bad race length %d %d %d\n", demo, limit, laps, start);
    return 0;
  }
  // Every recorded rider needs a slot to be played into.
  if (count < 0 || count > MAX_RIDERS) {
    console_messagef("Demo %s: bad rider count %d\n", demo, count);
    return 0;
  }
  if (!read_line(stream, line, &head_bytes)) {
    console_messagef("Demo %s: the track line is missing\n", demo);
    return 0;
  }
  // The folder names the track files that are loaded and written.
  if (!track_allowed(line)) {
    console_messagef("Demo %s: the track \"%s\" is not installed\n", demo, line);
    return 0;
  }
  demo_track_name = string_intern(line);
  for (int i = 0; i < count; i++) {
    RiderIdentity *rider = &demo_riders[i];
    if (!read_line(stream, line, &head_bytes)) {
      console_messagef("Demo %s: rider %d is cut short\n", demo, i + 1);
      return 0;
    }
    parse_rider_line(line, rider, demo);
    if (!read_line(stream, line, &head_bytes)) {
      console_messagef("Demo %s: rider %d has no number line\n", demo, i + 1);
      return 0;
    }
    // Three characters at most, and never the line feed.
    char number[4];
    snprintf(number, sizeof number, "%.3s", line);
    rider->number = string_intern(number);
  }
  demo_rider_count = count;
  demo_version = version;
  demo_data_offset = head_bytes;
  race_time_limit_ticks = limit;
  race_laps = laps;
  race_start_tick = start;
  return 1;
}

// One frame of the current record for each frame-driven slot; riders the
// slots could not take are read past so the stream stays aligned.
void play_record(void) {
  int size = frame_size_for_version(demo_version);
  if (size <= 0) return;
  uint8_t frame[STATE_FRAME_BYTES];
  int n = demo_rider_count;
  for (int slot = 0; slot < MAX_RIDERS && n > 0; slot++) {
    RiderRecord *rider = riders[slot];
    if (!rider || rider_kinds[slot] != RIDER_FRAMES) continue;
    bool whole = fs_read(demo_reader, frame, size) == size;
    if (whole) frame_apply(rider, frame, demo_version, 1);
    if (race_engine_volume_hook) race_engine_volume_hook(slot, whole ? 1.0f : 0.0f);
    n--;
  }
  for (; n > 0; n--) fs_read(demo_reader, frame, size);
}

}  // namespace

int demo_is_recorded_rider(int slot) {
  if (slot < 0 || slot >= MAX_RIDERS || !riders[slot]) return 0;
  int kind = rider_kinds[slot];
  if (!race_online()) return kind == RIDER_LOCAL || kind == RIDER_AUTOPILOT;
  if (net_start_position < NO_SLOT) return 1;
  return kind == RIDER_FRAMES || kind == RIDER_AUTOPILOT;
}

void demo_open_recording(void) {
  char *name = time_trial_mode ? track_file_name("lastlap.dvdemo") : xstrdup(kDefaultDemo);
  demo_writer = fs_open(name, "wb");
  recording_name = name;
  free(name);
  if (!demo_writer) return;
  int count = 0;
  for (int slot = 0; slot < MAX_RIDERS; slot++) count += demo_is_recorded_rider(slot);
  fs_printf(demo_writer, "DV05 %d %d %d %d\n", count, race_time_limit_ticks, race_laps, race_start_tick);
  fs_printf(demo_writer, "%s\n", text_or_empty(track_dir));
  for (int slot = 0; slot < MAX_RIDERS; slot++) {
    if (!demo_is_recorded_rider(slot)) continue;
    const RiderRecord *rider = riders[slot];
    RiderIdentity looks = {};
    looks.body_texture = bike_get_body_texture_name(rider);
    looks.bike_texture = bike_get_bike_texture_name(rider);
    looks.wheel_texture = bike_get_wheel_texture_name(rider);
    looks.head_texture = bike_get_head_texture_name(rider);
    // Online the head keeps the looks each rider chose, as the server passed
    // them on, also where this game had to fall back to a stock texture: a
    // player who has that texture sees it in the playback.
    RiderIdentity chosen;
    if (race_online() && demo_online_names_hook && demo_online_names_hook(slot, &chosen)) looks = chosen;
    fs_printf(demo_writer, "%s|%s|%s|%s|%s\n%s\n", text_or_empty(bike_get_model_name(rider)),
              text_or_empty(looks.body_texture), text_or_empty(looks.bike_texture), text_or_empty(looks.wheel_texture),
              text_or_empty(looks.head_texture), text_or_empty(bike_get_number_text(rider)));
  }
}

void demo_record_history_frame(void) {
  if (!demo_writer) return;
  int step = sim_tick - 127;
  if (step < 0) return;
  uint8_t frame[STATE_FRAME_BYTES];
  for (int slot = 0; slot < MAX_RIDERS; slot++) {
    if (!demo_is_recorded_rider(slot)) continue;
    rider_history_frame_at(slot, step, frame);
    // A rider whose states stopped arriving is written as gone.
    if (slot != net_slot && (sim_tick - net_last_state_step[slot]) * SIM_DT >= 1.0) {
      memset(frame, 0, 9);
      frame[37] = frame[38] = 0;
    }
    fs_write(demo_writer, frame, STATE_FRAME_BYTES);
  }
  fs_flush(demo_writer);
}

void demo_record_step(void) {
  if (!demo_writer) return;
  if (race_online()) {
    demo_record_history_frame();
    return;
  }
  uint8_t frame[STATE_FRAME_BYTES];
  for (int slot = 0; slot < MAX_RIDERS; slot++) {
    if (!demo_is_recorded_rider(slot)) continue;
    frame_pack(riders[slot], frame);
    fs_write(demo_writer, frame, STATE_FRAME_BYTES);
  }
  fs_flush(demo_writer);
}

void demo_close_recording(void) {
  bool finished = demo_writer != nullptr;
  if (demo_writer) fs_close(demo_writer);
  demo_writer = nullptr;
  std::string kept = recording_name;
  if (demo_save_name[0]) {
    std::string target = std::string("@demos/") + demo_save_name;
    demo_save_name[0] = 0;
    if (fs_rename(kDefaultDemo, target.c_str())) {
      if (kept == kDefaultDemo) kept = target;
    } else {
      console_messagef("Could not name the demo %s\n", target.c_str());
    }
  }
  if (finished && demo_recording_closed_hook && kept[0] == '@') demo_recording_closed_hook(kept.c_str() + 1);
}

int demo_open_playback(void) {
  if (demo_reader) fs_close(demo_reader);
  demo_reader = nullptr;
  clear_riders();
  demo_rider_count = 0;
  char *name = playback_name();
  demo_reader = fs_open(name, "rb");
  if (!demo_reader) {
    console_messagef("Demo %s: can't open it\n", name);
    free(name);
    return 0;
  }
  int ok = parse_head(demo_reader, name);
  free(name);
  if (ok) return 1;
  clear_riders();
  fs_close(demo_reader);
  demo_reader = nullptr;
  return 0;
}

void demo_play_step(void) {
  if (demo_reader) play_record();
}

void demo_close_playback(void) {
  if (demo_reader) fs_close(demo_reader);
  demo_reader = nullptr;
  demo_rider_count = 0;
  clear_riders();
}

void demo_place_ghost(RiderRecord *ghost, int index) {
  int size = frame_size_for_version(demo_version);
  if (!demo_reader || size <= 0 || index < 0 || index >= demo_rider_count) return;
  uint8_t frame[STATE_FRAME_BYTES];
  if (!fs_seek(demo_reader, demo_data_offset + index * size)) return;
  if (fs_read(demo_reader, frame, size) == size) frame_apply(ghost, frame, demo_version, 0);
  fs_seek(demo_reader, demo_data_offset);
}

int demo_set_save_name(const char *name) {
  if (!fs_name_ok(name) || strlen(name) >= sizeof demo_save_name) {
    console_messagef("Bad demo name \"%s\"\n", name ? name : "");
    return 0;
  }
  snprintf(demo_save_name, sizeof demo_save_name, "%s", name);
  return 1;
}

void demo_reset_for_tests(void) {
  if (demo_writer) fs_close(demo_writer);
  if (demo_reader) fs_close(demo_reader);
  demo_writer = demo_reader = nullptr;
  demo_rider_count = 0;
  demo_version = 5;
  demo_data_offset = 0;
  demo_save_name[0] = 0;
  command_line_demo = nullptr;
  demo_track_known_hook = nullptr;
  demo_recording_closed_hook = nullptr;
  recording_name.clear();
  clear_riders();
}
