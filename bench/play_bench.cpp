// Bots of the shipped Mindlets playing: 32 Solo, 32 Plenwick, or 4 of each side by side in
// team play, on depot.map with the real engine and the real Trevik.so, in fast mode on one
// core. Each iteration is one game second at 30 frames per second; the counters say how many
// times real time that runs (game seconds per CPU second) and what one bot's think and move
// cost per frame. The goal for 32 Solo bots is 100 times real time.
//
//   build/bench/play_bench            (runs in the staged game folder by itself)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "abi/engine.h"
#include "platform/engine/server/server.h"

namespace {

using trevik::engine::Server;
using trevik::engine::ServerOptions;

constexpr int kFps = 30;

struct Game {
    int bots;
    const char* lines[3];   // the console lines that give the bots their Mindlets
    bool teamPlay;
};

void Play(benchmark::State& state, const Game& game) {
    if (::chdir(TREVIK_BENCH_GAME_DIR) != 0) {
        state.SkipWithError("no game folder");
        return;
    }
    ServerOptions options;
    options.fast = true;
    options.port = -1;
    options.echo = false;
    options.capture = false;
    options.seed = 1;
    options.fps = kFps;
    options.maxPlayers = 32;
    auto server = std::make_unique<Server>(options);
    if (!server->Start()) {
        state.SkipWithError("the server did not start");
        return;
    }
    if (game.teamPlay) {
        server->Console("mp_teamplay 1");
        server->Console("mp_teamlist \"red;blue\"");
    }
    server->Console("map depot");
    server->Console("bot add " + std::to_string(game.bots));
    server->Advance(0.25 * game.bots + 2.0);   // paced: one bot per 0.25 s
    for (const char* line : game.lines)
        if (line) server->Console(line);
    server->Advance(10.0);   // into the fight
    for (auto _ : state) server->Advance(1.0);
    state.counters["x_real_time"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                           benchmark::Counter::kIsRate);
    state.counters["us_per_bot_frame"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kFps * game.bots,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
}

void Solo32(benchmark::State& state) { Play(state, {32, {"bot all dll solo.so"}, false}); }
void Plenwick32(benchmark::State& state) { Play(state, {32, {"bot all dll plenwick.so"}, false}); }
void PlenwickAgainstSolo8(benchmark::State& state) {
    Play(state, {8, {"bot team red dll plenwick.so", "bot team blue dll solo.so"}, true});
}

BENCHMARK(Solo32)->Unit(benchmark::kMillisecond)->MinTime(5.0);
BENCHMARK(Plenwick32)->Unit(benchmark::kMillisecond)->MinTime(5.0);
BENCHMARK(PlenwickAgainstSolo8)->Unit(benchmark::kMillisecond)->MinTime(5.0);

}  // namespace

BENCHMARK_MAIN();
