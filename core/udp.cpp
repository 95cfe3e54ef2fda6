/*
 * Sends and receives IPv4 datagrams over non-blocking sockets and turns system error numbers into
 * fixed texts. Ports and addresses stay in network byte order inside SocketAddress, so they pass
 * to and from the system unchanged. Resolving, opening, sending and receiving clear the shared
 * error text on entry, and a failed socket call then sets it from errno. A failed resolve reports
 * only through its result.
 */
#include "core/udp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

const char *udp_error_text = nullptr;

namespace {

void to_sockaddr(const SocketAddress *in, sockaddr_in *out) {
  memset(out, 0, sizeof *out);
  out->sin_family = AF_INET;
  out->sin_port = in->port;
  out->sin_addr.s_addr = in->address;
}

// Looks the host up as an IPv4 address (names and dotted addresses alike).
int lookup(const char *host, uint32_t *address) {
  addrinfo hints;
  memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo *found = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return 0;
  int ok = 0;
  if (found->ai_addr && found->ai_addrlen >= sizeof(sockaddr_in)) {
    *address = reinterpret_cast<const sockaddr_in *>(found->ai_addr)->sin_addr.s_addr;
    ok = 1;
  }
  freeaddrinfo(found);
  return ok;
}

}  // namespace

// Null means the call was interrupted or would have blocked: the caller gets -1 without an error
// text and can try again.
const char *udp_error_for(int error) {
  switch (error) {
    case EINTR:
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    // Where both constants are equal, a second case label would not compile.
    case EWOULDBLOCK:
#endif
      return nullptr;
    case EFAULT: return "WSAEFAULT";
    case EINVAL: return "WSAEINVAL";
    case EINPROGRESS:
    case EALREADY: return "WSAEINPROGRESS";
    case ENOTSOCK:
    case EBADF: return "WSAENOTSOCK";
    case EMSGSIZE: return "WSAEMSGSIZE";
    case EOPNOTSUPP: return "WSAEOPNOTSUPP";
    case ENETDOWN:
    case ENETUNREACH: return "WSAENETDOWN";
    case ENETRESET: return "WSAENETRESET";
    // A datagram socket learns of a closed port through a refused send.
    case ECONNRESET:
    case ECONNREFUSED: return "WSAECONNRESET";
    case EISCONN: return "WSAEISCONN";
    case ESHUTDOWN:
    case EPIPE: return "WSAESHUTDOWN";
    case ETIMEDOUT: return "WSAETIMEDOUT";
    default: return "Programmer too lazy error";
  }
}

int udp_resolve(SocketAddress *out, const char *text, int default_port) {
  udp_error_text = nullptr;
  memset(out, 0, sizeof *out);
  out->length = 16;
  if (!text) return 0;

  long long port = default_port;
  char *host = nullptr;
  const char *colon = strrchr(text, ':');
  if (colon) {
    const char *digits = colon + 1;
    char *end = nullptr;
    errno = 0;
    long long value = strtoll(digits, &end, 10);
    // Only digits after the last colon split the text: "host:4000" gives "host" and 4000, while
    // "host:" is looked up whole with the default port. A number too big for long long is clamped
    // by strtoll and fails the range check below.
    if (end != digits) {
      host = strndup(text, (size_t)(colon - text));
      if (!host) return 0;
      port = value;
    }
  }
  out->family = AF_INET;
  // A port that does not fit in 16 bits would silently become another one;
  // it fails like a host that cannot be found.
  if (port < 1 || port > 65535) {
    free(host);
    return 0;
  }
  out->port = htons((uint16_t)port);
  int ok = lookup(host ? host : text, &out->address);
  free(host);
  return ok;
}

int udp_open(void) {
  udp_error_text = nullptr;
  int s = socket(AF_INET, SOCK_DGRAM, 0);
  if (s < 0) {
    udp_error_text = udp_error_for(errno);
    return -1;
  }
  // The present flags are read first so that adding the non-blocking one keeps the others.
  int flags = fcntl(s, F_GETFL, 0);
  if (flags < 0 || fcntl(s, F_SETFL, flags | O_NONBLOCK) < 0) {
    // errno is read before close, which could overwrite it.
    udp_error_text = udp_error_for(errno);
    close(s);
    return -1;
  }
  return s;
}

int udp_send(int socket, const void *bytes, int length, const SocketAddress *to) {
  udp_error_text = nullptr;
  sockaddr_in target;
  to_sockaddr(to, &target);
  // A negative length would turn into a huge size, so it is sent as an empty datagram.
  // MSG_NOSIGNAL makes a broken pipe an error result instead of a signal that ends the program.
  ssize_t sent = sendto(socket, bytes, length > 0 ? (size_t)length : 0, MSG_NOSIGNAL,
                        reinterpret_cast<const sockaddr *>(&target), sizeof target);
  if (sent < 0) {
    udp_error_text = udp_error_for(errno);
    return -1;
  }
  return (int)sent;
}

int udp_recv(int socket, void *buffer, int size, SocketAddress *from) {
  udp_error_text = nullptr;
  sockaddr_in source;
  memset(&source, 0, sizeof source);
  socklen_t source_length = sizeof source;
  ssize_t got = recvfrom(socket, buffer, size > 0 ? (size_t)size : 0, 0, reinterpret_cast<sockaddr *>(&source),
                         &source_length);
  // Zero is an empty datagram, not a failure. On -1 the sender's address is left unwritten.
  if (got < 0) {
    udp_error_text = udp_error_for(errno);
    return -1;
  }
  memset(from, 0, sizeof *from);
  from->length = (int)source_length;
  from->family = source.sin_family;
  from->port = source.sin_port;
  from->address = source.sin_addr.s_addr;
  return (int)got;
}

void udp_close(int socket) {
  // Accepts the -1 of a failed open.
  if (socket >= 0) close(socket);
}

// POSIX sockets need no process-wide start or clean-up; the call stays so
// that shutdown keeps its order of steps.
void udp_shutdown(void) {}

// The length field takes no part in the comparison.
int udp_same_address(const SocketAddress *a, const SocketAddress *b) {
  return a->family == b->family && a->port == b->port && a->address == b->address;
}
