/*
 * Runs the client as a state machine that net_update steps once per frame loop. A step opens the
 * socket if there is none, records the own rider's frame, lets net_receive pass waiting datagrams
 * to handle_packet, steps the reliable channel and then sends what net_state calls for. Incoming
 * packets move net_state on, and handlers that want the next request out without the one-second
 * wait set net_last_send_time to 0. The welcome supplies net_slot and net_connection_id, the track
 * packet net_session_id, and later race packets are dropped when their session number differs.
 * Handling a packet can close the socket, so server_socket is tested again after every receive.
 */
#include <cmath>
#include <cstring>

#include "bike/physics_world.h"
#include "bike/rider_record.h"
#include "core/console.h"
#include "core/game_clock.h"
#include "core/rmd160.h"
#include "net/net.h"
#include "net/packet.h"
#include "net/reliable.h"
#include "platform/vorl_log.h"
#include "race/gate_progress.h"
#include "race/results.h"
#include "race/rider_slots.h"
#include "race/state_frame.h"
#include "track/track.h"

const char *connect_address = nullptr;
const char *server_password = nullptr;
float fake_lag_seconds = 0;
int fake_loss_percent = 0;
int standard_shapes_ok = 1;

SocketAddress server_address;
int net_state = NET_CONTACTING;
uint32_t net_connection_id = 0;
uint32_t net_session_id = 0;
uint32_t net_time_limit_ticks = 0;
uint32_t net_laps = 0;
uint8_t server_track_digest[20];
const char *net_track_name = nullptr;
int net_lineup[NET_SLOTS];
NetRider net_riders[NET_SLOTS];
int net_last_rider_index = NET_SLOTS;
// server_tick runs on by one each step between packets, while net_last_server_tick holds the
// newest number received. Zero in either means that this session has had no clock yet.
int server_tick = 0;
uint32_t net_last_server_tick = 0;
int net_reported_gates = 0;
double net_last_send_time = 0;
int net_rider_info_dirty = 0;
NetShellHooks net_shell;

namespace {

// An entry is slot (2 bytes), ping (2), step (4) and a 39-byte frame. The header is the kind byte
// followed by session, clock, echo and entry count, 4 bytes each.
enum { STATE_ENTRY_BYTES = 47, STATE_HEADER_BYTES = 17 };
// Server steps are kept in int counters that grow every step; a clock this
// far out is nonsense and would overflow them.
constexpr uint32_t SERVER_TICK_MAX = 1u << 30;

// received is the game_clock at which the datagram was read from the socket; the fake lag is
// counted from there.
struct DelayedDatagram {
  double received;
  uint8_t data[NET_RECV_BYTES];
  SocketAddress from;
  int length;
};

// A ring: delay_first is the oldest entry and the next one is written at (delay_first +
// delay_count) % 1024. With delay_first 1022 and three entries held, that is index 1.
DelayedDatagram net_delay_queue[NET_DELAY_QUEUE];
int delay_first = 0;
int delay_count = 0;

// The fake loss draws from its own generator so that testing a bad line
// never disturbs the simulation's sequence.
uint32_t loss_state = 0x2545F491u;
// An xorshift step, which would stay at 0 for ever if the state were 0, so the seed must not be 0.
// The result lies in 0 to 32767.
int loss_draw(void) {
  loss_state ^= loss_state << 13;
  loss_state ^= loss_state >> 17;
  loss_state ^= loss_state << 5;
  return (int)(loss_state & 0x7FFF);
}

// net_disconnect leaves net_slot at NET_SLOTS, one past the end of the slot arrays, so this must
// hold before net_slot is used as an index.
int own_slot_valid(void) { return net_slot >= 0 && net_slot < NET_SLOTS; }
RiderRecord *own_rider(void) { return own_slot_valid() ? riders[net_slot] : nullptr; }

// Writes the nine bytes that start every client packet here except the hello: kind, slot and
// connection id. Callers place their own fields from offset 9 on.
int put_ids(uint8_t *p, int kind) {
  p[0] = (uint8_t)kind;
  packet_put_u32(p + 1, (uint32_t)net_slot);
  packet_put_u32(p + 5, net_connection_id);
  return 9;
}

// The hello carries no slot or connection id, since the welcome that assigns them has not come
// yet. It only says whether a password is set, not what it is.
int send_hello(void) {
  uint8_t p[13] = {NET_PACKET_HELLO};
  packet_put_u32(p + 1, server_password ? 1u : 0u);
  packet_put_u32(p + 9, 16);
  return net_send_packet(p, sizeof p);
}

// The proof sits at 9 to 12 and stays zero without a password, 13 to 40 are always zero, and the
// text starts at 41 without its closing zero. A text that fills its buffer has 981 characters,
// which makes 1022 bytes and still fits p.
int send_client_info(void) {
  uint8_t p[NET_RECV_BYTES] = {};
  put_ids(p, NET_PACKET_CLIENT_INFO);
  if (server_password) {
    // The proof ties the password to this connection; the password itself
    // never leaves the machine.
    Rmd160Context context;
    rmd160_init(&context);
    rmd160_update(&context, server_password, (int)strlen(server_password));
    uint8_t id[4];
    packet_put_u32(id, net_connection_id);
    rmd160_update(&context, id, 4);
    rmd160_final(&context);
    // The first four digest bytes go out in reverse order, digest[3] first.
    for (int i = 0; i < 4; i++) p[9 + i] = context.digest[3 - i];
  }
  char text[NET_CLIENT_INFO_TEXT];
  net_format_rider_info(text, sizeof text);
  size_t n = strlen(text);
  memcpy(p + 41, text, n);
  return net_send_packet(p, (int)(41 + n));
}

int send_session_packet(int kind) {
  uint8_t p[13];
  put_ids(p, kind);
  packet_put_u32(p + 9, net_session_id);
  return net_send_packet(p, sizeof p);
}

// handle_rider sets net_last_rider_index before it enters the state that sends this, so the packet
// names the last rider accepted. Repeating it tells the server how far the list has got.
int send_bike_ack(void) {
  uint8_t p[17];
  put_ids(p, NET_PACKET_BIKE_ACK);
  packet_put_u32(p + 9, net_session_id);
  packet_put_u32(p + 13, (uint32_t)net_last_rider_index);
  return net_send_packet(p, sizeof p);
}

int send_goodbye(void) {
  uint8_t p[9];
  put_ids(p, NET_PACKET_GOODBYE);
  return net_send_packet(p, sizeof p);
}

// Carries both clocks: the newest server tick at 13 and the own sim_tick at 17. own_ping_from_echo
// reads the echo in server packets as such an earlier sim_tick.
void send_own_state(RiderRecord *rider) {
  uint8_t p[21 + STATE_FRAME_BYTES];
  put_ids(p, NET_PACKET_OWN_STATE);
  packet_put_u32(p + 9, net_session_id);
  packet_put_u32(p + 13, net_last_server_tick);
  packet_put_u32(p + 17, (uint32_t)sim_tick);
  frame_pack(rider, p + 21);
  net_send_packet(p, sizeof p);
}

// Sends only when the count of passed gates has changed. The position on the wire counts from
// zero: with five gates passed it sends position 4 and the step of that gate. The count can be
// noted before sending because the reliable channel does the repeating.
void report_gates(RiderRecord *rider) {
  int n = bike_gates_passed(rider);
  if (n == net_reported_gates) return;
  net_reported_gates = n;
  uint8_t payload[12];
  packet_put_u32(payload, net_session_id);
  packet_put_u32(payload + 4, (uint32_t)(n - 1));
  packet_put_u32(payload + 8, (uint32_t)bike_get_gate_step(rider, n - 1));
  net_send_reliable(SUBTYPE_GATES, payload, sizeof payload);
}

void print_race_length(void) {
  if (race_time_limit_ticks < 1) {
    console_messagef("%d laps", race_laps);
    return;
  }
  // Adding 0.5 before the cast rounds to the nearest minute: 170 seconds give 2.83 + 0.5 = 3.33,
  // printed as 3.
  int minutes = (int)(race_time_limit_ticks * SIM_DT / 60 + 0.5);
  if (race_laps < 1) {
    console_messagef("%d minutes", minutes);
  } else {
    console_messagef("%d minutes + %d laps", minutes, race_laps);
  }
}

// An echo of 0 means there is nothing to measure. Otherwise the ping is the number of local steps
// since the echoed one.
void own_ping_from_echo(uint32_t echo) {
  if (echo != 0 && own_slot_valid()) net_riders[net_slot].ping = (int)((uint32_t)sim_tick - echo);
}

// The first clock of a session sets sim_tick outright; after that only server_tick moves and
// net_catch_up_factor closes the gap gradually. A clock that is not newer than the last is
// ignored, so reordered datagrams cannot turn time back. With 500 as the last clock and
// server_tick run on to 507, a clock of 505 puts server_tick at 505.
void handle_clock(uint32_t tick) {
  if (tick > SERVER_TICK_MAX) {
    console_messagef("Server clock out of range (%u)", tick);
    return;
  }
  if (net_last_server_tick == 0) sim_tick = (int)tick;
  if (tick > net_last_server_tick) {
    net_last_server_tick = tick;
    server_tick = (int)tick;
  }
  // Even a clock that is not newer ends the wait, since it shows that the race is running on the
  // server.
  if (net_state == NET_WAITING_CLOCK) {
    print_race_length();
    net_state = NET_CONNECTED;
  }
}

// Zeroing net_last_state_step matters for a restart: handle_states drops steps that are not above
// it, so a stale high value would block the new race's frames.
void clear_riders(void) {
  for (int i = 0; i < NET_SLOTS; i++) {
    net_riders[i] = NetRider{};
    net_last_state_step[i] = 0;
    net_lineup[i] = 0;
  }
}

void handle_track(const uint8_t *p) {
  uint32_t time_limit = packet_u32(p + 5), laps = packet_u32(p + 9), start = packet_u32(p + 13);
  // The session takes them as ints into its lap and clock arithmetic.
  if (!race_length_in_range(time_limit, laps, start)) {
    console_messagef("Bad race length from the server (%u %u %u)\n", time_limit, laps, start);
    net_state = NET_LEAVING;
    return;
  }
  // Nothing is stored before the range check has passed, so a refused packet leaves the earlier
  // session values as they were.
  net_session_id = packet_u32(p + 1);
  net_time_limit_ticks = time_limit;
  net_laps = laps;
  net_start_tick = start;
  memcpy(server_track_digest, p + 17, 20);
  const char *name = reinterpret_cast<const char *>(p + 37);
  // The name runs to the zero that net_receive puts after the datagram. Without a find_track hook
  // every track counts as unknown and the client leaves.
  const char *known = net_shell.find_track ? net_shell.find_track(name) : nullptr;
  net_last_send_time = 0;
  if (!known) {
    console_messagef("Can't find track '%.150s'\n", name);
    net_state = NET_LEAVING;
    return;
  }
  net_track_name = known;
  net_state = NET_TRACK_ACKED;
  // Everything that belongs to one session starts over here, for the first race and for a restart
  // alike. The zero in net_last_server_tick makes handle_clock set sim_tick again, and NET_SLOTS
  // in net_last_rider_index lets the rider list begin at any slot.
  clear_riders();
  net_start_position = NET_SLOTS;
  net_last_rider_index = NET_SLOTS;
  server_tick = 0;
  net_last_server_tick = 0;
  net_reported_gates = 0;
  rider_history_reset();
}

void handle_rider(const uint8_t *p) {
  uint32_t u = packet_u32(p + 5);
  if (u >= NET_SLOTS) {
    console_messagef("Rider index out of range (%u)", u);
    return;
  }
  // Riders are taken in rising slot order, gaps allowed. After slot 7, a repeated 7 or a late 3 is
  // dropped and 9 is taken; the timed acknowledgment goes on naming the last one accepted.
  if (net_last_rider_index != NET_SLOTS && (uint32_t)net_last_rider_index >= u) return;
  net_parse_rider_info((int)u, reinterpret_cast<const char *>(p + 9));
  net_lineup[u] = 5;
  net_last_rider_index = (int)u;
  net_state = NET_RECEIVING_RIDERS;
  net_last_send_time = 0;
}

void handle_start(const uint8_t *p) {
  if (!own_slot_valid()) return;
  // Written after the rider packets, so the own slot ends up as 1 even if it was also sent as a
  // rider.
  net_lineup[net_slot] = 1;
  net_parse_rider_info(net_slot, reinterpret_cast<const char *>(p + 9));
  uint32_t position = packet_u32(p + 5);
  // A position out of range becomes NET_SLOTS, meaning no start position. The client then neither
  // records nor sends an own state, and handle_states applies no frames to the riders.
  net_start_position = position < NET_SLOTS ? (int)position : NET_SLOTS;
  if (net_shell.start_session) net_shell.start_session();
  net_state = NET_WAITING_CLOCK;
  net_last_send_time = 0;
  // Compared after start_session has run, so it judges the digest as the session start left it. A
  // mismatch replaces the waiting state set above.
  if (memcmp(track_digest, server_track_digest, sizeof track_digest) != 0) {
    console_messagef("Client track modified - does not match server's track (%.100s)\n",
                     net_track_name ? net_track_name : "");
    net_state = NET_LEAVING;
  }
}

void handle_states(const uint8_t *p, int length) {
  uint32_t echo = packet_u32(p + 9);
  uint32_t count = packet_u32(p + 13);
  for (size_t i = 0; i < count; i++) {
    // The count comes from the packet, so each entry is checked against the real length before it
    // is read. With count 3 and 64 bytes, entry 0 ends exactly at 17 + 47 = 64 and is used, entry
    // 1 would need 111 and stops the loop. Entries already applied stay, but the clock of a cut
    // packet is not used.
    if ((size_t)length < STATE_HEADER_BYTES + STATE_ENTRY_BYTES * (i + 1)) {
      console_message("State packet too small");
      return;
    }
    const uint8_t *e = p + STATE_HEADER_BYTES + STATE_ENTRY_BYTES * i;
    int v = packet_u16(e);
    int ping = packet_u16(e + 2);
    uint32_t s = packet_u32(e + 4);
    const uint8_t *frame = e + 8;
    // Only slots driven by frames and holding a rider take part, and a step must be newer than the
    // slot's last one, which drops repeats and late arrivals. The tick limit also keeps the casts
    // to int in range.
    if (v < NET_SLOTS && s <= SERVER_TICK_MAX && rider_kinds[v] == RIDER_FRAMES && riders[v] &&
        (int)s > net_last_state_step[v]) {
      // The last argument is the number of steps since the slot's previous frame: 204 after 200
      // gives 4. Without a start position the frame still goes into the history below.
      if (net_start_position != NET_SLOTS) frame_apply(riders[v], frame, 5, (int)s - net_last_state_step[v]);
      net_riders[v].ping = ping;
      net_last_state_step[v] = (int)s;
      rider_history_push(v, (int)s, frame);
    }
    own_ping_from_echo(echo);
  }
  // A complete state packet doubles as a clock packet, so it can also end NET_WAITING_CLOCK.
  handle_clock(packet_u32(p + 5));
}

// The shortest packet of each server kind: anything shorter is refused
// before a field of it is read.
int minimum_length(int kind) {
  switch (kind) {
    case NET_PACKET_WELCOME: return 13;
    // Covers the fixed fields up to the track name, which may be empty because net_receive puts a
    // zero after the last byte.
    case NET_PACKET_TRACK: return 37;
    case NET_PACKET_RIDER:
    case NET_PACKET_START: return 9;
    case NET_PACKET_CLOCK: return 13;
    case NET_PACKET_STATES: return STATE_HEADER_BYTES;
    case NET_PACKET_SERVER_NOTE:
    case NET_PACKET_RESTART: return 5;
    case NET_PACKET_RELIABLE: return 6;
    case NET_PACKET_RELIABLE_ACK: return 5;
    default: return 1;
  }
}

int in_state(int a, int b) { return net_state == a || net_state == b; }

// Offline at once, without a goodbye: the server has let go, or never
// answered.
void drop_connection(void) {
  console_message("Disconnected\n");
  // Closing the socket and setting -1 first makes net_disconnect skip its goodbye and its own
  // close, leaving it only the reset.
  udp_close(server_socket);
  server_socket = -1;
  net_disconnect();
}

// A packet passes four tests in turn: length, a slot already assigned, the right session, and a
// state in which its kind is expected. One that fails is dropped without an answer, and the
// repeated request brings another.
void handle_packet(const uint8_t *p, int length) {
  int kind = p[0];
  if (length < minimum_length(kind)) {
    console_messagef("Short packet from server (kind %d, %d bytes)", kind, length);
    return;
  }
  switch (kind) {
    case NET_PACKET_TRACK:
    case NET_PACKET_RIDER:
    case NET_PACKET_START:
    case NET_PACKET_CLOCK:
    case NET_PACKET_STATES:
    case NET_PACKET_SERVER_NOTE:
    case NET_PACKET_RESTART:
      if (net_slot == NET_SLOTS) return;
      break;
    default: break;
  }
  switch (kind) {
    case NET_PACKET_RIDER:
    case NET_PACKET_START:
    case NET_PACKET_CLOCK:
    case NET_PACKET_STATES:
      if (packet_u32(p + 1) != net_session_id) return;
      break;
    case NET_PACKET_TRACK:
      // The first track is taken whatever its session number, as none is known yet. After a
      // restart packet the number is already set, so a late track of the old race is refused.
      if (net_session_id != 0 && packet_u32(p + 1) != net_session_id) return;
      break;
    default: break;
  }
  switch (kind) {
    case NET_PACKET_FULL: console_message("Server is full\n"); break;
    case NET_PACKET_WELCOME: {
      // Several hellos may draw several welcomes. Only the first counts, or a later one could
      // change slot and connection id in mid-conversation.
      if (net_state != NET_CONTACTING) return;
      uint32_t slot = packet_u32(p + 1);
      if (slot >= NET_SLOTS) {
        console_messagef("Slot out of range from server (%u)", slot);
        return;
      }
      net_slot = (int)slot;
      net_connection_id = packet_u32(p + 5);
      if (packet_u32(p + 9) == NET_PROTOCOL_VERSION) {
        net_state = NET_CLIENT_INFO;
      } else {
        console_message("Server version does not match client version\n");
        net_state = NET_LEAVING;
      }
      net_last_send_time = 0;
      break;
    }
    case NET_PACKET_TRACK:
      // A repeated track packet in a later state is ignored; handling it would wipe the riders
      // received since.
      if (in_state(NET_CLIENT_INFO, NET_RESTARTING)) handle_track(p);
      break;
    case NET_PACKET_RIDER:
      if (in_state(NET_TRACK_ACKED, NET_RECEIVING_RIDERS)) handle_rider(p);
      break;
    case NET_PACKET_START:
      if (in_state(NET_TRACK_ACKED, NET_RECEIVING_RIDERS)) handle_start(p);
      break;
    case NET_PACKET_CLOCK:
      if (in_state(NET_WAITING_CLOCK, NET_CONNECTED)) {
        own_ping_from_echo(packet_u32(p + 9));
        handle_clock(packet_u32(p + 5));
      }
      break;
    case NET_PACKET_STATES:
      if (in_state(NET_WAITING_CLOCK, NET_CONNECTED)) handle_states(p, length);
      break;
    case NET_PACKET_RESTART:
      // Only a higher session number restarts, so repeats of the same restart packet do nothing.
      // The restart is then acknowledged until the new track arrives.
      if (in_state(NET_WAITING_CLOCK, NET_CONNECTED) && packet_u32(p + 1) > net_session_id) {
        net_session_id = packet_u32(p + 1);
        net_state = NET_RESTARTING;
      }
      break;
    case NET_PACKET_DISCONNECTED: drop_connection(); break;
    case NET_PACKET_ERROR:
      console_messagef("%s", reinterpret_cast<const char *>(p + 1));
      net_state = NET_LEAVING;
      net_last_send_time = 0;
      break;
    case NET_PACKET_RELIABLE:
    // Not tied to a session here, as the channel runs on through restarts; handle_gate_times
    // checks the session itself.
    case NET_PACKET_RELIABLE_ACK: net_reliable_receive(p, length); break;
    default:  // the server note and unknown kinds
      break;
  }
}

// The next datagram to handle, through the fake lag and loss when they are
// on. -1 when there is none this step.
int next_datagram(uint8_t *buffer, SocketAddress *from, const char **error) {
  // Reads one byte less than the buffer holds, which leaves net_receive room for its closing zero.
  if (fake_lag_seconds == 0 && fake_loss_percent == 0) {
    int n = udp_recv(server_socket, buffer, NET_RECV_BYTES - 1, from);
    if (n < 0) *error = udp_error_text;
    return n;
  }
  // Moves everything the socket has into the ring first, stamped with its arrival, and then gives
  // out the oldest entry if its lag is over. When the ring is full the rest stays in the socket.
  while (delay_count < NET_DELAY_QUEUE) {
    DelayedDatagram *d = &net_delay_queue[(delay_first + delay_count) % NET_DELAY_QUEUE];
    int n = udp_recv(server_socket, d->data, NET_RECV_BYTES - 1, &d->from);
    if (n < 0) {
      *error = udp_error_text;
      break;
    }
    // At 10 percent, draws below 3270 of 32768 are lost, close to a tenth. The skipped entry was
    // never counted, so the next read overwrites it.
    if (loss_draw() < fake_loss_percent * 327) continue;
    d->received = game_clock;
    d->length = n;
    delay_count++;
  }
  if (delay_count == 0) return -1;
  DelayedDatagram *d = &net_delay_queue[delay_first];
  // The comparison is strict, so with loss but no lag a datagram still waits until game_clock has
  // moved on.
  if (!(d->received + fake_lag_seconds < game_clock)) return -1;
  int n = d->length < NET_RECV_BYTES - 1 ? d->length : NET_RECV_BYTES - 1;
  memcpy(buffer, d->data, (size_t)n);
  *from = d->from;
  delay_first = (delay_first + 1) % NET_DELAY_QUEUE;
  delay_count--;
  return n;
}

}  // namespace

int net_send_packet(const uint8_t *packet, int length) {
  if (udp_send(server_socket, packet, length, &server_address) >= 0) return 1;
  if (udp_error_text) console_messagef("sendto error (%.100s)", udp_error_text);
  return 0;
}

void net_receive(void) {
  const char *error = nullptr;
  for (;;) {
    uint8_t buffer[NET_RECV_BYTES];
    SocketAddress from;
    int n = next_datagram(buffer, &from, &error);
    if (n < 0) break;
    // Only the server may steer the client; anyone else who finds the
    // port is not listened to.
    if (!udp_same_address(&from, &server_address)) {
      vorl_log("Dropped a datagram from a stranger\n");
      continue;
    }
    if (n == 0) continue;
    // Lets the handlers read a text at the end of a packet as a C string. n is at most 1023, so
    // this stays inside the buffer.
    buffer[n] = 0;
    handle_packet(buffer, n);
    // The packet may have ended the connection, and the next read would then use a closed socket.
    if (server_socket == -1) return;
  }
  if (error) console_message(error);
}

void net_update(void) {
  if (!connect_address) return;
  if (server_socket == -1) {
    if (!standard_shapes_ok) {
      console_message("Fixed file mismatch\n");
      // Clearing the address ends the attempt; otherwise every following step would try again and
      // repeat the message.
      connect_address = nullptr;
      return;
    }
    if (!udp_resolve(&server_address, connect_address, NET_DEFAULT_PORT)) {
      console_message("Can't resolve address\n");
      connect_address = nullptr;
      return;
    }
    int s = udp_open();
    if (s < 0) {
      console_message("Can't create socket\n");
      connect_address = nullptr;
      return;
    }
    server_socket = s;
    net_state = NET_CONTACTING;
    net_last_send_time = game_clock;
    if (send_hello()) console_message("Contacting server\n");
  }

  // Counts the server's clock on between its packets, so net_catch_up_factor has a current figure.
  // It stays 0 until the first clock comes.
  if (server_tick > 0) server_tick++;

  RiderRecord *own = own_rider();
  // Recorded before net_receive, where the first clock of a session may replace sim_tick.
  if (net_start_position < NET_SLOTS && own) {
    uint8_t frame[STATE_FRAME_BYTES];
    frame_pack(own, frame);
    rider_history_push(net_slot, sim_tick, frame);
  }

  net_receive();
  if (server_socket == -1) return;

  // Runs in every state and on its own half-second timer, so the wait below does not hold it up.
  net_reliable_send_step();

  // Racing passes here on every step, other states once a second.
  if (net_state != NET_CONNECTED && game_clock < net_last_send_time + 1.0) return;
  net_last_send_time = game_clock;

  switch (net_state) {
    case NET_CONTACTING:
      if (send_hello()) console_message("Contacting server\n");
      break;
    case NET_CLIENT_INFO:
      if (send_client_info()) console_message("Sending client info\n");
      net_rider_info_dirty = 0;
      break;
    case NET_TRACK_ACKED:
      if (send_session_packet(NET_PACKET_TRACK_ACK)) console_message("Sending track acknowledgment\n");
      break;
    case NET_RECEIVING_RIDERS:
      if (send_bike_ack()) console_messagef("Sending bike acknowledgment %d\n", net_last_rider_index);
      break;
    case NET_WAITING_CLOCK: send_session_packet(NET_PACKET_READY); break;
    case NET_CONNECTED: {
      // Looked up again, because a packet handled in this step may have started a session and
      // changed the rider records.
      own = own_rider();
      if (net_start_position != NET_SLOTS && own) {
        report_gates(own);
        // Gates are checked on every step, the full state goes out on every fourth.
        if (sim_tick % 4 == 0) send_own_state(own);
      }
      int page = net_shell.menu_page ? net_shell.menu_page() : -1;
      // While menu page 7 or 2 is open the change is held back, so several edits made there go out
      // as one message.
      if (net_rider_info_dirty && page != 7 && page != 2) {
        char text[NET_RELIABLE_INFO_TEXT];
        net_format_rider_info(text, sizeof text);
        net_send_reliable(SUBTYPE_RIDER_INFO, text, (int)strlen(text));
        net_rider_info_dirty = 0;
      }
      break;
    }
    case NET_RESTARTING:
      if (send_session_packet(NET_PACKET_RESTART_ACK)) console_message("Sending restart\n");
      break;
    case NET_LEAVING:
      if (send_goodbye()) console_message("Disconnecting\n");
      break;
    default: break;
  }
}

// Sent once and not repeated; if the datagram is lost, the request has to be made again.
void net_request_restart(void) {
  if (server_socket == -1 || net_state != NET_CONNECTED) return;
  uint8_t p[13];
  put_ids(p, NET_PACKET_RESTART_REQUEST);
  packet_put_u32(p + 9, 1);
  if (net_send_packet(p, sizeof p)) console_message("Requesting restart\n");
}

void net_leave(void) {
  if (server_socket == -1) return;
  // A server that has answered holds our slot until it hears the goodbye,
  // so the goodbye is repeated until it confirms; one that has not answered
  // yet holds nothing.
  if (net_state == NET_CONTACTING) {
    drop_connection();
  } else {
    net_state = NET_LEAVING;
  }
}

// Also works offline, where it only resets. The riders, the lineup and the track name stay until
// the next track packet replaces them, and the password is kept for the next connection.
void net_disconnect(void) {
  if (server_socket != -1) {
    if (send_goodbye()) console_message("Disconnecting\n");
    udp_close(server_socket);
  }
  server_socket = -1;
  connect_address = nullptr;
  net_state = NET_CONTACTING;
  net_slot = NET_SLOTS;
  net_connection_id = 0;
  net_session_id = 0;
  net_time_limit_ticks = 0;
  net_laps = 0;
  net_start_tick = 0;
  net_start_position = NET_SLOTS;
  server_tick = 0;
  net_last_server_tick = 0;
  net_reported_gates = 0;
  net_last_send_time = 0;
  net_rider_info_dirty = 0;
  delay_first = delay_count = 0;
  net_reliable_reset();
}

// a is the server's lead in seconds, less one step, and the factor is 1 when a is 0. Before the
// race start a lead of half a second gives 1 + 3 * 0.5 = 2.5, with 4 as the limit. During the race
// the pull is gentle: 1/16 second gives 1.0625, and 1/8 second or more gives 1.125. When the local
// clock is ahead, a of -0.5 gives 0.75, and it never falls below 0.5.
double net_catch_up_factor(void) {
  if (server_socket == -1) return 1.0;
  double a = ((double)server_tick - (double)sim_tick - 1) * SIM_DT;
  auto clamp01 = [](double x) { return x < 0 ? 0 : (x > 1 ? 1 : x); };
  if (a >= 0) {
    if (sim_tick < race_start_tick) return 1 + 3 * clamp01(a);
    return 1 + 0.125 * clamp01(8 * a);
  }
  return 0.5 + 0.5 * clamp01(a + 1);
}

void net_reset_for_tests(void) {
  net_disconnect();
  clear_riders();
  net_track_name = nullptr;
  server_password = nullptr;
  fake_lag_seconds = 0;
  fake_loss_percent = 0;
  standard_shapes_ok = 1;
  net_last_rider_index = NET_SLOTS;
  net_shell = NetShellHooks{};
  // Restoring the seed makes the fake losses repeat exactly from one test to the next.
  loss_state = 0x2545F491u;
}
