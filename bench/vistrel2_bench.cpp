// The status window under a stream of signal lines, on the offscreen platform.
//
//   BM_ProgramTakesLines  the vistrel2 program; this process sends as the debug module does,
//                         one line per iteration, each waiting for its answer: lines a second
//                         (N 0: wherever the system runs the two, 1 on one core, 2 on two)
//   BM_DialogTakesLines   the window in this process with six rows displayed, fed flat out by
//                         vistrel2_feed for 3 s (N as above): lines a second, repaints a second of the
//                         window (at most the screen's rate) and paints of the six value texts
//   BM_HandleLine         one line straight into the window's handler, six rows displayed:
//                         what the window itself costs per line
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/core_placement.h"
#include "platform/os/winmsg.h"
#include "vistrel2/status_window.h"
#include "vistrel2/tests/feed_lines.h"

extern char** environ;

namespace {

namespace os = trevik::os;

pid_t Spawn(std::vector<std::string> words, int outFd = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outFd >= 0) posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, words[0].c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

std::vector<std::string> AllLines() {
    std::vector<std::string> lines;
    for (int pass = 0; pass < 300; ++pass)
        for (std::string& line : BotPassLines(pass)) lines.push_back(std::move(line));
    return lines;
}

// The signals a user would watch: those that change.
const char* const kDisplayed[kDisplayRows] = {"bot-health", "enemy-distance", "enemy-yaw",
                                              "current-clip", "hear-something?", "enemy-sound-yaw"};

void BM_ProgramTakesLines(benchmark::State& state) {
    CorePlacement placement(static_cast<int>(state.range(0)));
    pid_t program = Spawn({VISTREL2_PROGRAM, "97"});
    placement.Sender();
    os::WindowHandle window = 0;
    for (int tries = 0; tries < 2000 && !(window = os::FindWindow("Vistrel - Bot 97")); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!window) {
        state.SkipWithError("vistrel2 did not open its window");
    } else {
        std::vector<std::string> lines = AllLines();
        size_t next = 0;
        for (auto _ : state) {
            const std::string& line = lines[next++ % lines.size()];
            int32_t answer = 0;
            if (!os::SendCopyData(window, 0, line.c_str(), line.size() + 1, &answer)) {
                state.SkipWithError("the window went away");
                break;
            }
        }
        state.SetItemsProcessed(state.iterations());
    }
    state.SetLabel(placement.Label());
    kill(program, SIGTERM);
    waitpid(program, nullptr, 0);
    os::ForgetWindows();
}
BENCHMARK(BM_ProgramTakesLines)->Arg(0)->Arg(1)->Arg(2)->MinTime(3.0)->UseRealTime();

// Paint events of the dialog itself (one per repaint of the window: the texts have no
// background of their own) and of the six value texts.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject* target, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            window += target == dialog;
            for (QLabel* label : values) values_ += target == label;
        }
        return false;
    }
    QObject* dialog = nullptr;
    std::vector<QLabel*> values;
    long window = 0, values_ = 0;
};

// Six signals of the stream into the rows, as a user would click them.
bool DisplaySix(StatusWindow& window) {
    StatusDialog& dialog = window.Dialog();
    auto* list = dynamic_cast<QListWidget*>(dialog.Control(kIdSignalList));
    auto* display = dynamic_cast<QPushButton*>(dialog.Control(kIdDisplay));
    for (const char* name : kDisplayed) {
        QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
        if (found.isEmpty()) return false;
        found.first()->setSelected(true);
        display->click();
    }
    return true;
}

void BM_DialogTakesLines(benchmark::State& state) {
    for (auto _ : state) {
        CDisplayPanel panel;
        CDebugDataManager store(panel);
        std::string error;
        auto socket = os::Window::Open("Vistrel - Bot 98", &error);
        if (!socket) {
            state.SkipWithError(error.c_str());
            return;
        }
        StatusWindow window(store, panel, "Vistrel - Bot 98", std::move(socket));
        window.Dialog().show();
        std::vector<std::string> lines = AllLines();
        for (size_t i = 0; i < 30; ++i) window.HandleMessage({kWmCopyData, 0, 0, 0, lines[i] + '\0'});
        if (!DisplaySix(window)) {
            state.SkipWithError("the signals to display did not arrive");
            return;
        }
        PaintCounter counter;
        for (int row = 0; row < kDisplayRows; ++row)
            counter.values.push_back(dynamic_cast<QLabel*>(window.Dialog().Control(kIdRowValue + row)));
        counter.dialog = &window.Dialog();
        for (QLabel* label : counter.values) label->installEventFilter(&counter);
        window.Dialog().installEventFilter(&counter);
        QApplication::processEvents();
        counter.window = counter.values_ = 0;

        int out[2];
        if (pipe(out) != 0) return;
        CorePlacement placement(static_cast<int>(state.range(0)));
        pid_t feed = Spawn({VISTREL2_FEED, "98", "--flat", "3"}, out[1]);
        close(out[1]);
        placement.Sender();  // the window moves off the feed's core
        state.SetLabel(placement.Label());
        QElapsedTimer took;
        took.start();
        int status = 0;
        while (waitpid(feed, &status, WNOHANG) == 0) QApplication::processEvents(QEventLoop::AllEvents, 50);
        double seconds = took.elapsed() / 1000.0;
        char report[256] = {};
        ssize_t got = read(out[0], report, sizeof report - 1);
        close(out[0]);
        long long sent = 0;
        double sendSeconds = 0;
        if (got <= 0 || sscanf(report, "lines %lld seconds %lf", &sent, &sendSeconds) != 2) {
            state.SkipWithError("the feed did not report");
            return;
        }
        state.counters["lines/s"] = sent / sendSeconds;
        state.counters["repaints/s"] = counter.window / seconds;
        state.counters["value_paints/s"] = counter.values_ / seconds;
        state.counters["screen_hz"] = window.Dialog().screen()->refreshRate();
    }
}
BENCHMARK(BM_DialogTakesLines)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_HandleLine(benchmark::State& state) {
    CDisplayPanel panel;
    CDebugDataManager store(panel);
    StatusWindow window(store, panel, "Vistrel - Bot 96", nullptr);
    window.Dialog().show();
    std::vector<os::WindowMessage> messages;
    for (const std::string& line : AllLines()) messages.push_back({kWmCopyData, 0, 0, 0, line + '\0'});
    for (size_t i = 0; i < 30; ++i) window.HandleMessage(messages[i]);
    if (!DisplaySix(window)) {
        state.SkipWithError("the signals to display did not arrive");
        return;
    }
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(window.HandleMessage(messages[next++ % messages.size()]));
        if ((next & 1023) == 0) QApplication::processEvents();  // the flush timer's turns
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HandleLine);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    std::string folder = (std::filesystem::temp_directory_path() / "vistrel2-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) return 1;
    setenv("TREVIK_WINDOWS_DIR", (folder + "/windows").c_str(), 1);
    int result = 0;
    {
        QApplication app(argc, argv);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return result;
}
