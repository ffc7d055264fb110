// Whole-server speed: frames per second with 32 walking fake clients on depot.map.
//
//   BM_ServerFrames     the engine in process, one frame per iteration
//   BM_ServerProgram    trevik-server --fast for 60 game seconds (1800 frames at 30 fps):
//                       frames per second, peak resident memory
//   BM_FirstFrame       trevik-server from exec to the end of its first frame (--duration of
//                       one frame), so the start-up cost including the map and the library
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/engine/server/server.h"

namespace {

using Clock = std::chrono::steady_clock;

// Starting the server, loading the map and adding the clients all happen before the timed loop, so
// only RunFrame is measured. The clients are added after the map, and the game second that follows
// is not timed either.
void BM_ServerFrames(benchmark::State& state) {
    trevik::engine::ServerOptions o;
    o.fast = true;
    o.port = -1;
    o.echo = false;
    o.seed = 1;
    o.maxPlayers = 32;
    o.gameFolder = SERVER_BENCH_GAME_DIR;
    o.gameLibrary = SERVER_BENCH_TEST_GAME;
    trevik::engine::Server server(o);
    if (!server.Start()) {
        state.SkipWithError("the test game library did not load");
        return;
    }
    server.Console("map depot");
    server.Console("testgame_bots 32");
    server.Advance(1.0);   // everyone on the floor and walking
    for (auto _ : state) server.RunFrame();
    state.SetItemsProcessed(state.iterations());
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                        benchmark::Counter::kIsRate);
    int walking = 0;
    // Counted once after the timed loop, over entities 1 to 32. A client counts when its
    // horizontal speed is above 1, so falling alone does not; a result well below 32 means that
    // the measured frames carried less movement than intended.
    for (int i = 1; i <= 32; ++i) walking += server.EntityOfIndex(i)->v.velocity.Length2D() > 1.0f ? 1 : 0;
    state.counters["walking_now"] = walking;
}
BENCHMARK(BM_ServerFrames)->Unit(benchmark::kMicrosecond);

// Runs the program to its end; wall seconds and the child's peak resident kilobytes.
bool RunProgram(const std::vector<std::string>& args, double* seconds, long* maxRssKb) {
    // The clock starts before the fork, so the time covers creating the process, exec, the whole
    // run and the exit.
    auto start = Clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        // execv takes pointers to writable characters while args is const, hence the copy. The
        // pointers stay valid because copy and program are left alone once argv has been filled.
        std::vector<std::string> copy = args;
        std::vector<char*> argv;
        std::string program = SERVER_BENCH_PROGRAM;
        argv.push_back(program.data());
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        // Both streams go to /dev/null so that the server's output does not mix with the
        // benchmark's report and nothing is read from the terminal. The child leaves by _exit,
        // which skips the exit handlers and buffered output it inherited from the parent.
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "r", stdin)) _exit(126);
        if (::chdir(SERVER_BENCH_GAME_DIR) != 0) _exit(126);
        ::execv(program.c_str(), argv.data());
        // Reached only when execv fails, since on success the new program replaces this code. The
        // parent sees 127 as a failed run.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child. getrusage with RUSAGE_CHILDREN would give the
    // largest peak among all children waited for so far, mixing earlier runs into this one.
    if (::wait4(pid, &status, 0, &usage) < 0) return false;
    *seconds = std::chrono::duration<double>(Clock::now() - start).count();
    *maxRssKb = usage.ru_maxrss;
    // An end by signal, or an exit code other than 0, such as the 126 and 127 above, makes the run
    // a failure. The two outputs have been written by then all the same.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_ServerProgram(benchmark::State& state) {
    // Must agree with the --duration argument below, as the rates are worked out from it and not
    // read from the server.
    const double gameSeconds = 60.0;
    const double frames = gameSeconds * 30.0;
    long rss = 0;
    double total = 0;
    for (auto _ : state) {
        double seconds = 0;
        if (!RunProgram({"--fast", "--no-listen", "--seed", "1", "--duration", "60", "--library",
                         SERVER_BENCH_TEST_GAME, "+maxplayers", "32", "+map", "depot", "+testgame_bots", "32"},
                        &seconds, &rss)) {
            state.SkipWithError("trevik-server failed");
            return;
        }
        total += seconds;
        // The work is done in another process, so the wall time of the run is handed over by hand;
        // UseManualTime at the registration makes the library use it.
        state.SetIterationTime(seconds);
    }
    // A plain number over all runs: three runs taking 6 s together give 1800 * 3 / 6 = 900 frames
    // per second, and the next counter 60 * 3 / 6 = 30 times real time.
    state.counters["frames_per_s"] = frames * static_cast<double>(state.iterations()) / total;
    state.counters["times_real_time"] = gameSeconds * static_cast<double>(state.iterations()) / total;
    // Linux gives the peak in kilobytes. Each run overwrites rss, so this is the figure of the
    // last one.
    state.counters["max_rss_MB"] = static_cast<double>(rss) / 1024.0;
}
BENCHMARK(BM_ServerProgram)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_FirstFrame(benchmark::State& state) {
    long rss = 0;
    double worst = 0;
    for (auto _ : state) {
        double seconds = 0;
        if (!RunProgram({"--fast", "--no-listen", "--duration", "0.03", "--library", SERVER_BENCH_TEST_GAME,
                         "+maxplayers", "32", "+map", "depot", "+testgame_bots", "32"},
                        &seconds, &rss)) {
            state.SkipWithError("trevik-server failed");
            return;
        }
        // The reported time is an average over the runs, so the slowest start is kept separately.
        worst = std::max(worst, seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["worst_ms"] = worst * 1000.0;
    state.counters["max_rss_MB"] = static_cast<double>(rss) / 1024.0;
}
BENCHMARK(BM_FirstFrame)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
