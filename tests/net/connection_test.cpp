#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "app/frame_loop.h"
#include "bike/physics_world.h"
#include "core/console.h"
#include "core/mt.h"
#include "core/rmd160.h"
#include "core/string_pool.h"
#include "net/net.h"
#include "net/reliable.h"
#include "race/results.h"
#include "race/rider_slots.h"
#include "race/state_frame.h"
#include "tests/net/net_fixture.h"
#include "track/track.h"

namespace {

using Connection = NetClient;

TEST_F(Connection, NothingHappensWithoutAnAddress) {
  step(200);
  EXPECT_EQ(server_socket, -1);
  EXPECT_TRUE(server.kinds.empty());
}

// A port outside 1..65535 once wrapped onto another one: the address is
// refused before any socket is made.
TEST_F(Connection, APortOutsideItsRangeIsNoAddress) {
  for (const char *address : {"127.0.0.1:99999", "127.0.0.1:0", "127.0.0.1:-19800", "127.0.0.1:85336"}) {
    SCOPED_TRACE(address);
    console_clear();
    connect_address = address;
    step(5);
    EXPECT_EQ(server_socket, -1);
    EXPECT_EQ(connect_address, nullptr);
    EXPECT_TRUE(console_has("Can't resolve address\n"));
    EXPECT_TRUE(server.kinds.empty());
  }
}

TEST_F(Connection, RaceFromHelloToGoodbye) {
  server_password = "secret";
  connect_address = string_intern(server.address().c_str());
  ASSERT_TRUE(step_until([] { return net_state == NET_CONNECTED; }));

  // The conversation went through its requests in order.
  std::vector<int> firsts;
  for (int k : server.kinds)
    if (firsts.empty() || firsts.back() != k) firsts.push_back(k);
  std::vector<int> expected = {0, 3, 5, 7, 9};
  ASSERT_GE(firsts.size(), expected.size());
  EXPECT_EQ(std::vector<int>(firsts.begin(), firsts.begin() + 5), expected);

  EXPECT_EQ(net_slot, 3);
  EXPECT_EQ(net_connection_id, 77u);
  EXPECT_EQ(net_session_id, 1u);
  EXPECT_STREQ(net_track_name, "rabbithill");
  EXPECT_EQ(net_start_position, 0);
  EXPECT_EQ(net_lineup[3], 1);
  EXPECT_EQ(net_lineup[5], 5);
  EXPECT_EQ(sessions_started, 1);
  EXPECT_STREQ(net_riders[5].name, "Echo");
  EXPECT_STREQ(net_riders[5].identity.number, "7");
  EXPECT_TRUE(console_has("3 laps"));

  // The proof: digest of the password and the connection id, four bytes
  // reversed; the password itself is nowhere in the packet.
  Rmd160Context c;
  rmd160_init(&c);
  rmd160_update(&c, "secret", 6);
  const uint8_t id[4] = {77, 0, 0, 0};
  rmd160_update(&c, id, 4);
  rmd160_final(&c);
  const Bytes &info = server.client_info;
  ASSERT_GE(info.size(), 41u);
  EXPECT_EQ(get32(info, 1), 3u);
  EXPECT_EQ(get32(info, 5), 77u);
  for (int i = 0; i < 4; i++) EXPECT_EQ(info[9 + i], c.digest[3 - i]);
  EXPECT_EQ(std::string(info.begin(), info.end()).find("secret"), std::string::npos);
  EXPECT_EQ(server.client_info_text, "crf450(2013)|@textures/rider_body-red.png|||\n12\nMe");

  // The first clock set the local step counter.
  EXPECT_GE(sim_tick, 1000);
  EXPECT_GE(server_tick, 1000);

  // Racing: the own state goes out every fourth step and comes back as
  // rider 5's, which then stands where the own bike stood.
  drive(riders[3], 1, 0);
  int before = server.states_received;
  step(64);
  EXPECT_GE(server.states_received - before, 14);
  EXPECT_LE(server.states_received - before, 17);
  ASSERT_EQ(server.last_client_frame.size(), (size_t)STATE_FRAME_BYTES);
  EXPECT_GT(net_last_state_step[5], 1000);
  EXPECT_EQ(net_riders[5].ping, 9);
  EXPECT_EQ(net_last_state_step[3], 0);  // the own entry is ignored
  const dReal *own = dBodyGetPosition(bike_get_chassis_body(riders[3]));
  const dReal *echo = dBodyGetPosition(bike_get_chassis_body(riders[5]));
  EXPECT_NEAR(echo[0], own[0], 2.0);
  EXPECT_NEAR(echo[2], own[2], 2.0);
  EXPECT_EQ(history_steps[5][history_head[5]], net_last_state_step[5]);

  // Chat both ways.
  net_send_reliable(SUBTYPE_CHAT, "hello server", 12);
  server.send_reliable(SUBTYPE_CHAT, "hello client");
  step(8);
  ASSERT_FALSE(server.messages.empty());
  EXPECT_EQ(server.messages.back().subtype, SUBTYPE_CHAT);
  EXPECT_EQ(server.messages.back().payload, "hello server");
  EXPECT_TRUE(console_has("hello client"));
  EXPECT_EQ(net_send_queue, nullptr);

  // A server command.
  server.send_reliable(SUBTYPE_COMMAND, "off_course_bias 4.5");
  step(4);
  EXPECT_FLOAT_EQ(off_course_bias, 4.5f);

  // Leaving: the goodbye reaches the server and the client is offline.
  net_disconnect();
  server.serve();
  EXPECT_EQ(server.goodbyes, 1);
  EXPECT_EQ(server_socket, -1);
  EXPECT_EQ(connect_address, nullptr);
  EXPECT_EQ(net_slot, 160);
  EXPECT_FLOAT_EQ(off_course_bias, 10.0f);
}

TEST_F(Connection, ClientPacketsByteForByte) {
  connect_and_start();
  net_request_restart();
  net_disconnect();
  server.serve();
  struct Layout {
    int kind;
    std::vector<uint32_t> words;  // the 32-bit fields after the kind byte
  };
  const Layout layouts[] = {
      {0, {0, 0, 16}},                                        // no password, reserved, 16
      {5, {3, 77, 1}},                                        // slot, connection, session
      {7, {3, 77, 1, 5}}, {9, {3, 77, 1}}, {13, {3, 77, 1}},  // restart request
      {15, {3, 77}},
  };
  for (const Layout &l : layouts) {
    SCOPED_TRACE(l.kind);
    ASSERT_TRUE(server.last_of_kind.count(l.kind));
    const Bytes &p = server.last_of_kind[l.kind];
    ASSERT_EQ(p.size(), 1 + 4 * l.words.size());
    for (size_t i = 0; i < l.words.size(); i++) EXPECT_EQ(get32(p, 1 + 4 * i), l.words[i]);
  }
  const Bytes &state = server.last_of_kind[11];
  ASSERT_EQ(state.size(), 60u);
  EXPECT_EQ(get32(state, 1), 3u);
  EXPECT_EQ(get32(state, 5), 77u);
  EXPECT_EQ(get32(state, 9), 1u);
  EXPECT_GE(get32(state, 13), 1000u);   // the server step last seen
  EXPECT_EQ(get32(state, 17) % 4, 0u);  // sent on every fourth step
  const Bytes &info = server.last_of_kind[3];
  for (size_t i = 9; i < 41; i++) EXPECT_EQ(info[i], 0) << i;  // no password: no proof
}

TEST_F(Connection, WrongProtocolVersionLeaves) {
  server.version = 5;
  connect_address = string_intern(server.address().c_str());
  ASSERT_TRUE(step_until([] { return net_state == NET_LEAVING; }));
  EXPECT_TRUE(console_has("Server version does not match client version"));
  // The goodbye goes out; the server's answer ends the connection.
  ASSERT_TRUE(step_until([] { return server_socket == -1; }, 400));
  EXPECT_GE(server.goodbyes, 1);
  EXPECT_TRUE(console_has("Disconnected"));
  EXPECT_EQ(server.client_info.size(), 0u);
}

TEST_F(Connection, ModifiedTrackLeaves) {
  track_digest[7] ^= 0x40;
  connect_address = string_intern(server.address().c_str());
  ASSERT_TRUE(step_until([] { return net_state == NET_LEAVING || net_state == NET_CONNECTED; }));
  EXPECT_EQ(net_state, NET_LEAVING);
  EXPECT_TRUE(console_has("Client track modified - does not match server's track (rabbithill)"));
}

TEST_F(Connection, UnknownTrackLeaves) {
  server.track = "nowhere%n%s";
  connect_address = string_intern(server.address().c_str());
  ASSERT_TRUE(step_until([] { return net_state == NET_LEAVING; }));
  EXPECT_TRUE(console_has("Can't find track 'nowhere%n%s'"));
  EXPECT_EQ(sessions_started, 0);
}

// A session takes the race length as ints into its lap and clock
// arithmetic: lengths no race has are refused and the client leaves.
TEST_F(Connection, ARaceLengthNoRaceHasLeaves) {
  struct Case {
    uint32_t time_limit, laps;
  };
  const Case cases[] = {{0, 0xFFFFFFFFu}, {0, 1000001}, {0x80000000u, 3}, {0xFFFFFFFFu, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.time_limit << " " << c.laps);
    net_disconnect();
    console_clear();
    server.time_limit = c.time_limit;
    server.laps = c.laps;
    connect_address = string_intern(server.address().c_str());
    ASSERT_TRUE(step_until([] { return net_state == NET_LEAVING || net_state == NET_CONNECTED; }));
    EXPECT_EQ(net_state, NET_LEAVING);
    EXPECT_TRUE(console_has("Bad race length from the server"));
    EXPECT_EQ(sessions_started, 0);
  }
}

TEST_F(Connection, ChangedShapesRefuseToConnect) {
  standard_shapes_ok = 0;
  connect_address = string_intern(server.address().c_str());
  step(10);
  EXPECT_TRUE(console_has("Fixed file mismatch"));
  EXPECT_EQ(connect_address, nullptr);
  EXPECT_EQ(server_socket, -1);
  EXPECT_TRUE(server.kinds.empty());
}

TEST_F(Connection, RestartRunsThroughANewSession) {
  connect_and_start();
  Bytes restart = packet(14);
  put32(restart, 2);
  server.session = 2;
  server.send(restart);
  ASSERT_TRUE(step_until([] { return net_session_id == 2 && net_state == NET_CONNECTED; }));
  EXPECT_EQ(sessions_started, 2);
}

TEST_F(Connection, SpectatorFillsHistoriesWithoutMovingRiders) {
  server.start_position = 160;
  connect_and_start();
  EXPECT_EQ(net_start_position, 160);
  // No own states while spectating; feed rider 5 a state by hand.
  Bytes frame(STATE_FRAME_BYTES, 0);
  frame_pack(riders[3], frame.data());
  const dReal *p = dBodyGetPosition(bike_get_chassis_body(riders[5]));
  double z_before = p[2];
  Bytes r = packet(11);
  put32(r, 1);
  put32(r, server_tick + 10);
  put32(r, 0);
  put32(r, 1);
  put16(r, 5);
  put16(r, 3);
  put32(r, 2000);
  r.insert(r.end(), frame.begin(), frame.end());
  server.send(r);
  step(2);
  EXPECT_EQ(net_last_state_step[5], 2000);
  EXPECT_EQ(history_steps[5][history_head[5]], 2000);
  EXPECT_DOUBLE_EQ(dBodyGetPosition(bike_get_chassis_body(riders[5]))[2], z_before);
  EXPECT_EQ(server.states_received, 0);
}

TEST_F(Connection, FullServer) {
  connect_address = string_intern(server.address().c_str());
  step(1);
  server.send(packet(1));
  step(1);
  EXPECT_TRUE(console_has("Server is full"));
}

TEST_F(Connection, ServerErrorTextIsShownAsText) {
  connect_and_start();
  Bytes e = packet(16);
  put_text(e, "kicked %s%n");
  server.send(e);
  step(1);
  EXPECT_TRUE(console_has("kicked %s%n"));
  EXPECT_EQ(net_state, NET_LEAVING);
}

TEST_F(Connection, FakeLossDropsNearlyEverything) {
  fake_loss_percent = 100;
  mt_seed(5);
  uint32_t first = mt_next();
  mt_seed(5);
  connect_address = string_intern(server.address().c_str());
  step(600);
  // The loss has its own generator: the simulation's sequence is untouched.
  EXPECT_EQ(mt_next(), first);
  // Every draw below 32700 is lost: the welcome almost never gets through.
  EXPECT_EQ(net_state, NET_CONTACTING);
  EXPECT_GE(server.kinds.size(), 4u);
}

TEST_F(Connection, FakeLagHoldsDatagramsBack) {
  fake_lag_seconds = 0.5f;
  connect_address = string_intern(server.address().c_str());
  step(2);
  EXPECT_EQ(net_state, NET_CONTACTING);
  step(32);  // a quarter second: the welcome is still held
  EXPECT_EQ(net_state, NET_CONTACTING);
  ASSERT_TRUE(step_until([] { return net_state == NET_CONNECTED; }, 4000));
}

TEST_F(Connection, RaceLengthIsAnnouncedOnTheFirstClock) {
  struct Case {
    uint32_t time_limit, laps;
    const char *text;
  };
  const Case cases[] = {
      {0, 3, "3 laps"},
      {2 * 60 * 128, 1, "2 minutes + 1 laps"},
      {10 * 60 * 128 - 10, 0, "10 minutes"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    net_disconnect();
    console_clear();
    server.time_limit = c.time_limit;
    server.laps = c.laps;
    connect_and_start();
    EXPECT_TRUE(console_has(c.text));
  }
}

struct CatchUpCase {
  int server, sim, start;
  double factor;
};

TEST_F(Connection, CatchUpFactor) {
  const CatchUpCase cases[] = {
      {0, 0, 0, 0.5 + 0.5 * (1 - 1.0 / 128)},  // a step ahead of the server
      {1001, 1000, 5000, 1.0},                 // level, before the start
      {1001 + 64, 1000, 5000, 2.5},            // half a second behind before the start
      {1001 + 1280, 1000, 5000, 4.0},          // far behind before the start
      {1001 + 8, 1000, 0, 1.0625},             // 1/16 s behind in the race
      {1001 + 640, 1000, 0, 1.125},            // far behind in the race
      {1001 - 64, 1000, 0, 0.75},              // half a second ahead
      {1001 - 640, 1000, 0, 0.5},              // far ahead
  };
  EXPECT_DOUBLE_EQ(net_catch_up_factor(), 1.0);  // offline
  server_socket = 1000000;                       // online, as the factor sees it
  for (const CatchUpCase &c : cases) {
    SCOPED_TRACE(c.server);
    server_tick = c.server;
    sim_tick = c.sim;
    race_start_tick = c.start;
    EXPECT_NEAR(net_catch_up_factor(), c.factor, 1e-12);
  }
  server_socket = -1;
}

}  // namespace

namespace {

TEST(FrameCatchUp, OnlineAdvanceIsScaledAfterTheFrameTimesAreKept) {
  MainLoopState state;
  main_loop_defaults(&state);
  min_frame_time = 1;
  max_frame_time = 0;
  server_socket = 1000000;  // online, as the frame loop sees it
  server_tick = 1000 + 1 + 640;
  sim_tick = 1000;
  race_start_tick = 0;
  int steps = frame_run_steps(&state, 0.0625, 0, [](MainLoopState *, double) {});
  server_socket = -1;
  EXPECT_EQ(steps, 9);  // an eighth faster: 8 steps become 9
  EXPECT_DOUBLE_EQ(max_frame_time, 0.0625);
  EXPECT_DOUBLE_EQ(min_frame_time, 0.0625);
  EXPECT_EQ(frame_run_steps(&state, 0.0625, 0, [](MainLoopState *, double) {}), 8);  // offline
}

}  // namespace
