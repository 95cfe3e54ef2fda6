#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "bike/physics_world.h"
#include "core/console.h"
#include "core/fs.h"
#include "race/demo.h"
#include "race/net_state.h"
#include "race/results.h"
#include "race/rider_slots.h"
#include "race/state_frame.h"
#include "tests/common/outside_files.h"
#include "tests/race/frame_world.h"

namespace {

class DemoHead : public FrameWorld {
 protected:
  // Plays the text as the command-line demo.
  int open(const std::string &text) {
    write_file(home_dir() + "demos/test.dvdemo", text);
    command_line_demo = "@demos/test.dvdemo";
    return demo_open_playback();
  }
  static int only_rabbithill(const char *folder) { return strcmp(folder, "rabbithill") == 0; }
};

TEST_F(DemoHead, GoodHeads) {
  struct Case {
    const char *text;
    int version, riders, limit, laps, start;
  };
  const Case cases[] = {
      {"DV05 2 0 5\nrabbithill\nm|a|b|c|d\n12\nm|||\n7\n", 5, 2, 0, 5, 1792},
      {"DV05 1 7680 2 2000\nrabbithill\nm|a|b|c|d\n12\n", 5, 1, 7680, 2, 2000},
      {"DV04 1 0\nrabbithill\nm\n12\n", 4, 1, 0, 0, 1792},
      {"DV05 0 0 3 100\nrabbithill\n", 5, 0, 0, 3, 100},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(open(c.text), 1) << c.text;
    EXPECT_EQ(demo_version, c.version) << c.text;
    EXPECT_EQ(demo_rider_count, c.riders) << c.text;
    EXPECT_EQ(race_time_limit_ticks, c.limit) << c.text;
    EXPECT_EQ(race_laps, c.laps) << c.text;
    EXPECT_EQ(race_start_tick, c.start) << c.text;
    EXPECT_STREQ(demo_track_name, "rabbithill");
    EXPECT_EQ(demo_data_offset, (int)strlen(c.text)) << c.text;
    demo_close_playback();
  }
}

TEST_F(DemoHead, RiderLines) {
  ASSERT_EQ(open("DV05 4 0 5\nrabbithill\nm|a|b|c|d\n12\nmodel|||\n1234\nx|@rider_body-alt1.png|b|c|d|e|f\n7\n"
                 "bad|../../etc/passwd|/abs.png|a\\b.png|ok.png\n5\n"),
            1);
  EXPECT_STREQ(demo_riders[0].model, "m");
  EXPECT_STREQ(demo_riders[0].head_texture, "@d") << "a bare name is a search-folder name";
  EXPECT_STREQ(demo_riders[0].number, "12") << "the number keeps no line feed";
  // Three bars and nothing else: empty names, not absent ones; no head.
  EXPECT_STREQ(demo_riders[1].model, "model");
  EXPECT_STREQ(demo_riders[1].body_texture, "");
  EXPECT_STREQ(demo_riders[1].bike_texture, "");
  EXPECT_STREQ(demo_riders[1].wheel_texture, "");
  EXPECT_EQ(demo_riders[1].head_texture, nullptr);
  EXPECT_STREQ(demo_riders[1].number, "123") << "a four-digit number keeps three characters";
  EXPECT_STREQ(demo_riders[2].body_texture, "@rider_body-alt1.png");
  EXPECT_STREQ(demo_riders[2].head_texture, "@d") << "the fifth name is cut at a further bar";
  // Names that fail the name check are treated as missing.
  EXPECT_EQ(demo_riders[3].body_texture, nullptr);
  EXPECT_EQ(demo_riders[3].bike_texture, nullptr);
  EXPECT_EQ(demo_riders[3].wheel_texture, nullptr);
  EXPECT_STREQ(demo_riders[3].head_texture, "@ok.png");
}

// Every texture field of a rider line: a name that leaves the search folders
// is treated as missing, with a line naming the demo, and opens nothing.
TEST_F(DemoHead, RiderNamesNeverLeaveTheSearchFolders) {
  OutsideFiles outside(root(), {"secret.png"});
  for (const std::string &name : outside.names_for("secret.png")) {
    SCOPED_TRACE(name);
    console_clear();
    ASSERT_EQ(open("DV05 1 0 5\nrabbithill\nm|" + name + "|!" + name + "|" + name + "|" + name + "\n12\n"), 1);
    EXPECT_EQ(demo_riders[0].body_texture, nullptr);
    EXPECT_EQ(demo_riders[0].bike_texture, nullptr);
    EXPECT_EQ(demo_riders[0].wheel_texture, nullptr);
    EXPECT_EQ(demo_riders[0].head_texture, nullptr);
    bool said = false;
    for (auto &line : console_ring) said = said || strstr(line, "demos/test.dvdemo: refusing the file name");
    EXPECT_TRUE(said);
    EXPECT_FALSE(outside.opened());
    demo_close_playback();
  }
  // The track line names a folder whose files are loaded and written: one
  // that leaves the data folder refuses the whole demo. (With an "@" in front
  // it names a folder called "@..." inside it.)
  for (std::string name : outside.names_for("")) {
    name.pop_back();
    if (name[0] == '@') continue;
    SCOPED_TRACE(name);
    EXPECT_EQ(open("DV05 1 0 5\n" + name + "\nm\n12\n"), 0);
    EXPECT_EQ(demo_track_name, nullptr);
    EXPECT_FALSE(outside.opened());
  }
}

// A demo named on the command line that is no regular file is refused at
// once with its reason on the console, never waited on.
TEST_F(DemoHead, AFifoOrFolderIsNoDemo) {
  std::string fifo = home_dir() + "demos/pipe.dvdemo";
  write_file(home_dir() + "demos/keep", "");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string &name :
       {std::string("@demos/pipe.dvdemo"), fifo, home_dir() + "demos", std::string("@gone.dvdemo")}) {
    SCOPED_TRACE(name);
    console_clear();
    command_line_demo = name.c_str();
    EXPECT_EQ(demo_open_playback(), 0);
    EXPECT_EQ(demo_reader, nullptr);
    bool said = false;
    for (auto &line : console_ring) said = said || strstr(line, "can't open it");
    EXPECT_TRUE(said);
  }
}

TEST_F(DemoHead, BadHeadsAreRefusedWhole) {
  demo_track_known_hook = only_rabbithill;
  const std::string long_line(1100, 'x');
  const char *cases[] = {
      "DV06 1 0 5\nrabbithill\nm|a|b|c|d\n12\n",
      "DV03 1 0 5\nrabbithill\nm|a|b|c|d\n12\n",
      "DV05 1\nrabbithill\nm|a|b|c|d\n12\n",
      "XX05 1 0 5\nrabbithill\nm\n12\n",
      "DV05 2 0 5\nrabbithill\nm|a|b|c|d\n12\n",  // the second rider is missing
      "DV05 1 0 5\nrabbithill\nm|a|b|c|d\n12",    // the last line is cut short
      "DV05 1 0 5\nrabbithill",
      "DV05 161 0 5\nrabbithill\n",  // more riders than slots
      "DV05 -1 0 5\nrabbithill\n",
      "DV05 1 0 5\n../../elsewhere\nm\n12\n",
      "DV05 1 0 5\n/abs/track\nm\n12\n",
      "DV05 1 0 5\nhillrabbit\nm\n12\n",  // not an installed track
      // Lengths and starts the race's step arithmetic would overflow on.
      "DV05 0 0 2147483647 100\nrabbithill\n",
      "DV05 0 2147483647 5 100\nrabbithill\n",
      "DV05 0 0 5 -2147483647\nrabbithill\n",
      "DV05 0 0 5 2147483647\nrabbithill\n",
      "DV05 0 -1 5 100\nrabbithill\n",
      "DV05 0 0 -1 100\nrabbithill\n",
      "",
  };
  for (const char *text : cases) {
    EXPECT_EQ(open(text), 0) << text;
    EXPECT_EQ(demo_reader, nullptr) << text;
    EXPECT_EQ(demo_track_name, nullptr) << text;
    EXPECT_EQ(demo_riders[0].model, nullptr) << text;
    EXPECT_EQ(demo_rider_count, 0) << text;
  }
  std::string over_long = "DV05 1 0 5\nrabbithill\n" + long_line + "\n12\n";
  EXPECT_EQ(open(over_long), 0) << "a line longer than the buffer";
  EXPECT_EQ(demo_riders[0].model, nullptr);
  EXPECT_EQ(open("DV05 1 0 5\nrabbithill\nm\n12\n"), 1) << "the hook knows rabbithill";
}

TEST_F(DemoHead, MissingDemo) {
  command_line_demo = "@demos/none.dvdemo";
  EXPECT_EQ(demo_open_playback(), 0);
  EXPECT_EQ(demo_reader, nullptr);
}

// Which riders a recording holds: offline the player and the autopilot;
// online racing everyone; spectating everyone but the spectator.
TEST_F(DemoHead, RecordedRiders) {
  place_bike(0, RIDER_LOCAL, 100, 100);
  place_bike(1, RIDER_FRAMES, 120, 100);
  place_bike(2, RIDER_AUTOPILOT, 140, 100);
  struct Case {
    int socket, start_position;
    int expected[3];
  };
  const Case cases[] = {{-1, NO_SLOT, {1, 0, 1}}, {5, 3, {1, 1, 1}}, {5, NO_SLOT, {0, 1, 1}}};
  for (const Case &c : cases) {
    server_socket = c.socket;
    net_start_position = c.start_position;
    for (int slot = 0; slot < 3; slot++)
      EXPECT_EQ(demo_is_recorded_rider(slot), c.expected[slot]) << c.socket << " " << c.start_position << " " << slot;
    EXPECT_EQ(demo_is_recorded_rider(3), 0);
  }
  server_socket = -1;
  net_start_position = NO_SLOT;
}

TEST_F(DemoHead, NamedDemoIsRenamedWhenTheRecordingEnds) {
  place_bike(0, RIDER_LOCAL, 100, 100);
  EXPECT_EQ(demo_set_save_name("../outside"), 0);
  EXPECT_EQ(demo_save_name[0], 0);
  demo_open_recording();
  ASSERT_NE(demo_writer, nullptr);
  demo_record_step();
  EXPECT_EQ(demo_set_save_name("mine.dvdemo"), 1);
  demo_close_recording();
  bool ok = false;
  std::string kept = read_file(home_dir() + "demos/mine.dvdemo", &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(kept.compare(0, 5, "DV05 "), 0);
  read_file(home_dir() + "demos/default.dvdemo", &ok);
  EXPECT_FALSE(ok) << "the default demo was renamed";
  EXPECT_EQ(demo_save_name[0], 0);
  // With no name the next recording overwrites the default demo.
  demo_open_recording();
  demo_close_recording();
  read_file(home_dir() + "demos/default.dvdemo", &ok);
  EXPECT_TRUE(ok);
}

// Online a recording trails the race by 127 steps, from the histories; a
// rider whose states stopped coming is written without position or engine.
TEST_F(DemoHead, OnlineRecordsComeFromTheHistories) {
  place_bike(0, RIDER_LOCAL, 100, 100);
  place_bike(1, RIDER_FRAMES, 120, 100);
  place_bike(2, RIDER_FRAMES, 140, 100);
  server_socket = 5;
  net_slot = 0;
  net_start_position = 3;
  uint8_t frame[STATE_FRAME_BYTES];
  memset(frame, 0x5A, sizeof frame);
  for (int slot : {1, 2}) rider_history_push(slot, 73, frame);
  demo_open_recording();
  ASSERT_NE(demo_writer, nullptr);
  sim_tick = 100;
  demo_record_history_frame();  // step -27: nothing yet
  sim_tick = 200;
  net_last_state_step[0] = 0;  // the own slot is never silent
  net_last_state_step[1] = 150;
  net_last_state_step[2] = 72;
  demo_record_history_frame();
  demo_close_recording();
  std::string demo = read_file(home_dir() + "demos/default.dvdemo");
  size_t head = demo.find("\n");
  for (int line = 1; line < 8; line++) head = demo.find("\n", head + 1);
  ASSERT_EQ(demo.compare(0, 7, "DV05 3 "), 0);
  ASSERT_EQ(demo.size(), head + 1 + 3 * 39) << "one record of three riders";
  const uint8_t *records = reinterpret_cast<const uint8_t *>(demo.data()) + head + 1;
  EXPECT_EQ(records[39 + 0], 0x5A) << "a live rider's frame from its history";
  EXPECT_EQ(records[39 + 37], 0x5A);
  EXPECT_EQ(records[78 + 0], 0) << "a silent rider has no position";
  EXPECT_EQ(records[78 + 8], 0);
  EXPECT_EQ(records[78 + 9], 0x5A) << "but keeps its orientation";
  EXPECT_EQ(records[78 + 37], 0);
  EXPECT_EQ(records[78 + 38], 0);
  server_socket = -1;
  net_slot = NO_SLOT;
  net_start_position = NO_SLOT;
  for (int &step : net_last_state_step) step = 0;
}

}  // namespace

namespace {

class DemoPlayback : public FrameWorld {};

// More recorded riders than frame-driven slots: each step reads past the
// riders left over, with the version's frame size, so the next record
// starts where it should.
TEST_F(DemoPlayback, LeftoverRidersAreSkippedAtTheVersionsSize) {
  RiderRecord *source = place_bike(5, RIDER_AUTOPILOT, 300, 300);
  RiderRecord *played = place_bike(0, RIDER_FRAMES, 100, 100);
  uint8_t v5[STATE_FRAME_BYTES];
  std::string demo = "DV04 3 0 2 100\nrabbithill\nm\n1\nm\n2\nm\n3\n";
  std::string junk(STATE_FRAME_V4_BYTES, '\x11');
  float expected[3];
  for (int step = 0; step < 3; step++) {
    bike_translate(source, 10, 0, 0);
    expected[step] = (float)dBodyGetPosition(source->bodies[BODY_CHASSIS])[0];
    frame_pack(source, v5);
    std::string v4(reinterpret_cast<const char *>(v5), 20);
    v4 += std::string(1, '\x80') + std::string(reinterpret_cast<const char *>(v5) + 34, 5);
    demo += v4 + junk + junk;
  }
  write_file(home_dir() + "demos/old.dvdemo", demo);
  command_line_demo = "@demos/old.dvdemo";
  ASSERT_EQ(demo_open_playback(), 1);
  EXPECT_EQ(demo_version, 4);
  float x_at[3];
  for (int step = 0; step < 3; step++) {
    demo_play_step();
    x_at[step] = (float)dBodyGetPosition(played->bodies[BODY_CHASSIS])[0];
  }
  EXPECT_NEAR(x_at[0], expected[0], 0.01);
  EXPECT_NEAR(x_at[1], expected[1], 0.01) << "the second record lines up";
  EXPECT_NEAR(x_at[2], expected[2], 0.01);
  // Past the end the rider stays where it was.
  demo_play_step();
  EXPECT_NEAR(dBodyGetPosition(played->bodies[BODY_CHASSIS])[0], expected[2], 0.01);
}

TEST_F(DemoPlayback, VelocitiesSurviveTheWorldStep) {
  RiderRecord *bike = place_bike(0, RIDER_FRAMES, 100, 100);
  for (int i = 0; i < BIKE_BODY_COUNT; i++) {
    dBodySetLinearVel(bike->bodies[i], i, 2, 3);
    dBodySetAngularVel(bike->bodies[i], 0, i, 0);
  }
  bike_save_velocities(bike);
  for (int i = 0; i < BIKE_BODY_COUNT; i++) {
    dBodySetLinearVel(bike->bodies[i], 0, 0, 0);
    dBodySetAngularVel(bike->bodies[i], 0, 0, 0);
  }
  bike_restore_velocities(bike);
  for (int i = 0; i < BIKE_BODY_COUNT; i++) {
    EXPECT_EQ(dBodyGetLinearVel(bike->bodies[i])[0], i);
    EXPECT_EQ(dBodyGetLinearVel(bike->bodies[i])[2], 3);
    EXPECT_EQ(dBodyGetAngularVel(bike->bodies[i])[1], i);
  }
}

}  // namespace
