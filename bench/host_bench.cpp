// The Mindlet host's speed, with 32 bots standing on depot (fast mode, one core):
//   InertCostPerBotPerFrame   frames with the 32 bots running Inert against frames in which the
//                             same bots have no Mindlet to drive; the difference per bot and
//                             frame is the Think call, the eleven getters and their appliers
//                             (goal: under 1 microsecond)
//   SensorExport/...          one export call through its bound pointer, autodebug off, against
//                             the plain read of what it answers (goal: under 50 ns beyond it)
//
//   build/bench/host_bench            (runs in the staged game folder by itself)
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <memory>

#include "abi/sensors.h"
#include "game/bot/bot.h"
#include "platform/engine/server/server.h"

namespace {

constexpr int kBots = 32;

// One server for every benchmark: 32 bots, each with Inert loaded.
struct World {
    std::unique_ptr<trevik::engine::Server> server;
    CBot* bots[kBots + 1] = {};
    const char* error = nullptr;

    World() {
        if (::chdir(TREVIK_BENCH_GAME_DIR) != 0) {
            error = "no game folder";
            return;
        }
        trevik::engine::ServerOptions options;
        options.fast = true;
        options.port = -1;
        options.echo = false;
        options.seed = 1;
        options.maxPlayers = kBots;
        server = std::make_unique<trevik::engine::Server>(options);
        if (!server->Start()) {
            error = "the server did not start";
            return;
        }
        server->Console("map depot");
        server->Console("bot add 32");
        server->Advance(10.0);   // paced: one bot per 0.25 s
        server->Console("bot all dll inert.so");
        server->Advance(1.0);
        for (int i = 1; i <= kBots; ++i) {
            Edict* e = server->EntityOfIndex(i);
            if (!e || e->free || !(e->v.flags & kFlFakeClient) || !e->privateData) {
                error = "not all 32 bots joined";
                return;
            }
            bots[i] = static_cast<CBot*>(static_cast<CBaseEntity*>(e->privateData));
            if (bots[i]->m_fMindletActive != 1) {
                error = "Inert did not load";
                return;
            }
        }
    }
    void Drive(bool mindlets) {
        for (int i = 1; i <= kBots; ++i) bots[i]->m_fMindletActive = mindlets ? 1 : 0;
    }
};

World& TheWorld() {
    static World world;
    return world;
}

double SecondsFor(trevik::engine::Server& server, int frames) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) server.RunFrame();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void InertCostPerBotPerFrame(benchmark::State& state) {
    World& world = TheWorld();
    if (world.error) {
        state.SkipWithError(world.error);
        return;
    }
    constexpr int kBlock = 50;
    double with = 0.0, without = 0.0;
    int64_t frames = 0;
    for (auto _ : state) {
        // Alternating blocks, so that drift of the machine falls on both sides alike.
        world.Drive(false);
        without += SecondsFor(*world.server, kBlock);
        world.Drive(true);
        with += SecondsFor(*world.server, kBlock);
        frames += kBlock;
    }
    world.Drive(true);
    const double perBotFrame = 1e9 / (static_cast<double>(frames) * kBots);
    state.counters["frame_us_without"] = without / static_cast<double>(frames) * 1e6;
    state.counters["frame_us_inert"] = with / static_cast<double>(frames) * 1e6;
    state.counters["inert_ns_per_bot_frame"] = (with - without) * perBotFrame;
}
BENCHMARK(InertCostPerBotPerFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The exports as a Mindlet binds them: by name from the game library.
template <class Fn>
Fn Export(const char* name) {
    void* library = dlopen("Trevik/dlls/Trevik.so", RTLD_NOW | RTLD_NOLOAD);
    Fn fn = library ? reinterpret_cast<Fn>(dlsym(library, name)) : nullptr;
    if (library) dlclose(library);
    return fn;
}

// The exports answer for the bot that thought last; its autodebug is off.
bool Ready(benchmark::State& state) {
    World& world = TheWorld();
    if (world.error) {
        state.SkipWithError(world.error);
        return false;
    }
    world.server->RunFrame();
    if (world.bots[kBots]->m_bAutoDebug) {
        state.SkipWithError("autodebug is on");
        return false;
    }
    return true;
}

void SensorExport_GetHealth(benchmark::State& state) {
    if (!Ready(state)) return;
    auto fn = Export<BOTEXP_GetHealth_fn>("BOTEXP_GetHealth");
    for (auto _ : state) benchmark::DoNotOptimize(fn());
}
BENCHMARK(SensorExport_GetHealth);

void SensorExport_IsMoving(benchmark::State& state) {
    if (!Ready(state)) return;
    auto fn = Export<BOTEXP_IsMoving_fn>("BOTEXP_IsMoving");
    for (auto _ : state) benchmark::DoNotOptimize(fn());
}
BENCHMARK(SensorExport_IsMoving);

void SensorExport_GetVisionDistance(benchmark::State& state) {
    if (!Ready(state)) return;
    auto fn = Export<BOTEXP_GetVisionDistance_fn>("BOTEXP_GetVisionDistance");
    for (auto _ : state) benchmark::DoNotOptimize(fn(-22.5f, 300));
}
BENCHMARK(SensorExport_GetVisionDistance);

// What GetHealth and IsMoving answer, read directly: the operation without the export.
void PlainRead_Health(benchmark::State& state) {
    if (!Ready(state)) return;
    CBot* bot = TheWorld().bots[kBots];
    for (auto _ : state) {
        benchmark::DoNotOptimize(bot);
        benchmark::DoNotOptimize(bot->m_iClientHealth);
    }
}
BENCHMARK(PlainRead_Health);

void PlainRead_Moving(benchmark::State& state) {
    if (!Ready(state)) return;
    CBot* bot = TheWorld().bots[kBots];
    for (auto _ : state) {
        benchmark::DoNotOptimize(bot);
        benchmark::DoNotOptimize((bot->pev->origin - bot->m_vecLastOrigin).Length() >= 1.0f);
    }
}
BENCHMARK(PlainRead_Moving);

}  // namespace

BENCHMARK_MAIN();
