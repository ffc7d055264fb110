// TCP helpers on plain POSIX sockets. Sends never raise SIGPIPE.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace trevik::os::tcp {

// A non-blocking listening socket on 127.0.0.1 (`loopbackOnly`) or every address; port 0
// picks a free one. -1 on failure with `error` set.
int Listen(uint16_t port, bool loopbackOnly, std::string* error);
// The port a socket is bound to.
uint16_t BoundPort(int fd);
// A connection waiting on a listening socket, made non-blocking; -1 when none.
int Accept(int listenFd);
// A blocking connect to host:port (a dotted address or a name); -1 on failure with `error` set.
int Connect(const std::string& host, uint16_t port, std::string* error);
// Sends everything (waits while the socket is full); false when the peer is gone.
bool SendAll(int fd, const void* data, size_t length);
// Bytes received: > 0 data, 0 the peer closed, -1 nothing waiting (non-blocking) or an error
// (errno tells which: EAGAIN / EWOULDBLOCK for nothing waiting).
ssize_t Receive(int fd, void* buffer, size_t length);
void SetNonBlocking(int fd, bool on);
void Close(int fd);

}  // namespace trevik::os::tcp
