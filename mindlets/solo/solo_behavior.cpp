// The Solo pass: the order of the steps is the order of the signal lines.
#include "mindlets/solo/solo_behavior.h"

#include "mindlets/frame/mindlet.h"

using signal_network::kNever;

// Builds the bot's memory and turns each Think into one pass: the clock is set, eleven signal
// steps fill one local SoloSignals in turn, ChooseOutputs picks the outputs from it, and they are
// handed on before PostThink. The steps pass values to each other through that struct, and from
// one pass to the next through the member stamps and edge pairs. Their order therefore matters:
// DropOffSignals, for example, needs the healthChange that SoundAndHealthSignals has just
// computed.
signal_network::RandomSequence CSoloBehavior::s_Random;

// Stamps that start at the clock take m_iNow as the base constructor left it.
CSoloBehavior::CSoloBehavior()
    : m_bUnwedgeLatch(0),
      m_iUnwedgeStep(0),
      m_bUnwedgeFlag1(0),
      m_bUnwedgeFlag2(0),
      m_bUnwedgeFlag3(0),
      m_bLadderLatch(0),
      m_iLadderStep(0),
      m_bLadderFlag1(0),
      m_bLadderFlag2(0),
      m_bLadderFlag3(0),
      m_bFarTarget(0),
      m_bFarTargetPrev(0),
      m_iFarTargetStamp(kNever),
      m_iLastMovedStamp(m_iNow),
      m_iNotMovingStamp(m_iNow),
      m_iLastFreeStamp(m_iNow),
      m_iLastStuckStamp(m_iNow),
      m_iLastUnstuckStamp(m_iNow),
      m_bOnLadder(0),
      m_bOnLadderPrev(0),
      m_iBoardingStamp(kNever),
      m_flPreviousZ(0.0f),
      m_bSoundBehind(0),
      m_bSoundBehindPrev(0),
      m_iSoundBehindStamp(kNever),
      m_bShouldTurn(0),
      m_bShouldTurnPrev(0),
      m_iShouldTurnStamp(kNever),
      m_bBlocked(0),
      m_bBlockedPrev(0),
      m_iBlockedStamp(kNever),
      m_flPreviousHealth(0.0f),
      m_bShot(0),
      m_bShotPrev(0),
      m_iShotStamp(kNever),
      m_iLastNotUpStamp(m_iNow),
      m_bStuck(0),
      m_bStuckPrev(0),
      m_iStuckStamp(kNever),
      m_iLastNotStuckOneStamp(m_iNow),
      m_bStuckOne(0),
      m_bStuckOnePrev(0),
      m_iStuckPointX(0),
      m_iStuckPointY(0),
      m_flPreviousDistanceToSp(0.0f),
      m_flMaxDistance(0.0f),
      m_iLast300Stamp(m_iNow),
      m_iLast240Stamp(m_iNow),
      m_bDirectionToUnwedge(0),
      m_iHeading1(0),
      m_iHeading2(0),
      m_iFilteredHeading(0),
      m_bCrouch(0),
      m_bCrouchPrev(0),
      m_iCrouchStamp(kNever),
      m_iConstructionStamp(m_iNow),
      m_bAtWp(0),
      m_bAtWpPrev(0),
      m_iAtWpStamp(kNever),
      m_flPreviousDistanceToWp(0.0f),
      m_iLastWpChangeStamp(m_iNow),
      m_bGiveUp(0),
      m_bGiveUpPrev(0),
      m_iGiveUpStamp(kNever),
      m_bLongStill(0),
      m_bLongStillPrev(0),
      m_iLongStillStamp(kNever),
      m_bWasOnLadder(0),
      m_bWasOnLadderPrev(0),
      m_iLastEventStamp(m_iNow),
      m_iLastOnLadderStamp(m_iNow),
      m_iLastOffEdgeStamp(m_iNow),
      m_bFall(0),
      m_bFallPrev(0),
      m_iFallStamp(kNever),
      m_flPreviousDistanceToTarget(0.0f),
      m_iLastNotClosingStamp(m_iNow) {
    // m_iDeltaTime is inherited, so it cannot stand in the initializer list and is assigned once
    // the base constructor has run.
    m_iDeltaTime = 100;
}

void CSoloBehavior::Think(int now) {
    // The pulses and stamps are measured against m_iNow, so it must be set before the signal steps
    // run.
    m_iNow = now;
    UpdateTime();
    PreThink();

    // Zeroed on each pass, so a signal read before its step has run looks plausible: target would
    // be 0, which the tests for no target (-1) take as having one.
    SoloSignals s{};
    ViewAndStuckSignals(s);
    LadderSignals(s);
    TargetSignals(s);
    SoundAndHealthSignals(s);
    DropOffSignals(s);
    LadderStepChecks(s);
    UnwedgeSignals(s);
    ItemSignals(s);
    WaypointSignals(s);
    EdgeAndSpeedSignals(s);
    CombatSignals(s);

    // ChooseOutputs is const and cannot alter the memory; what later passes must remember has to
    // be stored by the steps above.
    const SoloOutputs out = ChooseOutputs(s);
    SetRotate(out.rotate);
    SetTranslate(out.translate);
    SetStrafe(out.strafe);
    SetPitch(out.pitch);
    SetShoot(out.shoot);
    SetDuck(out.duck);
    SetJump(out.jump);
    SetSecondShoot(out.secondShoot);
    SetWeapon(out.weapon);
    SetReload(out.reload);
    SetUse(out.use);
    PostThink();
}

namespace {

CBehavior* NewSoloBehavior() { return new CSoloBehavior; }

}  // namespace

const MindletDefinition g_Mindlet = {NewSoloBehavior, kSensorBindingOrder, kSensorsSolo, kNoModDllText};
