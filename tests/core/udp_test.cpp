/*
 * Tests turning text into addresses, sending and receiving over loopback, and mapping errno values
 * to error texts. Send and receive report through their return value together with the global
 * udp_error_text, which is null when nothing went wrong, so the tests read it straight after the
 * call it belongs to.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/udp.h"
#include "tests/common/wait_until.h"

namespace {

// port is in host byte order and is compared only when ok is 1.
struct ResolveCase {
  const char *text;
  int ok;
  uint16_t port;
};

TEST(UdpResolve, HostAndPortForms) {
  const ResolveCase cases[] = {
      {"127.0.0.1", 1, 19800},
      {"127.0.0.1:19801", 1, 19801},
      {"127.0.0.1:65535", 1, 65535},
      {"127.0.0.1:1", 1, 1},
      // A port outside 1..65535 is refused rather than wrapped onto another.
      {"127.0.0.1:70000", 0, 0},
      {"127.0.0.1:99999", 0, 0},
      {"127.0.0.1:0", 0, 0},
      {"127.0.0.1:-1", 0, 0},
      {"127.0.0.1:99999999999999999999999", 0, 0},
      {"localhost:7", 1, 7},
      // Letters after the colon are not a port: the whole text is the host.
      {"127.0.0.1:abc", 0, 0},
  };
  for (const ResolveCase &c : cases) {
    SCOPED_TRACE(c.text);
    SocketAddress a;
    // The fill pattern shows that length, family and the zero bytes are really written, even when
    // the text is refused.
    memset(&a, 0xAB, sizeof a);
    ASSERT_EQ(udp_resolve(&a, c.text, 19800), c.ok);
    EXPECT_EQ(a.length, 16);
    EXPECT_EQ(a.family, AF_INET);
    for (uint8_t z : a.zero) EXPECT_EQ(z, 0);
    if (c.ok) {
      EXPECT_EQ(ntohs(a.port), c.port);
      EXPECT_EQ(a.address, htonl(INADDR_LOOPBACK));
    }
  }
}

TEST(UdpResolve, OnlyTheLastColonSplitsThePort) {
  SocketAddress a;
  // The host part is "a:b", which does not resolve, yet the port after the last colon has already
  // been stored.
  EXPECT_EQ(udp_resolve(&a, "a:b:7", 19800), 0);
  EXPECT_EQ(ntohs(a.port), 7);
}

TEST(UdpSocket, EmptyQueueIsNotAnError) {
  int s = udp_open();
  ASSERT_GE(s, 0);
  char buffer[16];
  SocketAddress from;
  // An empty queue returns -1 just as a failure does; only a null error text tells them apart. The
  // old text proves that the call clears it.
  udp_error_text = "stale";
  EXPECT_EQ(udp_recv(s, buffer, sizeof buffer, &from), -1);
  EXPECT_EQ(udp_error_text, nullptr);
  udp_close(s);
}

TEST(UdpSocket, DatagramsBothWaysOnLoopback) {
  // A plain socket bound to a port the system picks stands in for a peer.
  int peer = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(peer, 0);
  sockaddr_in bound{};
  bound.sin_family = AF_INET;
  bound.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(peer, reinterpret_cast<sockaddr *>(&bound), sizeof bound), 0);
  socklen_t len = sizeof bound;
  // The bind asked for port 0, so only getsockname can tell which port the peer received.
  ASSERT_EQ(getsockname(peer, reinterpret_cast<sockaddr *>(&bound), &len), 0);

  char text[32];
  snprintf(text, sizeof text, "127.0.0.1:%d", ntohs(bound.sin_port));
  SocketAddress to;
  ASSERT_EQ(udp_resolve(&to, text, 19800), 1);
  int s = udp_open();
  ASSERT_GE(s, 0);
  ASSERT_EQ(udp_send(s, "hello", 5, &to), 5);
  EXPECT_EQ(udp_error_text, nullptr);

  char got[16];
  sockaddr_in client{};
  len = sizeof client;
  // s was never bound by the test, so the peer learns where to reply from the sender address of
  // this datagram.
  ASSERT_EQ(recvfrom(peer, got, sizeof got, 0, reinterpret_cast<sockaddr *>(&client), &len), 5);
  EXPECT_EQ(memcmp(got, "hello", 5), 0);
  ASSERT_EQ(sendto(peer, "back", 4, 0, reinterpret_cast<sockaddr *>(&client), len), 4);

  SocketAddress from;
  int n = -1;
  // udp_recv returns at once when nothing is waiting, so the reply has to be polled for.
  wait_until([&] { return (n = udp_recv(s, got, sizeof got, &from)) >= 0; });
  ASSERT_EQ(n, 4);
  EXPECT_EQ(memcmp(got, "back", 4), 0);
  EXPECT_EQ(from.length, 16);
  EXPECT_TRUE(udp_same_address(&from, &to));
  SocketAddress other = to;
  // The port is raised in host order and swapped back; only the port differs, so an address match
  // alone must not be enough.
  other.port = htons((uint16_t)(ntohs(to.port) + 1));
  EXPECT_FALSE(udp_same_address(&from, &other));
  udp_close(s);
  close(peer);
}

TEST(UdpSocket, SendOnAClosedSocketNamesTheError) {
  SocketAddress to;
  ASSERT_EQ(udp_resolve(&to, "127.0.0.1:9", 0), 1);
  int s = udp_open();
  ASSERT_GE(s, 0);
  udp_close(s);
  // Nothing opens a descriptor after the close, so the number in s is still unused here.
  EXPECT_EQ(udp_send(s, "x", 1, &to), -1);
  EXPECT_STREQ(udp_error_text, "WSAENOTSOCK");
}

TEST(UdpErrors, ErrnoValuesMapOntoTheGameTexts) {
  struct Case {
    int error;
    const char *text;
  };
  // A null text marks conditions that are not errors. A refused connection takes the reset text,
  // as Windows reports it for UDP, and ENOMEM stands for values without a text of their own.
  const Case cases[] = {
      {EINTR, nullptr},          {EAGAIN, nullptr},
      {EFAULT, "WSAEFAULT"},     {EINVAL, "WSAEINVAL"},
      {EMSGSIZE, "WSAEMSGSIZE"}, {ECONNREFUSED, "WSAECONNRESET"},
      {ENETDOWN, "WSAENETDOWN"}, {ETIMEDOUT, "WSAETIMEDOUT"},
      {ENOTSOCK, "WSAENOTSOCK"}, {ENOMEM, "Programmer too lazy error"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.error);
    if (c.text) {
      EXPECT_STREQ(udp_error_for(c.error), c.text);
    } else {
      EXPECT_EQ(udp_error_for(c.error), nullptr);
    }
  }
}

}  // namespace
