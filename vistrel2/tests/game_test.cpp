// The status window of a Plenwick bot in a real game: the shipped server with the debug module
// installed sends bot 1's signal lines to the dialog, hosted here on the offscreen platform
// with the window socket of the OS layer, as the vistrel2 program hosts it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cmake/test_support.h"
#include "platform/os/winmsg.h"
#include "vistrel2/status_window.h"
#include "vistrel2/tests/program.h"
#include "vistrel2/tests/offscreen_qt.h"

namespace {

namespace fs = std::filesystem;

const auto* const kQt = testing::AddGlobalTestEnvironment(new OffscreenQt("vistrel2_game_tests"));

// Signals of a bot on the move: its view turns, the space ahead changes, it looks for items.
const char* const kDisplayed[kDisplayRows] = {"bot-yaw", "front-center-distance", "left-side-distance",
                                              "right-side-distance", "see-enemy?", "leader-id"};

// The shipped game in a folder of the test's own: the staged maps and data, the game library,
// the debug module and Plenwick, and nothing else (no statistics module, no other Mindlet).
class Vistrel2Game : public testing::Test {
protected:
    void SetUp() override {
        // Short: the window sockets live below it, and a socket's path is short.
        folder_ = fs::temp_directory_path() / ("trevik_vistrel2_game_" + std::to_string(getpid()));
        fs::remove_all(folder_);
        const fs::path staged = test_support::StagedGame() / "Trevik";
        const fs::path dlls = folder_ / "Trevik" / "dlls";
        fs::create_directories(dlls / "VoskDebug");
        fs::create_directories(dlls / "behavior_dlls");
        test_support::LinkStagedData(folder_);
        fs::create_symlink(staged / "dlls" / "Trevik.so", dlls / "Trevik.so");
        fs::create_symlink(staged / "dlls" / "VoskDebug" / "voskdebug.so", dlls / "VoskDebug" / "voskdebug.so");
        fs::create_symlink(staged / "dlls" / "behavior_dlls" / "plenwick.so", dlls / "behavior_dlls" / "plenwick.so");
        setenv("TREVIK_WINDOWS_DIR", (folder_ / "windows").c_str(), 1);
    }
    void TearDown() override {
        if (server_ > 0) {
            kill(server_, SIGKILL);
            waitpid(server_, nullptr, 0);
        }
        window_.reset();
        trevik::os::ForgetWindows();
        unsetenv("TREVIK_WINDOWS_DIR");
        fs::remove_all(folder_);
    }

    // The server, on `script` as its console input, with these settings and frames back to
    // back or in real time; its output goes to a file.
    void StartServer(const std::string& script, const std::string& settings = "TREVIK_WINDOW_TIMEOUT=10",
                     bool fast = true) {
        std::ofstream(folder_ / "script.txt") << script;
        const std::string command = "cd '" + folder_.string() + "' && " + settings + " exec '" +
                                    (test_support::StagedGame() / "trevik-server").string() + "'" +
                                    (fast ? " --fast" : "") + " --no-listen --seed 5 +maxplayers 8 +map depot"
                                    " < script.txt > out.txt 2>&1";
        server_ = fork();
        if (server_ == 0) {
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    // Its exit status once it has ended, with the window handling lines meanwhile; -1 when it
    // runs longer than `limit`.
    int WaitForServer(const std::function<void()>& meanwhile,
                      std::chrono::milliseconds limit = std::chrono::minutes(1)) {
        const auto until = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (waitpid(server_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > until) return -1;
            QTest::qWait(5);
            meanwhile();
        }
        server_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string ServerOutput() const {
        std::ifstream in(folder_ / "out.txt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    void Open(const std::string& title) {
        std::string error;
        auto socket = trevik::os::Window::Open(title, &error);
        ASSERT_NE(socket, nullptr) << error;
        window_ = std::make_unique<StatusWindow>(store_, panel_, title, std::move(socket));
        Dialog().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dialog()));
    }
    StatusDialog& Dialog() { return window_->Dialog(); }
    QListWidget* List() { return dynamic_cast<QListWidget*>(Dialog().Control(kIdSignalList)); }
    std::vector<std::string> Items() {
        std::vector<std::string> items;
        for (int i = 0; i < List()->count(); ++i) items.push_back(List()->item(i)->text().toStdString());
        return items;
    }
    // What a row shows on screen.
    std::string Shown(int id) { return dynamic_cast<QLabel*>(Dialog().Control(id))->text().toStdString(); }
    // Selects the signal in the list and clicks Display, as a user does; false when it is not
    // listed.
    bool Display(const char* name) {
        QList<QListWidgetItem*> found = List()->findItems(QString::fromUtf8(name), Qt::MatchExactly);
        if (found.isEmpty()) return false;
        List()->scrollToItem(found.first());
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, List()->visualItemRect(found.first()).center());
        QTest::mouseClick(Dialog().Control(kIdDisplay), Qt::LeftButton);
        return true;
    }

    fs::path folder_;
    pid_t server_ = -1;
    CDisplayPanel panel_;
    CDebugDataManager store_{panel_};
    std::unique_ptr<StatusWindow> window_;
};

// Bot 1's window lists every signal Plenwick computes, once each, in the order of its pass;
// six of them displayed while the game runs show the bot's values as they change.
TEST_F(Vistrel2Game, APlenwickBotsSignalsFillTheWindowLive) {
    Open("Vistrel - Bot 1");
    StartServer("bot add 2\nadvance 1\nbot all dll plenwick.so\nadvance 15\nstatus\nquit\n");
    std::vector<std::string> firstPass;
    bool displayed = false;
    std::map<int, std::set<std::string>> seen;  // per row, the values it showed
    const int status = WaitForServer([&] {
        if (!displayed) {
            // Once the names of a whole pass are in, the six are displayed at once.
            if (List()->count() < 97) return;
            firstPass = Items();
            for (const char* name : kDisplayed) EXPECT_TRUE(Display(name)) << name;
            displayed = true;
        }
        // What the screen shows, which may lag behind the last line by a screen frame.
        for (int row = 0; row < kDisplayRows; ++row) seen[row].insert(Shown(kIdRowValue + row));
    });
    const std::string out = ServerOutput();
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("VoskDebug: Loaded module \"Trevik/dlls/VoskDebug/voskdebug.so\""), std::string::npos) << out;
    ASSERT_TRUE(displayed) << "the list holds " << List()->count() << " names\n" << out;

    // Plenwick's 97 signals ("temp" is printed twice a pass), no sensor echoes, no line of
    // another shape ("spawn").
    ASSERT_EQ(firstPass.size(), 97u);
    EXPECT_EQ(std::set<std::string>(firstPass.begin(), firstPass.end()).size(), 97u);
    auto at = [&](const char* name) { return std::find(firstPass.begin(), firstPass.end(), name) - firstPass.begin(); };
    EXPECT_EQ(at("spawn"), std::ssize(firstPass));
    const char* const passOrder[] = {"nearest-teammate", "leader-id", "bot-health", "see-enemy?", "enemy-yaw",
                                     "temp", "current-gun", "flee?", "stuck?", "feed?", "rotate-to-item"};
    for (size_t i = 0; i + 1 < std::size(passOrder); ++i)
        EXPECT_LT(at(passOrder[i]), at(passOrder[i + 1])) << passOrder[i] << " before " << passOrder[i + 1];

    // The displayed signals left the list, in their rows, and the rest stayed in pass order.
    std::vector<std::string> rest = firstPass;
    for (const char* name : kDisplayed) rest.erase(std::find(rest.begin(), rest.end(), name));
    EXPECT_EQ(Items(), rest);
    QTest::qWait(100);  // a screen frame or more: the last values are on screen
    for (int row = 0; row < kDisplayRows; ++row) {
        SCOPED_TRACE(kDisplayed[row]);
        EXPECT_EQ(Shown(kIdRowName + row), kDisplayed[row]);
        EXPECT_TRUE(Dialog().Control(kIdUndisplay + row)->isEnabled());
        EXPECT_EQ(Shown(kIdRowValue + row), store_.GetValue(kDisplayed[row]));
        seen[row].erase(kNoValue);
    }
    // The bot walked and turned: its yaw and the space around it changed on screen.
    EXPECT_GE(seen[0].size(), 2u);
    EXPECT_GE(seen[1].size() + seen[2].size() + seen[3].size(), 4u);
    EXPECT_TRUE(Shown(kIdRowValue + 4) == "TRUE" || Shown(kIdRowValue + 4) == "FALSE") << Shown(kIdRowValue + 4);
}

// The real window process stopped while its bot plays costs the game one time-out in all: the
// module drops the bot's lines without waiting and without looking for the window again, however
// often it would look for a missing one (here at every line), and says so once.
TEST_F(Vistrel2Game, AStoppedWindowCostsTheGameOneTimeOut) {
    vistrel2_test::Program window({"1"});
    ASSERT_NE(vistrel2_test::WaitForWindow("Vistrel - Bot 1"), 0);
    trevik::os::ForgetWindows();
    window.Signal(SIGSTOP);
    constexpr double kStart = 0.5, kPlay = 1, kTimeout = 1.5;
    const auto start = std::chrono::steady_clock::now();
    StartServer("bot add 1\nadvance 0.5\nbot 1 dll plenwick.so\nadvance 1\nquit\n",
                "TREVIK_WINDOW_TIMEOUT=1.5 TREVIK_WINDOW_LOOKUP_PAUSE=0", false);
    const int status = WaitForServer([] {}, std::chrono::seconds(15));
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    window.Signal(SIGCONT);
    const std::string out = ServerOutput();
    ASSERT_EQ(status, 0) << out;
    const std::string said =
        "VoskDebug: the window for bot 1 did not answer within 1.5 s; its lines are dropped until it does\n";
    size_t told = 0;
    for (size_t at = out.find(said); at != std::string::npos; at = out.find(said, at + 1)) ++told;
    EXPECT_EQ(told, 1u) << out;
    EXPECT_LT(took, kStart + kPlay + 2 * kTimeout) << "the game waited for the window more than once";
}

}  // namespace
