// The behaviour base's queries over the team board's members. Each scans player numbers 0..31
// upward and looks only at members, so the first hit is the lowest member.
#include "mindlets/frame/behavior.h"

namespace {

// Rows as the Plenwick bots fill them.
constexpr int kBeingShotRow = 0;    // bool
constexpr int kSeesEnemyRow = 1;    // bool
constexpr int kLeaderPresentRow = 2;  // bool
constexpr int kLeaderIdRow = 0;     // int

}  // namespace

bool CBehavior::TeamAllFalse(int row) const { return !TeamAnyTrue(row); }

bool CBehavior::TeamAnyTrue(int row) const { return TeamFirstTrue(row) >= 0; }

int CBehavior::TeamCountSameInt(int row) const {
    const int own = TeamGetInt(row, m_iOwnPlayerNum);
    int count = 0;
    for (int i = 0; i < kTeamBoardCells; ++i)
        if (TeamIsMember(i) && TeamGetInt(row, i) == own) ++count;
    return count;
}

int CBehavior::TeamFirstTrue(int row) const {
    for (int i = 0; i < kTeamBoardCells; ++i)
        if (TeamIsMember(i) && TeamGetBool(row, i)) return i;
    return -1;
}

int CBehavior::TeamCountIntWithFlag(int row, int value) const {
    int count = 0;
    for (int i = 0; i < kTeamBoardCells; ++i)
        if (TeamIsMember(i) && TeamGetInt(row, i) == value && TeamGetBool(kLeaderPresentRow, i))
            ++count;
    return count;
}

int CBehavior::TeamFirstFightingFollower() const {
    for (int i = 0; i < kTeamBoardCells; ++i) {
        if (!TeamIsMember(i)) continue;
        if (TeamGetInt(kLeaderIdRow, i) != m_iOwnPlayerNum) continue;
        if (!TeamGetBool(kLeaderPresentRow, i)) continue;
        if (TeamGetBool(kBeingShotRow, i) || TeamGetBool(kSeesEnemyRow, i)) return i;
    }
    return 0;
}
