// The signal store, the display rows and the dialog's logic, without any toolkit: sequences
// of signal lines and user actions, and the list, rows and boxes they leave.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "vistrel2/status_procedure.h"
#include "vistrel2/tests/fake_dialog.h"

namespace {

// Feeds signal lines and user actions to StatusDialogProc, with a real store and panel behind a
// fake dialog, and compares what they leave. Each table case is a list of text steps: Logic::Step
// turns them into calls or control settings, Describe writes the outcome as one string, and
// ExpectConsistent checks that store, panel and dialog agree. The remaining tests call the
// procedure, store, panel, title and dialog-unit functions directly for details that the string
// does not show.
const std::string k49(49, 'n');
// Both strings stand above kCases because its entries are built from them at program start, and
// objects in one source file are initialized in order of definition.
const std::string k60(60, 'n');

// Member order matters: store is built from panel, and proc from dialog, store and panel, so those
// have to be constructed first.
struct Logic {
    FakeDialog dialog;
    CDisplayPanel panel;
    CDebugDataManager store{panel};
    StatusDialogProc proc{dialog, store, panel};
    Logic() { proc.OnInitDialog(); }

    // A signal line as the relay sends it, with its NUL.
    int32_t Line(const std::string& text) { return proc.OnCopyData(0, text.c_str(), text.size() + 1); }

    // "@select N", "@display", "@dblclick", "@undisplay R", "@watch R", "@unwatch R",
    // "@enter", "@esc"; anything else is a signal line.
    void Step(const std::string& step) {
        // The check for an empty step comes first, so "" goes in as a message of a NUL alone.
        // Lines that the window ignores are expected to answer 1 as well.
        if (step.empty() || step[0] != '@') {
            EXPECT_EQ(Line(step), 1) << step;
            return;
        }
        std::istringstream words(step.substr(1));
        std::string verb;
        int n = -1;
        words >> verb >> n;
        // Only sets the selection, as a click in the list would; a following @display or @dblclick
        // step acts on it.
        if (verb == "select") dialog.selection = n;
        else if (verb == "display") EXPECT_TRUE(proc.OnCommand(kIdDisplay, kButtonClicked));
        else if (verb == "dblclick") EXPECT_TRUE(proc.OnCommand(kIdSignalList, kListDoubleClick));
        else if (verb == "undisplay") EXPECT_TRUE(proc.OnCommand(kIdUndisplay + n, kButtonClicked));
        else if (verb == "watch") dialog.checked[kIdWatch + n] = true;
        else if (verb == "unwatch") dialog.checked[kIdWatch + n] = false;
        else if (verb == "enter") EXPECT_FALSE(proc.OnCommand(kIdOk, kButtonClicked));
        else if (verb == "esc") EXPECT_FALSE(proc.OnCommand(kIdCancel, kButtonClicked));
        else ADD_FAILURE() << "unknown step " << step;
    }

    // "list[a,b] display:on rows[speed=300|-|-|-|-|-] undisplay:100000"
    std::string Describe() const {
        std::string text = "list[";
        for (size_t i = 0; i < dialog.list.size(); ++i) text += (i ? "," : "") + dialog.list[i];
        text += std::string("] display:") + (dialog.enabled.at(kIdDisplay) ? "on" : "off") + " rows[";
        std::string undisplay;
        for (int row = 0; row < kDisplayRows; ++row) {
            const std::string& name = dialog.texts.at(kIdRowName + row);
            const std::string& value = dialog.texts.at(kIdRowValue + row);
            if (row) text += "|";
            // A dash needs both the name and the value at their idle texts, so a row that was only
            // half reset still shows up as name=value.
            text += name == kNothingDisplayed && value == kNoValue ? "-" : name + "=" + value;
            // One digit for each row, with row 0 leftmost: 110000 means that the Undisplay buttons
            // of rows 0 and 1 are enabled.
            undisplay += dialog.enabled.at(kIdUndisplay + row) ? "1" : "0";
        }
        return text + "] undisplay:" + undisplay;
    }

    // The store, the rows and the controls tell one story.
    void ExpectConsistent() const {
        int shown = 0;
        for (size_t i = 0; i < store.Count(); ++i) {
            const CSignalRecord& record = store.Record(i);
            EXPECT_EQ(store.IsDisplayed(i), record.m_iRow != -1);
            // m_iRow is -1 for a signal that waits in the list; otherwise it is the number of the
            // panel row showing it.
            if (record.m_iRow == -1) continue;
            ++shown;
            const CDisplayedSignal* row = panel.Row(record.m_iRow);
            // A failed ASSERT leaves this method at once, so the comparisons below do not follow a
            // null row.
            ASSERT_NE(row, nullptr) << record.m_szSignal;
            EXPECT_STREQ(row->m_szSignal, record.m_szSignal);
            EXPECT_STREQ(row->m_szValue, record.m_szValue);
            EXPECT_EQ(dialog.texts.at(kIdRowName + record.m_iRow), record.m_szSignal);
        }
        int used = 0;
        for (int row = 0; row < kDisplayRows; ++row) used += panel.Row(row) != nullptr;
        // The loop went from records to rows. Equal counts also rule out the other direction: a
        // row in use that no record points to.
        EXPECT_EQ(used, shown);
        // A signal is either listed or displayed, not both. In the case with seven signals, 7 = 1
        // listed + 6 displayed.
        EXPECT_EQ(store.Count(), dialog.list.size() + static_cast<size_t>(shown));
    }
};

// The name becomes part of the GoogleTest name, so it must be unique and made of letters, digits
// and underscores. The boxes are the expected "[title] text" entries in the order they open.
struct Case {
    const char* name;
    std::vector<std::string> steps;
    std::string state;
    std::vector<std::string> boxes;
};

// In FreedRowIsTheFirstToBeUsedAgain, a goes to row 0 and b to row 1; undisplaying row 0 puts a
// behind c in the list, so the next display of entry 0 moves c into row 0. For the message limit,
// 96 letters, the blank and "12" make 99 bytes, and the rest of the value is lost; with 98 letters
// the blank is the 99th byte and the line counts as one word. In the watch cases a box opens only
// when a later line changes the text in a ticked row.
const Case kCases[] = {
    {"FirstLineListsTheSignal", {"speed 300"},
     "list[speed] display:on rows[-|-|-|-|-|-] undisplay:000000", {}},
    {"SignalsAreListedInOrderOfArrival", {"speed 300", "health 87", "speed 250", "aim-yaw -12.500000"},
     "list[speed,health,aim-yaw] display:on rows[-|-|-|-|-|-] undisplay:000000", {}},
    {"DisplayIntoTheEmptyPanel", {"speed 300", "@select 0", "@display"},
     "list[] display:off rows[speed=300|-|-|-|-|-] undisplay:100000", {}},
    {"DisplayLeavesTheOthersListed", {"speed 300", "health 87", "@select 1", "@display"},
     "list[speed] display:on rows[health=87|-|-|-|-|-] undisplay:100000", {}},
    {"DoubleClickDisplays", {"speed 300", "@select 0", "@dblclick"},
     "list[] display:off rows[speed=300|-|-|-|-|-] undisplay:100000", {}},
    {"DisplayShowsTheLatestValue", {"speed 300", "speed 250", "@select 0", "@display"},
     "list[] display:off rows[speed=250|-|-|-|-|-] undisplay:100000", {}},
    {"DisplayedValueFollowsEachLine", {"speed 300", "@select 0", "@display", "speed 250", "speed 275"},
     "list[] display:off rows[speed=275|-|-|-|-|-] undisplay:100000", {}},
    {"DisplayWithoutSelection", {"speed 300", "@display"},
     "list[speed] display:on rows[-|-|-|-|-|-] undisplay:000000",
     {"[Could not display] No signal was selected."}},
    {"DisplayedItemTakesTheSelectionWithIt", {"speed 300", "health 87", "@select 0", "@display", "@display"},
     "list[health] display:on rows[speed=300|-|-|-|-|-] undisplay:100000",
     {"[Could not display] No signal was selected."}},
    {"UndisplayGivesTheNameBackAtTheEnd",
     {"speed 300", "health 87", "@select 0", "@display", "@undisplay 0"},
     "list[health,speed] display:on rows[-|-|-|-|-|-] undisplay:000000", {}},
    {"UndisplayedSignalKeepsItsValueUpToDate",
     {"speed 300", "@select 0", "@display", "@undisplay 0", "speed 120", "@select 0", "@display"},
     "list[] display:off rows[speed=120|-|-|-|-|-] undisplay:100000", {}},
    {"FreedRowIsTheFirstToBeUsedAgain",
     {"a 1", "b 2", "c 3", "@select 0", "@display", "@select 0", "@display", "@undisplay 0", "@select 0",
      "@display"},
     "list[a] display:on rows[c=3|b=2|-|-|-|-] undisplay:110000", {}},
    {"SeventhDisplayChangesNothing",
     {"a 1", "b 2", "c 3", "d 4", "e 5", "f 6", "g 7", "@select 0", "@display", "@select 0", "@display",
      "@select 0", "@display", "@select 0", "@display", "@select 0", "@display", "@select 0", "@display",
      "@select 0", "@display"},
     "list[g] display:on rows[a=1|b=2|c=3|d=4|e=5|f=6] undisplay:111111", {}},
    {"WatchAnnouncesEachChange",
     {"speed 300", "@select 0", "@display", "@watch 0", "speed 250", "speed 250", "speed 300"},
     "list[] display:off rows[speed=300|-|-|-|-|-] undisplay:100000",
     {"[Watch] The value of speed has changed to 250", "[Watch] The value of speed has changed to 300"}},
    {"WatchIsTheRowsNotTheSignals",
     {"speed 300", "health 87", "@watch 1", "@select 0", "@display", "@select 0", "@display",
      "speed 250", "health 80"},
     "list[] display:off rows[speed=250|health=80|-|-|-|-] undisplay:110000",
     {"[Watch] The value of health has changed to 80"}},
    {"DisplayIntoAWatchedRowAnnouncesNothing",
     {"@watch 0", "speed 300", "@select 0", "@display", "speed 300"},
     "list[] display:off rows[speed=300|-|-|-|-|-] undisplay:100000", {}},
    {"UnwatchedRowIsQuiet",
     {"speed 300", "@select 0", "@display", "@watch 0", "@unwatch 0", "speed 250"},
     "list[] display:off rows[speed=250|-|-|-|-|-] undisplay:100000", {}},
    {"WatchComparesText", {"yaw 1.0", "@select 0", "@display", "@watch 0", "yaw 1.00"},
     "list[] display:off rows[yaw=1.00|-|-|-|-|-] undisplay:100000",
     {"[Watch] The value of yaw has changed to 1.00"}},
    {"OneWordAndThreeWordsAreIgnored", {"spawn", "speed 300 extra", "a b c d"},
     "list[] display:off rows[-|-|-|-|-|-] undisplay:000000", {}},
    {"BlanksOnlyIsAnEmptyMessage", {"   ", ""},
     "list[] display:off rows[-|-|-|-|-|-] undisplay:000000",
     {"[Debug Message] Recieved an empty message string.",
      "[Debug Message] Recieved an empty message string."}},
    {"RunsOfBlanksSeparateOnce", {"  speed    300  "},
     "list[speed] display:on rows[-|-|-|-|-|-] undisplay:000000", {}},
    {"OnlyTheBlankSeparates", {"speed\t300", "health\n87"},
     "list[] display:off rows[-|-|-|-|-|-] undisplay:000000", {}},
    {"NamesCompareWithCase", {"Speed 1", "speed 2"},
     "list[Speed,speed] display:on rows[-|-|-|-|-|-] undisplay:000000", {}},
    {"EnterAndEscDoNothing", {"speed 300", "@select 0", "@enter", "@esc"},
     "list[speed] display:on rows[-|-|-|-|-|-] undisplay:000000", {}},
    // Tokens are cut to 49 characters, so a longer name is the same signal as its first 49.
    {"LongTokensAreCut", {k60 + " 1", k49 + " 2", "@select 0", "@display"},
     "list[] display:off rows[" + k49 + "=2|-|-|-|-|-] undisplay:100000", {}},
    // Only 99 bytes of a message count: here the value lies beyond them.
    {"BytesBeyondTheMessageLimitAreDropped", {std::string(98, 'x') + " 12345"},
     "list[] display:off rows[-|-|-|-|-|-] undisplay:000000", {}},
    {"MessageLimitKeepsNinetyEightCharacters", {std::string(96, 'x') + " 12345", "@select 0", "@display"},
     "list[] display:off rows[" + std::string(49, 'x') + "=12|-|-|-|-|-] undisplay:100000", {}},
    {"MoreThanTwentyTokensAreIgnored", {"a b c d e f g h i j k l m n o p q r s t u v w"},
     "list[] display:off rows[-|-|-|-|-|-] undisplay:000000", {}},
};

class StatusLogicTest : public testing::TestWithParam<Case> {};

TEST_P(StatusLogicTest, LeavesListRowsAndBoxes) {
    const Case& c = GetParam();
    // Made before logic, so it is in place when a step opens a box; the record is read back
    // through a static call.
    BoxRecorder boxes;
    Logic logic;
    for (const std::string& step : c.steps) logic.Step(step);
    EXPECT_EQ(logic.Describe(), c.state);
    EXPECT_EQ(BoxRecorder::Boxes(), c.boxes);
    logic.ExpectConsistent();
}

INSTANTIATE_TEST_SUITE_P(Sequences, StatusLogicTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(StatusLogic, StartsWithDisplayDisabledAndFreeRows) {
    Logic logic;
    EXPECT_EQ(logic.Describe(), "list[] display:off rows[-|-|-|-|-|-] undisplay:000000");
    for (int row = 0; row < kDisplayRows; ++row) EXPECT_EQ(logic.panel.Row(row), nullptr);
}

TEST(StatusLogic, UndisplayResetsTheRowTexts) {
    Logic logic;
    for (const char* step : {"speed 300", "@select 0", "@display", "@undisplay 0"}) logic.Step(step);
    // The texts are spelled out because Describe compares with the constants and would not notice
    // a change in their wording. kIdRowName without an offset is the name of row 0.
    EXPECT_EQ(logic.dialog.texts[kIdRowName], "[Nothing displayed]");
    EXPECT_EQ(logic.dialog.texts[kIdRowValue], "VALUE");
    EXPECT_EQ(logic.store.GetRow("speed"), -1);
}

TEST(StatusLogic, AnswersByKindOfData) {
    struct Answer {
        uint64_t dwData;
        int32_t answer;
        bool stored;
    };
    // 1 is accepted without being stored, while 2 and the largest 64-bit value are refused. A new
    // Logic for each answer keeps the count at 0 or 1.
    for (Answer a : {Answer{0, 1, true}, Answer{1, 1, false}, Answer{2, 0, false}, Answer{~0ull, 0, false}}) {
        Logic logic;
        const char line[] = "speed 300";
        EXPECT_EQ(logic.proc.OnCopyData(a.dwData, line, sizeof line), a.answer) << a.dwData;
        EXPECT_EQ(logic.store.Count(), a.stored ? 1u : 0u) << a.dwData;
    }
}

TEST(StatusLogic, DataNeedNotEndWithItsNul) {
    Logic logic;
    const std::string line = "speed 300";
    // Passes 9 bytes with no NUL among them, so the procedure has to end the text by the size it
    // is given.
    EXPECT_EQ(logic.proc.OnCopyData(0, line.data(), line.size()), 1);
    EXPECT_STREQ(logic.store.GetValue("speed"), "300");
    // A NUL inside ends the text there.
    const char cut[] = "health\0 87";
    // Passes 11 bytes, but the text read is "health" alone. That is one word, so it is ignored and
    // the count stays at 1.
    EXPECT_EQ(logic.proc.OnCopyData(0, cut, sizeof cut), 1);
    EXPECT_EQ(logic.store.Count(), 1u);
}

TEST(StatusLogic, LargeMessageIsReadOnlyToTheLimit) {
    // A peer may claim any size; the window copies what fits and nothing past the block.
    Logic logic;
    // No byte of the block is a NUL, so only the limit ends the reading. The first 99 bytes hold
    // "speed " and 93 letters v, and the cut to 49 characters leaves the value expected below.
    std::vector<char> block(64 * 1024, 'v');
    memcpy(block.data(), "speed ", 6);
    EXPECT_EQ(logic.proc.OnCopyData(0, block.data(), block.size()), 1);
    EXPECT_EQ(logic.store.GetValue("speed"), std::string(49, 'v'));
}

TEST(SignalStore, LookupsOfUnknownNames) {
    FakeDialog dialog;
    CDisplayPanel panel;
    CDebugDataManager store(panel);
    EXPECT_STREQ(store.GetValue("speed"), "[Not found]");
    EXPECT_EQ(store.GetRow("speed"), -1);
    // IsDisplayed takes an index, not a name, and gives false for one past the last record, even
    // in an empty store.
    EXPECT_FALSE(store.IsDisplayed(0));
    store.UpdateSignal(dialog, "speed", "300");
    EXPECT_STREQ(store.GetValue("speed"), "300");
    EXPECT_STREQ(store.GetValue("Speed"), "[Not found]");
    EXPECT_FALSE(store.IsDisplayed(0));
    store.SetRow("speed", 4);
    EXPECT_TRUE(store.IsDisplayed(0));
    EXPECT_FALSE(store.IsDisplayed(1));
}

TEST(DisplayPanel, RowStartsChangedWithItsValueAsPrevious) {
    FakeDialog dialog;
    CDisplayPanel panel;
    EXPECT_EQ(panel.AddRow(dialog, "speed", "300"), 0);
    const CDisplayedSignal* row = panel.Row(0);
    EXPECT_STREQ(row->m_szPrevious, "300");
    // The flag is set although previous and current value are equal: it marks a row whose texts
    // have yet to be written, and Refresh clears it.
    EXPECT_TRUE(row->m_bChanged);
    // The old value moves to m_szPrevious. The pointer taken above refers to the panel's own row,
    // so it sees the change without a new call to Row.
    panel.SetRowValue(0, "250");
    EXPECT_STREQ(row->m_szPrevious, "300");
    EXPECT_STREQ(row->m_szValue, "250");
    panel.Refresh(dialog);
    EXPECT_FALSE(row->m_bChanged);
    EXPECT_EQ(dialog.texts[kIdRowValue], "250");
}

TEST(WindowTitle, FormsTheNameTheRelayLooksFor) {
    struct TitleCase {
        std::string commandLine;
        std::string title;
    };
    const TitleCase cases[] = {
        {"12", "Vistrel - Bot 12"},
        {"5", "Vistrel - Bot 5"},
        {"any text", "Vistrel - Bot any text"},
        {std::string(200, '7'), "Vistrel - Bot " + std::string(128 - 14, '7')},
    };
    // In the last case the 14 characters of "Vistrel - Bot " and 114 sevens make 128; the other 86
    // sevens are cut off.
    for (const TitleCase& c : cases) EXPECT_EQ(MakeTitle(kTitleString, c.commandLine), c.title);
    char title[32];
    snprintf(title, sizeof title, "Vistrel - Bot %d", 12);
    // A sender that formats the bot number with %d must get the same title as the program makes
    // from its argument text.
    EXPECT_EQ(MakeTitle(kTitleString, "12"), title);
}

TEST(DialogUnits, ConvertFromTheFontsAverageCharacter) {
    // Letters 353 px wide and 13 px high give 7 x 13 base units.
    DialogBaseUnits base = BaseUnitsOf(353, 13);
    EXPECT_EQ(base.x, 7);
    EXPECT_EQ(base.y, 13);
    // Across, pixels are units x 7 / 4, so 50 gives 87.5 and becomes 88. Down, they are units x 13
    // / 8, so 255 gives 414.4 and becomes 414.
    struct Unit {
        int units, pixels;
    };
    // Halves round up: 4 x 13 / 8 = 6.5.
    for (Unit u : {Unit{0, 0}, Unit{7, 12}, Unit{50, 88}, Unit{165, 289}})
        EXPECT_EQ(UnitsToPixelsX(u.units, base), u.pixels) << u.units;
    for (Unit u : {Unit{0, 0}, Unit{4, 7}, Unit{7, 11}, Unit{14, 23}, Unit{255, 414}})
        EXPECT_EQ(UnitsToPixelsY(u.units, base), u.pixels) << u.units;
    // Both widths fit an average over 52 letters: 312 / 52 is exactly 6, while 353 / 52 is about
    // 6.8 and rounds to the 7 above.
    EXPECT_EQ(BaseUnitsOf(312, 16).x, 6);
}

}  // namespace
