// plenwick.so on a fake game library whose sensor answers each case sets: the output rule
// lists on decisive inputs, and the team board shared by the bots of one loaded file.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "mindlets/tests/fake_game_control.h"
#include "mindlets/tests/game_folder.h"
#include "mindlets/tests/mindlet_handle.h"

namespace {

// One call the fake library answers and the number it gives back. One table serves int, float and
// bool sensors, so the value is a double: -20.5 for a pitch, 1 for a yes.
struct Answer {
    // Either a bare sensor name or a name with its arguments in parentheses. The quiet scene uses
    // both for one sensor: PrimaryAmmoInStock gives 0, and PrimaryAmmoInStock(2) gives 68 for
    // weapon 2. Spacing and argument order must match the text of the call.
    const char* call;
    double value;
};

// A bot alone in an open room, walking: no teammate, enemy, sound, item, ladder, waypoint or
// drop-off in range; 100 health, the 9mm handgun with 17 in the clip.
const Answer kQuietScene[] = {
    {"BOTEXP_PlayerNum", 3},
    {"BOTEXP_NearestVisTeammateNum", -1},
    {"BOTEXP_IsPlayerVisible", 0},
    {"BOTEXP_DistanceToPlayer", 0},
    {"BOTEXP_YawToPlayer", 0},
    {"BOTEXP_PitchToPlayer", 0},
    {"BOTEXP_GetHealth", 100},
    {"BOTEXP_NearestVisEnemyNum", -1},
    {"BOTEXP_GetYaw", 90},
    {"BOTEXP_GetPitch", 0},
    {"BOTEXP_GetCurrentWeapon", 2},
    {"BOTEXP_GetPossessesGun", 0},
    {"BOTEXP_PrimaryAmmoInStock", 0},
    {"BOTEXP_PrimaryAmmoInStock(2)", 68},
    {"BOTEXP_PrimaryAmmoInStock(1)", 1},
    {"BOTEXP_SecondaryAmmoInStock", 0},
    {"BOTEXP_AmmoInClip", 17},
    {"BOTEXP_GetVisionSweepDistance", 200},
    {"BOTEXP_GetVisionDistance", 200},
    {"BOTEXP_GetVisionDistanceWithPitch", 78},   // the floor, 60 degrees down from the eye
    {"BOTEXP_NearestItem", -1},
    {"BOTEXP_PitchToItem", 0},
    {"BOTEXP_DistanceToItem", 0},
    {"BOTEXP_YawToItem", 0},
    {"BOTEXP_OnLadder", 0},
    {"BOTEXP_IsMoving", 1},
    {"BOTEXP_GetZ", 36},
    {"BOTEXP_DistanceToEnemySound", 0},
    {"BOTEXP_YawToEnemySound", 0},
    {"BOTEXP_NearestWaypoint", -1},
    {"BOTEXP_DistanceToWaypoint", 0},
    {"BOTEXP_YawToWaypoint", 0},
};

// Enemy 7 in view, 300 units away, 10 degrees to the right.
const std::vector<Answer> kEnemyInView = {{"BOTEXP_NearestVisEnemyNum", 7},
                                          {"BOTEXP_IsPlayerVisible(7)", 1},
                                          {"BOTEXP_DistanceToPlayer(7)", 300},
                                          {"BOTEXP_YawToPlayer(7)", 10}};

// Takes the base by value, so shared scenes such as kEnemyInView stay unchanged. The additions go
// to the end and are therefore set last: With(kEnemyInView, {{"BOTEXP_YawToPlayer(7)", 1}}) holds
// both 10 and 1 for that call, and the cases count on the 1.
std::vector<Answer> With(std::vector<Answer> base, const std::vector<Answer>& more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

struct Want {
    // Goes to BoundMindlet::Get, which picks the bool or int getter type from it, and also picks
    // the export name shown when the check fails.
    int output;   // getter index
    int value;
};

// One think of the instance. What the bot remembers, such as its last health or how long it has
// stood still, carries over from the pass before, so the order of passes and the gaps between
// their times are part of a case.
struct Pass {
    // The clock handed to Think, in milliseconds. Timed rules are checked by its steps: health
    // falls to 20 at 5100, the bot still flees at 9000 (3900 ms later) and has stopped at 9100
    // (4000 ms later).
    int now;
    // Left empty, the scene stands still while time moves on. In the gunfire case the sound
    // sensors still give 300 and 60 at 6200, yet rotate is expected back at 0, so the passing time
    // alone must end the turn.
    std::vector<Answer> answers;   // set before this pass, on top of the earlier ones
    // May be empty for a pass that just lays down a past. The flee and shot-in-the-back cases need
    // such a pass at 100 health, so that the next one is seen as a drop.
    std::vector<Want> want;        // outputs after this pass
};

// A scripted run of one fresh instance, starting from the quiet scene. The label is printed with a
// failed check, since the cases share a single test body.
struct OutputCase {
    const char* label;
    std::vector<Pass> passes;
};

// Loads plenwick.so beside a staged fake game library and drives both. A test sets sensor answers,
// runs a pass through Think, then reads the outputs through plenwick_ or the printed lines through
// Signal. The instances a test creates share the one loaded file, and with it the team board.
class Plenwick : public GameFolderTest {
protected:
    // The base must run first, because StageGame copies into the folder it makes. If a check here
    // fails, gtest skips the test body but still runs TearDown, which copes with a library that
    // was not loaded.
    void SetUp() override {
        GameFolderTest::SetUp();
        // StageGame has already loaded the copy when its path reaches the control, so the control
        // is built on a library that is in the process.
        game_ = std::make_unique<FakeGameControl>(StageGame());
        ASSERT_TRUE(game_->Bound());
        // The scene is in place before the mindlet is loaded, so sensor calls from then on meet
        // known answers.
        Quiet();
        ASSERT_TRUE(plenwick_.Load(Mindlet("plenwick")));
        // Load returns true even when a symbol was not found and leaves a null entry for it.
        // Without this check a later Think or Get could call through null.
        ASSERT_TRUE(plenwick_.HasAllExports());
    }
    // Undoes SetUp in reverse: the mindlet goes while the fake library is still loaded, then the
    // control, and last the base frees the library and deletes the folder. Releasing plenwick_
    // twice does no harm, as Release sets its handle to null.
    void TearDown() override {
        plenwick_.Release();
        game_.reset();
        GameFolderTest::TearDown();
    }

    // Clearing comes first because setting the quiet answers alone would leave those it does not
    // name, such as BOTEXP_IsPlayerVisible(7) from an earlier case.
    void Quiet() {
        game_->ClearAnswers();
        for (const Answer& a : kQuietScene) game_->Set(a.call, a.value);
    }
    // Adds to the current scene without clearing it, so answers last until they are set again or
    // Quiet runs.
    void Set(const std::vector<Answer>& answers) {
        for (const Answer& a : answers) game_->Set(a.call, a.value);
    }

    // One pass of the bot in `slot` as player `player`; answers the pass's signal lines.
    std::vector<std::string> Think(int slot, int player, int now, const std::vector<Answer>& answers = {}) {
        // Set before the answers, so a BOTEXP_PlayerNum among them wins: the follower cases start
        // as player 5 although the case loop passes 3. It is set again on the next call, so such
        // an override holds for one pass.
        game_->Set("BOTEXP_PlayerNum", player);
        Set(answers);
        // Drops lines left from earlier calls, so the returned list holds what this pass printed.
        game_->TakeSignals();
        plenwick_.Think(slot, now);
        return game_->TakeSignals();
    }

    // Hides the base's private game_, which is the loader's handle. ReleaseGame in the base still
    // works on that handle, not on this pointer.
    std::unique_ptr<FakeGameControl> game_;
    BoundMindlet plenwick_;
};

// The value printed for `name` (its first line in the pass), "" when it is not printed.
std::string Signal(const std::vector<std::string>& lines, const std::string& name) {
    // The space after the name is part of the match, so "temp" does not match a line that starts
    // with "temperature". For "leader-id 3" the name has 9 characters, and the text from position
    // 10 on, "3", is the answer.
    for (const std::string& line : lines)
        if (line.compare(0, name.size() + 1, name + " ") == 0) return line.substr(name.size() + 1);
    // An empty string differs from "0" and from "FALSE", so a line that was not printed fails such
    // a check instead of passing for a negative answer.
    return "";
}

// Short names for the table below. Signs as the cases use them: a positive rotate turns right, so
// an enemy 10 degrees to the right gives 1500, while a negative strafe goes right. Translate runs
// from -2 (back) to 2 (ahead). Weapon is -1 on passes that ask for no change.
constexpr int R = kMindletGetRotate, T = kMindletGetTranslate, S = kMindletGetStrafe,
              P = kMindletGetPitch, Shoot = kMindletGetShoot, Duck = kMindletGetDuck,
              Jump = kMindletGetJump, Second = kMindletGetSecondShoot, W = kMindletGetWeapon,
              Reload = kMindletGetReload, Use = kMindletGetUse;

// The rotate output is the negation of the rule's turn value R.
const OutputCase kOutputCases[] = {
    {"QuietOpenRoomWalksStraight",
     {{5000, {}, {{R, 0}, {T, 2}, {S, 0}, {P, 0}, {Shoot, 0}, {Duck, 0}, {Jump, 0}, {Second, 0},
                  {W, -1}, {Reload, 0}, {Use, 0}}}}},
    {"MoreRoomLeftTurnsLeftAtTenTimesTheDifference",
     {{5000, {{"BOTEXP_GetVisionSweepDistance(-30,200,15,8)", 150}}, {{R, -500}, {T, 2}, {S, 0}}}}},
    {"NarrowAheadHalvesTheGain",
     {{5000, {{"BOTEXP_GetVisionSweepDistance(-30,200,15,8)", 150}, {"BOTEXP_GetVisionSweepDistance(0,200,15,8)", 100}},
       {{R, -250}, {T, 2}}}}},
    {"WallCloseAheadSlowsToLevelOne",
     {{5000, {{"BOTEXP_GetVisionSweepDistance(-30,200,15,8)", 100}, {"BOTEXP_GetVisionSweepDistance(0,200,15,8)", 60}},
       {{R, -500}, {T, 1}}}}},
    {"DropOffOnTheRightTurnsAwayLeft",
     {{5000,
       {{"BOTEXP_GetVisionDistanceWithPitch(20,-60,250)", 120}, {"BOTEXP_GetVisionDistanceWithPitch(35,-60,250)", 130},
        {"BOTEXP_GetVisionDistanceWithPitch(50,-60,250)", 140}, {"BOTEXP_GetVisionDistanceWithPitch(-20,-60,250)", 160},
        {"BOTEXP_GetVisionDistanceWithPitch(-35,-60,250)", 170}, {"BOTEXP_GetVisionDistanceWithPitch(-50,-60,250)", 180}},
       {{R, -400}, {T, 2}, {S, 0}}}}},
    {"DropOffAheadStops",
     {{5000,
       {{"BOTEXP_GetVisionDistanceWithPitch(15,-60,250)", 200}, {"BOTEXP_GetVisionDistanceWithPitch(0,-60,250)", 200},
        {"BOTEXP_GetVisionDistanceWithPitch(-15,-60,250)", 160}},
       {{R, 0}, {T, 0}}}}},
    {"StuckTurnsToTheRoomierSideThenBacksOff",
     {{5000, {{"BOTEXP_GetVisionDistance(-90,200)", 100}}, {{R, 0}, {T, 2}}},
      {5100, {{"BOTEXP_IsMoving", 0}}, {{T, 2}}},
      {5600, {}, {{R, -1500}, {T, 0}, {S, 0}}},    // still for 600 ms: stuck for 500
      {6600, {}, {{R, -1500}, {T, 2}, {S, 0}}},    // stuck for 1500 ms
      {8600, {}, {{T, -1}, {S, 0}}},                // 3500 ms
      {9100, {}, {{T, -1}, {S, -2}, {Jump, 0}}},    // 4000 ms: strafe to the right
      {9600, {}, {{Jump, 1}}}}},                    // 4500 ms, on the toggle's pass
    {"FollowerTurnsToAndWalksUpToItsLeaderUpTo800UnitsAway",
     {{5000,
       {{"BOTEXP_PlayerNum", 5}, {"BOTEXP_NearestVisTeammateNum", 3}, {"BOTEXP_IsPlayerVisible(3)", 1},
        {"BOTEXP_DistanceToPlayer(3)", 250}, {"BOTEXP_YawToPlayer(3)", 30}},
       {{R, 4500}, {T, 2}, {S, 0}}},
      {5100, {{"BOTEXP_DistanceToPlayer(3)", 150}}, {{T, 1}}},
      {5200, {{"BOTEXP_DistanceToPlayer(3)", 90}, {"BOTEXP_YawToPlayer(3)", 100}}, {{R, 25000}, {T, 0}}},
      {5300, {{"BOTEXP_DistanceToPlayer(3)", 800}, {"BOTEXP_YawToPlayer(3)", 30}}, {{R, 4500}, {T, 2}}},
      {5400, {{"BOTEXP_DistanceToPlayer(3)", 801}}, {{R, 0}, {T, 2}}}}},   // no leader: the open room
    {"FollowerSeeingAnEnemyKeepsItsTeammateOutOfTheLine",
     {{5000,
       With(kEnemyInView, {{"BOTEXP_PlayerNum", 5}, {"BOTEXP_NearestVisTeammateNum", 3},
                           {"BOTEXP_IsPlayerVisible(3)", 1}, {"BOTEXP_DistanceToPlayer(3)", 250},
                           {"BOTEXP_YawToPlayer(3)", 3}}),
       {{R, 1500}, {T, 1}, {S, 2}, {Shoot, 0}}}}},
    {"FloorWeaponInViewIsFetched",
     {{5000,
       {{"BOTEXP_NearestItem(0)", 0}, {"BOTEXP_DistanceToItem(0,0)", 100}, {"BOTEXP_PitchToItem(0,0)", -30},
        {"BOTEXP_YawToItem(0,0)", 10}},
       {{R, 1000}, {T, 2}, {S, 0}}},
      {5100, {{"BOTEXP_DistanceToItem(0,0)", 50}}, {{R, 1000}, {T, 0}}}}},
    {"ItemAtEyeHeightIsLeft",
     {{5000,
       {{"BOTEXP_NearestItem(0)", 0}, {"BOTEXP_DistanceToItem(0,0)", 100}, {"BOTEXP_PitchToItem(0,0)", 0},
        {"BOTEXP_YawToItem(0,0)", 10}},
       {{R, 0}, {T, 2}}}}},
    // The view 20 degrees down (the sensor answers -20.5, rounded to -20) and the item 10 below
    // it: 30 below the eye. round(-1000) is -999.
    {"ItemBelowALoweredViewIsFetched",
     {{5000,
       {{"BOTEXP_GetPitch", -20.5}, {"BOTEXP_NearestItem(1)", 0}, {"BOTEXP_DistanceToItem(1,0)", 100},
        {"BOTEXP_PitchToItem(1,0)", -10}, {"BOTEXP_YawToItem(1,0)", -10}},
       {{R, -999}, {T, 2}, {P, 500}}}}},
    // The view 30 degrees down and the item 30 above it: level with the eye.
    {"ItemLevelWithTheEyeUnderALoweredViewIsLeft",
     {{5000,
       {{"BOTEXP_GetPitch", -30}, {"BOTEXP_NearestItem(1)", 0}, {"BOTEXP_DistanceToItem(1,0)", 100},
        {"BOTEXP_PitchToItem(1,0)", 30}, {"BOTEXP_YawToItem(1,0)", -10}},
       {{R, 0}, {T, 2}}}}},
    {"HealthyBotEngagesAndShootsOnTarget",
     {{5000, kEnemyInView, {{R, 1500}, {T, 2}, {S, 0}, {Shoot, 0}, {Duck, 0}, {W, 2}}},
      {5100, {{"BOTEXP_YawToPlayer(7)", 1}, {"BOTEXP_PitchToPlayer(7)", 1}}, {{R, 150}, {Shoot, 1}, {W, -1}}},
      {5200, {{"BOTEXP_PitchToPlayer(7)", 2}}, {{Shoot, 0}, {P, 100}}},
      {5300, {{"BOTEXP_PitchToPlayer(7)", 1}, {"BOTEXP_YawToPlayer(7)", -2}}, {{Shoot, 0}}}}},
    {"TeammateInTheLineOfFireHoldsTheFire",
     {{5000,
       With(kEnemyInView, {{"BOTEXP_YawToPlayer(7)", 1}, {"BOTEXP_PitchToPlayer(7)", 1},
                           {"BOTEXP_NearestVisTeammateNum", 4}, {"BOTEXP_YawToPlayer(4)", -5}}),
       {{Shoot, 0}}}}},
    {"FarEnemyPicksTheLongGunOnce",
     {{5000,
       With(kEnemyInView, {{"BOTEXP_DistanceToPlayer(7)", 800}, {"BOTEXP_GetPossessesGun(8)", 1},
                           {"BOTEXP_PrimaryAmmoInStock(8)", 5}, {"BOTEXP_GetPossessesGun(4)", 1},
                           {"BOTEXP_PrimaryAmmoInStock(4)", 50}}),
       {{W, 8}, {Duck, 1}}},
      {5100, {}, {{W, -1}}}}},
    {"RunningDryWithNoEnemyTakesTheCrowbar",
     {{5000, {{"BOTEXP_PrimaryAmmoInStock(2)", 0}}, {{W, 1}}}, {5100, {}, {{W, -1}}}}},
    {"LowHealthFleesBackwardsForFourSeconds",
     {{5000, {}, {}},
      {5100, With(kEnemyInView, {{"BOTEXP_GetHealth", 20}}), {{R, 1500}, {T, -2}, {S, 0}}},
      {9000, {}, {{R, 1500}, {T, -2}}},
      {9100, {}, {{R, 0}, {T, 2}}}}},
    // Unarmed, so the weapon would be fetched even with the enemy in view.
    {"FleeingComesBeforeFetchingAWeapon",
     {{5000, {}, {}},
      {5100,
       With(kEnemyInView, {{"BOTEXP_GetHealth", 20}, {"BOTEXP_NearestItem(0)", 0}, {"BOTEXP_DistanceToItem(0,0)", 100},
                           {"BOTEXP_PitchToItem(0,0)", -30}, {"BOTEXP_YawToItem(0,0)", 10}}),
       {{R, 1500}, {T, -2}, {S, 0}}}}},
    {"UnarmedBotFleesAFarEnemy",
     {{5000, {}, {}},
      {5100, With(kEnemyInView, {{"BOTEXP_DistanceToPlayer(7)", 600}}), {{R, -4000}, {T, 2}, {S, 0}, {Duck, 1}}}}},
    {"CrowbarNeverFlees",
     {{5000, {}, {}},
      {5100, With(kEnemyInView, {{"BOTEXP_GetHealth", 10}, {"BOTEXP_GetCurrentWeapon", 1}, {"BOTEXP_AmmoInClip", 0}}),
       {{R, 1500}, {T, 2}}}}},
    {"ShotInTheBackSpinsAroundAndJumps",
     {{5000, {}, {}},
      {5100, {{"BOTEXP_GetHealth", 90}}, {{R, -4000}, {T, 0}, {S, 0}, {Jump, 0}}},
      {5200, {}, {{R, -4000}, {Jump, 1}}},
      {5400, {}, {{R, 0}, {T, 2}}}}},
    {"HeardGunfireTurnsToTheSound",
     {{5000, {}, {}},
      {5100, {{"BOTEXP_DistanceToEnemySound", 300}, {"BOTEXP_YawToEnemySound", 60}}, {{R, 4800}, {T, 2}, {S, 0}}},
      {6200, {}, {{R, 0}}}}},
    {"LadderAheadIsApproached",
     {{5000,
       {{"BOTEXP_NearestItem(3)", 0}, {"BOTEXP_YawToItem(3,0)", 10}, {"BOTEXP_DistanceToItem(3,0)", 300},
        {"BOTEXP_PitchToItem(3,0)", 20}},
       {{R, 1500}, {T, 2}, {S, -1}, {P, 0}}}}},
    // round(-1500) is -1499: the truncation of x + 0.5 toward zero.
    {"UsableWaypointIsWalkedTo",
     {{5000, {{"BOTEXP_NearestWaypoint", 0}, {"BOTEXP_DistanceToWaypoint(0)", 100}, {"BOTEXP_YawToWaypoint(0)", -10}},
       {{R, -1499}, {T, 0}, {S, 1}}},
      {5100, {{"BOTEXP_DistanceToWaypoint(0)", 400}}, {{R, 0}, {T, 2}, {S, 0}}}}},
    // P rounded as every float: round(-1500.0) is -1499; "bot-pitch" of -20.0 is -19.
    {"PitchFollowsTheEnemyAndLevelsTheView",
     {{5000, With(kEnemyInView, {{"BOTEXP_PitchToPlayer(7)", 60}}), {{P, 3500}}},
      {5100, {{"BOTEXP_PitchToPlayer(7)", -30}}, {{P, -1499}}},
      {5200, {{"BOTEXP_NearestVisEnemyNum", -1}, {"BOTEXP_GetPitch", 50}}, {{P, -1999}}},
      {5300, {{"BOTEXP_GetPitch", -20}}, {{P, 475}}}}},
    {"HandgunReloadsBelowTenWithNoEnemyInView",
     {{5000, {{"BOTEXP_AmmoInClip", 9}}, {{Reload, 1}}},
      {5100, {{"BOTEXP_AmmoInClip", 10}}, {{Reload, 0}}},
      {5200, With(kEnemyInView, {{"BOTEXP_AmmoInClip", 9}}), {{Reload, 0}}}}},
    {"RifleGrenadeAfterTheEnemyWhoJustLeftTheView",
     {{5000,
       With(kEnemyInView, {{"BOTEXP_GetCurrentWeapon", 4}, {"BOTEXP_SecondaryAmmoInStock", 2}, {"BOTEXP_GetHealth", 50},
                           {"BOTEXP_AmmoInClip", 30}}),
       {{Second, 0}}},
      {5100, {{"BOTEXP_NearestVisEnemyNum", -1}}, {{Second, 1}}},
      {5200, {}, {{Second, 0}}}}},
    {"GrenadeInHandIsThrownInShortPulses",
     {{5000, With(kEnemyInView, {{"BOTEXP_GetCurrentWeapon", 12}, {"BOTEXP_PrimaryAmmoInStock(12)", 3}}),
       {{Shoot, 1}, {P, 500}}},
      {5033, {}, {{Shoot, 1}}},
      {5066, {}, {{Shoot, 0}}},    // the toggle rises again, within the second
      {5100, {}, {{Shoot, 0}}},
      {6034, {}, {{Shoot, 1}}}}},
};

// Plays the table in one loaded file. A new instance per case drops the bot's memory, and its
// creation also wipes the team board, so a case does not depend on those before it.
TEST_F(Plenwick, OutputRuleListsOnDecisiveInputs) {
    for (const OutputCase& c : kOutputCases) {
        // Passes leave their answers set, so without this the next case would start in the last
        // scene of the one before.
        Quiet();
        const int slot = plenwick_.Create();
        // The case before removed its instance, so the slot is 0 again. Another number would mean
        // that a slot was not given back.
        ASSERT_EQ(slot, 0) << c.label;
        for (const Pass& pass : c.passes) {
            Think(slot, 3, pass.now, pass.answers);
            // Expectations, not assertions, so one wrong output does not hide the rest of the pass
            // or the later cases.
            for (const Want& want : pass.want)
                EXPECT_EQ(plenwick_.Get(want.output, slot), want.value)
                    << c.label << " at " << pass.now << ": " << kMindletExportNames[want.output];
        }
        plenwick_.Remove(slot);
    }
}

// Compares a quiet pass with one that has an enemy and an item in view. The printed names and the
// sensor calls must agree place by place, so a rule that skips a sensor or a line when it has
// nothing to do breaks this test.
TEST_F(Plenwick, EveryPassPrintsNinetyEightLinesAndCallsEverySensor) {
    const int slot = plenwick_.Create();
    // Throws away the calls made up to here, creation included, so that quietCalls starts with the
    // first call of the pass.
    game_->TakeCalls();
    const std::vector<std::string> quiet = Think(slot, 3, 5000);
    const std::vector<std::string> quietCalls = game_->TakeCalls();
    const std::vector<std::string> busy = Think(slot, 3, 5100, With(kEnemyInView, {{"BOTEXP_NearestItem(0)", 0}}));
    const std::vector<std::string> busyCalls = game_->TakeCalls();
    EXPECT_EQ(quiet.size(), 98u);
    EXPECT_EQ(busy.size(), 98u);
    // The size checks above do not stop the test, so the loop is bounded by both lists. The values
    // may differ, and the comparison ends at the first space.
    for (size_t i = 0; i < quiet.size() && i < busy.size(); ++i)
        EXPECT_EQ(quiet[i].substr(0, quiet[i].find(' ')), busy[i].substr(0, busy[i].find(' ')));
    // The same sensors in the same order whatever the scene; only the arguments that come
    // from earlier answers differ.
    ASSERT_EQ(quietCalls.size(), busyCalls.size());
    // The sizes were asserted equal, so one index serves both lists. Cutting at the parenthesis
    // turns BOTEXP_DistanceToPlayer(7) into its bare name.
    for (size_t i = 0; i < quietCalls.size(); ++i)
        EXPECT_EQ(quietCalls[i].substr(0, quietCalls[i].find('(')), busyCalls[i].substr(0, busyCalls[i].find('(')));
    // The pass has to learn its player number before it can tell which board cells are its own.
    EXPECT_EQ(quietCalls.front(), "BOTEXP_PlayerNum()");
    plenwick_.Remove(slot);
}

// Bots 3 and 5 of one team see each other.
const std::vector<Answer> kThreeSeesFive = {{"BOTEXP_NearestVisTeammateNum", 5}, {"BOTEXP_IsPlayerVisible(5)", 1},
                                            {"BOTEXP_DistanceToPlayer(5)", 300}, {"BOTEXP_IsPlayerVisible(3)", 0},
                                            {"BOTEXP_GetYaw", 90}};
// Both bots read the same fake answers, so this list and the one above also undo each other's
// visibility and yaw. Yaw 120 here against 90 there makes the 30 degrees that the leader test
// expects.
const std::vector<Answer> kFiveSeesThree = {{"BOTEXP_NearestVisTeammateNum", 3}, {"BOTEXP_IsPlayerVisible(3)", 1},
                                            {"BOTEXP_DistanceToPlayer(3)", 300}, {"BOTEXP_IsPlayerVisible(5)", 0},
                                            {"BOTEXP_GetYaw", 120}};
// Needed after a pass with kEnemyInView, whose answers would otherwise still hold for the other
// bot. The answers about player 7 stay set, but he is no longer named as the nearest enemy.
const std::vector<Answer> kNoEnemy = {{"BOTEXP_NearestVisEnemyNum", -1}};

// The bots learn of each other through the board alone, so what one writes shows in the other's
// next pass. The order of the Think calls is therefore what this test is about.
TEST_F(Plenwick, TheLowerNumberLeadsOnceItsFollowerHasWrittenTheBoard) {
    const int three = plenwick_.Create(), five = plenwick_.Create();
    std::vector<std::string> a = Think(three, 3, 5000, With(kThreeSeesFive, kNoEnemy));
    // A leader-id of 0 means none: the teammate 5 is numbered above 3, so 3 does not follow it.
    EXPECT_EQ(Signal(a, "leader-id"), "0");
    EXPECT_EQ(Signal(a, "is-leader?"), "FALSE") << "5 has not written its cells yet";
    std::vector<std::string> b = Think(five, 5, 5000, With(kFiveSeesThree, kNoEnemy));
    EXPECT_EQ(Signal(b, "leader-id"), "3");
    EXPECT_EQ(Signal(b, "leader-exists?"), "TRUE");
    a = Think(three, 3, 5100, With(kThreeSeesFive, kNoEnemy));
    EXPECT_EQ(Signal(a, "leader-id"), "0");
    EXPECT_EQ(Signal(a, "is-leader?"), "TRUE");
    EXPECT_EQ(Signal(a, "fighting-follower-id"), "0");

    // The follower sees an enemy: the leader faces the way it faces (30 degrees to the left).
    b = Think(five, 5, 5100, With(kFiveSeesThree, kEnemyInView));
    a = Think(three, 3, 5200, With(kThreeSeesFive, kNoEnemy));
    EXPECT_EQ(Signal(a, "fighting-follower-id"), "5");
    // The leader's own yaw less the follower's: 90 - 120 = -30. The rotate output below is 100
    // times that, -3000, a turn to the left.
    EXPECT_EQ(Signal(a, "follower-yaw-diff"), "-30");
    EXPECT_EQ(plenwick_.Get(kMindletGetRotate, three), -3000);
    // The bot stands while it turns. The quiet room alone would give 2 here, so the 0 shows that
    // the follower's fight decided the pass.
    EXPECT_EQ(plenwick_.Get(kMindletGetTranslate, three), 0);

    // A follower too far away does not count: the leader is on its own again.
    b = Think(five, 5, 5200, With(kFiveSeesThree, {{"BOTEXP_DistanceToPlayer(3)", 900}}));
    EXPECT_EQ(Signal(b, "leader-exists?"), "FALSE");
    a = Think(three, 3, 5300, With(kThreeSeesFive, kNoEnemy));
    EXPECT_EQ(Signal(a, "is-leader?"), "FALSE");
    EXPECT_EQ(Signal(a, "fighting-follower-id"), "0");
    plenwick_.Remove(three);
    plenwick_.Remove(five);
}

// Follows one fact, the leader's fight, through a wipe by a new instance, a rewrite by its owner
// and the owner's removal.
TEST_F(Plenwick, AThirdBotWipesTheBoardAndARemovedBotsCellsStay) {
    const int three = plenwick_.Create(), five = plenwick_.Create();
    Think(five, 5, 5000, With(kFiveSeesThree, kNoEnemy));
    // The enemy is 10 degrees off, a scene in which the healthy bot's case expects no shot, yet 5
    // then reads leader-shooting? as TRUE.
    Think(three, 3, 5000, With(kThreeSeesFive, kEnemyInView));
    std::vector<std::string> b = Think(five, 5, 5100, With(kFiveSeesThree, kNoEnemy));
    EXPECT_EQ(Signal(b, "leader-shooting?"), "TRUE");

    // Creation alone does the wiping; this instance never thinks. It gets slot 2 because 0 and 1
    // are in use.
    const int seven = plenwick_.Create();
    EXPECT_EQ(seven, 2);
    // Has to run before 3 thinks again, as the next pass of 3 refills its cells.
    b = Think(five, 5, 5200, With(kFiveSeesThree, kNoEnemy));
    EXPECT_EQ(Signal(b, "leader-shooting?"), "FALSE") << "the new instance cleared 3's cells";
    Think(three, 3, 5200, With(kThreeSeesFive, kEnemyInView));
    b = Think(five, 5, 5300, With(kFiveSeesThree, kNoEnemy));
    EXPECT_EQ(Signal(b, "leader-shooting?"), "TRUE") << "3 wrote them again";

    plenwick_.Remove(three);
    // kNoEnemy took the enemy out of the scene, so the TRUE can come just from what 3 left on the
    // board.
    b = Think(five, 5, 5400, With(kFiveSeesThree, kNoEnemy));
    EXPECT_EQ(Signal(b, "leader-shooting?"), "TRUE") << "a removed bot's cells stay";
    plenwick_.Remove(five);
    plenwick_.Remove(seven);
}

// One instance keeps its leader from pass to pass, so the expected values depend on the order of
// the list. For player 7: 4 is taken, 5 replaces it although it is higher, 9 is above 7 and
// changes nothing, and -1 (nobody in view) does not drop the leader either.
TEST_F(Plenwick, ALeaderIsOnlyExchangedForAVisibleTeammateNumberedBelowTheBot) {
    const int seven = plenwick_.Create();
    const struct {
        int teammate;
        const char* leader;
    } passes[] = {{4, "4"}, {5, "5"}, {9, "5"}, {-1, "5"}, {2, "2"}, {6, "6"}, {8, "6"}};
    int now = 5000;
    for (const auto& p : passes) {
        // The clock is raised before it is passed, so the first pass runs at 5100. The cast is
        // required, as an int variable may not narrow to a double inside braces.
        std::vector<std::string> lines = Think(seven, 7, now += 100, {{"BOTEXP_NearestVisTeammateNum", static_cast<double>(p.teammate)}});
        EXPECT_EQ(Signal(lines, "leader-id"), p.leader) << "teammate " << p.teammate;
    }
    plenwick_.Remove(seven);
}

// A 32-player server's player 32 has no cells: it can follow 31, but 31 never learns of it.
TEST_F(Plenwick, PlayerThirtyTwoStaysOffTheBoard) {
    const int last = plenwick_.Create(), before = plenwick_.Create();
    const std::vector<Answer> sees31 = {{"BOTEXP_NearestVisTeammateNum", 31}, {"BOTEXP_IsPlayerVisible(31)", 1},
                                        {"BOTEXP_DistanceToPlayer(31)", 300}};
    std::vector<std::string> lines = Think(last, 32, 5000, With(sees31, kEnemyInView));
    EXPECT_EQ(Signal(lines, "leader-id"), "31");
    EXPECT_EQ(Signal(lines, "leader-exists?"), "TRUE");
    // Player 32 has just run with an enemy in view, so the enemy is cleared here. Player 31 sees
    // 32, but 32 is numbered higher and left no cells, so 31 finds neither a leader nor a
    // follower.
    lines = Think(before, 31, 5000, {{"BOTEXP_NearestVisTeammateNum", 32}, {"BOTEXP_NearestVisEnemyNum", -1}});
    EXPECT_EQ(Signal(lines, "leader-id"), "0");
    EXPECT_EQ(Signal(lines, "is-leader?"), "FALSE");
    EXPECT_EQ(Signal(lines, "fighting-follower-id"), "0");
    // Both bots look along yaw 90. Own yaw less an untouched cell of 0 is 90; had 32 written its
    // yaw there, the difference would be 0.
    EXPECT_EQ(Signal(lines, "temp"), "90") << "player 0's yaw cell is untouched by 32's writes";
    lines = Think(last, 32, 5100, With(sees31, kEnemyInView));
    EXPECT_EQ(Signal(lines, "leader-shooting?"), "FALSE");
    EXPECT_EQ(Signal(lines, "is-leader?"), "FALSE");
    plenwick_.Remove(last);
    plenwick_.Remove(before);
}

TEST_F(Plenwick, ExportsTheTurningFlagAndUnloadsWithItsLastUser) {
    // Points into the loaded library, so it must not be read after the Release below.
    auto* flag = static_cast<const unsigned char*>(
        trevik::os::FindSymbol(plenwick_.library, MINDLET_TURNING_FLAG_NAME));
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(*flag, 1);
    const int slot = plenwick_.Create();
    // Relies on the getters having consecutive indices from rotate to use. Weapon is 0 here too,
    // unlike the -1 it gives after a quiet pass.
    for (int index = kMindletGetRotate; index <= kMindletGetUse; ++index)
        EXPECT_EQ(plenwick_.Get(index, slot), 0) << kMindletExportNames[index] << " before a think";
    plenwick_.Remove(slot);
    // Ends the fixture's own load, which must come before the check: IsMapped looks the file up
    // without loading it, and would find it while this handle is held.
    plenwick_.Release();
    EXPECT_FALSE(IsMapped(Mindlet("plenwick")));
}

}  // namespace
