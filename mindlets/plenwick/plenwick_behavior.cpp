// The Plenwick pass: the order of the steps is the order of the signal lines.
#include "mindlets/plenwick/plenwick_behavior.h"

#include "mindlets/frame/mindlet.h"
#include "mindlets/frame/signal_network.h"

using signal_network::kNever;

// The base constructor wipes the team board that every bot of this file shares.
CPlenwickBehavior::CPlenwickBehavior()
    : m_iLeaderId(0),
      m_iLeaderSeenTime(m_iNow),
      m_flLastHealth(0.0f),
      m_flHealthChange(0.0f),
      m_bHealthFell(0),
      m_bHealthFellPrev(0),
      m_iHitTime(kNever),
      m_iLastEnemy(-1),
      m_iFleeStamp(m_iNow),
      m_iCloseByStamp(m_iNow),
      m_iMovingStamp(m_iNow),
      m_flLastZ(0.0f),
      m_flZChange(0.0f),
      m_bOffLadderLevel(0),
      m_bOffLadderLevelPrev(0),
      m_iLeftLadderTime(kNever),
      m_bLadderLatch(0),
      m_iApproachStamp(m_iNow),
      m_iOnLadderStamp(m_iNow),
      m_iHearStamp(m_iNow),
      m_iUnstickTurn(0),
      m_iStuckStamp(m_iNow),
      m_bStrafeToggle(0),
      m_bStrafeToggleCur(0),
      m_bStrafeTogglePrev(0),
      m_iStrafeTime(kNever),
      m_bNoEnemy(0),
      m_bNoEnemyPrev(0),
      m_bLatchCur(0),
      m_bLatchPrev(0),
      m_iLadderPitch(0),
      m_bThrowToggle(0),
      m_bThrowToggleCur(0),
      m_bThrowTogglePrev(0),
      m_iThrowTime(kNever),
      m_bJumpToggle(0),
      m_bOutOfAmmo(0),
      m_bOutOfAmmoPrev(0),
      m_bEnemyFar(0),
      m_bEnemyFarPrev(0),
      m_bEnemyNear(0),
      m_bEnemyNearPrev(0) {
    // This member is inherited, so it cannot stand in the initialiser list and is set here, after
    // the base constructor has run.
    m_iDeltaTime = 100;
}

void CPlenwickBehavior::Think(int now) {
    // The time comes first because the steps below stamp and compare against m_iNow.
    m_iNow = now;
    m_iOwnPlayerNum = BOTEXP_PlayerNum();
    // Joining is repeated in each pass because constructing another bot wipes the shared member
    // mask. Setting a bit that is already set changes nothing.
    TeamAddMember(m_iOwnPlayerNum);
    UpdateTime();
    PreThink();

    // The braces zero every signal. A step moved ahead of the one that fills its inputs would read
    // 0 or false without any error, so the call order below matters.
    PlenwickSignals s{};
    s.own = m_iOwnPlayerNum;
    PackSignals(s);
    OwnStateSignals(s);
    PackRoleSignals(s);
    WeaponSignals(s);
    SpaceSignals(s);
    WeaponAndAmmoSightings(s);
    HealthSignal(s);
    HealthkitAndBoxSightings(s);
    CloseEnemySignals(s);
    ItemAndLadderSignals(s);
    FightBandAndHearingSignals(s);
    SideWaypointEdgeSignals(s);
    PackTurnCandidates(s);
    ForwardSignals(s);
    // This step reads leaderVisible from PackTurnCandidates and leaves teammateYaw and followerYaw
    // for PackStrafeCandidates.
    PackMoveCandidates(s);
    StrafeRhythm(s);
    PackStrafeCandidates(s);
    SecondFireSignals(s);
    LadderPitchSignals(s);
    WeaponChangeSignals(s);

    // The signals are passed as const here: by now they are all final, and this step only chooses
    // among them.
    SetOutputs(s);
    PostThink();
}

// Both flags of a pair must hold, so a carried but empty weapon does not count. A number without a
// pair answers false, which means grenade, snark and hornetgun have to be tested through their own
// signals.
bool PlenwickSignals::Armed(int w) const {
    switch (w) {
        case 4: return gotAssaultRifle && gotAmmoAssaultRifle;
        case 8: return gotRocket && gotAmmoRocket;
        case 9: return gotGauss && gotAmmoGauss;
        case 10: return gotEgon && gotAmmoEgon;
        case 7: return gotShotgun && gotAmmoShotgun;
        case 6: return gotCrossbow && gotAmmoCrossbow;
        case 3: return got357 && gotAmmo357;
        default: return false;
    }
}

namespace {

// No pointer is kept here, so the caller owns the new object.
CBehavior* NewPlenwickBehavior() { return new CPlenwickBehavior; }

}  // namespace

// Plenwick's turn rates and pitch sensor use the reversed signs.
TREVIK_MINDLET_EXPORT const unsigned char UsesNewTurningValues = 1;

const MindletDefinition g_Mindlet = {NewPlenwickBehavior, kSensorBindingOrder, kSensorsPlenwick,
                                     kNoModDllTextWithHint};
