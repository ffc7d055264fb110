/*
 * Wraps IPv4 stream sockets in plain functions that pass bare descriptors, with -1 as the failure
 * value. A server calls Listen, may ask BoundPort which port it got, and takes clients with
 * Accept; a client calls Connect; both then use SendAll and Receive and finish with Close. Nothing
 * is remembered between calls, so the caller owns every descriptor it is given. Accepted sockets
 * are non-blocking and connected ones blocking, and SendAll behaves alike on both.
 */
#include "platform/os/tcp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace trevik::os::tcp {
namespace {

// A peer that takes nothing for this long counts as gone, so a stuck reader cannot hold
// the sender for ever.
constexpr int kStalledSendMs = 5000;

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// Reads errno, so it has to run before close(), which may change it; the failure branches below
// keep that order.
std::string ErrnoText(const char* what) {
  return std::string(what) + ": " + strerror(errno);
}

}  // namespace

int Listen(uint16_t port, bool loopbackOnly, std::string* error) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    SetError(error, ErrnoText("socket"));
    return -1;
  }
  int on = 1;
  // Lets a restarted server bind while old connections on the port are still in TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(loopbackOnly ? INADDR_LOOPBACK : INADDR_ANY);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    SetError(error, ErrnoText(("bind to port " + std::to_string(port)).c_str()));
    close(fd);
    return -1;
  }
  if (listen(fd, SOMAXCONN) != 0) {
    SetError(error, ErrnoText("listen"));
    close(fd);
    return -1;
  }
  return fd;
}

uint16_t BoundPort(int fd) {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  // 0 covers a failed query, a socket of another family and one that is not bound yet.
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
  if (address.sin_family != AF_INET) return 0;
  return ntohs(address.sin_port);
}

int Accept(int listenFd) {
  for (;;) {
    int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) return fd;
    // ECONNABORTED concerns one client that left while queued; others may wait behind it, so ask
    // again. An empty queue ends in -1 with errno untouched.
    if (errno == EINTR || errno == ECONNABORTED) continue;
    return -1;
  }
}

int Connect(const std::string& host, uint16_t port, std::string* error) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  std::string service = std::to_string(port);
  int status = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (status != 0) {
    SetError(error, host + ": " + gai_strerror(status));
    return -1;
  }
  // Keeps the reason of the latest failure; it is reported only if none of the addresses connects.
  std::string why = host + ":" + service + ": no address";
  int fd = -1;
  for (addrinfo* entry = found; entry; entry = entry->ai_next) {
    fd = socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC, entry->ai_protocol);
    if (fd < 0) {
      why = ErrnoText("socket");
      continue;
    }
    int result;
    do {
      result = connect(fd, entry->ai_addr, entry->ai_addrlen);
    } while (result != 0 && errno == EINTR);
    if (result == 0) break;
    why = ErrnoText(("connect to " + host + ":" + service).c_str());
    close(fd);
    fd = -1;
  }
  freeaddrinfo(found);
  if (fd < 0) SetError(error, why);
  return fd;
}

// A false result may come after part of the data has gone out, and the caller is not told how
// much.
bool SendAll(int fd, const void* data, size_t length) {
  if (fd < 0) return false;
  const char* bytes = static_cast<const char*>(data);
  while (length > 0) {
    // MSG_DONTWAIT keeps send from blocking on a blocking socket too, so that waiting happens in
    // the poll below, under its time limit.
    ssize_t sent = send(fd, bytes, length, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      bytes += sent;
      length -= static_cast<size_t>(sent);
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd wait{fd, POLLOUT, 0};
      // The limit starts anew with each wait: a slow reader that keeps making room is not cut off.
      int ready = poll(&wait, 1, kStalledSendMs);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return false;
      if (wait.revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
      continue;
    }
    return false;
  }
  return true;
}

ssize_t Receive(int fd, void* buffer, size_t length) {
  for (;;) {
    ssize_t got = recv(fd, buffer, length, 0);
    if (got < 0 && errno == EINTR) continue;
    return got;
  }
}

void SetNonBlocking(int fd, bool on) {
  int flags = fcntl(fd, F_GETFL, 0);
  if (flags < 0) return;
  // Starts from the flags just read, so the other status flags survive.
  fcntl(fd, F_SETFL, on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK));
}

void Close(int fd) {
  if (fd >= 0) close(fd);
}

}  // namespace trevik::os::tcp
