// Swept boxes against axis-aligned boxes: the sweep in the form every box test needs, the
// quick and the exact test of a box, and the running answer of one trace. The collision
// index's own; nothing else includes it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/engine/world/world.h"

namespace trevik::engine::box_sweep {

inline constexpr float kHuge = 1e30f;
// A start point this close inside a face counts as resting on it (rounding), not as stuck.
inline constexpr float kInsideTolerance = 0.01f;

// min at 0..2, max at 4..6, as the tree's nodes hold them.
struct Aabb {
    float mn[3];
    float pad0 = 0.0f;
    float mx[3];
    float pad1 = 0.0f;
};

inline Aabb MakeAabb(const float* mn, const float* mx) {
    Aabb a;
    for (int i = 0; i < 3; ++i) {
        a.mn[i] = mn[i];
        a.mx[i] = mx[i];
    }
    return a;
}

inline Aabb ToAabb(const Box& b) {
    const float mn[3] = {b.min.x, b.min.y, b.min.z};
    const float mx[3] = {b.max.x, b.max.y, b.max.z};
    return MakeAabb(mn, mx);
}

// The swept path in the form every box test needs.
// Four floats to an axis triple, so that it is filled four lanes at a time.
struct alignas(16) Sweep {
    float s[4];      // start
    float d[4];      // end - start
    float inv[4];    // 1 / d, huge with the sign of d where d is 0
    float lo[4];     // -maxs: a box [mn, mx] becomes [mn - maxs, mx - mins]
    float hi[4];     // -mins
    float bounds_mn[4], bounds_mx[4];   // bounding box of the whole sweep
    // For the branch-free slab test of a box stored as {mn[3], pad, mx[3], pad}: the float
    // index of the near and far plane per axis, and the offsets that expand and shift them.
    float nearOffset[4], farOffset[4];
    uint32_t back[4];   // all ones on an axis where d < 0
    float faceSign[4];  // the outward normal of the face met first: 1 where d < 0, else -1
#if !defined(__SSE2__)
    int nearIndex[3], farIndex[3];
#endif
};

// Whether the sweep enters the box at `b` (layout above) by `limit`; conservative: touching
// counts as entering.
inline bool SlabEnters(const Sweep& w, const float* b, float limit) {
#if defined(__SSE2__)
    // The operations of the scalar form below lane by lane, in its order: std::max(a, b) is
    // _mm_max_ps(b, a), and so for min.
    const __m128 mn = _mm_loadu_ps(b), mx = _mm_loadu_ps(b + 4);
    const __m128 back = _mm_load_ps(reinterpret_cast<const float*>(w.back));
    const __m128 inv = _mm_load_ps(w.inv);
    const __m128 nearPlane = _mm_or_ps(_mm_and_ps(back, mx), _mm_andnot_ps(back, mn));
    const __m128 farPlane = _mm_or_ps(_mm_and_ps(back, mn), _mm_andnot_ps(back, mx));
    const __m128 t0 = _mm_mul_ps(_mm_add_ps(nearPlane, _mm_load_ps(w.nearOffset)), inv);
    const __m128 t1 = _mm_mul_ps(_mm_add_ps(farPlane, _mm_load_ps(w.farOffset)), inv);
    const __m128 xy0 = _mm_max_ps(_mm_shuffle_ps(t0, t0, _MM_SHUFFLE(1, 1, 1, 1)), t0);
    const __m128 z0 = _mm_max_ps(_mm_setzero_ps(), _mm_shuffle_ps(t0, t0, _MM_SHUFFLE(2, 2, 2, 2)));
    const __m128 xy1 = _mm_min_ps(_mm_shuffle_ps(t1, t1, _MM_SHUFFLE(1, 1, 1, 1)), t1);
    const __m128 z1 = _mm_min_ps(_mm_set_ss(limit), _mm_shuffle_ps(t1, t1, _MM_SHUFFLE(2, 2, 2, 2)));
    return _mm_cvtss_f32(_mm_max_ps(z0, xy0)) <= _mm_cvtss_f32(_mm_min_ps(z1, xy1));
#else
    float tx0 = (b[w.nearIndex[0]] + w.nearOffset[0]) * w.inv[0];
    float tx1 = (b[w.farIndex[0]] + w.farOffset[0]) * w.inv[0];
    float ty0 = (b[w.nearIndex[1]] + w.nearOffset[1]) * w.inv[1];
    float ty1 = (b[w.farIndex[1]] + w.farOffset[1]) * w.inv[1];
    float tz0 = (b[w.nearIndex[2]] + w.nearOffset[2]) * w.inv[2];
    float tz1 = (b[w.farIndex[2]] + w.farOffset[2]) * w.inv[2];
    float tmin = std::max(std::max(tx0, ty0), std::max(tz0, 0.0f));
    float tmax = std::min(std::min(tx1, ty1), std::min(tz1, limit));
    return tmin <= tmax;
#endif
}

// The entry fractions of four boxes side by side, clamped to [0, limit]; a lane's entry is above
// `limit` when it misses.
inline void SlabEntry4(const Sweep& w, const float (&mn)[3][4], const float (&mx)[3][4],
                       float limit, float* entry) {
#if defined(__SSE2__)
    __m128 tmin = _mm_setzero_ps();
    __m128 tmax = _mm_set1_ps(limit);
    for (int a = 0; a < 3; ++a) {
        const bool forward = w.back[a] == 0u;
        __m128 nearPlane = _mm_load_ps(forward ? mn[a] : mx[a]);
        __m128 farPlane = _mm_load_ps(forward ? mx[a] : mn[a]);
        __m128 inv = _mm_set1_ps(w.inv[a]);
        __m128 t0 = _mm_mul_ps(_mm_add_ps(nearPlane, _mm_set1_ps(w.nearOffset[a])), inv);
        __m128 t1 = _mm_mul_ps(_mm_add_ps(farPlane, _mm_set1_ps(w.farOffset[a])), inv);
        tmin = _mm_max_ps(tmin, t0);
        tmax = _mm_min_ps(tmax, t1);
    }
    __m128 hit = _mm_cmple_ps(tmin, tmax);
    __m128 result = _mm_or_ps(_mm_and_ps(hit, tmin), _mm_andnot_ps(hit, _mm_set1_ps(kHuge)));
    _mm_storeu_ps(entry, result);
#else
    for (int l = 0; l < 4; ++l) {
        float tmin = 0.0f, tmax = limit;
        for (int a = 0; a < 3; ++a) {
            const bool forward = w.back[a] == 0u;
            float t0 = ((forward ? mn[a][l] : mx[a][l]) + w.nearOffset[a]) * w.inv[a];
            float t1 = ((forward ? mx[a][l] : mn[a][l]) + w.farOffset[a]) * w.inv[a];
            tmin = std::max(tmin, t0);
            tmax = std::min(tmax, t1);
        }
        entry[l] = tmin <= tmax ? tmin : kHuge;
    }
#endif
}

#if defined(__SSE2__)
// {x, y, z, 0}, as _mm_set_ps(0, z, y, x) gives it, from two loads.
inline __m128 LoadPoint(const Vec3& v) {
    static_assert(sizeof(Vec3) == 3 * sizeof(float), "x, y and z side by side");
    const __m128 xy = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&v.x)));
    return _mm_movelh_ps(xy, _mm_load_ss(&v.z));
}
#endif

// Result of one box against the sweep.
enum class BoxHit { kMiss, kHit, kInside };

struct BoxResult {
    float tEnter = 0.0f;
    int axis = 0;
    float sign = 0.0f;     // outward normal on `axis`
    bool endInside = false;
};

inline BoxHit TestInside(const Sweep& w, const float* lo, const float* hi, BoxResult* r) {
    float best = kHuge;
    int face = 0;
    float sign = 0.0f;
    for (int a = 0; a < 3; ++a) {
        float pl = w.s[a] - lo[a], ph = hi[a] - w.s[a];
        if (pl < best) { best = pl; face = a; sign = -1.0f; }
        if (ph < best) { best = ph; face = a; sign = 1.0f; }
    }
    if (best < kInsideTolerance) {
        // Resting on a face: it blocks only a move into it.
        if (w.d[face] * sign < 0.0f) {
            r->tEnter = 0.0f;
            r->axis = face;
            r->sign = sign;
            return BoxHit::kHit;
        }
        return BoxHit::kMiss;
    }
    float tExit = kHuge;
    for (int a = 0; a < 3; ++a) {
        if (w.d[a] > 0.0f) tExit = std::min(tExit, (hi[a] - w.s[a]) * w.inv[a]);
        else if (w.d[a] < 0.0f) tExit = std::min(tExit, (lo[a] - w.s[a]) * w.inv[a]);
    }
    r->endInside = tExit >= 1.0f;
    return BoxHit::kInside;
}

// Random rays make every comparison here a coin toss, so they are selects, not branches.
inline BoxHit TestBox(const Sweep& w, const float* bmn, const float* bmx, BoxResult* r) {
#if defined(__SSE2__)
    // The planes and fractions four lanes at a time, by the operations of the scalar form
    // below; the nearest plane is then chosen axis by axis as there.
    const __m128 s = _mm_load_ps(w.s);
    const __m128 lo4 = _mm_add_ps(_mm_loadu_ps(bmn), _mm_load_ps(w.lo));
    const __m128 hi4 = _mm_add_ps(_mm_loadu_ps(bmx), _mm_load_ps(w.hi));
    const int still = _mm_movemask_ps(_mm_cmpeq_ps(_mm_load_ps(w.d), _mm_setzero_ps())) & 7;
    const int beside = _mm_movemask_ps(_mm_or_ps(_mm_cmple_ps(s, lo4), _mm_cmpge_ps(s, hi4)));
    if (still & beside) return BoxHit::kMiss;
    alignas(16) float lo[4], hi[4];
    const int within = _mm_movemask_ps(_mm_and_ps(_mm_cmpgt_ps(s, lo4), _mm_cmplt_ps(s, hi4))) & 7;
    if (within == 7) {
        _mm_store_ps(lo, lo4);
        _mm_store_ps(hi, hi4);
        return TestInside(w, lo, hi, r);
    }
    const __m128 back = _mm_load_ps(reinterpret_cast<const float*>(w.back));
    const __m128 inv = _mm_load_ps(w.inv);
    alignas(16) float t0[4], t1[4];
    _mm_store_ps(t0, _mm_mul_ps(_mm_sub_ps(_mm_or_ps(_mm_and_ps(back, hi4), _mm_andnot_ps(back, lo4)), s), inv));
    _mm_store_ps(t1, _mm_mul_ps(_mm_sub_ps(_mm_or_ps(_mm_and_ps(back, lo4), _mm_andnot_ps(back, hi4)), s), inv));
    float tEnter = -kHuge, tExit = kHuge;
    int axis = 0;
    float sign = 0.0f;
    for (int a = 0; a < 3; ++a) {
        if (still >> a & 1) continue;
        const bool later = t0[a] > tEnter;
        tEnter = later ? t0[a] : tEnter;
        axis = later ? a : axis;
        sign = later ? w.faceSign[a] : sign;
        tExit = std::min(tExit, t1[a]);
    }
#else
    float lo[3], hi[3];
    bool inside = true;
    float tEnter = -kHuge, tExit = kHuge;
    int axis = 0;
    float sign = 0.0f;
    for (int a = 0; a < 3; ++a) {
        lo[a] = bmn[a] + w.lo[a];
        hi[a] = bmx[a] + w.hi[a];
        inside = inside & (w.s[a] > lo[a]) & (w.s[a] < hi[a]);
        if (w.d[a] == 0.0f) {
            if (w.s[a] <= lo[a] || w.s[a] >= hi[a]) return BoxHit::kMiss;
            continue;
        }
        const bool back = w.d[a] < 0.0f;
        float t0 = ((back ? hi[a] : lo[a]) - w.s[a]) * w.inv[a];
        float t1 = ((back ? lo[a] : hi[a]) - w.s[a]) * w.inv[a];
        const bool later = t0 > tEnter;
        tEnter = later ? t0 : tEnter;
        axis = later ? a : axis;
        sign = later ? (back ? 1.0f : -1.0f) : sign;
        tExit = std::min(tExit, t1);
    }
    if (inside) return TestInside(w, lo, hi, r);
#endif
    if ((tEnter >= tExit) | (tExit <= 0.0f) | (tEnter >= 1.0f)) return BoxHit::kMiss;
    r->tEnter = std::max(tEnter, 0.0f);
    r->axis = axis;
    r->sign = sign;
    return BoxHit::kHit;
}

// The running answer of one trace.
struct TraceState {
    float bestT = 1.0f;        // raw entry fraction of the nearest box met
    int axis = 0;
    float sign = 0.0f;
    bool hit = false;
    Edict* hitEntity = nullptr;
    bool startSolid = false;
    bool allSolid = false;
    Edict* solidEntity = nullptr;

    __attribute__((always_inline)) void Consider(const Sweep& w, const Aabb& box, Edict* e) {
        if (!SlabEnters(w, box.mn, hit ? bestT : 1.0f)) return;
        ConsideredBox(w, box.mn, box.mx, e);
    }

    // The exact test, for a box the quick slab test let through.
    void ConsideredBox(const Sweep& w, const float* mn, const float* mx, Edict* e) {
        BoxResult r;
        switch (TestBox(w, mn, mx, &r)) {
            case BoxHit::kMiss:
                return;
            case BoxHit::kInside:
                startSolid = true;
                if (r.endInside && !allSolid) {
                    allSolid = true;
                    solidEntity = e;
                }
                return;
            case BoxHit::kHit:
                if (!hit || r.tEnter < bestT) {
                    hit = true;
                    bestT = r.tEnter;
                    axis = r.axis;
                    sign = r.sign;
                    hitEntity = e;
                }
                return;
        }
    }
};

inline bool Overlaps(const float* amn, const float* amx, const float* bmn, const float* bmx) {
    return (amn[0] <= bmx[0]) & (amx[0] >= bmn[0]) & (amn[1] <= bmx[1]) & (amx[1] >= bmn[1]) &
           (amn[2] <= bmx[2]) & (amx[2] >= bmn[2]);
}

inline bool OverlapsStrictly(const float* amn, const float* amx, const float* bmn,
                             const float* bmx) {
    return amn[0] < bmx[0] && amx[0] > bmn[0] && amn[1] < bmx[1] && amx[1] > bmn[1] &&
           amn[2] < bmx[2] && amx[2] > bmn[2];
}

inline bool PointInside(const float* p, const float* mn, const float* mx) {
    return p[0] > mn[0] && p[0] < mx[0] && p[1] > mn[1] && p[1] < mx[1] && p[2] > mn[2] &&
           p[2] < mx[2];
}

}  // namespace trevik::engine::box_sweep
