#include "game/modules/player_reports.h"

#include <cmath>
#include <cstdio>

#include "game/bot/bot.h"
#include "game/bot/players.h"
#include "game/modules/monitor_host.h"
#include "game/modules/stat_host.h"
#include "platform/game/gamerules.h"
#include "platform/game/player.h"
#include "platform/game/weapons.h"

namespace {

constexpr char kNoWeapon[] = "*none*";
// An announcement's team name: the game rules' name in team play, else "none".
constexpr int kReportTeamChars = 99;

// Cut toward zero and kept inside int: an entity may stand anywhere, NaN reads 0.
int Truncate(float value) {
    if (!(value == value)) return 0;
    if (value >= 2147483647.0f) return 2147483647;
    if (value <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<int>(value);
}

const char* ActiveWeaponName(const CBasePlayer* player) {
    if (!player->m_pActiveItem) return kNoWeapon;
    const ItemInfo* info = ItemInfoForId(player->m_pActiveItem->m_iId);
    return info && info->className ? info->className : kNoWeapon;
}

void ReportPosition(int number, const CBasePlayer* player, const char* weapon) {
    const EntVars* v = player->pev;
    VoskMonitorHost()->PlayerUpdate(number, Truncate(v->origin.x), Truncate(v->origin.y),
                                    Truncate(v->origin.z), Truncate(v->health), v->viewAngles.y,
                                    -v->viewAngles.x, weapon);
}

// Each counter that grew since the last report, as its new total; then all are reported.
void ReportStatChanges(int number, CBasePlayer* p) {
    CVoskStatHost* host = VoskStatHost();
    const struct {
        int counter;
        int& sent;
        const char* name;
    } stats[] = {
        {p->m_iStatKills, p->m_iSentKills, "kills"},
        {p->m_iStatFriendlyKills, p->m_iSentFriendlyKills, "friendly_kills"},
        {p->m_iStatDeaths, p->m_iSentDeaths, "deaths"},
        {p->m_iStatSuicides, p->m_iSentSuicides, "suicides"},
    };
    for (const auto& stat : stats) {
        if (stat.sent >= stat.counter) continue;
        char value[16];
        std::snprintf(value, sizeof value, "%d", stat.counter);
        host->UpdatePlayerStat(number, stat.name, value);
    }
    for (const auto& stat : stats) stat.sent = stat.counter;
}

void Announce(int number, CBasePlayer* player) {
    CVoskStatHost* host = VoskStatHost();
    host->AddPlayer(number);
    for (const char* name : {"kills", "deaths", "suicides", "friendly_kills"}) host->UpdatePlayerStat(number, name, "0");
    // A bot's name went out when it was made, before this announcement, and its Mindlet may
    // have loaded since: both again here, as they stand now.
    host->UpdatePlayerName(number, player->pev->netName ? player->pev->netName : "");
    const char* mindlet = "Human";
    if (player->m_bIsBot) {
        const CBot* bot = dynamic_cast<const CBot*>(player);
        mindlet = bot ? bot->m_szMindletName : "unknown";
    }
    host->UpdateMindlet(number, mindlet);
    char team[kReportTeamChars + 1];
    const char* rulesTeam = g_pGameRules && g_pGameRules->IsTeamplay() ? RulesTeamName(player) : "none";
    std::snprintf(team, sizeof team, "%s", rulesTeam ? rulesTeam : "");
    host->UpdatePlayerTeam(number, team);
    player->m_bStatRegistered = 1;
}

}  // namespace

void CBasePlayer::SendMonitorUpdate() {
    ReportPosition(entindex(), this, pev->health > 0.0f ? ActiveWeaponName(this) : kNoWeapon);
}

void CBasePlayer::SendStatChanges() {
    ReportStatChanges(entindex(), this);
}

void CBot::SendMonitorUpdate() {
    ReportPosition(m_iPlayerNum, this, ActiveWeaponName(this));
}

void CBot::SendStatChanges() {
    ReportStatChanges(m_iPlayerNum, this);
}

void ReportPlayerPreThink(CBasePlayer* player) {
    player->SendMonitorUpdate();
    if (!player->m_bStatRegistered) Announce(player->entindex(), player);
    player->SendStatChanges();
}
