// A fight of 32: frames per second with 32 in-process human clients on depot.map, each
// running at the next one and firing the 9mmAR (hitscan) at it, dying and respawning.
// The goal is 2000 frames per second on one core.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "abi/engine.h"
#include "platform/engine/server/server.h"

namespace {

using trevik::engine::LocalClient;
using trevik::engine::Server;
using trevik::engine::ServerOptions;

constexpr int kPlayers = 32;
constexpr float kRadToDeg = 57.2957795f;

// Aims every client at the next one, runs at it strafing, fires while alive and lets go of
// the buttons while dead so that it can respawn.
void Steer(Server& server, const std::vector<LocalClient*>& clients) {
    const int frame = server.FrameCount();
    for (size_t i = 0; i < clients.size(); ++i) {
        LocalClient* me = clients[i];
        Edict* e = me->Entity();
        if (!e) continue;
        const EntVars& v = e->v;
        if (v.deadState != kDeadNo) {
            me->SetMove(v.viewAngles, 0, 0, 0, v.deadState == kDeadRespawnable ? kInJump : 0);
            continue;
        }
        Edict* target = clients[(i + 1) % clients.size()]->Entity();
        Vec3 d = target ? target->v.origin - v.origin : Vec3(1, 0, 0);
        float yaw = std::atan2(d.y, d.x) * kRadToDeg;
        float pitch = -std::atan2(d.z, d.Length2D()) * kRadToDeg;
        float side = ((frame / 30 + static_cast<int>(i)) % 2) ? 200.0f : -200.0f;
        me->SetMove(Vec3(pitch, yaw, 0), 300.0f, side, 0, kInAttack | kInForward);
    }
}

void BM_FightOf32(benchmark::State& state) {
    ServerOptions o;
    o.fast = true;
    o.port = -1;
    o.echo = false;
    o.seed = 5;
    o.maxPlayers = kPlayers;
    o.gameFolder.assign(1, '.');   // the working directory
    Server server(o);
    if (!server.Start()) {
        state.SkipWithError("Trevik.so did not load");
        return;
    }
    server.Console("sv_cheats 1");
    server.Console("map depot");
    std::vector<LocalClient*> clients;
    char name[32];
    for (int i = 0; i < kPlayers; ++i) {
        std::snprintf(name, sizeof name, "Fighter%d", i + 1);
        if (LocalClient* c = server.ConnectLocal(name)) clients.push_back(c);
    }
    if (clients.size() != kPlayers) {
        state.SkipWithError("not every client could join");
        return;
    }
    for (LocalClient* c : clients) c->Command("give weapon_9mmAR");
    server.Advance(1.0);
    long frames = 0;
    for (auto _ : state) {
        Steer(server, clients);
        server.RunFrame();
        ++frames;
        if (frames % 300 == 0) {
            // Keep the guns fed so that the whole run is a fight, not a reload queue.
            for (LocalClient* c : clients) c->Command("give ammo_9mmbox");
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    float frags = 0;
    for (LocalClient* c : clients) frags += c->Entity() ? std::fabs(c->Entity()->v.frags) : 0.0f;
    state.counters["frags"] = frags;
    for (LocalClient* c : clients) c->ClearReceived();
}
BENCHMARK(BM_FightOf32)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
    // The game library reads its files relative to the game folder.
    const char* dir = std::getenv("TREVIK_GAME_DIR");
    if (::chdir(dir ? dir : GAME_BENCH_GAME_DIR) != 0) {
        std::perror("game folder");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
