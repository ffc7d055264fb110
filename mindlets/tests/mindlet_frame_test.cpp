// The Mindlet frame through real libraries: inert.so and a printing test Mindlet, loaded with
// the platform loader from a folder whose Trevik/dlls/Trevik.so is a fake game library that
// the process has loaded, as a server has its game.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mindlets/tests/fake_answers.h"
#include "mindlets/tests/game_folder.h"
#include "mindlets/tests/mindlet_handle.h"

namespace {

// Loads real Mindlet libraries into the test process and checks how they hand out slots, print
// signals, answer getters and bind the game library. GameFolderTest makes a temporary folder the
// working directory and stages the fake game in it, which is why a relative path is enough to find
// the game here. A Mindlet binds to a game that is already loaded, so StageGame comes before Load,
// and a check that the game is unloaded has to drop both the Mindlet's and the fixture's
// references first. Slots and signal lines belong to the loaded modules and are shared by whoever
// loads them.
constexpr char kRelativeGamePath[] = "Trevik/dlls/Trevik.so";

// Reads the signal lines the fake game library has recorded.
class SignalLog {
public:
    // Loading the path again reaches the module the game is already loaded as, so the lines read
    // here are those the Mindlet sent. The game has to be staged first, as Take calls the bound
    // functions directly.
    explicit SignalLog(const std::string& gamePath) : library_(trevik::os::LoadLibrary(gamePath)) {
        count_ = reinterpret_cast<int (*)()>(trevik::os::FindSymbol(library_, "FakeGame_SignalCount"));
        line_ = reinterpret_cast<const char* (*)(int)>(
            trevik::os::FindSymbol(library_, "FakeGame_Signal"));
        clear_ = reinterpret_cast<void (*)()>(
            trevik::os::FindSymbol(library_, "FakeGame_ClearSignals"));
    }
    ~SignalLog() { trevik::os::FreeLibrary(library_); }

    // The lines recorded since the last call.
    std::vector<std::string> Take() {
        std::vector<std::string> lines;
        // Copied before the clear, which destroys the strings behind these pointers.
        for (int i = 0; i < count_(); ++i) lines.emplace_back(line_(i));
        clear_();
        return lines;
    }

private:
    trevik::os::LibraryHandle library_;
    int (*count_)() = nullptr;
    const char* (*line_)(int) = nullptr;
    void (*clear_)() = nullptr;
};

// Gives the digits a signal line carries for a float; snprintf cuts the text at 63 characters.
std::string Formatted(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Text without a final newline still yields its last line, and empty text yields no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The whole line has to match. The message expected of inert is the beginning of the printer's
// longer one, so a search for a part would accept the wrong message.
bool HasLine(const std::string& text, const std::string& wanted) {
    for (const std::string& line : Lines(text))
        if (line == wanted) return true;
    return false;
}

class MindletFrame : public GameFolderTest {};

TEST_F(MindletFrame, InertHandsOutTheLowestFreeSlotUntilTheTableIsFull) {
    StageGame();
    BoundMindlet inert;
    ASSERT_TRUE(inert.Load(Mindlet("inert")));
    ASSERT_TRUE(inert.HasAllExports());
    // The turning flag is not one of the fourteen exports that HasAllExports looks for, and inert
    // does without it.
    EXPECT_EQ(trevik::os::FindSymbol(inert.library, MINDLET_TURNING_FLAG_NAME), nullptr);

    // Slots 0 to 31 fill the table; the 33rd request gets -1 instead of a slot.
    for (int expected = 0; expected < 32; ++expected) EXPECT_EQ(inert.Create(), expected);
    EXPECT_EQ(inert.Create(), -1);

    inert.Remove(5);
    EXPECT_EQ(inert.Create(), 5);
    // Slot 20 is freed before slot 3, yet 3 is handed out first: the lowest number counts, not the
    // order of freeing.
    inert.Remove(20);
    inert.Remove(3);
    EXPECT_EQ(inert.Create(), 3);
    EXPECT_EQ(inert.Create(), 20);
    EXPECT_EQ(inert.Create(), -1);

    // Slots that name nothing change nothing.
    inert.Remove(32);
    inert.Remove(-1);
    inert.Think(-1, 1000);
    inert.Think(32, 1000);
    // The table was full before, so -1 here shows that the two removals outside the range freed
    // nothing.
    EXPECT_EQ(inert.Create(), -1);

    for (int slot = 0; slot < 32; ++slot) inert.Remove(slot);
    EXPECT_EQ(inert.Create(), 0);
    inert.Remove(0);
    inert.Release();
}

TEST_F(MindletFrame, InertKeepsEveryOutputAtZero) {
    StageGame();
    BoundMindlet inert;
    ASSERT_TRUE(inert.Load(Mindlet("inert")));
    int slot = inert.Create();
    ASSERT_EQ(slot, 0);
    // The getters sit side by side in the export list, from rotate to use, so one index loop
    // reaches all eleven.
    for (int index = kMindletGetRotate; index <= kMindletGetUse; ++index)
        EXPECT_EQ(inert.Get(index, slot), 0) << kMindletExportNames[index] << " before a think";
    for (int now : {0, 500, 800, 100000}) {
        inert.Think(slot, now);
        for (int index = kMindletGetRotate; index <= kMindletGetUse; ++index)
            EXPECT_EQ(inert.Get(index, slot), 0) << kMindletExportNames[index] << " at " << now;
    }
    inert.Remove(slot);
    inert.Release();
}

TEST_F(MindletFrame, PrintOperationsAndSensorsReachTheDebugSignalExport) {
    std::string game = StageGame();
    BoundMindlet printer;
    ASSERT_TRUE(printer.Load(TestLib("mindlet_frame_printer")));
    SignalLog signals(game);
    int slot = printer.Create();
    ASSERT_EQ(slot, 0);

    // The lines are compared in this order. Sensor values come from the formulas the fake game
    // itself uses: for the ahead line the arguments add up to 277.5 and the integer answer drops
    // the half, so a sensor at index 0 would give 100 + 277.5, printed as 377.
    const std::vector<std::string> rest = {
        "nearest-teammate -1",
        "speed 2.500000",
        "teammate-exists? TRUE",
        "enemy-exists? FALSE",
        "bot-yaw " + Formatted("%f", FakeFloatAnswer("BOTEXP_GetYaw", 0)),
        "ahead " + std::to_string(FakeIntAnswer("BOTEXP_GetVisionDistance", -22.5 + 300)),
        "moving? TRUE",
        "own-number " + std::to_string(FakeIntAnswer("BOTEXP_PlayerNum", 0)),
        std::string(255, 'a'),  // a 300-character name: the line is cut to 255
    };
    // The first pass keeps the constructor's delta; later ones measure it.
    const struct { int now; int delta; } passes[] = {{1000, 100}, {1100, 100}, {1350, 250}};
    // The delta is the time since the previous think. 1100 - 1000 is 100, the same as the starting
    // value, so it takes 1350 - 1100 = 250 to show that it is really measured.
    for (const auto& pass : passes) {
        printer.Think(slot, pass.now);
        std::vector<std::string> expected = {"delta-time " + std::to_string(pass.delta)};
        expected.insert(expected.end(), rest.begin(), rest.end());
        // Take empties the record, so a line too many or too few shows up in the pass that caused
        // it.
        EXPECT_EQ(signals.Take(), expected) << "think at " << pass.now;
    }
    printer.Remove(slot);
    printer.Release();
}

TEST_F(MindletFrame, EachGetterReadsItsOwnOutputAndOnlyForATakenSlot) {
    StageGame();
    BoundMindlet printer;
    ASSERT_TRUE(printer.Load(TestLib("mindlet_frame_printer")));
    int slot = printer.Create();
    ASSERT_EQ(slot, 0);
    printer.Think(slot, 1000);

    const struct { int index; int value; } outputs[] = {
        {kMindletGetRotate, -900}, {kMindletGetTranslate, -2}, {kMindletGetStrafe, 1},
        {kMindletGetPitch, 300},   {kMindletGetShoot, 1},      {kMindletGetJump, 1},
        {kMindletGetDuck, 0},      {kMindletGetSecondShoot, 1}, {kMindletGetWeapon, 7},
        {kMindletGetReload, 0},    {kMindletGetUse, 1},
    };
    for (const auto& output : outputs) {
        EXPECT_EQ(printer.Get(output.index, slot), output.value) << kMindletExportNames[output.index];
        // -1 and 32 lie outside the table, while 1, 7 and 31 are slots nobody has taken; both
        // kinds have to answer 0.
        for (int other : {-1, 1, 7, 31, 32})
            EXPECT_EQ(printer.Get(output.index, other), 0)
                << kMindletExportNames[output.index] << " of slot " << other;
    }
    printer.Remove(slot);
    // The weapon was 7 a moment ago, so 0 shows that a freed slot is no longer read.
    EXPECT_EQ(printer.Get(kMindletGetWeapon, slot), 0) << "after RemoveMindlet";
    printer.Release();
}

TEST_F(MindletFrame, TwoLoadsShareOneModuleAndItsTable) {
    StageGame();
    BoundMindlet first, second;
    ASSERT_TRUE(first.Load(Mindlet("inert")));
    ASSERT_TRUE(second.Load(Mindlet("inert")));
    // The loader hands back the same handle for a file that is already loaded, so both users share
    // one set of static data.
    EXPECT_EQ(first.library, second.library);
    EXPECT_EQ(first.exports[kMindletCreate], second.exports[kMindletCreate]);
    int a = first.Create();
    int b = second.Create();
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);

    // One bot unloads; the other keeps its module and its slot.
    first.Remove(a);
    first.Release();
    EXPECT_TRUE(IsMapped(Mindlet("inert")));
    second.Think(b, 100);
    // Slot 0 was given back through first, and the shared table offers it to second while b keeps
    // slot 1.
    EXPECT_EQ(second.Create(), 0);
    second.Remove(0);
    second.Remove(b);
    second.Release();
}

TEST_F(MindletFrame, TheLastReleaseUnloadsAndAReloadStartsWithAnEmptyTable) {
    StageGame();
    const std::string path = Mindlet("inert");
    // A load left over from elsewhere in the process would spoil the unload checks further down.
    ASSERT_FALSE(IsMapped(path));
    BoundMindlet inert;
    ASSERT_TRUE(inert.Load(path));
    // With the fixture's own reference gone, the Mindlet's is the one that keeps the game mapped.
    ReleaseGame();
    EXPECT_TRUE(IsMapped(kRelativeGamePath)) << "the Mindlet holds the game library";
    EXPECT_EQ(inert.Create(), 0);
    EXPECT_EQ(inert.Create(), 1);
    EXPECT_EQ(inert.Create(), 2);
    inert.Release();  // as if the host forgot to remove its instances
    EXPECT_FALSE(IsMapped(path));
    EXPECT_FALSE(IsMapped(kRelativeGamePath)) << "the game library reference went with it";

    // The game is no longer mapped at this point, so copying over its file cannot disturb running
    // code.
    StageGame();
    ASSERT_TRUE(inert.Load(path));
    // Three slots were still taken at the unload, so 0 instead of 3 shows a new table.
    EXPECT_EQ(inert.Create(), 0);
    inert.Remove(0);
    inert.Release();
    EXPECT_FALSE(IsMapped(path));
}

// A Mindlet needs the exports it binds and no others: without BOTEXP_PlayerNum inert still loads,
// while the printer does not.
struct BindingCase {
    const char* label;
    const char* game;      // fake game library staged as Trevik.so
    const char* mindlet;   // "inert" or the printer, which binds all 46 exports
    bool loads;
};

class MindletBinding : public GameFolderTest, public ::testing::WithParamInterface<BindingCase> {};

TEST_P(MindletBinding, LoadsOnlyWhenEveryExportItBindsIsThere) {
    const BindingCase& c = GetParam();
    StageGame(c.game);
    std::string path = std::string(c.mindlet) == "inert" ? Mindlet("inert") : TestLib(c.mindlet);
    // The trouble box is looked for on stderr, so the output is captured around the load alone.
    testing::internal::CaptureStderr();
    BoundMindlet mindlet;
    bool loaded = mindlet.Load(path);
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(loaded, c.loads);
    EXPECT_EQ(errors.find("[DLL Trouble]"), std::string::npos) << "a missing export shows no box";
    if (loaded) {
        EXPECT_EQ(mindlet.Create(), 0);
        mindlet.Remove(0);
    }
    // Also fits a failed load, when the handle is null and nothing is freed.
    mindlet.Release();
    EXPECT_FALSE(IsMapped(path));
    ReleaseGame();
    EXPECT_FALSE(IsMapped(kRelativeGamePath)) << "a failed binding keeps no reference";
}

// The labels become part of the test names, so they have to be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, MindletBinding,
    ::testing::Values(
        BindingCase{"InertOnAFullGame", "fake_game_sensors", "inert", true},
        BindingCase{"PrinterOnAFullGame", "fake_game_sensors", "mindlet_frame_printer", true},
        BindingCase{"InertWithoutPitchToItem", "fake_game_sensors_without_BOTEXP_PitchToItem",
                    "inert", false},
        BindingCase{"PrinterWithoutPitchToItem", "fake_game_sensors_without_BOTEXP_PitchToItem",
                    "mindlet_frame_printer", false},
        BindingCase{"InertWithoutGetPossessesGun",
                    "fake_game_sensors_without_BOTEXP_GetPossessesGun", "inert", false},
        BindingCase{"InertWithoutPlayerNum", "fake_game_sensors_without_BOTEXP_PlayerNum", "inert",
                    true},
        BindingCase{"PrinterWithoutPlayerNum", "fake_game_sensors_without_BOTEXP_PlayerNum",
                    "mindlet_frame_printer", false}),
    [](const auto& info) { return std::string(info.param.label); });

// The box text is what follows the [DLL Trouble] mark, up to the end of the line.
struct MissingGameCase {
    const char* label;
    const char* mindlet;
    const char* box;
    bool gameOnDisk;   // Trevik/dlls/Trevik.so is there, but the process has not loaded it
};

class MindletWithoutGame : public GameFolderTest,
                           public ::testing::WithParamInterface<MissingGameCase> {};

TEST_P(MindletWithoutGame, RefusesToLoadAndShowsTheBox) {
    const MissingGameCase& c = GetParam();
    // With load false the file is on disk but not in the process. A Mindlet that opened the game
    // by its path would load without trouble and fail this test.
    if (c.gameOnDisk) StageGame("fake_game_sensors", /*load=*/false);
    std::string path = std::string(c.mindlet) == "inert" ? Mindlet("inert") : TestLib(c.mindlet);
    testing::internal::CaptureStderr();
    BoundMindlet mindlet;
    bool loaded = mindlet.Load(path);
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(HasLine(errors, std::string("[DLL Trouble] ") + c.box)) << errors;
    mindlet.Release();
    EXPECT_FALSE(IsMapped(path));
    EXPECT_FALSE(IsMapped(kRelativeGamePath)) << "the Mindlet loaded a game of its own";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MindletWithoutGame,
    ::testing::Values(
        MissingGameCase{"inert", "inert", "ERROR: Could not load the MOD DLL from the behavior DLL.",
                        false},
        MissingGameCase{"mindlet_frame_printer", "mindlet_frame_printer",
                        "ERROR: Could not load the MOD DLL from the behavior DLL. Check the path "
                        "in BehaviorInterface",
                        false},
        MissingGameCase{"inertWithTheGameOnlyOnDisk", "inert",
                        "ERROR: Could not load the MOD DLL from the behavior DLL.", true}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
