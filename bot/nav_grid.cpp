#include "bot/nav_grid.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <tuple>
#include <utility>

#include "level/door.h"
#include "level/door_mechanism.h"
#include "platform/check.h"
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

// The door and the door mechanism on the object itself, if any (the first of each). Asked of
// every box at every build: kept inline.
[[gnu::always_inline]] inline DoorsAbove DoorsOf(const GameObject& g) {
    DoorsAbove own;
    for (const auto& c : g.components()) {
        if (!own.door) own.door = Exactly<Door>(c);
        if (!own.mechanism) own.mechanism = Exactly<DoorMechanism>(c);
    }
    return own;
}

// A box on the ground is floor; one between a step and her head stands in the way.
enum class BoxKind { kFloor, kSolid, kNeither };
BoxKind KindOf(const Bounds& b) {
    if (std::fabs(b.max.y) <= kGroundTolerance) return BoxKind::kFloor;
    if (b.max.y > kStepHeight && b.min.y < NavGrid::kBodyHeight) return BoxKind::kSolid;
    return BoxKind::kNeither;
}

void FileBox(const Bounds& b, std::vector<Bounds>& floors, std::vector<Bounds>& solids) {
    if (const BoxKind kind = KindOf(b); kind != BoxKind::kNeither)
        (kind == BoxKind::kFloor ? floors : solids).push_back(b);
}

// std::floor to an int, for values an int holds, without the library's care for the rest: a
// straight walk is checked point by point with it.
int FloorToInt(float v) {
    const int t = static_cast<int>(v);
    return t - (v < static_cast<float>(t));
}

// Any fixed order will do: lists of boxes are compared as sets.
bool Before(const Bounds& a, const Bounds& b) {
    return std::tie(a.min.x, a.min.z, a.max.x, a.max.z, a.min.y, a.max.y) <
           std::tie(b.min.x, b.min.z, b.max.x, b.max.z, b.min.y, b.max.y);
}

bool Same(const std::vector<Bounds>& a, const std::vector<Bounds>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Bounds)) == 0);
}

}  // namespace

void NavGrid::Reset(float x0, float z0, float x1, float z1) {
    built_ = false;
    x0_ = x0;
    z0_ = z0;
    w_ = std::max(1, static_cast<int>(std::ceil((x1 - x0) / kCell)));
    d_ = std::max(1, static_cast<int>(std::ceil((z1 - z0) / kCell)));
    const size_t n = static_cast<size_t>(w_ + 2) * static_cast<size_t>(d_ + 2);
    cells_.assign(n, 0);
    covers_.assign(n, 0);
    bitsStale_ = true;
}

// Down from each root, the doors above carried along; an inactive object hides everything
// under it. The plain way to find what `Build` finds, for debug builds to check it against.
void NavGrid::CollectByWalk(Engine& engine, const GameObject* walker, bool throughDoors,
                            std::vector<Bounds>& floors, std::vector<Bounds>& solids) {
    std::vector<std::pair<const GameObject*, DoorsAbove>> todo;
    for (GameObject* root : engine.AllObjects())
        if (!root->parent()) todo.push_back({root, {}});
    while (!todo.empty()) {
        auto [g, doors] = todo.back();
        todo.pop_back();
        if (g == walker || g->destroying() || !g->activeSelf()) continue;
        const DoorsAbove own = DoorsOf(*g);
        if (own.door) doors.door = own.door;
        if (own.mechanism) doors.mechanism = own.mechanism;
        for (const auto& child : g->children())
            if (child) todo.push_back({child.get(), doors});
        if (throughDoors ? doors.any() : doors.closed()) continue;
        for (const auto& c : g->components())
            if (const Collider* col = Exactly<Collider>(c)) {
                if (!col->isTrigger && col->shape == ColliderShape::Box && col->live())
                    FileBox(col->bounds(), floors, solids);
            }
    }
}

void NavGrid::Build(Engine& engine, const GameObject* walker, float radius, bool throughDoors) {
    rawFloors_.swap(lastRawFloors_);
    rawSolids_.swap(lastRawSolids_);
    // Every live solid box, with the bounds the physics world has just brought up to date.
    constexpr float kFar = std::numeric_limits<float>::infinity();
    engine.physics().SolidColliders({{-kFar, -kFar, -kFar}, {kFar, kFar, kFar}}, solids_);
    // What the parents of the last box said: boxes come in runs under the same parent.
    const GameObject* lastParent = nullptr;
    DoorsAbove parentDoors;
    bool parentCarried = false;
    // Room for every box in either list, so filing one only writes it.
    const size_t most = solids_.found().size();
    rawFloors_.resize(most);
    rawSolids_.resize(most);
    size_t floors = 0, solids = 0;
    for (const Collider* c : solids_.found()) {
        // Up from the box: what she carries is under her; the nearest door and mechanism say.
        const GameObject& g = c->gameObject();
        const GameObject* parent = g.parent();
        if (parent != lastParent) {
            lastParent = parent;
            parentDoors = {};
            parentCarried = false;
            for (const GameObject* up = parent; up && !parentCarried; up = up->parent()) {
                parentCarried = up == walker;
                const DoorsAbove own = DoorsOf(*up);
                if (!parentDoors.door) parentDoors.door = own.door;
                if (!parentDoors.mechanism) parentDoors.mechanism = own.mechanism;
            }
        }
        const bool carried = &g == walker || parentCarried;
        DoorsAbove doors = DoorsOf(g);
        if (!doors.door) doors.door = parentDoors.door;
        if (!doors.mechanism) doors.mechanism = parentDoors.mechanism;
        // A closed door swings or slides away when she walks up.
        if (carried || (throughDoors ? doors.any() : doors.closed())) continue;
        const Bounds& b = c->filedBounds();
        if (const BoxKind kind = KindOf(b); kind == BoxKind::kFloor)
            rawFloors_[floors++] = b;
        else if (kind == BoxKind::kSolid)
            rawSolids_[solids++] = b;
    }
    rawFloors_.resize(floors);
    rawSolids_.resize(solids);
#ifndef NDEBUG
    {
        std::vector<Bounds> floors, solids, quickFloors = rawFloors_, quickSolids = rawSolids_;
        CollectByWalk(engine, walker, throughDoors, floors, solids);
        for (auto* list : {&floors, &solids, &quickFloors, &quickSolids})
            std::sort(list->begin(), list->end(), Before);
        MOMSIM_CHECK(floors == quickFloors && solids == quickSolids,
                     "the physics world's boxes disagree with the objects'");
    }
#endif
    // Floors in another order are the same floors (rarely the case: they do not come and go).
    auto sameSet = [](const std::vector<Bounds>& a, const std::vector<Bounds>& b) {
        if (Same(a, b)) return true;
        if (a.size() != b.size()) return false;
        std::vector<Bounds> x = a, y = b;
        std::sort(x.begin(), x.end(), Before);
        std::sort(y.begin(), y.end(), Before);
        return Same(x, y);
    };
    if (!built_ || radius != radius_ || !sameSet(rawFloors_, lastRawFloors_)) {
        radius_ = radius;
        Rebuild();
        return;
    }
    Update();
#ifndef NDEBUG
    NavGrid fresh;
    fresh.radius_ = radius_;
    fresh.rawFloors_ = rawFloors_;
    fresh.rawSolids_ = rawSolids_;
    fresh.Rebuild();
    MOMSIM_CHECK(fresh.cells_ == cells_, "the grid put together box by box differs from a new one");
#endif
}

void NavGrid::Rebuild() {
    if (rawFloors_.empty()) {
        Reset(0, 0, kCell, kCell);
    } else {
        Bounds all = rawFloors_.front();
        for (const Bounds& f : rawFloors_) {
            all.min = {std::min(all.min.x, f.min.x), 0, std::min(all.min.z, f.min.z)};
            all.max = {std::max(all.max.x, f.max.x), 0, std::max(all.max.z, f.max.z)};
        }
        Reset(all.min.x, all.min.z, all.max.x, all.max.z);
        for (const Bounds& f : rawFloors_)
            AddFloor(f);
        for (const Bounds& s : rawSolids_)
            Cover(s, +1);
    }
    built_ = true;
}

void NavGrid::Update() {
    // The same floors: only the boxes that came, went or moved (a door leaf, an item picked up,
    // a car) are taken off or put down. The physics world mostly gives them in the same order,
    // with a box now and then taken out or put in elsewhere (a door leaf that opens, a box that
    // moved on): the lists are walked side by side, stepping over a box that only one of them
    // has next, and what is left over is matched up by sorting, so a box that only changed
    // place in the list is left as it is.
    const std::vector<Bounds>& was = lastRawSolids_;
    const std::vector<Bounds>& is = rawSolids_;
    auto same = [](const Bounds& a, const Bounds& b) {
        return std::memcmp(&a, &b, sizeof(Bounds)) == 0;
    };
    std::vector<Bounds>& gone = sortedOld_;
    std::vector<Bounds>& come = sortedNew_;
    gone.clear();
    come.clear();
    size_t i = 0, j = 0;
    while (i < was.size() && j < is.size()) {
        if (same(was[i], is[j])) {
            ++i, ++j;
        } else if (j + 1 < is.size() && same(was[i], is[j + 1])) {
            come.push_back(is[j++]);
        } else if (i + 1 < was.size() && same(was[i + 1], is[j])) {
            gone.push_back(was[i++]);
        } else {
            gone.push_back(was[i++]);
            come.push_back(is[j++]);
        }
    }
    gone.insert(gone.end(), was.begin() + static_cast<std::ptrdiff_t>(i), was.end());
    come.insert(come.end(), is.begin() + static_cast<std::ptrdiff_t>(j), is.end());
    std::sort(gone.begin(), gone.end(), Before);
    std::sort(come.begin(), come.end(), Before);
    auto old = gone.cbegin(), now = come.cbegin();
    while (old != gone.cend() || now != come.cend()) {
        if (now == come.cend() || (old != gone.cend() && Before(*old, *now))) {
            Cover(*old++, -1);
        } else if (old == gone.cend() || Before(*now, *old)) {
            Cover(*now++, +1);
        } else {
            ++old, ++now;
        }
    }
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
    Cover(box, +1);
}

void NavGrid::Cover(const Bounds& box, int count) {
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
    // A cell is blocked while any box stands on it; its bits change only when it opens or shuts.
    const bool keepBits = !bitsStale_;
    for (int j = ja; j <= jb; ++j) {
        uint8_t* cell = cells_.data() + Index(0, j);
        uint16_t* cover = covers_.data() + Index(0, j);
        if (!keepBits) {
            // No bits to keep up yet (a grid being made): a plain pass, many cells at a time.
            for (int i = ia; i <= ib; ++i) {
                cover[i] = static_cast<uint16_t>(cover[i] + count);
                cell[i] = static_cast<uint8_t>((cell[i] & kFloor) | (cover[i] ? kBlocked : 0));
            }
            continue;
        }
        for (int i = ia; i <= ib; ++i) {
            const bool wasOpen = cell[i] == kFloor;
            cover[i] = static_cast<uint16_t>(cover[i] + count);
            cell[i] = static_cast<uint8_t>((cell[i] & kFloor) | (cover[i] ? kBlocked : 0));
            if (keepBits && (cell[i] == kFloor) != wasOpen) SetBit(j + 1, i + 1, !wasOpen);
        }
    }
}

void NavGrid::Mark(int i0, int i1, int j0, int j1, uint8_t bit) {
    bitsStale_ = true;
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

void NavGrid::SetBit(int r, int c, bool open) const {
    auto put = [open](uint64_t& word, int bit) {
        const uint64_t mask = uint64_t{1} << bit;
        word = open ? word | mask : word & ~mask;
    };
    put(rowBits_[Row(r) + static_cast<size_t>(c >> 6)], c & 63);
    put(colBits_[Col(c) + static_cast<size_t>(r >> 6)], r & 63);
}

namespace {

// Bit j of word i swaps with bit i of word j.
void Transpose(uint64_t (&a)[64]) {
    uint64_t m = 0x00000000FFFFFFFFull;
    for (int j = 32; j != 0; j >>= 1, m ^= m << j)
        for (int k = 0; k < 64; k = (k + j + 1) & ~j) {
            const uint64_t t = ((a[k] >> j) ^ a[k + j]) & m;
            a[k] ^= t << j;
            a[k + j] ^= t;
        }
}

}  // namespace

void NavGrid::MakeBits() const {
    const int rows = d_ + 2, cols = Stride();
    rowWords_ = (cols + 63) / 64;
    colWords_ = (rows + 63) / 64;
    rowBits_.assign(static_cast<size_t>(rows * rowWords_), 0);
    colBits_.assign(static_cast<size_t>(cols * colWords_), 0);
    // Rows eight cells at a time: a cell is free when it is floor (bit 0) and not blocked (bit
    // 1); the eight flags, one a byte, are gathered into a byte by one multiplication.
    constexpr uint64_t kEvery = 0x0101010101010101ull, kGather = 0x0102040810204080ull;
    for (int r = 0; r < rows; ++r) {
        const uint8_t* row = cells_.data() + static_cast<size_t>(r) * static_cast<size_t>(cols);
        uint64_t* bits = &rowBits_[Row(r)];
        int c = 0;
        for (; c + 8 <= cols; c += 8) {
            uint64_t x;
            std::memcpy(&x, row + c, sizeof x);
            const uint64_t open = x & ~(x >> 1) & kEvery;
            bits[c >> 6] |= ((open * kGather) >> 56) << (c & 63);
        }
        for (; c < cols; ++c)
            if (row[c] == kFloor) bits[c >> 6] |= uint64_t{1} << (c & 63);
    }
    // Columns from the rows, a square of 64 by 64 cells at a time.
    uint64_t square[64];
    for (int v = 0; v < colWords_; ++v)
        for (int w = 0; w < rowWords_; ++w) {
            for (int k = 0; k < 64; ++k) {
                const int r = 64 * v + k;
                square[k] = r < rows ? rowBits_[Row(r) + static_cast<size_t>(w)] : 0;
            }
            Transpose(square);
            for (int m = 0; m < 64 && 64 * w + m < cols; ++m)
                colBits_[Col(64 * w + m) + static_cast<size_t>(v)] = square[m];
        }
    bitsStale_ = false;
}

int NavGrid::Scan(const uint64_t* line, const uint64_t* a, const uint64_t* b, int words, int pos,
                  int dir) {
    // A cell beside the line stops it where it is free and the one before it on its side is
    // not: each side is compared with itself moved one cell back along the way. The ring of
    // shut cells ends every scan inside the line.
    auto stops = [&](int w, uint64_t behindA, uint64_t behindB) {
        return ~line[w] | (a[w] & ~behindA) | (b[w] & ~behindB);
    };
    int w = pos >> 6;
    const int bit = pos & 63;
    if (dir > 0) {
        for (uint64_t mask = ~uint64_t{0} << bit;; ++w, mask = ~uint64_t{0}) {
            const uint64_t inA = w > 0 ? a[w - 1] >> 63 : 0, inB = w > 0 ? b[w - 1] >> 63 : 0;
            const uint64_t found = stops(w, a[w] << 1 | inA, b[w] << 1 | inB) & mask;
            if (found) return w * 64 + std::countr_zero(found);
        }
    }
    for (uint64_t mask = bit == 63 ? ~uint64_t{0} : (uint64_t{1} << (bit + 1)) - 1;;
         --w, mask = ~uint64_t{0}) {
        const uint64_t inA = w + 1 < words ? a[w + 1] << 63 : 0;
        const uint64_t inB = w + 1 < words ? b[w + 1] << 63 : 0;
        const uint64_t found = stops(w, a[w] >> 1 | inA, b[w] >> 1 | inB) & mask;
        if (found) return w * 64 + 63 - std::countl_zero(found);
    }
}

bool NavGrid::CellOf(const Vector3& p, int& i, int& j) const {
    i = FloorToInt((p.x - x0_) / kCell);
    j = FloorToInt((p.z - z0_) / kCell);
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
    if (CellsFree(a, b)) {
#ifndef NDEBUG
        MOMSIM_CHECK(Sampled(a, b), "a walk between free cells leaves them");
#endif
        return true;
    }
    return Sampled(a, b);
}

bool NavGrid::Sampled(const Vector3& a, const Vector3& b) const {
    const Vector3 d = b - a;
    const float len = std::sqrt(d.x * d.x + d.z * d.z);
    const int steps = std::max(1, static_cast<int>(std::ceil(len / (kCell * 0.5f))));
    for (int s = 0; s <= steps; ++s) {
        const float t = static_cast<float>(s) / static_cast<float>(steps);
        if (!Walkable(a + d * t)) return false;
    }
    return true;
}

bool NavGrid::CellsFree(const Vector3& a, const Vector3& b) const {
    // Far more than the rounding of a point on the way, far less than a cell.
    constexpr float kSlack = 1e-3f;
    const float dx = b.x - a.x, dz = b.z - a.z;
    const float xlo = std::min(a.x, b.x) - kSlack, xhi = std::max(a.x, b.x) + kSlack;
    const float zlo = std::min(a.z, b.z) - kSlack, zhi = std::max(a.z, b.z) + kSlack;
    if (xlo < x0_ || zlo < z0_ || xhi >= x0_ + static_cast<float>(w_) * kCell ||
        zhi >= z0_ + static_cast<float>(d_) * kCell)
        return false;
    const int j0 = FloorToInt((zlo - z0_) / kCell), j1 = FloorToInt((zhi - z0_) / kCell);
    // Row by row, the stretch of the line that crosses it; the slack grows with the slope, as
    // a point's rounding across the row moves it that much more along.
    const bool crossesRows = std::fabs(dz) > kSlack;
    const float slope = crossesRows ? dx / dz : 0;
    const float slack = kSlack * (1 + std::fabs(slope));
    for (int j = j0; j <= j1; ++j) {
        float lo = xlo, hi = xhi;
        if (crossesRows) {
            const float za = std::max(zlo, z0_ + static_cast<float>(j) * kCell);
            const float zb = std::min(zhi, z0_ + static_cast<float>(j + 1) * kCell);
            const float xa = a.x + (za - a.z) * slope, xb = a.x + (zb - a.z) * slope;
            lo = std::max(lo, std::min(xa, xb) - slack);
            hi = std::min(hi, std::max(xa, xb) + slack);
        }
        const int i0 = FloorToInt((lo - x0_) / kCell), i1 = FloorToInt((hi - x0_) / kCell);
        if (i0 < 0 || i1 >= w_ || !RowFree(j + 1, i0 + 1, i1 + 1)) return false;
    }
    return true;
}

bool NavGrid::RowFree(int r, int c0, int c1) const {
    const uint64_t* row = &rowBits_[Row(r)];
    for (int w = c0 >> 6; w <= c1 >> 6; ++w) {
        uint64_t mask = ~uint64_t{0};
        if (w == c0 >> 6) mask &= ~uint64_t{0} << (c0 & 63);
        if (w == c1 >> 6) mask &= ~uint64_t{0} >> (63 - (c1 & 63));
        if ((row[w] & mask) != mask) return false;
    }
    return true;
}

std::vector<Vector3> NavGrid::Route(const Vector3& from, const Bounds& goal, int budget) const {
    if (w_ == 0) return {};
    // The cells whose centre lies inside the goal, as a run on each axis, looked for from a
    // cell short of where the goal starts to one past where it ends.
    auto cellOf = [](float v, float origin, int n) {  // -1 before the grid, n past it
        const float c = std::floor((v - origin) / kCell);
        return c >= static_cast<float>(n) ? n : c >= 0 ? static_cast<int>(c) : -1;
    };
    int gi0, gi1, gj0, gj1;
    Run(
        std::max(0, cellOf(goal.min.x, x0_, w_) - 1),
        std::min(w_ - 1, cellOf(goal.max.x, x0_, w_) + 1),
        [&](int i) {
            const float x = Center(i, 0).x;
            return x >= goal.min.x && x <= goal.max.x;
        },
        gi0, gi1);
    Run(
        std::max(0, cellOf(goal.min.z, z0_, d_) - 1),
        std::min(d_ - 1, cellOf(goal.max.z, z0_, d_) + 1),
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
    Scratch& scratch = *scratch_;
    if (scratch.seen.size() != n || ++scratch.search == 0) {
        if (scratch.seen.size() != n) scratch.came = std::make_unique_for_overwrite<int[]>(n);
        scratch.seen.assign(n, {});
        scratch.search = 1;
    }
    const int stride = Stride();
    if (bitsStale_) MakeBits();
#ifndef NDEBUG
    for (int at = 0; at < static_cast<int>(n); ++at)
        MOMSIM_CHECK(Bit(rowBits_, Row(at / stride), at % stride) == Open(at) &&
                         Bit(colBits_, Col(at % stride), at / stride) == Open(at),
                     "the grid's bits disagree with its cells");
#endif
    Seen* seen = scratch.seen.data();
    int* came = scratch.came.get();
    const uint32_t search = scratch.search;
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
        // Its row and column with the ring, known from the cell without dividing.
        const int r = j + 1, c = i + 1;
#ifndef NDEBUG
        MOMSIM_CHECK(at == r * stride + c, "a scan starts off its cell");
#endif
        // The first cell on that is shut, or has a free cell beside it that the cell behind
        // could not reach across; sixty-four cells at a time.
        const int stop = di ? Scan(&rowBits_[Row(r)], &rowBits_[Row(r + 1)], &rowBits_[Row(r - 1)],
                                   rowWords_, c, di)
                            : Scan(&colBits_[Col(c)], &colBits_[Col(c + 1)], &colBits_[Col(c - 1)],
                                   colWords_, r, dj);
        const int k = std::abs(stop - (di ? c : r));
        left -= std::min(k, goalAt >= 0 ? goalAt : k);
        if (goalAt >= 0 && goalAt < k) return at + goalAt * step;
        at += k * step;
        return Open(at) ? at : -1;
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
    std::vector<Queued>& queue = scratch.queue;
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
    std::vector<Vector3>& cells = scratch.way;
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
