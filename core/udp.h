// UDP for the multiplayer client: resolving "host" or "host:port" to an IPv4
// address, one non-blocking datagram socket, and a short text naming the last
// socket error in the game's own terms.
#pragma once

#include <cstdint>

// An IPv4 socket address; the record is cleared whole before it is filled.
struct SocketAddress {
  int length;        // 16
  uint16_t family;   // 2
  uint16_t port;     // network byte order
  uint32_t address;  // network byte order
  uint8_t zero[8];
};

// The last socket error, or null when the last operation succeeded or only
// found nothing to do.
extern const char *udp_error_text;

// 1 when the host (and the port after its last ':', else default_port) resolved.
int udp_resolve(SocketAddress *out, const char *text, int default_port);
// A non-blocking datagram socket, or -1.
int udp_open(void);
int udp_send(int socket, const void *bytes, int length, const SocketAddress *to);
// -1 with udp_error_text null when nothing is waiting.
int udp_recv(int socket, void *buffer, int size, SocketAddress *from);
void udp_close(int socket);
void udp_shutdown(void);

// 1 when both name the same host and port.
int udp_same_address(const SocketAddress *a, const SocketAddress *b);
// The error text for an errno value (null for the ones that only mean "try later").
const char *udp_error_for(int error);
