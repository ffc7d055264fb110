// What bots perceive, on depot with 32 bots (fast mode, one core):
//   SingleRay                  one vision ray of up to 1000 units     (goal: 2 million a second)
//   NearestVisEnemy/spawned    the nearest visible enemy among 31 others where they spawned,
//   NearestVisEnemy/hall       ... and with all 31 standing around the bot in the hall
//                                                                      (goal: 100 000 a second)
//   ItemScanOfOneBot           think cycles with the item scan against the same without it;
//                              the difference is one bot's scan        (goal: at most 20 us)
//   Frames32BotsMixedQueries   server frames, each of the 32 bots asking 30 mixed queries in
//                              its think at 30 frames per game second  (goal: 1500 a second)
//
//   build/bench/perception_bench      (makes a game folder of its own from the staged one)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "abi/sensors.h"
#include "game/bot/bot.h"
#include "platform/engine/server/server.h"

extern "C" {
#define PERCEPTION_BENCH_DECLARE_(result, name, params, args) result name params;
TREVIK_SENSOR_EXPORTS(PERCEPTION_BENCH_DECLARE_)
#undef PERCEPTION_BENCH_DECLARE_
}

namespace {

namespace fs = std::filesystem;
constexpr int kBots = 32;
const Vec3 kHall(800, 600, 36);

// A game folder of its own: the staged one's data and game library, and a Mindlet folder
// with Inert and the queries Mindlet.
fs::path MakeGameFolder() {
    const fs::path staged = fs::path(TREVIK_BENCH_GAME_DIR) / "Trevik";
    const fs::path folder = fs::temp_directory_path() / ("trevik_perception_bench_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "Trevik" / "dlls" / "behavior_dlls");
    for (const auto& entry : fs::directory_iterator(staged))
        if (entry.path().filename() != "dlls") fs::create_symlink(entry.path(), folder / "Trevik" / entry.path().filename());
    fs::create_symlink(staged / "dlls" / "Trevik.so", folder / "Trevik" / "dlls" / "Trevik.so");
    fs::copy_file(staged / "dlls" / "behavior_dlls" / "inert.so", folder / "Trevik" / "dlls" / "behavior_dlls" / "inert.so");
    fs::copy_file(TREVIK_BENCH_QUERIES, folder / "Trevik" / "dlls" / "behavior_dlls" / "bench_queries.so");
    std::ofstream points(folder / "Trevik" / "bench_points.txt");
    for (int i = 0; i < 30; ++i) points << 200 + (i % 6) * 450 << "," << 200 + (i / 6) * 400 << ",0,0\n";
    return folder;
}

// One server for every benchmark: 32 bots on depot running Inert, so that the exports answer
// for bot 32, which thinks last in every frame.
struct World {
    fs::path folder;
    std::unique_ptr<trevik::engine::Server> server;
    CBot* bots[kBots + 1] = {};
    Vec3 spawned[kBots + 1];
    const char* error = nullptr;

    World() {
        folder = MakeGameFolder();
        if (::chdir(folder.c_str()) != 0) {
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
            spawned[i] = bots[i]->pev->origin;
        }
    }
    ~World() {
        server.reset();
        fs::remove_all(folder);
    }

    static void Place(CBot* bot, const Vec3& origin, float yaw) {
        bot->pev->origin = origin;
        bot->pev->velocity = Vec3();
        bot->pev->viewAngles = Vec3(0, yaw, 0);
    }
    // Bot 32 in the hall looking east, the others where they spawned or around it in the hall;
    // after a frame the exports answer for bot 32.
    void Scene(bool crowd) {
        for (int i = 1; i < kBots; ++i) {
            const Vec3 around(500.0f + static_cast<float>(i % 8) * 80.0f, 150.0f + static_cast<float>(i / 8) * 200.0f, 36);
            Place(bots[i], crowd ? around : spawned[i], 0);
        }
        Place(bots[kBots], kHall, 0);
        server->RunFrame();
        Place(bots[kBots], kHall, 0);
    }
};

// Made on first use and let go before the program's exit: a Mindlet loaded during a run tears
// its own statics down at exit, before any static World here would unload it.
std::unique_ptr<World> g_pWorld;

World& TheWorld() {
    if (!g_pWorld) g_pWorld = std::make_unique<World>();
    return *g_pWorld;
}

bool Ready(benchmark::State& state, World& world) {
    if (world.error) state.SkipWithError(world.error);
    return !world.error;
}

void SingleRay(benchmark::State& state) {
    World& world = TheWorld();
    if (!Ready(state, world)) return;
    world.Scene(false);
    float offset = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(BOTEXP_GetVisionDistance(offset, 1000));
        offset = offset >= 353.0f ? 0.0f : offset + 7.0f;
    }
    state.counters["rays_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(SingleRay);

void NearestVisEnemy(benchmark::State& state) {
    World& world = TheWorld();
    if (!Ready(state, world)) return;
    world.Scene(state.range(0) == 1);
    int visible = 0;
    for (int i = 1; i < kBots; ++i) visible += BOTEXP_IsPlayerVisible(i);
    for (auto _ : state) benchmark::DoNotOptimize(BOTEXP_NearestVisEnemyNum());
    state.counters["visible"] = visible;
    state.counters["calls_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(NearestVisEnemy)->ArgName("hall")->Arg(0)->Arg(1);

double SecondsOfThinks(CBot* bot, int thinks, bool scan) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < thinks; ++i) {
        bot->m_flNextItemScan = scan ? 0.0f : 1e9f;
        bot->Think();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void ItemScanOfOneBot(benchmark::State& state) {
    World& world = TheWorld();
    if (!Ready(state, world)) return;
    world.Scene(false);
    CBot* bot = world.bots[kBots];
    constexpr int kBlock = 200;
    double with = 0.0, without = 0.0;
    int64_t thinks = 0;
    for (auto _ : state) {
        // alternating blocks, so that drift of the machine falls on both sides alike
        without += SecondsOfThinks(bot, kBlock, false);
        with += SecondsOfThinks(bot, kBlock, true);
        thinks += kBlock;
    }
    int listed = 0;
    for (const CItemList& list : bot->m_rgItemLists) listed += list.m_cItems;
    state.counters["listed"] = listed;
    state.counters["think_us"] = without / static_cast<double>(thinks) * 1e6;
    state.counters["scan_us"] = (with - without) / static_cast<double>(thinks) * 1e6;
}
BENCHMARK(ItemScanOfOneBot)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void Frames32BotsMixedQueries(benchmark::State& state) {
    World& world = TheWorld();
    if (!Ready(state, world)) return;
    for (int i = 1; i <= kBots; ++i) World::Place(world.bots[i], world.spawned[i], 0);
    world.server->Console("bot all waypoint load bench_points.txt");
    world.server->Console("bot all dll bench_queries.so");
    world.server->Advance(1.0);
    int running = 0, points = 0;
    for (int i = 1; i <= kBots; ++i) {
        running += world.bots[i]->m_fMindletActive == 1 && std::string(world.bots[i]->m_szMindletName) == "bench_queries.so";
        points += world.bots[i]->m_iWaypointCount + world.bots[i]->m_iInfopointCount;
    }
    if (running != kBots) {
        state.SkipWithError("the queries Mindlet did not load for every bot");
        return;
    }
    for (auto _ : state) world.server->RunFrame();
    state.counters["points"] = points;
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    world.server->Console("bot all dll inert.so");
    world.server->Advance(0.5);
}
BENCHMARK(Frames32BotsMixedQueries)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_pWorld.reset();
    return 0;
}
