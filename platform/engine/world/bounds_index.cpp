/*
 * Stores boxes twice, in groups of four for wide overlap tests and singly for testing one place,
 * and keeps a floor grid whose columns hold a bit per place. SetPlan lays out the grid and notes
 * the boxes already present; Add, Update and Remove then keep boxes, bits and the sorted marked
 * list in step. Places stay dense, so a place number indexes every per-place array directly. The
 * queries read this state without changing it.
 */
#include "platform/engine/world/bounds_index.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace trevik::engine {
namespace {

constexpr float kHuge = 1e30f;
constexpr float kColumnSize = 256.0f;

}  // namespace

void BoundsIndex::SetPlan(const float* mn, const float* mx) {
    // Zero columns make ColumnsOf answer an empty range, so with a rejected plan Note touches
    // nothing and queries test every group.
    columns_[0] = columns_[1] = 0;
    noted_.clear();
    if (std::isfinite(mn[0]) && std::isfinite(mn[1]) && std::isfinite(mx[0]) &&
        std::isfinite(mx[1]) && mn[0] <= mx[0] && mn[1] <= mx[1]) {
        float size = kColumnSize;
        for (;;) {
            // A flat plan still gets one column. For 20000 by 20000 units, 256 gives 79 * 79 =
            // 6241 columns, over 4096, so the size doubles to 512 and gives 40 * 40 = 1600.
            const double across = std::max(1.0, std::ceil((static_cast<double>(mx[0]) - mn[0]) / size));
            const double along = std::max(1.0, std::ceil((static_cast<double>(mx[1]) - mn[1]) / size));
            if (across * along <= kMaxColumns) {
                columns_[0] = static_cast<int>(across);
                columns_[1] = static_cast<int>(along);
                break;
            }
            size *= 2.0f;
        }
        planMin_[0] = mn[0];
        planMin_[1] = mn[1];
        columnScale_ = 1.0f / size;
        columnLimit_[0] = static_cast<float>(columns_[0]);
        columnLimit_[1] = static_cast<float>(columns_[1]);
        for (int i = 0; i < 4; ++i) {
            planMin4_[i] = planMin_[i / 2];
            columnLimit4_[i] = columnLimit_[i / 2];
            lastColumn4_[i] = columns_[i / 2] - 1;
        }
        noted_.assign(static_cast<std::size_t>(columns_[0]) * columns_[1] * kWords, 0);
    }
    // Column numbers depend on the plan, so existing boxes are noted afresh; the bits were just
    // zeroed, so none need clearing first.
    for (uint32_t place = 0; place < entries_.size(); ++place) {
        const Quad& q = quads_[place / 4];
        const unsigned l = place % 4;
        const float bmn[3] = {q.mn[0][l], q.mn[1][l], q.mn[2][l]};
        const float bmx[3] = {q.mx[0][l], q.mx[1][l], q.mx[2][l]};
        columnsOf_[place] = ColumnsOf(bmn, bmx);
        Note(place, columnsOf_[place], true);
    }
}

uint32_t BoundsIndex::Add(std::size_t entry, const float* mn, const float* mx, bool marked) {
    const uint32_t place = static_cast<uint32_t>(entries_.size());
    if (place % 4 == 0) {
        quads_.emplace_back();
        for (int a = 0; a < 3; ++a) {
            for (int l = 0; l < 4; ++l) {
                quads_.back().mn[a][l] = kHuge;
                quads_.back().mx[a][l] = -kHuge;
            }
        }
    }
    entries_.push_back(entry);
    bounds_.emplace_back();
    marked_.push_back(false);
    columnsOf_.emplace_back();
    // Update indexes all the per-place arrays, so they must have grown by now. The new place
    // starts unmarked with an empty column range, so nothing old is cleared.
    Update(place, mn, mx, marked);
    return place;
}

void BoundsIndex::Update(uint32_t place, const float* mn, const float* mx, bool marked) {
    SetLane(place, mn, mx);
    const Columns c = ColumnsOf(mn, mx);
    Columns& was = columnsOf_[place];
    if (c.x0 != was.x0 || c.y0 != was.y0 || c.x1 != was.x1 || c.y1 != was.y1) {
        // Clear with the old range before overwriting it: was refers to the stored columns, the
        // only record of where the bits are.
        Note(place, was, false);
        was = c;
        Note(place, was, true);
    }
    if (marked_[place] != marked) {
        marked_[place] = marked;
        SetMember(markedPlaces_, place, marked);
    }
}

void BoundsIndex::Remove(uint32_t place) {
    const uint32_t last = static_cast<uint32_t>(entries_.size() - 1);
    SetMember(markedPlaces_, place, false);
    Note(place, columnsOf_[place], false);
    if (place != last) {
        // A bit left under the last number would lead a query to a place that no longer exists.
        // When last is 128 or more it has no bits, but the moved box gains them below if its new
        // place is under 128.
        Note(last, columnsOf_[last], false);
        columnsOf_[place] = columnsOf_[last];
        Note(place, columnsOf_[place], true);
        Quad& to = quads_[place / 4];
        const Quad& from = quads_[last / 4];
        for (int a = 0; a < 3; ++a) {
            to.mn[a][place % 4] = from.mn[a][last % 4];
            to.mx[a][place % 4] = from.mx[a][last % 4];
        }
        entries_[place] = entries_[last];
        bounds_[place] = bounds_[last];
        marked_[place] = marked_[last];
        if (marked_[last]) {
            SetMember(markedPlaces_, last, false);
            SetMember(markedPlaces_, place, true);
        }
    }
    // The vacated lane must overlap nothing, because group tests cover all four lanes without
    // checking the count.
    Quad& tail = quads_[last / 4];
    for (int a = 0; a < 3; ++a) {
        tail.mn[a][last % 4] = kHuge;
        tail.mx[a][last % 4] = -kHuge;
    }
    entries_.pop_back();
    bounds_.pop_back();
    marked_.pop_back();
    columnsOf_.pop_back();
    // Here last was the group's only occupant: removing place 1 of five moves place 4 into it and
    // frees group 1.
    if (last % 4 == 0) quads_.pop_back();
}

void BoundsIndex::Note(uint32_t place, const Columns& c, bool on) {
    if (place >= kNoted) return;
    const uint64_t bit = uint64_t{1} << (place % 64);
    for (int y = c.y0; y <= c.y1; ++y) {
        for (int x = c.x0; x <= c.x1; ++x) {
            // Columns lie row by row. With 40 across, place 70 in column x 3, y 2 uses word (2 *
            // 40 + 3) * 2 + 1 = 167, bit 6.
            uint64_t& word = noted_[(static_cast<std::size_t>(y) * columns_[0] + x) * kWords + place / 64];
            word = on ? (word | bit) : (word & ~bit);
        }
    }
}

// The lanes of a group whose boxes overlap [mn, mx], one bit each.
unsigned BoundsIndex::QuadOverlaps(const Quad& q, const float* mn, const float* mx) {
#if defined(__SSE2__)
    __m128 in = _mm_and_ps(_mm_cmple_ps(_mm_set1_ps(mn[0]), _mm_load_ps(q.mx[0])),
                           _mm_cmpge_ps(_mm_set1_ps(mx[0]), _mm_load_ps(q.mn[0])));
    for (int a = 1; a < 3; ++a) {
        in = _mm_and_ps(in, _mm_cmple_ps(_mm_set1_ps(mn[a]), _mm_load_ps(q.mx[a])));
        in = _mm_and_ps(in, _mm_cmpge_ps(_mm_set1_ps(mx[a]), _mm_load_ps(q.mn[a])));
    }
    return static_cast<unsigned>(_mm_movemask_ps(in));
#else
    unsigned mask = 0;
    for (unsigned l = 0; l < 4; ++l) {
        if ((mn[0] <= q.mx[0][l]) & (mx[0] >= q.mn[0][l]) & (mn[1] <= q.mx[1][l]) &
            (mx[1] >= q.mn[1][l]) & (mn[2] <= q.mx[2][l]) & (mx[2] >= q.mn[2][l])) {
            mask |= 1u << l;
        }
    }
    return mask;
#endif
}

void BoundsIndex::SetLane(uint32_t place, const float* mn, const float* mx) {
    Quad& q = quads_[place / 4];
    Bounds& b = bounds_[place];
    for (int a = 0; a < 3; ++a) {
        q.mn[a][place % 4] = mn[a];
        q.mx[a][place % 4] = mx[a];
        b.mn[a] = mn[a];
        b.mx[a] = mx[a];
    }
    b.mn[3] = b.mx[3] = 0.0f;
}

// Binary search keeps the list ascending and free of duplicates. Repeating a call changes nothing,
// so Remove can drop a place without asking whether it was marked.
void BoundsIndex::SetMember(std::vector<uint32_t>& list, uint32_t value, bool in) {
    auto at = std::lower_bound(list.begin(), list.end(), value);
    const bool there = at != list.end() && *at == value;
    if (in && !there) list.insert(at, value);
    if (!in && there) list.erase(at);
}

}  // namespace trevik::engine
