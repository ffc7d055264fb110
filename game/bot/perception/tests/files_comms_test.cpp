// Waypoint files read and written through the bot's orders in the real server, and the comms
// blackboard through the sensor exports.
#include <climits>
#include <fstream>
#include <optional>
#include <sstream>

#include "game/bot/perception/tests/perception_fixture.h"

namespace perception_test {
namespace {

// Runs waypoint load, delete and export orders against a running server and checks what they leave
// in the bots' slots, on disk and in the answers, then checks the number tables bots share through
// the BOTEXP_Comms calls. The waypoint tests write a text file into the mod folder, give an order
// from the console or a player, and compare live slots or file text with exact expected values.
// The comms test has no files: Current picks the bot the exports act for, so it must come before
// the calls it governs.
class WaypointFileOrders : public PerceptionServer {
protected:
    // The temporary stream closes at the end of the statement, so the text is on disk before an
    // order reads it. Binary mode keeps CR-LF and a missing last line end just as the case spells
    // them.
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(ModFile(name), std::ios::binary) << text;
    }
    // A missing file reads as an empty string, the same as an empty file, so tests that need to
    // tell them apart ask fs::exists.
    std::string Read(const std::string& name) const {
        std::ifstream in(ModFile(name), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Positions are compared exactly, which works because the fractions used, such as 10.5 and
    // 36.03125 (36 + 1/32), have exact float values.
    struct Loaded {
        Vec3 at;
        int value;
        bool operator==(const Loaded& o) const { return at == o.at && value == o.value; }
    };
    // m_iWaypointCount counts slots, deleted ones included, so those are skipped here. The result
    // keeps slot order, which lets a test see which slot a waypoint went into.
    static std::vector<Loaded> LiveWaypoints(const CBot* bot) {
        std::vector<Loaded> out;
        for (int i = 0; i < bot->m_iWaypointCount; ++i)
            if (!bot->m_rgWaypoints[i].bDeleted) out.push_back({bot->m_rgWaypoints[i].vecOrigin, bot->m_rgWaypoints[i].iValue});
        return out;
    }
};

// Reading stops at the first line that is not three finite numbers and an int.
TEST_F(WaypointFileOrders, ALoadReadsLinesUntilOneIsNoWaypoint) {
    Start("arena", 1);
    const struct {
        const char* what;
        std::string text;
        std::vector<Loaded> loaded;
    } cases[] = {
        {"one line", "10.5,20,30,7\n", {{{10.5f, 20, 30}, 7}}},
        {"no line end at the end", "10.5,20,30,7", {{{10.5f, 20, 30}, 7}}},
        {"empty", "", {}},
        {"a second line that is text", "1,2,3,4\nabc\n5,6,7,8\n", {{{1, 2, 3}, 4}}},
        {"CR-LF", "1,2,3,4\r\n5,6,7,8\r\n", {{{1, 2, 3}, 4}, {{5, 6, 7}, 8}}},
        {"an empty line", "1,2,3,4\n\n5,6,7,8\n", {{{1, 2, 3}, 4}}},
        {"nan", "1,2,3,4\nnan,6,7,8\n5,6,7,8\n", {{{1, 2, 3}, 4}}},
        {"inf", "inf,2,3,4\n", {}},
        {"a value beyond int", "1,2,3,4\n1,2,3,99999999999\n", {{{1, 2, 3}, 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write("route.txt", c.text);
        Order("bot 1 waypoint load route.txt");
        EXPECT_EQ(LiveWaypoints(Bot(1)), c.loaded);
        // A loaded waypoint must also be drawn: one blue beam at its position.
        for (const Loaded& w : c.loaded) EXPECT_EQ(BeamsAt(w.at, kBlue), 1);
        // A load adds to what the bot already has, and several cases load the same 1,2,3 waypoint,
        // so a new server keeps one case's slots and beams out of the next.
        Stop();
        Start("arena", 1);
    }
}

TEST_F(WaypointFileOrders, LoadedWaypointsFillDeletedSlotsFirstAndExportWritesTheLiveOnes) {
    Start("arena", 2);
    LocalClient* ada = server_->ConnectLocal("Ada");
    ASSERT_NE(ada, nullptr);
    Write("first.txt", "100,100,0,1\n200,200,0,2\n300,300,0,3\n");
    Write("second.txt", "10.5,20,30,7\n-64.5,36.03125,0,-9\n");
    Order("bot 1 waypoint load first.txt");
    // Ada stands over the second waypoint, so her delete order takes that one and leaves slot 1
    // free between two live slots.
    Place(PlayerOf(ada), Vec3(200, 200, 36));
    ada->Command("bot 1 waypoint delete");
    Frames(2);
    Order("bot 1 waypoint load second.txt");
    CBot* bot = Bot(1);
    // Three slots from the first file plus one new: the first line of second.txt reuses slot 1 and
    // its second line opens slot 3. Without reuse the count would be 5.
    EXPECT_EQ(bot->m_iWaypointCount, 4);
    EXPECT_EQ(LiveWaypoints(bot), (std::vector<Loaded>{{{100, 100, 0}, 1}, {{10.5f, 20, 30}, 7},
                                                       {{300, 300, 0}, 3}, {{-64.5f, 36.03125f, 0}, -9}}));
    Order("bot 1 waypoint export out.txt");
    // Export follows slot order with six decimals, enough to write 36.03125 in full as 36.031250,
    // so loading the text again loses nothing.
    EXPECT_EQ(Read("out.txt"),
              "100.000000,100.000000,0.000000,1\n10.500000,20.000000,30.000000,7\n"
              "300.000000,300.000000,0.000000,3\n-64.500000,36.031250,0.000000,-9\n");
    // read back by another bot: the same positions and values
    Order("bot 2 waypoint load out.txt");
    EXPECT_EQ(LiveWaypoints(Bot(2)), LiveWaypoints(bot));
    // an export replaces the file, and leaves nothing beside it
    Order("bot 2 waypoint export first.txt");
    EXPECT_EQ(Read("first.txt"), Read("out.txt"));
    for (const auto& entry : fs::directory_iterator(folder_.Path() / "Trevik"))
        EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
}

// Any player may name the file: only a plain name in the top of the mod folder is read, and
// no file the server runs on is written. Refused names are answered like missing files.
TEST_F(WaypointFileOrders, RefusedNamesAreAnsweredLikeMissingFilesAndChangeNothing) {
    Start("arena", 1);
    Write("route.txt", "1,2,3,4\n");
    // A real file beside the mod folder: a load that followed the path out would find a waypoint
    // there, and the count below would no longer be 0.
    fs::create_directories(folder_.Path() / "outside");
    std::ofstream(folder_.Path() / "outside" / "route.txt", std::ios::binary) << "5,6,7,8\n";
    // The flags choose which orders are tried. missing.txt is only loaded, since exporting to an
    // unused plain name is allowed, as out.txt shows in the test above.
    const struct {
        const char* name;
        bool load, exportToo;
    } cases[] = {
        {"../outside/route.txt", true, true},
        {"maps/../route.txt", true, true},
        {"..\\outside\\route.txt", true, true},
        {".route.txt", true, true},
        {"missing.txt", true, false},
        {"maps", true, true},   // a folder
        {"mapcycle.txt", false, true},
        {"bot_names.txt", false, true},
        {"skill.cfg", false, true},
        {"server.cfg", false, true},
        {"tournament.txt", false, true},
        {"tournament.html", false, true},   // the tournament's reports
        {"bot_tourney_final.txt", false, true},
        {"mine.cfg", false, true},
        {"arena.map", false, true},
        {"Trevik.so", false, true},
    };
    const std::string cycle = Read("mapcycle.txt");
    // The reports get known text first, so that an export writing over them would show in the
    // comparison at the end.
    Write("tournament.html", "<html>the last tournament</html>");
    Write("bot_tourney_final.txt", "team1name = red\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.load) {
            // Load and export give the same answer for one name, so old output is cleared, or the
            // load's line could pass for the export's.
            server_->ClearOutput();
            Order(std::string("bot 1 waypoint load ") + c.name);
            EXPECT_TRUE(Printed(std::string("Can't open the file ") + c.name));
            EXPECT_EQ(Bot(1)->m_iWaypointCount, 0);
        }
        if (c.exportToo) {
            server_->ClearOutput();
            Order(std::string("bot 1 waypoint export ") + c.name);
            EXPECT_TRUE(Printed(std::string("Can't open the file ") + c.name));
        }
    }
    EXPECT_EQ(Read("mapcycle.txt"), cycle);
    EXPECT_EQ(Read("tournament.html"), "<html>the last tournament</html>");
    EXPECT_EQ(Read("bot_tourney_final.txt"), "team1name = red\n");
    EXPECT_FALSE(fs::exists(ModFile("mine.cfg")));
    EXPECT_FALSE(fs::exists(ModFile("Trevik.so")));
    EXPECT_TRUE(fs::is_directory(ModFile("maps")));
    EXPECT_EQ(Read("../outside/route.txt"), "5,6,7,8\n");
}

// An export that cannot be written leaves the file it would replace as it was.
TEST_F(WaypointFileOrders, AFailedExportLeavesTheOldFile) {
    Start("arena", 1);
    Write("route.txt", "1,2,3,4\n");
    Order("bot 1 waypoint load route.txt");
    // A folder already holding that name cannot be opened as a file for writing, which makes the
    // export fail before the old file is replaced.
    fs::create_directory(ModFile(".route.txt.part"));   // where the new text would go first
    server_->ClearOutput();
    Order("bot 1 waypoint export route.txt");
    EXPECT_TRUE(Printed("Can't open the file route.txt"));
    // A successful export would have written 1.000000,2.000000,3.000000,4, so the short form
    // proves that the file was not rewritten with equal values.
    EXPECT_EQ(Read("route.txt"), "1,2,3,4\n");
}

// Each answer is a whole line; a player's order is answered to every player as well, the
// console's on the server's output only.
TEST_F(WaypointFileOrders, AnswersAreLinesAndReachThePlayersWhenAPlayerAsked) {
    Start("arena", 1);
    LocalClient* ada = server_->ConnectLocal("Ada");
    ASSERT_NE(ada, nullptr);
    Write("route.txt", "1,2,3,4\n");
    // Gives the bot a waypoint to export: its line takes 29 bytes with the line end, too long for
    // the limit of 4 set below.
    Order("bot 1 waypoint load route.txt");
    const struct {
        bool byAda;
        const char* order;
        const char* answer;
        bool diskFull;
    } cases[] = {
        {false, "bot 1 waypoint load nosuchfile", "Can't open the file nosuchfile", false},
        {true, "bot 1 waypoint load nosuchfile", "Can't open the file nosuchfile", false},
        {true, "bot 1 waypoint export mine.cfg", "Can't open the file mine.cfg", false},
        {false, "bot 1 waypoint export route.txt", "Can't write the file route.txt", true},
        {true, "bot 1 waypoint export route.txt", "Can't write the file route.txt", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.byAda ? "Ada: " : "console: ") + c.order);
        server_->ClearOutput();
        ada->ClearReceived();
        {
            // The limit lasts only for this block. Frames runs inside it so that a player's order
            // is carried out while the limit still holds, and it is lifted before the output is
            // examined.
            std::optional<test_support::FileSizeLimit> full;
            if (c.diskFull) full.emplace(4);
            if (c.byAda)
                ada->Command(c.order);
            else
                server_->Console(c.order);
            Frames(2);
        }
        // A marker after the answer: had the answer lacked its line end, "next" would be joined to
        // it instead of standing as a line of its own.
        server_->Console("echo next");
        EXPECT_EQ(server_->Output(), (std::vector<std::string>{c.answer, "next"}));
        std::vector<std::string> texts;
        for (const auto& m : ada->MessagesNamed("TextMsg")) texts.push_back(m.Text(1));
        // The player's copy carries its own line end; after a console order Ada must have received
        // no text at all.
        EXPECT_EQ(texts, c.byAda ? std::vector<std::string>{std::string(c.answer) + "\n"} : std::vector<std::string>{});
    }
    EXPECT_EQ(Read("route.txt"), "1,2,3,4\n");
}

class Comms : public PerceptionServer {};

// A bot writes its own column; every bot reads every column. Integers pass through a float.
TEST_F(Comms, BotsShareNumbersByPlayerAndSlot) {
    Start("arena", 3);
    // slot 8 is written by no other test
    Current(2);
    // Player 4 has no bot here, yet its column reads as zero like the unwritten cells of the
    // others.
    for (int player : {1, 2, 3, 4}) {
        EXPECT_EQ(BOTEXP_CommsGetInt(player, 8), 0);
        EXPECT_EQ(BOTEXP_CommsGetFloat(player, 8), 0.0f);
        EXPECT_EQ(BOTEXP_CommsGetBool(player, 8), 0);
    }
    Current(3);
    // The setters take no player: the value lands in the column of the current bot, here 3, while
    // the getters name the column to read.
    BOTEXP_CommsSetInt(2, 77);
    BOTEXP_CommsSetBool(0, 1);
    BOTEXP_CommsSetFloat(0, 0.5f);
    Current(1);
    EXPECT_EQ(BOTEXP_CommsGetInt(3, 2), 77);
    EXPECT_EQ(BOTEXP_CommsGetInt(1, 2), 0);
    EXPECT_EQ(BOTEXP_CommsGetBool(3, 0), 1);
    EXPECT_EQ(BOTEXP_CommsGetFloat(3, 0), 0.5f);
    EXPECT_EQ(BOTEXP_CommsGetInt(3, 0), 0);   // three tables
    BOTEXP_CommsSetBool(0, 0);
    EXPECT_EQ(BOTEXP_CommsGetBool(1, 0), 0);

    // A float holds whole numbers exactly up to 2^24 = 16777216. One more, 16777217, lies halfway
    // between two floats and rounds to the even one, 16777216, while 16777215 comes back
    // unchanged. INT_MIN is -2^31, a power of two, and so is exact.
    const struct {
        int value, read;
    } ints[] = {
        {16777217, 16777216}, {-16777217, -16777216}, {16777215, 16777215},
        {INT_MAX, INT_MAX},   // 2^31 as a float: kept inside int
        {INT_MIN, INT_MIN},   {-7, -7},
    };
    for (const auto& c : ints) {
        BOTEXP_CommsSetInt(5, c.value);
        EXPECT_EQ(BOTEXP_CommsGetInt(1, 5), c.read) << c.value;
    }

    // slots outside 0..9 and players outside 0..31 name no cell
    for (int slot : {-1, 10, INT_MAX}) {
        // The writes must be dropped: had a bad slot been stored anywhere the getters look, the
        // reads below would give 5 or 1 instead of 0.
        BOTEXP_CommsSetInt(slot, 5);
        BOTEXP_CommsSetFloat(slot, 5.0f);
        BOTEXP_CommsSetBool(slot, 1);
        EXPECT_EQ(BOTEXP_CommsGetInt(1, slot), 0) << slot;
        EXPECT_EQ(BOTEXP_CommsGetFloat(1, slot), 0.0f) << slot;
        EXPECT_EQ(BOTEXP_CommsGetBool(1, slot), 0) << slot;
    }
    // Slots 2 and 0 are valid, so the player number alone is out of range.
    for (int player : {-1, 32, INT_MIN}) {
        EXPECT_EQ(BOTEXP_CommsGetInt(player, 2), 0) << player;
        EXPECT_EQ(BOTEXP_CommsGetFloat(player, 0), 0.0f) << player;
    }

    // a bot that has left is still read
    Order("bot remove 3");
    Frames(2);
    // The bot must really be gone, or the reads below would prove nothing about columns outliving
    // their writer.
    ASSERT_EQ(Bot(3), nullptr);
    Current(1);
    EXPECT_EQ(BOTEXP_CommsGetInt(3, 2), 77);
    Current(2);
    EXPECT_EQ(BOTEXP_CommsGetInt(3, 2), 77);
}

}  // namespace
}  // namespace perception_test
