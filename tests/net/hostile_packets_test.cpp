// Whatever arrives, from the server or from anyone else, the client never
// crashes, never reads past a datagram and never lets a stranger steer it.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "bike/physics_world.h"
#include "core/console.h"
#include "core/game_clock.h"
#include "core/string_pool.h"
#include "net/net.h"
#include "net/reliable.h"
#include "race/rider_slots.h"
#include "race/state_frame.h"
#include "tests/net/net_fixture.h"

namespace {

using HostilePackets = NetClient;

Bytes welcome(uint32_t slot, uint32_t version) {
  Bytes w = packet(2);
  put32(w, slot);
  put32(w, 77);
  put32(w, version);
  return w;
}

TEST_F(HostilePackets, WelcomeOnlyFromTheServerAndOnlyWhole) {
  connect_address = string_intern(server.address().c_str());
  game_clock += SIM_DT;
  net_update();  // the hello; the server stays silent from here on
  Bytes hello;
  ASSERT_TRUE(server.socket.receive(&hello));
  server.client_port = server.socket.last_sender_port;

  LoopbackSocket stranger;
  stranger.send_to(server.client_port, welcome(1, 6));
  stranger.send_to(server.client_port, packet(15));
  stranger.send_to(server.client_port, Bytes{16, 'x'});
  Bytes whole = welcome(1, 6);
  server.send(Bytes(whole.begin(), whole.begin() + 12));  // one byte short
  server.send(welcome(160, 6));                           // no such slot
  server.send(welcome(0xFFFFFFFF, 6));
  server.send(Bytes{});
  game_clock += SIM_DT;
  net_update();
  EXPECT_EQ(server_socket != -1, true);
  EXPECT_EQ(net_state, NET_CONTACTING);
  EXPECT_EQ(net_slot, 160);
  EXPECT_TRUE(console_has("Short packet from server (kind 2, 12 bytes)"));

  server.send(welcome(4, 6));
  game_clock += SIM_DT;
  net_update();
  EXPECT_EQ(net_state, NET_CLIENT_INFO);
  EXPECT_EQ(net_slot, 4);
}

TEST_F(HostilePackets, RacingClientShrugsOffBadPackets) {
  connect_and_start();
  int tick_before = server_tick;
  std::vector<Bytes> bad;
  // States: too short for their entries, slots out of range, steps not newer.
  {
    Bytes s = packet(11);
    put32(s, 1);
    put32(s, server_tick + 4);
    put32(s, 0);
    put32(s, 1000);  // claims 1000 entries, holds one
    put16(s, 5);
    put16(s, 1);
    put32(s, 0x7FFFFFF0);
    s.insert(s.end(), STATE_FRAME_BYTES, 0);
    bad.push_back(s);
    Bytes far = packet(11);
    put32(far, 1);
    put32(far, server_tick + 4);
    put32(far, 0);
    put32(far, 1);
    put16(far, 9999);
    put16(far, 1);
    put32(far, 1);
    far.insert(far.end(), STATE_FRAME_BYTES, 0xFF);
    bad.push_back(far);
    bad.push_back(Bytes(s.begin(), s.begin() + 16));
  }
  bad.push_back(Bytes{4, 1, 0, 0});                                          // track, short
  bad.push_back(Bytes{6, 1, 0, 0, 0, 200, 0, 0, 0});                         // rider in the wrong state
  bad.push_back(Bytes{8, 1, 0});                                             // start, short
  bad.push_back(Bytes{10, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0});  // clock out of range
  bad.push_back(Bytes{10, 9, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0});           // another session
  bad.push_back(Bytes{14, 1});                                               // restart, short
  bad.push_back(Bytes{17, 0, 0, 0});                                         // reliable, short
  bad.push_back(Bytes{18, 0});                                               // acknowledgment, short
  bad.push_back(Bytes{2, 1, 0, 0, 0, 2, 0, 0, 0, 6, 0, 0, 0});               // welcome while racing
  bad.push_back(Bytes{200, 1, 2, 3});                                        // unknown kind
  // A gate-times message whose count runs past its end.
  {
    Bytes g;
    put32(g, 1);
    put32(g, 0xFFFFFFFF);
    put32(g, 5);
    bad.push_back(server.reliable(0, 21, std::string(g.begin(), g.end())));
  }
  for (const Bytes &b : bad) server.send(b);
  LoopbackSocket stranger;
  stranger.send_to(server.client_port, packet(15));
  stranger.send_to(server.client_port, Bytes{14, 9, 0, 0, 0});
  step(1);

  EXPECT_EQ(net_state, NET_CONNECTED);
  EXPECT_EQ(net_session_id, 1u);
  EXPECT_EQ(net_slot, 3);
  EXPECT_GE(server_tick, tick_before);
  EXPECT_LT(server_tick, tick_before + 100);
  EXPECT_LT(net_last_state_step[5], 0x7FFFFFF0);
  EXPECT_TRUE(console_has("State packet too small"));
  EXPECT_TRUE(console_has("Clock out of range") || console_has("Server clock out of range"));

  // The race goes on as before.
  int before = server.states_received;
  step(32);
  EXPECT_GT(server.states_received, before);
  EXPECT_EQ(net_state, NET_CONNECTED);
}

// Random datagrams through the whole client, in every state the
// conversation reaches. Bounded, seeded, and with the server still
// answering in between so that the client keeps moving.
TEST_F(HostilePackets, RandomDatagrams) {
  std::mt19937 random(12345);
  auto below = [&random](uint32_t n) { return (uint32_t)(random() % n); };
  const int kinds[] = {1, 2, 4, 6, 8, 10, 11, 13, 14, 17, 18, 16, 15, 0, 3, 255};
  connect_address = string_intern(server.address().c_str());
  step(1);
  int sent = 0;
  std::set<int> states_seen;
  for (int round = 0; round < 5000; round++) {
    states_seen.insert(net_state);
    if (server_socket == -1) {
      connect_address = string_intern(server.address().c_str());
      step(1);
    }
    if (server.client_port == 0) {
      step(1);
      continue;
    }
    for (int i = 0; i < 4; i++) {
      Bytes p(below(8) == 0 ? below(1100) : below(120), 0);
      for (uint8_t &b : p) b = (uint8_t)random();
      if (!p.empty()) {
        int kind = kinds[below(sizeof kinds / sizeof kinds[0])];
        // Disconnects and errors are rare, so the later states get reached.
        if ((kind == 15 || kind == 16) && below(20) != 0) kind = 11;
        p[0] = (uint8_t)kind;
        if (p.size() >= 5 && below(2)) {
          p[1] = (uint8_t)net_session_id;
          p[2] = p[3] = p[4] = 0;
        }
        if (p.size() >= 9 && below(2)) p[6] = p[7] = p[8] = 0;  // small indexes and counts
        if (kind == 11 && p.size() >= 17 && below(2)) {
          p[14] = p[15] = p[16] = 0;
          for (size_t e = 17; e + 2 <= p.size(); e += 47) p[e + 1] = 0;
        }
      }
      server.send(p);
      sent++;
    }
    step(1);
    ASSERT_LE(net_slot, 160);
    ASSERT_LE(net_last_rider_index, 160);
    ASSERT_LE(net_start_position, 160);
    ASSERT_LT(net_reliable_count(net_hold_queue), (int)RELIABLE_HOLD_MAX);
  }
  EXPECT_EQ(sent, 20000);
  EXPECT_TRUE(states_seen.count(NET_CONNECTED));
  EXPECT_TRUE(states_seen.count(NET_LEAVING));
}

}  // namespace
