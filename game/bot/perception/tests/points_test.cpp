// Waypoints and infopoints on the real server: shared beams, deletion, expiry, the queries,
// the orders that edit them, and what becomes of the beams when bots leave, maps change and
// entities run out.
#include <algorithm>

#include "game/bot/perception/markers.h"
#include "game/bot/perception/tests/perception_fixture.h"
#include "game/bot/players.h"
#include "platform/game/weapons.h"

namespace perception_test {
namespace {

const Vec3 kSpot(-300, -300, 36);    // open floor of the arena
const Vec3 kOther(300, -300, 36);

class Points : public PerceptionServer {
protected:
    // A waypoint or infopoint added by bot `n` standing at `at`, as its Mindlet adds them.
    void AddWaypointAt(int n, const Vec3& at) {
        Place(Bot(n), at);
        Current(n);
        BOTEXP_AddWaypoint();
    }
    void AddInfopointAt(int n, const Vec3& at, int type, int duration) {
        Place(Bot(n), at);
        Current(n);
        BOTEXP_AddInfopoint(type, duration);
    }
    // An order of the human player, run by the bot in its next think cycle.
    void Tell(const std::string& order) {
        ada_->Command(order);
        Frames(2);
    }
    void Join() {
        ada_ = server_->ConnectLocal("Ada");
        ASSERT_NE(ada_, nullptr);
    }
    LocalClient* ada_ = nullptr;
};

// Points of all bots at exactly one position share one beam until the last goes.
TEST_F(Points, BotsShareABeamAtOnePositionUntilTheLastPointThereGoes) {
    Start("arena", 2);
    Join();
    Place(PlayerOf(ada_), kOther);
    AddWaypointAt(1, kSpot);
    AddWaypointAt(2, kSpot);
    AddWaypointAt(2, kSpot + Vec3(0.001f, 0, 0));   // beside it: a beam of its own
    EXPECT_EQ(BeamsAt(kSpot, kBlue), 1);
    EXPECT_EQ(BeamsAt(kSpot + Vec3(0.001f, 0, 0), kBlue), 1);
    EXPECT_EQ(Bot(1)->m_rgWaypoints[0].iMarker, Bot(2)->m_rgWaypoints[0].iMarker);

    Tell("bot 1 waypoint delete");
    EXPECT_TRUE(Bot(1)->m_rgWaypoints[0].bDeleted);
    EXPECT_EQ(BeamsAt(kSpot, kBlue), 1);
    Place(PlayerOf(ada_), kSpot);
    Tell("bot 2 waypoint delete");   // the nearer of its two
    EXPECT_TRUE(Bot(2)->m_rgWaypoints[0].bDeleted);
    EXPECT_FALSE(Bot(2)->m_rgWaypoints[1].bDeleted);
    EXPECT_EQ(BeamsAt(kSpot, kBlue), 0);
    // every point there deleted: the slots measure nothing
    Current(1);
    EXPECT_EQ(BOTEXP_YawToWaypoint(0), 0.0f);
    EXPECT_EQ(BOTEXP_DistanceToWaypoint(0), 0);
    EXPECT_EQ(BOTEXP_NearestWaypoint(), -1);

    AddWaypointAt(1, kSpot);   // a new beam, in the freed slot
    EXPECT_EQ(Bot(1)->m_iWaypointCount, 1);
    EXPECT_FALSE(Bot(1)->m_rgWaypoints[0].bDeleted);
    EXPECT_EQ(BeamsAt(kSpot, kBlue), 1);
    Frames(2);
    EXPECT_EQ(Beams(kBlue), 2);
}

TEST_F(Points, AHundredLiveWaypointsAreAFullSet) {
    Start("arena", 1);
    Join();
    std::ofstream file(ModFile("hundred.txt"), std::ios::binary);
    for (int i = 0; i < 100; ++i) file << (i % 10) * 40 - 200 << "," << (i / 10) * 40 - 200 << ",0," << i << "\n";
    file.close();
    Order("bot 1 waypoint load hundred.txt");
    CBot* bot = Bot(1);
    ASSERT_EQ(bot->m_iWaypointCount, 100);
    AddWaypointAt(1, kSpot);
    EXPECT_EQ(bot->m_iWaypointCount, 100);
    EXPECT_EQ(BeamsAt(kSpot, kBlue), 0) << "dropped: no beam either";
    Place(PlayerOf(ada_), Vec3(-120, -160, 36));   // nearest to waypoint 12 at (-120 -160 0)
    Tell("bot 1 waypoint delete");
    EXPECT_TRUE(bot->m_rgWaypoints[12].bDeleted);
    AddWaypointAt(1, kSpot);
    EXPECT_EQ(bot->m_iWaypointCount, 100);
    EXPECT_EQ(bot->m_rgWaypoints[12].vecOrigin, Bot(1)->pev->origin);
    EXPECT_EQ(bot->m_rgWaypoints[12].iValue, 0);
}

// Yaw and distance from the bot's origin, pitch from its eye, to the foot of the beam; the
// pitch export is cut to whole degrees.
TEST_F(Points, QueriesMeasureToThePointsPosition) {
    Start("arena", 1);
    std::ofstream(ModFile("two.txt"), std::ios::binary) << "100,-300,0,5\n-300,0,200,6\n";
    Order("bot 1 waypoint load two.txt");
    CBot* bot = Current(1);
    Place(bot, kSpot, 10);
    const struct {
        int index;
        Vec3 at;
    } cases[] = {{0, Vec3(100, -300, 0)}, {1, Vec3(-300, 0, 200)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const Vec3 d = c.at - bot->pev->origin;
        const double yaw = 10 - std::atan2(d.y, d.x) * 180 / kPi;
        EXPECT_NEAR(BOTEXP_YawToWaypoint(c.index), yaw > 180 ? yaw - 360 : (yaw < -180 ? yaw + 360 : yaw), 1e-3);
        EXPECT_EQ(BOTEXP_DistanceToWaypoint(c.index), static_cast<int>(d.Length()));
        const Vec3 g = c.at - (bot->pev->origin + bot->pev->viewOffset);
        const double pitch = std::atan2(g.z, std::hypot(g.x, g.y)) * 180 / kPi;
        EXPECT_EQ(BOTEXP_PitchToWaypoint(c.index), std::trunc(static_cast<float>(pitch)));
    }
    // the first one is 400 away, the second 336: the nearer
    EXPECT_EQ(BOTEXP_NearestWaypoint(), 1);
    for (int none : {-1, 2, 100}) {
        EXPECT_EQ(BOTEXP_YawToWaypoint(none), 0.0f);
        EXPECT_EQ(BOTEXP_DistanceToWaypoint(none), 0);
        EXPECT_EQ(BOTEXP_PitchToWaypoint(none), 0.0f);
    }
}

TEST_F(Points, InfopointsAnswerByIndexAndType) {
    Start("arena", 1);
    CBot* bot = Bot(1);
    const Vec3 a(-300, -300, 36), b(-100, -300, 36), c(-300, -100, 36);
    AddInfopointAt(1, a, 2, 40);
    AddInfopointAt(1, b, 2, 35);
    AddInfopointAt(1, c, 99, 60);
    for (int type : {0, 101, -5}) AddInfopointAt(1, Vec3(0, -300, 36), type, 30);
    AddInfopointAt(1, Vec3(0, -400, 36), 100, 30);
    ASSERT_EQ(bot->m_iInfopointCount, 4);
    EXPECT_EQ(bot->m_rgInfopoints[3].iType, 100);
    EXPECT_EQ(bot->m_rgInfopoints[0].iCreated, static_cast<int>(server_->Time()));
    EXPECT_EQ(bot->m_rgInfopoints[0].iOwner, 1);
    EXPECT_EQ(BeamsAt(a, kGreen), 1);

    Place(bot, Vec3(-200, -200, 36), 0);
    Current(1);
    EXPECT_EQ(BOTEXP_NextIPToExpire(2), 1);      // created together, 35 s before 40 s
    EXPECT_EQ(BOTEXP_NextIPToExpire(99), 2);
    EXPECT_EQ(BOTEXP_NextIPToExpire(3), -1);
    EXPECT_EQ(BOTEXP_NearestInfopoint(2), 0);    // both 141 away: the first
    Place(bot, Vec3(-150, -200, 36), 0);
    EXPECT_EQ(BOTEXP_NearestInfopoint(2), 1);
    // the yaw asks no type; distance and pitch answer only for theirs
    EXPECT_NE(BOTEXP_YawToInfopoint(2, 7), 0.0f);
    EXPECT_EQ(BOTEXP_DistanceToInfopoint(2, 7), -1);
    EXPECT_EQ(BOTEXP_DistanceToInfopoint(2, 99), static_cast<int>((c - bot->pev->origin).Length()));
    EXPECT_EQ(BOTEXP_PitchToInfopoint(7, 2), -1.0f);
    EXPECT_NE(BOTEXP_PitchToInfopoint(99, 2), -1.0f);
    EXPECT_EQ(BOTEXP_YawToInfopoint(4, 2), 0.0f);   // past the count
    EXPECT_EQ(BOTEXP_YawToInfopoint(-1, 2), 0.0f);
}

// An infopoint made at second s for d seconds lives while the whole seconds since s are at
// most d; the first think cycle after deletes it, with every infopoint of the bot at that
// position.
TEST_F(Points, InfopointsExpireWithTheirTimeAndTakeTheirPositionAlong) {
    Start("arena", 1);
    CBot* bot = Bot(1);
    Frames(static_cast<int>((std::ceil(server_->Time()) - server_->Time()) * 30) + 2);
    AddInfopointAt(1, kSpot, 2, 3);
    AddInfopointAt(1, kSpot, 5, 1000);   // same place, lives long
    AddInfopointAt(1, kOther, 5, 1000);
    const int created = bot->m_rgInfopoints[0].iCreated;
    double deletedAt = -1;
    for (int i = 0; i < 6 * 30 && deletedAt < 0; ++i) {
        server_->RunFrame();
        if (bot->m_rgInfopoints[0].bDeleted) deletedAt = server_->Time();
    }
    ASSERT_GT(deletedAt, 0);
    EXPECT_GE(deletedAt, created + 4.0 - 1e-6);
    EXPECT_LT(deletedAt, created + 4.0 + 0.1);
    EXPECT_TRUE(bot->m_rgInfopoints[1].bDeleted);
    EXPECT_FALSE(bot->m_rgInfopoints[2].bDeleted);
    Frames(2);
    EXPECT_EQ(BeamsAt(kSpot, kGreen), 0) << "a retired infopoint beam is removed";
    EXPECT_EQ(BeamsAt(kOther, kGreen), 1);
    Current(1);
    EXPECT_EQ(BOTEXP_YawToInfopoint(0, 2), -1.0f);
    EXPECT_EQ(BOTEXP_DistanceToInfopoint(0, 2), -1);
    EXPECT_EQ(BOTEXP_NearestInfopoint(2), -1);
    EXPECT_EQ(BOTEXP_NextIPToExpire(5), 2);
}

TEST_F(Points, OrdersAddAtTheCommandersFeetAndDeleteTheNearest) {
    Start("arena", 1);
    Join();
    CBot* bot = Bot(1);
    Place(PlayerOf(ada_), Vec3(100.9f, -20.5f, 36.2f));
    ada_->Command("bot 1 waypoint add");
    ada_->Command("bot 1 infopoint add 2 30");
    const int now = static_cast<int>(server_->Time());
    Place(PlayerOf(ada_), Vec3(100.9f, -20.5f, 36.2f));
    Frames(1);
    Place(PlayerOf(ada_), Vec3(100.9f, -20.5f, 36.2f));
    Frames(1);
    ASSERT_EQ(bot->m_iWaypointCount, 1);
    EXPECT_EQ(bot->m_rgWaypoints[0].vecOrigin, Vec3(100, -20, 2));
    EXPECT_EQ(BeamsAt(Vec3(100, -20, 2), kBlue), 1);
    ASSERT_EQ(bot->m_iInfopointCount, 1);
    EXPECT_EQ(bot->m_rgInfopoints[0].vecOrigin, Vec3(100, -20, 2));
    EXPECT_EQ(bot->m_rgInfopoints[0].iType, 2);
    EXPECT_NEAR(bot->m_rgInfopoints[0].iCreated, now, 1);
    EXPECT_EQ(bot->m_rgInfopoints[0].iDuration, 30);
    EXPECT_EQ(BeamsAt(Vec3(100, -20, 2), kGreen), 1);
    Tell("bot 1 infopoint delete 2");
    EXPECT_TRUE(bot->m_rgInfopoints[0].bDeleted);
    Frames(1);
    EXPECT_EQ(BeamsAt(Vec3(100, -20, 2), kGreen), 0);
}

// A bot that leaves takes its points' beams along; one shared with a bot that stays remains.
TEST_F(Points, ALeavingBotsBeamsGoUnlessShared) {
    Start("arena", 2);
    AddWaypointAt(2, kSpot);
    AddWaypointAt(2, kOther);
    AddInfopointAt(2, kOther, 3, 100);
    AddWaypointAt(1, kSpot);
    Order("bot remove 2");
    Frames(3);
    ASSERT_EQ(Bot(2), nullptr);
    EXPECT_EQ(BeamsAt(kSpot, kBlue), 1);
    EXPECT_EQ(BeamsAt(kOther, kBlue), 0);
    EXPECT_EQ(BeamsAt(kOther, kGreen), 0);
    Current(1);
    EXPECT_EQ(BOTEXP_DistanceToWaypoint(0), static_cast<int>((kSpot - Bot(1)->pev->origin).Length()));
}

// The map's end frees the beams; the bots keep their points, and the points get beams again
// on the next map.
TEST_F(Points, PointsOutliveAMapChangeWithNewBeams) {
    Start("arena", 1);
    AddWaypointAt(1, kSpot);
    AddInfopointAt(1, kOther, 4, 1000);
    Order("map arena");
    Frames(1);
    CBot* bot = Bot(1);
    ASSERT_NE(bot, nullptr);
    EXPECT_EQ(BeamsAt(kSpot, kBlue), 1);
    EXPECT_EQ(BeamsAt(kOther, kGreen), 1);
    EXPECT_EQ(Beams(kBlue), 1);
    Place(bot, kOther + Vec3(0, 100, 0));
    Current(1);
    EXPECT_EQ(BOTEXP_NearestWaypoint(), 0);
    EXPECT_EQ(BOTEXP_DistanceToInfopoint(0, 4), 100);
    // and they go as before
    Place(bot, kSpot);
    BOTEXP_AddWaypoint();   // shares the new beam
    EXPECT_EQ(Beams(kBlue), 1);
    Order("map depot");
    Order("map arena");
    Frames(1);
    EXPECT_EQ(Beams(kBlue), 1);
    EXPECT_EQ(Beams(kGreen), 1);
}

// Beams never take the entities players need: below the reserve a point is kept without a
// beam, answers from its position while it lives and nothing once deleted, and gets a beam
// at the next map's start, not before; a debugging bot's vision beam waits as well.
TEST_F(Points, TooFewEntitiesKeepPointsWithoutBeamsUntilTheNextMap) {
    Start("arena", 1);
    Join();
    Place(PlayerOf(ada_), kSpot + Vec3(0, 0, 100));
    const int reserve = kBeamEntityReservePerPlayer * server_->MaxPlayers();
    std::vector<Edict*> filler;
    while (engine_.FreeEntityCount() > reserve) filler.push_back(engine_.CreateNamedEntity("info_player_start"));
    ASSERT_GT(filler.size(), 1000u);
    CBot* bot = Bot(1);
    bot->m_bCenterBeam = 1;
    server_->ClearOutput();
    AddWaypointAt(1, kSpot);
    AddInfopointAt(1, kOther, 3, 100);
    Frames(3);
    ASSERT_EQ(bot->m_iWaypointCount, 1);
    ASSERT_EQ(bot->m_iInfopointCount, 1);
    EXPECT_EQ(bot->m_rgWaypoints[0].iMarker, kNoMarker);
    EXPECT_EQ(bot->m_rgInfopoints[0].iMarker, kNoMarker);
    EXPECT_EQ(server_->FindEntity("beam"), nullptr);
    EXPECT_EQ(bot->m_pCenterBeam, nullptr);
    EXPECT_EQ(engine_.FreeEntityCount(), reserve);
    const std::string told = "Too few free entities: some waypoints and infopoints are kept without beams on this map.";
    EXPECT_EQ(std::count(server_->Output().begin(), server_->Output().end(), told), 1);

    Place(bot, Vec3(0, 0, 36), 0, 10);   // kSpot back to the right, kOther ahead to the right
    Current(1);
    EXPECT_EQ(BOTEXP_DistanceToWaypoint(0), 424);
    EXPECT_NEAR(BOTEXP_YawToWaypoint(0), 135.0f, 1e-4);
    EXPECT_EQ(BOTEXP_PitchToWaypoint(0), 5.0f);   // 32 below the eye 424 away: -4.3, looking down 10
    EXPECT_EQ(BOTEXP_NearestWaypoint(), 0);
    EXPECT_EQ(BOTEXP_DistanceToInfopoint(0, 3), 424);
    EXPECT_NEAR(BOTEXP_YawToInfopoint(0, 3), 45.0f, 1e-4);
    EXPECT_EQ(BOTEXP_NearestInfopoint(3), 0);

    // One entity more than the reserve: the vision beam, asked for every cycle, takes it; the
    // points wait for the next map even once every entity is back.
    engine_.RemoveEntity(filler.back());
    filler.pop_back();
    Frames(2);
    EXPECT_NE(bot->m_pCenterBeam, nullptr);
    for (Edict* e : filler) engine_.RemoveEntity(e);
    Frames(3);
    EXPECT_EQ(Beams(kBlue) + Beams(kGreen), 0);
    Tell("bot 1 waypoint delete");
    ASSERT_TRUE(bot->m_rgWaypoints[0].bDeleted);
    Place(bot, Vec3(0, 0, 36), 0, 10);
    Current(1);
    EXPECT_EQ(BOTEXP_DistanceToWaypoint(0), 0);
    EXPECT_EQ(BOTEXP_YawToWaypoint(0), 0.0f);
    EXPECT_EQ(BOTEXP_NearestWaypoint(), -1);

    server_->ClearOutput();
    Order("map arena");
    EXPECT_EQ(Beams(kBlue), 0);
    EXPECT_EQ(BeamsAt(kOther, kGreen), 1);
    EXPECT_NE(bot->m_rgInfopoints[0].iMarker, kNoMarker);
    EXPECT_FALSE(server_->OutputContains(told));
}

// Thirty bots of a hundred points each at positions of their own want more beams than there
// are entities: every point is kept and answers, and a bot that joins then is armed.
TEST_F(Points, ThirtyBotsOfAHundredPointsEachLeaveEntitiesToPlayWith) {
    Start("arena", 30, {}, 32);
    auto position = [](int bot, int i) { return Vec3(static_cast<float>(-1450 + 30 * i), static_cast<float>(-1500 + 100 * bot), 36); };
    for (int b = 1; b <= 30; ++b) {
        std::ofstream file(ModFile("points" + std::to_string(b) + ".txt"), std::ios::binary);
        for (int i = 0; i < 100; ++i) file << position(b, i).x << "," << position(b, i).y << ",36," << i << "\n";
    }
    server_->ClearOutput();
    for (int b = 1; b <= 30; ++b) server_->Console("bot " + std::to_string(b) + " waypoint load points" + std::to_string(b) + ".txt");
    Frames(2);
    EXPECT_GE(engine_.FreeEntityCount(), kBeamEntityReservePerPlayer * 32);
    EXPECT_GT(Beams(kBlue), 500);
    EXPECT_EQ(std::count(server_->Output().begin(), server_->Output().end(),
                         "Too few free entities: some waypoints and infopoints are kept without beams on this map."),
              1);

    server_->Console("bot add");
    Frames(2);
    CBot* late = Bot(31);
    ASSERT_NE(late, nullptr);
    EXPECT_TRUE(late->HasWeapon(kWeaponCrowbar));
    EXPECT_TRUE(late->HasWeapon(kWeapon9mmHandgun));

    for (int b = 1; b <= 30; ++b) {
        SCOPED_TRACE(b);
        CBot* bot = Current(b);
        ASSERT_EQ(bot->m_iWaypointCount, 100);
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(BOTEXP_DistanceToWaypoint(i), static_cast<int>((position(b, i) - bot->pev->origin).Length())) << i;
        EXPECT_GE(BOTEXP_NearestWaypoint(), 0);
    }
}

// Thousands of short-lived infopoints use up every marker entry once; later ones take
// retired entries again.
TEST_F(Points, MarkerEntriesAreTakenAgainOnceAllHaveBeenUsed) {
    Start("arena", 1);
    CBot* bot = Bot(1);
    for (int i = 0; i < 3300; ++i) {
        AddInfopointAt(1, kSpot + Vec3(static_cast<float>(i % 50), 0, 0), 1, -1);   // expires next cycle
        server_->RunFrame();
    }
    Frames(2);
    EXPECT_EQ(Beams(kGreen), 0);
    AddInfopointAt(1, kOther, 1, 100);
    Current(1);
    const int index = BOTEXP_NearestInfopoint(1);
    ASSERT_GE(index, 0);
    EXPECT_EQ(bot->m_rgInfopoints[index].vecOrigin, kOther);
    EXPECT_EQ(BeamsAt(kOther, kGreen), 1);
}

}  // namespace
}  // namespace perception_test
