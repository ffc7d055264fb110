// Deathmatch and team play.
#include <sys/stat.h>

#include <cctype>
#include <initializer_list>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/game/framework_hooks.h"
#include "platform/game/gamerules.h"
#include "platform/game/player.h"
#include "platform/game/util.h"
#include "platform/game/weapons.h"
#include "platform/os/files.h"

// Decides how a match is scored, when a map ends and which map follows. InstallGameRules makes the
// one rules object, held in g_pGameRules, as deathmatch or as team play, which extends deathmatch
// and calls back into it for the shared part. Think watches the limits; when one is reached
// GoToIntermission marks the game over, and a later Think changes the level. A death passes
// through small step methods that the death handlers call in order, and the frags they change are
// what the frag limit, the score messages and the team totals read.
CDeathmatchRules* g_pGameRules = nullptr;

namespace {

// The rules of the last map go when the library is unloaded.
struct RulesOwner {
    // Clears the pointer after the delete, so code that tests g_pGameRules during unloading finds
    // null and not a freed object.
    ~RulesOwner() {
        delete g_pGameRules;
        g_pGameRules = nullptr;
    }
} g_rulesOwner;

constexpr int kSpawnAmmo9mm = 68;
constexpr size_t kMapCycleMaxBytes = 64 * 1024;
constexpr const char* kDefaultModel = "gordon";

bool ValidMapWord(const std::string& name) {
    // With at most 63 characters, a name and its terminator fit the 64-byte buffer in Think. A
    // name with an extension fails, because the dot is not allowed.
    if (name.empty() || name.size() > 63) return false;
    for (char c : name) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    }
    return true;
}

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// Uses every entity whose name is `target`.
void FireTargets(const char* target, CBaseEntity* activator) {
    // An empty target must stop here, or it would match each entity whose name is an empty string.
    if (!target || !*target) return;
    // Starts at 1 to leave out entity 0, the world. The count is read again on each pass, so it
    // may change while a Use runs.
    for (int i = 1; i < g_engine->EntityCount(); ++i) {
        Edict* e = g_engine->EntityOfIndex(i);
        if (!e || e->free || !e->v.targetName || std::strcmp(e->v.targetName, target) != 0) continue;
        if (CBaseEntity* object = CBaseEntity::Instance(e))
            object->Use(activator, activator, kUseToggle, 0.0f);
    }
}

const char* TeamOfVars(EntVars* v) {
    CBaseEntity* e = CBaseEntity::Instance(v);
    return (e && g_pGameRules) ? g_pGameRules->GetTeamName(e) : "";
}

// Cuts the first of `prefixes` the name begins with; only one, so "monster_func_x" keeps
// "func_x".
void CutPrefix(char* name, std::initializer_list<const char*> prefixes) {
    for (const char* prefix : prefixes) {
        size_t n = std::strlen(prefix);
        if (std::strncmp(name, prefix, n) != 0) continue;
        // "weapon_crowbar" has a prefix of 7, so "crowbar" and its terminator, 8 bytes, move to
        // the front. Source and target can overlap, which memmove allows and memcpy does not.
        std::memmove(name, name + n, std::strlen(name + n) + 1);
        return;
    }
}

// The text of mapcycle.txt; "" (no cycle) when there is none. Read at every map end, on the
// frame thread: a FIFO, a device or a huge file there is refused, with a word each time.
std::string ReadMapCycle() {
    const std::string path =
        GameFolderPath(std::string(g_globals->modFolder ? g_globals->modFolder : "Trevik/") + "mapcycle.txt");
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return "";
    std::string text;
    bool more = false;
    if (!trevik::os::ReadRegularFile(path.c_str(), kMapCycleMaxBytes, &text, &more)) {
        ServerPrintf("%s is not a regular file that can be read: no map cycle\n", path.c_str());
        return "";
    }
    if (more) {
        ServerPrintf("%s is larger than %zu bytes: no map cycle\n", path.c_str(), kMapCycleMaxBytes);
        return "";
    }
    return text;
}

}  // namespace

CDeathmatchRules* InstallGameRules() {
    // The old rules are freed here, so no pointer to them may be kept across this call. A later
    // change of mp_teamplay has no effect on the object until the next call. The new object takes
    // the current time as its map start, which begins the time limit anew.
    delete g_pGameRules;
    if (g_engine->CvarGetFloat("mp_teamplay") != 0.0f)
        g_pGameRules = new CTeamplayRules;
    else
        g_pGameRules = new CDeathmatchRules;
    return g_pGameRules;
}

// ---- deathmatch ---------------------------------------------------------------------------------

CDeathmatchRules::CDeathmatchRules() { m_flMapStartTime = g_globals->time; }

void CDeathmatchRules::Think() {
    const double now = g_globals->time;
    if (m_fGameOver) {
        if (now >= m_flIntermissionEnd) {
            m_flIntermissionEnd = 1e300;   // once: the map command is queued
            char next[64];
            NextMapName(next, sizeof next);
            ServerPrintf("Next map: %s\n", next);
            g_engine->ChangeLevel(next);
        }
        return;
    }
    float timeLimit = g_engine->CvarGetFloat("mp_timelimit");
    // The limit is in minutes and the clock in seconds: with mp_timelimit 20 and a map begun at 5,
    // the map ends at 5 + 1200 = 1205.
    if (timeLimit > 0.0f && now - m_flMapStartTime >= timeLimit * 60.0) {
        ServerPrintf("Time limit reached\n");
        GoToIntermission();
        return;
    }
    float fragLimit = g_engine->CvarGetFloat("mp_fraglimit");
    if (fragLimit > 0.0f) {
        for (int i = 1; i <= g_globals->maxClients; ++i) {
            CBasePlayer* p = PlayerByIndex(i);
            if (p && p->pev->frags >= fragLimit) {
                ServerPrintf("Frag limit reached by %s\n", p->pev->netName);
                GoToIntermission();
                return;
            }
        }
    }
}

void CDeathmatchRules::GoToIntermission() {
    // A second call would otherwise push back the end of the intermission and run
    // FrameworkMapEnded again.
    if (m_fGameOver) return;
    m_fGameOver = true;
    m_flIntermissionEnd = g_globals->time + kIntermissionTime;
    ClientPrintAll(kHudCenter, "The map is over\n");
    FrameworkMapEnded();
}

void CDeathmatchRules::NextMapName(char* out, size_t size) {
    std::string current = g_globals->mapName ? g_globals->mapName : "";
    std::string next = current;
    std::vector<std::string> cycle;
    std::string line;
    std::istringstream lines(ReadMapCycle());
    while (std::getline(lines, line)) {
        line = Trim(line);
        // Only a "//" at the start marks a comment line. A name with a remark behind it fails
        // ValidMapWord and is dropped.
        if (line.empty() || line.rfind("//", 0) == 0) continue;
        if (ValidMapWord(line)) cycle.push_back(line);
    }
    if (!cycle.empty()) {
        // The first entry serves when the current map is not in the cycle. Otherwise the entry
        // after it is taken, wrapping round: in a cycle of three, index 2 gives (2 + 1) % 3 = 0.
        // Names must match in case. With an empty cycle the current map starts over.
        next = cycle[0];
        for (size_t i = 0; i < cycle.size(); ++i) {
            if (cycle[i] == current) {
                next = cycle[(i + 1) % cycle.size()];
                break;
            }
        }
    }
    CopyText(out, size, next.c_str());
}

bool CDeathmatchRules::ClientConnected(Edict*, const char*, const char*, char[128]) { return true; }

void CDeathmatchRules::ClientDisconnected(Edict* e) {
    CBasePlayer* player = dynamic_cast<CBasePlayer*>(CBaseEntity::Instance(e));
    if (!player) return;
    CGrenade::DetonateSatchels(player->pev, /*remove=*/true);
    player->RemoveAllItems();
}

void CDeathmatchRules::ClientUserInfoChanged(CBasePlayer*, char*) {}

bool CDeathmatchRules::ClientCommand(CBasePlayer* player, const char* command) {
    // "kill": a player takes their own life; a dead one has none to take.
    if (std::strcmp(command, "kill") == 0) {
        if (player->IsAlive()) player->ClientKill();
        return true;
    }
    return false;
}

void CDeathmatchRules::PlayerSpawn(CBasePlayer* player) {
    for (int id : {kWeaponCrowbar, kWeapon9mmHandgun}) {
        const ItemInfo* info = ItemInfoForId(id);
        auto* weapon = dynamic_cast<CBasePlayerWeapon*>(
            CBaseEntity::Create(info->className, player->pev->origin, Vec3(), nullptr));
        if (!weapon) continue;
        // A weapon without a clip has a negative maxClip and gets -1 here; one with a clip starts
        // with its default ammunition loaded.
        weapon->m_iClip = info->maxClip >= 0 ? info->defaultAmmo : -1;
        // A weapon the player does not take has no owner and would stay behind at the spawn point.
        if (!player->AddPlayerItem(weapon)) weapon->Kill();
    }
    player->GiveAmmo(kSpawnAmmo9mm, "9mm", MaxAmmoCarry("9mm"));
}

void CDeathmatchRules::PlayerThink(CBasePlayer*) {}

bool CDeathmatchRules::PlayerCanRespawn(CBasePlayer*) { return !m_fGameOver; }

bool CDeathmatchRules::PlayerCanTakeDamage(CBasePlayer*, CBaseEntity*) { return true; }

float CDeathmatchRules::PlayerFallDamage(CBasePlayer* player) {
    // The damage is linear between the two speeds: 0 at the safe speed, 50 halfway, 100 at the
    // fatal speed and more beyond it. Below the safe speed the result is negative, so it has
    // meaning only for faster falls.
    float speed = player->m_flFallVelocity - kPlayerMaxSafeFallSpeed;
    return speed * (100.0f / (kPlayerFatalFallSpeed - kPlayerMaxSafeFallSpeed));
}

bool CDeathmatchRules::CanHaveAmmo(CBasePlayer* player, const char* ammoName, int maxCarry) {
    int index = AmmoIndexOf(ammoName);
    // An index of 0 or less is refused before it can reach the inventory lookup. A player who
    // already holds maxCarry is full.
    return index > 0 && player->AmmoInventory(index) < maxCarry;
}

bool CDeathmatchRules::CanHavePlayerItem(CBasePlayer*, int) { return true; }

const char* CDeathmatchRules::GetTeamName(CBaseEntity*) { return ""; }

int CDeathmatchRules::PlayerRelationship(CBaseEntity*, CBaseEntity*) { return kGrNotTeammate; }

int CDeathmatchRules::PointsForKill(CBasePlayer*, CBasePlayer*) { return 1; }

// ---- scores -----------------------------------------------------------------------------------

void CDeathmatchRules::SendScoreInfo(CBasePlayer* player, CBasePlayer* to) {
    if (to) {
        g_engine->MessageBegin(kMsgOne, g_msgScoreInfo, nullptr, to->edict());
    } else {
        g_engine->MessageBegin(kMsgAll, g_msgScoreInfo, nullptr, nullptr);
    }
    // The order and sizes of these fields are the message's format, and they have to add up to the
    // 5 bytes given when ScoreInfo was registered. A fraction in the frags is cut off.
    g_engine->WriteByte(player->entindex());
    g_engine->WriteShort(static_cast<int>(player->pev->frags));
    g_engine->WriteShort(player->m_iDeaths);
    g_engine->MessageEnd();
}

void CDeathmatchRules::ResetScores() {
    // Scores left from the last map would end this one at once when they passed the frag limit.
    for (int i = 1; i <= g_globals->maxClients; ++i) {
        CBasePlayer* p = PlayerByIndex(i);
        if (!p) continue;
        p->pev->frags = 0.0f;
        p->m_iDeaths = 0;
        SendScoreInfo(p, nullptr);
    }
}

void CDeathmatchRules::SendAllScores(CBasePlayer* to) {
    for (int i = 1; i <= g_globals->maxClients; ++i) {
        if (CBasePlayer* p = PlayerByIndex(i)) SendScoreInfo(p, to);
    }
}

// ---- the steps of a death -----------------------------------------------------------------------

CBasePlayer* CDeathmatchRules::KillerPlayer(EntVars* killer) {
    CBaseEntity* e = CBaseEntity::Instance(killer);
    // IsPlayer is what makes the static_cast valid. Null means that no player did the killing, and
    // OnPlayerKilled then takes the world-kill branch.
    return (e && e->IsPlayer()) ? static_cast<CBasePlayer*>(e) : nullptr;
}

void CDeathmatchRules::CountDeath(CBasePlayer* victim) { ++victim->m_iDeaths; }

void CDeathmatchRules::FireDeathTriggers(CBasePlayer* victim) { FireTargets(victim->pev->target, victim); }

void CDeathmatchRules::ChangeFragsForSuicide(CBasePlayer* victim) { victim->pev->frags -= 1.0f; }

void CDeathmatchRules::ChangeFragsForKill(CBasePlayer* killer, int points) {
    killer->pev->frags += static_cast<float>(points);
}

void CDeathmatchRules::ChangeFragsForWorldKill(EntVars* killer) {
    if (killer) killer->frags -= 1.0f;
}

void CDeathmatchRules::FireKillTriggers(CBasePlayer* killer, CBasePlayer*) {
    FireTargets(killer->pev->target, killer);
}

void CDeathmatchRules::SendScores(CBasePlayer* victim, CBasePlayer* killer) {
    if (victim) SendScoreInfo(victim, nullptr);
    // In a suicide both are the same player, whose score is sent once.
    if (killer && killer != victim) SendScoreInfo(killer, nullptr);
}

void CDeathmatchRules::FinishPlayerKilled(CBasePlayer* victim) {
    // A dead player's charges are gone; nobody could set them off any more.
    CGrenade::DetonateSatchels(victim->pev, /*remove=*/true);
}

void CDeathmatchRules::DeathNoticeWeaponName(EntVars* killer, EntVars* inflictor, char* out,
                                             size_t size) {
    const char* name = "world";
    if (killer && (killer->flags & kFlClient)) {
        // A killer who is also the inflictor used the weapon in hand, so the active item names it:
        // "weapon_crowbar" ends up as "crowbar". A separate inflictor is named by its own class. A
        // player with no active item, or a death with no inflictor, leaves "world".
        if (inflictor == killer) {
            CBasePlayer* player = KillerPlayer(killer);
            if (player && player->m_pActiveItem) name = player->m_pActiveItem->pev->className;
        } else if (inflictor) {
            name = inflictor->className;
        }
    } else if (inflictor) {
        name = inflictor->className;
    }
    CopyText(out, size, name ? name : "world");
    CutPrefix(out, {"weapon_", "monster_", "func_"});
}

void CDeathmatchRules::SendDeathMsg(EntVars* killer, CBasePlayer* victim, const char* weapon) {
    // Index 0 stands for a killer that is not a client.
    int killerIndex = (killer && (killer->flags & kFlClient))
                          ? g_engine->IndexOfEntity(killer->containingEntity)
                          : 0;
    SendDeathMsg(killerIndex, victim ? victim->entindex() : 0, weapon);
}

void CDeathmatchRules::SendDeathMsg(int killerIndex, int victimIndex, const char* weapon) {
    g_engine->MessageBegin(kMsgAll, g_msgDeathMsg, nullptr, nullptr);
    g_engine->WriteByte(killerIndex);
    g_engine->WriteByte(victimIndex);
    g_engine->WriteString(weapon);
    g_engine->MessageEnd();
}

// Expects a name already cut by DeathNoticeWeaponName, since whole names are compared: "gauss"
// changes, "weapon_gauss" would not. TallyWeaponName turns the result back.
void CDeathmatchRules::DisplayWeaponName(char* name, size_t size) {
    if (std::strcmp(name, "egon") == 0)
        CopyText(name, size, "gluon gun");
    else if (std::strcmp(name, "gauss") == 0)
        CopyText(name, size, "tau_cannon");
}

void CDeathmatchRules::TallyWeaponName(char* name, size_t size) {
    if (std::strcmp(name, "gluon gun") == 0)
        CopyText(name, size, "egon");
    else if (std::strcmp(name, "tau_cannon") == 0)
        CopyText(name, size, "gauss");
}

void CDeathmatchRules::LogDeath(CBasePlayer* victim, EntVars* killer, const char* weapon) {
    const char* victimName = victim ? victim->pev->netName : "";
    const int victimIndex = victim ? victim->entindex() : 0;
    const char* victimTeam = victim ? GetTeamName(victim) : "";
    // Tested before the next case, since players who kill themselves carry the client flag too and
    // would be logged as killing another.
    if (victim && killer == victim->pev) {
        ServerPrintf("Log: \"%s<%d><%s>\" committed suicide with \"%s\"\n", victimName,
                     victimIndex, victimTeam, weapon);
    } else if (killer && (killer->flags & kFlClient)) {
        ServerPrintf("Log: \"%s<%d><%s>\" killed \"%s<%d><%s>\" with \"%s\"\n", killer->netName,
                     g_engine->IndexOfEntity(killer->containingEntity), TeamOfVars(killer),
                     victimName, victimIndex, victimTeam, weapon);
    } else {
        ServerPrintf("Log: \"%s<%d><%s>\" was killed by the world with \"%s\"\n", victimName,
                     victimIndex, victimTeam, weapon);
    }
}

// ---- team play ------------------------------------------------------------------------------------

CTeamplayRules::CTeamplayRules() {
    const char* list = g_engine->CvarGetString("mp_teamlist");
    std::string text = list ? list : "";
    size_t start = 0;
    while (start <= text.size() && m_iNumTeams < kMaxTeams) {
        size_t end = text.find_first_of(";,", start);
        // Without this, end + 1 would wrap from npos to 0 and the scan would begin again. With it,
        // start becomes size + 1 after the last name and the loop stops.
        if (end == std::string::npos) end = text.size();
        std::string name = Trim(text.substr(start, end - start));
        // "red; Blue,RED;;" gives the two teams "red" and "Blue": blanks are trimmed, empty names
        // are skipped, and a name already listed is recognised without regard to case.
        if (!name.empty()) {
            bool known = false;
            for (int i = 0; i < m_iNumTeams; ++i) known = known || EqualNoCase(m_szTeamList[i], name.c_str());
            if (!known) CopyText(m_szTeamList[m_iNumTeams++], name.c_str());
        }
        start = end + 1;
    }
}

void CTeamplayRules::Think() { CDeathmatchRules::Think(); }

bool CTeamplayRules::ClientConnected(Edict* e, const char* name, const char* address,
                                     char rejectReason[128]) {
    return CDeathmatchRules::ClientConnected(e, name, address, rejectReason);
}

void CTeamplayRules::ClientUserInfoChanged(CBasePlayer* player, char*) { AssignTeam(player); }

bool CTeamplayRules::ClientCommand(CBasePlayer* player, const char* command) {
    return CDeathmatchRules::ClientCommand(player, command);
}

void CTeamplayRules::PlayerSpawn(CBasePlayer* player) {
    AssignTeam(player);
    CDeathmatchRules::PlayerSpawn(player);
}

int CTeamplayRules::TeamSize(const char* team, CBasePlayer* except) {
    int n = 0;
    for (int i = 1; i <= g_globals->maxClients; ++i) {
        CBasePlayer* p = PlayerByIndex(i);
        if (p && p != except && EqualNoCase(p->m_szTeamName, team)) ++n;
    }
    return n;
}

void CTeamplayRules::AssignTeam(CBasePlayer* player) {
    char* info = g_engine->GetInfoKeyBuffer(player->edict());
    const char* model = g_engine->InfoKeyValue(info, "model");
    if (!model || !*model) model = kDefaultModel;
    if (m_iNumTeams == 0) {
        // Without a list each model name is a team of its own, and RecountTeams has no totals to
        // fill.
        player->SetTeamName(model);
        return;
    }
    for (int i = 0; i < m_iNumTeams; ++i) {
        if (EqualNoCase(model, m_szTeamList[i])) {
            player->SetTeamName(m_szTeamList[i]);
            return;
        }
    }
    // Not a listed team: the player's own team if it is one, else the smallest listed team.
    for (int i = 0; i < m_iNumTeams; ++i) {
        if (EqualNoCase(player->m_szTeamName, m_szTeamList[i])) return;
    }
    int best = 0;
    int bestSize = TeamSize(m_szTeamList[0], player);
    for (int i = 1; i < m_iNumTeams; ++i) {
        int size = TeamSize(m_szTeamList[i], player);
        // Strictly smaller, so a tie goes to the team listed first: sizes 3, 2 and 2 choose index
        // 1.
        if (size < bestSize) {
            best = i;
            bestSize = size;
        }
    }
    player->SetTeamName(m_szTeamList[best]);
}

void CTeamplayRules::RecountTeams() {
    // The totals are built anew from the players' frags: 5, 3 and -1 make 7. Players who leave or
    // change team therefore need no correction of their own; the next recount sees to it.
    for (int i = 0; i < m_iNumTeams; ++i) m_rgTeamFrags[i] = 0;
    for (int p = 1; p <= g_globals->maxClients; ++p) {
        CBasePlayer* player = PlayerByIndex(p);
        if (!player) continue;
        for (int i = 0; i < m_iNumTeams; ++i) {
            if (EqualNoCase(player->m_szTeamName, m_szTeamList[i]))
                m_rgTeamFrags[i] += static_cast<int>(player->pev->frags);
        }
    }
}

bool CTeamplayRules::PlayerCanTakeDamage(CBasePlayer* player, CBaseEntity* attacker) {
    // Damage from oneself, or from something that is not a player, gets past this test; a
    // teammate's is stopped while mp_friendlyfire is 0.
    if (attacker && attacker != player && PlayerRelationship(player, attacker) == kGrTeammate &&
        g_engine->CvarGetFloat("mp_friendlyfire") == 0.0f)
        return false;
    return CDeathmatchRules::PlayerCanTakeDamage(player, attacker);
}

const char* CTeamplayRules::GetTeamName(CBaseEntity* entity) {
    if (!entity || !entity->IsPlayer()) return "";
    return static_cast<CBasePlayer*>(entity)->m_szTeamName;
}

int CTeamplayRules::PlayerRelationship(CBaseEntity* a, CBaseEntity* b) {
    if (!a || !b || !a->IsPlayer() || !b->IsPlayer()) return kGrNotTeammate;
    const char* ta = static_cast<CBasePlayer*>(a)->m_szTeamName;
    const char* tb = static_cast<CBasePlayer*>(b)->m_szTeamName;
    // Empty names never match, so players without a team are not teammates of one another.
    return (*ta && *tb && EqualNoCase(ta, tb)) ? kGrTeammate : kGrNotTeammate;
}

int CTeamplayRules::PointsForKill(CBasePlayer* attacker, CBasePlayer* killed) {
    if (!killed) return 0;
    // OnPlayerKilled adds this value to the killer's frags, so killing a teammate costs one.
    if (attacker && attacker != killed && PlayerRelationship(attacker, killed) == kGrTeammate)
        return -1;
    return 1;
}

void CTeamplayRules::OnPlayerKilled(CBasePlayer* victim, EntVars* killer, EntVars* inflictor) {
    if (!m_bDisableDeathPenalty) CDeathmatchRules::OnPlayerKilled(victim, killer, inflictor);
    // Has to follow the deathmatch handler, which changes the frags that are summed here.
    RecountTeams();
}
