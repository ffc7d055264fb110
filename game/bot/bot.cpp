#include "game/bot/bot.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/bot/bot_names.h"
#include "game/bot/players.h"
#include "game/bot/utilities.h"
#include "game/modules/debug_host.h"
#include "game/modules/stat_host.h"
#include "platform/game/beam.h"
#include "platform/game/gamerules.h"
#include "platform/game/util.h"

REGISTER_ENTITY_CLASS(bot, CBot);

int g_iBotCounter = 0;
int g_iPendingBots = 0;
double g_flLastBotAdd = 0.0;
CBot* g_pCurrentBot = nullptr;

namespace {

const char* const kBotModels[10] = {"barney", "gina",  "gman", "gordon",    "helmet",
                                    "hgrunt", "recon", "robo", "scientist", "zombie"};

// The longest name the engine keeps; the list name is cut so that " (Bot %d)" always stays and
// every bot's name is its own (kicks go by name).
constexpr int kMaxPlayerName = 31;

void FormatBotName(char* out, size_t size, const char* listName, int playerNum) {
    char suffix[24];
    const int suffixLength = std::snprintf(suffix, sizeof suffix, " (Bot %d)", playerNum);
    int keep = kMaxPlayerName - suffixLength;
    if (keep < 0) keep = 0;
    std::snprintf(out, size, "%.*s%s", keep, listName, suffix);
}

}  // namespace

CBot::CBot() {
    for (CItemList& list : m_rgItemLists) list.Clear();
    m_pCenterBeam = m_pRightBeam = m_pLeftBeam = nullptr;
    m_hMindlet = nullptr;
    m_bDebug = 1;
    m_bPaused = 0;
    m_fMindletActive = 0;
    m_bAutoDebug = 0;
    m_bCenterBeam = m_bRightBeam = m_bLeftBeam = 0;
    m_iWaypointCount = 0;
    m_iInfopointCount = 0;
    m_iThinkMsTotal = 0;
    m_iThinkCount = 0;
    m_iStatKills = m_iStatFriendlyKills = m_iStatDeaths = m_iStatSuicides = 0;
    m_flStatTimeMoving = 0.0f;
    m_flStatTotalTime = 0.0f;
    m_iSkill = 100;
    m_flNextJitterTime = 0.0f;
    m_vecAimJitter = Vec3();
    m_iSentKills = m_iSentFriendlyKills = m_iSentDeaths = m_iSentSuicides = 0;
    std::snprintf(m_szMindletName, sizeof m_szMindletName, "%s", "unknown");

    // Not named by the data model but given a value, so nothing reads garbage.
    m_iPlayerNum = 0;
    m_bUsesNewTurningValues = 0;
    m_iMindletHandle = -1;
    m_pfnCreateMindlet = nullptr;
    m_pfnRemoveMindlet = nullptr;
    m_pfnMindletThink = nullptr;
    m_pfnGetRotate = m_pfnGetTranslate = m_pfnGetStrafe = m_pfnGetPitch = m_pfnGetWeapon = nullptr;
    m_pfnGetShoot = m_pfnGetJump = m_pfnGetDuck = m_pfnGetSecondShoot = m_pfnGetReload =
        m_pfnGetUse = nullptr;
    m_iActivity = 0;
    m_vecLastOrigin = Vec3();
    m_flLastThinkTime = GameTime();
    m_flNextItemScan = 0.0f;
    m_flSideMove = m_flForwardMove = 0.0f;
    m_szMessageText[0] = '\0';

    VoskStatHost();   // made here if no one has made it yet
}

CBot::~CBot() {
    // Every way out of the game ends here (a kick, a removal, the server's end), so this is
    // where the instance and the load of the library go back; after KickBot nothing is left.
    UnloadMindlet();
    // Beams of this map outlive the bot otherwise, pointing at an empty slot.
    RemoveDebugBeams();
    ReleasePointMarkers();
    if (g_pCurrentBot == this) g_pCurrentBot = nullptr;
}

int CreateBot() {
    if (g_BotNames.empty()) {
        PrintToAll("Cannot add a bot: the bot-name list is empty (Trevik/bot_names.txt).\n");
        return 0;
    }
    const char* listName = g_BotNames[static_cast<size_t>(g_iBotCounter) % g_BotNames.size()].szName;

    Edict* e = g_engine->CreateFakeClient(listName);
    if (!e || g_engine->OffsetOfEntity(e) == 0) {
        g_engine->AlertMessage(kAlertConsole, "NULL Ent in CREATE_FAKE_CLIENT!\n");
        return 0;
    }

    // A slot's entity starts fresh; whatever object it might carry is no bot of ours.
    if (e->privateData) {
        delete static_cast<CBaseEntity*>(e->privateData);
        e->privateData = nullptr;
    }
    // through the registry, so that the entity's class name is "bot"
    CBot* bot = static_cast<CBot*>(AttachNamedObject(e, "bot"));

    char* infoBuffer = g_engine->GetInfoKeyBuffer(e);
    bot->m_iPlayerNum = g_engine->IndexOfEntity(e);

    char name[64];
    FormatBotName(name, sizeof name, listName, bot->m_iPlayerNum);
    char colour[16];
    g_engine->SetClientKeyValue(bot->m_iPlayerNum, infoBuffer, "model", kBotModels[g_iBotCounter % 10]);
    std::snprintf(colour, sizeof colour, "%d", g_engine->RandomLong(0, 50));
    g_engine->SetClientKeyValue(bot->m_iPlayerNum, infoBuffer, "bottomcolor", colour);
    std::snprintf(colour, sizeof colour, "%d", g_engine->RandomLong(0, 50));
    g_engine->SetClientKeyValue(bot->m_iPlayerNum, infoBuffer, "topcolor", colour);
    g_engine->SetClientKeyValue(bot->m_iPlayerNum, infoBuffer, "name", name);

    // The engine cleans the name and makes it unique; modules hear the one the bot plays under.
    const char* played = bot->pev->netName && *bot->pev->netName ? bot->pev->netName : name;
    VoskStatHost()->UpdatePlayerName(bot->m_iPlayerNum, played);

    bot->m_bIsBot = 1;
    bot->m_bPaused = 0;

    if (g_pGameRules) {
        char rejectReason[128] = "";
        g_pGameRules->ClientConnected(e, name, "127.0.0.1", rejectReason);
    }
    DispatchSpawn(e);

    // The first think cycle measures from here.
    bot->m_vecLastOrigin = bot->pev->origin;
    bot->m_flLastThinkTime = GameTime();

    return ++g_iBotCounter;
}

void LimitPendingBots() {
    // No slots are counted while nothing waits: every think cycle asks.
    if (g_iPendingBots <= 0) return;
    const int free = FreePlayerSlots();
    if (g_iPendingBots > free) g_iPendingBots = free;
}

void AddPendingBots() {
    LimitPendingBots();   // a full server ends the adds; a freed slot is not refilled later
    if (g_iPendingBots > 0 && GameTime() > g_flLastBotAdd + 0.25) {
        CreateBot();
        --g_iPendingBots;
        g_flLastBotAdd = GameTime();
    }
}

void CBot::OnSpawn() {
    CBasePlayer::OnSpawn();
    pev->flags = kBotSpawnFlags;
    pev->nextThink = GameTime() + 0.1;
    DebugSignal(m_iPlayerNum, "spawn");
    SetThink(&CBot::ThinkCycle);
    m_pChaseCam = nullptr;
    m_pFreeCam = nullptr;
    m_flNextItemScan = static_cast<float>(std::ceil(GameTime()) + (m_iPlayerNum % 10) * 0.1);
}

void CBot::OnKilled(EntVars* attacker, int gib) {
    CBasePlayer::OnKilled(attacker, gib);
    // The dead bot lets go of what its last move held: a button still down would count as the
    // press that respawns it, seconds before its attack press is due.
    pev->buttons = 0;
    m_flForwardMove = 0.0f;
    m_flSideMove = 0.0f;
    SetThink(&CBot::DeathThink);
}

void CBot::MayBecomeRespawnable(bool) {
    if (g_pGameRules && g_pGameRules->PlayerCanRespawn(this)) {
        m_flDeathTime = GameTime();
        pev->deadState = kDeadRespawnable;
    }
}

void CBot::DeathThink() {
    if (pev->deadState == kDeadDead) {
        MayBecomeRespawnable(false);
        return;
    }
    if (GameTime() > m_flDeathTime + 4.0) pev->buttons = kInAttack;
    PlayerDeathThink();
}

bool CBot::HandleDeadState() {
    if (pev->takeDamage == static_cast<float>(kDamageNo)) {
        pev->health = 0.0f;
        pev->deadState = kDeadDead;
        ResetClientSound(this);
        return true;
    }
    if (!IsInWorld()) {
        ClearTouch();
        g_engine->RemoveEntity(edict());
        return true;
    }
    if (!IsAlive()) {
        SetSize(Vec3(), Vec3());
        return true;
    }
    return false;
}

void CBot::SetActivity(int activity) {
    const int sequence = LookupActivity(activity);
    if (sequence < 0) return;   // no sequence for it: nothing changes
    pev->sequence = sequence;
    m_iActivity = activity;
    pev->frame = 0.0f;
    ResetSequenceInfo();
}

CBot* FirstBot() {
    for (int i = 1; i <= MaxClients(); ++i)
        if (CBot* bot = BotByNumber(i)) return bot;
    return nullptr;
}

int PlayerNumberOf(CBaseEntity* entity) {
    const int max = MaxClients();
    for (int i = 1; i <= max; ++i)
        if (entity && PlayerByNumber(i) == entity) return i;
    return max + 1;
}

void KickBot(int playerNum) {
    CBasePlayer* player = PlayerByNumber(playerNum);
    if (!player) return;
    if (CBot* bot = BotByNumber(playerNum)) bot->UnloadMindlet();

    // The name goes in double quotes: a quote or a line break of its own would end the command.
    char name[128];
    size_t n = 0;
    for (const char* p = player->pev->netName; *p && n + 1 < sizeof name; ++p)
        if (*p != '"' && *p != '\n' && *p != '\r') name[n++] = *p;
    name[n] = '\0';
    char command[160];
    std::snprintf(command, sizeof command, "kick \"%s\"\n", name);
    IssueServerCommand(command);
}

CBasePlayer* GetClientPlayer(int index) {
    if (index <= 0 || index > MaxClients()) return nullptr;
    Edict* e = g_engine->EntityOfIndex(index);
    if (!e || e->free) return nullptr;
    if (!(e->v.flags & (kFlClient | kFlFakeClient))) return nullptr;
    return PlayerOfClient(e);
}
