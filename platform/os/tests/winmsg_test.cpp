/*
 * Tests windows and their senders against each other over real local sockets, in a temporary
 * folder named by TREVIK_WINDOWS_DIR. The receiving side is a Window dispatched on a helper
 * thread, in a forked child or by the test itself; the sending side uses a handle from FindWindow,
 * or a raw socket where the test must control each packet. Received messages are turned into text
 * and compared as lists, which checks content and order together. Many tests rely on a send
 * returning only after its message was handled, so the record can be read without further waiting.
 */
#include "platform/os/winmsg.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/os/tests/temp_folder.h"
#include "platform/os/tests/window_thread.h"

namespace {

namespace os = trevik::os;
using os::Window;
using os::WindowMessage;

// The data goes in with its full length, so zero bytes inside it survive into the comparison.
std::string Describe(const WindowMessage& m) {
  if (m.message == os::kWmCopyData)
    return "copy " + std::to_string(m.dwData) + " [" + m.data + "]";
  return "post " + std::to_string(m.message) + " " + std::to_string(m.wParam) + " " +
         std::to_string(m.lParam);
}

// Dispatches a set of windows on their own thread, as another process would, and records
// what came to each.
class WindowThread {
 public:
  using Handler = std::function<int32_t(size_t window, const WindowMessage&)>;
  // Each message is recorded before the handler runs, so once a sender has its answer the message
  // is already in the list. The lock is released before the handler is called, and a slow handler
  // does not block Seen.
  WindowThread(std::vector<std::unique_ptr<Window>> windows, Handler handler)
      : handler_(std::move(handler)),
        thread_(std::move(windows), [this](size_t i, const Window& to, const WindowMessage& m) {
          {
            std::lock_guard<std::mutex> hold(mutex_);
            seen_.push_back(to.Title() + ": " + Describe(m));
          }
          return handler_(i, m);
        }) {}
  // May be called ahead of the destructor, which then finds no thread left to join.
  void Stop() { thread_.Stop(); }
  // Returns a copy made under the lock, because the window thread may still be adding to the list.
  std::vector<std::string> Seen() {
    std::lock_guard<std::mutex> hold(mutex_);
    return seen_;
  }

 private:
  Handler handler_;
  std::mutex mutex_;
  std::vector<std::string> seen_;
  // Being last also means it is built last, so the mutex and list exist before the first message
  // can arrive.
  window_test::DispatchThread thread_;   // last: it stops before what its handler uses goes
};

// Gives each test its own window folder. The folder itself is not created here, so the tests also
// cover its creation on first use.
class OsWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TREVIK_WINDOWS_DIR", folder_.c_str(), 1);
  }
  void TearDown() override {
    // FindWindow keeps connections from one call to the next, outside of the fixture, and the
    // tests reuse the same titles.
    os::ForgetWindows();
    unsetenv("TREVIK_WINDOWS_DIR");
  }
  std::unique_ptr<Window> Open(const std::string& title) {
    std::string error;
    auto window = Window::Open(title, &error);
    // A failed open is recorded with its reason and the null pointer is handed back, so the test
    // goes on unless it asserts on the result.
    EXPECT_NE(window, nullptr) << error;
    return window;
  }
  // Socket files in the folder (the lock file aside).
  std::vector<std::string> SocketFiles() {
    // A folder that does not exist yields an empty list. Full paths are returned, ready for
    // RawConnect.
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder_.c_str())) {
      while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        struct stat info;
        if (lstat((folder_ + "/" + name).c_str(), &info) == 0 && S_ISSOCK(info.st_mode))
          names.push_back(folder_ + "/" + name);
      }
      closedir(dir);
    }
    return names;
  }

  TempFolder temp_;
  // Built from temp_, so it must stay declared after it. The two levels mean that opening a window
  // has to make both "run" and "windows".
  std::string folder_ = temp_ / "run/windows";
};

// The answer names the window and the message: window 3 receiving two bytes with dwData 0 answers
// 3 * 1000 + 2 + 0 = 3002.
int32_t Echo(size_t window, const WindowMessage& m) {
  return static_cast<int32_t>(window * 1000 + m.data.size() + m.dwData);
}

TEST_F(OsWindow, FolderIsMadePrivate) {
  std::string error;
  EXPECT_EQ(os::WindowsFolder(&error), folder_) << error;
  struct stat info;
  ASSERT_EQ(stat(folder_.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// Covers the order of fallbacks: with TREVIK_WINDOWS_DIR unset the runtime folder is used, and
// with that unset too, a folder under /tmp that carries the user's number.
TEST_F(OsWindow, DefaultFolderUnderTheRuntimeFolder) {
  unsetenv("TREVIK_WINDOWS_DIR");
  setenv("XDG_RUNTIME_DIR", temp_.path().c_str(), 1);
  std::string error;
  EXPECT_EQ(os::WindowsFolder(&error), temp_ / "trevik/windows") << error;
  // Both levels are checked, since a private inner folder under an open outer one would not be
  // enough.
  for (const char* dir : {"trevik", "trevik/windows"}) {
    struct stat info;
    ASSERT_EQ(stat((temp_ / dir).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u) << dir;
  }
  auto window = Open("Wardick");
  EXPECT_NE(os::FindWindow("Wardick"), 0);

  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(os::WindowsFolder(&error), "/tmp/trevik-" + std::to_string(geteuid()) + "/windows")
      << error;
}

TEST_F(OsWindow, FolderOthersCanUseIsRefused) {
  mkdir((temp_ / "run").c_str(), 0700);
  mkdir(folder_.c_str(), 0700);
  std::ofstream(temp_ / "plain") << "x";
  mkdir((temp_ / "private").c_str(), 0700);
  symlink((temp_ / "private").c_str(), (temp_ / "link").c_str());
  struct Case {
    std::string dir;
    mode_t mode;  // 0: leave as is
    const char* expect;
  };
  // Any single permission for group or others is enough to refuse: 0711 grants only passage and
  // 0704 only reading to others. The link points to a folder with mode 0700 and is still refused,
  // because the link itself is not a folder.
  const Case cases[] = {
      {folder_, 0755, "mode 0755"},
      {folder_, 0711, "mode 0711"},
      {folder_, 0770, "mode 0770"},
      {folder_, 0704, "mode 0704"},
      {temp_ / "plain", 0, "not a folder"},
      {temp_ / "link", 0, "not a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir + " " + c.expect);
    if (c.mode) chmod(c.dir.c_str(), c.mode);
    setenv("TREVIK_WINDOWS_DIR", c.dir.c_str(), 1);
    std::string error;
    EXPECT_EQ(os::WindowsFolder(&error), "");
    EXPECT_NE(error.find(c.expect), std::string::npos) << error;
    // Cleared so that the check after Open cannot pass on the text left by WindowsFolder.
    error.clear();
    EXPECT_EQ(Window::Open("Vistrel - Bot 1", &error), nullptr);
    EXPECT_NE(error.find(c.expect), std::string::npos) << error;
    // Lookups refuse the folder as well, not just opening.
    EXPECT_EQ(os::FindWindow("Vistrel - Bot 1"), 0);
  }
  EXPECT_TRUE(SocketFiles().empty());
}

TEST_F(OsWindow, FolderOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
  mkdir((temp_ / "run").c_str(), 0700);
  mkdir(folder_.c_str(), 0700);
  // The mode stays 0700, so the owner is the only thing wrong with this folder.
  ASSERT_EQ(chown(folder_.c_str(), 65534, 65534), 0);
  std::string error;
  EXPECT_EQ(Window::Open("Wardick", &error), nullptr);
  EXPECT_NE(error.find("another user"), std::string::npos) << error;
}

TEST_F(OsWindow, PathTooLongForASocketIsRefused) {
  // A Unix socket address has room for 108 bytes of path on Linux, so a folder name of 120 letters
  // leaves no usable path.
  std::string deep = temp_ / std::string(120, 'd');
  setenv("TREVIK_WINDOWS_DIR", deep.c_str(), 1);
  std::string error;
  EXPECT_EQ(Window::Open("Wardick", &error), nullptr);
  EXPECT_NE(error.find("too long"), std::string::npos) << error;
  EXPECT_EQ(os::FindWindow("Wardick"), 0);
}

TEST_F(OsWindow, SendWaitsForTheAnswer) {
  std::vector<std::unique_ptr<Window>> windows;
  windows.push_back(Open("Vistrel - Bot 3"));
  WindowThread side(std::move(windows), Echo);

  os::WindowHandle handle = os::FindWindow("Vistrel - Bot 3");
  ASSERT_NE(handle, 0);
  EXPECT_EQ(os::FindWindow("Vistrel - Bot 3"), handle);  // the kept connection

  std::string binary;
  for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
  struct Case {
    uint64_t dwData;
    std::string data;
  };
  // Covers an embedded zero, no data at all, every byte value, and a block of exactly the largest
  // size allowed. The first string needs its explicit length of 11, or it would end before the
  // zero.
  const Case cases[] = {
      {0, std::string("health 100\0", 11)},
      {1, ""},
      {0, binary},
      {7, std::string(os::kMaxCopyDataSize, 'z')},
  };
  for (const Case& c : cases) {
    // Reset for each case, so an answer left from the previous one cannot pass.
    int32_t answer = -1;
    ASSERT_TRUE(os::SendCopyData(handle, c.dwData, c.data.data(), c.data.size(), &answer));
    EXPECT_EQ(answer, static_cast<int32_t>(c.data.size() + c.dwData));
  }
  EXPECT_TRUE(os::SendCopyData(handle, 0, "x", 1, nullptr));
  // Too large for one block: refused, and the window stays usable.
  std::string huge(os::kMaxCopyDataSize + 1, 'h');
  EXPECT_FALSE(os::SendCopyData(handle, 0, huge.data(), huge.size(), nullptr));
  side.Stop();

  auto seen = side.Seen();
  // Four cases plus the send without an answer pointer make five; the oversized block must not
  // have reached the window.
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0], std::string("Vistrel - Bot 3: copy 0 [health 100") + '\0' + "]");
  EXPECT_EQ(seen[1], "Vistrel - Bot 3: copy 1 []");
  EXPECT_EQ(seen[2], "Vistrel - Bot 3: copy 0 [" + binary + "]");
}

TEST_F(OsWindow, PostsArriveInOrderWithoutWaiting) {
  std::vector<std::unique_ptr<Window>> windows;
  windows.push_back(Open("Wardick"));
  WindowThread side(std::move(windows), Echo);
  os::WindowHandle handle = os::FindWindow("Wardick");
  ASSERT_NE(handle, 0);
  for (uint64_t bot = 1; bot <= 3; ++bot) EXPECT_TRUE(os::PostMessage(handle, os::kWmApp + 2, bot, 0));
  // The negative lParam checks that the sign survives the trip.
  EXPECT_TRUE(os::PostMessage(handle, os::kWmApp + 3, 0, -5));
  // A send after the posts comes back only once they have been handled.
  ASSERT_TRUE(os::SendCopyData(handle, 0, "", 0, nullptr));
  // Read while the window thread is still running: the send has returned, and the posts went ahead
  // of it through the same handle.
  EXPECT_EQ(side.Seen(), (std::vector<std::string>{
                             "Wardick: post 32770 1 0", "Wardick: post 32770 2 0",
                             "Wardick: post 32770 3 0", "Wardick: post 32771 0 -5",
                             "Wardick: copy 0 []"}));
}

TEST_F(OsWindow, PostToAWindowThatIsNotReadingFailsInsteadOfWaiting) {
  auto window = Open("Wardick");
  os::WindowHandle handle = os::FindWindow("Wardick");
  ASSERT_NE(handle, 0);
  // Nobody dispatches the window, so its queue fills up. The bound of 1000000 makes a post that
  // never fails end in a failed assertion instead of an endless loop.
  int posted = 0;
  while (posted < 1000000 && os::PostMessage(handle, os::kWmApp + 2, posted, 0)) ++posted;
  ASSERT_LT(posted, 1000000);
  EXPECT_GT(posted, 0);
  // Still the same live window; what was queued arrives in order, and sends work again.
  EXPECT_EQ(os::FindWindow("Wardick"), handle);
  std::vector<std::unique_ptr<Window>> windows;
  windows.push_back(std::move(window));
  WindowThread side(std::move(windows), Echo);
  int32_t answer = 0;
  // The send goes in behind the queued posts, so its answer shows that all of them have been
  // handled.
  ASSERT_TRUE(os::SendCopyData(handle, 0, "x", 1, &answer));
  EXPECT_EQ(answer, 1);
  auto seen = side.Seen();
  // One entry for each accepted post plus the send; the post that was refused must not turn up.
  // wParam counts from 0, so the last accepted one is posted - 1.
  ASSERT_EQ(seen.size(), static_cast<size_t>(posted) + 1);
  EXPECT_EQ(seen[0], "Wardick: post 32770 0 0");
  EXPECT_EQ(seen[posted - 1], "Wardick: post 32770 " + std::to_string(posted - 1) + " 0");
}

TEST_F(OsWindow, AnyTitleIsSafe) {
  // Chosen to collide or break out if titles were used directly as file names: one title that
  // begins another, slashes, a line break, a zero byte, and two long titles that differ only in
  // their 301st letter.
  const std::vector<std::string> titles = {
      "Vistrel - Bot 3", "Vistrel - Bot 30", "a/b/../c", "../../escape", "/", "line\nbreak",
      std::string("nul\0inside", 10), "gr\xc3\xbc\xc3\x9f", std::string(300, 't'),
      std::string(300, 't') + "u"};
  std::vector<std::unique_ptr<Window>> windows;
  for (const auto& title : titles) windows.push_back(Open(title));
  // One socket per title shows that no two titles share a file.
  ASSERT_EQ(SocketFiles().size(), titles.size());
  WindowThread side(std::move(windows), Echo);

  for (size_t i = 0; i < titles.size(); ++i) {
    SCOPED_TRACE(i);
    os::WindowHandle handle = os::FindWindow(titles[i]);
    ASSERT_NE(handle, 0);
    int32_t answer = -1;
    ASSERT_TRUE(os::SendCopyData(handle, 0, "ab", 2, &answer));
    EXPECT_EQ(answer, static_cast<int32_t>(i * 1000 + 2));  // the right window answered
  }
  // Near misses must not match: "nul" is what remains of the title with the zero byte if it is cut
  // there.
  for (const char* missing : {"Vistrel - Bot 4", "Vistrel - Bot", "", "a/b/c", "nul"})
    EXPECT_EQ(os::FindWindow(missing), 0) << missing;
  // Nothing was made outside the folder.
  struct stat info;
  // Seen from run/windows, "../../escape" would land directly in the temporary folder.
  EXPECT_NE(stat((temp_ / "escape").c_str(), &info), 0);
}

TEST_F(OsWindow, SecondLiveWindowOfOneTitleFails) {
  auto first = Open("Vistrel - Bot 2");
  std::string error;
  // The first window is still open, so its title is taken. The empty title is refused next for a
  // different reason: no window can have it.
  EXPECT_EQ(Window::Open("Vistrel - Bot 2", &error), nullptr);
  EXPECT_NE(error.find("already open"), std::string::npos) << error;
  EXPECT_EQ(Window::Open("", &error), nullptr);
  // The failed open left the first window's socket in place.
  EXPECT_EQ(SocketFiles().size(), 1u);
  EXPECT_NE(os::FindWindow("Vistrel - Bot 2"), 0);
  first.reset();
  EXPECT_TRUE(SocketFiles().empty());
  // The lookup before the close succeeded and may have kept its connection, which must not make
  // the closed window findable.
  EXPECT_EQ(os::FindWindow("Vistrel - Bot 2"), 0);
}

TEST_F(OsWindow, ClosedWindowIsNotFoundAndItsHandleFails) {
  auto window = Open("Vistrel - Bot 6");
  os::WindowHandle handle = os::FindWindow("Vistrel - Bot 6");
  ASSERT_NE(handle, 0);
  window.reset();
  EXPECT_EQ(os::FindWindow("Vistrel - Bot 6"), 0);
  EXPECT_FALSE(os::SendCopyData(handle, 0, "x", 1, nullptr));
  EXPECT_FALSE(os::PostMessage(handle, os::kWmApp + 2, 1, 0));
  // Handles that were never given out, 0 and an arbitrary number, must fail in the same way as one
  // whose window has closed.
  EXPECT_FALSE(os::SendCopyData(0, 0, "x", 1, nullptr));
  EXPECT_FALSE(os::PostMessage(987654, os::kWmApp + 2, 1, 0));

  // A new window under the title is found again, through a fresh connection.
  std::vector<std::unique_ptr<Window>> windows;
  windows.push_back(Open("Vistrel - Bot 6"));
  WindowThread side(std::move(windows), Echo);
  os::WindowHandle again = os::FindWindow("Vistrel - Bot 6");
  ASSERT_NE(again, 0);
  int32_t answer = 0;
  EXPECT_TRUE(os::SendCopyData(again, 0, "abc", 3, &answer));
  EXPECT_EQ(answer, 3);
}

// A window in a child process. `exitOnMessage`: dies on its first message without answering;
// otherwise dies right after opening. Either way its socket file stays behind.
pid_t ForkWindow(const std::string& title, bool exitOnMessage) {
  // The child reports through this pipe once the window is open, so the parent does not look for
  // it too early.
  int ready[2];
  if (pipe(ready) != 0) return -1;
  pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    auto window = Window::Open(title, nullptr);
    char state = window ? '1' : '0';
    // _exit skips destructors, so the window is not closed properly and its socket file is left in
    // the folder.
    if (write(ready[1], &state, 1) != 1 || !window || !exitOnMessage) _exit(0);
    for (;;) {
      pollfd wait{window->Fd(), POLLIN, 0};
      poll(&wait, 1, -1);
      // The process ends inside the handler, before any answer can be sent back.
      window->Dispatch([](const WindowMessage&) -> int32_t { _exit(0); });
    }
  }
  // With the parent's own write end closed, a child that dies before reporting ends the read
  // instead of leaving it waiting.
  close(ready[1]);
  char state = '0';
  if (read(ready[0], &state, 1) != 1) state = '0';
  close(ready[0]);
  if (state != '1') {
    waitpid(child, nullptr, 0);
    return -1;
  }
  return child;
}

TEST_F(OsWindow, WindowDyingMidSendFailsTheSend) {
  pid_t child = ForkWindow("Vistrel - Bot 8", true);
  ASSERT_GT(child, 0);
  os::WindowHandle handle = os::FindWindow("Vistrel - Bot 8");
  ASSERT_NE(handle, 0);
  // A marker value: a failed send must leave the caller's variable untouched.
  int32_t answer = 42;
  EXPECT_FALSE(os::SendCopyData(handle, 0, "x", 2, &answer));
  EXPECT_EQ(answer, 42);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(os::FindWindow("Vistrel - Bot 8"), 0);
  EXPECT_FALSE(os::PostMessage(handle, os::kWmApp + 3, 0, 0));
}

// A window that takes messages but does not answer (a stopped or hung process) holds a send
// only as long as the caller allows. The handle then owes that answer: it takes no send, and a
// lookup gives back the same window, until the answer has come, which is never taken for a
// later message's. A window that hangs up instead is gone, and one opened anew is found anew.
TEST_F(OsWindow, SendToAWindowThatDoesNotAnswerGivesUpAtTheTimeOutAndTheHandleOwesTheAnswer) {
  auto window = Open("Vistrel - Bot 4");
  os::WindowHandle handle = os::FindWindow("Vistrel - Bot 4");
  ASSERT_NE(handle, 0);
  int32_t answer = 42;
  // The window is open but nobody dispatches it, so the message is accepted and no answer comes
  // within the 50 allowed.
  EXPECT_FALSE(os::SendCopyData(handle, 0, "x", 1, &answer, 50));
  EXPECT_EQ(answer, 42);
  EXPECT_EQ(os::CheckLateAnswer(handle), os::LateAnswer::kOwed);
  // Refused without being queued: "refused" is absent from the list of messages the window has
  // seen at the end.
  EXPECT_FALSE(os::SendCopyData(handle, 0, "refused", 7, &answer, 50));
  EXPECT_EQ(os::FindWindow("Vistrel - Bot 4"), handle);
  EXPECT_EQ(os::CheckLateAnswer(handle), os::LateAnswer::kOwed);

  // The window wakes up and answers the old message; then the handle takes sends again.
  std::vector<std::unique_ptr<Window>> windows;
  windows.push_back(std::move(window));
  WindowThread side(std::move(windows), [](size_t, const WindowMessage& m) {
    return static_cast<int32_t>(m.data.size());
  });
  // Polls for the late answer in steps of 1 ms, for about five seconds at most.
  for (int i = 0; i < 5000 && os::CheckLateAnswer(handle) == os::LateAnswer::kOwed; ++i) usleep(1000);
  EXPECT_EQ(os::CheckLateAnswer(handle), os::LateAnswer::kNone);
  EXPECT_TRUE(os::SendCopyData(handle, 0, "four", 4, &answer, 5000));
  // The old message "x" was answered with 1; getting 4 shows that the late answer was not taken
  // for this one.
  EXPECT_EQ(answer, 4);
  EXPECT_EQ(side.Seen(), (std::vector<std::string>{"Vistrel - Bot 4: copy 0 [x]", "Vistrel - Bot 4: copy 0 [four]"}));

  auto hung = Open("Vistrel - Bot 5");
  os::WindowHandle gone = os::FindWindow("Vistrel - Bot 5");
  ASSERT_NE(gone, 0);
  EXPECT_FALSE(os::SendCopyData(gone, 0, "x", 1, &answer, 50));
  // Closing the window without answering ends the debt: the state becomes kGone instead of staying
  // kOwed.
  hung.reset();
  EXPECT_EQ(os::CheckLateAnswer(gone), os::LateAnswer::kGone);
  EXPECT_FALSE(os::PostMessage(gone, os::kWmApp + 3, 0, 0));  // the handle was let go
  EXPECT_EQ(os::FindWindow("Vistrel - Bot 5"), 0);
  hung = Open("Vistrel - Bot 5");
  EXPECT_NE(os::FindWindow("Vistrel - Bot 5"), 0);
}

TEST_F(OsWindow, StaleSocketOfADeadWindowIsReplaced) {
  pid_t child = ForkWindow("Vistrel - Bot 9", false);
  ASSERT_GT(child, 0);
  // Waits for the child to end, so the socket file is certain to belong to a dead process when it
  // is examined.
  waitpid(child, nullptr, 0);
  auto stale = SocketFiles();
  ASSERT_EQ(stale.size(), 1u);  // left behind by the dead window
  EXPECT_EQ(os::FindWindow("Vistrel - Bot 9"), 0);

  std::vector<std::unique_ptr<Window>> windows;
  windows.push_back(Open("Vistrel - Bot 9"));
  ASSERT_NE(windows[0], nullptr);
  // The new window takes over the same path, so the stale file was replaced and not joined by a
  // second one.
  EXPECT_EQ(SocketFiles(), stale);
  WindowThread side(std::move(windows), Echo);
  os::WindowHandle handle = os::FindWindow("Vistrel - Bot 9");
  ASSERT_NE(handle, 0);
  int32_t answer = 0;
  EXPECT_TRUE(os::SendCopyData(handle, 1, "ab", 2, &answer));
  EXPECT_EQ(answer, 3);
}

int RawConnect(const std::string& path) {
  // SOCK_SEQPACKET keeps packet boundaries, so each send on this socket arrives as one separate
  // message.
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must fit the address field; the tests pass paths to which a window has already bound.
  // The zeroed structure supplies the end of the string.
  memcpy(address.sun_path, path.data(), path.size());
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

TEST_F(OsWindow, GarbagePeersAreDroppedAndTheWindowGoesOn) {
  std::vector<std::unique_ptr<Window>> windows;
  windows.push_back(Open("Vistrel - Bot 4"));
  auto sockets = SocketFiles();
  ASSERT_EQ(sockets.size(), 1u);
  WindowThread side(std::move(windows), Echo);

  // Too short to be a message: the window hangs up on it.
  int shortPeer = RawConnect(sockets[0]);
  ASSERT_GE(shortPeer, 0);
  ASSERT_EQ(send(shortPeer, "abc", 3, MSG_NOSIGNAL), 3);
  char byte;
  // The receive blocks until the window reacts, and 0 means that it closed the connection.
  EXPECT_EQ(recv(shortPeer, &byte, 1, 0), 0);
  close(shortPeer);

  // Asks for an answer and leaves before it comes.
  int rudePeer = RawConnect(sockets[0]);
  ASSERT_GE(rudePeer, 0);
  // A header alone is a complete message with no data; the flag makes the window try to answer a
  // peer that has already left.
  os::WindowPacketHeader header{os::kWmCopyData, os::kWindowPacketWantsAnswer, 0, 0};
  ASSERT_EQ(send(rudePeer, &header, sizeof header, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof header));
  close(rudePeer);

  os::WindowHandle handle = os::FindWindow("Vistrel - Bot 4");
  ASSERT_NE(handle, 0);
  int32_t answer = 0;
  EXPECT_TRUE(os::SendCopyData(handle, 0, "ok", 2, &answer));
  EXPECT_EQ(answer, 2);
}

TEST_F(OsWindow, HandlerMayDispatchAgainInAModalLoop) {
  auto owned = Open("Vistrel - Bot 5");
  ASSERT_NE(owned, nullptr);
  Window* window = owned.get();
  auto sockets = SocketFiles();
  ASSERT_EQ(sockets.size(), 1u);
  std::vector<std::string> seen;  // window thread only until joined
  // Tells the other sender that the handler is inside its loop, so the post cannot arrive ahead of
  // the "watch" message.
  std::atomic<bool> modal{false};
  std::function<int32_t(const WindowMessage&)> handler = [&](const WindowMessage& m) -> int32_t {
    seen.push_back(Describe(m));
    if (m.message != os::kWmCopyData) return 0;
    modal = true;
    while (seen.size() < 2) {  // the modal box pumps messages until it is dismissed
      pollfd wait{window->Fd(), POLLIN, 0};
      poll(&wait, 1, 1000);
      // Dispatches with the same handler from inside it. The nested call records the post and
      // returns 0 at once, which brings the list to two entries and ends both loops.
      window->Dispatch(handler);
    }
    return 77;
  };
  std::thread windowSide([&] {
    while (seen.size() < 2) {
      pollfd wait{window->Fd(), POLLIN, 0};
      poll(&wait, 1, 1000);
      window->Dispatch(handler);
    }
  });
  std::thread otherSender([&] {
    while (!modal) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Uses a connection of its own, since packets of the sender being handled wait until that
    // sender has its answer.
    int fd = RawConnect(sockets[0]);
    os::WindowPacketHeader header{os::kWmApp + 3, 0, 7, 0};
    if (fd >= 0) send(fd, &header, sizeof header, MSG_NOSIGNAL);
    if (fd >= 0) close(fd);
  });
  os::WindowHandle handle = os::FindWindow("Vistrel - Bot 5");
  int32_t answer = 0;
  EXPECT_TRUE(os::SendCopyData(handle, 0, "watch", 5, &answer));
  // The answer of the outer message must reach its sender even though another message was handled
  // in between.
  EXPECT_EQ(answer, 77);
  otherSender.join();
  windowSide.join();
  // Both threads are joined by now, so the list can be read without a lock.
  EXPECT_EQ(seen, (std::vector<std::string>{"copy 0 [watch]", "post 32771 7 0"}));
}

// A sender's packets waiting behind the one being handled: a modal loop inside the handler
// is not woken by them again and again (nothing else for it to do), and they are taken once
// the handler has answered. Dispatch says how many messages it took.
TEST_F(OsWindow, WaitingPacketsOfTheBusySenderDoNotWakeAModalLoop) {
  auto window = Open("Vistrel - Bot 5");
  ASSERT_NE(window, nullptr);
  auto sockets = SocketFiles();
  ASSERT_EQ(sockets.size(), 1u);
  // The test plays both sides on one thread, so a raw socket is used: SendCopyData would wait for
  // an answer that this same thread has to give.
  int peer = RawConnect(sockets[0]);
  ASSERT_GE(peer, 0);
  auto sendPacket = [&](uint32_t message, uint32_t flags, uint64_t param, const std::string& data) {
    os::WindowPacketHeader header{message, flags, param, 0};
    // Header and data are joined first because each send makes one packet, and a packet is one
    // message.
    std::string packet(reinterpret_cast<const char*>(&header), sizeof header);
    packet += data;
    ASSERT_EQ(send(peer, packet.data(), packet.size(), MSG_NOSIGNAL), static_cast<ssize_t>(packet.size()));
  };
  auto wake = [&](int ms) {
    pollfd wait{window->Fd(), POLLIN, 0};
    return poll(&wait, 1, ms) > 0;
  };
  std::vector<std::string> seen;
  auto record = [&](const WindowMessage& m) -> int32_t {
    seen.push_back(Describe(m));
    return 5;
  };

  // Posts then a send, all waiting: taken in one go, in order, and the send answered.
  for (uint64_t bot = 1; bot <= 3; ++bot) sendPacket(os::kWmApp + 2, 0, bot, "");
  sendPacket(os::kWmCopyData, os::kWindowPacketWantsAnswer, 0, "speed 300");
  ASSERT_TRUE(wake(5000));
  // Three posts and one send are taken in a single call, and the second call finds nothing left.
  EXPECT_EQ(window->Dispatch(record), 4);
  EXPECT_EQ(window->Dispatch(record), 0);
  int32_t answer = 0;
  // The answer comes back as a bare 32-bit number with no header.
  ASSERT_EQ(recv(peer, &answer, sizeof answer, 0), static_cast<ssize_t>(sizeof answer));
  EXPECT_EQ(answer, 5);

  // A send whose handler runs a modal loop for a while; a post comes behind it.
  int wakeups = 0;
  std::function<int32_t(const WindowMessage&)> modal = [&](const WindowMessage& m) -> int32_t {
    seen.push_back(Describe(m));
    if (m.message != os::kWmCopyData) return 0;
    // Sent on the same connection while its earlier message is still being handled, so it has to
    // stay queued.
    sendPacket(os::kWmApp + 3, 0, 7, "");
    for (int turn = 0; turn < 10; ++turn) {
      // Up to ten waits of 20 ms each; a descriptor that stayed readable because of the queued
      // post would wake every one of them.
      if (!wake(20)) continue;
      ++wakeups;
      EXPECT_EQ(window->Dispatch(modal), 0);  // the post waits for this send's answer
    }
    return 77;
  };
  sendPacket(os::kWmCopyData, os::kWindowPacketWantsAnswer, 0, "watch");
  ASSERT_TRUE(wake(5000));
  // Counts only the outer message: the post behind it is left for the next call.
  EXPECT_EQ(window->Dispatch(modal), 1);
  // One wake-up is tolerated, as the post may be noticed once before the window stops listening to
  // this sender.
  EXPECT_LE(wakeups, 1);
  ASSERT_EQ(recv(peer, &answer, sizeof answer, 0), static_cast<ssize_t>(sizeof answer));
  EXPECT_EQ(answer, 77);
  // After the answer the waiting post must make the descriptor readable again, or it would stay
  // unread until something else came in.
  ASSERT_TRUE(wake(5000));
  EXPECT_EQ(window->Dispatch(modal), 1);
  EXPECT_FALSE(wake(0));
  close(peer);
  EXPECT_EQ(seen, (std::vector<std::string>{"post 32770 1 0", "post 32770 2 0", "post 32770 3 0",
                                            "copy 0 [speed 300]", "copy 0 [watch]", "post 32771 7 0"}));
}

}  // namespace
