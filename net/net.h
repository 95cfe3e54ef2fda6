// The multiplayer client: one UDP conversation with a race server. The
// server gives us a slot, names the track and the race, sends the other
// riders' identities and our start position, then relays every rider's
// state frames stamped with its step counter. In every state but racing the
// client repeats its request once a second until the answer moves it on.
// Online means server_socket (race/net_state.h) is not -1.
#pragma once

#include <cstdint>

#include "bike/rider_identity.h"
#include "core/udp.h"
#include "race/net_state.h"

enum {
  NET_DEFAULT_PORT = 19800,
  NET_PROTOCOL_VERSION = 6,
  NET_SLOTS = 160,
  NET_RECV_BYTES = 1024,  // one datagram is read into this, at most 1023 bytes of it
  NET_DELAY_QUEUE = 1024,
  NET_CLIENT_INFO_TEXT = 982,
  NET_RELIABLE_INFO_TEXT = 465,
};

// Connection states.
enum {
  NET_CONTACTING = 0,
  NET_CLIENT_INFO = 3,
  NET_TRACK_ACKED = 5,
  NET_RECEIVING_RIDERS = 7,
  NET_WAITING_CLOCK = 9,
  NET_CONNECTED = 11,
  NET_RESTARTING = 14,
  NET_LEAVING = 15,
};

// Packet kinds, the first byte of every datagram. Each request the client
// repeats carries the number of the connection state that sends it; some
// numbers mean one thing going out and another coming in.
enum {
  // From the client.
  NET_PACKET_HELLO = 0,
  NET_PACKET_CLIENT_INFO = 3,
  NET_PACKET_TRACK_ACK = 5,
  NET_PACKET_BIKE_ACK = 7,
  NET_PACKET_READY = 9,
  NET_PACKET_OWN_STATE = 11,
  NET_PACKET_RESTART_REQUEST = 13,
  NET_PACKET_RESTART_ACK = 14,
  NET_PACKET_GOODBYE = 15,
  // From the server.
  NET_PACKET_FULL = 1,
  NET_PACKET_WELCOME = 2,
  NET_PACKET_TRACK = 4,
  NET_PACKET_RIDER = 6,
  NET_PACKET_START = 8,
  NET_PACKET_CLOCK = 10,
  NET_PACKET_STATES = 11,
  NET_PACKET_SERVER_NOTE = 13,  // a uint32 the client has no use for
  NET_PACKET_RESTART = 14,
  NET_PACKET_DISCONNECTED = 15,
  NET_PACKET_ERROR = 16,
  // Both ways: the reliable channel's messages and acknowledgments.
  NET_PACKET_RELIABLE = 17,
  NET_PACKET_RELIABLE_ACK = 18,
};

// What the server told us of one rider slot. Texts are interned or null.
struct NetRider {
  RiderIdentity identity;
  const char *name;
  int ping;  // steps
};

// The options that point the client somewhere; while connect_address is
// null the client does nothing. The password is a secret: it only ever
// goes into the proof, never into a log or onto the screen.
extern const char *connect_address;
extern const char *server_password;
extern float fake_lag_seconds;
extern int fake_loss_percent;

// 0 once the start-up check found the standard collision shapes changed:
// such a client is refused by every server, so it does not try.
extern int standard_shapes_ok;

extern SocketAddress server_address;
extern int net_state;
extern uint32_t net_connection_id;
extern uint32_t net_session_id;
extern uint32_t net_time_limit_ticks;
extern uint32_t net_laps;
extern uint8_t server_track_digest[20];
extern const char *net_track_name;
extern int net_lineup[NET_SLOTS];
extern NetRider net_riders[NET_SLOTS];
extern int net_last_rider_index;  // 160 = none
extern int server_tick;
extern uint32_t net_last_server_tick;
extern int net_reported_gates;
extern double net_last_send_time;
extern int net_rider_info_dirty;

// What the client needs of the game shell above it; the shell fills these
// in at start-up. A hook left null is treated as having nothing to say.
struct NetShellHooks {
  // The interned folder name when the track is one the game has, else null.
  const char *(*find_track)(const char *folder);
  // Starts the online session on net_track_name with net_lineup.
  void (*start_session)(void);
  // The own rider's texts: bike model, Riding Gear, Bike Graphics, Wheel
  // Graphics and Helmet texture names (empty for the stock one), number, name.
  void (*own_rider_texts)(const char *texts[7]);
  // The open menu page, -1 with none.
  int (*menu_page)(void);
  // 1 when the player asked for arcade physics.
  int (*arcade_physics_wanted)(void);
};
extern NetShellHooks net_shell;

// Once per frame-loop step: connect, record the own state, receive, send.
void net_update(void);
// Drains the socket and handles every packet.
void net_receive(void);
// Leaves the server and resets the client.
void net_disconnect(void);
// The Request Restart of the multiplayer page.
void net_request_restart(void);
// The Connect of the multiplayer page while online: leaves the server.
void net_leave(void);
// The online catch-up of the frame loop: the factor a frame's advance is
// multiplied by so that the local step counter follows the server's.
double net_catch_up_factor(void);

void net_format_rider_info(char *buffer, int size);
void net_parse_rider_info(int slot, const char *text);

// A remote slot's identity as the bike creation may use it: every name the
// server sent that the game cannot vouch for is replaced by the stock one
// (null texture, the first bike model). 0 when the slot has no rider.
int net_remote_identity(int slot, RiderIdentity *out);
// The own slot's identity as the server's start packet named it, checked the
// same way; each texture name refused is said on the console.
int net_own_identity(int slot, RiderIdentity *out);
// The texture names the slot's rider chose, whether this game has the files
// or not; names that fail the name check are left out. 0 when the slot has
// no rider. What an online demo's head records.
int net_chosen_textures(int slot, RiderIdentity *out);

// Tests only: back to the state at program start.
void net_reset_for_tests(void);
