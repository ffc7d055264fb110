// Plenwick bots playing on the shipped maps: one pass checked line by line against a recorded
// file, a pack game on the larger map, and runs that repeat.
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/bot/bot.h"
#include "mindlets/plenwick/tests/plenwick_game.h"

namespace {

using namespace plenwick_test;

using test_support::ReadLines;

// "Log: "name<3><red>" killed "name<5><blue>" with "357"" without the names, which come from a
// shuffle seeded by the clock.
std::string WithoutNames(const std::string& line) {
    static const std::regex name(R"re("[^"<]*(<\d+><[^>]*>)")re");
    return std::regex_replace(line, name, "$1");
}

struct Score {
    int frags = 0, deaths = 0;
    bool operator==(const Score&) const = default;
};

// Kills and deaths by player number from the kill log lines.
std::map<int, Score> ScoresFromLog(const std::vector<std::string>& output, int* kills) {
    static const std::regex killed(R"re(^Log: ".*<(\d+)><[^>]*>" killed ".*<(\d+)><[^>]*>" with)re");
    static const std::regex alone(R"re(^Log: ".*<(\d+)><[^>]*>" (committed suicide|was killed by the world))re");
    std::map<int, Score> scores;
    *kills = 0;
    for (const std::string& line : output) {
        std::smatch m;
        if (std::regex_search(line, m, killed)) {
            ++scores[std::stoi(m[1])].frags;
            ++scores[std::stoi(m[2])].deaths;
            ++*kills;
        } else if (std::regex_search(line, m, alone)) {
            ++scores[std::stoi(m[1])].deaths;
        }
    }
    return scores;
}

class PlenwickPlay : public PlenwickGame {
protected:
    // `bots` Plenwick bots join and load the Mindlet.
    void AddPlenwickBots(int bots) {
        server_->Console("bot add " + std::to_string(bots));
        server_->Advance(0.3 * bots + 0.5);
        server_->Console("bot all dll plenwick.so");
        server_->Advance(0.5);
    }
};

// One pass of a Plenwick bot with its sensor echoes on, an Inert bot in view on the arena:
// every line of the pass (the Mindlet's signals and, before each, the answers of the sensors
// it asked) against the recorded file. TREVIK_RECORD_GOLDEN=1 writes the file instead.
TEST_F(PlenwickPlay, OnePassMatchesTheRecordedLines) {
    StartServer("arena", 11, 8);
    server_->Console("bot add 2");
    server_->Advance(1.5);
    server_->Console("bot 1 dll plenwick.so");
    server_->Console("bot 2 dll inert.so");
    server_->Console("bot 1 debug on");
    server_->Console("bot 1 autodebug on");
    server_->Advance(0.4);   // walking toward a weapon with the other bot in view

    std::vector<std::string> pass;
    SignalRecorder::Instance().Listen([&](int player, const char* text) {
        if (player == 1) pass.emplace_back(text);
    });
    const Vec3 viewBefore = Vars(1)->viewAngles;
    server_->RunFrame();
    const Vec3 viewAfter = Vars(1)->viewAngles;
    SignalRecorder::Instance().Stop();

    const fs::path golden = SourceRoot() / "mindlets" / "plenwick" / "tests" / "golden_pass.txt";
    if (std::getenv("TREVIK_RECORD_GOLDEN")) {
        std::ofstream out(golden);
        for (const std::string& line : pass) out << line << "\n";
        GTEST_SKIP() << "recorded " << pass.size() << " lines into " << golden;
    }
    EXPECT_EQ(pass, ReadLines(golden));

    // The pass goes for the weapon ("feed?"): turn rate "rotate-to-item" 1261 tenths of a degree
    // per second toward it, to the left (its "item-yaw" is negative); the pitch follows the
    // enemy: round(-2.501490 x 50) = -124, down.
    EXPECT_NEAR(viewAfter.y - viewBefore.y, 126.1 / 30.0, 1e-3);
    EXPECT_NEAR(viewAfter.x - viewBefore.x, 12.4 / 30.0, 1e-3);
}

// The chosen item is fetched only when it lies well below the eye: a floor weapon is, the
// hand grenade on a crate of the arena is not. The bot stands where the case puts it, looking
// level, its item lists scanned afresh.
TEST_F(PlenwickPlay, FloorItemsAreFetchedRaisedOnesAreNot) {
    StartServer("arena", 3, 8);
    server_->Console("bot add 1");
    server_->Advance(1.5);
    server_->Console("bot 1 dll plenwick.so");
    server_->Advance(0.5);
    const struct {
        const char* what;
        Vec3 spot;
        float yaw;
        const char* itemDistance;
        const char* feed;
    } cases[] = {
        {"the shotgun on the floor, 120 ahead and 68 below the eye", {0, -80, 36}, 270, "125", "TRUE"},
        {"the hand grenade on a crate, 156 ahead and 4 below the eye", {-100, -256, 36}, 180, "158", "FALSE"},
    };
    for (const auto& c : cases) {
        CBot* bot = static_cast<CBot*>(static_cast<CBaseEntity*>(server_->EntityOfIndex(1)->privateData));
        bot->pev->origin = c.spot;
        bot->pev->velocity = Vec3();
        bot->pev->viewAngles = Vec3(0, c.yaw, 0);
        bot->pev->angles = Vec3(0, c.yaw, 0);
        bot->m_flNextItemScan = 0.0f;
        std::map<std::string, std::string> signals;
        SignalRecorder::Instance().Listen([&](int player, const char* text) {
            const std::string line = text;
            if (player == 1) signals.emplace(line.substr(0, line.find(' ')), line.substr(line.find(' ') + 1));
        });
        server_->RunFrame();
        SignalRecorder::Instance().Stop();
        EXPECT_EQ(signals["see-weapon?"], "TRUE") << c.what;
        EXPECT_EQ(signals["first-valid-index"], "0") << c.what;
        EXPECT_EQ(signals["item-distance"], c.itemDistance) << c.what;
        EXPECT_EQ(signals["stuck?"], "FALSE") << c.what;
        EXPECT_EQ(signals["feed?"], c.feed) << c.what;
    }
}

// The shipped server run twice with one script and one seed, a second apart, the second time
// with pauses before and between the script's lines: the same kills of the same player numbers
// and the same scores.
TEST(PlenwickServer, TheSameScriptAndSeedGiveTheSameGame) {
    auto run = [](const char* pause) {
        std::string script;
        for (const char* line : {"bot add 8", "advance 3", "bot all dll plenwick.so", "advance 60", "status", "quit"})
            script += std::string(pause) + "printf '" + line + "\\n'; ";
        const std::string command = "cd '" + StagedGame().string() + "' && { " + script +
                                    "} | ./trevik-server --fast --no-listen --seed 4 +maxplayers 8 "
                                    "+mp_teamplay 1 +mp_teamlist red\\;blue +map depot 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        std::string game;
        if (!pipe) return game;
        static const std::regex scoreLine(R"re(^#\s*(\d+) ".*" (bot .*)$)re");
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, pipe)) {
            std::string line = buffer;
            if (!line.empty() && line.back() == '\n') line.pop_back();
            std::smatch m;
            if (line.rfind("Log: ", 0) == 0)
                game += WithoutNames(line) + "\n";
            else if (std::regex_search(line, m, scoreLine))
                game += "#" + m[1].str() + " " + m[2].str() + "\n";
        }
        ::pclose(pipe);
        return game;
    };
    const std::string first = run("");
    for (const std::time_t started = std::time(nullptr); std::time(nullptr) == started;) ::usleep(20000);
    const std::string second = run("sleep 0.05; ");
    EXPECT_NE(first.find("Log: "), std::string::npos) << first;
    EXPECT_NE(first.find("#8 bot"), std::string::npos) << first;
    EXPECT_EQ(first, second);
}

// What a pack game shows: per bot, the passes with its leader present and with followers of
// its own (the board's rows at work), the distance it got from where each life began.
struct PackRecord {
    std::map<int, int> followingPasses, leadingPasses, seeEnemyPasses;
    std::map<int, double> farthestFromSpawn;
};

// Eight Plenwick bots, two teams, ten game minutes on the depot (three in the slow sanitizer
// build).
TEST_F(PlenwickPlay, EightBotsHuntInPacksOnTheDepot) {
    constexpr int kBots = 8;
#ifdef TREVIK_SANITIZED_BUILD
    constexpr double kMinutes = 3.0;
#else
    constexpr double kMinutes = 10.0;
#endif
    StartServer("depot", 5, kBots, "red;blue");
    AddPlenwickBots(kBots);

    PackRecord record;
    SignalRecorder::Instance().Listen([&](int player, const char* text) {
        if (std::strcmp(text, "leader-exists? TRUE") == 0) ++record.followingPasses[player];
        else if (std::strcmp(text, "is-leader? TRUE") == 0) ++record.leadingPasses[player];
        else if (std::strcmp(text, "see-enemy? TRUE") == 0) ++record.seeEnemyPasses[player];
    });
    std::map<int, Vec3> spawn;
    std::map<int, bool> alive;
    server_->ClearOutput();
    for (double t = 0; t < kMinutes * 60.0; t += 0.25) {
        server_->Advance(0.25);
        for (int i = 1; i <= kBots; ++i) {
            const EntVars* v = Vars(i);
            if (!v) continue;
            const bool living = v->deadState == kDeadNo && v->health > 0.0f;
            if (living && !alive[i]) spawn[i] = v->origin;
            alive[i] = living;
            if (living) {
                const Vec3 d = v->origin - spawn[i];
                record.farthestFromSpawn[i] = std::max(record.farthestFromSpawn[i], static_cast<double>(d.Length()));
            }
        }
    }
    SignalRecorder::Instance().Stop();

    int kills = 0;
    const std::map<int, Score> scores = ScoresFromLog(server_->Output(), &kills);
    const double killsPerMinute = kills / kMinutes;
    std::printf("kills per game minute: %.1f (%d kills in %.0f minutes)\n", killsPerMinute, kills, kMinutes);
    RecordProperty("kills_per_game_minute", std::to_string(killsPerMinute));
    int followers = 0, leaders = 0;
    for (int i = 1; i <= kBots; ++i) {
        std::printf("bot %d: frags %d deaths %d, farthest from spawn %.0f, following %d passes, leading %d, "
                    "enemy in view %d\n",
                    i, scores.count(i) ? scores.at(i).frags : 0, scores.count(i) ? scores.at(i).deaths : 0,
                    record.farthestFromSpawn[i], record.followingPasses[i], record.leadingPasses[i],
                    record.seeEnemyPasses[i]);
        EXPECT_GT(record.farthestFromSpawn[i], 300.0) << "bot " << i << " never left its spawn area";
        followers += record.followingPasses[i] > 0;
        leaders += record.leadingPasses[i] > 0;
    }
    EXPECT_GE(followers, 2) << "followers with their leader present";
    EXPECT_GE(leaders, 2) << "bots that others follow";
    EXPECT_GE(killsPerMinute, 2.0);
}

// A run reduced to what must repeat: every signal line of every bot (as a digest per player
// number) and the kills and deaths by player number.
struct RunDigest {
    std::map<int, std::uint64_t> signals;
    std::map<int, long> lines;
    std::vector<std::string> killLog;
    std::string Text() const {
        std::ostringstream out;
        for (const auto& [player, digest] : signals) out << player << " " << lines.at(player) << " " << digest << "\n";
        for (const std::string& line : killLog) out << line << "\n";
        return out.str();
    }
};

// Two runs of one script with one seed, each in a process of its own (the game library keeps
// static data from run to run): the same lines and the same game.
TEST_F(PlenwickPlay, RunsWithTheSameSeedRepeat) {
    auto run = [this]() {
        RunDigest digest;
        StartServer("depot", 9, 8, "red;blue");
        SignalRecorder::Instance().Listen([&](int player, const char* text) {
            std::uint64_t& h = digest.signals.try_emplace(player, 1469598103934665603ull).first->second;
            for (const char* c = text; *c; ++c) h = (h ^ static_cast<unsigned char>(*c)) * 1099511628211ull;
            h = (h ^ '\n') * 1099511628211ull;
            ++digest.lines[player];
        });
        AddPlenwickBots(8);
        server_->Advance(60.0);
        SignalRecorder::Instance().Stop();
        for (const std::string& line : server_->Output())
            if (line.rfind("Log: ", 0) == 0) digest.killLog.push_back(WithoutNames(line));
        return digest.Text();
    };
    auto inChild = [&]() {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) return std::string("no pipe");
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeEnds[0]);
            const std::string text = run();
            const char* data = text.data();
            size_t left = text.size();
            while (left > 0) {
                const ssize_t n = ::write(pipeEnds[1], data, left);
                if (n <= 0) break;
                data += n;
                left -= static_cast<size_t>(n);
            }
            ::_exit(0);
        }
        ::close(pipeEnds[1]);
        std::string text;
        char chunk[4096];
        for (ssize_t n; (n = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<size_t>(n));
        ::close(pipeEnds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        return text;
    };
    const std::string first = inChild();
    // The bot names are shuffled from the calendar's seconds: the second run gets other names.
    for (const std::time_t started = std::time(nullptr); std::time(nullptr) == started;) ::usleep(20000);
    const std::string second = inChild();
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first.find("Log: "), std::string::npos) << "the runs should hold kills";
    EXPECT_EQ(first, second);
}

}  // namespace
