/*
 * Runs the TCP helpers against each other over the loopback address, on ports the system picks, so
 * that runs side by side do not collide. Connected fills a Pair with a listener, a blocking client
 * and a non-blocking server end, and the Pair closes all three when the test ends. Waits for
 * connections and data go through poll with a limit of ten seconds, so a lost one shows as a
 * failed check and not as a hang.
 */
#include "platform/os/tcp.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <thread>
#include <string>
#include <vector>

namespace {

namespace tcp = trevik::os::tcp;

// Waits until the listening socket has a connection and takes it.
int AcceptOne(int listenFd) {
  pollfd wait{listenFd, POLLIN, 0};
  // The listener is non-blocking: without this wait Accept could answer -1 before the connection
  // is queued.
  if (poll(&wait, 1, 10000) != 1) return -1;
  return tcp::Accept(listenFd);
}

std::string ReceiveExactly(int fd, size_t size) {
  std::string got;
  std::vector<char> buffer(4096);
  // TCP keeps no message boundaries, so pieces are joined until enough has come. A time-out, a
  // close or an error returns what arrived so far, and the last read may bring more than asked
  // for; the callers' comparisons catch both.
  while (got.size() < size) {
    pollfd wait{fd, POLLIN, 0};
    if (poll(&wait, 1, 10000) != 1) break;
    ssize_t n = tcp::Receive(fd, buffer.data(), buffer.size());
    if (n <= 0) break;
    got.append(buffer.data(), static_cast<size_t>(n));
  }
  return got;
}

struct Pair {
  int listen = -1, client = -1, server = -1;
  // Works after a half-finished Connected too, because tcp::Close ignores the -1 of an end that
  // was not opened.
  ~Pair() {
    tcp::Close(server);
    tcp::Close(client);
    tcp::Close(listen);
  }
};

// A failed ASSERT leaves only this function, hence the ASSERT_NO_FATAL_FAILURE in the callers.
// Connect can finish before Accept is called, since the system completes the handshake in the
// listen queue, so one thread is enough.
void Connected(Pair& pair) {
  std::string error;
  pair.listen = tcp::Listen(0, true, &error);
  ASSERT_GE(pair.listen, 0) << error;
  uint16_t port = tcp::BoundPort(pair.listen);
  ASSERT_NE(port, 0);
  pair.client = tcp::Connect("127.0.0.1", port, &error);
  ASSERT_GE(pair.client, 0) << error;
  pair.server = AcceptOne(pair.listen);
  ASSERT_GE(pair.server, 0);
}

TEST(OsTcp, LoopbackListenAcceptsOnlyWhenAsked) {
  std::string error;
  int fd = tcp::Listen(0, true, &error);
  ASSERT_GE(fd, 0) << error;
  sockaddr_in address{};
  socklen_t size = sizeof address;
  ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size), 0);
  EXPECT_EQ(ntohl(address.sin_addr.s_addr), INADDR_LOOPBACK);
  // Nothing waiting: Accept answers at once.
  EXPECT_EQ(tcp::Accept(fd), -1);
  EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);

  // The port is taken while the listener lives.
  std::string taken;
  EXPECT_EQ(tcp::Listen(tcp::BoundPort(fd), true, &taken), -1);
  EXPECT_NE(taken.find("bind"), std::string::npos) << taken;
  tcp::Close(fd);
}

TEST(OsTcp, SendAndReceiveBothWays) {
  Pair pair;
  ASSERT_NO_FATAL_FAILURE(Connected(pair));
  ASSERT_TRUE(tcp::SendAll(pair.client, "start\n", 6));
  EXPECT_EQ(ReceiveExactly(pair.server, 6), "start\n");
  ASSERT_TRUE(tcp::SendAll(pair.server, "ok", 2));
  EXPECT_EQ(ReceiveExactly(pair.client, 2), "ok");

  // Non-blocking receive with nothing waiting.
  tcp::SetNonBlocking(pair.client, true);
  char byte;
  EXPECT_EQ(tcp::Receive(pair.client, &byte, 1), -1);
  EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
}

TEST(OsTcp, LargeSendWaitsForTheReader) {
  Pair pair;
  ASSERT_NO_FATAL_FAILURE(Connected(pair));
  std::string big(4 << 20, '\0');
  // The pattern runs 3, 10, 17 and repeats only after 256 bytes, so lost or shifted pieces are
  // likely to show.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + 3);
  std::string got;
  // Needs its own thread: 4 MiB is more than socket buffers usually hold, and with nobody reading
  // SendAll would give up after its stall limit.
  std::thread reader([&] { got = ReceiveExactly(pair.server, big.size()); });
  EXPECT_TRUE(tcp::SendAll(pair.client, big.data(), big.size()));
  reader.join();
  // Not EXPECT_EQ, which would print both 4 MiB strings on failure.
  EXPECT_TRUE(got == big);
}

TEST(OsTcp, PeerClosedReadsZeroAndSendFailsWithoutSigpipe) {
  Pair pair;
  ASSERT_NO_FATAL_FAILURE(Connected(pair));
  tcp::Close(pair.server);
  // Keeps the Pair from closing a number that may belong to another descriptor by then.
  pair.server = -1;
  char byte;
  pollfd wait{pair.client, POLLIN, 0};
  ASSERT_EQ(poll(&wait, 1, 10000), 1);
  EXPECT_EQ(tcp::Receive(pair.client, &byte, 1), 0);
  // The first send may still be taken before the reset arrives; a later one must fail, and
  // SIGPIPE (left at its default) would end the test program.
  bool failed = false;
  for (int i = 0; i < 100 && !failed; ++i) failed = !tcp::SendAll(pair.client, "line\n", 5);
  EXPECT_TRUE(failed);
  EXPECT_FALSE(tcp::SendAll(-1, "x", 1));
}

TEST(OsTcp, ConnectFailuresSayWhy) {
  std::string error;
  int fd = tcp::Listen(0, true, &error);
  ASSERT_GE(fd, 0);
  // Has to be read before the close; afterwards the descriptor can no longer tell its port.
  uint16_t port = tcp::BoundPort(fd);
  tcp::Close(fd);  // nobody listens there now
  struct Case {
    std::string host;
    uint16_t port;
  };
  const Case cases[] = {{"127.0.0.1", port}, {"no-such-host.invalid", 5441}, {"", 5441}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    std::string why;
    EXPECT_EQ(tcp::Connect(c.host, c.port, &why), -1);
    EXPECT_FALSE(why.empty());
  }
}

}  // namespace
