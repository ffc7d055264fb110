// Items to pick up, the waypoint to walk to, turning away from drop-offs, the walking speeds,
// and the urge to move on (over an edge if need be) when nothing has happened for long.
#include <cmath>

#include "mindlets/solo/solo_behavior.h"
#include "mindlets/solo/solo_idioms.h"

using namespace solo;

namespace {

constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;

// The first seen kind in the order weapon, ammunition, box, health kit; `none` when none is.
template <class T>
T OfFirstSeen(const SoloSignals& s, T weapon, T ammo, T box, T healthkit, T none) {
    return FirstTrue<T>({{s.seeWeapon, weapon}, {s.seeAmmo, ammo}, {s.seeBox, box}, {s.seeHkit, healthkit}}, none);
}

// One term of the edge error: fixed when the probe sees a drop-off, else a small random value.
int EdgeTerm(int reading, int limit, int fixed, int n) {
    return reading > limit ? fixed : RandomChoice(CSoloBehavior::s_Random, n);
}

}  // namespace

// This Mindlet's pitch sensor answers the view pitch positive looking down, and an item's
// pitch is its elevation above the view, so the item's elevation seen from the eye is the
// item's pitch minus the bot's. Floor items pass from any distance; raised ones fail.
bool SoloItemReachable(float ownPitch, float itemPitch, int distance) {
    const double elevation = (static_cast<double>(itemPitch) - ownPitch) * kDegreesToRadians;
    return distance * std::sin(elevation) + 64.0 < 40.0;
}

void CSoloBehavior::ItemSignals(SoloSignals& s) {
    s.nearestWeapon = Int("nearest-weapon", BOTEXP_NearestItem(kWeapons));
    s.seeWeapon = Bool("see-weapon?", s.nearestWeapon > -1);
    s.canGetWeapon = BOTEXP_CanGetItem(kWeapons, s.nearestWeapon) != 0;
    s.nearestAmmo = Int("nearest-ammo", BOTEXP_NearestItem(kAmmo));
    s.seeAmmo = Bool("see-ammo?", s.nearestAmmo > -1);
    s.canGetAmmo = BOTEXP_CanGetItem(kAmmo, s.nearestAmmo) != 0;
    s.nearestBox = Int("nearest-box", BOTEXP_NearestItem(kBoxes));
    s.seeBox = Bool("see-box?", s.nearestBox > -1);
    s.canGetBox = BOTEXP_CanGetItem(kBoxes, s.nearestBox) != 0;
    s.nearestHealthkit = Int("nearest-healthkit", BOTEXP_NearestItem(kHealthkits));
    s.seeHkit = Bool("see-hkit?", s.nearestHealthkit > -1);
    s.canGetHkit = BOTEXP_CanGetItem(kHealthkits, s.nearestHealthkit) != 0;

    s.ownPitch = BOTEXP_GetPitch();
    s.weaponPitch = BOTEXP_PitchToItem(kWeapons, s.nearestWeapon);
    s.ammoPitch = BOTEXP_PitchToItem(kAmmo, s.nearestAmmo);
    s.boxPitch = BOTEXP_PitchToItem(kBoxes, s.nearestBox);
    s.healthkitPitch = BOTEXP_PitchToItem(kHealthkits, s.nearestHealthkit);
    s.itemPitch = OfFirstSeen(s, s.weaponPitch, s.ammoPitch, s.boxPitch, s.healthkitPitch, 0.0f);
    s.itemCanGet = OfFirstSeen(s, s.canGetWeapon, s.canGetAmmo, s.canGetBox, s.canGetHkit, false);
    s.weaponDistance = BOTEXP_DistanceToItem(kWeapons, s.nearestWeapon);
    s.ammoDistance = BOTEXP_DistanceToItem(kAmmo, s.nearestAmmo);
    s.boxDistance = BOTEXP_DistanceToItem(kBoxes, s.nearestBox);
    s.healthkitDistance = BOTEXP_DistanceToItem(kHealthkits, s.nearestHealthkit);
    s.distanceToItems = Int("distance-to-items", OfFirstSeen(s, s.weaponDistance, s.ammoDistance, s.boxDistance,
                                                             s.healthkitDistance, -1));
    s.fetchItem = s.itemCanGet && SoloItemReachable(s.ownPitch, s.itemPitch, s.distanceToItems);
    s.weaponYaw = BOTEXP_YawToItem(kWeapons, s.nearestWeapon);
    s.ammoYaw = BOTEXP_YawToItem(kAmmo, s.nearestAmmo);
    s.boxYaw = BOTEXP_YawToItem(kBoxes, s.nearestBox);
    s.healthkitYaw = BOTEXP_YawToItem(kHealthkits, s.nearestHealthkit);
    s.yawToItems = Float("yaw-to-items", OfFirstSeen(s, s.weaponYaw, s.ammoYaw, s.boxYaw, s.healthkitYaw, 0.0f));
}

void CSoloBehavior::WaypointSignals(SoloSignals& s) {
    s.wpDistance = BOTEXP_DistanceToWaypoint(s.nearestWp);
    s.distanceToWp = Int("distance-to-wp", s.nearestWp < 0 ? 355 : s.wpDistance);
    s.pitchToWp = Float("pitch-to-wp", BOTEXP_PitchToWaypoint(s.nearestWp));
    s.throughDoor = Bool("through-door", EdgePulse(m_bAtWp, m_bAtWpPrev, m_iAtWpStamp, s.distanceToWp < 80, m_iNow, 15000));
    s.wpChange = Change(m_flPreviousDistanceToWp, static_cast<float>(s.distanceToWp));
    s.wpStillTime = Since(s.wpChange != 0.0f, m_iLastWpChangeStamp, m_iNow);
    s.giveUp = Bool("give-up?", EdgePulse(m_bGiveUp, m_bGiveUpPrev, m_iGiveUpStamp,
                                          s.distanceToWp < 350 && (s.notMoving > 400 || s.wpStillTime > 150),
                                          m_iNow, 1500));
    s.goToWp = s.distanceToWp < 350 && std::fabs(s.pitchToWp) < 15.0f && !s.throughDoor && !s.giveUp;
    s.yawToWp3 = BOTEXP_YawToWaypoint(s.nearestWp);
    // The pulse keeps its edge detector up to date in every pass, at an edge or not.
    const bool longStill = EdgePulse(m_bLongStill, m_bLongStillPrev, m_iLongStillStamp, s.notMoving > 550, m_iNow, 150);
    s.edgeStall = s.edge && longStill;
}

void CSoloBehavior::EdgeAndSpeedSignals(SoloSignals& s) {
    s.closeDropOffRight = Int("close-drop-off-right", Probe(-45.0f, -60.0f, 250));
    s.closeDropOffLeft = Int("close-drop-off-left", Probe(45.0f, -60.0f, 250));
    // Positive when the floor falls away more on the right; the terms are worked out in this
    // order, so the random draws come in it.
    const int right1 = EdgeTerm(s.closeDropOffRight, 150, 75, 6);
    const int right2 = EdgeTerm(s.dropOffRight, 170, 60, 6);
    const int right3 = EdgeTerm(s.farDropOffRight, 190, 30, 6);
    const int right4 = EdgeTerm(s.dropOffStraightRight, 150, 50, 6);
    const int left1 = EdgeTerm(s.closeDropOffLeft, 150, 75, 7);
    const int left2 = EdgeTerm(s.dropOffLeft, 170, 60, 7);
    const int left3 = EdgeTerm(s.farDropOffLeft, 190, 30, 7);
    const int left4 = EdgeTerm(s.dropOffStraightLeft, 150, 50, 8);
    s.edgeError = Int("edge-error", (right1 + right2 + right3 + right4) - (left1 + left2 + left3 + left4));
    s.orientationError = Int("orientation-error", Round((s.leftDistance - s.rightDistance) * 24));
    s.currentGun = Int("current-gun", BOTEXP_GetCurrentWeapon());
    s.moveSpeed = Int("move-speed", s.farDropOffAhead > 190 || s.closeDropOffAhead > 150 || s.dropOffAhead > 170 ? 1 : 2);
    s.safeMoveSpeed = Int("safe-move-speed", s.edge && s.closeDropOffAhead > 150 ? 0 : s.moveSpeed);

    s.ladderBoarded = RisingEdge(m_bWasOnLadder, m_bWasOnLadderPrev, s.wasOnLadder);
    s.noPeeps = Int("no-peeps", Since(s.target != -1 || s.ladderBoarded || s.upward > 0.0f, m_iLastEventStamp, m_iNow));
    s.sinceLadder = Since(s.wasOnLadder, m_iLastOnLadderStamp, m_iNow);
    s.edgeTime = HeldFor(s.edge, m_iLastOffEdgeStamp, m_iNow);
    s.fall = (s.noPeeps > 4000 && s.sinceLadder > 15000 && s.nearestBox == -1 && s.nearestWeapon == -1 &&
              s.nearestAmmo == -1) ||
             s.noPeeps > 10000 || s.edgeTime > 30000 || (s.notMoving > 2000 && s.edge);
    s.fallTime = Bool("fall-time", EdgePulse(m_bFall, m_bFallPrev, m_iFallStamp, s.fall, m_iNow, 5000));
    s.edgeMoveSpeed = s.fallTime ? 2 : s.safeMoveSpeed;
    s.stallMoveSpeed = s.fallTime ? 2 : s.moveSpeed;
}
