// Random line traces through depot.map, the larger shipped map, loaded as the engine loads it.
// Goal: at least 5 million traces of 500 to 2000 units per second on one core.
// EyeRays and DownwardRays trace what a bot's vision rays do among 32 standing players: 200
// units level and 250 units pitched 60 degrees down, from each player's eye, passing the
// player itself.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "platform/engine/world/world.h"

namespace {

using namespace trevik::engine;

struct Ray {
    Vec3 start, end;
};

// The map as a collision world with its entities linked in, and optionally players standing in it.
// All of it is built in the constructor; the benchmarks then only read it through const access.
class Depot {
public:
    // The edicts get their full number of 64 at once and the vector is never resized, because
    // addresses of its elements go to collision_ and are kept in players_.
    explicit Depot(int players) : edicts_(64) {
        std::string error;
        if (!ParseMapFile(std::string(TREVIK_BENCH_MAPS) + "/depot.map", &map_, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::exit(1);
        }
        edicts_[0].free = 0;
        // Entity 0 of the map holds the world's own boxes and takes edict 0. The other entities
        // start at 1, but their edict numbers can differ from their map numbers, because those
        // without boxes use no edict.
        collision_.SetWorld(map_.entities[0].boxes, &edicts_[0]);
        size_t next = 1;
        for (size_t i = 1; i < map_.entities.size() && next < edicts_.size(); ++i) {
            const MapEntity& me = map_.entities[i];
            if (me.boxes.empty()) continue;
            const Box u = BoundsOf(me.boxes);
            // Brush models are stored around their own centre, and the edict's origin puts them
            // back in place. A box from x 100 to 200 has its centre at 150 and is stored as -50 to
            // 50, while absMin and absMax keep 100 and 200.
            Vec3 centre = (u.min + u.max) * 0.5f;
            std::vector<Box> relative;
            for (const Box& b : me.boxes) relative.push_back(Box{b.min - centre, b.max - centre});
            // The edict keeps a bare pointer to this text. A deque leaves its elements where they
            // are on push_back; a vector could move them and leave earlier edicts with dangling
            // names.
            names_.push_back("*" + std::to_string(collision_.AddBrushModel(relative)));
            Edict& e = edicts_[next++];
            e.free = 0;
            e.v.model = names_.back().c_str();
            e.v.origin = centre;
            e.v.absMin = u.min;
            e.v.absMax = u.max;
            if (me.className == "func_ladder") e.v.contents = kContentsLadder;
            else if (me.className == "func_water") e.v.contents = kContentsWater;
            else e.v.solid = kSolidBsp;
            for (const MapKey& k : me.keys) {
                if (k.key == "rendermode") e.v.renderMode = std::atoi(k.value.c_str());
            }
            // Linked last, when model, origin, bounds and contents are all set.
            collision_.Link(&e);
        }
        bounds_ = BoundsOf(map_.entities[0].boxes);
        // Needs bounds_ for picking spots and the linked world and brush entities for finding
        // floors, so it comes last. next is the first edict still unused.
        AddPlayers(next, players);
    }

    const Collision& collision() const { return collision_; }

    // Rays from random open points, in random directions, 500 to 2000 units long.
    std::vector<Ray> RandomRays(size_t count) const {
        // The fixed seed gives the same rays on each call, so runs can be compared. It must not be
        // zero, as the shifts and xors below would then yield zero forever.
        uint64_t state = 0x9e3779b97f4a7c15ull;
        auto uniform = [&state](float lo, float hi) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            // The shift leaves 53 bits, and dividing by 2 to the 53rd brings them into 0 to 1. The
            // cast to float can round up to 1, so hi itself is possible.
            return lo + (hi - lo) * static_cast<float>((state >> 11) * (1.0 / 9007199254740992.0));
        };
        std::vector<Ray> rays;
        while (rays.size() < count) {
            // Braces evaluate their parts from left to right, so x, y and z draw from the
            // generator in a fixed order.
            Vec3 p{uniform(bounds_.min.x, bounds_.max.x), uniform(bounds_.min.y, bounds_.max.y),
                   uniform(1.0f, 319.0f)};
            // Points in anything but empty space are drawn again, so the result still has exactly
            // count rays.
            if (collision_.PointContents(p) != kContentsEmpty) continue;
            // An even z with an even yaw spreads directions evenly over the sphere, without
            // crowding at the poles. With z = 0.6 the level part r is 0.8, so dir has length 1.
            float z = uniform(-1.0f, 1.0f), yaw = uniform(0.0f, 6.2831853f);
            float r = std::sqrt(1.0f - z * z);
            Vec3 dir{r * std::cos(yaw), r * std::sin(yaw), z};
            rays.push_back(Ray{p, p + dir * uniform(500.0f, 2000.0f)});
        }
        return rays;
    }

    // The players standing on the floor, each with the eye its rays start from.
    struct Player {
        // Points into edicts_; EyeRays passes it to TraceLine as the entity to leave out.
        const Edict* edict;
        Vec3 eye;
    };
    const std::vector<Player>& players() const { return players_; }

private:
    // Players at random open spots, dropped onto the floor.
    void AddPlayers(size_t next, int count) {
        uint64_t state = 0x2545f4914f6cdd1dull;
        auto uniform = [&state](float lo, float hi) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            return lo + (hi - lo) * static_cast<float>((state >> 11) * (1.0 / 9007199254740992.0));
        };
        // Also ends when the edicts run out, so there can be fewer players than asked for.
        while (static_cast<int>(players_.size()) < count && next < edicts_.size()) {
            const Vec3 p{uniform(bounds_.min.x, bounds_.max.x), uniform(bounds_.min.y, bounds_.max.y),
                         uniform(40.0f, 300.0f)};
            TraceResult tr;
            // Sweeps the player's hull 1000 units down from a random point. No flags and no entity
            // to pass are given, so players placed earlier are not exempted.
            collision_.Trace(p, p - Vec3{0, 0, 1000}, kPlayerMins, kPlayerMaxs, 0, nullptr, &tr);
            // A start inside something solid or a fall that meets nothing is dropped for a new
            // spot. The edict is taken only after this test, so failed tries use none.
            if (tr.startSolid || tr.fraction >= 1.0f) continue;
            Edict& e = edicts_[next++];
            e.free = 0;
            e.v.solid = kSolidSlideBox;
            e.v.origin = tr.endPos;
            e.v.mins = kPlayerMins;
            e.v.maxs = kPlayerMaxs;
            e.v.absMin = e.v.origin + e.v.mins;
            e.v.absMax = e.v.origin + e.v.maxs;
            collision_.Link(&e);
            players_.push_back(Player{&e, tr.endPos + Vec3{0, 0, kStandViewHeight}});
        }
    }

    MapFile map_;
    Collision collision_;
    std::vector<Edict> edicts_;
    std::deque<std::string> names_;
    Box bounds_;
    std::vector<Player> players_;
};

const Depot& TheDepot() {
    static const Depot depot(0);
    return depot;
}

const Depot& TheCrowdedDepot() {
    // A depot of its own, so that the players do not stand in the way of the rays in BM_LineTrace
    // and BM_HullTrace.
    static const Depot depot(32);
    return depot;
}

void BM_LineTrace(benchmark::State& state) {
    const Depot& depot = TheDepot();
    // Made before the timed loop. The count is a power of two so that the mask 8191 can wrap the
    // index: ray 8192 is ray 0 again.
    const std::vector<Ray> rays = depot.RandomRays(8192);
    size_t i = 0;
    float sum = 0;
    for (auto _ : state) {
        const Ray& ray = rays[i++ & 8191];
        TraceResult tr;
        depot.collision().TraceLine(ray.start, ray.end, static_cast<int>(state.range(0)), nullptr,
                                    &tr);
        sum += tr.fraction;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
// The argument is the flags value given to TraceLine: once with none, once ignoring monsters and
// glass.
BENCHMARK(BM_LineTrace)->Arg(0)->Arg(kTraceIgnoreMonsters | kTraceIgnoreGlass);

void BM_HullTrace(benchmark::State& state) {
    const Depot& depot = TheDepot();
    // The same rays as in BM_LineTrace, as the generator starts from its seed again. Their starts
    // were tested as points only, so the hull can begin a sweep in solid.
    const std::vector<Ray> rays = depot.RandomRays(8192);
    size_t i = 0;
    float sum = 0;
    for (auto _ : state) {
        const Ray& ray = rays[i++ & 8191];
        TraceResult tr;
        depot.collision().Trace(ray.start, ray.end, kPlayerMins, kPlayerMaxs, 0, nullptr, &tr);
        sum += tr.fraction;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_HullTrace);

// Rays from the players' eyes at angles turning by a little over 37 degrees a ray.
void EyeRays(benchmark::State& state, float length, float pitch) {
    const Depot& depot = TheCrowdedDepot();
    const auto& players = depot.players();
    // Pitch is in degrees and positive means down. For 250 units at 60 degrees the ray ends about
    // 216.5 units below the eye and 125 away from it.
    const float down = std::sin(pitch * 0.017453292f), level = std::cos(pitch * 0.017453292f);
    size_t i = 0;
    float sum = 0;
    for (auto _ : state) {
        // Neighbouring rays start from different players. With 32 players the same one comes round
        // after 32 rays, when the yaw has moved on by 20.8 radians, about 112 degrees past full
        // turns, so it looks elsewhere.
        const Depot::Player& p = players[i % players.size()];
        const float yaw = 0.65f * static_cast<float>(i++);
        const Vec3 ray{length * level * std::cos(yaw), length * level * std::sin(yaw), -length * down};
        TraceResult tr;
        depot.collision().TraceLine(p.eye, p.eye + ray, 0, p.edict, &tr);
        sum += tr.fraction;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
void BM_EyeRays(benchmark::State& state) { EyeRays(state, 200.0f, 0.0f); }
BENCHMARK(BM_EyeRays);
void BM_DownwardRays(benchmark::State& state) { EyeRays(state, 250.0f, 60.0f); }
BENCHMARK(BM_DownwardRays);

}  // namespace

BENCHMARK_MAIN();
