// A small race server on 127.0.0.1 for the client tests: it speaks the
// protocol far enough to take one client through the whole conversation,
// and records what the client sent. It runs in the test's own thread: the
// test calls serve() between client steps.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

void put32(Bytes &b, uint32_t v);
void put16(Bytes &b, uint16_t v);
void put_text(Bytes &b, const std::string &text);
uint32_t get32(const Bytes &b, size_t at);
Bytes packet(int kind);

// A UDP socket bound to 127.0.0.1 on a port the system picks.
class LoopbackSocket {
 public:
  LoopbackSocket();
  ~LoopbackSocket();
  int port() const { return port_; }
  // "127.0.0.1:<port>"
  std::string address() const;
  // One waiting datagram; false when none.
  bool receive(Bytes *out);
  void send_to(int port, const Bytes &bytes);

  // The port of the last sender.
  int last_sender_port = 0;

 private:
  int fd_ = -1;
  int port_ = 0;
};

struct ClientMessage {
  uint32_t seq;
  int subtype;
  std::string payload;
};

class FakeServer {
 public:
  // What the server tells the client.
  uint32_t version = 6;
  uint32_t slot = 3;
  uint32_t connection_id = 77;
  uint32_t session = 1;
  uint32_t time_limit = 0;
  uint32_t laps = 3;
  uint32_t start_position = 0;
  uint32_t first_clock = 1000;
  std::string track = "rabbithill";
  uint8_t digest[20] = {};
  std::map<uint32_t, std::string> remote_riders = {{5, "crf450(2013)||||\n7\nEcho"}};
  std::string own_info = "crf450(2013)||||\n12\nMe";
  bool echo_states = true;  // answer each client state with it as rider 5's
  uint32_t echo_slot = 5;
  bool allow_upload = true;

  // What the client sent.
  std::vector<int> kinds;
  std::map<int, Bytes> last_of_kind;
  std::string client_info_text;
  Bytes client_info;
  int goodbyes = 0;
  int states_received = 0;
  Bytes last_client_frame;
  std::vector<ClientMessage> messages;  // in order, each seq once
  std::vector<uint32_t> acks;           // client acknowledgments of our messages
  std::string upload;                   // "sendpart -" chunks joined
  std::vector<size_t> upload_parts;
  std::string upload_name;

  LoopbackSocket socket;
  std::string address() const { return socket.address(); }
  int client_port = 0;

  // Handles every datagram waiting.
  void serve();
  void send(const Bytes &bytes);
  // A reliable message with the next seq (or the given one).
  void send_reliable(int subtype, const std::string &payload);
  Bytes reliable(uint32_t seq, int subtype, const std::string &payload);
  uint32_t next_seq = 0;
  uint32_t server_step = 0;

 private:
  void handle(const Bytes &p);
  void handle_message(const ClientMessage &m);
  uint32_t expected_seq_ = 0;
};
