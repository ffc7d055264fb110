// Solo bots playing for real: the engine in this process with the shipped Trevik.so, solo.so
// and plenwick.so and the shipped maps. Each game runs 10 game minutes in fast mode while the
// test watches every frame where the bots go and which items vanish under them.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "abi/engine.h"
#include "cmake/test_support.h"
#include "platform/engine/server/server.h"

namespace {

namespace fs = std::filesystem;
using trevik::engine::Server;
using trevik::engine::ServerOptions;

constexpr double kTenMinutes = 600.0;

struct Area {
    const char* name;
    float x1, y1, x2, y2;
};

// The arena is one room; its quarters stand in for rooms.
const std::vector<Area> kArenaAreas = {
    {"south-west", -480, -480, 0, 0}, {"south-east", 0, -480, 480, 0},
    {"north-west", -480, 0, 0, 480},  {"north-east", 0, 0, 480, 480},
};
// The depot's six rooms; the doorways between them belong to none.
const std::vector<Area> kDepotAreas = {
    {"hall", 32, 32, 1120, 992},         {"pool room", 1248, 32, 2048, 768},
    {"storage", 2176, 32, 3040, 992},    {"west room", 32, 1120, 992, 2016},
    {"gallery", 1024, 1120, 2016, 2016}, {"north-east room", 2144, 1120, 3040, 2016},
};

int AreaOf(const std::vector<Area>& areas, const Vec3& p) {
    for (size_t i = 0; i < areas.size(); ++i)
        if (p.x >= areas[i].x1 && p.x < areas[i].x2 && p.y >= areas[i].y1 && p.y < areas[i].y2)
            return static_cast<int>(i);
    return -1;
}

bool StartsWith(const char* text, const char* prefix) {
    return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

float Flat(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// What the watcher saw of one bot.
struct BotFigures {
    double distance = 0;          // walked, respawns left out
    int itemsTaken = 0;           // items that vanished from the map beside it
    std::set<int> areas;          // rooms it stood in
    bool leftSpawn = false;       // got 300 units away from where it first stood
    int ladderClimbs = 0;         // got off the ladder standing on the platform above it
    int fallDeaths = 0;           // killed by the world out of the water
    int drownings = 0;            // killed by the world under water
    int kills = 0;                // of players of another team (everyone in deathmatch)
};

// The figures of a set of bots, summed.
struct Figures {
    int bots = 0;
    double distance = 0;
    int itemsTaken = 0, botsLeftSpawn = 0, ladderClimbs = 0, fallDeaths = 0, drownings = 0, kills = 0;
    std::set<int> areas;
};

class SoloPlay : public ::testing::Test {
protected:
    // A game folder of the test's own with the staged files linked in, so that it can hold a
    // waypoint file of its own.
    void SetUp() override {
        const fs::path staged = test_support::StagedGame() / "Trevik";
        folder_ = test_support::FreshTestFolder("trevik_solo_play");
        fs::create_directories(folder_ / "Trevik");
        for (const auto& entry : fs::directory_iterator(staged))
            fs::create_symlink(entry.path(), folder_ / "Trevik" / entry.path().filename());
        previous_ = fs::current_path();
        fs::current_path(folder_);
    }

    void TearDown() override {
        server_.reset();
        fs::current_path(previous_);
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    void WriteModFile(const std::string& name, const std::string& text) {
        std::ofstream(folder_ / "Trevik" / name) << text;
    }

    void Start(const std::string& map, const std::vector<std::string>& settings = {}) {
        ServerOptions options;
        options.fast = true;
        options.port = -1;
        options.echo = false;
        options.seed = 11;
        options.maxPlayers = 8;
        server_ = std::make_unique<Server>(options);
        std::string error;
        ASSERT_TRUE(server_->Start(&error)) << error;
        for (const std::string& line : settings) server_->Console(line);
        server_->Console("map " + map);
        ASSERT_EQ(server_->MapName(), map);
    }

    Edict* Bot(int i) const {
        Edict* e = server_->EntityOfIndex(i);
        return e && !e->free && (e->v.flags & kFlFakeClient) ? e : nullptr;
    }

    // Each player's team as "status" lists it ("" outside team play).
    std::map<int, std::string> Teams() {
        server_->ClearOutput();
        server_->Console("status");
        std::map<int, std::string> teams;
        for (const std::string& line : server_->Output()) {
            int index = 0;
            if (std::sscanf(line.c_str(), "#%d", &index) != 1) continue;
            const size_t t = line.find(" team \"");
            teams[index] = t == std::string::npos ? "" : line.substr(t + 7, line.size() - t - 8);
        }
        return teams;
    }

    // Runs `seconds` of game time watching bots 1..`bots`.
    std::vector<BotFigures> Watch(const std::vector<Area>& areas, double seconds, int bots) {
        const std::map<int, std::string> teams = Teams();
        std::vector<BotFigures> f(bots + 1);
        std::vector<Vec3> last(bots + 1), first(bots + 1);
        std::vector<bool> seen(bots + 1, false), wasAlive(bots + 1, false), riding(bots + 1, false);
        // The items lying in the world (what players drop goes into weapon boxes): shown or
        // taken.
        std::map<int, bool> drawn;
        for (int n = bots + 1; n < server_->EntityCount(); ++n) {
            const Edict* e = server_->EntityOfIndex(n);
            if (!e || e->free || e->v.owner) continue;
            const char* c = e->v.className;
            if (StartsWith(c, "weapon_") || StartsWith(c, "ammo_") || StartsWith(c, "item_"))
                drawn[n] = !(e->v.effects & kEfNoDraw);
        }
        server_->ClearOutput();
        size_t worldKills = 0;
        const double end = server_->Time() + seconds;
        while (server_->Time() < end) {
            server_->RunFrame();
            const size_t worldKillsNow = server_->CountOutput("was killed by the world");
            for (int i = 1; i <= bots; ++i) {
                Edict* e = Bot(i);
                if (!e) continue;
                const EntVars& v = e->v;
                const bool alive = v.deadState == kDeadNo;
                if (alive && !seen[i]) {
                    seen[i] = true;
                    first[i] = v.origin;
                }
                if (alive && wasAlive[i] && Flat(v.origin, last[i]) < 100.0f) f[i].distance += Flat(v.origin, last[i]);
                if (alive) {
                    const int area = AreaOf(areas, v.origin);
                    if (area >= 0) f[i].areas.insert(area);
                    if (Flat(v.origin, first[i]) > 300.0f) f[i].leftSpawn = true;
                    // a climb: on the ladder, then on the floor above its top
                    if (v.moveType == kMoveFly) riding[i] = true;
                    if (riding[i] && v.moveType != kMoveFly && (v.flags & kFlOnGround)) {
                        riding[i] = false;
                        if (v.origin.z > 150.0f) ++f[i].ladderClimbs;
                    }
                }
                if (wasAlive[i] && !alive && worldKillsNow > worldKills) {
                    if (v.waterLevel >= 2)
                        ++f[i].drownings;
                    else
                        ++f[i].fallDeaths;
                }
                last[i] = v.origin;
                wasAlive[i] = alive;
            }
            worldKills = worldKillsNow;
            for (auto& [n, wasShown] : drawn) {
                const Edict* e = server_->EntityOfIndex(n);
                const bool shown = e && !e->free && !(e->v.effects & kEfNoDraw);
                if (wasShown && !shown) {
                    // the taker stands on it
                    int taker = 0;
                    for (int i = 1; i <= bots; ++i)
                        if (Bot(i) && e && Flat(Bot(i)->v.origin, e->v.origin) < 64.0f) taker = i;
                    if (taker) ++f[taker].itemsTaken;
                }
                wasShown = shown;
            }
        }
        // Log: "A<1><red>" killed "B<2><blue>" with "..."
        for (const std::string& line : server_->Output()) {
            const size_t k = line.find("\" killed \""), w = line.rfind("\" with \"");
            if (line.rfind("Log: \"", 0) != 0 || k == std::string::npos || w == std::string::npos || w < k) continue;
            const size_t killerIndex = line.rfind("><", k), victimIndex = line.rfind("><", w);
            const int killer = std::atoi(line.c_str() + line.rfind('<', killerIndex) + 1);
            const int victim = std::atoi(line.c_str() + line.rfind('<', victimIndex) + 1);
            if (killer < 1 || killer > bots) continue;
            const auto a = teams.find(killer), b = teams.find(victim);
            const bool sameTeam = a != teams.end() && b != teams.end() && !a->second.empty() && a->second == b->second;
            if (!sameTeam) ++f[killer].kills;
        }
        return f;
    }

    // The figures of the bots whose team is `team` (all of them for "").
    Figures Sum(const std::vector<BotFigures>& bots, const std::string& team = "") {
        const std::map<int, std::string> teams = Teams();
        Figures s;
        for (size_t i = 1; i < bots.size(); ++i) {
            if (!team.empty() && (!teams.count(static_cast<int>(i)) || teams.at(static_cast<int>(i)) != team)) continue;
            const BotFigures& b = bots[i];
            ++s.bots;
            s.distance += b.distance;
            s.itemsTaken += b.itemsTaken;
            s.botsLeftSpawn += b.leftSpawn ? 1 : 0;
            s.ladderClimbs += b.ladderClimbs;
            s.fallDeaths += b.fallDeaths;
            s.drownings += b.drownings;
            s.kills += b.kills;
            s.areas.insert(b.areas.begin(), b.areas.end());
        }
        return s;
    }

    static void Report(const std::string& title, const Figures& f, size_t areas) {
        const double minutes = kTenMinutes / 60.0;
        std::cout << title << ": " << f.bots << " bots, 10 game minutes: walked " << static_cast<long>(f.distance)
                  << " units (" << static_cast<long>(f.distance / f.bots / minutes) << " per bot per minute), "
                  << f.itemsTaken << " items taken, " << f.botsLeftSpawn << " left their spawn, rooms reached "
                  << f.areas.size() << "/" << areas << ", ladder climbs " << f.ladderClimbs << ", fall deaths "
                  << f.fallDeaths << ", drownings " << f.drownings << ", kills " << f.kills << " ("
                  << f.kills / minutes << " per game minute)\n";
    }

    fs::path folder_, previous_;
    std::unique_ptr<Server> server_;
};

TEST_F(SoloPlay, AloneOnTheArenaTheyRoamTakeItemsAndNeverFall) {
    Start("arena");
    server_->Console("bot add 4");
    server_->Advance(2.0);
    server_->Console("bot all dll solo.so");
    const Figures f = Sum(Watch(kArenaAreas, kTenMinutes, 4));
    Report("Solo on arena", f, kArenaAreas.size());
    EXPECT_EQ(f.botsLeftSpawn, 4);
    EXPECT_EQ(f.areas.size(), kArenaAreas.size());
    EXPECT_GE(f.itemsTaken, 20);
    EXPECT_GE(f.distance, 4 * 10 * 1000.0);
    EXPECT_EQ(f.fallDeaths, 0);
}

// With a waypoint at the foot of the ladder a bot that sees both walks to the waypoint, turns
// to the ladder and climbs it.
TEST_F(SoloPlay, AloneOnTheDepotTheyRoamTheRoomsAndClimbTheLadder) {
    WriteModFile("ladder_foot.txt", "470.000000,736.000000,2.000000,0\n");
    Start("depot");
    server_->Console("bot add 4");
    server_->Advance(2.0);
    server_->Console("bot all waypoint load ladder_foot.txt");
    server_->Console("bot all dll solo.so");
    const Figures f = Sum(Watch(kDepotAreas, kTenMinutes, 4));
    Report("Solo on depot", f, kDepotAreas.size());
    EXPECT_EQ(f.botsLeftSpawn, 4);
    EXPECT_GE(f.areas.size(), 4u);
    EXPECT_GE(f.itemsTaken, 20);
    EXPECT_GE(f.ladderClimbs, 1);
    EXPECT_EQ(f.fallDeaths, 0);
}

TEST_F(SoloPlay, FourAgainstFourPlenwickInTeamPlayBothSidesScore) {
    Start("depot", {"mp_teamplay 1", "mp_teamlist \"red;blue\""});
    server_->Console("bot add 8");
    server_->Advance(3.0);
    server_->Console("bot team red dll plenwick.so");
    server_->Console("bot team blue dll solo.so");
    const std::vector<BotFigures> bots = Watch(kDepotAreas, kTenMinutes, 8);
    const Figures plenwick = Sum(bots, "red"), solo = Sum(bots, "blue");
    Report("Plenwick (red) in team play", plenwick, kDepotAreas.size());
    Report("Solo (blue) in team play", solo, kDepotAreas.size());
    EXPECT_EQ(plenwick.bots, 4);
    EXPECT_EQ(solo.bots, 4);
    EXPECT_GE(plenwick.kills, 1);
    EXPECT_GE(solo.kills, 1);
    EXPECT_EQ(solo.fallDeaths, 0);
}

}  // namespace
