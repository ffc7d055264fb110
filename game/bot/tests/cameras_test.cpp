// The chase and free cameras through the real engine, watched by human clients in process:
// where the camera stands, what the viewer is told, and how it ends when people leave.
#include <cmath>
#include <string>
#include <vector>

#include "game/bot/tests/framework_server.h"
#include "platform/engine/server/server_impl.h"

namespace trevik::testing {
namespace {

using engine::LocalClient;

class Cameras : public FrameworkServer {
protected:
    void SetUp() override {
        FrameworkServer::SetUp();
        engine::FillEngineApi(&engine_);
    }

    Edict* Camera(const char* className) const { return server_->FindEntity(className); }
    void Place(int index, const Vec3& origin, float yaw) {
        Edict* e = Entity(index);
        engine_.SetOrigin(e, &origin);
        e->v.viewAngles = Vec3(0, yaw, 0);
        e->v.velocity = Vec3();
    }
    static std::string LastHud(const LocalClient* client) {
        const auto hud = client->MessagesNamed("HudText");
        return hud.empty() ? "" : hud.back().Text(0);
    }
    // Hidden, undamageable and seeing through the camera, or back to itself.
    void ExpectWatching(const LocalClient* client, const Edict* camera) {
        const CBasePlayer* viewer = Player(client);
        EXPECT_EQ(client->ViewEntity(), engine_.IndexOfEntity(camera));
        EXPECT_EQ(viewer->pev->effects & kEfNoDraw, kEfNoDraw);
        EXPECT_EQ(viewer->pev->solid, kSolidNot);
        EXPECT_EQ(viewer->pev->takeDamage, static_cast<float>(kDamageNo));
        EXPECT_EQ(viewer->m_iHideHUD & (kHideWeapons | kHideHealth), kHideWeapons | kHideHealth);
    }
    void ExpectBackToItself(const LocalClient* client) {
        const CBasePlayer* viewer = Player(client);
        EXPECT_EQ(client->ViewEntity(), client->Index());
        EXPECT_EQ(viewer->pev->effects & kEfNoDraw, 0);
        EXPECT_EQ(viewer->pev->solid, kSolidSlideBox);
        EXPECT_EQ(viewer->pev->takeDamage, static_cast<float>(kDamageAim));
        EXPECT_EQ(viewer->m_iHideHUD & (kHideWeapons | kHideHealth | kHideAll), 0);
        EXPECT_EQ(viewer->pev->flags & kFlFrozen, 0);
        EXPECT_EQ(viewer->m_pChaseCam, nullptr);
        EXPECT_EQ(viewer->m_pFreeCam, nullptr);
    }
    // A dead viewer who lets go of every button and presses one lives again.
    void ExpectRespawns(LocalClient* client) {
        client->SetMove(Vec3(), 0, 0, 0, 0);
        server_->Advance(1.5);
        client->SetMove(Vec3(), 0, 0, 0, kInJump);
        Frames(2);
        client->SetMove(Vec3(), 0, 0, 0, 0);
        EXPECT_EQ(Player(client)->pev->deadState, kDeadNo);
        EXPECT_GT(Player(client)->pev->health, 0.0f);
    }

    EngineApi engine_{};
};

struct OrbitCase {
    float viewerPitch, viewerYaw;
    Vec3 target;
    float targetYaw;
    Vec3 camera;
};

TEST_F(Cameras, TheChaseCamOrbitsItsTargetAsTheViewerLooks) {
    Start();
    LocalClient* ada = Join("Ada");   // 1
    AddBots(1);                       // 2
    Place(2, Vec3(300, 0, 36), 90);
    Frames(1);
    ada->ClearReceived();
    ada->Command("bot chasecam 2");
    CBasePlayer* viewer = Player(ada);
    Edict* camera = Camera("entity_chasecam");
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(viewer->m_pChaseCam, static_cast<void*>(camera->privateData));
    ExpectWatching(ada, camera);
    EXPECT_NE(viewer->pev->deadState, kDeadNo);
    ASSERT_FALSE(ada->MessagesNamed("HudText").empty());
    EXPECT_EQ(ada->MessagesNamed("HudText")[0].Text(0), "Chase cam is following " + Name(2) + "\n");
    EXPECT_EQ(std::string(camera->v.model), "models/mechgibs.mdl");
    EXPECT_EQ(camera->v.fixAngle, 1);

    // The eye stands 68 above the floor; the camera 100 from it, 25 higher, or at the wall.
    const std::vector<OrbitCase> cases = {
        {0, 0, {300, 0, 36}, 90, {300, 100, 93}},       // behind the target's facing
        {0, 90, {300, 0, 36}, 0, {300, 100, 93}},       // the two yaws add
        {0, 180, {300, 0, 36}, 90, {300, -100, 93}},
        {30, 0, {300, 0, 36}, 90, {300, 86.6f, 143}},   // looking down lifts it
        {120, 0, {300, 0, 36}, 90, {300, 0, 193}},      // pitch held at 90: straight above
        {-90, 0, {300, 0, 36}, 90, {300, 0, 0}},        // below the eye: the floor stops it
        {0, 0, {300, 440, 36}, 90, {300, 480, 78}},     // at a wall 40 in front of the target
    };
    for (const OrbitCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "pitch " << c.viewerPitch << " yaw " << c.viewerYaw << " target yaw "
                                        << c.targetYaw << " at y " << c.target.y);
        Place(2, c.target, c.targetYaw);
        ada->SetMove(Vec3(c.viewerPitch, c.viewerYaw, 15), 0, 0, 0, 0);
        Frames(2);
        const Vec3& expect = c.camera;
        EXPECT_NEAR(camera->v.origin.x, expect.x, 0.6);
        EXPECT_NEAR(camera->v.origin.y, expect.y, 0.6);
        EXPECT_NEAR(camera->v.origin.z, expect.z, 0.6);
        const float pitch = std::fmin(std::fmax(c.viewerPitch, -90.0f), 90.0f);
        EXPECT_EQ(viewer->pev->viewAngles.x, pitch);
        EXPECT_FLOAT_EQ(viewer->pev->angles.x, pitch * 0.33333334f);
        EXPECT_EQ(viewer->pev->viewAngles.z, 0.0f);
        // It looks at the eye.
        const Vec3 eye = c.target + Vec3(0, 0, 32), to = eye - camera->v.origin;
        if (to.Length2D() > 1.0f) {
            EXPECT_NEAR(camera->v.angles.y, std::fmod(std::atan2(to.y, to.x) * 180 / M_PI + 360, 360), 0.5);
        }
        EXPECT_NEAR(camera->v.angles.x, -std::atan2(to.z, to.Length2D()) * 180 / M_PI, 0.5);
        EXPECT_EQ(LastHud(ada), Name(2) + " [Health 100]\n");
    }
    ada->ClearReceived();
    Frames(3);   // the line goes out on every think
    EXPECT_GE(ada->MessagesNamed("HudText").size(), 3u);
}

TEST_F(Cameras, ButtonsSwitchToTheNextAndPreviousLivingPlayer) {
    Start();
    LocalClient* ada = Join("Ada");   // 1
    AddBots(7);                       // 2 .. 8
    for (int gone : {3, 4, 6, 8}) server_->Console("bot remove " + std::to_string(gone));
    Frames(1);
    // Attack held when the camera starts switches nothing until it has been let go.
    ada->SetMove(Vec3(), 0, 0, 0, kInAttack);
    Frames(1);
    ada->Command("bot chasecam 7");
    const float deaths = static_cast<float>(Player(ada)->m_iDeaths);
    Frames(3);
    EXPECT_EQ(LastHud(ada), Name(7) + " [Health 100]\n");

    struct Press {
        int button;
        int target;
    };
    const std::vector<Press> presses = {
        {kInAttack, 2},    // after 7 the numbers wrap around
        {kInAttack, 5},
        {kInAttack2, 2},
        {kInAttack2, 7},   // before 2, from the top
        {kInAttack2, 5},
    };
    for (const Press& p : presses) {
        ada->SetMove(Vec3(), 0, 0, 0, 0);
        Frames(1);
        ada->SetMove(Vec3(), 0, 0, 0, p.button);
        Frames(4);   // held: one switch
        EXPECT_EQ(LastHud(ada), Name(p.target) + " [Health 100]\n") << p.button << " to " << p.target;
    }
    ada->SetMove(Vec3(), 0, 0, 0, 0);
    // Naming the viewer itself changes nothing; another player is followed without a new death.
    ada->Command("bot chasecam 1");
    Frames(1);
    EXPECT_EQ(LastHud(ada), Name(5) + " [Health 100]\n");
    ada->Command("bot chasecam 2");
    Frames(1);
    EXPECT_EQ(LastHud(ada), Name(2) + " [Health 100]\n");
    EXPECT_EQ(static_cast<float>(Player(ada)->m_iDeaths), deaths);
    EXPECT_EQ(CountEntities("entity_chasecam"), 1u);
}

TEST_F(Cameras, TheChaseCamFollowsThroughDeathAndEndsWhenTheTargetLeaves) {
    Start();
    LocalClient* ada = Join("Ada");
    AddBots(1);
    ada->Command("bot chasecam 2");
    Edict* world = Entity(0);
    Bot(2)->TakeDamage(&world->v, &world->v, 96, 0);
    Frames(2);
    EXPECT_EQ(LastHud(ada), Name(2) + " [Health 4]\n");
    // Dead, the line shows no health left, whatever the client copy last held.
    Bot(2)->TakeDamage(&world->v, &world->v, 500, 0);
    Frames(2);
    EXPECT_NE(Bot(2)->pev->deadState, kDeadNo);
    ada->ClearReceived();
    Frames(2);
    EXPECT_EQ(LastHud(ada), Name(2) + " [Health 0]\n");
    EXPECT_EQ(Bot(2)->m_iClientHealth, 4) << "the sensor's copy stays as it was";
    server_->Advance(8.0);   // the bot respawns
    ASSERT_EQ(Bot(2)->pev->deadState, kDeadNo);
    EXPECT_EQ(LastHud(ada), Name(2) + " [Health 100]\n");
    ASSERT_NE(Camera("entity_chasecam"), nullptr);
    // 100 from the eye, which is 32 above the origin, and 25 higher: about 115 from the origin.
    EXPECT_NEAR((Camera("entity_chasecam")->v.origin - Entity(2)->v.origin).Length(), 115.1, 2);

    // Its object is gone with it: the next think notices by the player number alone.
    server_->Console("bot remove 2");
    Frames(2);
    EXPECT_EQ(Player(2), nullptr);
    EXPECT_EQ(CountEntities("entity_chasecam"), 0u);
    ExpectBackToItself(ada);
    ExpectRespawns(ada);
}

TEST_F(Cameras, TheFreeCamFliesByTheKeysPressedInTheFrame) {
    Start();
    LocalClient* ada = Join("Ada");
    ada->SetMove(Vec3(0, 45, 0), 0, 0, 0, 0);
    Frames(2);
    CBasePlayer* viewer = Player(ada);
    ada->Command("bot freecam on");
    Edict* camera = Camera("entity_freecam");
    ASSERT_NE(camera, nullptr);
    const Vec3 hidden = viewer->pev->origin;
    EXPECT_EQ(camera->v.origin, hidden);
    EXPECT_EQ(camera->v.angles.y, 45.0f);   // the viewer's yaw until the first think
    EXPECT_EQ(viewer->pev->moveType, kMoveNone);
    EXPECT_EQ(viewer->pev->gravity, 0.0f);
    ExpectWatching(ada, camera);

    Frames(4);
    const Vec3 open(0, -300, 150);
    engine_.SetOrigin(camera, &open);
    struct Flight {
        Vec3 view;
        int buttons;
        Vec3 first, held;   // the velocity on the frame of the press and on the next one
    };
    const std::vector<Flight> flights = {
        {{0, 0, 0}, kInForward, {250, 0, 0}, {}},
        {{0, 0, 0}, kInMoveLeft, {0, 200, 0}, {}},
        {{90, 0, 0}, kInForward, {250, 0, -250}, {}},   // looking down sinks it
        {{0, 90, 0}, kInForward, {0, 250, 0}, {}},
        {{0, 0, 0}, kInForward | kInBack, {-250, 0, 0}, {}},
        {{0, 0, 0}, kInMoveLeft | kInMoveRight, {0, -200, 0}, {}},
        {{0, 0, 0}, kInJump, {0, 0, 115}, {0, 0, 115}},   // a held jump keeps rising
    };
    for (const Flight& f : flights) {
        SCOPED_TRACE(::testing::Message() << "buttons " << f.buttons << " pitch " << f.view.x << " yaw " << f.view.y);
        ada->SetMove(f.view, 0, 0, 0, 0);
        Frames(2);
        EXPECT_EQ(camera->v.velocity, Vec3());
        EXPECT_EQ(camera->v.angles, f.view);
        ada->SetMove(f.view, 0, 0, 0, f.buttons);
        Frames(1);
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(camera->v.velocity[a], f.first[a], 0.2) << a;
        Frames(1);
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(camera->v.velocity[a], f.held[a], 0.2) << a;
    }
    ada->SetMove(Vec3(), 0, 0, 0, 0);
    Frames(2);
    EXPECT_EQ(viewer->pev->origin, hidden);   // the body stayed where it was hidden

    ada->Command("bot freecam off");
    EXPECT_EQ(viewer->pev->origin, hidden);
    ExpectBackToItself(ada);
    Frames(1);
    EXPECT_EQ(CountEntities("entity_freecam"), 0u);
    ExpectRespawns(ada);

    // A viewer who can be hurt again ends its camera at the next think.
    ada->Command("bot freecam on");
    Frames(4);
    viewer->pev->takeDamage = static_cast<float>(kDamageAim);
    Frames(1);
    EXPECT_EQ(viewer->m_pFreeCam, nullptr);
    EXPECT_EQ(ada->ViewEntity(), ada->Index());
}

TEST_F(Cameras, TheFreeCamJumpsNextToTheLivingPlayers) {
    Start();
    AddBots(1);                       // 1
    LocalClient* ada = Join("Ada");   // 2
    AddBots(4);                       // 3 .. 6
    server_->Console("bot remove 4");
    server_->Console("bot remove 5");
    Frames(1);
    ada->Command("bot freecam on");
    Edict* camera = Camera("entity_freecam");
    ASSERT_NE(camera, nullptr);
    Frames(4);
    const std::vector<std::pair<int, int>> jumps = {
        {kInAttack, 3}, {kInAttack, 6}, {kInAttack, 1}, {kInAttack2, 6}, {kInAttack2, 3},
    };
    for (const auto& [button, near] : jumps) {
        ada->SetMove(Vec3(), 0, 0, 0, 0);
        Frames(1);
        ada->SetMove(Vec3(), 0, 0, 0, button);
        Frames(3);
        EXPECT_EQ(camera->v.origin, Entity(near)->v.origin - Vec3(50, 0, 0)) << near;
        EXPECT_EQ(LastHud(ada), "Free cam is near " + Name(near) + "\n") << near;
    }
}

TEST_F(Cameras, SwitchingCamerasCarriesThePlaceOver) {
    Start();
    LocalClient* ada = Join("Ada");
    AddBots(1);
    Place(2, Vec3(300, 0, 36), 90);
    ada->Command("bot chasecam 2");
    Frames(3);
    const Vec3 watched = Camera("entity_chasecam")->v.origin;
    ada->Command("bot freecam on");
    CBasePlayer* viewer = Player(ada);
    EXPECT_EQ(viewer->m_pChaseCam, nullptr);
    ASSERT_NE(viewer->m_pFreeCam, nullptr);
    EXPECT_EQ(viewer->pev->origin, watched);
    EXPECT_EQ(Camera("entity_freecam")->v.origin, watched);
    ExpectWatching(ada, Camera("entity_freecam"));
    Frames(1);
    EXPECT_EQ(CountEntities("entity_chasecam"), 0u);

    ada->Command("bot chasecam 2");
    EXPECT_EQ(viewer->m_pFreeCam, nullptr);
    ASSERT_NE(viewer->m_pChaseCam, nullptr);
    Frames(1);
    EXPECT_EQ(CountEntities("entity_freecam"), 0u);
    EXPECT_EQ(CountEntities("entity_chasecam"), 1u);
}

TEST_F(Cameras, ViewersWhoLeaveOrChangeMapLeaveNoCameraBehind) {
    Start(8, "mp_timelimit 0.05");   // the map is over after 3 seconds
    AddBots(1);
    LocalClient* ada = Join("Ada");
    LocalClient* bob = Join("Bob");
    LocalClient* cid = Join("Cid");
    ada->Command("bot chasecam 1");
    bob->Command("bot freecam on");
    cid->Command("bot chasecam 1");
    Frames(2);
    ada->Disconnect();   // the game stops its camera
    Frames(1);
    EXPECT_EQ(CountEntities("entity_chasecam"), 1u);

    // Once the map is over a leaving player's cameras are not stopped: they notice by
    // themselves that their viewer has gone.
    server_->Advance(3.5);
    ASSERT_TRUE(server_->OutputContains("Time limit reached"));
    bob->Disconnect();
    cid->Disconnect();
    Frames(2);
    EXPECT_EQ(CountEntities("entity_chasecam"), 0u);
    EXPECT_EQ(CountEntities("entity_freecam"), 0u);

    // A new map frees every entity that is not a client; the viewers get their own view back.
    server_->Console("mp_timelimit 0");
    server_->Console("map arena");
    LocalClient* dee = Join("Dee");
    LocalClient* eve = Join("Eve");
    dee->Command("bot chasecam 1");
    eve->Command("bot freecam on");
    Frames(2);
    server_->Console("map arena");
    for (LocalClient* viewer : {dee, eve}) {
        EXPECT_EQ(viewer->ViewEntity(), viewer->Index());
        EXPECT_EQ(Player(viewer)->m_pChaseCam, nullptr);
        EXPECT_EQ(Player(viewer)->m_pFreeCam, nullptr);
    }
    dee->Command("bot chasecam off");
    eve->Command("bot freecam off");
    Frames(2);
    dee->Command("bot chasecam 1");
    Frames(2);
    EXPECT_EQ(CountEntities("entity_chasecam"), 1u);
}

}  // namespace
}  // namespace trevik::testing
