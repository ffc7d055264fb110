// Bot runtime speed: server frames per second with 32 bots standing on depot (no Mindlet,
// fast mode, one core), and bot command lines parsed per second.
//
//   build/bench/bots_bench            (runs in the staged game folder by itself)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <memory>

#include "game/bot/bot_command.h"
#include "game/bot/bot_messages.h"
#include "platform/engine/server/server.h"

namespace {

void ServerFrames32Bots(benchmark::State& state) {
    if (::chdir(TREVIK_BENCH_GAME_DIR) != 0) {
        state.SkipWithError("no game folder");
        return;
    }
    trevik::engine::ServerOptions options;
    options.fast = true;
    options.port = -1;
    options.echo = false;
    options.seed = 1;
    options.maxPlayers = 32;
    trevik::engine::Server server(options);
    if (!server.Start()) {
        state.SkipWithError("the server did not start");
        return;
    }
    server.Console("map depot");
    server.Console("bot add 32");
    server.Advance(10.0);   // paced: one bot per 0.25 s
    int bots = 0;
    for (int i = 1; i <= 32; ++i) {
        Edict* e = server.EntityOfIndex(i);
        bots += e && !e->free && (e->v.flags & kFlFakeClient) ? 1 : 0;
    }
    if (bots != 32) {
        state.SkipWithError("not all 32 bots joined");
        return;
    }
    for (auto _ : state) server.RunFrame();
    state.counters["bots"] = bots;
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                        benchmark::Counter::kIsRate);
}
BENCHMARK(ServerFrames32Bots)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BotCommandLines(benchmark::State& state) {
    // Per-bot lines of the usual shapes; every one posts its messages.
    const char* const lines[] = {
        "bot 2 3 pause on",
        "bot 12 skill 50",
        "bot 4 waypoint load a b",
        "bot 1 2 3 4 5 6 7 8 debug off",
        "bot 7 dll plenwick.so",
    };
    size_t i = 0;
    for (auto _ : state) {
        BotCommand(nullptr, lines[i++ % 5]);
        if ((i & 1023) == 0) g_BotMessageQueue.Clear();
    }
    g_BotMessageQueue.Clear();
    state.counters["lines_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate);
}
BENCHMARK(BotCommandLines);

}  // namespace

BENCHMARK_MAIN();
