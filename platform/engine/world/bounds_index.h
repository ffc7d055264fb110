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
    // The floor plan that columns divide: each of the first 128 places is noted in the
    // columns its box covers, so that a short sweep looks only at the boxes noted in its few
    // columns, in the order of their places. Places off the plan count in its edge columns.
    // Without a plan, or with more places, every sweep tests all the boxes.
    void SetPlan(const float* mn, const float* mx);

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

    // Place `place`'s box as {min, 0, max, 0}.
    const float* BoxAt(uint32_t place) const { return bounds_[place].mn; }

    static constexpr uint32_t kNoPlace = UINT32_MAX;

    // Calls offer(place) for every box that overlaps [mn, mx] (touching counts), in the order
    // of the places; with `markedOnly` just those added or updated as marked. Place `passed`
    // is never offered. mn and mx hold four floats each, the last one unread.
    template <class Offer>
    void ForEachOverlapping(const float* mn, const float* mx, bool markedOnly, Offer&& offer,
                            uint32_t passed = kNoPlace) const;

private:
    // Bounds four to a group, side by side, so that one test covers four; lanes past the last
    // place hold a box nothing overlaps.
    struct alignas(16) Quad {
        float mn[3][4];
        float mx[3][4];
    };
    struct Columns {
        int x0 = 0, y0 = 0, x1 = -1, y1 = -1;   // none
    };
    static constexpr int kWords = 2;               // places noted in the columns' bit sets
    static constexpr uint32_t kNoted = 64 * kWords;
    static constexpr int kMaxColumns = 4096;
    static constexpr int kMaxColumnsVisited = 16;  // a sweep covering more tests every box

    // Rising with v, so that overlapping ranges always share a column; NaN (which overlaps
    // nothing) counts in the first.
    int ColumnOf(int axis, float v) const {
        const float t = (v - planMin_[axis]) * columnScale_;
        if (!(t >= 0.0f)) return 0;
        if (t >= columnLimit_[axis]) return columns_[axis] - 1;
        return static_cast<int>(t);
    }
    // A box whose min lies above its max still overlaps what crosses it from max to min.
    Columns ColumnsOf(const float* mn, const float* mx) const {
        Columns c;
        if (columns_[0] == 0) return c;
#if defined(__SSE2__)
        // ColumnOf for x0, x1, y0, y1 in four lanes, by its operations.
        const __m128 lows = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mn)));
        const __m128 highs = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mx)));
        const __m128 a = _mm_unpacklo_ps(lows, highs);   // mn[0], mx[0], mn[1], mx[1]
        const __m128 b = _mm_unpacklo_ps(highs, lows);   // mx[0], mn[0], mx[1], mn[1]
        const __m128 upper = _mm_castsi128_ps(_mm_set_epi32(-1, 0, -1, 0));
        const __m128 v = _mm_or_ps(_mm_and_ps(upper, _mm_max_ps(a, b)), _mm_andnot_ps(upper, _mm_min_ps(a, b)));
        const __m128 t = _mm_mul_ps(_mm_sub_ps(v, _mm_load_ps(planMin4_)), _mm_set1_ps(columnScale_));
        const __m128i on = _mm_castps_si128(_mm_cmpge_ps(t, _mm_setzero_ps()));
        const __m128i past = _mm_castps_si128(_mm_cmpge_ps(t, _mm_load_ps(columnLimit4_)));
        const __m128i last = _mm_load_si128(reinterpret_cast<const __m128i*>(lastColumn4_));
        const __m128i at = _mm_or_si128(_mm_and_si128(past, last), _mm_andnot_si128(past, _mm_cvttps_epi32(t)));
        alignas(16) int32_t r[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(r), _mm_and_si128(on, at));
        c.x0 = r[0];
        c.x1 = r[1];
        c.y0 = r[2];
        c.y1 = r[3];
#else
        c.x0 = ColumnOf(0, mn[0] < mx[0] ? mn[0] : mx[0]);
        c.x1 = ColumnOf(0, mn[0] < mx[0] ? mx[0] : mn[0]);
        c.y0 = ColumnOf(1, mn[1] < mx[1] ? mn[1] : mx[1]);
        c.y1 = ColumnOf(1, mn[1] < mx[1] ? mx[1] : mn[1]);
#endif
        return c;
    }
    void Note(uint32_t place, const Columns& c, bool on);
    // With no more places than the bits hold: the bits of the places whose boxes may overlap
    // [mn, mx], every one that does among them.
    __attribute__((always_inline)) inline void Candidates(const float* mn, const float* mx,
                                                          uint64_t (&words)[kWords]) const;
    static unsigned QuadOverlaps(const Quad& q, const float* mn, const float* mx);
#if defined(__SSE2__)
    // The test of LaneOverlaps, with the box [mn, mx] in lanes 0 to 2 of each.
    bool LaneOverlaps(uint32_t place, __m128 mn, __m128 mx) const {
        const Bounds& b = bounds_[place];
        const __m128 in = _mm_and_ps(_mm_cmple_ps(mn, _mm_load_ps(b.mx)), _mm_cmpge_ps(mx, _mm_load_ps(b.mn)));
        return (_mm_movemask_ps(in) & 7) == 7;
    }
#endif
    bool LaneOverlaps(uint32_t place, const float* mn, const float* mx) const {
        const Quad& q = quads_[place / 4];
        const unsigned l = place % 4;
        return (mn[0] <= q.mx[0][l]) & (mx[0] >= q.mn[0][l]) & (mn[1] <= q.mx[1][l]) &
               (mx[1] >= q.mn[1][l]) & (mn[2] <= q.mx[2][l]) & (mx[2] >= q.mn[2][l]);
    }
    void SetLane(uint32_t place, const float* mn, const float* mx);
    static void SetMember(std::vector<uint32_t>& list, uint32_t value, bool in);

    std::vector<Quad> quads_;
    // Each place's box again on its own, for testing one place at a time.
    struct alignas(16) Bounds {
        float mn[4];
        float mx[4];
    };
    std::vector<Bounds> bounds_;
    std::vector<std::size_t> entries_;   // per place
    std::vector<uint32_t> markedPlaces_;  // ascending
    std::vector<bool> marked_;            // per place
    std::vector<Columns> columnsOf_;     // per place: the columns its box covers

    float planMin_[2] = {0, 0};
    float columnScale_ = 0;              // columns per unit, a power of two
    int columns_[2] = {0, 0};            // none without a plan
    float columnLimit_[2] = {0, 0};      // the same as floats
    std::vector<uint64_t> noted_;        // per column kWords words: bit p for place p
    // the same in the lanes x0, x1, y0, y1 of ColumnsOf
    alignas(16) float planMin4_[4] = {0, 0, 0, 0};
    alignas(16) float columnLimit4_[4] = {0, 0, 0, 0};
    alignas(16) int32_t lastColumn4_[4] = {0, 0, 0, 0};
};

// Inline: every trace asks, and most look at a column or two.
void BoundsIndex::Candidates(const float* mn, const float* mx, uint64_t (&words)[kWords]) const {
    for (int k = 0; k < kWords; ++k) words[k] = 0;
    if (columns_[0] > 0) {
        const Columns c = ColumnsOf(mn, mx);
        if ((c.x1 - c.x0 + 1) * (c.y1 - c.y0 + 1) <= kMaxColumnsVisited) {
#if defined(__SSE2__)
            static_assert(kWords == 2, "a column's words fill one vector");
            __m128i all = _mm_setzero_si128();
            for (int y = c.y0; y <= c.y1; ++y) {
                const uint64_t* column = &noted_[(static_cast<std::size_t>(y) * columns_[0] + c.x0) * kWords];
                for (int x = c.x0; x <= c.x1; ++x, column += kWords) {
                    all = _mm_or_si128(all, _mm_loadu_si128(reinterpret_cast<const __m128i*>(column)));
                }
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(words), all);
#else
            for (int y = c.y0; y <= c.y1; ++y) {
                const uint64_t* row = &noted_[static_cast<std::size_t>(y) * columns_[0] * kWords];
                for (int x = c.x0; x <= c.x1; ++x) {
                    for (int k = 0; k < kWords; ++k) words[k] |= row[x * kWords + k];
                }
            }
#endif
            return;
        }
    }
    for (std::size_t g = 0; g < quads_.size(); ++g) {
        words[g / 16] |= static_cast<uint64_t>(QuadOverlaps(quads_[g], mn, mx)) << (g % 16 * 4);
    }
}

template <class Offer>
void BoundsIndex::ForEachOverlapping(const float* mn, const float* mx, bool markedOnly,
                                      Offer&& offer, uint32_t passed) const {
    if (markedOnly) {
        for (uint32_t place : markedPlaces_) {
            if (place != passed && LaneOverlaps(place, mn, mx)) offer(place);
        }
        return;
    }
    if (entries_.size() <= kNoted) {
        uint64_t words[kWords];
        Candidates(mn, mx, words);
        if (passed < kNoted) words[passed / 64] &= ~(uint64_t{1} << (passed % 64));
#if defined(__SSE2__)
        const __m128 lo = _mm_loadu_ps(mn), hi = _mm_loadu_ps(mx);   // lane 3 goes untested
#else
        const float* const lo = mn;
        const float* const hi = mx;
#endif
        for (int k = 0; k < kWords; ++k) {
            for (uint64_t bits = words[k]; bits; bits &= bits - 1) {
                const uint32_t place = static_cast<uint32_t>(64 * k + __builtin_ctzll(bits));
                if (LaneOverlaps(place, lo, hi)) offer(place);
            }
        }
        return;
    }
    for (std::size_t g = 0; g < quads_.size(); ++g) {
        for (unsigned mask = QuadOverlaps(quads_[g], mn, mx); mask; mask &= mask - 1) {
            const uint32_t place = static_cast<uint32_t>(g * 4 + __builtin_ctz(mask));
            if (place != passed) offer(place);
        }
    }
}

}  // namespace trevik::engine
