// The modules' speed (goals in brackets):
//   DebugSignalNoModule           one signal line with no debug module installed      [< 50 ns]
//   MonitorReportNoModule/bot     a bot's per-frame monitor report, no monitor module [< 50 ns]
//   MonitorReportNoModule/player  a player's pre-think monitor report, likewise       [< 50 ns]
//   RelayToWindow/N               signal lines through voskdebug.so to a status window
//                                 handled by another process: N 0 wherever the system runs
//                                 the two, 1 both on one core, 2 each on its own [>= 50 000 / s]
//   RelayToVistrel2/N             a bot's pass of lines through voskdebug.so to the vistrel2
//                                 program itself (offscreen), placed as above  [>= 50 000 / s]
//   WindowRoundTrip/N             the same exchange on a bare socket pair, the system's floor
//   StatLinesIntoStatlog          stat lines written into trevik-statlog over TCP, until it
//                                 has read and recorded them all             [>= 100 000 / s]
//   StatNamesAtExit               trevik-statlog ending a stream of 40 000 stat names:
//                                 from the stream's end to its exit, table drawn  [< 100 ms]
//   StoppedLogger                 voskstat.so writing to a logger stopped with SIGSTOP until
//                                 the module ends the connection: the longest single call and
//                                 all the calls' time together                     [< 100 ms]
//
//   build/bench/modules_bench
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "abi/vosk_debug.h"
#include "abi/vosk_stat.h"
#include "bench/core_placement.h"
#include "game/bot/bot.h"
#include "game/modules/debug_host.h"
#include "game/modules/monitor_host.h"
#include "platform/os/library.h"
#include "platform/os/tcp.h"
#include "platform/os/winmsg.h"
#include "vistrel2/tests/feed_lines.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace os = trevik::os;
namespace tcp = trevik::os::tcp;

using Clock = std::chrono::steady_clock;

// A folder of the benchmark's own, with no modules in it, as the working folder.
fs::path EmptyGame() {
    static const fs::path folder = [] {
        fs::path path = fs::temp_directory_path() / ("trevik_modules_bench_" + std::to_string(getpid()));
        fs::create_directories(path);
        return path;
    }();
    fs::current_path(folder);
    return folder;
}

std::string GameDir() {
    return TREVIK_BENCH_GAME_DIR;
}

void DebugSignalNoModule(benchmark::State& state) {
    EmptyGame();
    DebugSignal(1, "made");   // the host, made on first use
    if (!g_pVoskDebugHost || !g_pVoskDebugHost->m_Modules.empty()) {
        state.SkipWithError("expected an empty debug host");
        return;
    }
    for (auto _ : state) DebugSignal(1, "health 100");
}
BENCHMARK(DebugSignalNoModule);

int IndexOfEntity(const Edict*) { return 1; }

void MonitorReportNoModule(benchmark::State& state) {
    EmptyGame();
    static EngineApi engine{};
    engine.IndexOfEntity = IndexOfEntity;
    g_engine = &engine;
    Edict edict{};
    CBot* bot = new CBot;
    bot->pev = &edict.v;
    edict.v.containingEntity = &edict;
    edict.v.origin = Vec3(10.9f, -3.7f, 0.2f);
    edict.v.health = 100.0f;
    bot->m_iPlayerNum = 1;
    const bool asBot = state.range(0) == 1;
    if (asBot)
        bot->SendMonitorUpdate();
    else
        bot->CBasePlayer::SendMonitorUpdate();
    if (!g_pVoskMonitorHost || !g_pVoskMonitorHost->m_Modules.empty()) {
        state.SkipWithError("expected an empty monitor host");
        return;
    }
    for (auto _ : state) {
        if (asBot)
            bot->SendMonitorUpdate();
        else
            bot->CBasePlayer::SendMonitorUpdate();
        benchmark::ClobberMemory();
    }
    state.SetLabel(asBot ? "bot" : "player");
    delete bot;
    g_engine = nullptr;
}
BENCHMARK(MonitorReportNoModule)->Arg(1)->Arg(0);

// A status window in a child process: it handles every line and answers, as Vistrel2 does.
pid_t StartWindow(const std::string& title) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        std::string error;
        auto window = os::Window::Open(title, &error);
        char ok = window ? '1' : '0';
        if (write(ready[1], &ok, 1) != 1 || !window) _exit(1);
        for (;;) {
            pollfd wait{window->Fd(), POLLIN, 0};
            poll(&wait, 1, -1);
            window->Dispatch([](const os::WindowMessage&) { return int32_t{1}; });
        }
    }
    close(ready[1]);
    char ok = '0';
    if (read(ready[0], &ok, 1) != 1 || ok != '1') {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        close(ready[0]);
        return -1;
    }
    close(ready[0]);
    return child;
}

void RelayToWindow(benchmark::State& state) {
    const fs::path folder = EmptyGame();
    setenv("TREVIK_WINDOWS_DIR", (folder / "windows").c_str(), 1);
    CorePlacement placement(static_cast<int>(state.range(0)));
    const pid_t window = StartWindow("Vistrel - Bot 1");
    placement.Sender();
    os::LibraryHandle module = os::LoadLibrary(GameDir() + "/Trevik/dlls/VoskDebug/voskdebug.so");
    auto message = module ? reinterpret_cast<VoskDebugMessageFn>(os::FindSymbol(module, "DebugMessage")) : nullptr;
    if (window < 0 || !message) {
        state.SkipWithError("no window or no module");
    } else {
        for (auto _ : state) message(1, "enemy-distance 1234");
        state.SetItemsProcessed(state.iterations());
    }
    state.SetLabel(placement.Label());
    if (module) os::FreeLibrary(module);
    if (window > 0) {
        kill(window, SIGKILL);
        waitpid(window, nullptr, 0);
    }
}
BENCHMARK(RelayToWindow)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The real window: the vistrel2 program, which after a line looks for the next one a moment
// before it sleeps, the way a bot's burst of lines finds it.
void RelayToVistrel2(benchmark::State& state) {
    std::string program = GameDir() + "/vistrel2";
    if (access(program.c_str(), X_OK) != 0) {
        state.SkipWithError("vistrel2 is not built");
        return;
    }
    const fs::path folder = EmptyGame();
    setenv("TREVIK_WINDOWS_DIR", (folder / "windows").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    CorePlacement placement(static_cast<int>(state.range(0)));
    std::string number = "2";
    char* argv[] = {program.data(), number.data(), nullptr};
    pid_t window = -1;
    if (posix_spawn(&window, argv[0], nullptr, nullptr, argv, environ) != 0) window = -1;
    placement.Sender();
    bool open = false;
    for (int tries = 0; window > 0 && tries < 2000 && !open; ++tries) {
        open = os::FindWindow("Vistrel - Bot 2") != 0;
        if (!open) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    os::ForgetWindows();
    os::LibraryHandle module = open ? os::LoadLibrary(GameDir() + "/Trevik/dlls/VoskDebug/voskdebug.so") : nullptr;
    auto message = module ? reinterpret_cast<VoskDebugMessageFn>(os::FindSymbol(module, "DebugMessage")) : nullptr;
    if (!message) {
        state.SkipWithError("no window or no module");
    } else {
        std::vector<std::string> lines;
        for (int pass = 0; pass < 300; ++pass)
            for (std::string& line : BotPassLines(pass)) lines.push_back(std::move(line));
        size_t next = 0;
        for (auto _ : state) message(2, lines[next++ % lines.size()].c_str());
        state.SetItemsProcessed(state.iterations());
    }
    state.SetLabel(placement.Label());
    if (module) os::FreeLibrary(module);
    if (window > 0) {
        kill(window, SIGKILL);
        waitpid(window, nullptr, 0);
    }
}
BENCHMARK(RelayToVistrel2)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);

// The floor: a 20-byte message and a 4-byte answer over a local packet socket to a child
// process that only echoes.
void WindowRoundTrip(benchmark::State& state) {
    CorePlacement placement(static_cast<int>(state.range(0)));
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair) != 0) {
        state.SkipWithError("socketpair");
        return;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(pair[0]);
        char packet[64];
        while (read(pair[1], packet, sizeof packet) > 0)
            if (write(pair[1], packet, 4) != 4) break;
        _exit(0);
    }
    close(pair[1]);
    placement.Sender();
    char packet[64] = "enemy-distance 1234";
    for (auto _ : state) {
        if (write(pair[0], packet, 20) != 20 || read(pair[0], packet, sizeof packet) != 4) {
            state.SkipWithError("echo");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(placement.Label());
    close(pair[0]);
    waitpid(child, nullptr, 0);
}
BENCHMARK(WindowRoundTrip)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();

// trevik-statlog on a free port, writing into the folder; its port, or 0.
pid_t StartStatlog(const fs::path& folder, int* port) {
    const std::string program = GameDir() + "/trevik-statlog";
    const std::string out = (folder / "stats.jsonl").string();
    int err[2];
    if (pipe(err) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        dup2(err[1], 2);
        close(err[0]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execl(program.c_str(), program.c_str(), "--port", "0", "--out", out.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(err[1]);
    std::string said;
    char chunk[256];
    *port = 0;
    while (*port == 0) {
        const ssize_t n = read(err[0], chunk, sizeof chunk);
        if (n <= 0) break;
        said.append(chunk, n);
        const size_t at = said.find("127.0.0.1:");
        if (at != std::string::npos && said.find(',', at) != std::string::npos) *port = std::atoi(said.c_str() + at + 10);
    }
    // Its later words are not needed; a closed pipe must not stop it.
    const int null = open("/dev/null", O_RDONLY);
    close(err[0]);
    close(null);
    return child;
}

// A new trevik-statlog with an empty file, and a connection to it; -1 (the benchmark failed)
// when it did not come up.
int ConnectToNewStatlog(benchmark::State& state, const fs::path& folder, pid_t* logger) {
    fs::remove(folder / "stats.jsonl");
    int port = 0;
    *logger = StartStatlog(folder, &port);
    std::string error;
    const int fd = port ? tcp::Connect("127.0.0.1", static_cast<uint16_t>(port), &error) : -1;
    if (fd < 0) {
        state.SkipWithError("no logger");
        if (*logger > 0) {
            kill(*logger, SIGKILL);
            waitpid(*logger, nullptr, 0);
        }
    }
    return fd;
}

void StatLinesIntoStatlog(benchmark::State& state) {
    const fs::path folder = EmptyGame();
    constexpr int kLines = 200000;
    std::string batch;
    for (int i = 0; i < kLines; ++i)
        batch += "<Stat><Type>UpdatePlayerStat</Type><Number>" + std::to_string(i % 32 + 1) +
                 "</Number><StatName>kills</StatName><StatValue>" + std::to_string(i) + "</StatValue></Stat>\n";
    for (auto _ : state) {
        pid_t logger = -1;
        const int fd = ConnectToNewStatlog(state, folder, &logger);
        if (fd < 0) break;
        const auto start = Clock::now();
        tcp::SendAll(fd, "start", 5);
        tcp::SendAll(fd, batch.data(), batch.size());
        tcp::Close(fd);
        waitpid(logger, nullptr, 0);   // it ends once it has read the whole stream
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(StatLinesIntoStatlog)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// A stream of one player with 40 000 stat names: from its end to the logger's exit, its final
// table drawn.
void StatNamesAtExit(benchmark::State& state) {
    const fs::path folder = EmptyGame();
    constexpr int kNames = 40000;
    std::string stream = "start<Stat><Type>AddPlayer</Type><Number>1</Number></Stat>\n";
    for (int i = 0; i < kNames; ++i)
        stream += "<Stat><Type>UpdatePlayerStat</Type><Number>1</Number><StatName>stat" + std::to_string(i) +
                  "</StatName><StatValue>" + std::to_string(i) + "</StatValue></Stat>\n";
    for (auto _ : state) {
        pid_t logger = -1;
        const int fd = ConnectToNewStatlog(state, folder, &logger);
        if (fd < 0) break;
        tcp::SendAll(fd, stream.data(), stream.size());
        // Every record in the file: all that is left is the end.
        for (size_t records = 0; records < kNames + 2;) {
            std::ifstream in(folder / "stats.jsonl");
            records = 0;
            for (std::string line; std::getline(in, line);) ++records;
            if (records < kNames + 2) usleep(10000);
        }
        const auto start = Clock::now();
        tcp::Close(fd);
        waitpid(logger, nullptr, 0);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}
BENCHMARK(StatNamesAtExit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void StoppedLogger(benchmark::State& state) {
    const fs::path folder = EmptyGame();
    double worst = 0, total = 0;
    long calls = 0, taken = 0;
    for (auto _ : state) {
        int port = 0;
        const pid_t logger = StartStatlog(folder, &port);
        setenv(VOSK_STAT_PORT_SETTING, std::to_string(port).c_str(), 1);
        const int quiet = dup(1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);   // the module's connect lines
        os::LibraryHandle module = os::LoadLibrary(GameDir() + "/Trevik/dlls/VoskStat/voskstat.so");
        dup2(quiet, 1);
        close(quiet);
        close(null);
        auto stat = module ? reinterpret_cast<VoskUpdatePlayerStatFn>(os::FindSymbol(module, "UpdatePlayerStat")) : nullptr;
        if (!stat || port == 0) {
            state.SkipWithError("no module or no logger");
            break;
        }
        usleep(100000);   // connected and accepted
        kill(logger, SIGSTOP);
        worst = total = 0;
        calls = 0;
        char value[16];
        for (int i = 0; i < 400000; ++i) {
            std::snprintf(value, sizeof value, "%d", i);
            const auto start = Clock::now();
            stat(i % 32 + 1, "kills", value);
            const double took = std::chrono::duration<double>(Clock::now() - start).count();
            worst = std::max(worst, took);
            total += took;
            ++calls;
        }
        state.SetIterationTime(total);
        kill(logger, SIGCONT);
        waitpid(logger, nullptr, 0);
        os::FreeLibrary(module);
        std::ifstream records(folder / "stats.jsonl");
        taken = -1;   // the "start" record
        for (std::string line; std::getline(records, line);) ++taken;
        fs::remove(folder / "stats.jsonl");
    }
    state.counters["worst_call_ms"] = worst * 1000;
    state.counters["all_calls_ms"] = total * 1000;
    state.counters["calls"] = static_cast<double>(calls);
    state.counters["lines_taken"] = static_cast<double>(taken);
}
BENCHMARK(StoppedLogger)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
