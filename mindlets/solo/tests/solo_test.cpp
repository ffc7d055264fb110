// solo.so on a fake game library whose sensor answers each case sets: a whole pass checked
// line by line, the output rule list on decisive inputs, and the random sequence the bots of
// one loaded file share.
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mindlets/tests/fake_game_control.h"
#include "mindlets/tests/game_folder.h"
#include "mindlets/tests/mindlet_handle.h"

namespace {

struct Answer {
    std::string call;
    double value;
};
using Answers = std::vector<Answer>;

Answers With(Answers base, const Answers& more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

// A bot alone in an open room, walking: every ray runs its 200 units, the pitched probes meet
// a flat floor 68 units below the eye (78 units at 60 degrees down, 96 at 45, 136 at 30, and
// nothing within 250 straight ahead); nobody, no sound, no item, ladder or waypoint; 100
// health, the 9mm handgun with 17 in the clip and 68 more.
const Answers kOpenRoom = {
    {"BOTEXP_GetVisionDistance", 200},
    {"BOTEXP_GetVisionDistanceWithPitch", 78},
    {"BOTEXP_GetVisionDistanceWithPitch(0,-45,250)", 96},
    {"BOTEXP_GetVisionDistanceWithPitch(11.3,-45,150)", 96},
    {"BOTEXP_GetVisionDistanceWithPitch(-11.3,-45,150)", 96},
    {"BOTEXP_GetVisionDistanceWithPitch(45,-45,250)", 96},
    {"BOTEXP_GetVisionDistanceWithPitch(-45,-45,250)", 96},
    {"BOTEXP_GetVisionDistanceWithPitch(0,-30,250)", 136},
    {"BOTEXP_GetVisionDistanceWithPitch(45,-30,250)", 136},
    {"BOTEXP_GetVisionDistanceWithPitch(-45,-30,250)", 136},
    {"BOTEXP_GetVisionDistanceWithPitch(11.3,-30,250)", 136},
    {"BOTEXP_GetVisionDistanceWithPitch(-11.3,-30,250)", 136},
    {"BOTEXP_GetVisionDistanceWithPitch(11.3,0,250)", 250},
    {"BOTEXP_GetVisionDistanceWithPitch(-11.3,0,250)", 250},
    {"BOTEXP_NearestVisEnemyNum", -1},
    {"BOTEXP_DistanceToPlayer", 0},
    {"BOTEXP_IsPlayerVisible", 0},
    {"BOTEXP_YawToPlayer", 0},
    {"BOTEXP_PitchToPlayer", 0},
    {"BOTEXP_NearestVisTeammateNum", -1},
    {"BOTEXP_IsMoving", 1},
    {"BOTEXP_NearestItem", -1},
    {"BOTEXP_YawToItem", 0},
    {"BOTEXP_DistanceToItem", 0},
    {"BOTEXP_PitchToItem", 0},
    {"BOTEXP_CanGetItem", 0},
    {"BOTEXP_OnLadder", 0},
    {"BOTEXP_NearestWaypoint", -1},
    {"BOTEXP_YawToWaypoint", 0},
    {"BOTEXP_DistanceToWaypoint", 0},
    {"BOTEXP_PitchToWaypoint", 0},
    {"BOTEXP_GetX", 100},
    {"BOTEXP_GetY", -200},
    {"BOTEXP_GetZ", 36},
    {"BOTEXP_GetHealth", 100},
    {"BOTEXP_GetPitch", 0},
    {"BOTEXP_YawToEnemySound", 0},
    {"BOTEXP_DistanceToEnemySound", 0},
    {"BOTEXP_GetCurrentWeapon", 2},
    {"BOTEXP_AmmoInClip", 17},
    {"BOTEXP_GetPossessesGun", 0},
    {"BOTEXP_GetPossessesGun(1)", 1},
    {"BOTEXP_GetPossessesGun(2)", 1},
    {"BOTEXP_PrimaryAmmoInStock", 0},
    {"BOTEXP_PrimaryAmmoInStock(2)", 68},
    {"BOTEXP_PrimaryAmmoInStock(4)", 68},
};

// Enemy 3 in view, 300 units away, 10 degrees to the right and 4 above the view.
const Answers kEnemyInView = {{"BOTEXP_NearestVisEnemyNum", 3},
                              {"BOTEXP_IsPlayerVisible(3)", 1},
                              {"BOTEXP_DistanceToPlayer(3)", 300},
                              {"BOTEXP_YawToPlayer(3)", 10},
                              {"BOTEXP_PitchToPlayer(3)", 4}};

constexpr int R = kMindletGetRotate, T = kMindletGetTranslate, S = kMindletGetStrafe, P = kMindletGetPitch,
              Shoot = kMindletGetShoot, Duck = kMindletGetDuck, Jump = kMindletGetJump,
              Second = kMindletGetSecondShoot, W = kMindletGetWeapon, Reload = kMindletGetReload,
              Use = kMindletGetUse;

class Solo : public GameFolderTest {
protected:
    void SetUp() override {
        GameFolderTest::SetUp();
        game_ = std::make_unique<FakeGameControl>(StageGame());
        ASSERT_TRUE(game_->Bound());
        Scene(kOpenRoom);
        ASSERT_TRUE(solo_.Load(Mindlet("solo")));
        ASSERT_TRUE(solo_.HasAllExports());
    }
    void TearDown() override {
        solo_.Release();
        game_.reset();
        GameFolderTest::TearDown();
    }

    // Answers from now on: the scene, nothing of earlier ones.
    void Scene(const Answers& answers) {
        game_->ClearAnswers();
        Set(answers);
    }
    void Set(const Answers& answers) {
        for (const Answer& a : answers) game_->Set(a.call, a.value);
    }

    // A fresh load of the library: an empty instance table and the random sequence from its
    // start.
    void Reload() {
        solo_.Release();
        ASSERT_FALSE(IsMapped(Mindlet("solo")));
        ASSERT_TRUE(solo_.Load(Mindlet("solo")));
    }

    // One pass of the bot in `slot`; answers its signal lines.
    std::vector<std::string> Think(int slot, int now, const Answers& answers = {}) {
        Set(answers);
        game_->TakeSignals();
        solo_.Think(slot, now);
        return game_->TakeSignals();
    }

    std::unique_ptr<FakeGameControl> game_;
    BoundMindlet solo_;
};

}  // namespace

namespace {

// The scene of the recorded pass. Pass 1 (the first of a new bot, 1000 ms): walls 150 units
// off at 75 degrees left and 120 off at 45 right; enemy 3 in view 300 away, 10 degrees right;
// the floor falls away to the right; a ladder ahead-right whose ray reaches exactly to it; a
// waypoint whose ray stops exactly at it; gunfire heard behind on the right; a weapon the bot
// does not carry, ammunition and a health kit in view; the view 2 degrees down; the handgun
// with 12 in the clip, a shotgun with 20 shells. Pass 2 (1100 ms): the enemy is gone, the
// floor is level again, the bot lost 10 health, the waypoint's ray reaches past it, the clip
// holds 9.
const Answers kRecordedScene = With(kOpenRoom, {
    {"BOTEXP_GetVisionDistance(75,200)", 150},
    {"BOTEXP_GetVisionDistance(60,200)", 180},
    {"BOTEXP_GetVisionDistance(-45,200)", 120},
    {"BOTEXP_NearestVisEnemyNum", 3},
    {"BOTEXP_IsPlayerVisible(3)", 1},
    {"BOTEXP_DistanceToPlayer(3)", 300},
    {"BOTEXP_YawToPlayer(3)", 10},
    {"BOTEXP_PitchToPlayer(3)", 4},
    {"BOTEXP_GetVisionDistanceWithPitch(-60,-60,250)", 145},
    {"BOTEXP_GetVisionDistanceWithPitch(-45,-45,250)", 180},
    {"BOTEXP_GetVisionDistanceWithPitch(-45,-60,250)", 160},
    {"BOTEXP_NearestItem(3)", 0},
    {"BOTEXP_YawToItem(3,0)", 20},
    {"BOTEXP_DistanceToItem(3,0)", 300},
    {"BOTEXP_GetVisionDistance(20,350)", 300},
    {"BOTEXP_NearestWaypoint", 2},
    {"BOTEXP_YawToWaypoint(2)", -30},
    {"BOTEXP_DistanceToWaypoint(2)", 250},
    {"BOTEXP_PitchToWaypoint(2)", -5},
    {"BOTEXP_GetVisionDistance(-30,300)", 250},
    {"BOTEXP_YawToEnemySound", 120},
    {"BOTEXP_DistanceToEnemySound", 500},
    {"BOTEXP_NearestItem(0)", 1},
    {"BOTEXP_PitchToItem(0,1)", -25},
    {"BOTEXP_DistanceToItem(0,1)", 200},
    {"BOTEXP_YawToItem(0,1)", 5},
    {"BOTEXP_NearestItem(1)", 4},
    {"BOTEXP_CanGetItem(1,4)", 1},
    {"BOTEXP_PitchToItem(1,4)", -20},
    {"BOTEXP_DistanceToItem(1,4)", 150},
    {"BOTEXP_YawToItem(1,4)", -15},
    {"BOTEXP_NearestItem(4)", 0},
    {"BOTEXP_CanGetItem(4,0)", 1},
    {"BOTEXP_GetPitch", 2},
    {"BOTEXP_AmmoInClip", 12},
    {"BOTEXP_GetPossessesGun(7)", 1},
    {"BOTEXP_PrimaryAmmoInStock(7)", 20},
});
const Answers kRecordedSecondPass = {
    {"BOTEXP_NearestVisEnemyNum", -1},
    {"BOTEXP_GetVisionDistanceWithPitch(-60,-60,250)", 78},
    {"BOTEXP_GetVisionDistanceWithPitch(-45,-45,250)", 96},
    {"BOTEXP_GetVisionDistanceWithPitch(-45,-60,250)", 78},
    {"BOTEXP_GetHealth", 90},
    {"BOTEXP_GetVisionDistance(-30,300)", 260},
    {"BOTEXP_AmmoInClip", 9},
};

const char* const kOutputNames[] = {"rotate", "translate", "strafe", "pitch", "shoot", "duck",
                                    "jump", "second-shoot", "weapon", "reload", "use"};

// The lines, calls and outputs of one pass, as the recording holds them.
std::vector<std::string> Record(const std::vector<std::string>& signals, const std::vector<std::string>& calls,
                                const BoundMindlet& solo, int slot) {
    std::vector<std::string> record;
    for (const std::string& line : signals) record.push_back("signal " + line);
    for (const std::string& call : calls) record.push_back("call " + call);
    for (int i = 0; i < 11; ++i)
        record.push_back(std::string("output ") + kOutputNames[i] + " " + std::to_string(solo.Get(kMindletGetRotate + i, slot)));
    return record;
}

std::vector<std::string> ReadRecording(const std::string& path, int pass) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    int current = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("# pass ", 0) == 0) current = std::stoi(line.substr(7));
        else if (!line.empty() && line[0] != '#' && current == pass) lines.push_back(line);
    }
    return lines;
}

TEST_F(Solo, TwoPassesOfTheRecordedSceneLineByLine) {
    const std::string path = std::string(TREVIK_TEST_SOURCE_ROOT) + "/mindlets/solo/tests/recorded_passes.txt";
    Scene(kRecordedScene);
    const int slot = solo_.Create();
    game_->TakeCalls();
    for (int pass = 1; pass <= 2; ++pass) {
        const std::vector<std::string> signals = Think(slot, 900 + 100 * pass, pass == 2 ? kRecordedSecondPass : Answers{});
        const std::vector<std::string> got = Record(signals, game_->TakeCalls(), solo_, slot);
        const std::vector<std::string> want = ReadRecording(path, pass);
        ASSERT_FALSE(want.empty()) << path;
        for (size_t i = 0; i < got.size() || i < want.size(); ++i)
            EXPECT_EQ(i < got.size() ? got[i] : "(nothing)", i < want.size() ? want[i] : "(nothing)")
                << "pass " << pass << ", line " << i + 1;
    }
    solo_.Remove(slot);
}

}  // namespace

namespace {

// The value printed for `name` in the pass (its first line), "" when it is not printed.
std::string Signal(const std::vector<std::string>& lines, const std::string& name) {
    for (const std::string& line : lines)
        if (line.compare(0, name.size() + 1, name + " ") == 0) return line.substr(name.size() + 1);
    return "";
}

struct Want {
    int output;   // getter index
    int value;
};
struct WantSignal {
    const char* name;
    const char* value;
};
struct Pass {
    int now;
    Answers answers;                  // set before this pass, on top of the earlier ones
    std::vector<Want> outputs;        // after this pass
    std::vector<WantSignal> signals = {};  // printed in this pass
};
struct RuleCase {
    const char* label;
    Answers scene;                    // on top of the open room
    std::vector<Pass> passes;
};

// Rays of `d` units all round: walls close on every side.
Answers Walls(double d) {
    Answers a;
    for (int yaw : {75, 60, 45, 30, 15, 0, -15, -30, -45, -60, -75})
        a.push_back({"BOTEXP_GetVisionDistance(" + std::to_string(yaw) + ",200)", d});
    return a;
}
// The floor falls away at every probe on one side (the sign of the yaw) and not ahead.
Answers DropOff(int side) {
    const char* s = side > 0 ? "" : "-";
    return {{std::string("BOTEXP_GetVisionDistanceWithPitch(") + s + "45,-60,250)", 250},
            {std::string("BOTEXP_GetVisionDistanceWithPitch(") + s + "45,-45,250)", 250},
            {std::string("BOTEXP_GetVisionDistanceWithPitch(") + s + "45,-30,250)", 250},
            {std::string("BOTEXP_GetVisionDistanceWithPitch(") + s + "90,-60,250)", 250}};
}
Answers Enemy(double distance, double yaw, double pitch = 0) {
    return {{"BOTEXP_NearestVisEnemyNum", 3},
            {"BOTEXP_IsPlayerVisible(3)", 1},
            {"BOTEXP_DistanceToPlayer(3)", distance},
            {"BOTEXP_YawToPlayer(3)", yaw},
            {"BOTEXP_PitchToPlayer(3)", pitch}};
}
// A ladder and a waypoint both in sight, as the ladder climb needs them.
const Answers kLadderAndWaypoint = {
    {"BOTEXP_NearestItem(3)", 0},          {"BOTEXP_YawToItem(3,0)", 10},
    {"BOTEXP_DistanceToItem(3,0)", 200},   {"BOTEXP_GetVisionDistance(10,250)", 250},
    {"BOTEXP_NearestWaypoint", 1},         {"BOTEXP_YawToWaypoint(1)", 5},
    {"BOTEXP_DistanceToWaypoint(1)", 150}, {"BOTEXP_GetVisionDistance(5,200)", 200},
};
// A carried weapon (so taking it does good) on the floor ahead-right.
const Answers kFloorWeapon = {{"BOTEXP_NearestItem(0)", 0},
                              {"BOTEXP_CanGetItem(0,0)", 1},
                              {"BOTEXP_PitchToItem(0,0)", -30},
                              {"BOTEXP_DistanceToItem(0,0)", 100},
                              {"BOTEXP_YawToItem(0,0)", 10}};

// Draws of the sequence after a fresh load: 41, 18467, 6334, 26500, 19169, 15724, 11478, 29358.
// round() is the truncation of x + 0.5, so round(-15.0) is -14 and round(-660.0) is -659.
const RuleCase kRuleCases[] = {
    // rule 1: the target in view
    {"AimingGainIsCappedAtDistanceZero", Enemy(0, -2),
     {{1000, {}, {{R, 1000}, {Use, 0}}, {{"aiming", "1000"}}}}},
    {"AimingAtOneHundredUnitsIsThreeSixtyTimesTheYaw", Enemy(100, 1.5),
     {{1000, {}, {{R, -540}}, {{"aiming", "540"}}}}},
    {"AimingBeyond250IsOneTwentyFiveTimesTheYaw", Enemy(250, -1.5),
     {{1000, {}, {{R, 188}}, {{"aiming", "188"}}}}},
    {"YawExactlyOneHalfRotatesFive", Enemy(300, 0.5), {{1000, {}, {{R, 5}}}}},
    {"YawBelowOneHalfTurnsLeftEvenToTheRight", Enemy(300, 0.4),
     {{1000, {}, {{R, 50}, {Shoot, 0}, {Second, 1}}}}},   // the handgun on target fires its second mode
    {"PitchToTargetZeroGivesPitchSpeedMinus25",
     With(Enemy(300, 10), {{"BOTEXP_GetCurrentWeapon", 4}}), {{1000, {}, {{P, -25}, {Shoot, 0}}}}},
    {"LargePitchErrorsAreCappedAt3500",
     With(Enemy(300, 10, 80), {{"BOTEXP_GetCurrentWeapon", 4}}),
     {{1000, {}, {{P, 3500}}}, {1100, {{"BOTEXP_PitchToPlayer(3)", -80}}, {{P, -3500}}}}},
    {"OnTargetWithTheRifleShootsWithinADegree",
     With(Enemy(300, 0.9), {{"BOTEXP_GetCurrentWeapon", 4}}),
     {{1000, {}, {{Shoot, 1}, {Second, 0}, {T, 2}}}, {1100, {{"BOTEXP_YawToPlayer(3)", -1}}, {{Shoot, 0}}}}},
    {"TargetExactly200AwayWithABigGunGetsTheSafeSpeed",
     With(Enemy(200, 10), {{"BOTEXP_GetCurrentWeapon", 8}, {"BOTEXP_AmmoInClip", 0}}),
     {{1000, {}, {{T, 2}, {Reload, 0}}}, {1100, {{"BOTEXP_DistanceToPlayer(3)", 199}}, {{T, 1}}},
      {1200, {{"BOTEXP_DistanceToPlayer(3)", 201}}, {{T, 0}}}}},
    {"TheHandgunClosesInOnATargetUpTo500Away", Enemy(500, 10),
     {{1000, {}, {{T, 2}}}, {1100, {{"BOTEXP_DistanceToPlayer(3)", 501}}, {{T, 0}}}}},
    {"CrowbarHitsAnythingWithin200WhateverTheYaw",
     With(Enemy(150, 30), {{"BOTEXP_GetCurrentWeapon", 1}, {"BOTEXP_AmmoInClip", 0}}),
     {{1000, {}, {{Shoot, 1}, {Reload, 0}, {Second, 0}, {T, 2}, {W, 2}}}}},
    {"ATargetWithin70TakesTheCrowbar", Enemy(69, 10), {{1000, {}, {{W, 1}}}}},
    {"ATargetClosingWithin130TakesTheCrowbar", Enemy(129, 10),
     {{1000, {}, {{W, 2}}}, {1100, {{"BOTEXP_DistanceToPlayer(3)", 120}}, {{W, 2}}},   // closing for 100 ms
      {1200, {{"BOTEXP_DistanceToPlayer(3)", 110}}, {{W, 1}}},                         // for 200
      {1300, {{"BOTEXP_DistanceToPlayer(3)", 110}}, {{W, 2}}}}},
    {"ShotgunForALowNumberedTargetToo",
     With(Enemy(300, 10), {{"BOTEXP_GetPossessesGun(7)", 1}, {"BOTEXP_PrimaryAmmoInStock(7)", 6}}),
     {{1000, {}, {{W, 7}}}, {1100, {{"BOTEXP_NearestVisEnemyNum", 9}, {"BOTEXP_IsPlayerVisible(9)", 1},
                                    {"BOTEXP_DistanceToPlayer(9)", 300}, {"BOTEXP_YawToPlayer(9)", 10}},
                             {{W, 7}}},
      {1200, {{"BOTEXP_NearestVisEnemyNum", -1}}, {{W, 2}}}}},   // no target: the list's choice
    {"ALevelTeammateInLineStrafesTowardTheRoom",
     With(Enemy(300, 10), {{"BOTEXP_NearestVisTeammateNum", 5}, {"BOTEXP_YawToPlayer(5)", 0.5},
                           {"BOTEXP_GetVisionDistance(75,200)", 150}}),
     {{1000, {}, {{S, 2}}, {{"strafing", "2"}}}}},
    // rule 2: gunfire behind, nobody in view
    {"GunfireBehindTurnsAround",
     {{"BOTEXP_YawToEnemySound", -120}, {"BOTEXP_DistanceToEnemySound", 500}, {"BOTEXP_AmmoInClip", 9}},
     {{1000, {}, {{R, 3000}, {T, 0}, {S, 0}, {P, 0}, {Shoot, 0}, {W, 2}, {Reload, 1}, {Use, 0}}},
      {1250, {}, {{R, 0}, {T, 2}}}}},   // the turn lasts 200 ms
    {"AWallAheadWithTheSoundAheadMeansNobodyIsThere",
     With(Walls(90), {{"BOTEXP_YawToEnemySound", 30}, {"BOTEXP_DistanceToEnemySound", 500}}),
     {{1000, {}, {}, {{"nobody-there", "TRUE"}}},
      {1100, {{"BOTEXP_YawToEnemySound", 150}}, {{R, 0}}, {{"should-turn", "TRUE"}}}}},
    // rule 3: hit with nobody in view
    {"ShotInTheBackSpinsAround", {},
     {{1000, {}, {{R, 0}}}, {1100, {{"BOTEXP_GetHealth", 80}}, {{R, 6000}, {T, 0}, {P, -25}, {W, 2}}},
      {1449, {}, {{R, 6000}}}, {1450, {}, {{R, 0}}}}},
    // rules 4 to 6: the ladder climb
    {"TheLadderClimbWalksToTheWaypointTurnsToTheLadderAndClimbs", kLadderAndWaypoint,
     {{1000, {}, {{R, -420}, {T, 2}, {S, 0}, {P, 0}, {W, 0}, {Shoot, 0}, {Reload, 0}},
       {{"ladders", "FALSE"}}},
      {1100, {{"BOTEXP_DistanceToWaypoint(1)", 60}}, {{R, -420}, {T, 1}}, {{"ladders", "TRUE"}}},
      {1200, {{"BOTEXP_DistanceToWaypoint(1)", 39}}, {{R, 0}, {T, 2}}},   // there: step 1 ends
      {1300, {}, {{R, -609}, {T, 0}, {W, 0}}},                               // step 2: face the ladder
      {1400, {{"BOTEXP_YawToItem(3,0)", -3}}, {{R, 190}}},
      {1500, {{"BOTEXP_YawToItem(3,0)", 2}}, {{R, 0}, {T, 2}}},            // faced: step 2 ends
      {1600, {{"BOTEXP_YawToItem(3,0)", -6}, {"BOTEXP_OnLadder", 1}}, {{R, 0}, {T, 2}, {S, 1}, {W, 0}}},
      {1700, {{"BOTEXP_YawToItem(3,0)", 6}, {"BOTEXP_GetZ", 60}}, {{S, -1}}},
      {1800, {{"BOTEXP_OnLadder", 0}}, {}, {{"up-the-ladder", "TRUE"}, {"ladders", "TRUE"}}},
      {1900, {}, {}, {{"ladders", "FALSE"}}}}},
    {"AWaypointCloseEnoughGivesTheLadderWalkSpeedOne",
     With(kLadderAndWaypoint, {{"BOTEXP_DistanceToWaypoint(1)", 100}}), {{1000, {}, {{T, 1}}}}},
    // rules 7 to 9: stuck, then the unwedge cycle of one step per pass; 1000 units from where
    // the stuck point starts, so nothing ends the first step early; less room on the left
    {"StuckOnAnOpenFloorRunsStepOneThenStepThree",
     With(Walls(30), {{"BOTEXP_GetX", 1000}, {"BOTEXP_GetVisionDistance(75,200)", 20}}),
     {{100, {}, {{R, -47}, {T, 2}}, {{"stuck?", "FALSE"}, {"orientation-error", "-239"}}},
      {200, {}, {{R, -1040}, {T, 2}, {Duck, 0}}, {{"stuck?", "TRUE"}, {"direction-to-unwedge", "TRUE"}}},
      {300, {}, {{R, -47}}, {{"unwedge", "TRUE"}, {"open-space-ahead", "TRUE"}}},   // open: no step 2
      {400, {}, {{R, 0}, {T, 2}, {S, 0}}},                                          // step 3
      {500, {}, {{R, -47}}},
      {600, {}, {{R, -1040}}}}},
    {"StuckInFrontOfAWallRunsStepTwo",
     With(Walls(30), {{"BOTEXP_GetX", 1000}, {"BOTEXP_GetVisionDistanceWithPitch(11.3,-30,250)", 30}}),
     {{100, {}, {}},
      {200, {}, {{R, 1040}}, {{"direction-to-unwedge", "FALSE"}}},
      {300, {}, {{R, 580}, {T, 0}}, {{"open-space-ahead", "FALSE"}}},
      {400, {}, {{R, 0}, {T, 2}}}}},   // no step 3 without open space: the walk on
    {"AfterHalfASecondStepThreeNeverActs", {{"BOTEXP_GetX", 1000}},
     {{1000, {}, {}},
      {1100, With(Walls(30), {{"BOTEXP_GetVisionDistance(75,200)", 20}}), {}},
      {1200, {}, {{R, -1040}}},
      {1300, {}, {{R, -47}}},
      {1400, {}, {{R, -47}}},   // step 3, cleared by its check
      {1500, {}, {{R, -47}}},   // the cycle's pass without a flag
      {1600, {}, {{R, -1040}}}}},
    // the open-space search answers a heading only for rays longer than the 200 units Solo
    // casts: the right region's best ray R6 gives -15 degrees, the left's R1 60
    {"StuckWithTheRightOpenTurnsTowardItsBestRay",
     {{"BOTEXP_GetX", 1000}, {"BOTEXP_GetVisionDistance(75,200)", 30}, {"BOTEXP_GetVisionDistance(15,200)", 100},
      {"BOTEXP_GetVisionDistance(0,200)", 100}, {"BOTEXP_GetVisionDistance(-15,200)", 300},
      {"BOTEXP_GetVisionDistance(-30,200)", 290}, {"BOTEXP_GetVisionDistance(-45,200)", 290},
      {"BOTEXP_GetVisionDistance(-60,200)", 290}, {"BOTEXP_GetVisionDistance(-75,200)", 290}},
     {{100, {}, {}, {{"open-space-heading", "-15"}, {"turn-to-open-space", "100"}}},
      {200, {}, {{R, -1250}}, {{"turn-to-open-space", "625"}}}}},
    {"StuckWithTheLeftOpenTurnsTowardItsBestRay",
     {{"BOTEXP_GetX", 1000}, {"BOTEXP_GetVisionDistance(60,200)", 300}, {"BOTEXP_GetVisionDistance(45,200)", 250},
      {"BOTEXP_GetVisionDistance(30,200)", 250}, {"BOTEXP_GetVisionDistance(-45,200)", 30}},
     {{100, {}, {}, {{"open-space-heading", "60"}}}, {200, {}, {{R, 4400}}, {{"turn-to-open-space", "2200"}}}}},
    // rule 10: items
    {"AFloorItemIsFetched", kFloorWeapon,
     {{1000, {}, {{R, -659}, {T, 2}, {P, -25}, {W, 2}}, {{"distance-to-items", "100"}}},
      {1100, {{"BOTEXP_DistanceToItem(0,0)", 69}, {"BOTEXP_YawToItem(0,0)", -1}}, {{R, 120}, {T, 1}}}}},
    {"AnItemLevelWithTheViewIsLeft", With(kFloorWeapon, {{"BOTEXP_PitchToItem(0,0)", 0}}),
     {{1000, {}, {{R, 0}, {T, 2}}}}},
    {"AnItemBelowALoweredViewIsFetched",
     With(kFloorWeapon, {{"BOTEXP_GetPitch", 20}, {"BOTEXP_PitchToItem(0,0)", -10}}), {{1000, {}, {{R, -659}}}}},
    {"AnItemBelowARaisedViewIsLeft",
     With(kFloorWeapon, {{"BOTEXP_GetPitch", -20}, {"BOTEXP_PitchToItem(0,0)", -10}}), {{1000, {}, {{R, 0}}}}},
    {"AWeaponNotCarriedIsNoItemToFetch", With(kFloorWeapon, {{"BOTEXP_CanGetItem(0,0)", 0}}),
     {{1000, {}, {{R, 0}}}}},
    // rule 11: waypoints
    {"AWaypointWithin350IsWalkedTo",
     {{"BOTEXP_NearestWaypoint", 0}, {"BOTEXP_DistanceToWaypoint(0)", 200}, {"BOTEXP_YawToWaypoint(0)", 10}},
     {{1000, {}, {{R, -490}, {T, 2}}},
      {1100, {{"BOTEXP_DistanceToWaypoint(0)", 79}}, {{R, 0}}, {{"through-door", "TRUE"}}},
      {16099, {{"BOTEXP_DistanceToWaypoint(0)", 200}}, {{R, 0}}},
      {16100, {{"BOTEXP_DistanceToWaypoint(0)", 201}}, {{R, -490}}}}},
    {"WithNoWaypointTheDistanceReads355", {},
     {{1000, {}, {{R, 0}, {T, 2}}, {{"distance-to-wp", "355"}, {"give-up?", "FALSE"}}}}},
    // rules 12 and 13: drop-offs
    {"ADropOffOnTheRightTurnsLeft", DropOff(-1),
     {{1000, {}, {{R, 198 * 20}, {T, 2}}, {{"edge", "TRUE"}, {"edge-error", "198"}}}}},
    {"ADropOffAheadStopsTheBot",
     With(DropOff(-1), {{"BOTEXP_GetVisionDistanceWithPitch(0,-60,250)", 200}}), {{1000, {}, {{T, 0}}}}},
    // Standing still: stuck and unwedge step 1 first, then the stall at the edge.
    {"StalledAtADropOffOnTheRightTurnsAtMost5000",
     With(DropOff(-1), {{"BOTEXP_IsMoving", 0}}),
     {{1000, {}, {}},
      {2100, {}, {{R, 1040}}, {{"not-moving", "1100"}}},
      {2200, {}, {{R, 5000}, {T, 2}}, {{"edge-error", "203"}}}}},
    // The stall began 200 ms before the edge came in view: its 150 ms pulse is over.
    {"AStallBegunAwayFromTheEdgeIsOverWhenTheEdgeComes", {{"BOTEXP_IsMoving", 0}},
     {{1000, {}, {}}, {2100, {}, {{R, 1040}}}, {2200, {}, {}},
      {2300, DropOff(-1), {{R, 195 * 20}, {T, 2}}, {{"edge-error", "195"}}}}},
    {"StalledAtADropOffOnTheLeftTurnsWithoutALimit",
     With(DropOff(1), {{"BOTEXP_IsMoving", 0}}),
     {{1000, {}, {}}, {2100, {}, {}}, {2200, {}, {{R, -199 * 125}}, {{"edge-error", "-199"}}}}},
    // rule 14: the open room
    {"TheOpenRoomWalksStraight", {},
     {{1000, {}, {{R, 0}, {T, 2}, {S, 0}, {P, -25}, {Shoot, 0}, {Duck, 0}, {Jump, 0}, {Second, 0}, {W, 2},
                  {Reload, 0}, {Use, 0}},
       {{"open-space-heading", "-1"}, {"turn-to-open-space", "100"}}},
      {1100, {}, {}, {{"open-space-heading", "-1"}, {"turn-to-open-space", "135"}}}}},
    {"MoreRoomOnTheRightTurnsRightAFifthAsFastInTheOpen",
     {{"BOTEXP_GetVisionDistance(60,200)", 150}, {"BOTEXP_GetX", 1000}},
     {{1000, {}, {{R, -239}}, {{"orientation-error", "-1199"}}},
      {1100, {{"BOTEXP_GetVisionDistanceWithPitch(0,-30,250)", 100}}, {{R, -1199}}, {{"open-space-ahead", "FALSE"}}}}},
    {"TheViewIsLevelledWithNobodyInView", {{"BOTEXP_GetPitch", 10}},
     {{1000, {}, {{P, 675}}}, {1100, {{"BOTEXP_GetPitch", -10}}, {{P, -675}}}}},
};

TEST_F(Solo, TheOutputRuleListOnDecisiveInputs) {
    for (const RuleCase& c : kRuleCases) {
        Reload();
        Scene(With(kOpenRoom, c.scene));
        const int slot = solo_.Create();
        ASSERT_EQ(slot, 0) << c.label;
        for (const Pass& pass : c.passes) {
            const std::vector<std::string> lines = Think(slot, pass.now, pass.answers);
            for (const Want& want : pass.outputs)
                EXPECT_EQ(solo_.Get(want.output, slot), want.value)
                    << c.label << " at " << pass.now << ": " << kMindletExportNames[want.output];
            for (const WantSignal& want : pass.signals)
                EXPECT_EQ(Signal(lines, want.name), want.value) << c.label << " at " << pass.now << ": " << want.name;
        }
        solo_.Remove(slot);
    }
}

}  // namespace

namespace {

// The open-space search over rays longer than Solo casts (any sensor answer flows through).
TEST_F(Solo, OpenSpaceHeadingOfEachRegion) {
    const struct {
        const char* label;
        double rays[11];   // R0 (75 degrees left) .. R10 (75 right)
        const char* heading;
    } cases[] = {
        {"rays of 200 open no gate", {200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200}, "-1"},
        {"centre, first of equals", {200, 200, 200, 200, 260, 260, 260, 200, 200, 200, 200}, "15"},
        {"centre, nothing beats R0", {400, 200, 200, 200, 260, 260, 260, 200, 200, 200, 200}, "75"},
        {"centre mean exactly 205", {200, 200, 200, 200, 205, 205, 205, 260, 200, 200, 200}, "-1"},
        {"right, R9 longest", {200, 200, 200, 200, 200, 200, 200, 230, 230, 320, 230}, "-60"},
        {"right, R6 longest", {200, 200, 200, 200, 100, 100, 300, 290, 290, 290, 290}, "-15"},
        {"left, R1 longest", {200, 300, 250, 250, 200, 200, 200, 200, 200, 200, 200}, "60"},
        {"left, R0 longest", {300, 280, 250, 250, 200, 200, 200, 200, 200, 200, 200}, "75"},
        {"left maximum exactly 275", {275, 275, 300, 300, 200, 200, 200, 200, 200, 200, 200}, "-1"},
    };
    const int angles[11] = {75, 60, 45, 30, 15, 0, -15, -30, -45, -60, -75};
    const int slot = solo_.Create();
    int now = 1000;
    for (const auto& c : cases) {
        Answers rays;
        for (int i = 0; i < 11; ++i) rays.push_back({"BOTEXP_GetVisionDistance(" + std::to_string(angles[i]) + ",200)", c.rays[i]});
        EXPECT_EQ(Signal(Think(slot, now += 100, rays), "open-space-heading"), c.heading) << c.label;
    }
    solo_.Remove(slot);
}

// Far from the stuck point and far from the target, the squares pass 32 bits.
TEST_F(Solo, SquaresOfFarCoordinatesAndDistances) {
    const int slot = solo_.Create();
    const std::vector<std::string> lines =
        Think(slot, 1000, With(Enemy(50000, 10), {{"BOTEXP_GetX", 60000}, {"BOTEXP_GetY", -200}}));
    EXPECT_EQ(Signal(lines, "distance-to-sp"), "60000.332031");
    EXPECT_EQ(Signal(lines, "phi"), "0.011459");
    solo_.Remove(slot);
}

// Every term of the edge error draws (no probe sees a drop-off): the bots of one loaded file
// take turns in one sequence, and a fresh load starts it again. Draws 1-8 are 41, 18467,
// 6334, 26500, 19169, 15724, 11478, 29358, so the first pass gives (5 + 5 + 4 + 4) -
// (3 + 2 + 5 + 6) = 2; draws 9-16 (26962, 24464, 5705, 28145, 23281, 16827, 9961, 491) give
// (4 + 2 + 5 + 5) - (6 + 6 + 0 + 3) = 1.
TEST_F(Solo, TheBotsOfOneLoadedFileShareOneRandomSequence) {
    int first = solo_.Create(), second = solo_.Create();
    EXPECT_EQ(Signal(Think(first, 1000), "edge-error"), "2");
    EXPECT_EQ(Signal(Think(second, 1000), "edge-error"), "1");
    solo_.Remove(first);
    solo_.Remove(second);
    Reload();
    first = solo_.Create();
    EXPECT_EQ(Signal(Think(first, 1000), "edge-error"), "2");
    solo_.Remove(first);
}

TEST_F(Solo, KeepsTheOldTurningSensesAndUnloadsWithItsLastUser) {
    EXPECT_EQ(trevik::os::FindSymbol(solo_.library, MINDLET_TURNING_FLAG_NAME), nullptr);
    const int slot = solo_.Create();
    for (int index = kMindletGetRotate; index <= kMindletGetUse; ++index)
        EXPECT_EQ(solo_.Get(index, slot), 0) << kMindletExportNames[index] << " before a think";
    solo_.Remove(slot);
    solo_.Release();
    EXPECT_FALSE(IsMapped(Mindlet("solo")));
}

// Solo binds 45 sensor exports: not the own player number, but the item pitch. Each game
// gets a folder of its own.
struct BindingCase {
    const char* label;
    const char* game;
    bool loads;
};

class SoloBinding : public GameFolderTest, public ::testing::WithParamInterface<BindingCase> {};

TEST_P(SoloBinding, NeedsEverySensorButThePlayerNumber) {
    StageGame(GetParam().game);
    BoundMindlet solo;
    EXPECT_EQ(solo.Load(Mindlet("solo")), GetParam().loads);
    solo.Release();
    EXPECT_FALSE(IsMapped(Mindlet("solo")));
}

INSTANTIATE_TEST_SUITE_P(Cases, SoloBinding,
                         ::testing::Values(BindingCase{"WithoutPlayerNum", "fake_game_sensors_without_BOTEXP_PlayerNum", true},
                                           BindingCase{"WithoutPitchToItem", "fake_game_sensors_without_BOTEXP_PitchToItem", false}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
