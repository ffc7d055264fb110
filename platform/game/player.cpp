// CBasePlayer: spawn, damage, death and respawn, pre-think and post-think, the client update.
#include <cmath>
#include <initializer_list>
#include <cstring>

#include "platform/game/framework_hooks.h"
#include "platform/game/gamerules.h"
#include "platform/game/items.h"
#include "platform/game/player.h"
#include "platform/game/util.h"

namespace {

constexpr Vec3 kHullMins{-16, -16, -36};
constexpr Vec3 kHullMaxs{16, 16, 36};
constexpr float kViewHeight = 32.0f;       // eye 68 above the floor
constexpr float kDeadViewHeight = -8.0f;
constexpr float kDyingTime = 1.0f;          // the body falls before the player counts as dead
constexpr float kVolumeDecayPerSecond = 500.0f;
constexpr float kArmourRatio = 0.2f;        // health takes this share of armoured damage
constexpr float kArmourBonus = 0.5f;        // each armour point absorbs two of damage

EntVars* WorldVars() {
    Edict* world = g_engine->EntityOfIndex(0);
    return world ? &world->v : nullptr;
}

// Nearest point of an entity's box to a point.
Vec3 NearestPoint(const EntVars* v, const Vec3& p) {
    Vec3 q;
    for (int a = 0; a < 3; ++a) {
        float lo = v->absMin[a], hi = v->absMax[a];
        q[a] = p[a] < lo ? lo : (p[a] > hi ? hi : p[a]);
    }
    return q;
}

}  // namespace

CBasePlayer::CBasePlayer() {
    m_pChaseCam = nullptr;
    m_pFreeCam = nullptr;
    m_bIsBot = 0;
    m_iStatKills = 0;
    m_iStatFriendlyKills = 0;
    m_iStatDeaths = 0;
    m_iStatSuicides = 0;
    m_bStatRegistered = 0;
    m_iSentKills = 0;
    m_iSentFriendlyKills = 0;
    m_iSentDeaths = 0;
    m_iSentSuicides = 0;
    m_pBotMenu = nullptr;
    // Only bots use the two times and only a menu reads the shown menu; they start at zero
    // anyway so that nothing ever reads an indeterminate value.
    m_flStatTimeMoving = 0.0f;
    m_flStatTotalTime = 0.0f;
    m_iShownMenu = 0;
}

CBasePlayer::~CBasePlayer() { FrameworkPlayerDestroyed(this); }

void CBasePlayer::Precache() {}

bool CBasePlayer::IsNetworkClient() { return g_engine->IsNetworkClient(edict()) != 0; }

CBasePlayer* PlayerOfClient(Edict* e) {
    if (!e || e->free) return nullptr;
    return AttachObject<CBasePlayer>(e);
}

// The standing place a spot gives: spots stand on the floor or at standing height.
Vec3 CBasePlayer::SpawnPlace(const Vec3& spot) {
    Vec3 at = spot;
    TraceResult tr;
    TraceHull(at, at, kTraceIgnoreMonsters, kHullHuman, edict(), &tr);
    if (tr.startSolid) at.z += 36.0f;
    const Vec3 below = at - Vec3(0, 0, 64);
    TraceHull(at, below, kTraceIgnoreMonsters, kHullHuman, edict(), &tr);
    if (!tr.startSolid && tr.fraction < 1.0f) at = tr.endPos;
    return at;
}

// Whether a standing hull there meets neither the world nor another solid player.
bool CBasePlayer::IsClearPlace(const Vec3& at) {
    TraceResult tr;
    TraceHull(at, at, 0, kHullHuman, edict(), &tr);
    return !tr.startSolid && !tr.allSolid;
}

// A clear place on the floor a few steps from a spot, reached from it without passing a wall.
bool CBasePlayer::FindPlaceBeside(const Vec3& spot, Vec3* place) {
    constexpr float kSteps[] = {40.0f, 80.0f};
    for (float step : kSteps) {
        for (int k = 0; k < 8; ++k) {
            const float a = static_cast<float>(k) * 0.785398163f;
            const Vec3 to = spot + Vec3(step * std::cos(a), step * std::sin(a), 0.0f);
            TraceResult tr;
            TraceHull(spot, to, kTraceIgnoreMonsters, kHullHuman, edict(), &tr);
            if (tr.startSolid || tr.fraction < 1.0f) continue;
            // Only over a floor: never beside a spot at the edge of a drop.
            const Vec3 below = to - Vec3(0, 0, 64);
            TraceHull(to, below, kTraceIgnoreMonsters, kHullHuman, edict(), &tr);
            if (tr.startSolid || tr.fraction >= 1.0f) continue;
            if (IsClearPlace(tr.endPos)) {
                *place = tr.endPos;
                return true;
            }
        }
    }
    return false;
}

void CBasePlayer::SelectSpawnSpot(Vec3* origin, Vec3* angles) {
    constexpr int kMaxSpots = 128;
    CBaseEntity* spots[kMaxSpots];
    int n = 0;
    for (const char* cls : {"info_player_deathmatch", "info_player_start"}) {
        for (CBaseEntity* s = FindEntityByClassName(nullptr, cls); s && n < kMaxSpots;
             s = FindEntityByClassName(s, cls))
            spots[n++] = s;
        if (n > 0) break;
    }
    if (n == 0) {
        *origin = Vec3(0, 0, 36);
        *angles = Vec3();
        return;
    }
    // Start somewhere new each time and take the first spot where the hull stands clear; with
    // none clear, a clear place beside a spot; only when there is none of those either, the spot
    // whose nearest player is farthest away. Each spot's standing place, in the order looked at,
    // is found once.
    const int start = g_engine->RandomLong(0, n - 1);
    Vec3 places[kMaxSpots];
    for (int k = 0; k < n; ++k) {
        places[k] = SpawnPlace(spots[(start + k) % n]->pev->origin);
        if (IsClearPlace(places[k])) {
            *origin = places[k];
            *angles = Vec3(0.0f, spots[(start + k) % n]->pev->angles.y, 0.0f);
            return;
        }
    }
    for (int k = 0; k < n; ++k) {
        Vec3 place;
        if (FindPlaceBeside(places[k], &place)) {
            *origin = place;
            *angles = Vec3(0.0f, spots[(start + k) % n]->pev->angles.y, 0.0f);
            return;
        }
    }
    int best = 0;
    float bestGap = -1e9f;
    for (int k = 0; k < n; ++k) {
        // How far apart the two hulls stand along the axis where they are farthest apart.
        float gap = 1e9f;
        for (int i = 1; i <= g_globals->maxClients; ++i) {
            CBasePlayer* p = PlayerByIndex(i);
            if (!p || p == this || !p->IsAlive()) continue;
            const Vec3 d = p->pev->origin - places[k];
            gap = std::fmin(gap, std::fmax(std::fmax(std::fabs(d.x) - 32.0f, std::fabs(d.y) - 32.0f),
                                           std::fabs(d.z) - 72.0f));
        }
        if (gap > bestGap) {
            bestGap = gap;
            best = k;
        }
    }
    *origin = places[best];
    *angles = Vec3(0.0f, spots[(start + best) % n]->pev->angles.y, 0.0f);
}

// Serves the first spawn and every respawn, so a field that must not carry over from the last life
// has to be set here.
void CBasePlayer::OnSpawn() {
    if (!pev->className || !*pev->className) pev->className = g_engine->AllocString("player");
    pev->health = 100.0f;
    pev->maxHealth = 100.0f;
    pev->armorValue = 0.0f;
    pev->takeDamage = kDamageAim;
    pev->solid = kSolidSlideBox;
    pev->moveType = kMoveWalk;
    // Drops all flags but the fake-client one, so a bot stays a bot, while a freeze from the
    // intermission ends.
    pev->flags = (pev->flags & kFlFakeClient) | kFlClient;
    pev->deadState = kDeadNo;
    pev->effects = 0;
    pev->viewOffset = Vec3(0, 0, kViewHeight);
    pev->velocity = Vec3();
    pev->baseVelocity = Vec3();
    pev->punchAngle = Vec3();
    pev->gravity = 1.0f;
    pev->friction = 1.0f;
    pev->maxSpeed = 320.0f;
    pev->fallVelocity = 0.0f;
    pev->inDuck = 0;
    pev->damageInflictor = nullptr;
    pev->renderAmount = 0.0f;
    m_iFOV = 90;
    m_iHideHUD = 0;
    m_afButtonLast = m_afButtonPressed = m_afButtonReleased = 0;
    m_iClientHealth = 100;
    // Values that differ from what UpdateClientData works out for a live player, so its next
    // comparison fails and the client is told afresh. The clip needs -2 because -1 is already used
    // for no weapon in hand.
    m_iSentHealth = -1;
    m_iClientBattery = -1;
    m_iClientWeapon = -1;
    m_iClientClip = -2;
    m_iWeaponVolume = 0;
    m_iRespawnFrames = 0;
    m_flFallVelocity = 0.0f;
    m_flAirFinished = g_globals->time + kAirSeconds;
    m_flDrownDamage = kDrownFirstDamage;
    // The old weapons must go before PlayerSpawn of the rules runs at the end, or anything it
    // hands out would be destroyed here.
    RemoveAllItems();

    SetSize(kHullMins, kHullMaxs);
    Vec3 origin, angles;
    SelectSpawnSpot(&origin, &angles);
    pev->angles = angles;
    pev->viewAngles = angles;
    pev->fixAngle = 1;
    SetOrigin(origin);

    // A player who respawns watches through no camera.
    m_pChaseCam = nullptr;
    m_pFreeCam = nullptr;
    if (g_pGameRules) g_pGameRules->PlayerSpawn(this);
}

int CBasePlayer::TakeDamage(EntVars* inflictor, EntVars* attacker, float damage, int damageType) {
    if (pev->takeDamage == 0.0f || !IsAlive() || damage <= 0.0f) return 0;
    if (pev->flags & kFlGodMode) return 0;
    CBaseEntity* attackerEntity = CBaseEntity::Instance(attacker);
    if (attackerEntity && attackerEntity != this && attackerEntity->IsPlayer() && g_pGameRules &&
        !g_pGameRules->PlayerCanTakeDamage(this, attackerEntity))
        return 0;
    if (pev->armorValue > 0.0f && !(damageType & (kDmgFall | kDmgDrown))) {
        float taken = damage * kArmourRatio;
        float armour = (damage - taken) * kArmourBonus;
        if (armour > pev->armorValue) {
            armour = pev->armorValue;
            taken = damage - armour / kArmourBonus;
        }
        pev->armorValue -= armour;
        damage = taken;
    }
    pev->damageInflictor = inflictor ? inflictor->containingEntity : nullptr;
    pev->damage += damage;
    pev->damageTime = g_globals->time;
    pev->health -= damage;
    NoteHit(inflictor, attacker, damage);
    if (pev->health <= 0.0f) {
        SendHits();   // the blow before the death notice
        int gib = (damageType & kDmgAlwaysGib) ? kGibAlways
                  : (damageType & kDmgNeverGib) ? kGibNever
                                                 : kGibNormal;
        OnKilled(attacker ? attacker : WorldVars(), gib);
    }
    return 1;
}

// The base version is not reached by a dead player, so healing cannot bring one back; the 0 leaves
// a health kit lying and a charger's point unspent.
int CBasePlayer::TakeHealth(float amount, int damageType) {
    if (!IsAlive()) return 0;
    return CBaseEntity::TakeHealth(amount, damageType);
}

void CBasePlayer::OnKilled(EntVars* attacker, int) {
    Edict* inflictorEdict = pev->damageInflictor;
    EntVars* inflictor = (inflictorEdict && !inflictorEdict->free) ? &inflictorEdict->v : nullptr;
    if (!attacker) attacker = WorldVars();
    if (pev->health > 0.0f || pev->health < 0.0f) pev->health = 0.0f;
    // Before the items are packed: the death notice can name the killer's active weapon, and the
    // killer may be this player, whose weapon PackDeadPlayerItems takes away.
    if (g_pGameRules) g_pGameRules->OnPlayerKilled(this, attacker, inflictor);
    PackDeadPlayerItems();
    pev->deadState = kDeadDying;
    pev->health = 0.0f;
    pev->takeDamage = kDamageYes;
    pev->solid = kSolidNot;
    pev->moveType = kMoveToss;
    pev->viewOffset = Vec3(0, 0, kDeadViewHeight);
    pev->flags &= ~kFlOnGround;
    pev->damageInflictor = nullptr;
    m_flDeathTime = g_globals->time;
    m_flDeathAnimationEnd = g_globals->time + kDyingTime;
    m_iRespawnFrames = 0;
    SetOrigin(pev->origin);
}

// Runs once per frame after death and steps through dying, dead, respawnable and respawn. Becoming
// respawnable needs a frame with the buttons up, and the respawn a later press or the forced
// delay, so a fire button held at the moment of death does not start a new life.
void CBasePlayer::PlayerDeathThink() {
    ++m_iRespawnFrames;
    if (pev->flags & kFlOnGround) pev->velocity = Vec3();
    if (pev->deadState == kDeadDying) {
        if (g_globals->time < m_flDeathAnimationEnd) return;
        pev->deadState = kDeadDead;
    }
    // The score button is left out, so a dead player can look at the scores without respawning.
    const bool anyButton = (pev->buttons & ~kInScore) != 0;
    if (pev->deadState == kDeadDead) {
        MayBecomeRespawnable(anyButton);
        return;
    }
    if (pev->deadState != kDeadRespawnable) return;
    const bool forced = g_globals->time > m_flDeathTime + kForcedRespawnDelay;
    if (!anyButton && !forced) return;
    pev->buttons = 0;
    m_iRespawnFrames = 0;
    if (HasCamera()) return;
    Respawn();
}

void CBasePlayer::MayBecomeRespawnable(bool anyButton) {
    // Released every button: may respawn now, unless watching through a camera.
    if (!anyButton && !HasCamera() && g_pGameRules && g_pGameRules->PlayerCanRespawn(this))
        pev->deadState = kDeadRespawnable;
}

void CBasePlayer::Respawn() { OnSpawn(); }

// Goes straight to OnKilled, so armour, god mode and the rules' damage check have no say. At most
// one call per second gets through. Passing its own variables makes the player the killer, and the
// inflictor is cleared so that one from an earlier hit is not named.
void CBasePlayer::ClientKill() {
    if (m_flNextSuicideTime > g_globals->time) return;
    m_flNextSuicideTime = g_globals->time + 1.0;
    pev->health = 0.0f;
    pev->damageInflictor = nullptr;
    OnKilled(pev, kGibNever);
}

void CBasePlayer::UpdateButtons() {
    int buttons = pev->buttons;
    // Bits that differ from the last call: going from 0011 to 0110 gives 0101, of which 0100 was
    // pressed and 0001 released. A second call in the same frame would find no difference and wipe
    // both results.
    int changed = m_afButtonLast ^ buttons;
    m_afButtonPressed = changed & buttons;
    m_afButtonReleased = changed & ~buttons;
    m_afButtonLast = buttons;
}

void CBasePlayer::OnPreThink() {
    FrameworkPlayerPreThink(this);
    UpdateButtons();
    if (g_pGameRules) g_pGameRules->PlayerThink(this);
    if (g_pGameRules && g_pGameRules->IsGameOver()) {
        pev->flags |= kFlFrozen;   // the intermission: nobody moves
        return;
    }
    // Before the death check, so a player who drowns here starts PlayerDeathThink in the same
    // frame and does not get to use anything.
    WaterMove();
    if (pev->deadState != kDeadNo) {
        PlayerDeathThink();
        return;
    }
    PlayerUse();
}

void CBasePlayer::WaterMove() {
    if (!IsAlive()) return;
    const double now = g_globals->time;
    // Level 3 is the head under water. At any other level the air is full again and the damage
    // starts over.
    if (pev->waterLevel != 3) {
        m_flAirFinished = now + kAirSeconds;
        m_flDrownDamage = kDrownFirstDamage;
        return;
    }
    if (now < m_flAirFinished || now < m_flNextDrownTime) return;
    m_flNextDrownTime = now + kDrownInterval;
    const float damage = m_flDrownDamage;
    m_flDrownDamage = std::fmin(m_flDrownDamage + kDrownDamageStep, kDrownMaxDamage);
    EntVars* world = WorldVars();
    TakeDamage(world, world, damage, kDmgDrown);
}

void CBasePlayer::PlayerUse() {
    if (!(pev->buttons & kInUse)) return;
    const bool pressed = (m_afButtonPressed & kInUse) != 0;
    Vec3 eye = EyePosition();
    Vec3 forward;
    AngleVectors(pev->viewAngles, &forward, nullptr, nullptr);
    CBaseEntity* best = nullptr;
    float bestDot = 0.0f;
    // Of the usable entities in reach, the one nearest to the line of view wins. Starting bestDot
    // at 0 rules out those beside or behind the player.
    for (CBaseEntity* e = FindEntityInSphere(nullptr, eye, kPlayerUseReach); e;
         e = FindEntityInSphere(e, eye, kPlayerUseReach)) {
        int caps = e->ObjectCaps();
        if (!(caps & (kCapImpulseUse | kCapContinuousUse)) || e == this) continue;
        Vec3 to = NearestPoint(e->pev, eye) - eye;
        float length = to.Length();
        // An eye inside or touching the box counts as looking straight at it, which also avoids
        // dividing by a length near zero.
        float dot = length < 1.0f ? 1.0f : to.Dot(forward) / length;
        if (dot > bestDot) {
            bestDot = dot;
            best = e;
        }
    }
    if (!best) return;
    int caps = best->ObjectCaps();
    // Chargers and the like are used in each frame the button is held; the rest take one use for
    // each press.
    if (caps & kCapContinuousUse)
        best->Use(this, this, kUseSet, 1.0f);
    else if (pressed)
        best->Use(this, this, kUseToggle, 0.0f);
}

void CBasePlayer::CheckFallDamage() {
    m_flFallVelocity = pev->fallVelocity;
    if (m_flFallVelocity <= kPlayerMaxSafeFallSpeed || pev->waterLevel > 0) return;
    float damage = g_pGameRules ? g_pGameRules->PlayerFallDamage(this) : 0.0f;
    // Without this the same fall could hurt again in the next frame. The rules are asked first,
    // while both fall speeds can still be read.
    pev->fallVelocity = 0.0f;
    if (damage <= 0.0f) return;
    EntVars* world = WorldVars();
    TakeDamage(world, world, damage, kDmgFall);
}

void CBasePlayer::DecayWeaponVolume() {
    if (m_iWeaponVolume <= 0) return;
    int step = static_cast<int>(kVolumeDecayPerSecond * g_globals->frameTime);
    // At 1000 frames a second the step would be 0.5, cut to 0, and the volume would not fade; at
    // 100 frames it is 5.
    if (step < 1) step = 1;
    m_iWeaponVolume = m_iWeaponVolume > step ? m_iWeaponVolume - step : 0;
}

void CBasePlayer::PostThink() {
    if (g_pGameRules && g_pGameRules->IsGameOver()) return;
    DecayWeaponVolume();
    if (!IsAlive()) return;
    CheckFallDamage();
    // Asked again because the fall may just have killed the player and taken the weapons.
    if (!IsAlive()) return;
    if (m_pActiveItem) m_pActiveItem->ItemPostFrame();
}

void CBasePlayer::UpdateClientData() {
    int health = static_cast<int>(pev->health);
    if (pev->health > 0.0f && health < 1) health = 1;
    if (health < 0) health = 0;
    m_iClientHealth = health;
    if (!IsNetworkClient()) return;
    SendHits();   // what they did to the health, before the health
    if (health != m_iSentHealth) {
        m_iSentHealth = health;
        g_engine->MessageBegin(kMsgOne, g_msgHealth, nullptr, edict());
        g_engine->WriteByte(health > 255 ? 255 : health);
        g_engine->MessageEnd();
    }
    int armour = static_cast<int>(pev->armorValue);
    if (armour != m_iClientBattery) {
        m_iClientBattery = armour;
        g_engine->MessageBegin(kMsgOne, g_msgBattery, nullptr, edict());
        g_engine->WriteShort(armour);
        g_engine->MessageEnd();
    }
    int weapon = m_pActiveItem ? m_pActiveItem->m_iId : 0;
    int clip = m_pActiveItem ? m_pActiveItem->m_iClip : -1;
    if (weapon != m_iClientWeapon || clip != m_iClientClip) {
        m_iClientWeapon = weapon;
        m_iClientClip = clip;
        g_engine->MessageBegin(kMsgOne, g_msgCurWeapon, nullptr, edict());
        g_engine->WriteByte(weapon ? 1 : 0);
        g_engine->WriteByte(weapon);
        g_engine->WriteChar(clip < -1 ? -1 : (clip > 127 ? 127 : clip));
        g_engine->MessageEnd();
    }
    for (int i = 1; i < kMaxAmmoSlots; ++i) {
        if (m_rgAmmo[i] == m_rgClientAmmo[i]) continue;
        m_rgClientAmmo[i] = m_rgAmmo[i];
        g_engine->MessageBegin(kMsgOne, g_msgAmmoX, nullptr, edict());
        g_engine->WriteByte(i);
        g_engine->WriteByte(m_rgAmmo[i] > 255 ? 255 : m_rgAmmo[i]);
        g_engine->MessageEnd();
    }
    SendInView();
}

void CBasePlayer::EnableControl(bool enable) {
    if (enable)
        pev->flags &= ~kFlFrozen;
    else
        pev->flags |= kFlFrozen;
}

void CBasePlayer::SetTeamName(const char* team) {
    CopyText(m_szTeamName, team);
    // the client's "team" key: the server's status shows it
    g_engine->SetClientKeyValue(entindex(), g_engine->GetInfoKeyBuffer(edict()), "team", m_szTeamName);
}

// ---- inventory --------------------------------------------------------------------------------

CBasePlayerWeapon* CBasePlayer::FindWeapon(const char* className) const {
    if (!className || !*className) return nullptr;
    const ItemInfo* info = ItemInfoForClass(className);
    return info ? m_rgpWeapons[info->id] : nullptr;
}

bool CBasePlayer::HasNamedPlayerItem(const char* className) const {
    return FindWeapon(className) != nullptr;
}

// A null weapon or a second one with the same id is refused with nothing changed, and it stays the
// caller's to deal with.
bool CBasePlayer::AddPlayerItem(CBasePlayerWeapon* weapon) {
    if (!weapon || HasWeapon(weapon->m_iId)) return false;
    const ItemInfo& info = weapon->Info();
    m_rgpWeapons[weapon->m_iId] = weapon;
    // The bit mask mirrors m_rgpWeapons and both must change together; one bit per id needs ids
    // below 32.
    pev->weapons |= 1 << weapon->m_iId;
    weapon->m_pPlayer = this;
    weapon->m_bRespawns = false;
    weapon->pev->owner = edict();
    weapon->pev->effects |= kEfNoDraw;
    weapon->pev->solid = kSolidNot;
    weapon->pev->moveType = kMoveNone;
    weapon->pev->velocity = Vec3();
    weapon->pev->nextThink = 0.0;
    weapon->ClearTouch();
    weapon->ClearThink();
    weapon->m_iPrimaryAmmoType = AmmoIndexOf(info.ammo1);
    weapon->m_iSecondaryAmmoType = AmmoIndexOf(info.ammo2);
    weapon->SetOrigin(pev->origin);
    // An empty hand takes the new weapon at once. Otherwise it must be heavier than the current
    // one and the player must not be firing; equal weight keeps the current one.
    if (!m_pActiveItem || (info.weight > m_pActiveItem->Info().weight &&
                           !(pev->buttons & (kInAttack | kInAttack2)))) {
        TakeInHand(weapon);
    }
    return true;
}

// Takes the weapon out of the inventory without destroying it; the entity is the caller's again.
// Holster comes first, while m_pPlayer still points at the player.
void CBasePlayer::RemovePlayerItem(CBasePlayerWeapon* weapon) {
    if (!weapon || m_rgpWeapons[weapon->m_iId] != weapon) return;
    if (m_pActiveItem == weapon) {
        weapon->Holster();
        m_pActiveItem = nullptr;
    }
    if (m_pLastItem == weapon) m_pLastItem = nullptr;
    m_rgpWeapons[weapon->m_iId] = nullptr;
    pev->weapons &= ~(1 << weapon->m_iId);
    weapon->m_pPlayer = nullptr;
    weapon->pev->owner = nullptr;
}

void CBasePlayer::RemoveAllItems() {
    for (int id = 1; id < kMaxWeapons; ++id) {
        if (CBasePlayerWeapon* w = m_rgpWeapons[id]) {
            RemovePlayerItem(w);
            w->Kill();
        }
    }
    ForgetItems();
}

// Drops the pointers and the ammunition but not the weapon entities, which must have been
// destroyed or handed over before.
void CBasePlayer::ForgetItems() {
    for (auto& w : m_rgpWeapons) w = nullptr;
    for (auto& a : m_rgAmmo) a = 0;
    m_pActiveItem = nullptr;
    m_pLastItem = nullptr;
    pev->weapons = 0;
}

int CBasePlayer::GiveAmmo(int amount, const char* ammoName, int maxCarry) {
    int index = AmmoIndexOf(ammoName);
    if (index < 0) return -1;
    if (maxCarry <= 0) maxCarry = MaxAmmoCarry(index);
    // With 115 of 125 held, an offer of 12 adds and returns 10. A player over the limit has
    // negative room and gets 0; nothing is taken away.
    int room = maxCarry - m_rgAmmo[index];
    int add = amount < room ? amount : room;
    if (add <= 0) return 0;
    m_rgAmmo[index] += add;
    return add;
}

bool CBasePlayer::PickUpWeapon(CBasePlayerWeapon* weapon) {
    if (!AddPlayerItem(weapon)) return false;
    if (IsNetworkClient()) {
        g_engine->MessageBegin(kMsgOne, g_msgWeapPickup, nullptr, edict());
        g_engine->WriteByte(weapon->m_iId);
        g_engine->MessageEnd();
    }
    return true;
}

int CBasePlayer::PickUpAmmo(int amount, const char* ammoName, int maxCarry) {
    int taken = GiveAmmo(amount, ammoName, maxCarry);
    if (taken > 0 && IsNetworkClient()) {
        g_engine->MessageBegin(kMsgOne, g_msgAmmoPickup, nullptr, edict());
        g_engine->WriteByte(AmmoIndexOf(ammoName));
        g_engine->WriteByte(taken > 255 ? 255 : taken);
        g_engine->MessageEnd();
    }
    return taken;
}

void CBasePlayer::AnnounceItem(const char* className) {
    if (!className || !IsNetworkClient()) return;
    g_engine->MessageBegin(kMsgOne, g_msgItemPickup, nullptr, edict());
    g_engine->WriteString(className);
    g_engine->MessageEnd();
}

void CBasePlayer::SendWeaponList() {
    if (!IsNetworkClient()) return;
    for (int id = 1; id < kMaxWeapons; ++id) {
        const ItemInfo* info = ItemInfoForId(id);
        if (!info) continue;
        g_engine->MessageBegin(kMsgOne, g_msgWeaponList, nullptr, edict());
        g_engine->WriteByte(id);
        g_engine->WriteString(info->className);
        g_engine->WriteByte(info->ammo1 ? AmmoIndexOf(info->ammo1) : 0);
        g_engine->WriteString(info->ammo1 ? info->ammo1 : "");
        g_engine->WriteByte(info->ammo2 ? AmmoIndexOf(info->ammo2) : 0);
        g_engine->WriteString(info->ammo2 ? info->ammo2 : "");
        g_engine->MessageEnd();
    }
}

int CBasePlayer::AmmoInventory(int index) const {
    if (index < 0 || index >= kMaxAmmoSlots) return -1;
    return m_rgAmmo[index];
}

// Makes the item at the player's position and touches it for him, so it goes through the same
// checks as one found in the map.
bool CBasePlayer::GiveNamedItem(const char* className) {
    if (!className || !FindEntityFactory(className)) return false;
    if (std::strncmp(className, "weapon_", 7) != 0 && std::strncmp(className, "ammo_", 5) != 0 &&
        std::strncmp(className, "item_", 5) != 0)
        return false;
    CBaseEntity* item = CBaseEntity::Create(className, pev->origin, Vec3(), nullptr);
    if (!item) return false;
    // An item given this way is used once: with respawning on it would come back later at this
    // spot.
    if (auto* weapon = dynamic_cast<CBasePlayerItem*>(item)) weapon->m_bRespawns = false;
    if (auto* other = dynamic_cast<CItem*>(item)) other->m_bRespawns = false;
    item->Touch(this);
    // Not taken (full up): it does not stay lying around.
    if (!(item->pev->flags & kFlKillMe) && !item->pev->owner) item->SUB_Remove();
    // True means the item was made, not that the player had room for it.
    return true;
}

bool CBasePlayer::SelectItem(const char* className) {
    CBasePlayerWeapon* weapon = FindWeapon(className);
    if (!weapon) return false;
    if (weapon != m_pActiveItem) TakeInHand(weapon);
    return true;
}

// Does not check that the weapon is carried; the callers here take it from the inventory. The
// weapon put away becomes the last one, for SelectLastItem.
void CBasePlayer::TakeInHand(CBasePlayerWeapon* weapon) {
    if (m_pActiveItem) {
        m_pActiveItem->Holster();
        m_pLastItem = m_pActiveItem;
    }
    m_pActiveItem = weapon;
    weapon->Deploy();
}

void CBasePlayer::SelectLastItem() {
    // The last weapon counts if its slot still holds that very entity, not another with the same
    // id.
    if (!m_pLastItem || m_rgpWeapons[m_pLastItem->m_iId] != m_pLastItem) return;
    SelectItem(m_pLastItem->Info().className);
}

void CBasePlayer::SwitchToBestWeapon(CBasePlayerWeapon* exclude) {
    CBasePlayerWeapon* best = nullptr;
    for (int id = 1; id < kMaxWeapons; ++id) {
        CBasePlayerWeapon* w = m_rgpWeapons[id];
        if (!w || w == exclude || w->IsUseless()) continue;
        // Loaded means rounds in the clip, a weapon that needs no ammunition, or rounds of its
        // first kind in reserve. Secondary ammunition does not count.
        bool loaded = w->m_iClip > 0 || w->Info().ammo1 == nullptr ||
                      (w->m_iPrimaryAmmoType > 0 && m_rgAmmo[w->m_iPrimaryAmmoType] > 0);
        if (!loaded) continue;
        if (!best || w->Info().weight > best->Info().weight) best = w;
    }
    if (!best) return;
    if (best == m_pActiveItem)
        best->Deploy();
    else
        TakeInHand(best);
}

bool CBasePlayer::DropPlayerItem(const char* className) {
    CBasePlayerWeapon* weapon = (className && *className) ? FindWeapon(className) : m_pActiveItem;
    if (!weapon) return false;
    Vec3 forward;
    // Pitch is left out, so the throw is level however the player looks; the upward speed is added
    // below.
    AngleVectors(Vec3(0, pev->viewAngles.y, 0), &forward, nullptr, nullptr);
    auto* box = dynamic_cast<CWeaponBox*>(CBaseEntity::Create(
        "weaponbox", pev->origin + forward * 10.0f, Vec3(0, pev->angles.y, 0), edict()));
    if (!box) return false;
    // Noted before packing, which may clear m_pActiveItem.
    const bool wasActive = weapon == m_pActiveItem;
    box->PackWeapon(weapon);
    for (int index : {weapon->m_iPrimaryAmmoType, weapon->m_iSecondaryAmmoType}) {
        if (index > 0 && m_rgAmmo[index] > 0) {
            box->PackAmmo(index, m_rgAmmo[index]);
            // All rounds of this kind go, even when another carried weapon uses them. Zeroing also
            // keeps a weapon with the same kind twice from packing it twice.
            m_rgAmmo[index] = 0;
        }
    }
    box->pev->velocity = forward * 300.0f + Vec3(0, 0, 100);
    if (wasActive) SwitchToBestWeapon();
    return true;
}

void CBasePlayer::PackDeadPlayerItems() {
    bool anything = pev->weapons != 0;
    for (int i = 1; i < kMaxAmmoSlots && !anything; ++i) anything = m_rgAmmo[i] > 0;
    if (!anything) return;
    auto* box = dynamic_cast<CWeaponBox*>(
        CBaseEntity::Create("weaponbox", pev->origin, Vec3(0, pev->angles.y, 0), nullptr));
    if (!box) {
        // Without a box the items are destroyed, so that the dead player keeps nothing.
        RemoveAllItems();
        return;
    }
    for (int id = 1; id < kMaxWeapons; ++id) {
        if (m_rgpWeapons[id]) box->PackWeapon(m_rgpWeapons[id]);
    }
    for (int i = 1; i < kMaxAmmoSlots; ++i) {
        if (m_rgAmmo[i] > 0) box->PackAmmo(i, m_rgAmmo[i]);
        m_rgAmmo[i] = 0;
    }
    // The weapons now belong to the box, so they are forgotten here and not killed.
    m_pActiveItem = nullptr;
    m_pLastItem = nullptr;
    pev->weapons = 0;
}
