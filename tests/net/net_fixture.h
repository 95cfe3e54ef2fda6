// A headless world (flat terrain, physics, rider slots) with the client
// pointed at a fake server, and a step that runs as the frame loop does:
// the client first, then the race (here: the riders' physics) once the
// server's clock has arrived.
#pragma once

#include <string>

#include "tests/net/fake_server.h"
#include "tests/race/frame_world.h"

class NetClient : public FrameWorld {
 protected:
  void SetUp() override;
  void TearDown() override;

  void step(int n = 1);
  // Steps until the condition holds or the bound is reached; true when it held.
  template <class F>
  bool step_until(F done, int bound = 2000) {
    for (int i = 0; i < bound; i++) {
      if (done()) return true;
      step();
    }
    return done();
  }
  // Connects and runs the conversation until the client is racing.
  void connect_and_start();
  // 1 when some console line since the test began contains the text.
  static bool console_has(const std::string &text);

  FakeServer server;
  int sessions_started = 0;
  static NetClient *current;
};
