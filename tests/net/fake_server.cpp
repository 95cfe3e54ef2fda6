/*
 * Plays the server side of the conversation over one UDP socket, with the first byte of each
 * datagram naming its kind. FakeServer::serve drains the socket, remembers who sent each packet
 * and passes it to handle, which records it and then picks the reply by kind. Replies go to
 * client_port, so nothing can be sent until a client has been heard. Reliable messages take one
 * more step: they are acknowledged, checked against the expected sequence number and then handed
 * to handle_message.
 */
#include "tests/net/fake_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "gtest/gtest.h"

// Low byte first whatever the host's byte order: 500 goes out as F4 01 00 00.
void put32(Bytes &b, uint32_t v) {
  for (int i = 0; i < 4; i++) b.push_back((uint8_t)(v >> (8 * i)));
}
void put16(Bytes &b, uint16_t v) {
  b.push_back((uint8_t)v);
  b.push_back((uint8_t)(v >> 8));
}
void put_text(Bytes &b, const std::string &text) { b.insert(b.end(), text.begin(), text.end()); }
// Reads what put32 wrote. When four bytes do not fit at the offset it returns 0xFFFFFFFF, which
// looks the same as a real field of that value.
uint32_t get32(const Bytes &b, size_t at) {
  if (at + 4 > b.size()) return 0xFFFFFFFFu;
  return (uint32_t)b[at] | (uint32_t)b[at + 1] << 8 | (uint32_t)b[at + 2] << 16 | (uint32_t)b[at + 3] << 24;
}
Bytes packet(int kind) { return Bytes{(uint8_t)kind}; }

LoopbackSocket::LoopbackSocket() {
  fd_ = socket(AF_INET, SOCK_DGRAM, 0);
  EXPECT_GE(fd_, 0);
  // Client and server share one thread, so a blocking read on an empty socket would hang the test.
  fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL, 0) | O_NONBLOCK);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
  socklen_t len = sizeof a;
  // The bind above used port 0, so the port the system chose has to be read back.
  getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len);
  port_ = ntohs(a.sin_port);
}

LoopbackSocket::~LoopbackSocket() {
  if (fd_ >= 0) close(fd_);
}

std::string LoopbackSocket::address() const { return "127.0.0.1:" + std::to_string(port_); }

bool LoopbackSocket::receive(Bytes *out) {
  uint8_t buffer[2048];
  sockaddr_in from{};
  socklen_t len = sizeof from;
  ssize_t n = recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &len);
  // Zero is an empty datagram, not a failure; it returns true and serve skips it.
  if (n < 0) return false;
  last_sender_port = ntohs(from.sin_port);
  out->assign(buffer, buffer + n);
  return true;
}

void LoopbackSocket::send_to(int port, const Bytes &bytes) {
  // Test traffic never leaves this machine.
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons((uint16_t)port);
  sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
}

void FakeServer::send(const Bytes &bytes) {
  // A failed assertion returns from send only; the calling handler carries on.
  ASSERT_NE(client_port, 0) << "the client has not spoken yet";
  socket.send_to(client_port, bytes);
}

// Puts the sequence number at byte 1, the subtype at 5 and the payload at 6. The client's own
// reliable packets, read in handle, have these at 9, 13 and 14.
Bytes FakeServer::reliable(uint32_t seq, int subtype, const std::string &payload) {
  Bytes p = packet(17);
  put32(p, seq);
  p.push_back((uint8_t)subtype);
  put_text(p, payload);
  return p;
}

void FakeServer::send_reliable(int subtype, const std::string &payload) {
  send(reliable(next_seq++, subtype, payload));
}

void FakeServer::serve() {
  Bytes p;
  for (int i = 0; i < 1000 && socket.receive(&p); i++) {
    // Must be set before handle, whose replies go to this port.
    client_port = socket.last_sender_port;
    if (!p.empty()) handle(p);
  }
}

void FakeServer::handle(const Bytes &p) {
  int kind = p[0];
  kinds.push_back(kind);
  last_of_kind[kind] = p;
  switch (kind) {
    case 0: {
      Bytes r = packet(2);
      put32(r, slot);
      put32(r, connection_id);
      put32(r, version);
      send(r);
      break;
    }
    case 3: {
      client_info = p;
      client_info_text.assign(p.begin() + 41, p.end());
      Bytes r = packet(4);
      put32(r, session);
      put32(r, time_limit);
      put32(r, laps);
      put32(r, 500);
      r.insert(r.end(), digest, digest + 20);
      put_text(r, track);
      send(r);
      break;
    }
    case 5:
    case 7: {
      // Riders in rising order, one per acknowledgment, then the start.
      uint32_t last = kind == 7 ? get32(p, 13) : 160;
      auto next = remote_riders.begin();
      if (last != 160) next = remote_riders.upper_bound(last);
      if (next != remote_riders.end()) {
        Bytes r = packet(6);
        put32(r, session);
        put32(r, next->first);
        put_text(r, next->second);
        send(r);
      } else {
        Bytes r = packet(8);
        put32(r, session);
        put32(r, start_position);
        put_text(r, own_info);
        send(r);
      }
      break;
    }
    case 9: {
      server_step = first_clock;
      Bytes r = packet(10);
      put32(r, session);
      put32(r, server_step);
      put32(r, 0);
      send(r);
      break;
    }
    case 11: {
      // Counted before the size check, so malformed states count too.
      states_received++;
      // A 21-byte header and a 39-byte frame.
      if (p.size() != 60) break;
      last_client_frame.assign(p.begin() + 21, p.end());
      if (!echo_states) break;
      uint32_t client_tick = get32(p, 17);
      // The clock moves only when a state is echoed: 1000, 1004, 1008.
      server_step += 4;
      Bytes r = packet(11);
      put32(r, session);
      put32(r, server_step);
      put32(r, client_tick);
      put32(r, 2);
      // The client's own state comes back too; it must leave it alone.
      for (uint32_t s : {slot, echo_slot}) {
        put16(r, (uint16_t)s);
        put16(r, 9);
        put32(r, client_tick + 1);
        r.insert(r.end(), last_client_frame.begin(), last_client_frame.end());
      }
      send(r);
      break;
    }
    case 14: {
      Bytes r = packet(4);
      put32(r, session);
      put32(r, time_limit);
      put32(r, laps);
      put32(r, 500);
      r.insert(r.end(), digest, digest + 20);
      put_text(r, track);
      send(r);
      break;
    }
    case 15: {
      goodbyes++;
      send(packet(15));
      break;
    }
    case 17: {
      if (p.size() < 14) break;
      uint32_t seq = get32(p, 9);
      Bytes ack = packet(18);
      put32(ack, seq);
      // Acknowledged before the sequence check, so a repeated message gets its answer again
      // without being recorded twice.
      send(ack);
      if (seq != expected_seq_) break;
      expected_seq_++;
      ClientMessage m{seq, p[13], std::string(p.begin() + 14, p.end())};
      messages.push_back(m);
      handle_message(m);
      break;
    }
    case 18: acks.push_back(get32(p, 9)); break;
    default: break;
  }
}

void FakeServer::handle_message(const ClientMessage &m) {
  if (m.subtype != 24) return;
  if (m.payload == "sendfile") {
    send_reliable(24, allow_upload ? "sendready" : "senddenied");
  } else if (m.payload.rfind("sendpart -", 0) == 0) {
    // Skips the ten characters of the prefix: "sendpart -abc" adds "abc" and records a length of
    // 3.
    upload += m.payload.substr(10);
    upload_parts.push_back(m.payload.size() - 10);
  } else if (m.payload.rfind("namefile ", 0) == 0) {
    upload_name = m.payload.substr(9);
  }
}
