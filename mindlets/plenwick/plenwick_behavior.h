// Plenwick: bots that hunt in packs. One signal network: every Think is one straight pass of
// named signals, each printed as it is computed, and eleven outputs chosen by ordered rules.
//
// Every bot takes as its leader a visible teammate with a lower player number; the leader
// counts while it was seen in the last 2000 ms and is at most 800 units away. The bots publish
// on the team board whether they are shot, see an enemy and have their leader, their leader's
// number and their view yaw. A leader whose followers fight faces the way a fighting follower
// faces; a follower whose leader sees an enemy faces the way the leader faces; an idle
// follower turns to its leader and walks up to within 100 units.
#pragma once

#include "mindlets/frame/behavior.h"

// The signals of one pass, computed in this order (locals of Think, so nothing of them
// outlives the pass). Printed signals carry their printed name; the others are the network's
// internal steps.
struct PlenwickSignals {
    // own player number and the pack
    int own;
    int nearestTeammate;       // "nearest-teammate"
    bool teammateExists;       // "teammate-exists?"
    int leaderId;              // "leader-id"
    int timeSinceLeader;
    int leaderDistance;        // "leader-distance"
    bool leaderExists;         // "leader-exists?"
    int botHealth;             // "bot-health"
    bool beingShot;            // "being-shot?"
    int closestEnemy;          // "closest-enemy"
    bool seeEnemy;             // "see-enemy?"
    int botYaw;                // "bot-yaw"
    bool leaderShooting;       // "leader-shooting?"
    bool isLeader;             // "is-leader?"
    int fightingFollowerId;    // "fighting-follower-id"
    bool followerSeeEnemy;     // "follower-see-enemy?"
    bool leadFight;
    int lastEnemySeen;         // "last-enemy-seen"
    float enemyYaw;            // "enemy-yaw"
    int rotateToEnemy;         // "rotate-to-enemy"
    int followerYawDiff;       // "follower-yaw-diff"
    int yawDiff;               // "yaw-diff"
    int absYawDiff;            // "abs-yaw-diff"
    bool noEnemy;
    bool shotInTheBack;        // "shot-in-the-back"
    float leaderYaw;           // "leader-yaw"

    // weapons, health, the enemy
    int currentGun;            // "current-gun"
    bool weaponNadeOrSnark;    // "weapon-nade-or-snark"
    int enemyDistance;         // "enemy-distance"
    bool gotAssaultRifle, gotAmmoAssaultRifle, gotRocket, gotAmmoRocket, gotGauss, gotAmmoGauss,
        gotEgon, gotAmmoEgon, gotShotgun, gotAmmoShotgun, gotCrossbow, gotAmmoCrossbow, got357,
        gotAmmo357;
    bool fleeLikeACoward;      // "flee-like-a-coward?"
    int currentClip;           // "current-clip"
    bool plenwickReload;       // "plenwick-reload"
    bool reloading;            // "reloading?"
    bool flee;                 // "flee?"
    int fleeTime;
    bool fleeFresh;
    bool reloadUnderFire;

    // space around the bot and items
    int frontLeftDistance;     // "front-left-distance"
    int frontRightDistance;    // "front-right-distance"
    int spaceDiff;             // "space-diff"
    int rearDistance;
    bool cramped;
    int weaponIndex, ammoIndex, boxIndex, healthkitIndex;
    bool seeWeapon;            // "see-weapon?"
    bool seeAmmo;              // "see-ammo?"
    bool desperateForWeapons;  // "desperate-for-weapons?"
    bool goodHealth;           // "good-health"
    bool notGoodHealth;
    bool seeHealthkit;         // "see-healthkit?"
    bool seeBox;               // "see-box?"
    bool validItemExists;      // "valid-item-exists?"
    bool enemyCloseby;         // "enemy-closeby?"
    int closebyTime;
    bool enemyClosebyButUnseen;  // "enemy-closeby-but-unseen?"
    int botPitch;              // "bot-pitch"
    float weaponPitch, ammoPitch, boxPitch, healthkitPitch;
    int firstValidIndex;       // "first-valid-index"
    int weaponDistance, ammoDistance, boxDistance, healthkitDistance;
    int itemDistance;          // "item-distance"
    float itemPitch;
    bool itemReachable;
    bool climbingLadder;       // "climbing-ladder?"
    bool offLadder;
    int frontCenterDistance;   // "front-center-distance"
    int stillTime;
    int ladderIndex;           // "ladder-index"
    float yawToLadder;         // "yaw-to-ladder"
    int botZ;                  // "bot-z"
    bool climbedLadder;        // "climbed-ladder?"
    int distanceToLadder;      // "distance-to-ladder"
    int approachTime;
    int ladderTime;
    bool stuck;                // "stuck?"
    bool notStuck;
    bool feed;                 // "feed?"
    float weaponYaw, ammoYaw, boxYaw, healthkitYaw;
    float itemYaw;             // "item-yaw"
    int rotateToItem;          // "rotate-to-item"

    // fighting bands and hearing
    bool engage;
    bool mediumHealth;         // "medium-health"
    bool mediumClose;
    bool mediumSee;
    int enemySoundDistance;    // "enemy-sound-distance"
    int enemySoundYaw;         // "enemy-sound-yaw"
    bool hearSomething;        // "hear-something?"
    int hearTime;
    bool heardFresh;

    // sides, waypoints, drop-offs
    int leftSideDistance;      // "left-side-distance"
    int rightSideDistance;     // "right-side-distance"
    int nearestWp;             // "nearest-wp"
    int distanceToWp;          // "distance-to-wp"
    float yawToWp;             // "yaw-to-wp"
    int frontLeftDownwardDistance;   // "front-left-downward-distance"
    bool leftEdge;             // "left-edge"
    int frontRightDownwardDistance;  // "front-right-downward-distance"
    bool rightEdge;            // "right-edge"
    bool sideEdge;             // "side-edge"

    // the pack's candidate moves
    int followerRotate;
    int leaderRotate;
    bool leaderVisible;
    int translateToItem;       // "translate-to-item"
    int centerDownwardDistance;
    bool centerEdge;           // "center-edge"
    bool noCenterEdge;
    int stuckTime;             // "stuck-time"
    int forwardIfClear;
    int followerTranslate;
    int leaderTranslate;
    float teammateYaw;         // "teammate-yaw"
    float followerYaw;
    bool strafeRhythm;
    int followerStrafe;
    int leaderStrafe;

    // second fire, ladder pitch, weapon changes
    float enemyPitch;          // "enemy-pitch"
    int rifleSecondAmmo1, rifleSecondAmmo2;
    bool enemyLost;
    int hornetSecondAmmo, glockSecondAmmo, shotgunSecondAmmo;
    bool plenwickSecond;       // "plenwick-second"
    float pitchToLadder;       // "pitch-to-ladder"
    int pitchValueForLadder;   // "pitch-value-for-ladder"
    bool throwPulse;
    int gunAmmo;
    bool outOfAmmo, outOfAmmoEdge;
    bool enemyFar, enemyFarEdge;
    bool enemyNear, enemyNearEdge;
    bool gotGrenade;           // "got-grenade?"
    bool gotAmmoGrenade;       // "got-ammo-grenade?"
    bool gotSnark;             // "got-snark?"
    int snarkAmmo;
    bool gotHornetgun;         // "got-hornetgun?"
    int hornetAmmo;

    // Armed with weapon w: it is carried and has primary ammunition (w one of the seven pairs).
    bool Armed(int w) const;
};

class CPlenwickBehavior : public CBehavior {
public:
    CPlenwickBehavior();
    void Think(int now) override;

    // Memory fields, in the order the network declares them.
    int m_iLeaderId;               // "leader-id" (held)
    int m_iLeaderSeenTime;         // last pass in which the leader was visible
    float m_flLastHealth;          // "bot-health" of the previous pass
    float m_flHealthChange;
    unsigned char m_bHealthFell, m_bHealthFellPrev;
    int m_iHitTime;                // edge stamp of the health falling
    int m_iLastEnemy;              // "last-enemy-seen" (held)
    int m_iFleeStamp;              // elapsed-time counter of "flee?"
    int m_iCloseByStamp;           // elapsed-time counter of "enemy-closeby?"
    int m_iMovingStamp;            // elapsed-time counter of not moving
    float m_flLastZ;               // "bot-z" of the previous pass
    float m_flZChange;
    unsigned char m_bOffLadderLevel, m_bOffLadderLevelPrev;
    int m_iLeftLadderTime;         // edge stamp of off a ladder and not rising
    unsigned char m_bLadderLatch;
    int m_iApproachStamp;          // elapsed-time counter of the ladder approach
    int m_iOnLadderStamp;          // elapsed-time counter of "climbing-ladder?"
    int m_iHearStamp;              // elapsed-time counter of "hear-something?"
    int m_iUnstickTurn;            // turn held while not stuck
    int m_iStuckStamp;             // elapsed-time counter of "stuck?"
    unsigned char m_bStrafeToggle;
    unsigned char m_bStrafeToggleCur, m_bStrafeTogglePrev;
    int m_iStrafeTime;
    unsigned char m_bNoEnemy, m_bNoEnemyPrev;
    unsigned char m_bLatchCur, m_bLatchPrev;
    int m_iLadderPitch;            // "pitch-value-for-ladder" (held)
    unsigned char m_bThrowToggle;
    unsigned char m_bThrowToggleCur, m_bThrowTogglePrev;
    int m_iThrowTime;
    unsigned char m_bJumpToggle;
    unsigned char m_bOutOfAmmo, m_bOutOfAmmoPrev;
    unsigned char m_bEnemyFar, m_bEnemyFarPrev;
    unsigned char m_bEnemyNear, m_bEnemyNearPrev;

private:
    // The steps of the pass, in the order Think calls them.
    void PackSignals(PlenwickSignals& s);          // the leader and its presence
    void OwnStateSignals(PlenwickSignals& s);      // health, enemy, yaw; the board writes
    void PackRoleSignals(PlenwickSignals& s);      // roles, the enemy's bearing, yaw differences
    void WeaponSignals(PlenwickSignals& s);        // weapons, clip, reload, flee
    void SpaceSignals(PlenwickSignals& s);         // front sweeps, rear, item indexes
    void WeaponAndAmmoSightings(PlenwickSignals& s);
    void HealthSignal(PlenwickSignals& s);         // "good-health"
    void HealthkitAndBoxSightings(PlenwickSignals& s);
    void CloseEnemySignals(PlenwickSignals& s);
    void ItemAndLadderSignals(PlenwickSignals& s);  // the chosen item, ladders, stuck, feed
    void FightBandAndHearingSignals(PlenwickSignals& s);
    void SideWaypointEdgeSignals(PlenwickSignals& s);
    void PackTurnCandidates(PlenwickSignals& s);
    void ForwardSignals(PlenwickSignals& s);       // item approach, centre edge, stuck time
    void PackMoveCandidates(PlenwickSignals& s);
    void StrafeRhythm(PlenwickSignals& s);
    void PackStrafeCandidates(PlenwickSignals& s);
    void SecondFireSignals(PlenwickSignals& s);
    void LadderPitchSignals(PlenwickSignals& s);
    void WeaponChangeSignals(PlenwickSignals& s);  // throw and jump rhythms, change edges
    void SetOutputs(const PlenwickSignals& s);
};

// The reachability test of the chosen item: its height below the eye, from the item's
// elevation seen from the eye (the view's elevation plus the item's pitch above the view).
bool ItemReachable(int botPitch, float itemPitch, int itemDistance);
