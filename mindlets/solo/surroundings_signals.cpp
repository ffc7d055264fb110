// Gunfire heard behind the bot, hits, and the probes that look down for drop-offs.
#include <cmath>

#include "mindlets/solo/solo_behavior.h"
#include "mindlets/solo/solo_idioms.h"

using namespace solo;

// Turns enemy sounds, health changes and downward probes into timed flags for turning round and
// noticing edges. SoundAndHealthSignals must run first, since DropOffSignals needs its
// healthChange to tell a shot in the back; both also read the target found earlier in the pass.
// Edge pairs and stamps kept in the object carry each pulse over to later passes.
void CSoloBehavior::SoundAndHealthSignals(SoloSignals& s) {
    s.toSound = Float("to-sound", BOTEXP_YawToEnemySound());
    s.distToSound = Int("dist-to-sound", BOTEXP_DistanceToEnemySound());
    s.soundBehind = std::fabs(s.toSound) > 90.0f && s.distToSound < 850 && s.distToSound > 0 && s.target < 0;
    s.shouldTurn = Bool("should-turn", EdgePulse(m_bSoundBehind, m_bSoundBehindPrev, m_iSoundBehindStamp,
                                                 s.soundBehind, m_iNow, 250));
    // Fed by shouldTurn, not by the sound itself: a sound behind at 1000 ms gives a turn until
    // about 1200, and one that rises again at 1150 only stretches shouldTurn to about 1400,
    // without a new turn.
    s.turnStarted = EdgePulse(m_bShouldTurn, m_bShouldTurnPrev, m_iShouldTurnStamp, s.shouldTurn, m_iNow, 200);
    // A wall close by with the sound ahead: nobody to turn to.
    s.blocked = s.target == -1 &&
                (s.centerDistance < 100 || s.leftDistance < 100 || s.rightDistance < 100) &&
                -90.0f < s.toSound && s.toSound < 90.0f;
    // The 450 ms outlast the 200 ms turn, so a wall close by as the sound comes within 90 degrees
    // cancels the rest of that turn.
    s.nobodyThere = Bool("nobody-there", EdgePulse(m_bBlocked, m_bBlockedPrev, m_iBlockedStamp, s.blocked, m_iNow, 450));
    s.turnToSound = s.turnStarted && !s.nobodyThere;

    s.health = Int("health", BOTEXP_GetHealth());
    s.healthChange = Change(m_flPreviousHealth, static_cast<float>(s.health));
}

// On flat ground from a standing eye a probe meets the floor within its limit; a longer
// reading means the floor falls away there.
void CSoloBehavior::DropOffSignals(SoloSignals& s) {
    s.closeDropOffAhead = Int("close-drop-off-ahead", Probe(0.0f, -60.0f, 250));
    s.closeProbe30Left = Probe(30.0f, -60.0f, 250);
    s.closeProbe60Left = Probe(60.0f, -60.0f, 250);
    s.dropOffStraightLeft = Int("drop-off-straight-left", Probe(90.0f, -60.0f, 250));
    s.closeProbe30Right = Probe(-30.0f, -60.0f, 250);
    s.closeProbe60Right = Probe(-60.0f, -60.0f, 250);
    s.dropOffStraightRight = Int("drop-off-straight-right", Probe(-90.0f, -60.0f, 250));
    s.dropOffLeft = Int("drop-off-left", Probe(45.0f, -45.0f, 250));
    s.dropOffRight = Int("drop-off-right", Probe(-45.0f, -45.0f, 250));
    s.farDropOffAhead = Int("far-drop-off-ahead", Probe(0.0f, -30.0f, 250));
    s.farDropOffLeft = Int("far-drop-off-left", Probe(45.0f, -30.0f, 250));
    s.farDropOffRight = Int("far-drop-off-right", Probe(-45.0f, -30.0f, 250));
    // Read as slant lengths, 150 at 60 degrees down puts the floor about 130 below the eye, 170 at
    // 45 degrees about 120, and 190 at 30 degrees 95.
    s.edge = Bool("edge", s.closeDropOffAhead > 150 || s.closeProbe30Left > 150 || s.closeProbe60Left > 150 ||
                              s.dropOffStraightLeft > 150 || s.closeProbe30Right > 140 ||
                              s.closeProbe60Right > 140 || s.dropOffStraightRight > 150 ||
                              s.dropOffLeft > 170 || s.dropOffRight > 170 || s.farDropOffAhead > 190 ||
                              s.farDropOffLeft > 190 || s.farDropOffRight > 190 || s.dropOffAhead > 170);

    s.shotInTheBack = Bool("shot-in-the-back", s.healthChange < 0.0f && s.target == -1 && !s.edge);
    // Losses in consecutive passes make one rising edge, so they share a single 350 ms pulse.
    s.shotRecently = EdgePulse(m_bShot, m_bShotPrev, m_iShotStamp, s.shotInTheBack, m_iNow, 350);
}
