// Item knowledge on the depot map: what the half-second scan lists, the nearest visible item
// of each type, the measures to listed items, whether taking one does good, and the weapons
// and ammunition the bot has.
#include <set>

#include "game/bot/perception/tests/perception_fixture.h"
#include "platform/game/weapons.h"

namespace perception_test {
namespace {

// In the hall: the crowbar (700 300), the 9mm handgun (950 600), ammunition at (950 700) and
// (800 500), the ladder's centre (400 736 64); the health kit (1050 150) lies 515 away.
const Vec3 kHall(800, 600, 36);
// East of the hall by the door: the health kit 159 away; the crossbow (1320 400) and its
// bolts listed, behind the wall.
const Vec3 kByTheDoor(1000, 300, 36);
// The store room's north wall holds the health charger (centre 2400 2008 64) and the armour
// charger (2784 2008 64).
const Vec3 kByTheChargers(2600, 1850, 36);
// Up on the platform: the ladder below the edge is listed but out of sight.
const Vec3 kOnThePlatform(200, 736, 164);

class Items : public PerceptionServer {
protected:
    // Rescans now, then keeps the lists as they are until the next call.
    void Scan(CBot* bot) {
        bot->m_flNextItemScan = 0.0f;
        Frames(1);
        bot->m_flNextItemScan = 1e9f;
    }
    // Places bot 1 (bot 2 far away), scans, and makes bot 1 the one the exports answer for.
    CBot* ScanAt(const Vec3& spot, float yaw = 0.0f) {
        CBot* bot = Bot(1);
        Place(bot, spot, yaw);
        if (CBot* other = Bot(2)) Place(other, Vec3(2600, 1300, 36));
        Scan(bot);
        Place(bot, spot, yaw);
        return Current(1);
    }
    static std::string ClassOf(const CBot* bot, int type, int index) {
        if (index < 0) return "none";
        return bot->m_rgItemLists[type].m_rgpEntities[index]->pev->className;
    }
    static std::set<std::string> Listed(const CBot* bot, int type) {
        std::set<std::string> names;
        const CItemList& list = bot->m_rgItemLists[type];
        for (int i = 0; i < list.m_cItems; ++i) names.insert(list.m_rgpEntities[i]->pev->className);
        return names;
    }
    Edict* Find(const char* className) const { return server_->FindEntity(className); }
};

TEST_F(Items, TheScanListsEachTypeWithinFiveHundredUnits) {
    Start("depot", 2);
    const struct {
        const char* what;
        Vec3 spot;
        int type;
        std::set<std::string> listed;
    } cases[] = {
        {"hall weapons", kHall, ITEMTYPE_WEAPON, {"weapon_crowbar", "weapon_9mmhandgun"}},
        {"hall ammunition", kHall, ITEMTYPE_AMMO, {"ammo_glockclip", "ammo_9mmclip"}},
        {"hall ladder", kHall, ITEMTYPE_LADDER, {"func_ladder"}},
        {"no health kit in the hall", kHall, ITEMTYPE_HEALTHKIT, {}},
        {"behind a wall still listed", kByTheDoor, ITEMTYPE_WEAPON,
         {"weapon_crowbar", "weapon_9mmhandgun", "weapon_crossbow"}},
        {"health kit", kByTheDoor, ITEMTYPE_HEALTHKIT, {"item_healthkit"}},
        {"health charger", kByTheChargers, ITEMTYPE_HEALTHCHARGER, {"func_healthcharger"}},
        {"armour charger", kByTheChargers, ITEMTYPE_ARMORCHARGER, {"func_recharge"}},
        {"store weapons", kByTheChargers, ITEMTYPE_WEAPON, {"weapon_snark"}},
        {"no weapon box", kHall, ITEMTYPE_WEAPONBOX, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CBot* bot = ScanAt(c.spot);
        EXPECT_EQ(Listed(bot, c.type), c.listed);
    }
}

TEST_F(Items, TheScanRunsEveryHalfSecondAndStartsEmpty) {
    Start("depot", 0);
    server_->Console("bot add");
    while (!Bot(1)) Frames(1);
    Current(1);
    // spawned, not scanned yet: the first scan comes after the next whole second
    for (int type = 0; type < ITEMTYPE_COUNT; ++type) {
        EXPECT_EQ(BOTEXP_NearestItem(type), -1) << type;
        EXPECT_EQ(BOTEXP_YawToItem(type, 0), 0.0f) << type;
        EXPECT_EQ(BOTEXP_DistanceToItem(type, 0), 0) << type;
        EXPECT_EQ(BOTEXP_PitchToItem(type, 0), 0.0f) << type;
        EXPECT_EQ(BOTEXP_CanGetItem(type, 0), type == ITEMTYPE_HEALTHKIT && Bot(1)->pev->health < 100 ? 1 : 0);
    }
    CBot* bot = Bot(1);
    Place(bot, kHall);
    server_->Advance(2.0);
    const double first = bot->m_flNextItemScan;
    EXPECT_GT(first, server_->Time());
    EXPECT_LE(first, server_->Time() + 0.5 + 1e-4);
    EXPECT_EQ(bot->m_rgItemLists[ITEMTYPE_AMMO].m_cItems, 2);
    Place(bot, kByTheChargers);
    server_->Advance(0.55);
    EXPECT_GT(bot->m_flNextItemScan, first);
    EXPECT_EQ(bot->m_rgItemLists[ITEMTYPE_AMMO].m_cItems, 0);
    EXPECT_EQ(bot->m_rgItemLists[ITEMTYPE_HEALTHCHARGER].m_cItems, 1);
}

// Whole units, origin to origin: 500 is in, 501 and the bot's own spot are out.
TEST_F(Items, TheEdgeOfTheScanIsFiveHundredWholeUnits) {
    Start("depot", 1);
    const Vec3 kit = Find("item_healthkit")->v.origin;   // (1050 150), on the floor
    const struct {
        double distance;
        bool listed;
    } cases[] = {{499.5, true}, {500.9, true}, {501.2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        const double dz = 36.0 - kit.z;
        const float dy = static_cast<float>(std::sqrt(c.distance * c.distance - dz * dz));
        CBot* bot = ScanAt(Vec3(kit.x, kit.y + dy, 36));
        ASSERT_NEAR((kit - bot->pev->origin).Length(), c.distance, 0.01);
        EXPECT_EQ(bot->m_rgItemLists[ITEMTYPE_HEALTHKIT].m_cItems, c.listed ? 1 : 0);
    }
    // an item right where the bot stands
    Edict* ammo = Find("ammo_9mmclip");
    CBot* bot = ScanAt(ammo->v.origin);
    EXPECT_EQ(Listed(bot, ITEMTYPE_AMMO).count("ammo_9mmclip"), 0u);
}

TEST_F(Items, HiddenAndCarriedThingsAreNotListedButHiddenChargersAre) {
    Start("depot", 1);
    Edict* handgun = Find("weapon_9mmhandgun");
    handgun->v.effects |= kEfNoDraw;
    EXPECT_EQ(Listed(ScanAt(kHall), ITEMTYPE_WEAPON), std::set<std::string>{"weapon_crowbar"});
    handgun->v.effects &= ~kEfNoDraw;
    Edict* crowbar = Find("weapon_crowbar");
    crowbar->v.owner = server_->EntityOfIndex(1);   // as when a player carries it
    EXPECT_EQ(Listed(ScanAt(kHall), ITEMTYPE_WEAPON), std::set<std::string>{"weapon_9mmhandgun"});
    crowbar->v.owner = nullptr;
    Find("ammo_9mmclip")->v.effects |= kEfNoDraw;
    EXPECT_EQ(Listed(ScanAt(kHall), ITEMTYPE_AMMO), std::set<std::string>{"ammo_glockclip"});
    Find("func_healthcharger")->v.effects |= kEfNoDraw;
    EXPECT_EQ(ScanAt(kByTheChargers)->m_rgItemLists[ITEMTYPE_HEALTHCHARGER].m_cItems, 1);
}

TEST_F(Items, AListHoldsTheFirstFiftyTheSearchReturns) {
    Start("depot", 1);
    std::vector<Edict*> made;
    for (int i = 0; i < 60; ++i) {
        Edict* e = engine_.CreateNamedEntity("ammo_buckshot");
        ASSERT_NE(e, nullptr);
        const Vec3 at(700.0f + (i % 10) * 20.0f, 400.0f + (i / 10) * 20.0f, 16.0f);
        engine_.SetOrigin(e, &at);
        made.push_back(e);
    }
    CBot* bot = ScanAt(kHall);
    const CItemList& ammo = bot->m_rgItemLists[ITEMTYPE_AMMO];
    ASSERT_EQ(ammo.m_cItems, 50);
    // the map's two come first (lower entity numbers), then the first 48 made
    EXPECT_EQ(ammo.m_rgpEdicts[49], made[47]);
    for (int i = 0; i < 50; ++i) EXPECT_NE(ammo.m_rgpEdicts[i], made[48]);
}

// The nearest item that lies in the view cone with nothing of the world between; a ladder needs
// only the clear line. Several visible: the nearer.
TEST_F(Items, TheNearestVisibleItemOfAType) {
    Start("depot", 1);
    const struct {
        const char* what;
        Vec3 spot;
        float yaw;
        int type;
        const char* nearest;
    } cases[] = {
        {"the handgun ahead", kHall, 0, ITEMTYPE_WEAPON, "weapon_9mmhandgun"},
        {"the crowbar ahead, the handgun behind", kHall, 250, ITEMTYPE_WEAPON, "weapon_crowbar"},
        {"neither in the view", kHall, 90, ITEMTYPE_WEAPON, "none"},
        {"ammunition ahead left", kHall, 0, ITEMTYPE_AMMO, "ammo_glockclip"},
        {"the nearer ammunition ahead right", kHall, 250, ITEMTYPE_AMMO, "ammo_9mmclip"},
        {"both in the view: the nearer", kHall, 300, ITEMTYPE_AMMO, "ammo_9mmclip"},
        {"a ladder behind is seen", kHall, 0, ITEMTYPE_LADDER, "func_ladder"},
        {"a ladder below the platform's edge is not", kOnThePlatform, 0, ITEMTYPE_LADDER, "none"},
        {"a crossbow in the view behind a wall", kByTheDoor, 17, ITEMTYPE_WEAPON, "none"},
        {"the health kit", kByTheDoor, 290, ITEMTYPE_HEALTHKIT, "item_healthkit"},
        {"the health charger", kByTheChargers, 90, ITEMTYPE_HEALTHCHARGER, "func_healthcharger"},
        {"the armour charger", kByTheChargers, 90, ITEMTYPE_ARMORCHARGER, "func_recharge"},
        {"a charger behind", kByTheChargers, 270, ITEMTYPE_ARMORCHARGER, "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CBot* bot = ScanAt(c.spot, c.yaw);
        EXPECT_EQ(ClassOf(bot, c.type, BOTEXP_NearestItem(c.type)), c.nearest);
    }
    ScanAt(kHall);
    EXPECT_EQ(BOTEXP_NearestItem(-1), -1);
    EXPECT_EQ(BOTEXP_NearestItem(7), -1);
}

// Two health kits in view, one on each side of the view at one whole-unit distance: the one
// listed first is the nearest.
TEST_F(Items, OfTwoHealthKitsAtOneDistanceTheFirstListedIsTheNearest) {
    Start("depot", 1);
    for (float y : {650.0f, 550.0f}) {
        Edict* e = engine_.CreateNamedEntity("item_healthkit");
        ASSERT_NE(e, nullptr);
        const Vec3 at(900.0f, y, 16.0f);
        engine_.SetOrigin(e, &at);
    }
    CBot* bot = ScanAt(kHall);
    ASSERT_EQ(bot->m_rgItemLists[ITEMTYPE_HEALTHKIT].m_cItems, 2);
    ASSERT_EQ(BOTEXP_DistanceToItem(ITEMTYPE_HEALTHKIT, 0), BOTEXP_DistanceToItem(ITEMTYPE_HEALTHKIT, 1));
    EXPECT_EQ(BOTEXP_NearestItem(ITEMTYPE_HEALTHKIT), 0);
}

// The handgun lies straight along the x axis from the hall spot: the cone's edge is the view
// yaw itself.
TEST_F(Items, AnItemExactlySixtyDegreesOffIsStillSeen) {
    Start("depot", 1);
    const struct {
        float yaw;
        bool seen;
    } cases[] = {{60, true}, {60.1f, false}, {300, true}, {299.9f, false}, {-60, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.yaw);
        CBot* bot = ScanAt(kHall, c.yaw);
        EXPECT_EQ(ClassOf(bot, ITEMTYPE_WEAPON, BOTEXP_NearestItem(ITEMTYPE_WEAPON)) == "weapon_9mmhandgun", c.seen);
    }
}

// Measures go to the entity as it stands now or to the place it was listed at, by type: after
// the scan every listed thing moves 40 units, and only the entity measures follow.
TEST_F(Items, MeasuresFollowTheEntityOrStayWhereItWasListed) {
    Start("depot", 1);
    const struct {
        int type;
        Vec3 spot;
        float yaw;
        bool yaw_, distance, pitch;   // true: measured to the entity
    } cases[] = {
        {ITEMTYPE_WEAPON, kHall, 0, true, true, true},
        {ITEMTYPE_AMMO, kHall, 0, true, true, true},
        {ITEMTYPE_LADDER, kHall, 180, false, false, false},
        {ITEMTYPE_HEALTHKIT, kByTheDoor, 290, false, true, false},
        {ITEMTYPE_HEALTHCHARGER, kByTheChargers, 90, true, true, true},
        {ITEMTYPE_ARMORCHARGER, kByTheChargers, 90, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        CBot* bot = ScanAt(c.spot, c.yaw);
        const CItemList& list = bot->m_rgItemLists[c.type];
        ASSERT_GT(list.m_cItems, 0);
        const Vec3 listed = list.m_rgvecPositions[0];
        // at the scan the stored place and the entity agree (a ladder: the centre of its box)
        const Vec3 to = listed - bot->pev->origin;
        EXPECT_EQ(BOTEXP_DistanceToItem(c.type, 0), static_cast<int>(to.Length()));
        const float yaw = BOTEXP_YawToItem(c.type, 0);
        const int distance = BOTEXP_DistanceToItem(c.type, 0);
        const float pitch = BOTEXP_PitchToItem(c.type, 0);
        EXPECT_EQ(pitch, std::trunc(pitch));   // whole degrees
        EntVars& v = list.m_rgpEntities[0]->pev[0];
        const Vec3 was = v.origin;
        v.origin = was + Vec3(40, 40, 40);
        EXPECT_EQ(BOTEXP_YawToItem(c.type, 0) != yaw, c.yaw_);
        EXPECT_EQ(BOTEXP_DistanceToItem(c.type, 0) != distance, c.distance);
        EXPECT_EQ(BOTEXP_PitchToItem(c.type, 0) != pitch, c.pitch);
        v.origin = was;
    }
    // a weapon box: the place it was listed at
    ScanAt(kHall);
    EXPECT_EQ(BOTEXP_YawToItem(ITEMTYPE_WEAPONBOX, 0), 0.0f);   // none listed
    EXPECT_EQ(BOTEXP_YawToItem(ITEMTYPE_WEAPON, 2), 0.0f);      // past the list
    EXPECT_EQ(BOTEXP_DistanceToItem(ITEMTYPE_WEAPON, -1), 0);
    EXPECT_EQ(BOTEXP_PitchToItem(7, 0), 0.0f);
}

TEST_F(Items, AWeaponBoxIsKnownByThePlaceItWasListedAt) {
    Start("depot", 1);
    LocalClient* ada = server_->ConnectLocal("Ada");
    ASSERT_NE(ada, nullptr);
    Place(PlayerOf(ada), Vec3(950, 450, 36), 270);
    Settle();
    ada->Command("drop");
    server_->Advance(1.0);
    Place(PlayerOf(ada), Vec3(2600, 1300, 36));
    Edict* box = Find("weaponbox");
    ASSERT_NE(box, nullptr);
    const Vec3 lying = box->v.origin;
    CBot* bot = ScanAt(kHall, 300);
    ASSERT_EQ(bot->m_rgItemLists[ITEMTYPE_WEAPONBOX].m_cItems, 1);
    EXPECT_EQ(BOTEXP_NearestItem(ITEMTYPE_WEAPONBOX), 0);
    EXPECT_EQ(BOTEXP_DistanceToItem(ITEMTYPE_WEAPONBOX, 0), static_cast<int>((lying - bot->pev->origin).Length()));
    EXPECT_EQ(BOTEXP_CanGetItem(ITEMTYPE_WEAPONBOX, 0), 1);
    EXPECT_EQ(BOTEXP_CanGetItem(ITEMTYPE_WEAPONBOX, 1), 0);
    box->v.origin = lying + Vec3(0, 0, 100);
    EXPECT_EQ(BOTEXP_DistanceToItem(ITEMTYPE_WEAPONBOX, 0), static_cast<int>((lying - bot->pev->origin).Length()));
    box->v.origin = lying;
}

TEST_F(Items, CanGetItemByType) {
    Start("depot", 1);
    CBot* bot = Bot(1);
    const struct {
        const char* what;
        Vec3 spot;
        int type;
        const char* item;   // the listed item asked about; null: the index below
        int index;
        std::function<void(CBot*)> setup;
        bool can;
    } cases[] = {
        {"a weapon it carries", kHall, ITEMTYPE_WEAPON, "weapon_9mmhandgun", 0, nullptr, true},
        {"a weapon it lacks", kByTheDoor, ITEMTYPE_WEAPON, "weapon_crossbow", 0, nullptr, false},
        {"ammunition it has room for", kHall, ITEMTYPE_AMMO, "ammo_9mmclip", 0, nullptr, true},
        {"ammunition it is full of", kHall, ITEMTYPE_AMMO, "ammo_9mmclip", 0,
         [](CBot* b) { for (int& a : b->m_rgAmmo) a = 250; }, false},
        {"a weapon index past the list", kHall, ITEMTYPE_WEAPON, nullptr, 2, nullptr, false},
        {"a ladder", kHall, ITEMTYPE_LADDER, "func_ladder", 0, nullptr, false},
        {"a health kit when hurt, any index", kHall, ITEMTYPE_HEALTHKIT, nullptr, 999,
         [](CBot* b) { b->pev->health = 40; }, true},
        {"a health kit when well", kHall, ITEMTYPE_HEALTHKIT, nullptr, 999, [](CBot* b) { b->pev->health = 100; }, false},
        {"a full charger when hurt", kByTheChargers, ITEMTYPE_HEALTHCHARGER, "func_healthcharger", 0,
         [](CBot* b) { b->pev->health = 40; }, true},
        {"a charger when well", kByTheChargers, ITEMTYPE_HEALTHCHARGER, "func_healthcharger", 0,
         [](CBot* b) { b->pev->health = 100; }, false},
        {"an armour charger tests health too", kByTheChargers, ITEMTYPE_ARMORCHARGER, "func_recharge", 0,
         [](CBot* b) { b->pev->health = 40; }, true},
        {"a charger index past the list", kByTheChargers, ITEMTYPE_HEALTHCHARGER, nullptr, 1,
         [](CBot* b) { b->pev->health = 40; }, false},
        {"a negative index", kHall, ITEMTYPE_HEALTHKIT, nullptr, -1, [](CBot* b) { b->pev->health = 40; }, false},
        {"no such type", kHall, 7, nullptr, 0, [](CBot* b) { b->pev->health = 40; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScanAt(c.spot);
        const int spawnAmmo[kMaxAmmoSlots] = {};
        int saved[kMaxAmmoSlots];
        std::copy(std::begin(bot->m_rgAmmo), std::end(bot->m_rgAmmo), saved);
        (void)spawnAmmo;
        if (c.setup) c.setup(bot);
        int index = c.index;
        if (c.item) {
            const CItemList& list = bot->m_rgItemLists[c.type];
            index = -1;
            for (int i = 0; i < list.m_cItems; ++i)
                if (std::string(list.m_rgpEntities[i]->pev->className) == c.item) index = i;
            ASSERT_GE(index, 0);
        }
        EXPECT_EQ(BOTEXP_CanGetItem(c.type, index), c.can ? 1 : 0);
        std::copy(std::begin(saved), std::end(saved), bot->m_rgAmmo);
        bot->pev->health = 100;
    }
    // a used-up charger
    ScanAt(kByTheChargers);
    bot->pev->health = 40;
    bot->m_rgItemLists[ITEMTYPE_ARMORCHARGER].m_rgpEntities[0]->pev->frame = 1.0f;
    EXPECT_EQ(BOTEXP_CanGetItem(ITEMTYPE_ARMORCHARGER, 0), 0);
}

// An entry names its entity only while the entity's record still carries it: a record freed
// and given to a new entity of the same class is not read.
TEST_F(Items, AnEntryWhoseEntityWasFreedIsNeverRead) {
    Start("depot", 1);
    CBot* bot = ScanAt(kHall, 270);
    const CItemList& ammo = bot->m_rgItemLists[ITEMTYPE_AMMO];
    int index = -1;
    for (int i = 0; i < ammo.m_cItems; ++i)
        if (std::string(ammo.m_rgpEntities[i]->pev->className) == "ammo_9mmclip") index = i;
    ASSERT_GE(index, 0);
    ASSERT_EQ(BOTEXP_NearestItem(ITEMTYPE_AMMO), index);
    ASSERT_GT(BOTEXP_DistanceToItem(ITEMTYPE_AMMO, index), 0);
    ASSERT_EQ(BOTEXP_CanGetItem(ITEMTYPE_AMMO, index), 1);
    Edict* record = ammo.m_rgpEdicts[index];
    const Vec3 at = record->v.origin;
    engine_.RemoveEntity(record);
    Frames(1);
    // new entities until one takes that record
    Edict* again = nullptr;
    for (int i = 0; i < 64 && again != record; ++i) {
        again = engine_.CreateNamedEntity("ammo_9mmclip");
        ASSERT_NE(again, nullptr);
        engine_.SetOrigin(again, &at);
    }
    ASSERT_EQ(again, record);
    Place(bot, kHall, 270);
    EXPECT_EQ(BOTEXP_DistanceToItem(ITEMTYPE_AMMO, index), 0);
    EXPECT_EQ(BOTEXP_YawToItem(ITEMTYPE_AMMO, index), 0.0f);
    EXPECT_EQ(BOTEXP_PitchToItem(ITEMTYPE_AMMO, index), 0.0f);
    EXPECT_EQ(BOTEXP_CanGetItem(ITEMTYPE_AMMO, index), 0);
    EXPECT_NE(BOTEXP_NearestItem(ITEMTYPE_AMMO), index);
    // the next scan lists the new one
    Scan(bot);
    Place(bot, kHall, 270);
    EXPECT_GT(BOTEXP_DistanceToItem(ITEMTYPE_AMMO, BOTEXP_NearestItem(ITEMTYPE_AMMO)), 0);
}

TEST_F(Items, WeaponsAndAmmunitionTheBotHas) {
    Start("depot", 1);
    CBot* bot = Current(1);
    // spawned with the crowbar and the handgun in hand: 17 in the clip, 68 more carried
    EXPECT_EQ(BOTEXP_GetCurrentWeapon(), kWeapon9mmHandgun);
    EXPECT_EQ(BOTEXP_AmmoInClip(), 17);
    EXPECT_EQ(BOTEXP_PrimaryAmmoInStock(2), 68);
    EXPECT_EQ(BOTEXP_PrimaryAmmoInStock(4), 68);   // the same 9mm
    EXPECT_EQ(BOTEXP_SecondaryAmmoInStock(2), 0);  // the handgun has no second ammunition
    const struct {
        int weapon;
        bool has;
    } guns[] = {{-1, false}, {0, false}, {1, true}, {2, true}, {5, false}, {7, false}, {15, false}, {16, false}};
    for (const auto& g : guns) EXPECT_EQ(BOTEXP_GetPossessesGun(g.weapon), g.has ? 1 : 0) << g.weapon;

    // every ammunition index holding a count of its own: each weapon reads its own name's
    for (int i = 0; i < kMaxAmmoSlots; ++i) bot->m_rgAmmo[i] = 100 + i;
    const struct {
        int weapon, sameAs;
    } stock[] = {{4, 2}, {10, 9}};
    for (const auto& s : stock) EXPECT_EQ(BOTEXP_PrimaryAmmoInStock(s.weapon), BOTEXP_PrimaryAmmoInStock(s.sameAs));
    std::set<int> counts;
    for (int weapon : {2, 3, 6, 7, 8, 9, 12, 13, 14, 15}) {
        const int n = BOTEXP_PrimaryAmmoInStock(weapon);
        EXPECT_GT(n, 100) << weapon;
        EXPECT_LT(n, 100 + kMaxAmmoSlots) << weapon;
        counts.insert(n);
    }
    EXPECT_EQ(counts.size(), 10u);
    for (const auto& fixed : {std::pair{1, 1}, {11, 8}, {0, 0}, {5, 0}, {16, 0}, {-1, 0}})
        EXPECT_EQ(BOTEXP_PrimaryAmmoInStock(fixed.first), fixed.second) << fixed.first;

    // the crowbar: no clip, no ammunition at all
    bot->m_pActiveItem = bot->m_rgpWeapons[kWeaponCrowbar];
    EXPECT_EQ(BOTEXP_GetCurrentWeapon(), kWeaponCrowbar);
    EXPECT_EQ(BOTEXP_AmmoInClip(), 0);
    EXPECT_EQ(BOTEXP_SecondaryAmmoInStock(1), 0);
    bot->m_pActiveItem = nullptr;
    EXPECT_EQ(BOTEXP_GetCurrentWeapon(), 0);
    EXPECT_EQ(BOTEXP_AmmoInClip(), 0);
    EXPECT_EQ(BOTEXP_SecondaryAmmoInStock(2), 0);
    bot->m_pActiveItem = bot->m_rgpWeapons[kWeapon9mmHandgun];

    // the 9mmAR from the platform: its grenades are the second ammunition
    Place(bot, Vec3(200, 700, 164));
    server_->Advance(0.5);
    ASSERT_TRUE(bot->HasWeapon(kWeapon9mmAR));
    bot->m_pActiveItem = bot->m_rgpWeapons[kWeapon9mmAR];
    EXPECT_EQ(BOTEXP_GetCurrentWeapon(), kWeapon9mmAR);
    EXPECT_EQ(BOTEXP_SecondaryAmmoInStock(4), bot->m_rgAmmo[bot->m_pActiveItem->m_iSecondaryAmmoType]);
    EXPECT_EQ(BOTEXP_AmmoInClip(), bot->m_pActiveItem->m_iClip);
}

}  // namespace
}  // namespace perception_test
