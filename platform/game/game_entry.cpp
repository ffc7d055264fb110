// The game table handed to the engine, and the entries behind it.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/game/cbase.h"
#include "platform/game/client.h"
#include "platform/game/framework_hooks.h"
#include "platform/game/gamerules.h"
#include "platform/game/player.h"
#include "platform/game/util.h"

// Connects the engine to the game objects: the exported entry checks the API version, keeps the
// engine's pointers and fills the table through which the engine calls in. The entity entries turn
// an Edict into its object and forward the call, and do nothing when there is no fitting object.
// Client entries also consult the shared g_pGameRules and test it first, as it can be null until
// ServerActivate. g_engine and g_globals must be set before an entry runs, because the entries use
// them unchecked.
int g_iSkillLevel = 1;
// Follows mp_teamplay frame by frame, but the rules object is chosen only when InstallGameRules
// runs, so the two can differ after a change in mid-map.
float g_flTeamplay = 0.0f;
int g_iFrameCount = 0;

namespace {

void RegisterMessages() {
    g_msgTextMsg = g_engine->RegisterUserMessage("TextMsg", -1);
    g_msgSayText = g_engine->RegisterUserMessage("SayText", -1);
    g_msgHudText = g_engine->RegisterUserMessage("HudText", -1);
    g_msgShowMenu = g_engine->RegisterUserMessage("ShowMenu", -1);
    g_msgDeathMsg = g_engine->RegisterUserMessage("DeathMsg", -1);
    // The size counts the bytes of the body: SendScoreInfo writes a byte and two shorts, 1 + 2 + 2
    // = 5. DeathMsg ends in a string, so its length varies and it is registered with -1.
    g_msgScoreInfo = g_engine->RegisterUserMessage("ScoreInfo", 5);
    g_msgHealth = g_engine->RegisterUserMessage("Health", 1);
    g_msgBattery = g_engine->RegisterUserMessage("Battery", 2);
    g_msgCurWeapon = g_engine->RegisterUserMessage("CurWeapon", 3);
    g_msgAmmoX = g_engine->RegisterUserMessage("AmmoX", 2);
    g_msgWeaponList = g_engine->RegisterUserMessage("WeaponList", -1);
    g_msgWeapPickup = g_engine->RegisterUserMessage("WeapPickup", 1);
    g_msgAmmoPickup = g_engine->RegisterUserMessage("AmmoPickup", 2);
    g_msgItemPickup = g_engine->RegisterUserMessage("ItemPickup", -1);
    g_msgInView = g_engine->RegisterUserMessage("InView", -1);
    g_msgHit = g_engine->RegisterUserMessage("Hit", -1);
}

}  // namespace

void OnGameInit() {
    // Settings of the engine the game reads.
    g_engine->CvarGetFloat("sv_gravity");
    g_engine->CvarGetFloat("sv_aim");
    g_engine->CvarGetFloat("mp_footsteps");
    // The game's own.
    g_engine->RegisterVariable("mp_teamplay", "0");
    g_engine->RegisterVariable("mp_teamlist", "");
    g_engine->RegisterVariable("mp_fraglimit", "0");
    g_engine->RegisterVariable("mp_timelimit", "0");
    g_engine->RegisterVariable("mp_friendlyfire", "0");
    g_engine->RegisterVariable("sv_cheats", "0");
    g_engine->RegisterVariable("skill", "1");
    RegisterMessages();
    FrameworkGameInit();
    g_engine->ServerCommand("exec skill.cfg\n");
}

namespace {

int CreateObject(Edict* e, const char* className) {
    return AttachNamedObject(e, className) ? 1 : 0;
}

void FreeObject(Edict* e) {
    if (!e || !e->privateData) return;
    // The pointer must have been stored as a CBaseEntity*, because a cast from void* adjusts
    // nothing. Clearing it afterwards makes a second call return early.
    delete static_cast<CBaseEntity*>(e->privateData);
    e->privateData = nullptr;
}

int KeyValue(Edict* e, const char* key, const char* value) {
    CBaseEntity* object = CBaseEntity::Instance(e);
    if (!object || !key || !value) return 0;
    return object->KeyValue(key, value);
}

int Spawn(Edict* e) { return DispatchSpawn(e); }

void Think(Edict* e) {
    if (CBaseEntity* object = CBaseEntity::Instance(e)) object->Think();
}

void Touch(Edict* touched, Edict* other) {
    CBaseEntity* a = CBaseEntity::Instance(touched);
    CBaseEntity* b = CBaseEntity::Instance(other);
    if (a && b) a->Touch(b);
}

int ClientConnect(Edict* e, const char* name, const char* address, char rejectReason[128]) {
    if (!g_pGameRules) return 1;
    return g_pGameRules->ClientConnected(e, name, address, rejectReason) ? 1 : 0;
}

void ClientPutInServer(Edict* e) {
    CBasePlayer* player = PlayerOfClient(e);
    if (!player) return;
    // Read before it is set, so the weapon list, the notice and the scores go out once for each
    // player object, while the spawn runs on every call. Fake clients get no notice and no scores.
    bool first = !player->m_bPutInServer;
    player->m_bPutInServer = true;
    if (first) player->SendWeaponList();
    DispatchSpawn(e);
    if (first && !(e->v.flags & kFlFakeClient)) {
        ClientPrintAll(kHudNotify, FormatStatic("+ %s has entered the game\n", e->v.netName));
        CDeathmatchRules::SendAllScores(player);
    }
}

}  // namespace

void OnClientDisconnect(Edict* e) {
    // Once the game is over nothing below runs: no notice, no hook, no removal of items.
    if (g_pGameRules && g_pGameRules->IsGameOver()) return;
    CBasePlayer* player = dynamic_cast<CBasePlayer*>(CBaseEntity::Instance(e));
    ClientPrintAll(kHudNotify, FormatStatic("- %s has left the game\n", e->v.netName));
    ResetClientSound(player);
    if (player) FrameworkClientDisconnect(player);
    e->v.takeDamage = kDamageNo;
    e->v.solid = kSolidNot;
    // The origin passed is the entity's own, so the leaver does not move. The call follows the
    // change of solid, so the engine handles it with the new value.
    g_engine->SetOrigin(e, &e->v.origin);
    // Comes last because it takes the player's items away; the framework's hook above still finds
    // them.
    if (g_pGameRules) g_pGameRules->ClientDisconnected(e);
}

void OnClientKill(Edict* e) {
    CBasePlayer* player = dynamic_cast<CBasePlayer*>(CBaseEntity::Instance(e));
    if (player && player->IsAlive()) player->ClientKill();
}

namespace {

void ClientUserInfoChanged(Edict* e, char* infoBuffer) {
    CBasePlayer* player = dynamic_cast<CBasePlayer*>(CBaseEntity::Instance(e));
    if (player && g_pGameRules) g_pGameRules->ClientUserInfoChanged(player, infoBuffer);
}

void PlayerPreThink(Edict* e) {
    // dynamic_cast gives null for an edict with no object or with one that is not a player, so
    // such an edict is passed over.
    if (CBasePlayer* player = dynamic_cast<CBasePlayer*>(CBaseEntity::Instance(e)))
        player->OnPreThink();
}

void PlayerPostThink(Edict* e) {
    if (CBasePlayer* player = dynamic_cast<CBasePlayer*>(CBaseEntity::Instance(e)))
        player->PostThink();
}

void UpdateClientData(Edict* e) {
    if (CBasePlayer* player = dynamic_cast<CBasePlayer*>(CBaseEntity::Instance(e)))
        player->UpdateClientData();
}

}  // namespace

void OnStartFrame() {
    // Bots and rules think before the settings are read, so in this frame they still see the last
    // frame's g_flTeamplay, g_iSkillLevel and g_iFrameCount.
    FrameworkStartFrame();
    if (g_pGameRules) g_pGameRules->Think();
    g_flTeamplay = g_engine->CvarGetFloat("mp_teamplay");
    int skill = static_cast<int>(g_engine->CvarGetFloat("skill"));
    // With the fraction already cut, the level is kept within 1 to 3: 2.9 gives 2, 0 gives 1 and 7
    // gives 3.
    g_iSkillLevel = skill < 1 ? 1 : (skill > 3 ? 3 : skill);
    ++g_iFrameCount;
}

void OnClientPrecache() {
    g_engine->PrecacheModel("models/player.mdl");
    g_engine->PrecacheSound("player/pl_pain2.wav");
    g_engine->PrecacheSound("common/wpn_denyselect.wav");
    FrameworkClientPrecache();
}

namespace {

void ServerActivate(Edict*, int, int) {
    // ResetScores is called through the pointer, so rules must exist by then; rules already
    // installed are kept.
    if (!g_pGameRules) InstallGameRules();
    // The clients stay from the last map; their scores do not.
    g_pGameRules->ResetScores();
    FrameworkServerActivate();
}

void ServerDeactivate() {
    FrameworkServerDeactivate();
    // The map's entities go now, carried weapons with them: players keep no pointer to them.
    for (int i = 1; i <= g_globals->maxClients; ++i) {
        if (CBasePlayer* player = PlayerByIndex(i)) player->ForgetItems();
    }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int TrevikGameEntry(const EngineApi* engine,
                                                                      GlobalVars* globals,
                                                                      GameApi* game) {
    // A refusal returns 0 before a pointer is stored or the table is touched. The version has to
    // match exactly, since both sides rely on the same struct layouts.
    if (!engine || !globals || !game || engine->version != kTrevikEngineApiVersion) return 0;
    g_engine = engine;
    g_globals = globals;
    game->version = kTrevikEngineApiVersion;
    game->OnGameInit = OnGameInit;
    game->CreateObject = CreateObject;
    game->FreeObject = FreeObject;
    game->KeyValue = KeyValue;
    game->Spawn = Spawn;
    game->Think = Think;
    game->Touch = Touch;
    game->ClientConnect = ClientConnect;
    game->ClientPutInServer = ClientPutInServer;
    game->ClientDisconnect = OnClientDisconnect;
    game->ClientKill = OnClientKill;
    game->ClientCommand = OnClientCommand;
    game->ClientUserInfoChanged = ClientUserInfoChanged;
    game->PlayerPreThink = PlayerPreThink;
    game->PlayerPostThink = PlayerPostThink;
    game->UpdateClientData = UpdateClientData;
    game->OnStartFrame = OnStartFrame;
    game->OnClientPrecache = OnClientPrecache;
    game->ServerActivate = ServerActivate;
    game->ServerDeactivate = ServerDeactivate;
    return kTrevikEngineApiVersion;
}
