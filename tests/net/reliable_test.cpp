/*
 * Plays both ends of the client's reliable messages: a fake server sends numbered packets and
 * records what comes back, while the tests read the client's queues, counters and console.
 * Incoming messages are acknowledged as they arrive but handled strictly by sequence number, with
 * early ones waiting in the hold queue; outgoing ones leave one at a time, each waiting for the
 * acknowledgment of the one before. The later tests check what such messages carry: commands, gate
 * times, file uploads and rider info. The queues and settings are globals of the client, so each
 * test begins with the fixture's setup and a fresh session.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "bike/physics_world.h"
#include "bike/rider_record.h"
#include "core/console.h"
#include "core/fs.h"
#include "core/game_clock.h"
#include "core/string_pool.h"

#include <array>
#include "net/net.h"
#include "net/reliable.h"
#include "race/gate_progress.h"
#include "race/results.h"
#include "race/rider_slots.h"
#include "tests/net/net_fixture.h"

namespace {

class Reliable : public NetClient {
 protected:
  void SetUp() override {
    NetClient::SetUp();
    connect_and_start();
    // The tests compare the whole list of acknowledgments and of chat lines, so whatever
    // connecting left behind has to go first.
    server.acks.clear();
    console_clear();
  }

  // The chat lines on the console, oldest first.
  static std::vector<std::string> chat_lines() {
    std::vector<std::string> lines;
    // Reading from slot 0 gives the oldest line first only while the ring has not wrapped since it
    // was cleared.
    for (int i = 0; i < console_ring_next && i < CONSOLE_LINES; i++) {
      if (strncmp(console_ring[i], "chat ", 5) == 0) lines.push_back(console_ring[i]);
    }
    return lines;
  }
};

TEST_F(Reliable, OutOfOrderMessagesAreHandledInOrder) {
  // All three arrive within one step: 2 is early and held, 0 is handled at once, and 1 is handled
  // and releases 2. Acknowledgments follow the order of arrival instead, hence 2, 0, 1.
  for (uint32_t seq : {2u, 0u, 1u}) server.send(server.reliable(seq, SUBTYPE_CHAT, "chat " + std::to_string(seq)));
  step(1);
  EXPECT_EQ(chat_lines(), (std::vector<std::string>{"chat 0", "chat 1", "chat 2"}));
  EXPECT_EQ(server.acks, (std::vector<uint32_t>{2, 0, 1}));
  // The counter is the next number expected, one past the last message handled.
  EXPECT_EQ(net_recv_seq, 3u);
  EXPECT_EQ(net_hold_queue, nullptr);
}

TEST_F(Reliable, DuplicatesAreHandledOnce) {
  // 1 twice before its turn, then 0, then a late copy of 0 and of 1.
  for (uint32_t seq : {1u, 1u, 0u, 0u, 1u, 2u})
    server.send(server.reliable(seq, SUBTYPE_CHAT, "chat " + std::to_string(seq)));
  // The first 1 is held and the second finds it there already; 0 then releases 1, which moves the
  // expected number to 2. The late 0 and 1 lie below that, so they are acknowledged and dropped.
  step(1);
  EXPECT_EQ(chat_lines(), (std::vector<std::string>{"chat 0", "chat 1", "chat 2"}));
  // Every copy is acknowledged, so a server whose acknowledgment was lost stops resending.
  EXPECT_EQ(server.acks, (std::vector<uint32_t>{1, 1, 0, 0, 1, 2}));
  EXPECT_EQ(net_hold_queue, nullptr);
}

TEST_F(Reliable, HeldCopiesAreKeptOnce) {
  for (int i = 0; i < 100; i++) server.send(server.reliable(3, SUBTYPE_CHAT, "chat 3"));
  server.send(server.reliable(2, SUBTYPE_CHAT, "chat 2"));
  step(1);
  // One entry for the hundred copies of 3 and one for 2.
  EXPECT_EQ(net_reliable_count(net_hold_queue), 2);
  // Handling 1 releases 2 and then 3, although 3 was held first: the queue empties by number, not
  // by arrival.
  for (uint32_t seq : {0u, 1u}) server.send(server.reliable(seq, SUBTYPE_CHAT, "chat " + std::to_string(seq)));
  step(1);
  EXPECT_EQ(chat_lines(), (std::vector<std::string>{"chat 0", "chat 1", "chat 2", "chat 3"}));
  EXPECT_EQ(net_hold_queue, nullptr);
}

TEST_F(Reliable, HoldQueueIsBounded) {
  // Far ahead of their turn: not held and not acknowledged, so the server
  // sends them again when their turn comes.
  server.send(server.reliable(RELIABLE_HOLD_MAX + 5, SUBTYPE_CHAT, "chat far"));
  // As a signed number this is -16, so a signed comparison would take it for an old copy and
  // acknowledge it. The upper bound on the acknowledged numbers below rules that out.
  server.send(server.reliable(0xFFFFFFF0u, SUBTYPE_CHAT, "chat very far"));
  // Too long to hold ahead of its turn.
  server.send(server.reliable(1, SUBTYPE_CHAT, "chat " + std::string(600, 'x')));
  for (uint32_t seq = 2; seq < RELIABLE_HOLD_MAX; seq++)
    server.send(server.reliable(seq, SUBTYPE_CHAT, "chat " + std::to_string(seq)));
  // With 0 and 1 outstanding nothing can be handled yet, so the messages from 2 up wait and the
  // chat stays empty.
  step(1);
  EXPECT_LT(net_reliable_count(net_hold_queue), RELIABLE_HOLD_MAX);
  for (uint32_t seq : server.acks) {
    EXPECT_GE(seq, 2u);
    EXPECT_LT(seq, (uint32_t)RELIABLE_HOLD_MAX);
  }
  EXPECT_TRUE(chat_lines().empty());
  // In turn, even a long message is handled; the held ones follow it.
  server.send(server.reliable(0, SUBTYPE_CHAT, "chat 0"));
  server.send(server.reliable(1, SUBTYPE_CHAT, "chat 1 long " + std::string(600, 'x')));
  step(1);
  std::vector<std::string> lines = chat_lines();
  // Two messages sent now plus the RELIABLE_HOLD_MAX - 2 that were held; the far ones are not
  // among them.
  ASSERT_EQ(lines.size(), (size_t)RELIABLE_HOLD_MAX);
  EXPECT_EQ(lines[0], "chat 0");
  // The console cuts long lines, so only the 11 characters of "chat 1 long" are compared.
  EXPECT_EQ(lines[1].substr(0, 11), "chat 1 long");
  EXPECT_EQ(lines.back(), "chat " + std::to_string(RELIABLE_HOLD_MAX - 1));
  EXPECT_EQ(net_hold_queue, nullptr);
}

TEST_F(Reliable, StopAndWaitSender) {
  server.echo_states = false;
  // Messages from before the test stay in the server's list; the checks at the end count from this
  // index.
  size_t before = server.messages.size();
  // Hold back the server's acknowledgments by taking its socket out of
  // the loop: the head is resent every half second and nothing else goes.
  net_send_reliable(SUBTYPE_CHAT, "one", 3);
  net_send_reliable(SUBTYPE_CHAT, "two", 3);
  ASSERT_EQ(net_reliable_count(net_send_queue), 2);
  int sent_one = 0;
  Bytes p;
  for (int i = 0; i < 130; i++) {
    game_clock += SIM_DT;
    net_update();
    // Draining the socket here keeps the packets from the server's own handling, so no
    // acknowledgment is written.
    while (server.socket.receive(&p)) {
      if (p[0] == 17) {
        // The head has seq 0. A packet with seq 1 would mean that "two" had overtaken it.
        EXPECT_EQ(get32(p, 9), 0u);
        sent_one++;
      }
    }
  }
  // The first send plus one or two resends, depending on where the half seconds fall within the
  // 130 steps.
  EXPECT_GE(sent_one, 2);
  EXPECT_LE(sent_one, 3);
  // An acknowledgment of another seq removes nothing.
  Bytes ack = packet(18);
  // Seq 1 belongs to "two", which is still waiting behind the head, so both entries must stay.
  put32(ack, 1);
  server.send(ack);
  step(1);
  EXPECT_EQ(net_reliable_count(net_send_queue), 2);
  // Its own does; the next message then goes out.
  ASSERT_TRUE(step_until([] { return net_send_queue == nullptr; }, 400));
  // The copies drained by hand never reached this list, so each text is counted once.
  ASSERT_EQ(server.messages.size(), before + 2);
  EXPECT_EQ(server.messages[before].payload, "one");
  EXPECT_EQ(server.messages[before + 1].payload, "two");
}

TEST_F(Reliable, ServerCommands) {
  struct Case {
    const char *command;
    int no_arcade, ready;
    float bias, scale;
  };
  // Each row gives the full state after its command, and the rows build on one another: the bias
  // of 4.5 set by the second row is expected in all later ones. A value that is not a number
  // changes nothing. Leading blanks are skipped, but extra characters at the end make a command
  // unknown.
  const Case cases[] = {
      {"no_arcade ", 0, 0, 10, 1.5f},  // a trailing blank is another command
      {"off_course_bias 4.5", 0, 0, 4.5f, 1.5f},
      {"off_course_scale 2.25", 0, 0, 4.5f, 2.25f},
      {"off_course_bias nan", 0, 0, 4.5f, 2.25f},
      {"sendready", 0, 1, 4.5f, 2.25f},
      {"senddeniedx", 0, 1, 4.5f, 2.25f},
      {"  senddenied", 0, 0, 4.5f, 2.25f},
      {"no_arcade", 1, 0, 4.5f, 2.25f},
  };
  // Switched on beforehand so that the check after the loop can tell that "no_arcade" switched it
  // off.
  bike_set_arcade_physics(riders[3], 1);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.command);
    server.send_reliable(SUBTYPE_COMMAND, c.command);
    step(1);
    EXPECT_EQ(net_no_arcade, c.no_arcade);
    EXPECT_EQ(send_file_ready, c.ready);
    EXPECT_FLOAT_EQ(off_course_bias, c.bias);
    EXPECT_FLOAT_EQ(off_course_scale, c.scale);
  }
  EXPECT_EQ(bike_get_arcade_physics(riders[3]), 0);
  EXPECT_TRUE(console_has("Send file denied"));
}

TEST_F(Reliable, GateTimes) {
  // The count is passed apart from the entries so that a message can claim more than it holds.
  // Each entry is slot, gate position and time.
  auto gate_times = [](uint32_t session, std::vector<std::array<uint32_t, 3>> entries, uint32_t count) {
    Bytes p;
    put32(p, session);
    put32(p, count);
    for (auto &e : entries)
      for (uint32_t v : e) put32(p, v);
    // Built from a range because the numbers contain zero bytes, which would end a C string early.
    return std::string(p.begin(), p.end());
  };
  RiderRecord *other = riders[5];
  RiderRecord *own = riders[3];
  // A marker on the own rider: the server must not change the times the client measured itself.
  bike_set_gate_step(own, 0, 77);
  // Another session does nothing.
  server.send_reliable(SUBTYPE_GATES, gate_times(9, {{5, 2, 300}}, 1));
  step(1);
  EXPECT_EQ(bike_gates_passed(other), 0);
  // The own slot, slots past 160, positions beyond any race and entries the
  // message does not hold are skipped; the rest are taken.
  server.send_reliable(SUBTYPE_GATES, gate_times(1, {{5, 2, 300}, {3, 4, 400}, {170, 1, 1}, {5, 0x7FFFFFFF, 5}}, 1000));
  step(1);
  // Positions count from 0, so a time at position 2 means three gates passed.
  EXPECT_EQ(bike_gates_passed(other), 3);
  EXPECT_EQ(bike_get_gate_step(other, 2), 300);
  EXPECT_EQ(bike_get_gate_step(own, 0), 77);
  // The entry at position 0x7FFFFFFF must not make the array grow to reach it.
  EXPECT_LT(other->gate_steps.count, 100);
  // The message claims 1000 entries and holds 4.
  EXPECT_TRUE(console_has("Gate times cut short"));
}

TEST_F(Reliable, OwnGatesAreReported) {
  size_t before = server.messages.size();
  bike_set_gate_step(riders[3], 0, 1200);
  bike_truncate_gates(riders[3], 1);
  ASSERT_EQ(bike_gates_passed(riders[3]), 1);
  step(8);
  ASSERT_GT(server.messages.size(), before);
  const ClientMessage &m = server.messages[before];
  EXPECT_EQ(m.subtype, SUBTYPE_GATES);
  Bytes b(m.payload.begin(), m.payload.end());
  // Session, position and time, four bytes each; there is no slot, unlike in the server's gate
  // messages.
  ASSERT_EQ(b.size(), 12u);
  EXPECT_EQ(get32(b, 0), 1u);
  EXPECT_EQ(get32(b, 4), 0u);
  EXPECT_EQ(get32(b, 8), 1200u);
}

TEST_F(Reliable, FileUploadInChunks) {
  std::string bytes;
  // 31 is odd, so any 256 bytes in a row contain every byte value once, zero and newline included:
  // the upload must not treat the data as text.
  for (int i = 0; i < 600; i++) bytes += (char)(i * 31 + 7);
  write_file(home_dir() + "outgoing/lap.dmo", bytes);
  ASSERT_EQ(net_send_file("lap.dmo"), 1);
  ASSERT_TRUE(step_until([this] { return !server.upload_name.empty(); }, 2000));
  EXPECT_EQ(server.upload_name, "lap.dmo");
  EXPECT_EQ(server.upload, bytes);
  // 600 = 256 + 256 + 88; the last part carries just the rest.
  EXPECT_EQ(server.upload_parts, (std::vector<size_t>{256, 256, 88}));
  EXPECT_EQ(send_file_stream, nullptr);
}

TEST_F(Reliable, FileUploadRefusedNamesAndDenial) {
  // A path that climbs, an absolute path and a file that does not exist: each is refused before
  // anything is opened.
  for (const char *name : {"../secret", "/etc/passwd", "missing.dmo"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(net_send_file(name), 0);
  }
  EXPECT_EQ(send_file_stream, nullptr);
  server.allow_upload = false;
  write_file(home_dir() + "outgoing/lap.dmo", std::string(300, 'a'));
  ASSERT_EQ(net_send_file("lap.dmo"), 1);
  ASSERT_TRUE(step_until([] { return send_file_stream == nullptr; }, 400));
  // Time for a stray part to arrive, so that the empty upload means something.
  step(100);
  EXPECT_TRUE(server.upload.empty());
  EXPECT_TRUE(console_has("Send file denied"));
}

TEST_F(Reliable, OpenFileIsClosedOnDisconnect) {
  server.send_reliable(SUBTYPE_COMMAND, "sendready");
  step(1);
  ASSERT_EQ(send_file_ready, 1);
  write_file(home_dir() + "outgoing/lap.dmo", std::string(300, 'a'));
  // Queued but not yet under way when the player leaves.
  ASSERT_EQ(net_send_file("lap.dmo"), 1);
  net_disconnect();
  EXPECT_EQ(send_file_stream, nullptr);
  EXPECT_EQ(send_file_ready, 0);
  EXPECT_EQ(net_send_queue, nullptr);

  // The next server hears nothing of the file until it says "sendready" itself.
  FakeServer next;
  // A client whose track digest differs is refused, and this server has to let it in.
  memcpy(next.digest, server.digest, sizeof next.digest);
  // address() returns a temporary string; the interned copy outlives this statement.
  connect_address = string_intern(next.address().c_str());
  for (int i = 0; i < 600; i++) {
    game_clock += SIM_DT;
    net_update();
    if (server_tick > 0) ride(1);
    next.serve();
  }
  // Without a connection the two checks below would pass for no reason.
  EXPECT_EQ(net_state, NET_CONNECTED);
  EXPECT_TRUE(next.upload.empty());
  for (const ClientMessage &m : next.messages) EXPECT_EQ(m.payload.find("sendpart"), std::string::npos);
}

TEST_F(Reliable, ChangedRiderInfoGoesOutOnceTheSetupPageIsClosed) {
  // Static because the hook is a plain function pointer: its lambda can capture nothing, yet must
  // see the later change to -1.
  static int page = 7;
  net_shell.menu_page = [] { return page; };
  size_t before = server.messages.size();
  net_rider_info_dirty = 1;
  step(8);
  EXPECT_EQ(server.messages.size(), before);
  page = -1;
  step(8);
  // Exactly one message in 8 steps, so the flag is cleared with the first.
  ASSERT_EQ(server.messages.size(), before + 1);
  EXPECT_EQ(server.messages[before].subtype, SUBTYPE_RIDER_INFO);
  EXPECT_EQ(server.messages[before].payload, "crf450(2013)|@textures/rider_body-red.png|||\n12\nMe");
  EXPECT_EQ(net_rider_info_dirty, 0);
}

TEST_F(Reliable, QueueingOfflineIsRefused) {
  net_disconnect();
  net_send_reliable(SUBTYPE_CHAT, "x", 1);
  // Nothing may wait in the queue, or it would go out to the next server.
  EXPECT_EQ(net_send_queue, nullptr);
  EXPECT_TRUE(console_has("Not connected to server"));
}

}  // namespace
