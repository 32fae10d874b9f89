#include "bot/nav_grid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>

#include "level/door.h"
#include "level/door_mechanism.h"
#include "platform/engine.h"

namespace momsim::bot {

namespace {

// A floor's top lies at the ground; anything whose bottom is above her head lets her pass.
constexpr float kGroundTolerance = 0.05f;
constexpr float kStepHeight = 0.15f;

// What the doors above an object say: the nearest door, else the nearest door mechanism.
struct DoorsAbove {
    const Door* door = nullptr;
    const DoorMechanism* mechanism = nullptr;
    bool any() const { return door || mechanism; }
    bool closed() const { return door ? !door->IsOpen() : mechanism && !mechanism->isDoorOpen; }
};

}  // namespace

void NavGrid::Reset(float x0, float z0, float x1, float z1) {
    built_ = false;
    floorsKept_ = false;
    x0_ = x0;
    z0_ = z0;
    w_ = std::max(1, static_cast<int>(std::ceil((x1 - x0) / kCell)));
    d_ = std::max(1, static_cast<int>(std::ceil((z1 - z0) / kCell)));
    cells_.assign(static_cast<size_t>(w_ + 2) * static_cast<size_t>(d_ + 2), 0);
}

void NavGrid::Build(Engine& engine, const GameObject* walker, float radius, bool throughDoors) {
    std::vector<Bounds>& floors = floors_;
    std::vector<Bounds>& solids = solids_;
    floors.swap(lastFloors_);
    solids.swap(lastSolids_);
    floors.clear();
    solids.clear();
    // Down from each root, so what the doors above say is carried along rather than asked
    // again for every object; an inactive object hides everything under it.
    std::vector<std::pair<const GameObject*, DoorsAbove>> todo;
    for (GameObject* root : engine.AllObjects())
        if (!root->parent()) todo.push_back({root, {}});
    std::vector<const Collider*> boxes;
    while (!todo.empty()) {
        auto [g, doors] = todo.back();
        todo.pop_back();
        // The parents were active, so its own switch says it all.
        if (g == walker || g->destroying() || !g->activeSelf()) continue;
        const Door* door = nullptr;
        const DoorMechanism* mechanism = nullptr;
        const size_t first = boxes.size();
        for (const auto& c : g->components()) {
            const Component& component = *c;
            if (IsExactly<Collider>(component)) {
                const auto* col = static_cast<const Collider*>(c.get());
                if (!col->isTrigger && col->shape == ColliderShape::Box) boxes.push_back(col);
            } else if (IsExactly<Door>(component)) {
                if (!door) door = static_cast<const Door*>(c.get());
            } else if (IsExactly<DoorMechanism>(component)) {
                if (!mechanism) mechanism = static_cast<const DoorMechanism*>(c.get());
            }
        }
        // The nearest counts.
        if (door) doors.door = door;
        if (mechanism) doors.mechanism = mechanism;
        for (const auto& child : g->children())
            if (child) todo.push_back({child.get(), doors});
        // A closed door swings or slides away when she walks up.
        if (throughDoors ? doors.any() : doors.closed()) {
            boxes.resize(first);
            continue;
        }
        for (size_t k = first; k < boxes.size(); ++k) {
            if (!boxes[k]->live()) continue;
            const Bounds b = boxes[k]->bounds();
            if (std::fabs(b.max.y) <= kGroundTolerance)
                floors.push_back(b);
            else if (b.max.y > kStepHeight && b.min.y < kBodyHeight)
                solids.push_back(b);
        }
        boxes.resize(first);
    }
    // The same boxes as last time make the same grid.
    auto same = [](const std::vector<Bounds>& a, const std::vector<Bounds>& b) {
        return a.size() == b.size() &&
               (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Bounds)) == 0);
    };
    if (built_ && radius == radius_ && same(floors, lastFloors_) && same(solids, lastSolids_))
        return;
    radius_ = radius;
    if (floors.empty()) {
        Reset(0, 0, kCell, kCell);
        floorsKept_ = false;
        built_ = true;
        return;
    }
    // Doors swing far more often than floors change: the floors alone are kept to start from.
    if (floorsKept_ && same(floors, lastFloors_)) {
        cells_ = floorCells_;
    } else {
        Bounds all = floors.front();
        for (const Bounds& f : floors) {
            all.min = {std::min(all.min.x, f.min.x), 0, std::min(all.min.z, f.min.z)};
            all.max = {std::max(all.max.x, f.max.x), 0, std::max(all.max.z, f.max.z)};
        }
        Reset(all.min.x, all.min.z, all.max.x, all.max.z);
        for (const Bounds& f : floors)
            AddFloor(f);
        floorCells_ = cells_;
    }
    floorsKept_ = true;
    for (const Bounds& s : solids)
        Block(s);
    built_ = true;
}

namespace {

// The first and last of [lo, hi] whose centre passes `inside`; centres grow with the index, so
// the ones that pass lie in one run. first > last when none does.
template <class Inside>
void Run(int lo, int hi, Inside inside, int& first, int& last) {
    first = lo;
    while (first <= hi && !inside(first))
        ++first;
    last = hi;
    while (last >= first && !inside(last))
        --last;
}

}  // namespace

void NavGrid::AddFloor(const Bounds& top) {
    built_ = false;
    floorsKept_ = false;
    const int i0 = std::max(0, static_cast<int>(std::floor((top.min.x - x0_) / kCell)));
    const int i1 = std::min(w_ - 1, static_cast<int>(std::floor((top.max.x - x0_) / kCell)));
    const int j0 = std::max(0, static_cast<int>(std::floor((top.min.z - z0_) / kCell)));
    const int j1 = std::min(d_ - 1, static_cast<int>(std::floor((top.max.z - z0_) / kCell)));
    int ia, ib, ja, jb;
    Run(
        i0, i1,
        [&](int i) {
            const float x = Center(i, 0).x;
            return x >= top.min.x && x <= top.max.x;
        },
        ia, ib);
    Run(
        j0, j1,
        [&](int j) {
            const float z = Center(0, j).z;
            return z >= top.min.z && z <= top.max.z;
        },
        ja, jb);
    Mark(ia, ib, ja, jb, kFloor);
}

void NavGrid::Block(const Bounds& box) {
    built_ = false;
    const int i0 = std::max(0, static_cast<int>(std::floor((box.min.x - radius_ - x0_) / kCell)));
    const int i1 =
        std::min(w_ - 1, static_cast<int>(std::floor((box.max.x + radius_ - x0_) / kCell)));
    const int j0 = std::max(0, static_cast<int>(std::floor((box.min.z - radius_ - z0_) / kCell)));
    const int j1 =
        std::min(d_ - 1, static_cast<int>(std::floor((box.max.z + radius_ - z0_) / kCell)));
    int ia, ib, ja, jb;
    Run(
        i0, i1,
        [&](int i) {
            const float x = Center(i, 0).x;
            return x > box.min.x - radius_ && x < box.max.x + radius_;
        },
        ia, ib);
    Run(
        j0, j1,
        [&](int j) {
            const float z = Center(0, j).z;
            return z > box.min.z - radius_ && z < box.max.z + radius_;
        },
        ja, jb);
    // Blocked is for good, whatever else the cell was: the row is written over.
    for (int j = ja; j <= jb && ia <= ib; ++j)
        std::memset(cells_.data() + Index(ia, j), kBlocked | kFloor,
                    static_cast<size_t>(ib - ia + 1));
}

void NavGrid::Mark(int i0, int i1, int j0, int j1, uint8_t bit) {
    // Eight cells at a time: grids are rebuilt often and cover whole floors.
    constexpr uint64_t kEvery = 0x0101010101010101ull;
    const uint64_t bits = kEvery * bit;
    const auto n = static_cast<size_t>(i1 - i0 + 1);
    for (int j = j0; j <= j1 && i0 <= i1; ++j) {
        uint8_t* row = cells_.data() + Index(i0, j);
        size_t k = 0;
        for (; k + 8 <= n; k += 8) {
            uint64_t word;
            std::memcpy(&word, row + k, sizeof word);
            word |= bits;
            std::memcpy(row + k, &word, sizeof word);
        }
        for (; k < n; ++k)
            row[k] |= bit;
    }
}

bool NavGrid::CellOf(const Vector3& p, int& i, int& j) const {
    i = static_cast<int>(std::floor((p.x - x0_) / kCell));
    j = static_cast<int>(std::floor((p.z - z0_) / kCell));
    return i >= 0 && j >= 0 && i < w_ && j < d_;
}

Vector3 NavGrid::Center(int i, int j) const {
    return {x0_ + (static_cast<float>(i) + 0.5f) * kCell, 0,
            z0_ + (static_cast<float>(j) + 0.5f) * kCell};
}

bool NavGrid::Walkable(const Vector3& p) const {
    int i, j;
    return CellOf(p, i, j) && Free(i, j);
}

bool NavGrid::Clear(const Vector3& a, const Vector3& b) const {
    const Vector3 d = b - a;
    const float len = std::sqrt(d.x * d.x + d.z * d.z);
    const int steps = std::max(1, static_cast<int>(std::ceil(len / (kCell * 0.5f))));
    for (int s = 0; s <= steps; ++s) {
        const float t = static_cast<float>(s) / static_cast<float>(steps);
        if (!Walkable(a + d * t)) return false;
    }
    return true;
}

std::vector<Vector3> NavGrid::Route(const Vector3& from, const Bounds& goal, int budget) const {
    if (w_ == 0) return {};
    // The cells whose centre lies inside the goal, as a run on each axis.
    int gi0, gi1, gj0, gj1;
    Run(
        0, w_ - 1,
        [&](int i) {
            const float x = Center(i, 0).x;
            return x >= goal.min.x && x <= goal.max.x;
        },
        gi0, gi1);
    Run(
        0, d_ - 1,
        [&](int j) {
            const float z = Center(0, j).z;
            return z >= goal.min.z && z <= goal.max.z;
        },
        gj0, gj1);
    if (gi0 > gi1 || gj0 > gj1) return {};
    // Where she stands may touch furniture (a spawn point by the bed): start from the nearest
    // free cell within a step or two.
    int si, sj;
    CellOf(from, si, sj);
    int bestI = -1, bestJ = -1;
    int bestD = std::numeric_limits<int>::max();
    constexpr int kReach = 4;
    for (int dj = -kReach; dj <= kReach; ++dj)
        for (int di = -kReach; di <= kReach; ++di)
            if (Free(si + di, sj + dj) && di * di + dj * dj < bestD)
                bestD = di * di + dj * dj, bestI = si + di, bestJ = sj + dj;
    if (bestI < 0) return {};
    // Steps cost 10 straight and 14 across; the estimate is the same walk to the goal's nearest
    // cell with nothing in the way, so it never says more than the walk takes.
    constexpr uint32_t kStraight = 10, kAcross = 14;
    auto walk = [&](int dx, int dz) {
        dx = std::abs(dx), dz = std::abs(dz);
        const int lo = std::min(dx, dz), hi = std::max(dx, dz);
        return static_cast<uint32_t>(hi - lo) * kStraight + static_cast<uint32_t>(lo) * kAcross;
    };
    auto estimate = [&](int i, int j) {
        return walk(std::max({gi0 - i, i - gi1, 0}), std::max({gj0 - j, j - gj1, 0}));
    };
    auto inGoal = [&](int i, int j) { return i >= gi0 && i <= gi1 && j >= gj0 && j <= gj1; };
    const size_t n = cells_.size();
    if (seen_.size() != n || ++search_ == 0) {
        seen_.assign(n, {});
        came_.resize(n);
        search_ = 1;
    }
    const int stride = Stride();
    Seen* seen = seen_.data();
    int* came = came_.data();
    const uint32_t search = search_;
    const int start = Index(bestI, bestJ);
    seen[start] = {search, 0};
    came[start] = -1;
    constexpr int kBudgetStart = 2000;
    // Counted in cells looked at, which the jumps below look at several times over: the
    // budget in cells taken is given that many times.
    constexpr long long kLooksPerCell = 8;
    long long left = budget > 0
                         ? kLooksPerCell * (kBudgetStart + static_cast<long long>(budget) *
                                                               (estimate(bestI, bestJ) / kStraight))
                         : std::numeric_limits<long long>::max();
    // Jump points: a search on the eight ways skips along straight and across lines until
    // something could make a turn there worth it (a wall ending beside the line, or the goal),
    // and queues only those cells. The cost is that of taking every cell; fewer are queued.
    // A step across needs both cells beside it free: no cutting corners.
    auto across = [&](int at, int di, int dj) { return Open(at + di) && Open(at + dj * stride); };
    // Along a straight line from `at` (already one step on): the first cell worth stopping at.
    auto straight = [&](int at, int i, int j, int di, int dj) {
        const int step = di + dj * stride;
        // How many steps on the goal is, when the line meets it.
        const int along = di ? i : j, dir = di ? di : dj;
        const int lo = di ? gi0 : gj0, hi = di ? gi1 : gj1;
        const bool meets = di ? j >= gj0 && j <= gj1 : i >= gi0 && i <= gi1;
        int goalAt = -1;
        if (meets) {
            if (along >= lo && along <= hi)
                goalAt = 0;
            else if (dir > 0 ? along < lo : along > hi)
                goalAt = dir > 0 ? lo - along : along - hi;
        }
        // A free cell beside her that the cell behind could not reach across: the two sides
        // of the cell behind are carried along.
        const int side = di ? stride : 1;
        bool leftBehind = Open(at - step + side), rightBehind = Open(at - step - side);
        for (int k = 0;; ++k, at += step) {
            if (!Open(at)) {
                left -= k;
                return -1;
            }
            const bool l = Open(at + side), r = Open(at - side);
            if (k == goalAt || (l && !leftBehind) || (r && !rightBehind)) {
                left -= k;
                return at;
            }
            leftBehind = l, rightBehind = r;
        }
    };
    auto diagonal = [&](int at, int i, int j, int di, int dj) {
        for (;;) {
            if (!Open(at) || --left < 0) return -1;
            if (inGoal(i, j)) return at;
            if (straight(at + di, i + di, j, di, 0) >= 0 ||
                straight(at + dj * stride, i, j + dj, 0, dj) >= 0)
                return at;
            if (left < 0 || !across(at, di, dj)) return -1;
            at += di + dj * stride, i += di, j += dj;
        }
    };
    std::vector<Queued>& queue = queue_;
    queue.clear();
    queue.push_back({estimate(bestI, bestJ), 0, start});
    int end = -1;
    while (!queue.empty() && left >= 0) {
        std::pop_heap(queue.begin(), queue.end());
        const Queued node = queue.back();
        queue.pop_back();
        const int at = node.at;
        if (node.cost != seen[at].cost) continue;  // reached cheaper since
        const int i = at % stride - 1, j = at / stride - 1;
        if (inGoal(i, j)) {
            end = at;
            break;
        }
        // The ways worth looking along, given the way she came in.
        int ways[8][2];
        int count = 0;
        auto add = [&](int di, int dj) {
            if (di && dj ? across(at, di, dj) && Open(at + di + dj * stride)
                         : Open(at + di + dj * stride))
                ways[count][0] = di, ways[count][1] = dj, ++count;
        };
        if (came[at] < 0) {
            for (int dj = -1; dj <= 1; ++dj)
                for (int di = -1; di <= 1; ++di)
                    if (di || dj) add(di, dj);
        } else {
            const int pi = came[at] % stride - 1, pj = came[at] / stride - 1;
            const int di = (i > pi) - (i < pi), dj = (j > pj) - (j < pj);
            if (di && dj) {
                add(di, 0), add(0, dj), add(di, dj);
            } else if (di) {
                add(di, 0), add(0, 1), add(0, -1), add(di, 1), add(di, -1);
            } else {
                add(0, dj), add(1, 0), add(-1, 0), add(1, dj), add(-1, dj);
            }
        }
        for (int k = 0; k < count; ++k) {
            const int di = ways[k][0], dj = ways[k][1];
            const int first = at + di + dj * stride;
            const int next = di && dj ? diagonal(first, i + di, j + dj, di, dj)
                                      : straight(first, i + di, j + dj, di, dj);
            if (next < 0) continue;
            const int ni = next % stride - 1, nj = next / stride - 1;
            const uint32_t c = node.cost + walk(ni - i, nj - j);
            Seen& there = seen[next];
            if (there.stamp == search && there.cost <= c) continue;
            there = {search, c};
            came[next] = at;
            queue.push_back({c + estimate(ni, nj), c, next});
            std::push_heap(queue.begin(), queue.end());
        }
    }
    if (end < 0) return {};
    std::vector<Vector3>& cells = way_;
    cells.clear();
    // Every cell between two jump points, on the straight or across line that joins them.
    for (int at = end; at >= 0; at = came[at]) {
        const int from = came[at];
        if (from < 0) {
            cells.push_back(CenterAt(at));
            break;
        }
        const int i = at % stride - 1, j = at / stride - 1;
        const int fi = from % stride - 1, fj = from / stride - 1;
        const int di = (fi > i) - (fi < i), dj = (fj > j) - (fj < j);
        for (int ci = i, cj = j; ci != fi || cj != fj; ci += di, cj += dj)
            cells.push_back(Center(ci, cj));
    }
    std::reverse(cells.begin(), cells.end());
    // Straighten: from each corner, go to a far cell in plain sight, found by strides that
    // double while the way stays clear and then halve.
    std::vector<Vector3> route;
    const size_t count = cells.size();
    size_t k = 0;
    while (k + 1 < count) {
        size_t far = k + 1, stride = 1;
        while (far + stride < count && Clear(cells[k], cells[far + stride])) {
            far += stride;
            stride *= 2;
        }
        while (stride > 1) {
            stride /= 2;
            if (far + stride < count && Clear(cells[k], cells[far + stride])) far += stride;
        }
        route.push_back(cells[far]);
        k = far;
    }
    if (route.empty()) route.push_back(cells.back());
    return route;
}

}  // namespace momsim::bot
