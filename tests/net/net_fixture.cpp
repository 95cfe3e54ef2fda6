/*
 * Wires the network client's hooks to a small test world and drives client and fake server in
 * lockstep on a hand-advanced clock. SetUp clears the client's state and installs the hooks, and
 * connect_and_start then steps until the client is racing. The session hook captures nothing and
 * finds the running test through the static current pointer, which is valid only between SetUp and
 * TearDown.
 */
#include "tests/net/net_fixture.h"

#include <cstring>

#include "bike/physics_world.h"
#include "core/console.h"
#include "core/game_clock.h"
#include "core/string_pool.h"
#include "net/net.h"
#include "race/results.h"
#include "race/rider_slots.h"
#include "track/track.h"

NetClient *NetClient::current = nullptr;

namespace {

const char *find_track(const char *folder) {
  return strcmp(folder, "rabbithill") == 0 ? string_intern(folder) : nullptr;
}

void own_rider_texts(const char *texts[7]) {
  static const char *const mine[7] = {"crf450(2013)", "@textures/rider_body-red.png", "", "", "", "12", "Me"};
  for (int i = 0; i < 7; i++) texts[i] = mine[i];
}

}  // namespace

void NetClient::SetUp() {
  FrameWorld::SetUp();
  net_reset_for_tests();
  console_ring_next = 0;
  console_clear();
  game_clock = 1.0;
  current = this;
  // Both sides get the same digest, bytes 1, 8, 15 up to 134, so the client's track matches the
  // server's.
  for (int i = 0; i < 20; i++) server.digest[i] = (uint8_t)(i * 7 + 1);
  memcpy(track_digest, server.digest, sizeof track_digest);
  net_shell.find_track = find_track;
  net_shell.own_rider_texts = own_rider_texts;
  net_shell.start_session = [] {
    NetClient *t = current;
    t->sessions_started++;
    for (int slot = 0; slot < MAX_RIDERS; slot++) {
      // A session can start more than once in a test, so bikes from the previous one are freed
      // first.
      if (riders[slot]) bike_free(riders[slot]);
      riders[slot] = nullptr;
      rider_kinds[slot] = RIDER_FRAMES;
      // Slots stand 4 apart so bikes do not overlap along the track: slot 3 starts at 112, slot 5
      // at 120.
      if (net_lineup[slot] == 1) t->place_bike(slot, RIDER_LOCAL, 100 + 4.0f * (float)slot, 100);
      if (net_lineup[slot] == 5) t->place_bike(slot, RIDER_FRAMES, 100 + 4.0f * (float)slot, 140);
    }
    sim_tick = 0;
    race_time_limit_ticks = (int)net_time_limit_ticks;
    race_laps = (int)net_laps;
  };
}

void NetClient::TearDown() {
  net_reset_for_tests();
  current = nullptr;
  FrameWorld::TearDown();
}

void NetClient::step(int n) {
  for (int i = 0; i < n; i++) {
    game_clock += SIM_DT;
    net_update();
    if (server_socket == -1 || server_tick > 0) ride(1);
    // Served last, so replies sent here are read by the client in the next step.
    server.serve();
  }
}

void NetClient::connect_and_start() {
  connect_address = string_intern(server.address().c_str());
  ASSERT_TRUE(step_until([] { return net_state == NET_CONNECTED; }));
}

bool NetClient::console_has(const std::string &text) {
  for (int i = 0; i < CONSOLE_LINES; i++) {
    if (strstr(console_ring[i], text.c_str())) return true;
  }
  return false;
}
