// Boxes in places 0, 1, ..., each for an entry of its owner's, for sweeps and boxes to test
// four at a time: the collision index keeps the linked entities that can stop a trace
// ("blockers") in one and every linked entity in another. Whatever finds them, boxes are
// offered in the order of their places, so that of two alike the same one comes first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace trevik::engine {

class BoundsIndex {
public:
    // A new place, after all others, for the entry; answers it.
    uint32_t Add(std::size_t entry, const float* mn, const float* mx, bool marked);
    void Update(uint32_t place, const float* mn, const float* mx, bool marked);
    // The last place moves into the one dropped.
    void Remove(uint32_t place);

    std::size_t Count() const { return entries_.size(); }
    std::size_t EntryAt(uint32_t place) const { return entries_[place]; }
    void SetEntry(uint32_t place, std::size_t entry) { entries_[place] = entry; }
    // The marked places, ascending.
    const std::vector<uint32_t>& Marked() const { return markedPlaces_; }

    // Calls offer(place) for every box that overlaps [mn, mx] (touching counts), in the order
    // of the places; with `markedOnly` just those added or updated as marked.
    template <class Offer>
    void ForEachOverlapping(const float* mn, const float* mx, bool markedOnly, Offer&& offer) const;

private:
    // Bounds four to a group, side by side, so that one test covers four; lanes past the last
    // place hold a box nothing overlaps.
    struct alignas(16) Quad {
        float mn[3][4];
        float mx[3][4];
    };
    bool LaneOverlaps(uint32_t place, const float* mn, const float* mx) const {
        const Quad& q = quads_[place / 4];
        const unsigned l = place % 4;
        return (mn[0] <= q.mx[0][l]) & (mx[0] >= q.mn[0][l]) & (mn[1] <= q.mx[1][l]) &
               (mx[1] >= q.mn[1][l]) & (mn[2] <= q.mx[2][l]) & (mx[2] >= q.mn[2][l]);
    }
    void SetLane(uint32_t place, const float* mn, const float* mx);
    static void SetMember(std::vector<uint32_t>& list, uint32_t value, bool in);

    std::vector<Quad> quads_;
    std::vector<std::size_t> entries_;   // per place
    std::vector<uint32_t> markedPlaces_;  // ascending
    std::vector<bool> marked_;            // per place
};

template <class Offer>
void BoundsIndex::ForEachOverlapping(const float* mn, const float* mx, bool markedOnly,
                                      Offer&& offer) const {
    if (markedOnly) {
        for (uint32_t place : markedPlaces_) {
            if (LaneOverlaps(place, mn, mx)) offer(place);
        }
        return;
    }
    for (std::size_t g = 0; g < quads_.size(); ++g) {
        const Quad& q = quads_[g];
        unsigned mask = 0;
#if defined(__SSE2__)
        __m128 in = _mm_and_ps(_mm_cmple_ps(_mm_set1_ps(mn[0]), _mm_load_ps(q.mx[0])),
                               _mm_cmpge_ps(_mm_set1_ps(mx[0]), _mm_load_ps(q.mn[0])));
        for (int a = 1; a < 3; ++a) {
            in = _mm_and_ps(in, _mm_cmple_ps(_mm_set1_ps(mn[a]), _mm_load_ps(q.mx[a])));
            in = _mm_and_ps(in, _mm_cmpge_ps(_mm_set1_ps(mx[a]), _mm_load_ps(q.mn[a])));
        }
        mask = static_cast<unsigned>(_mm_movemask_ps(in));
#else
        for (unsigned l = 0; l < 4; ++l) {
            if (LaneOverlaps(static_cast<uint32_t>(g * 4 + l), mn, mx)) mask |= 1u << l;
        }
#endif
        for (; mask; mask &= mask - 1) offer(static_cast<uint32_t>(g * 4 + __builtin_ctz(mask)));
    }
}

}  // namespace trevik::engine
