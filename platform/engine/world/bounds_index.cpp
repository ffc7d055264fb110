#include "platform/engine/world/bounds_index.h"

#include <algorithm>

namespace trevik::engine {
namespace {

constexpr float kHuge = 1e30f;

}  // namespace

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
    marked_.push_back(false);
    Update(place, mn, mx, marked);
    return place;
}

void BoundsIndex::Update(uint32_t place, const float* mn, const float* mx, bool marked) {
    SetLane(place, mn, mx);
    if (marked_[place] != marked) {
        marked_[place] = marked;
        SetMember(markedPlaces_, place, marked);
    }
}

void BoundsIndex::Remove(uint32_t place) {
    const uint32_t last = static_cast<uint32_t>(entries_.size() - 1);
    SetMember(markedPlaces_, place, false);
    if (place != last) {
        Quad& to = quads_[place / 4];
        const Quad& from = quads_[last / 4];
        for (int a = 0; a < 3; ++a) {
            to.mn[a][place % 4] = from.mn[a][last % 4];
            to.mx[a][place % 4] = from.mx[a][last % 4];
        }
        entries_[place] = entries_[last];
        marked_[place] = marked_[last];
        if (marked_[last]) {
            SetMember(markedPlaces_, last, false);
            SetMember(markedPlaces_, place, true);
        }
    }
    Quad& tail = quads_[last / 4];
    for (int a = 0; a < 3; ++a) {
        tail.mn[a][last % 4] = kHuge;
        tail.mx[a][last % 4] = -kHuge;
    }
    entries_.pop_back();
    marked_.pop_back();
    if (last % 4 == 0) quads_.pop_back();
}

void BoundsIndex::SetLane(uint32_t place, const float* mn, const float* mx) {
    Quad& q = quads_[place / 4];
    for (int a = 0; a < 3; ++a) {
        q.mn[a][place % 4] = mn[a];
        q.mx[a][place % 4] = mx[a];
    }
}

void BoundsIndex::SetMember(std::vector<uint32_t>& list, uint32_t value, bool in) {
    auto at = std::lower_bound(list.begin(), list.end(), value);
    const bool there = at != list.end() && *at == value;
    if (in && !there) list.insert(at, value);
    if (!in && there) list.erase(at);
}

}  // namespace trevik::engine
