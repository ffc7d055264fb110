// Collision of axis-aligned boxes: a bounding-volume tree over the static world, a flat list
// of linked entities, and swept-box traces against both.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/engine/world/bounds_index.h"
#include "platform/engine/world/box_sweep.h"
#include "platform/engine/world/world.h"

namespace trevik::engine {
namespace {

using namespace box_sweep;

// A trace stops this far before the surface it meets, so that the next trace starting there
// is clearly outside.
constexpr float kSurfaceGap = 0.03125f;
constexpr int kLeafSize = 4;   // a leaf fills one block of the wide tree
constexpr float kCellSize = 256.0f;
// Boxes are entered in every cell they come this close to, so rounding in the cell walk never
// misses one.
constexpr float kCellMargin = 0.5f;
constexpr long kMaxCells = 1L << 20;
// Box entries of all cells together; past this the cells grow, so that many large boxes
// cannot fill the memory.
constexpr size_t kMaxCellEntries = size_t{1} << 22;
// Below this depth the tree splits at the median: boxes that the surface-area split cannot
// separate (many alike) would otherwise make a list-deep tree, too deep for the walks'
// fixed stacks and slow to build.
constexpr int kMaxSurfaceSplitDepth = 32;

// Same float layout as Aabb: min at 0..2, max at 4..6.
struct Node {
    float mn[3];
    int32_t leftOrFirst;   // inner: index of the left child (right = left + 1); leaf: first box
    float mx[3];
    int32_t count;         // 0 for an inner node
};
static_assert(offsetof(Node, mx) == 4 * sizeof(float) && offsetof(Aabb, mx) == 4 * sizeof(float),
              "SlabEnters reads the max corner at float index 4");

// The tree the traces walk: four children per node, their boxes side by side so that one
// slab test covers all four. A child is an inner node (index >= 0), a block of up to four
// world boxes (~index), or empty (kNoChild, with a box that nothing enters).
constexpr int32_t kNoChild = INT32_MIN;
struct alignas(16) Wide {
    float mn[3][4];
    float mx[3][4];
    int32_t child[4];
};
struct alignas(16) Block {
    float mn[3][4];
    float mx[3][4];
    int32_t box[4];   // index into the world boxes; -1 for an empty lane
};

void ClearLanes(float (&mn)[3][4], float (&mx)[3][4]) {
    for (int a = 0; a < 3; ++a) {
        for (int l = 0; l < 4; ++l) {
            mn[a][l] = kHuge;
            mx[a][l] = -kHuge;
        }
    }
}

void SetLane(float (&mn)[3][4], float (&mx)[3][4], int lane, const float* bmn, const float* bmx) {
    for (int a = 0; a < 3; ++a) {
        mn[a][lane] = bmn[a];
        mx[a][lane] = bmx[a];
    }
}


// Parses "*N" into N >= 1; 0 otherwise.
int BrushModelNumber(const char* model) {
    if (!model || model[0] != '*' || model[1] < '0' || model[1] > '9') return 0;
    char* end = nullptr;
    long n = std::strtol(model + 1, &end, 10);
    if (*end != '\0' || n < 1 || n > 1000000) return 0;
    return static_cast<int>(n);
}

}  // namespace

struct Collision::Impl {
    // static world
    std::vector<Aabb> boxes;
    std::vector<Node> nodes;     // binary tree: the build, and point queries
    std::vector<Wide> wide;      // four-wide tree: traces
    std::vector<Block> blocks;
    Edict* world = nullptr;

    // Uniform grid over the world boxes, walked cell by cell by line traces.
    alignas(16) float gridMin[4] = {0, 0, 0, 0};
    alignas(16) float gridMax[4] = {0, 0, 0, 0};   // gridMin + cells * cellSize
    alignas(16) int32_t lastCell[4] = {0, 0, 0, 0};  // cells - 1
    float cellSize = 64.0f;
    float inverseCellSize = 1.0f / 64.0f;
    int cells[3] = {0, 0, 0};
    std::vector<uint32_t> cellStart;   // per cell, into cellBoxes; one more at the end
    std::vector<uint32_t> cellBoxes;
    // A box met in several cells is tested once per trace.
    mutable std::vector<uint32_t> tested;
    mutable uint32_t traceStamp = 0;

    std::vector<std::vector<Box>> brushModels;   // model *N at index N - 1

    // linked entities
    enum Kind { kBlocker, kVolume, kPassive };
    struct Entry {
        Aabb bounds;
        Edict* e;
        Kind kind;
        bool brush;                // stops by the boxes below rather than by `bounds`
        bool brushSolid = false;   // linked with solid kSolidBsp
        std::vector<Aabb> parts;   // absolute brush boxes
        int blocker = -1;          // its place among the blockers, -1 for an entry that stops nothing
    };
    std::vector<Entry> entries;
    // The entries that can stop a trace, by the places held in their `blocker`; the brush
    // solids among them are marked (all that a trace ignoring monsters can meet: the engine
    // relinks an entity whose solid changed).
    BoundsIndex blockers;
    std::vector<const Edict*> blockerEdicts;   // per place among the blockers
    // Where the tracer last stood among the blockers: a tracer mostly traces many times in a
    // row, and its place is checked against blockerEdicts before it is trusted.
    mutable uint32_t tracerPlace = 0;
    // Every entry's bounds, in the places of the entries; marked, the entries that give points
    // their contents: all that PointContents and TouchingVolume look at.
    BoundsIndex bounds;
    std::unordered_map<const Edict*, size_t> slots;

    // Whether an entry can give a point its contents: a volume or a brush solid.
    static bool GivesContents(const Entry& entry) {
        return entry.kind == kVolume || (entry.kind == kBlocker && entry.brushSolid);
    }

    // Keeps entry `index`'s place among the blockers in step with its kind and bounds.
    void PlaceBlocker(size_t index) {
        Entry& entry = entries[index];
        if (entry.kind == kBlocker) {
            if (entry.blocker < 0) {
                entry.blocker = static_cast<int>(
                    blockers.Add(index, entry.bounds.mn, entry.bounds.mx, entry.brushSolid));
                blockerEdicts.push_back(entry.e);
            } else {
                blockers.Update(static_cast<uint32_t>(entry.blocker), entry.bounds.mn,
                                entry.bounds.mx, entry.brushSolid);
            }
        } else if (entry.blocker >= 0) {
            DropBlocker(entry.blocker);
            entry.blocker = -1;
        }
    }
    void DropBlocker(int place) {
        const uint32_t at = static_cast<uint32_t>(place);
        blockers.Remove(at);
        blockerEdicts[at] = blockerEdicts.back();   // the last place moves here, as in the index
        blockerEdicts.pop_back();
        if (at < blockers.Count()) entries[blockers.EntryAt(at)].blocker = place;
    }

    // Offers the sweep every blocker that is not skipped and whose bounds overlap the
    // sweep's, in the order of their places. The tracer's own place, when known, is left out
    // of the search from the start.
    void TraceBlockers(const Sweep& w, int flags, const Edict* skip, TraceState* st) const {
        const bool known = skip && tracerPlace < blockerEdicts.size() && blockerEdicts[tracerPlace] == skip;
        const uint32_t passed = known ? tracerPlace : BoundsIndex::kNoPlace;
        blockers.ForEachOverlapping(w.bounds_mn, w.bounds_mx, (flags & kTraceIgnoreMonsters) != 0,
                                    [&](uint32_t place) { OfferBlocker(place, w, flags, skip, st); },
                                    passed);
    }
    // The tracer itself is passed at once. Of the others the bounds (the index's copy of the
    // entry's) answer before the entry is read: a sweep that misses them misses the entity
    // (and each of its brush boxes, which they hold), skipped or not.
    void OfferBlocker(uint32_t place, const Sweep& w, int flags, const Edict* skip,
                      TraceState* st) const {
        if (skip && blockerEdicts[place] == skip) {
            tracerPlace = place;
            return;
        }
        const float* bounds = blockers.BoxAt(place);
        if (!SlabEnters(w, bounds, st->hit ? st->bestT : 1.0f)) return;
        const Entry& en = entries[blockers.EntryAt(place)];
        if (Skipped(en.e, flags, skip, en.kind)) return;
        if (en.brush) {
            for (const Aabb& p : en.parts) st->Consider(w, p, en.e);
        } else {
            st->ConsideredBox(w, bounds, bounds + 4, en.e);
        }
    }

    void Build(int node, int first, int count, int depth = 0) {
        Node& n = nodes[node];
        for (int a = 0; a < 3; ++a) {
            n.mn[a] = kHuge;
            n.mx[a] = -kHuge;
        }
        for (int i = first; i < first + count; ++i) {
            for (int a = 0; a < 3; ++a) {
                n.mn[a] = std::min(n.mn[a], boxes[i].mn[a]);
                n.mx[a] = std::max(n.mx[a], boxes[i].mx[a]);
            }
        }
        if (count <= kLeafSize) {
            n.leftOrFirst = first;
            n.count = count;
            return;
        }
        // Surface-area split over the sorted centres of each axis.
        auto area = [](const Aabb& b) {
            float x = b.mx[0] - b.mn[0], y = b.mx[1] - b.mn[1], z = b.mx[2] - b.mn[2];
            return x * y + y * z + z * x;
        };
        auto grow = [](Aabb& acc, const Aabb& b) {
            for (int a = 0; a < 3; ++a) {
                acc.mn[a] = std::min(acc.mn[a], b.mn[a]);
                acc.mx[a] = std::max(acc.mx[a], b.mx[a]);
            }
        };
        const float lowest[3] = {-kHuge, -kHuge, -kHuge}, highest[3] = {kHuge, kHuge, kHuge};
        const Aabb empty = MakeAabb(highest, lowest);
        float bestCost = kHuge;
        int bestAxis = 0, bestSplit = count / 2;
        std::vector<float> rightArea(count);
        for (int axis = 0; axis < 3 && depth < kMaxSurfaceSplitDepth; ++axis) {
            std::sort(boxes.begin() + first, boxes.begin() + first + count,
                      [axis](const Aabb& p, const Aabb& q) {
                          return p.mn[axis] + p.mx[axis] < q.mn[axis] + q.mx[axis];
                      });
            Aabb acc = empty;
            for (int i = count - 1; i > 0; --i) {
                grow(acc, boxes[first + i]);
                rightArea[i] = area(acc);
            }
            acc = empty;
            for (int i = 1; i < count; ++i) {
                grow(acc, boxes[first + i - 1]);
                float cost = area(acc) * i + rightArea[i] * (count - i);
                if (cost < bestCost) {
                    bestCost = cost;
                    bestAxis = axis;
                    bestSplit = i;
                }
            }
        }
        std::sort(boxes.begin() + first, boxes.begin() + first + count,
                  [bestAxis](const Aabb& p, const Aabb& q) {
                      return p.mn[bestAxis] + p.mx[bestAxis] < q.mn[bestAxis] + q.mx[bestAxis];
                  });
        int left = static_cast<int>(nodes.size());
        nodes.push_back(Node{});
        nodes.push_back(Node{});
        nodes[node].leftOrFirst = left;
        nodes[node].count = 0;
        Build(left, first, bestSplit, depth + 1);
        Build(left + 1, first + bestSplit, count - bestSplit, depth + 1);
    }

    // A child reference for binary node `b`: a block for a leaf, else a wide node.
    int32_t WideChild(int b) {
        const Node& n = nodes[b];
        if (n.count > 0) {
            Block block;
            ClearLanes(block.mn, block.mx);
            for (int l = 0; l < 4; ++l) block.box[l] = -1;
            for (int i = 0; i < n.count; ++i) {
                int box = n.leftOrFirst + i;
                SetLane(block.mn, block.mx, i, boxes[box].mn, boxes[box].mx);
                block.box[i] = box;
            }
            blocks.push_back(block);
            return ~static_cast<int32_t>(blocks.size() - 1);
        }
        return BuildWide(b);
    }

    // Gathers up to four descendants of binary node `b` (opening the largest first).
    int32_t BuildWide(int b) {
        int gathered[4];
        int count = 0;
        if (nodes[b].count > 0) {
            gathered[count++] = b;
        } else {
            gathered[count++] = nodes[b].leftOrFirst;
            gathered[count++] = nodes[b].leftOrFirst + 1;
        }
        auto area = [this](int i) {
            const Node& n = nodes[i];
            float x = n.mx[0] - n.mn[0], y = n.mx[1] - n.mn[1], z = n.mx[2] - n.mn[2];
            return x * y + y * z + z * x;
        };
        while (count < 4) {
            int open = -1;
            for (int i = 0; i < count; ++i) {
                if (nodes[gathered[i]].count == 0 && (open < 0 || area(gathered[i]) > area(gathered[open]))) {
                    open = i;
                }
            }
            if (open < 0) break;
            int inner = gathered[open];
            gathered[open] = nodes[inner].leftOrFirst;
            gathered[count++] = nodes[inner].leftOrFirst + 1;
        }
        int32_t index = static_cast<int32_t>(wide.size());
        wide.push_back(Wide{});
        ClearLanes(wide[index].mn, wide[index].mx);
        for (int l = 0; l < 4; ++l) wide[index].child[l] = kNoChild;
        for (int i = 0; i < count; ++i) {
            int32_t child = WideChild(gathered[i]);   // may grow `wide`
            Wide& w = wide[index];
            SetLane(w.mn, w.mx, i, nodes[gathered[i]].mn, nodes[gathered[i]].mx);
            w.child[i] = child;
        }
        return index;
    }

    // Nearest child first; a subtree whose entry lies beyond the nearest hit so far is skipped.
    void TraceWorld(const Sweep& w, TraceState* st) const {
        if (wide.empty()) return;
        constexpr int kStack = 128;
        int32_t stack[kStack];
        float entry[kStack];
        int top = 0;
        stack[top] = 0;
        entry[top++] = 0.0f;
        alignas(16) float t[4];
        while (top > 0) {
            --top;
            float limit = st->hit ? st->bestT : 1.0f;
            if (entry[top] > limit) continue;
            int32_t ref = stack[top];
            if (ref < 0) {
                const Block& b = blocks[~ref];
                SlabEntry4(w, b.mn, b.mx, limit, t);
                for (int l = 0; l < 4; ++l) {
                    if (t[l] <= limit && b.box[l] >= 0) {
                        st->ConsideredBox(w, boxes[b.box[l]].mn, boxes[b.box[l]].mx, world);
                    }
                }
                continue;
            }
            const Wide& n = wide[ref];
            SlabEntry4(w, n.mn, n.mx, limit, t);
            // Push the children that are entered, farthest first.
            int order[4];
            int hits = 0;
            for (int l = 0; l < 4; ++l) {
                if (t[l] > limit || n.child[l] == kNoChild) continue;
                int at = hits++;
                while (at > 0 && t[order[at - 1]] < t[l]) {
                    order[at] = order[at - 1];
                    --at;
                }
                order[at] = l;
            }
            if (top + hits > kStack) continue;   // cannot happen for sane trees
            for (int i = 0; i < hits; ++i) {
                stack[top] = n.child[order[i]];
                entry[top++] = t[order[i]];
            }
        }
    }

    void BuildGrid() {
        cellStart.clear();
        cellBoxes.clear();
        tested.assign(boxes.size(), 0);
        traceStamp = 0;
        if (boxes.empty()) return;
        float lo[3] = {kHuge, kHuge, kHuge}, hi[3] = {-kHuge, -kHuge, -kHuge};
        for (const Aabb& b : boxes) {
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], b.mn[a]);
                hi[a] = std::max(hi[a], b.mx[a]);
            }
        }
        auto range = [this](const Aabb& b, int* first, int* last) {
            for (int a = 0; a < 3; ++a) {
                first[a] = std::clamp(static_cast<int>(std::floor((b.mn[a] - kCellMargin - gridMin[a]) / cellSize)), 0, cells[a] - 1);
                last[a] = std::clamp(static_cast<int>(std::floor((b.mx[a] + kCellMargin - gridMin[a]) / cellSize)), 0, cells[a] - 1);
            }
        };
        cellSize = kCellSize;
        for (;;) {
            long total = 1;
            for (int a = 0; a < 3; ++a) {
                gridMin[a] = lo[a] - kCellMargin;
                cells[a] = std::max(1, static_cast<int>(std::ceil((hi[a] + kCellMargin - gridMin[a]) / cellSize)));
                total *= cells[a];
            }
            if (total <= kMaxCells) {
                if (total == 1) break;
                size_t entries = 0;
                int first[3], last[3];
                for (size_t i = 0; i < boxes.size() && entries <= kMaxCellEntries; ++i) {
                    range(boxes[i], first, last);
                    entries += static_cast<size_t>(last[0] - first[0] + 1) * (last[1] - first[1] + 1) *
                               (last[2] - first[2] + 1);
                }
                if (entries <= kMaxCellEntries) break;
            }
            cellSize *= 2.0f;
        }
        inverseCellSize = 1.0f / cellSize;
        for (int a = 0; a < 3; ++a) {
            gridMax[a] = gridMin[a] + cells[a] * cellSize;
            lastCell[a] = cells[a] - 1;
        }
        const size_t count = static_cast<size_t>(cells[0]) * cells[1] * cells[2];
        std::vector<uint32_t> fill(count + 1, 0);
        int first[3], last[3];
        for (int pass = 0; pass < 2; ++pass) {
            for (size_t i = 0; i < boxes.size(); ++i) {
                range(boxes[i], first, last);
                for (int z = first[2]; z <= last[2]; ++z) {
                    for (int y = first[1]; y <= last[1]; ++y) {
                        for (int x = first[0]; x <= last[0]; ++x) {
                            size_t c = (static_cast<size_t>(z) * cells[1] + y) * cells[0] + x;
                            if (pass == 0) ++fill[c + 1];
                            else cellBoxes[fill[c]++] = static_cast<uint32_t>(i);
                        }
                    }
                }
            }
            if (pass == 0) {
                for (size_t c = 0; c < count; ++c) fill[c + 1] += fill[c];
                cellStart = fill;
                cellBoxes.resize(fill[count]);
            }
        }
    }

    // Walks the cells along a line from the start, stopping once the nearest hit found lies
    // within the cells walked.
    void TraceGrid(const Sweep& w, TraceState* st) const {
        if (cellStart.empty()) return;
        alignas(16) int cell[4], step[4];
        alignas(16) float tNext[4], tDelta[4];
#if defined(__SSE2__)
        // Lane by lane the operations of the scalar form below; the clip runs from axis to
        // axis in the same order, an axis that does not move leaving it as it is.
        const __m128 s = _mm_load_ps(w.s), d = _mm_load_ps(w.d), inv = _mm_load_ps(w.inv);
        const __m128 lo = _mm_load_ps(gridMin), hi = _mm_load_ps(gridMax);
        const __m128 zero = _mm_setzero_ps();
        const __m128 stillLanes = _mm_cmpeq_ps(d, zero);
        const int still = _mm_movemask_ps(stillLanes) & 7;
        if (still & _mm_movemask_ps(_mm_or_ps(_mm_cmplt_ps(s, lo), _mm_cmpgt_ps(s, hi)))) return;
        const __m128 t0 = _mm_mul_ps(_mm_sub_ps(lo, s), inv), t1 = _mm_mul_ps(_mm_sub_ps(hi, s), inv);
        // std::max(a, b) is _mm_max_ss(b, a), and so for min
        const __m128 nearT = _mm_andnot_ps(stillLanes, _mm_min_ps(t1, t0));
        const __m128 farT = _mm_or_ps(_mm_and_ps(stillLanes, _mm_set1_ps(1.0f)),
                                      _mm_andnot_ps(stillLanes, _mm_max_ps(t1, t0)));
        __m128 enter = _mm_max_ss(nearT, zero);
        enter = _mm_max_ss(_mm_shuffle_ps(nearT, nearT, _MM_SHUFFLE(1, 1, 1, 1)), enter);
        enter = _mm_max_ss(_mm_shuffle_ps(nearT, nearT, _MM_SHUFFLE(2, 2, 2, 2)), enter);
        __m128 exit = _mm_min_ss(farT, _mm_set_ss(1.0f));
        exit = _mm_min_ss(_mm_shuffle_ps(farT, farT, _MM_SHUFFLE(1, 1, 1, 1)), exit);
        exit = _mm_min_ss(_mm_shuffle_ps(farT, farT, _MM_SHUFFLE(2, 2, 2, 2)), exit);
        const float tEnter = _mm_cvtss_f32(enter), tExit = _mm_cvtss_f32(exit);
        if (tEnter > tExit) return;
        if (++traceStamp == 0) {
            std::fill(tested.begin(), tested.end(), 0);
            traceStamp = 1;
        }
        const __m128 p = _mm_add_ps(s, _mm_mul_ps(d, _mm_set1_ps(tEnter)));
        const __m128 at = _mm_mul_ps(_mm_sub_ps(p, lo), _mm_set1_ps(inverseCellSize));
        // std::clamp(cell, 0, last): the last cell is never below 0
        __m128i cell4 = _mm_cvttps_epi32(at);
        cell4 = _mm_andnot_si128(_mm_cmplt_epi32(cell4, _mm_setzero_si128()), cell4);
        const __m128i last = _mm_load_si128(reinterpret_cast<const __m128i*>(lastCell));
        const __m128i over = _mm_cmpgt_epi32(cell4, last);
        cell4 = _mm_or_si128(_mm_and_si128(over, last), _mm_andnot_si128(over, cell4));
        const __m128 size = _mm_set1_ps(cellSize);
        const __m128 forward = _mm_cmpgt_ps(d, zero), back = _mm_cmplt_ps(d, zero);
        const __m128 moving = _mm_or_ps(forward, back), huge = _mm_set1_ps(kHuge);
        // the boundary ahead: cell + 1 going forward, cell going back
        const __m128 edge = _mm_cvtepi32_ps(_mm_sub_epi32(cell4, _mm_castps_si128(forward)));
        const __m128 next = _mm_mul_ps(_mm_sub_ps(_mm_add_ps(lo, _mm_mul_ps(edge, size)), s), inv);
        const __m128 delta = _mm_mul_ps(_mm_or_ps(_mm_and_ps(back, _mm_set1_ps(-cellSize)),
                                                  _mm_andnot_ps(back, size)), inv);
        _mm_store_si128(reinterpret_cast<__m128i*>(cell), cell4);
        _mm_store_si128(reinterpret_cast<__m128i*>(step),
                        _mm_sub_epi32(_mm_castps_si128(back), _mm_castps_si128(forward)));
        _mm_store_ps(tNext, _mm_or_ps(_mm_and_ps(moving, next), _mm_andnot_ps(moving, huge)));
        _mm_store_ps(tDelta, _mm_or_ps(_mm_and_ps(moving, delta), _mm_andnot_ps(moving, huge)));
#else
        float tEnter = 0.0f, tExit = 1.0f;
        for (int a = 0; a < 3; ++a) {
            float lo = gridMin[a], hi = gridMax[a];
            if (w.d[a] == 0.0f) {
                if (w.s[a] < lo || w.s[a] > hi) return;
                continue;
            }
            float t0 = (lo - w.s[a]) * w.inv[a], t1 = (hi - w.s[a]) * w.inv[a];
            tEnter = std::max(tEnter, std::min(t0, t1));
            tExit = std::min(tExit, std::max(t0, t1));
        }
        if (tEnter > tExit) return;
        if (++traceStamp == 0) {
            std::fill(tested.begin(), tested.end(), 0);
            traceStamp = 1;
        }
        for (int a = 0; a < 3; ++a) {
            float p = w.s[a] + w.d[a] * tEnter;
            cell[a] = std::clamp(static_cast<int>((p - gridMin[a]) * inverseCellSize), 0, cells[a] - 1);
            if (w.d[a] > 0.0f) {
                step[a] = 1;
                tNext[a] = (gridMin[a] + (cell[a] + 1) * cellSize - w.s[a]) * w.inv[a];
                tDelta[a] = cellSize * w.inv[a];
            } else if (w.d[a] < 0.0f) {
                step[a] = -1;
                tNext[a] = (gridMin[a] + cell[a] * cellSize - w.s[a]) * w.inv[a];
                tDelta[a] = -cellSize * w.inv[a];
            } else {
                step[a] = 0;
                tNext[a] = kHuge;
                tDelta[a] = kHuge;
            }
        }
#endif
        // The box tests call out: keep what the walk reads in locals.
        const uint32_t* const starts = cellStart.data();
        const uint32_t* const listed = cellBoxes.data();
        uint32_t* const stamps = tested.data();
        const Aabb* const all = boxes.data();
        const uint32_t stamp = traceStamp;
        Edict* const worldEntity = world;
        const size_t across = static_cast<size_t>(cells[0]), along = static_cast<size_t>(cells[1]);
        size_t c = (static_cast<size_t>(cell[2]) * along + cell[1]) * across + cell[0];
        // a step along each axis moves this far through the cells
        const std::ptrdiff_t stride[3] = {step[0], step[1] * static_cast<std::ptrdiff_t>(across),
                                          step[2] * static_cast<std::ptrdiff_t>(across * along)};
#if defined(__SSE2__)
        // A box apart from the line's bounds, widened far past what rounding in the exact test
        // reaches, is one that test misses: it is passed before the slab test. The bounds widen
        // by a millionth of the length and of the coordinates, and a millionth of a unit.
        const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        const __m128 lineMin = _mm_load_ps(w.bounds_mn), lineMax = _mm_load_ps(w.bounds_mx);
        const __m128 reach = _mm_mul_ps(
            _mm_add_ps(_mm_add_ps(_mm_and_ps(magnitude, d), _mm_max_ps(_mm_and_ps(magnitude, lineMin),
                                                                        _mm_and_ps(magnitude, lineMax))),
                       _mm_set1_ps(1.0f)),
            _mm_set1_ps(1.0f / 1048576.0f));
        const __m128 nearest = _mm_sub_ps(lineMin, reach), farthest = _mm_add_ps(lineMax, reach);
#endif
        for (;;) {
            for (const uint32_t *i = listed + starts[c], *e = listed + starts[c + 1]; i < e; ++i) {
                const uint32_t box = *i;
                if (stamps[box] == stamp) continue;
                stamps[box] = stamp;
#if defined(__SSE2__)
                const Aabb& b = all[box];
                if (_mm_movemask_ps(_mm_or_ps(_mm_cmpgt_ps(_mm_loadu_ps(b.mn), farthest),
                                              _mm_cmplt_ps(_mm_loadu_ps(b.mx), nearest))) & 7) {
                    continue;
                }
#endif
                st->Consider(w, all[box], worldEntity);
            }
            const bool yFirst = tNext[1] < tNext[0];
            const float nearXY = std::min(tNext[0], tNext[1]);
            const int axis = tNext[2] < nearXY ? 2 : (yFirst ? 1 : 0);
            float cellExit = tNext[axis];
            if (cellExit >= tExit || (st->hit && st->bestT <= cellExit)) return;
            cell[axis] += step[axis];
            if (cell[axis] < 0 || cell[axis] >= cells[axis]) return;
            c += stride[axis];
            tNext[axis] += tDelta[axis];
        }
    }

    // Whether a world box holds the point strictly inside. Every such box is listed in the
    // point's cell: the cell is found as the boxes' cells were, and rounding keeps the order
    // of values, so the cell of a point inside a box lies within the box's cells.
    bool WorldSolidAt(const float* p) const {
        if (cellStart.empty()) return false;
        size_t c = 0;
        for (int a = 2; a >= 0; --a) {
            if (!(p[a] == p[a])) return false;   // NaN is inside nothing
            const float at = std::floor((p[a] - gridMin[a]) / cellSize);
            const int i = at < 0.0f ? 0 : (at >= static_cast<float>(cells[a]) ? cells[a] - 1 : static_cast<int>(at));
            c = c * static_cast<size_t>(cells[a]) + static_cast<size_t>(i);
        }
        for (uint32_t i = cellStart[c], e = cellStart[c + 1]; i < e; ++i) {
            const Aabb& b = boxes[cellBoxes[i]];
            if (PointInside(p, b.mn, b.mx)) return true;
        }
        return false;
    }

    void Trace(const Vec3& start, const Vec3& end, const Vec3& mins, const Vec3& maxs, int flags,
               const Edict* skip, TraceResult* out) const;

    bool Skipped(const Edict* e, int flags, const Edict* skip, Kind kind) const {
        if (kind != kBlocker) return true;
        if (skip && (e == skip || e->v.owner == skip || e == skip->v.owner)) return true;
        if ((flags & kTraceIgnoreMonsters) && e->v.solid != kSolidBsp) return true;
        if ((flags & kTraceIgnoreGlass) && e->v.solid == kSolidBsp &&
            e->v.renderMode != kRenderNormal) {
            return true;
        }
        return false;
    }
};

Box HullBox(int hull) {
    switch (hull) {
        case kHullHuman: return Box{kPlayerMins, kPlayerMaxs};
        case kHullLarge: return Box{Vec3{-32, -32, -32}, Vec3{32, 32, 32}};
        case kHullHead: return Box{kDuckMins, kDuckMaxs};
        default: return Box{};
    }
}

Collision::Collision() : impl_(new Impl) {}
Collision::~Collision() { delete impl_; }

void Collision::Clear() {
    delete impl_;
    impl_ = new Impl;
}

void Collision::SetWorld(const std::vector<Box>& boxes, Edict* worldEntity) {
    impl_->world = worldEntity;
    impl_->boxes.clear();
    impl_->nodes.clear();
    impl_->wide.clear();
    impl_->blocks.clear();
    impl_->cellStart.clear();
    impl_->cellBoxes.clear();
    for (const Box& b : boxes) impl_->boxes.push_back(ToAabb(b));
    if (impl_->boxes.empty()) return;
    impl_->nodes.reserve(impl_->boxes.size() * 2);
    impl_->nodes.push_back(Node{});
    impl_->Build(0, 0, static_cast<int>(impl_->boxes.size()));
    impl_->wide.clear();
    impl_->blocks.clear();
    impl_->BuildWide(0);
    impl_->BuildGrid();
    const float planMin[2] = {impl_->gridMin[0], impl_->gridMin[1]};
    const float planMax[2] = {impl_->gridMax[0], impl_->gridMax[1]};
    impl_->blockers.SetPlan(planMin, planMax);
    impl_->bounds.SetPlan(planMin, planMax);
}

int Collision::AddBrushModel(const std::vector<Box>& relativeBoxes) {
    impl_->brushModels.push_back(relativeBoxes);
    return static_cast<int>(impl_->brushModels.size());
}

bool Collision::BrushModelBounds(const char* model, Box* bounds) const {
    int n = BrushModelNumber(model);
    if (n < 1 || n > static_cast<int>(impl_->brushModels.size())) return false;
    *bounds = BoundsOf(impl_->brushModels[n - 1]);
    return true;
}

Box BoundsOf(const std::vector<Box>& boxes) {
    if (boxes.empty()) return Box{};
    Box u = boxes[0];
    for (const Box& b : boxes) {
        for (int a = 0; a < 3; ++a) {
            u.min[a] = std::min(u.min[a], b.min[a]);
            u.max[a] = std::max(u.max[a], b.max[a]);
        }
    }
    return u;
}

void Collision::Link(Edict* e) {
    if (!e) return;
    if (e == impl_->world) return;
    const EntVars& v = e->v;
    if (e->free || (v.solid == kSolidNot && v.contents == kContentsNone)) {
        Unlink(e);
        return;
    }
    Impl::Entry entry;
    entry.e = e;
    entry.bounds = ToAabb(Box{v.absMin, v.absMax});
    entry.brush = false;
    entry.brushSolid = v.solid == kSolidBsp;
    if (v.contents == kContentsWater || v.contents == kContentsLadder) {
        entry.kind = Impl::kVolume;
    } else if (v.solid == kSolidBBox || v.solid == kSolidSlideBox || v.solid == kSolidBsp) {
        entry.kind = Impl::kBlocker;
    } else {
        entry.kind = Impl::kPassive;
    }
    int model = BrushModelNumber(v.model);
    if ((v.solid == kSolidBsp || entry.kind == Impl::kVolume) && model >= 1 &&
        model <= static_cast<int>(impl_->brushModels.size())) {
        entry.brush = true;
        for (const Box& b : impl_->brushModels[model - 1]) {
            entry.parts.push_back(ToAabb(Box{b.min + v.origin, b.max + v.origin}));
        }
        // The boxes decide; keep the bounds around them even if absMin/absMax lag behind.
        for (const Aabb& p : entry.parts) {
            for (int a = 0; a < 3; ++a) {
                entry.bounds.mn[a] = std::min(entry.bounds.mn[a], p.mn[a]);
                entry.bounds.mx[a] = std::max(entry.bounds.mx[a], p.mx[a]);
            }
        }
    }
    auto it = impl_->slots.find(e);
    size_t index;
    if (it != impl_->slots.end()) {
        index = it->second;
        entry.blocker = impl_->entries[index].blocker;
        impl_->entries[index] = std::move(entry);
    } else {
        index = impl_->entries.size();
        impl_->slots[e] = index;
        impl_->entries.push_back(std::move(entry));
    }
    impl_->PlaceBlocker(index);
    const Impl::Entry& placed = impl_->entries[index];
    if (index == impl_->bounds.Count()) {
        impl_->bounds.Add(index, placed.bounds.mn, placed.bounds.mx, Impl::GivesContents(placed));
    } else {
        impl_->bounds.Update(static_cast<uint32_t>(index), placed.bounds.mn, placed.bounds.mx,
                             Impl::GivesContents(placed));
    }
}

void Collision::Unlink(Edict* e) {
    auto it = impl_->slots.find(e);
    if (it == impl_->slots.end()) return;
    size_t slot = it->second;
    impl_->slots.erase(it);
    if (impl_->entries[slot].blocker >= 0) impl_->DropBlocker(impl_->entries[slot].blocker);
    impl_->bounds.Remove(static_cast<uint32_t>(slot));   // the last entry's bounds move here too
    if (slot + 1 != impl_->entries.size()) {
        impl_->entries[slot] = std::move(impl_->entries.back());
        impl_->bounds.SetEntry(static_cast<uint32_t>(slot), slot);
        impl_->slots[impl_->entries[slot].e] = slot;
        const int moved = impl_->entries[slot].blocker;
        if (moved >= 0) impl_->blockers.SetEntry(static_cast<uint32_t>(moved), slot);
    }
    impl_->entries.pop_back();
}

void Collision::Trace(const Vec3& start, const Vec3& end, const Vec3& mins, const Vec3& maxs,
                      int flags, const Edict* skip, TraceResult* out) const {
    impl_->Trace(start, end, mins, maxs, flags, skip, out);
}

// A copy of the trace for a box known to be empty, its setup worked out while compiling.
void Collision::TraceLine(const Vec3& start, const Vec3& end, int flags, const Edict* skip,
                          TraceResult* out) const {
    impl_->Trace(start, end, Vec3{}, Vec3{}, flags, skip, out);
}

__attribute__((always_inline)) inline void Collision::Impl::Trace(
    const Vec3& start, const Vec3& end, const Vec3& mins, const Vec3& maxs, int flags,
    const Edict* skip, TraceResult* out) const {
    Sweep w;
#if defined(__SSE2__)
    // Lane by lane the same operations as the loop below, so the same bits; std::min(a, b)
    // is _mm_min_ps(b, a).
    const __m128 from = LoadPoint(start), to = LoadPoint(end);
    const __m128 boxMin = _mm_set_ps(0.0f, mins.z, mins.y, mins.x);
    const __m128 boxMax = _mm_set_ps(0.0f, maxs.z, maxs.y, maxs.x);
    const __m128 zero = _mm_setzero_ps();
    const __m128 signBit = _mm_set1_ps(-0.0f);
    __m128 d = _mm_sub_ps(to, from);
    d = _mm_andnot_ps(_mm_cmplt_ps(_mm_andnot_ps(signBit, d), _mm_set1_ps(1e-20f)), d);
    const __m128 moving = _mm_cmpneq_ps(d, zero);
    const __m128 divisor = _mm_or_ps(_mm_and_ps(moving, d), _mm_andnot_ps(moving, _mm_set1_ps(1.0f / kHuge)));
    const __m128 lo = _mm_xor_ps(boxMax, signBit), hi = _mm_xor_ps(boxMin, signBit);
    const __m128 back = _mm_cmplt_ps(d, zero);
    _mm_store_ps(w.s, from);
    _mm_store_ps(w.d, d);
    _mm_store_ps(w.inv, _mm_div_ps(_mm_set1_ps(1.0f), divisor));
    _mm_store_ps(w.lo, lo);
    _mm_store_ps(w.hi, hi);
    _mm_store_ps(w.nearOffset, _mm_sub_ps(_mm_or_ps(_mm_and_ps(back, hi), _mm_andnot_ps(back, lo)), from));
    _mm_store_ps(w.farOffset, _mm_sub_ps(_mm_or_ps(_mm_and_ps(back, lo), _mm_andnot_ps(back, hi)), from));
    _mm_store_ps(w.bounds_mn, _mm_add_ps(_mm_min_ps(to, from), boxMin));
    _mm_store_ps(w.bounds_mx, _mm_add_ps(_mm_max_ps(to, from), boxMax));
    _mm_store_ps(reinterpret_cast<float*>(w.back), back);
    _mm_store_ps(w.faceSign, _mm_or_ps(_mm_and_ps(back, _mm_set1_ps(1.0f)),
                                       _mm_andnot_ps(back, _mm_set1_ps(-1.0f))));
    const bool line = _mm_movemask_ps(_mm_and_ps(_mm_cmpeq_ps(boxMin, zero), _mm_cmpeq_ps(boxMax, zero))) == 0xf;
#else
    const float from[3] = {start.x, start.y, start.z}, to[3] = {end.x, end.y, end.z};
    const float boxMin[3] = {mins.x, mins.y, mins.z}, boxMax[3] = {maxs.x, maxs.y, maxs.z};
    for (int a = 0; a < 3; ++a) {
        w.s[a] = from[a];
        w.d[a] = to[a] - from[a];
        // Tiny moves count as none, so that no product below can turn into infinity or NaN.
        if (std::fabs(w.d[a]) < 1e-20f) w.d[a] = 0.0f;
        w.inv[a] = 1.0f / (w.d[a] != 0.0f ? w.d[a] : 1.0f / kHuge);
        w.lo[a] = -boxMax[a];
        w.hi[a] = -boxMin[a];
        const bool back = w.d[a] < 0.0f;
        w.back[a] = back ? ~0u : 0u;
        w.faceSign[a] = back ? 1.0f : -1.0f;
        w.nearIndex[a] = a + (back ? 4 : 0);
        w.farIndex[a] = a + (back ? 0 : 4);
        w.nearOffset[a] = (back ? w.hi[a] : w.lo[a]) - w.s[a];
        w.farOffset[a] = (back ? w.lo[a] : w.hi[a]) - w.s[a];
        w.bounds_mn[a] = std::min(from[a], to[a]) + boxMin[a];
        w.bounds_mx[a] = std::max(from[a], to[a]) + boxMax[a];
    }
    const bool line = (boxMin[0] == 0.0f) & (boxMin[1] == 0.0f) & (boxMin[2] == 0.0f) &
                      (boxMax[0] == 0.0f) & (boxMax[1] == 0.0f) & (boxMax[2] == 0.0f);
#endif
    TraceState st;
    if (line) TraceGrid(w, &st);
    else TraceWorld(w, &st);
    // Inside the world from end to end: no blocker can change the answer.
    if (!st.allSolid) TraceBlockers(w, flags, skip, &st);

    *out = TraceResult{};
    out->startSolid = st.startSolid ? 1 : 0;
    if (st.allSolid) {
        out->allSolid = 1;
        out->fraction = 0.0f;
        out->endPos = start;
        out->hit = st.solidEntity;
        return;
    }
    out->inOpen = st.startSolid ? 0 : 1;
    if (!st.hit) {
        out->fraction = 1.0f;
        out->endPos = end;
        return;
    }
    float t = st.bestT;
    float along = std::fabs(w.d[st.axis]);
    if (along > 0.0f) t -= kSurfaceGap / along;
    if (t < 0.0f) t = 0.0f;
    out->fraction = t;
    out->endPos = start + (end - start) * t;
    Vec3 normal;
    normal[st.axis] = st.sign;
    out->planeNormal = normal;
    out->hit = st.hitEntity;
}

int Collision::PointContents(const Vec3& point) const {
    const float p[3] = {point.x, point.y, point.z};
    if (impl_->WorldSolidAt(p)) return kContentsSolid;
    int contents = kContentsEmpty;
    for (uint32_t index : impl_->bounds.Marked()) {
        const Impl::Entry& en = impl_->entries[index];
        if (en.kind == Impl::kBlocker && en.e->v.solid != kSolidBsp) continue;
        if (!PointInside(p, en.bounds.mn, en.bounds.mx)) continue;
        bool in = !en.brush;
        for (const Aabb& part : en.parts) {
            if (PointInside(p, part.mn, part.mx)) {
                in = true;
                break;
            }
        }
        if (!in) continue;
        if (en.kind == Impl::kBlocker) return kContentsSolid;
        contents = en.e->v.contents;
    }
    return contents;
}

void Collision::EntitiesInBox(const Vec3& min, const Vec3& max, std::vector<Edict*>* out) const {
    const float mn[4] = {min.x, min.y, min.z, 0.0f};
    const float mx[4] = {max.x, max.y, max.z, 0.0f};
    impl_->bounds.ForEachOverlapping(mn, mx, false,
                                     [&](uint32_t place) { out->push_back(impl_->entries[place].e); });
}

Edict* Collision::TouchingVolume(const Vec3& min, const Vec3& max, int contents) const {
    const float mn[3] = {min.x, min.y, min.z};
    const float mx[3] = {max.x, max.y, max.z};
    for (uint32_t index : impl_->bounds.Marked()) {
        const Impl::Entry& en = impl_->entries[index];
        if (en.kind != Impl::kVolume || en.e->v.contents != contents) continue;
        if (!OverlapsStrictly(mn, mx, en.bounds.mn, en.bounds.mx)) continue;
        if (!en.brush) return en.e;
        for (const Aabb& part : en.parts) {
            if (OverlapsStrictly(mn, mx, part.mn, part.mx)) return en.e;
        }
    }
    return nullptr;
}

}  // namespace trevik::engine

namespace trevik::engine {
Edict* Collision::WorldEntity() const { return impl_->world; }
}  // namespace trevik::engine
