// The game's things through the real engine and the real Trevik.so: chargers, brush entities,
// ladders, the weapon classes and what is picked up.
#include "platform/game/tests/game_fixture.h"

namespace game_test {
namespace {

struct ChargerCase {
    const char* className;
    Vec3 stand;   // in front of it, facing north
    bool armour;
    float charge;
};

class ChargerTest : public GameTest, public ::testing::WithParamInterface<ChargerCase> {};

TEST_P(ChargerTest, AChargerGivesWhileUsedRunsDryAndRechargesLater) {
    const ChargerCase& c = GetParam();
    Make({}, "depot");
    LocalClient* ada = Join("Ada");
    server->Advance(0.2);
    Edict* charger = server->FindEntity(c.className);
    ASSERT_NE(charger, nullptr);
    EXPECT_EQ(charger->v.frame, 0.0f);
    Place(ada, c.stand);
    V(ada).health = 10.0f;
    V(ada).armorValue = 0.0f;
    auto value = [&] { return c.armour ? V(ada).armorValue : V(ada).health; };
    const float before = value();

    // Nothing without the use button.
    Hold(ada, 90, 0);
    server->Advance(1.0);
    EXPECT_EQ(value(), before);

    Hold(ada, 90, kInUse);
    server->Advance(8.0);
    EXPECT_EQ(value(), before + c.charge);
    EXPECT_EQ(charger->v.frame, 1.0f);
    server->Advance(2.0);
    EXPECT_EQ(value(), before + c.charge);

    Hold(ada, 90, 0);
    ASSERT_TRUE(AdvanceUntil(65.0, [&] { return charger->v.frame == 0.0f; }));
    V(ada).health = 10.0f;
    V(ada).armorValue = 0.0f;
    Hold(ada, 90, kInUse);
    server->Advance(1.0);
    EXPECT_GT(value(), c.armour ? 0.0f : 10.0f);
}

INSTANTIATE_TEST_SUITE_P(Chargers, ChargerTest,
                         ::testing::Values(ChargerCase{"func_healthcharger", Vec3(2400, 1978, 36), false, 50.0f},
                                           ChargerCase{"func_recharge", Vec3(2784, 1978, 36), true, 30.0f}));

TEST_F(GameTest, BrushEntitiesTakeTheirKindFromTheMap) {
    Make({}, "depot");
    struct Row {
        const char* className;
        int solid;
        int contents;
        int renderMode;
    };
    const Row rows[] = {
        {"func_wall", kSolidBsp, kContentsNone, kRenderTransTexture},   // the glass window
        {"func_ladder", kSolidNot, kContentsLadder, kRenderNormal},
        {"func_water", kSolidNot, kContentsWater, kRenderNormal},
        {"func_healthcharger", kSolidNot, kContentsNone, kRenderNormal},
        {"func_recharge", kSolidNot, kContentsNone, kRenderNormal},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.className);
        Edict* e = server->FindEntity(r.className);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->v.solid, r.solid);
        EXPECT_EQ(e->v.contents, r.contents);
        EXPECT_EQ(e->v.renderMode, r.renderMode);
    }
    // A brush entity's origin is the centre of its boxes.
    Edict* ladder = server->FindEntity("func_ladder");
    EXPECT_EQ(ladder->v.origin, Vec3(400, 736, 64));
}

// The bots look for chargers and ladders by a line of sight to their origins (ignoring
// monsters and glass); that line must not end on the thing itself.
TEST_F(GameTest, ChargersAndLaddersCanBeSeenAtTheirOriginsAndTheWallBehindHoldsPlayers) {
    Make({}, "depot");
    EngineApi api{};
    trevik::engine::FillEngineApi(&api);
    struct Row {
        const char* className;
        Vec3 eye;   // a standing player's eye in front of it
    };
    const Row rows[] = {
        {"func_healthcharger", Vec3(2400, 1900, 68)},
        {"func_recharge", Vec3(2784, 1900, 68)},
        {"func_ladder", Vec3(600, 736, 68)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.className);
        Edict* e = server->FindEntity(r.className);
        ASSERT_NE(e, nullptr);
        TraceResult tr;
        api.TraceLine(&r.eye, &e->v.origin, kTraceIgnoreMonsters | kTraceIgnoreGlass, nullptr, &tr);
        EXPECT_EQ(tr.fraction, 1.0f);
    }
    // A player walking at the health charger stops at the wall it hangs on.
    LocalClient* ada = Join("Ada");
    server->Advance(0.2);
    Place(ada, Vec3(2400, 1950, 36));
    ada->SetMove(Vec3(0, 90, 0), 300, 0, 0, kInForward);
    server->Advance(1.0);
    EXPECT_LE(V(ada).origin.y, 2016.0f - 16.0f);
    EXPECT_GT(V(ada).origin.y, 1960.0f);
}

TEST_F(GameTest, EveryWeaponClassGivesTheBitOfItsWeaponNumber) {
    Make({"sv_cheats 1"});
    LocalClient* ada = Join("Ada");
    server->Advance(0.2);
    struct Row {
        const char* className;
        int number;
    };
    const Row rows[] = {
        {"weapon_357", 3},        {"weapon_9mmAR", 4},      {"weapon_crossbow", 6},
        {"weapon_shotgun", 7},    {"weapon_rpg", 8},        {"weapon_gauss", 9},
        {"weapon_egon", 10},      {"weapon_hornetgun", 11}, {"weapon_handgrenade", 12},
        {"weapon_tripmine", 13},  {"weapon_satchel", 14},   {"weapon_snark", 15},
    };
    int expected = Bit(kCrowbar) | Bit(kHandgun);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.className);
        ada->Command(std::string("give ") + r.className);
        expected |= Bit(r.number);
        EXPECT_EQ(V(ada).weapons, expected);
    }
    // Selecting a carried weapon makes it the one that fires.
    ada->Command("weapon_shotgun");
    ada->ClearReceived();
    server->Advance(0.1);
    auto inHand = [&] {
        std::vector<ReceivedMessage> current = ada->MessagesNamed("CurWeapon");
        return current.empty() ? -1 : current.back().Int(1);
    };
    EXPECT_EQ(inHand(), kShotgun);
    ada->Command("use weapon_crowbar");
    server->Advance(0.1);
    EXPECT_EQ(inHand(), kCrowbar);
    ada->Command("lastinv");
    server->Advance(0.1);
    EXPECT_EQ(inHand(), kShotgun);
}

struct PickupCase {
    const char* className;
    Vec3 at;             // where it lies on the arena
    const char* setup;   // a console-free preparation: "full" fills up with cheats, "hurt" hurts
    bool taken;
    float health;        // afterwards
};

class PickupTest : public GameTest, public ::testing::WithParamInterface<PickupCase> {};

TEST_P(PickupTest, ItemsAreTakenOnlyWhenTheyDoGood) {
    const PickupCase& c = GetParam();
    Make({"sv_cheats 1"});
    LocalClient* ada = Join("Ada");
    server->Advance(0.2);
    if (std::string(c.setup) == "full") {
        for (int i = 0; i < 12; ++i) ada->Command("give ammo_buckshot");
    } else if (std::string(c.setup) == "hurt") {
        V(ada).health = 50.0f;
    }
    Edict* item = nullptr;
    for (Edict* e = server->FindEntity(c.className); e; e = server->FindEntity(c.className, e)) {
        if ((e->v.origin - c.at).Length2D() < 1.0f) item = e;
    }
    ASSERT_NE(item, nullptr);
    ASSERT_FALSE(item->v.effects & kEfNoDraw);
    Place(ada, c.at + Vec3(0, 0, 36));
    Hold(ada, 0, 0);
    server->Advance(0.3);
    EXPECT_EQ((item->v.effects & kEfNoDraw) != 0, c.taken);
    EXPECT_EQ(V(ada).health, c.health);
    if (c.taken) {
        // It comes back after a while.
        EXPECT_TRUE(AdvanceUntil(25.0, [&] { return !(item->v.effects & kEfNoDraw); }));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Items, PickupTest,
    ::testing::Values(PickupCase{"ammo_buckshot", Vec3(-64, -200, 0), "", true, 100.0f},
                      PickupCase{"ammo_buckshot", Vec3(-64, -200, 0), "full", false, 100.0f},
                      PickupCase{"item_healthkit", Vec3(-400, -200, 0), "", false, 100.0f},
                      PickupCase{"item_healthkit", Vec3(-400, -200, 0), "hurt", true, 75.0f}));

}  // namespace
}  // namespace game_test
