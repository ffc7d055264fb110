// Window messaging between processes of one user.
//
// Each top-level window is a listening local socket (AF_UNIX, SOCK_SEQPACKET) in a private
// folder: $TREVIK_WINDOWS_DIR when set, else $XDG_RUNTIME_DIR/trevik/windows, else
// /tmp/trevik-<uid>/windows. The folder is made with mode 0700 and refused when another user
// owns it or anyone else may use it. The socket file name is derived from the title, so any
// title is safe.
//
// A message travels as one packet of abi/window_protocol.h. A send waits for the window's
// 4-byte answer (an int32_t); a post does not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "abi/window_protocol.h"

namespace trevik::os {

// The protocol's numbers and packet, under this namespace too.
using ::kMaxCopyDataSize;
using ::kWindowPacketWantsAnswer;
using ::kWmApp;
using ::kWmCopyData;
using ::WindowPacketHeader;

struct WindowMessage {
  uint32_t message = 0;
  uint64_t wParam = 0;   // posted messages
  int64_t lParam = 0;
  uint64_t dwData = 0;   // copy-data
  std::string data;      // copy-data bytes, exactly as sent
};

// The window folder, made and checked; empty with `error` set when it cannot be used.
std::string WindowsFolder(std::string* error);

class Window {
 public:
  // Null with `error` set when the folder is unusable or a live window holds the title.
  // A socket file left by a dead window of that title is replaced.
  static std::unique_ptr<Window> Open(const std::string& title, std::string* error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  const std::string& Title() const { return title_; }
  // Readable whenever something waits for Dispatch (hand it to poll or a socket notifier).
  int Fd() const { return epollFd_; }
  // Handles the messages waiting, without blocking, and says how many it took: on each
  // connection the posts up to and including the first send (its sender waits for the
  // answer, so it has sent nothing after it). The handler's answer goes back to a sender;
  // posts ignore it. The handler may call Dispatch again (a modal loop); a sender's next
  // message then waits until the current one is answered.
  int Dispatch(const std::function<int32_t(const WindowMessage&)>& handler);

 private:
  struct Connection {
    uint32_t id = 0;
    bool busy = false;     // its message is being handled
    bool watched = false;  // in the event set; taken out only while busy with more waiting
  };
  Window() = default;
  int AcceptAll(const std::function<int32_t(const WindowMessage&)>& handler);
  void Watch(int fd, uint32_t id);
  void Unwatch(int fd);
  void Drop(int fd);
  int ReadConnection(int fd, uint32_t id, const std::function<int32_t(const WindowMessage&)>& handler);

  std::string title_;
  std::string path_;
  std::string folder_;
  uint64_t device_ = 0, inode_ = 0;  // of our socket file, so we never remove a successor's
  int listenFd_ = -1;
  int epollFd_ = -1;
  uint32_t nextId_ = 1;
  std::map<int, Connection> connections_;
  std::vector<char> buffer_;
};

// 0 means no window.
using WindowHandle = int;

// The live window with this title, or 0. Connections are kept per title, so a repeated
// lookup of a live window costs one non-blocking check; a window that owes a late answer is
// the same live window, with the same handle, until it hangs up.
WindowHandle FindWindow(const std::string& title);
// Sends a copy-data message and waits for the window's answer, the first 50 microseconds
// without sleeping (a window that is awake answers sooner than a sleeper on another core
// wakes up). False when the handle is not (or no longer) a live window, or the block is
// larger than kMaxCopyDataSize, or the window still owes the answer to an earlier send. With
// `timeoutMs` >= 0, a window that has not answered within that many milliseconds: false, and
// the handle is kept, owing that answer (CheckLateAnswer); it takes no send until the answer
// has come, so a late answer is never taken for a later message's.
bool SendCopyData(WindowHandle window, uint64_t dwData, const void* data, size_t size, int32_t* answer,
                  int timeoutMs = -1);

enum class LateAnswer {
  kNone,  // every send on the handle has been answered
  kOwed,  // a send that timed out is still unanswered
  kGone,  // the window has gone; the handle is let go
};
// Looks, without waiting, for the answer to a send that timed out; once it has come it is
// put aside and the handle takes sends again.
LateAnswer CheckLateAnswer(WindowHandle window);
// Queues a message without waiting for it to be handled, nor for room in a full queue:
// false when the window is gone or is not taking messages (this message is then lost).
bool PostMessage(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam);
// Closes every connection FindWindow keeps; handles given out before become invalid.
void ForgetWindows();

}  // namespace trevik::os
