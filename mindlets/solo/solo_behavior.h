// Solo: a bot that plays alone. It explores, keeps clear of walls and drop-offs, works itself
// free when it is stuck, climbs ladders, walks to its waypoints, picks up items and fights the
// nearest visible enemy. One signal network: every Think is one straight pass of signals, each
// printed as it is computed, and one ordered rule list that sets all eleven outputs at once.
//
// Solo does not reverse its turning values: a positive rotate turns left, the pitch sensor
// answers the view pitch as the game holds it (positive looking down), and the yaw sensors
// answer positive for things on the right.
#pragma once

#include "mindlets/frame/behavior.h"
#include "mindlets/frame/signal_network.h"

// The signals of one pass, in the order they are computed (locals of Think: nothing of them
// outlives the pass). Printed signals carry their printed name; the others are internal.
struct SoloSignals {
    // view, target, movement, stuck
    bool unwedge;                   // "unwedge"
    int rays[11];                   // R0 (75 degrees left) .. R10 (75 degrees right)
    float centerDistance;           // "center-distance"
    float leftDistance;             // "left-distance"
    float rightDistance;            // "right-distance"
    int target;                     // "target"
    int distanceToTarget;           // "distance-to-target"
    bool targetReceding;
    int dropOffAhead;               // "drop-off-ahead"
    int dropOffAheadLeft, dropOffAheadRight;
    bool moving1, moving2;
    int stillTime;
    int notMoving;                  // "not-moving"
    bool free;
    bool stuck;                     // "stuck?"
    int sinceStuck;

    // ladders and waypoints
    bool ladders;                   // "ladders"
    int nearestLadder;              // "nearest-ladder"
    float yawToLadder;              // "yaw-to-ladder"
    int distanceToLadder;           // "distance-to-ladder"
    int ladderRay;
    bool seeLadder;                 // "see-ladder?"
    bool isOnLadder;                // "is-on-ladder"
    bool wasOnLadder;               // "was-on-ladder"
    int nearestWp;                  // "nearest-wp"
    float yawToWp;                  // "yaw-to-wp"
    int distToWp;                   // "dist-to-wp"
    int wpRay;
    bool seeWp;                     // "see-wp?"
    int zCoord;                     // "z-coord"
    float upward;                   // "upward"
    bool upTheLadder;               // "up-the-ladder"
    int stuckTime;

    // the target
    bool targetVisible;             // "target-visible"
    float yaw;                      // "yaw"
    int aiming;                     // "aiming"

    // sounds and hits
    float toSound;                  // "to-sound"
    int distToSound;                // "dist-to-sound"
    bool soundBehind;
    bool shouldTurn;                // "should-turn"
    bool turnStarted;
    bool blocked;
    bool nobodyThere;               // "nobody-there"
    bool turnToSound;
    int health;                     // "health"
    float healthChange;

    // drop-offs
    int closeDropOffAhead;          // "close-drop-off-ahead"
    int closeProbe30Left, closeProbe60Left;
    int dropOffStraightLeft;        // "drop-off-straight-left"
    int closeProbe30Right, closeProbe60Right;
    int dropOffStraightRight;       // "drop-off-straight-right"
    int dropOffLeft;                // "drop-off-left"
    int dropOffRight;               // "drop-off-right"
    int farDropOffAhead;            // "far-drop-off-ahead"
    int farDropOffLeft;             // "far-drop-off-left"
    int farDropOffRight;            // "far-drop-off-right"
    bool edge;                      // "edge"
    bool shotInTheBack;             // "shot-in-the-back"
    bool shotRecently;

    // the ladder steps
    bool ladderStep1;
    float yawToWp2;
    bool ladderStep2;
    int upTime;
    bool stuckOne;                  // "stuck?-one"
    int stuckOneTime;
    bool ladderStep3;

    // the stuck point and the unwedge steps
    bool stuckOneStart;
    int dx, dy;
    float distanceToSp;             // "distance-to-sp"
    float spChange;
    float maxDistance;              // "max-distance"
    int sp300Age;
    bool unwedgeStep1;
    int openSpaceHeading;           // "open-space-heading"
    bool directionToUnwedge;        // "direction-to-unwedge"
    int filteredHeading;
    int turnToOpenSpace;            // "turn-to-open-space"
    int sp240Age;
    bool crouchTrigger;
    bool unwedgeCrouch;             // "unwedge-crouch"
    int spaceLeft, spaceAhead, spaceRight;
    bool openSpaceAhead;            // "open-space-ahead"
    bool unwedgeStep2;
    bool unwedgeStep3;

    // items
    int nearestWeapon;              // "nearest-weapon"
    bool seeWeapon;                 // "see-weapon?"
    bool canGetWeapon;
    int nearestAmmo;                // "nearest-ammo"
    bool seeAmmo;                   // "see-ammo?"
    bool canGetAmmo;
    int nearestBox;                 // "nearest-box"
    bool seeBox;                    // "see-box?"
    bool canGetBox;
    int nearestHealthkit;           // "nearest-healthkit"
    bool seeHkit;                   // "see-hkit?"
    bool canGetHkit;
    float ownPitch;
    float weaponPitch, ammoPitch, boxPitch, healthkitPitch;
    float itemPitch;
    bool itemCanGet;
    int weaponDistance, ammoDistance, boxDistance, healthkitDistance;
    int distanceToItems;            // "distance-to-items"
    bool fetchItem;
    float weaponYaw, ammoYaw, boxYaw, healthkitYaw;
    float yawToItems;               // "yaw-to-items"

    // waypoints again
    int wpDistance;
    int distanceToWp;               // "distance-to-wp"
    float pitchToWp;                // "pitch-to-wp"
    bool throughDoor;               // "through-door"
    float wpChange;
    int wpStillTime;
    bool giveUp;                    // "give-up?"
    bool goToWp;
    float yawToWp3;
    bool edgeStall;

    // turning away from drop-offs, speeds, falling on purpose
    int closeDropOffRight;          // "close-drop-off-right"
    int closeDropOffLeft;           // "close-drop-off-left"
    int edgeError;                  // "edge-error"
    int orientationError;           // "orientation-error"
    int currentGun;                 // "current-gun"
    int moveSpeed;                  // "move-speed"
    int safeMoveSpeed;              // "safe-move-speed"
    bool ladderBoarded;
    int noPeeps;                    // "no-peeps"
    int sinceLadder;
    int edgeTime;
    bool fall;
    bool fallTime;                  // "fall-time"
    int edgeMoveSpeed;
    int stallMoveSpeed;

    // aim, pitch, fire, weapons
    int teammate1, teammate2;
    float yawToTeammate;
    int strafing;                   // "strafing"
    float ownPitch2;
    float phi;                      // "phi"
    float pitchToPlayerBody;        // "pitch-to-player-body"
    float pitchToTarget;            // "pitch-to-target"
    int pitchSpeed;                 // "pitch-speed"
    int bullets;                    // "bullets"
    bool reload;                    // "reload"
    bool secondFire;                // "second-fire"
    bool jump;                      // "jump"
    int closingTime;
    bool hasSnark, hasEgon;
    int uraniumAmmo;                // "uranium-ammo"
    bool hasGauss, hasRocket;
    int rocketStock;
    bool hasAssaultRifle;
    int ninemmAmmo;                 // "ninemm-ammo"
    bool hasCrossbow;
    int crossbowStock;
    bool has357;
    int stock357;
    bool hasHandgun, hasHornetgun, hasShotgun;
    int shotgunStock;
    float ownPitch3;
    int switchWeapon;               // "switch-weapon"
    int seeEnemySwitch;             // "see-enemy-switch"
};

// All eleven outputs of one rule.
struct SoloOutputs {
    int rotate, translate, strafe, pitch;
    bool shoot, duck, jump, secondShoot;
    int weapon;
    bool reload, use;
};

class CSoloBehavior : public CBehavior {
public:
    CSoloBehavior();
    void Think(int now) override;

    // The random sequence that every bot of this loaded file draws from, in the order of their
    // passes.
    static signal_network::RandomSequence s_Random;

    // Memory, in the order of the network's table. Pairs are (current, previous) bytes of a
    // rising-edge detector; "stamp" fields are times in ms.
    unsigned char m_bUnwedgeLatch;
    int m_iUnwedgeStep;
    unsigned char m_bUnwedgeFlag1, m_bUnwedgeFlag2, m_bUnwedgeFlag3;
    unsigned char m_bLadderLatch;
    int m_iLadderStep;
    unsigned char m_bLadderFlag1, m_bLadderFlag2, m_bLadderFlag3;
    unsigned char m_bFarTarget, m_bFarTargetPrev;
    int m_iFarTargetStamp;
    int m_iLastMovedStamp;
    int m_iNotMovingStamp;
    int m_iLastFreeStamp;
    int m_iLastStuckStamp;
    int m_iLastUnstuckStamp;
    unsigned char m_bOnLadder, m_bOnLadderPrev;
    int m_iBoardingStamp;
    float m_flPreviousZ;
    unsigned char m_bSoundBehind, m_bSoundBehindPrev;
    int m_iSoundBehindStamp;
    unsigned char m_bShouldTurn, m_bShouldTurnPrev;
    int m_iShouldTurnStamp;
    unsigned char m_bBlocked, m_bBlockedPrev;
    int m_iBlockedStamp;
    float m_flPreviousHealth;
    unsigned char m_bShot, m_bShotPrev;
    int m_iShotStamp;
    int m_iLastNotUpStamp;
    unsigned char m_bStuck, m_bStuckPrev;
    int m_iStuckStamp;
    int m_iLastNotStuckOneStamp;
    unsigned char m_bStuckOne, m_bStuckOnePrev;
    int m_iStuckPointX, m_iStuckPointY;
    float m_flPreviousDistanceToSp;
    float m_flMaxDistance;
    int m_iLast300Stamp, m_iLast240Stamp;
    unsigned char m_bDirectionToUnwedge;
    int m_iHeading1, m_iHeading2;   // the open-space heading one and two passes ago
    int m_iFilteredHeading;
    unsigned char m_bCrouch, m_bCrouchPrev;
    int m_iCrouchStamp;
    int m_iConstructionStamp;
    unsigned char m_bAtWp, m_bAtWpPrev;
    int m_iAtWpStamp;
    float m_flPreviousDistanceToWp;
    int m_iLastWpChangeStamp;
    unsigned char m_bGiveUp, m_bGiveUpPrev;
    int m_iGiveUpStamp;
    unsigned char m_bLongStill, m_bLongStillPrev;
    int m_iLongStillStamp;
    unsigned char m_bWasOnLadder, m_bWasOnLadderPrev;
    int m_iLastEventStamp;
    int m_iLastOnLadderStamp;
    int m_iLastOffEdgeStamp;
    unsigned char m_bFall, m_bFallPrev;
    int m_iFallStamp;
    float m_flPreviousDistanceToTarget;
    int m_iLastNotClosingStamp;

private:
    // The steps of the pass, in the order Think calls them.
    void ViewAndStuckSignals(SoloSignals& s);       // rays, target, moving, stuck, unwedge latch
    void LadderSignals(SoloSignals& s);             // ladders, waypoints, height, ladder latch
    void TargetSignals(SoloSignals& s);             // visible, yaw, aiming
    void SoundAndHealthSignals(SoloSignals& s);     // turning to a sound, health
    void DropOffSignals(SoloSignals& s);            // the probes, "edge", shot in the back
    void LadderStepChecks(SoloSignals& s);
    void UnwedgeSignals(SoloSignals& s);            // stuck point, open space, unwedge checks
    void ItemSignals(SoloSignals& s);
    void WaypointSignals(SoloSignals& s);
    void EdgeAndSpeedSignals(SoloSignals& s);       // edge error, speeds, falling on purpose
    void CombatSignals(SoloSignals& s);             // strafing, pitch, reload, fire, weapons
    SoloOutputs ChooseOutputs(const SoloSignals& s) const;
};

// The heading of the open-space search: the angle of the best ray of the first region, in the
// order centre, right, left, whose gate holds; -1 when none does.
int OpenSpaceHeading(const int (&rays)[11]);

// Whether a seen item lies low enough to walk to: its height below the eye is at least 24.
bool SoloItemReachable(float ownPitch, float itemPitch, int distance);
