#include "platform/os/winmsg.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace trevik::os {
namespace {

constexpr int kBacklog = 64;
constexpr int kConnectTimeoutMs = 1000;

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

std::string ModeText(mode_t mode) {
  char text[8];
  snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// Makes `dir` (mode 0700) unless it exists, then checks that only we can use it.
bool EnsurePrivateFolder(const std::string& dir, std::string* error) {
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    SetError(error, "window folder " + dir + ": cannot create it: " + strerror(errno));
    return false;
  }
  struct stat info;
  if (lstat(dir.c_str(), &info) != 0) {
    SetError(error, "window folder " + dir + ": " + strerror(errno));
    return false;
  }
  if (!S_ISDIR(info.st_mode)) {
    SetError(error, "window folder " + dir + " is not a folder");
    return false;
  }
  if (info.st_uid != geteuid()) {
    SetError(error, "window folder " + dir + " belongs to another user (uid " +
                        std::to_string(info.st_uid) + "); refusing to use it");
    return false;
  }
  if ((info.st_mode & 077) != 0) {
    SetError(error, "window folder " + dir + " is open to other users (mode " +
                        ModeText(info.st_mode) + "); it must be 0700");
    return false;
  }
  return true;
}

// Makes the missing parents of `dir` (mode 0700); existing ones are left as they are.
bool MakeParents(const std::string& dir, std::string* error) {
  for (size_t slash = dir.find('/', 1); slash != std::string::npos; slash = dir.find('/', slash + 1)) {
    std::string parent = dir.substr(0, slash);
    if (mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) {
      SetError(error, "window folder " + dir + ": cannot create " + parent + ": " + strerror(errno));
      return false;
    }
  }
  return true;
}

std::string EnvText(const char* name) {
  const char* value = getenv(name);
  return value ? value : "";
}

// Folder of the last successful check, reused while the settings stay the same.
std::string cachedFolderKey;
std::string cachedFolder;

std::string CheckedFolder(bool mayReuse, std::string* error) {
  std::string own = EnvText("TREVIK_WINDOWS_DIR");
  std::string runtime = EnvText("XDG_RUNTIME_DIR");
  std::string key = own + '\n' + runtime;
  if (mayReuse && !cachedFolder.empty() && key == cachedFolderKey) return cachedFolder;

  std::string folder;
  if (!own.empty()) {
    folder = own;
    if (folder[0] != '/') {
      char cwd[4096];
      if (!getcwd(cwd, sizeof cwd)) {
        SetError(error, "window folder " + own + ": cannot resolve the working folder");
        return "";
      }
      folder = std::string(cwd) + "/" + folder;
    }
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (!MakeParents(folder, error) || !EnsurePrivateFolder(folder, error)) return "";
  } else {
    std::string base;
    if (!runtime.empty() && runtime[0] == '/') {
      while (runtime.size() > 1 && runtime.back() == '/') runtime.pop_back();
      base = runtime + "/trevik";
    } else {
      base = "/tmp/trevik-" + std::to_string(geteuid());
    }
    folder = base + "/windows";
    if (!EnsurePrivateFolder(base, error) || !EnsurePrivateFolder(folder, error)) return "";
  }
  cachedFolderKey = key;
  cachedFolder = folder;
  return folder;
}

// A file name for any title: the title in hex while it fits the socket address, else a
// 64-bit FNV-1a hash of it (the leading letter keeps the two forms apart).
std::string SocketPath(const std::string& folder, const std::string& title, std::string* error) {
  static const char kHex[] = "0123456789abcdef";
  constexpr size_t kRoom = sizeof(sockaddr_un{}.sun_path) - 1;
  std::string name = "w";
  for (unsigned char c : title) {
    name += kHex[c >> 4];
    name += kHex[c & 15];
  }
  if (folder.size() + 1 + name.size() > kRoom) {
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : title) {
      hash ^= c;
      hash *= 1099511628211ull;
    }
    name = "h";
    for (int shift = 60; shift >= 0; shift -= 4) name += kHex[(hash >> shift) & 15];
  }
  if (folder.size() + 1 + name.size() > kRoom) {
    SetError(error, "window folder " + folder + ": the path is too long for a local socket");
    return "";
  }
  return folder + "/" + name;
}

sockaddr_un Address(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  memcpy(address.sun_path, path.data(), path.size());
  return address;
}

// Serialises taking and removing socket files of one folder between processes.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder) {
    std::string path = folder + "/.lock";
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ >= 0) {
      while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

enum class Probe { kLive, kDead, kFailed };

Probe ProbeWindow(const std::string& path, std::string* why) {
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *why = strerror(errno);
    return Probe::kFailed;
  }
  sockaddr_un address = Address(path);
  int result = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  int code = errno;
  close(fd);
  if (result == 0 || code == EAGAIN) return Probe::kLive;
  if (code == ECONNREFUSED || code == ENOENT) return Probe::kDead;
  *why = strerror(code);
  return Probe::kFailed;
}

}  // namespace

std::string WindowsFolder(std::string* error) {
  return CheckedFolder(false, error);
}

// ---------------------------------------------------------------------------------------
// The window's side.

std::unique_ptr<Window> Window::Open(const std::string& title, std::string* error) {
  if (title.empty()) {
    SetError(error, "a window needs a title");
    return nullptr;
  }
  std::string folder = CheckedFolder(false, error);
  if (folder.empty()) return nullptr;
  std::string path = SocketPath(folder, title, error);
  if (path.empty()) return nullptr;

  std::unique_ptr<Window> window(new Window());
  window->title_ = title;
  window->folder_ = folder;
  window->buffer_.resize(sizeof(WindowPacketHeader) + kMaxCopyDataSize);

  FolderLock lock(folder);
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    SetError(error, std::string("window socket: ") + strerror(errno));
    return nullptr;
  }
  window->listenFd_ = fd;
  sockaddr_un address = Address(path);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (errno != EADDRINUSE) {
      SetError(error, "window \"" + title + "\": " + strerror(errno));
      return nullptr;
    }
    std::string why;
    switch (ProbeWindow(path, &why)) {
      case Probe::kLive:
        SetError(error, "a window titled \"" + title + "\" is already open");
        return nullptr;
      case Probe::kFailed:
        SetError(error, "window \"" + title + "\": " + why);
        return nullptr;
      case Probe::kDead:
        break;
    }
    // Left by a window that died: take its place.
    struct stat info;
    if (lstat(path.c_str(), &info) == 0 && !S_ISSOCK(info.st_mode)) {
      SetError(error, "window \"" + title + "\": " + path + " is in the way (not a socket)");
      return nullptr;
    }
    unlink(path.c_str());
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      SetError(error, "window \"" + title + "\": " + strerror(errno));
      return nullptr;
    }
  }
  // From here the file is ours; the destructor removes it.
  window->path_ = path;
  struct stat info;
  if (stat(path.c_str(), &info) == 0) {
    window->device_ = info.st_dev;
    window->inode_ = info.st_ino;
  }
  if (listen(fd, kBacklog) != 0) {
    SetError(error, std::string("window listen: ") + strerror(errno));
    return nullptr;
  }
  window->epollFd_ = epoll_create1(EPOLL_CLOEXEC);
  if (window->epollFd_ < 0) {
    SetError(error, std::string("window events: ") + strerror(errno));
    return nullptr;
  }
  window->Watch(fd, 0);
  return window;
}

Window::~Window() {
  for (auto& entry : connections_) close(entry.first);
  connections_.clear();
  if (epollFd_ >= 0) close(epollFd_);
  if (listenFd_ >= 0) close(listenFd_);
  if (!path_.empty()) {
    FolderLock lock(folder_);
    struct stat info;
    if (lstat(path_.c_str(), &info) == 0 && info.st_dev == device_ && info.st_ino == inode_)
      unlink(path_.c_str());
  }
}

void Window::Watch(int fd, uint32_t id) {
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = (static_cast<uint64_t>(id) << 32) | static_cast<uint32_t>(fd);
  epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &event);
}

void Window::Unwatch(int fd) {
  epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd, nullptr);
}

void Window::Drop(int fd) {
  auto it = connections_.find(fd);
  if (it == connections_.end()) return;
  if (it->second.watched) Unwatch(fd);
  close(fd);
  connections_.erase(it);
}

int Window::Dispatch(const std::function<int32_t(const WindowMessage&)>& handler) {
  constexpr int kBatch = 16;
  int taken = 0;
  for (int round = 0; round < 64; ++round) {
    epoll_event events[kBatch];
    int count = epoll_wait(epollFd_, events, kBatch, 0);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return taken;
    for (int i = 0; i < count; ++i) {
      uint32_t id = static_cast<uint32_t>(events[i].data.u64 >> 32);
      int fd = static_cast<int>(static_cast<uint32_t>(events[i].data.u64));
      if (id == 0 && fd == listenFd_) {
        taken += AcceptAll(handler);
        continue;
      }
      auto it = connections_.find(fd);
      if (it == connections_.end() || it->second.id != id) continue;
      if (it->second.busy) {
        // Its handler is still running (this is a modal loop inside it), so its next message
        // waits; until then it must not keep the window readable.
        if (it->second.watched) Unwatch(fd);
        it->second.watched = false;
        continue;
      }
      taken += ReadConnection(fd, id, handler);
    }
    if (count < kBatch) return taken;
  }
  return taken;
}

int Window::AcceptAll(const std::function<int32_t(const WindowMessage&)>& handler) {
  int taken = 0;
  for (;;) {
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return taken;
    }
    // The folder already keeps other users out; the peer check costs nothing more.
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != geteuid()) {
      close(fd);
      continue;
    }
    uint32_t id = nextId_++;
    if (nextId_ == 0) nextId_ = 1;
    connections_[fd] = Connection{id, false, true};
    Watch(fd, id);
    taken += ReadConnection(fd, id, handler);
  }
}

int Window::ReadConnection(int fd, uint32_t id,
                           const std::function<int32_t(const WindowMessage&)>& handler) {
  // A bounded share per call, so one busy sender cannot starve the others.
  int taken = 0;
  while (taken < 256) {
    auto it = connections_.find(fd);
    if (it == connections_.end() || it->second.id != id) return taken;
    ssize_t got = recv(fd, buffer_.data(), buffer_.size(), MSG_DONTWAIT | MSG_TRUNC);
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) Drop(fd);
      return taken;
    }
    if (static_cast<size_t>(got) < sizeof(WindowPacketHeader)) {
      Drop(fd);  // the sender closed, or sent something that is not a message
      return taken;
    }
    ++taken;
    WindowPacketHeader header;
    memcpy(&header, buffer_.data(), sizeof header);
    bool wantsAnswer = (header.flags & kWindowPacketWantsAnswer) != 0;
    int32_t answer = 0;
    if (static_cast<size_t>(got) <= buffer_.size()) {
      WindowMessage message;
      message.message = header.message;
      message.lParam = header.lParam;
      if (header.message == kWmCopyData)
        message.dwData = header.param;
      else
        message.wParam = header.param;
      message.data.assign(buffer_.data() + sizeof header, static_cast<size_t>(got) - sizeof header);
      // While the handler runs (perhaps a modal loop that dispatches again) this sender's
      // next message waits, so answers keep their order.
      it->second.busy = true;
      answer = handler(message);
      it = connections_.find(fd);
      if (it == connections_.end() || it->second.id != id) return taken;
      it->second.busy = false;
      if (!it->second.watched) Watch(fd, id);
      it->second.watched = true;
    }
    if (wantsAnswer) {
      ssize_t sent = send(fd, &answer, sizeof answer, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (sent != static_cast<ssize_t>(sizeof answer)) Drop(fd);
      // A sender that waits for its answer has sent nothing after it, so looking for more now
      // would only find nothing; whatever else came is reported by the next wait.
      return taken;
    }
  }
  return taken;
}

// ---------------------------------------------------------------------------------------
// The sender's side: one kept connection per window socket.

namespace {

struct Link {
  std::string path;
  int fd = -1;
  bool owesAnswer = false;  // a send timed out and its answer has not come yet
};

std::map<int, Link> links;              // by handle
std::map<std::string, int> linkByPath;  // socket path -> handle
int nextHandle = 1;

void DropLink(int handle) {
  auto it = links.find(handle);
  if (it == links.end()) return;
  close(it->second.fd);
  linkByPath.erase(it->second.path);
  links.erase(it);
}

// A kept connection is alive while nothing at all is reported on it: the window never
// speaks unasked, so readable means it hung up.
bool StillAlive(int fd) {
  pollfd check{fd, POLLIN, 0};
  int ready;
  do {
    ready = poll(&check, 1, 0);
  } while (ready < 0 && errno == EINTR);
  return ready == 0;
}

int ConnectWindow(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // A window whose queue of new connections is full gets a moment, not for ever.
  timeval timeout{kConnectTimeoutMs / 1000, (kConnectTimeoutMs % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  sockaddr_un address = Address(path);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  int flags = fcntl(fd, F_GETFL, 0);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  return fd;
}

// No deadline: wait as long as it takes.
constexpr int64_t kNoDeadline = -1;

int64_t NowNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

int64_t NowMs() {
  return NowNs() / 1000000;
}

enum class Waited { kReady, kLate, kGone };

// Waits for `events` on a connection until the deadline (a NowMs() reading, or kNoDeadline).
Waited WaitFor(int fd, short events, int64_t deadline) {
  for (;;) {
    int timeout = -1;
    if (deadline != kNoDeadline) {
      int64_t left = deadline - NowMs();
      if (left < 0) left = 0;
      timeout = left > INT_MAX ? INT_MAX : static_cast<int>(left);
    }
    pollfd wait{fd, events, 0};
    int ready = poll(&wait, 1, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return Waited::kGone;
    }
    if (ready == 0) return Waited::kLate;
    if (wait.revents & events) return Waited::kReady;
    if (wait.revents & (POLLERR | POLLHUP | POLLNVAL)) return Waited::kGone;
  }
}

enum class Sent { kDone, kFull, kGone };

// `mayWait`: a full queue is waited out (a send is synchronous anyway); a post never waits.
Sent SendPacket(int fd, const WindowPacketHeader& header, const void* data, size_t size, bool mayWait,
                int64_t deadline = kNoDeadline) {
  iovec parts[2];
  parts[0].iov_base = const_cast<WindowPacketHeader*>(&header);
  parts[0].iov_len = sizeof header;
  parts[1].iov_base = const_cast<void*>(data);
  parts[1].iov_len = size;
  msghdr packet{};
  packet.msg_iov = parts;
  packet.msg_iovlen = size > 0 ? 2 : 1;
  for (;;) {
    ssize_t sent = sendmsg(fd, &packet, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent >= 0) return static_cast<size_t>(sent) == sizeof header + size ? Sent::kDone : Sent::kGone;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return Sent::kGone;
    if (!StillAlive(fd)) return Sent::kGone;
    if (!mayWait) return Sent::kFull;
    if (WaitFor(fd, POLLOUT, deadline) != Waited::kReady) return Sent::kGone;
  }
}

enum class Answer { kTaken, kNotYet, kGone, kLate };

Answer TakeAnswer(int fd, int32_t* answer) {
  char reply[16];
  ssize_t got = recv(fd, reply, sizeof reply, MSG_DONTWAIT);
  if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return Answer::kNotYet;
  if (got != static_cast<ssize_t>(sizeof(int32_t))) return Answer::kGone;
  memcpy(answer, reply, sizeof(int32_t));
  return Answer::kTaken;
}

// A window that is awake answers within microseconds, but a sender asleep in poll is woken
// only long after the answer when the window runs on another core. So the sender first looks
// for the answer without sleeping, for a bounded moment, yielding its core between looks (the
// window may be waiting for it on the same core), and only then sleeps. A window that takes
// long costs that moment once per message, then the normal wait.
constexpr int64_t kAnswerSpinNs = 50 * 1000;

Answer ReceiveAnswer(int fd, int32_t* answer, int64_t deadline) {
  const int64_t spinEnd = NowNs() + kAnswerSpinNs;
  for (;;) {
    Answer got = TakeAnswer(fd, answer);
    if (got != Answer::kNotYet) return got;
    const int64_t now = NowNs();
    if (now < spinEnd && (deadline == kNoDeadline || now / 1000000 < deadline)) {
      sched_yield();
      continue;
    }
    switch (WaitFor(fd, POLLIN, deadline)) {
      case Waited::kReady:
        break;
      case Waited::kLate:
        return Answer::kLate;
      case Waited::kGone:
        return Answer::kGone;
    }
  }
}

// Puts aside a late answer that has come; false when the window hung up instead.
bool Settle(Link& link) {
  if (!link.owesAnswer) return true;
  int32_t late = 0;
  switch (TakeAnswer(link.fd, &late)) {
    case Answer::kTaken:
      link.owesAnswer = false;
      return true;
    case Answer::kNotYet:
      return true;
    case Answer::kGone:
    case Answer::kLate:
      break;
  }
  return false;
}

Link* FindLink(WindowHandle window) {
  auto it = links.find(window);
  return it == links.end() ? nullptr : &it->second;
}

}  // namespace

WindowHandle FindWindow(const std::string& title) {
  if (title.empty()) return 0;
  std::string folder = CheckedFolder(true, nullptr);
  if (folder.empty()) return 0;
  std::string path = SocketPath(folder, title, nullptr);
  if (path.empty()) return 0;
  auto known = linkByPath.find(path);
  if (known != linkByPath.end()) {
    int handle = known->second;
    Link& link = links[handle];
    if (Settle(link) && StillAlive(link.fd)) return handle;
    DropLink(handle);
  }
  int fd = ConnectWindow(path);
  if (fd < 0) return 0;
  int handle;
  do {
    handle = nextHandle;
    nextHandle = nextHandle == INT_MAX ? 1 : nextHandle + 1;
  } while (links.count(handle));
  links[handle] = Link{path, fd};
  linkByPath[path] = handle;
  return handle;
}

bool SendCopyData(WindowHandle window, uint64_t dwData, const void* data, size_t size, int32_t* answer,
                  int timeoutMs) {
  Link* link = FindLink(window);
  if (!link) return false;
  if (size > kMaxCopyDataSize || (size > 0 && !data)) return false;
  if (!Settle(*link)) {
    DropLink(window);
    return false;
  }
  if (link->owesAnswer) return false;
  WindowPacketHeader header{kWmCopyData, kWindowPacketWantsAnswer, dwData, 0};
  int32_t reply = 0;
  const int64_t deadline = timeoutMs < 0 ? kNoDeadline : NowMs() + timeoutMs;
  if (SendPacket(link->fd, header, data, size, true, deadline) != Sent::kDone) {
    DropLink(window);
    return false;
  }
  switch (ReceiveAnswer(link->fd, &reply, deadline)) {
    case Answer::kTaken:
      if (answer) *answer = reply;
      return true;
    case Answer::kLate:
      // The message is in the window's hands; its answer may still come.
      link->owesAnswer = true;
      return false;
    case Answer::kNotYet:
    case Answer::kGone:
      break;
  }
  DropLink(window);
  return false;
}

LateAnswer CheckLateAnswer(WindowHandle window) {
  Link* link = FindLink(window);
  if (!link) return LateAnswer::kGone;
  if (!Settle(*link)) {
    DropLink(window);
    return LateAnswer::kGone;
  }
  return link->owesAnswer ? LateAnswer::kOwed : LateAnswer::kNone;
}

bool PostMessage(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam) {
  Link* link = FindLink(window);
  if (!link) return false;
  WindowPacketHeader header{message, 0, wParam, lParam};
  switch (SendPacket(link->fd, header, nullptr, 0, false)) {
    case Sent::kDone:
      return true;
    case Sent::kFull:
      return false;  // the window is not taking messages; this one is lost, the window is not
    case Sent::kGone:
      break;
  }
  DropLink(window);
  return false;
}

void ForgetWindows() {
  while (!links.empty()) DropLink(links.begin()->first);
}

}  // namespace trevik::os
