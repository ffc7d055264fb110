// A Mindlet for the perception benchmark: every think asks 30 mixed sensor queries (rays,
// sweeps and fans, the nearest enemy and what it knows of him, items, waypoints, infopoints)
// and keeps every output at zero, so its bot stands still.
#include <initializer_list>

#include "mindlets/frame/mindlet.h"

namespace {

// One entry for each BOTEXP_ function that Think calls, however often it calls it. g_Mindlet
// passes the array on with a length taken from sizeof, so an added name is counted without further
// edits.
const char* const kSensors[] = {
    "BOTEXP_GetVisionDistance",      "BOTEXP_GetLeftDistance",      "BOTEXP_GetRightDistance",
    "BOTEXP_GetCenterDistance",      "BOTEXP_GetVisionSweepDistance", "BOTEXP_GetVisionDistanceWithPitch",
    "BOTEXP_NearestVisEnemyNum",     "BOTEXP_YawToPlayer",          "BOTEXP_DistanceToPlayer",
    "BOTEXP_IsPlayerVisible",        "BOTEXP_NearestVisTeammateNum", "BOTEXP_DistanceToEnemySound",
    "BOTEXP_NearestItem",            "BOTEXP_YawToItem",            "BOTEXP_DistanceToItem",
    "BOTEXP_NearestWaypoint",        "BOTEXP_YawToWaypoint",        "BOTEXP_DistanceToWaypoint",
    "BOTEXP_NearestInfopoint",       "BOTEXP_NextIPToExpire",       "BOTEXP_GetHealth",
    "BOTEXP_AddInfopoint",
};

int g_iAnswers = 0;   // keeps the answers from being thrown away

class CQueriesBehavior : public CBehavior {
public:
    CQueriesBehavior() { m_iDeltaTime = 100; }

    void Think(int now) override {
        m_iNow = now;
        UpdateTime();
        // Runs in an object's first think only and comes on top of the 30 queries. The first
        // argument, 1, is the number the infopoint queries at the end of Think ask about.
        if (!m_bMarked) {
            BOTEXP_AddInfopoint(1, 100000);
            m_bMarked = true;
        }
        int sum = 0;
        // Six rays, from the first of the 30 queries; three side and centre distances, two sweeps
        // and two pitched rays bring the count to 13.
        for (float offset : {-90.0f, -45.0f, 0.0f, 45.0f, 90.0f, 180.0f}) sum += BOTEXP_GetVisionDistance(offset, 1000);
        sum += BOTEXP_GetLeftDistance(1000) + BOTEXP_GetRightDistance(1000) + BOTEXP_GetCenterDistance(1000);
        sum += BOTEXP_GetVisionSweepDistance(0, 1000, 30, 10) + BOTEXP_GetVisionSweepDistance(180, 1000, 30, 10);
        sum += BOTEXP_GetVisionDistanceWithPitch(0, -30, 500) + BOTEXP_GetVisionDistanceWithPitch(0, 30, 500);
        // The number is passed on unchecked, so the three queries about the enemy are asked
        // whether or not one was found, and each think keeps the same count of 30.
        const int enemy = BOTEXP_NearestVisEnemyNum();
        sum += static_cast<int>(BOTEXP_YawToPlayer(enemy)) + BOTEXP_DistanceToPlayer(enemy) + BOTEXP_IsPlayerVisible(enemy);
        sum += BOTEXP_NearestVisTeammateNum() + BOTEXP_DistanceToEnemySound();
        // Kept apart from the other two item queries because the yaw and distance queries need
        // this answer, together with the same first argument 0.
        const int weapon = BOTEXP_NearestItem(0);
        sum += BOTEXP_NearestItem(1) + BOTEXP_NearestItem(4);
        sum += static_cast<int>(BOTEXP_YawToItem(0, weapon)) + BOTEXP_DistanceToItem(0, weapon);
        const int waypoint = BOTEXP_NearestWaypoint();
        sum += static_cast<int>(BOTEXP_YawToWaypoint(waypoint)) + BOTEXP_DistanceToWaypoint(waypoint);
        sum += BOTEXP_NearestInfopoint(1) + BOTEXP_NextIPToExpire(1) + BOTEXP_GetHealth();
        g_iAnswers += sum;
        SetRotate(0);
        SetTranslate(0);
        SetStrafe(0);
        SetPitch(0);
    }

private:
    bool m_bMarked = false;
};

// Makes a new object on each call, so each starts with m_bMarked false and adds an infopoint of
// its own.
CBehavior* NewQueriesBehavior() { return new CQueriesBehavior; }

}  // namespace

const MindletDefinition g_Mindlet = {NewQueriesBehavior, kSensors, sizeof kSensors / sizeof kSensors[0],
                                     kNoModDllText};
