// The client with the real game shell: the sample track from the data set,
// the player's settings and the session start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/net_shell.h"
#include "app/session.h"
#include "app/settings.h"
#include "app/track_scan.h"
#include "bike/physics_world.h"
#include "bike/rider_record.h"
#include "core/console.h"
#include "core/fs.h"
#include "core/game_clock.h"
#include "core/string_pool.h"
#include "net/net.h"
#include "race/demo.h"
#include "race/race_step.h"
#include "race/rider_slots.h"
#include "terrain/terrain.h"
#include "tests/common/outside_files.h"
#include "tests/common/temp_home.h"
#include "tests/net/fake_server.h"
#include "track/object_grid.h"
#include "track/track.h"

namespace {

class ShellSession : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    use_game_data();
    net_reset_for_tests();
    terrain_reset_for_tests();
    physics_world_create();
    track_object_grid_startup();
    ASSERT_GT(track_scan(), 0);
    net_shell_install();
  }
  void TearDown() override {
    net_reset_for_tests();
    session_end();
    record_choice.index = 0;
    TempHome::TearDown();
  }
  // Runs the conversation with the server until the client races. The
  // server's digest is the track's own: the first start loads the track and
  // learns it, and the client, refused for the old digest, comes back.
  static void connect(FakeServer &server) {
    connect_address = string_intern(server.address().c_str());
    bool digest_known = false;
    for (int i = 0; i < 4000 && net_state != NET_CONNECTED; i++) {
      step(server);
      if (!digest_known && track_dir) {
        memcpy(server.digest, track_digest, sizeof server.digest);
        digest_known = true;
        if (net_state == NET_LEAVING) {
          net_disconnect();
          connect_address = string_intern(server.address().c_str());
        }
      }
    }
    ASSERT_EQ(net_state, NET_CONNECTED);
  }
  static void step(FakeServer &server) {
    game_clock += SIM_DT;
    net_update();
    if (server_tick > 0) race_step();
    server.serve();
  }
};

TEST_F(ShellSession, OnlyTracksTheGameHas) {
  EXPECT_STREQ(net_shell.find_track("rabbithill"), "rabbithill");
  EXPECT_EQ(net_shell.find_track("../rabbithill"), nullptr);
  EXPECT_EQ(net_shell.find_track("Rabbithill"), nullptr);
}

TEST_F(ShellSession, OnlineRaceOnTheSampleTrack) {
  FakeServer server;
  server.slot = 2;
  server.echo_slot = 0;
  server.remote_riders = {{0, "crf450(2013)|@textures/../../secret.png|||\n9\nRemote"},
                          {6, "no-such-bike|||\n4\nOther"}};
  connect(server);
  ASSERT_NE(riders[2], nullptr);
  EXPECT_EQ(rider_kinds[2], RIDER_LOCAL);
  ASSERT_NE(riders[0], nullptr);
  ASSERT_NE(riders[6], nullptr);
  EXPECT_EQ(rider_kinds[0], RIDER_FRAMES);
  EXPECT_STREQ(bike_get_number_text(riders[0]), "9");
  EXPECT_STREQ(bike_get_number_text(riders[6]), "4");
  for (int i = 0; i < 64; i++) step(server);
  EXPECT_GT(server.states_received, 8);
  EXPECT_GT(net_last_state_step[0], 0);
}

// The start packet names the own rider's textures: a hostile server's names
// for files outside the data folders are refused aloud, never opened, and
// the client races on with the stock textures.
TEST_F(ShellSession, TheServersNamesForTheOwnRiderAreCheckedLikeAnyOthers) {
  OutsideFiles outside(root(), {"secret.png"});
  std::vector<std::string> names = outside.names_for("secret.png");
  names.push_back("/dev/zero");
  names.push_back("../../../../etc/passwd");
  for (size_t first = 0; first < names.size(); first += 4) {
    SCOPED_TRACE(names[first]);
    net_reset_for_tests();
    net_shell_install();
    console_clear();
    FakeServer server;
    server.slot = 2;
    std::string four[4];
    for (int k = 0; k < 4; k++) four[k] = names[(first + k) % names.size()];
    server.own_info = "crf450(2013)|" + four[0] + "|" + four[1] + "|" + four[2] + "|" + four[3] + "\n12\nMe";
    connect(server);
    ASSERT_EQ(net_state, NET_CONNECTED);
    ASSERT_NE(riders[2], nullptr);
    EXPECT_EQ(rider_kinds[2], RIDER_LOCAL);
    // One line for each at every session start (long names are cut to the
    // console's width); the first start may have met the wrong digest.
    int said = 0;
    for (auto &line : console_ring) said += strncmp(line, "Refusing texture \"", 18) == 0;
    EXPECT_GE(said, 4);
    EXPECT_EQ(said % 4, 0);
    EXPECT_FALSE(outside.opened());
    int before = server.states_received;
    for (int i = 0; i < 64; i++) step(server);
    EXPECT_GT(server.states_received, before + 8);
  }
}

// The head of an online demo keeps the looks the riders chose, where this
// game has no such texture too; a name that fails the name check is left out.
TEST_F(ShellSession, AnOnlineDemoRecordsTheChosenTextures) {
  FakeServer server;
  server.slot = 2;
  server.echo_slot = 0;
  server.remote_riders = {
      {0,
       "crf450(2013)|@textures/rider_body-nosuch.png|@textures/../../secret.png||@textures/rider_head-blue.png\n9\n"
       "Remote"}};
  record_choice.index = 1;
  connect(server);
  ASSERT_NE(riders[0], nullptr);
  const char *worn = bike_get_body_texture_name(riders[0]);
  EXPECT_STRNE(worn ? worn : "", "@textures/rider_body-nosuch.png") << "the bike fell back to a stock texture";
  demo_close_recording();
  const std::string demo = read_file(home_dir() + "demos/default.dvdemo");
  const size_t head = demo.find("rabbithill\n");
  ASSERT_NE(head, std::string::npos) << demo.substr(0, 200);
  EXPECT_EQ(demo.substr(head + 11, demo.find('\n', head + 11) - head - 11),
            "crf450(2013)|@textures/rider_body-nosuch.png|||@textures/rider_head-blue.png");
}

}  // namespace
