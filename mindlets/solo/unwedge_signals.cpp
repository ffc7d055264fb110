// Working free: the point where the bot got stuck and how far it has come from it, the search
// for open space, crouching, and the checks that end each unwedge step.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "mindlets/solo/solo_behavior.h"
#include "mindlets/solo/solo_idioms.h"

using namespace solo;

namespace {

float MaxOf(const int (&r)[11], int first, int last) {
    int m = r[first];
    for (int i = first + 1; i <= last; ++i) m = std::max(m, r[i]);
    return static_cast<float>(m);
}

// Every search starts from R0 and takes a candidate only when it is strictly longer, so the
// first of equal rays wins and a region with nothing longer than R0 answers index 0.
int BestIndex(const int (&r)[11], std::initializer_list<int> candidates) {
    int best = 0;
    for (int i : candidates)
        if (r[i] > r[best]) best = i;
    return best;
}

double Mean(const int (&r)[11], int first, int last) {
    double sum = 0.0;
    for (int i = first; i <= last; ++i) sum += r[i];
    return sum / (last - first + 1);
}

}  // namespace

// The right region's candidates end with R6, whose heading is the table's -15 degrees like
// any other index. Rays of 200 units never open a gate: the heading is then always -1.
int OpenSpaceHeading(const int (&r)[11]) {
    if (Mean(r, 4, 6) > 205.0 && MaxOf(r, 4, 8) > 250.0f) return kHeadings[BestIndex(r, {4, 5, 6, 7, 8})];
    if (Mean(r, 7, 10) > 225.0 && MaxOf(r, 6, 10) > 275.0f) return kHeadings[BestIndex(r, {7, 8, 9, 10, 6})];
    if (Mean(r, 0, 3) > 225.0 && MaxOf(r, 0, 1) > 275.0f) return kHeadings[BestIndex(r, {0, 1})];
    return -1;
}

void CSoloBehavior::UnwedgeSignals(SoloSignals& s) {
    // The stuck point is taken on the first pass of each "stuck?-one" pulse.
    const int x1 = BOTEXP_GetX();
    s.stuckOneStart = RisingEdge(m_bStuckOne, m_bStuckOnePrev, s.stuckOne);
    Hold(s.stuckOneStart, m_iStuckPointX, x1);
    s.dx = m_iStuckPointX - BOTEXP_GetX();
    const int y1 = BOTEXP_GetY();
    Hold(s.stuckOneStart, m_iStuckPointY, y1);
    s.dy = m_iStuckPointY - BOTEXP_GetY();
    // Squares of map coordinates overflow 32 bits far out; 64 bits hold any two.
    const int64_t squares = static_cast<int64_t>(s.dx) * s.dx + static_cast<int64_t>(s.dy) * s.dy;
    s.distanceToSp = Float("distance-to-sp", static_cast<float>(std::sqrt(static_cast<double>(squares))));
    s.spChange = Change(m_flPreviousDistanceToSp, s.distanceToSp);
    Hold(s.spChange > 0.0f, m_flMaxDistance, s.distanceToSp);
    s.maxDistance = Float("max-distance", m_flMaxDistance);
    s.sp300Age = Since(s.maxDistance >= 300.0f, m_iLast300Stamp, m_iNow);
    if (s.sinceStuck > 200 || (s.sinceStuck <= 150 && s.sp300Age > 600 && s.notMoving < 120)) m_bUnwedgeFlag1 = 0;
    s.unwedgeStep1 = m_bUnwedgeFlag1 != 0;

    s.openSpaceHeading = Int("open-space-heading", OpenSpaceHeading(s.rays));
    Hold(s.stuckOneStart, m_bDirectionToUnwedge, s.leftDistance < s.rightDistance);
    s.directionToUnwedge = Bool("direction-to-unwedge", m_bDirectionToUnwedge != 0);

    // A median of the last three headings.
    const int h = s.openSpaceHeading;
    if (h > m_iHeading1)
        m_iFilteredHeading = m_iHeading1 > m_iHeading2 ? m_iHeading1 : m_iHeading2;
    else if (h == m_iHeading1)
        m_iFilteredHeading = h;
    else
        m_iFilteredHeading = h > m_iHeading2 ? h : m_iHeading2;
    m_iHeading2 = m_iHeading1;
    m_iHeading1 = h;
    s.filteredHeading = m_iFilteredHeading;
    s.turnToOpenSpace = Int("turn-to-open-space", std::min(35 * std::abs(s.filteredHeading) + 100, 2900));

    s.sp240Age = Since(s.maxDistance >= 240.0f, m_iLast240Stamp, m_iNow);
    s.crouchTrigger = s.stuckTime > 600 || s.notMoving > 1000 || s.sp240Age > 120;
    s.unwedgeCrouch = Bool("unwedge-crouch", EdgePulse(m_bCrouch, m_bCrouchPrev, m_iCrouchStamp,
                                                       s.crouchTrigger, m_iNow, 2500));
    // Crouched, the side probes look straight ahead; standing, all three look 30 degrees down
    // and count only their horizontal reach.
    const float p = s.unwedgeCrouch ? 0.0f : -30.0f;
    s.spaceLeft = Probe(11.3f, p, 250);
    s.spaceAhead = Probe(0.0f, -30.0f, 250);
    s.spaceRight = Probe(-11.3f, p, 250);
    const double k = s.unwedgeCrouch ? 1.0 : 0.866025;
    const double m = s.unwedgeCrouch ? static_cast<double>(s.rays[5]) : s.spaceAhead * 0.866025;
    s.openSpaceAhead = Bool("open-space-ahead", s.spaceLeft * k > 110.0 && m > 110.0 && s.spaceRight * k > 110.0);

    if (s.sinceStuck > 200 || s.openSpaceAhead) m_bUnwedgeFlag2 = 0;
    s.unwedgeStep2 = m_bUnwedgeFlag2 != 0;
    if ((s.sinceStuck > 200 && s.distanceToSp > 150.0f) || s.spChange != 0.0f || !s.openSpaceAhead ||
        TimeSince(m_iNow, m_iConstructionStamp) > 500)
        m_bUnwedgeFlag3 = 0;
    s.unwedgeStep3 = m_bUnwedgeFlag3 != 0;
}
