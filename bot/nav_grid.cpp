#include "bot/nav_grid.h"

#include <algorithm>
#include <cmath>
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

bool Under(const GameObject* g, const GameObject* root) {
    for (; g; g = g->parent())
        if (g == root) return true;
    return false;
}

bool IsDoor(const GameObject* g) {
    return g->GetComponentInParent<Door>() || g->GetComponentInParent<DoorMechanism>();
}

bool ClosedDoor(const GameObject* g) {
    if (auto* d = g->GetComponentInParent<Door>()) return !d->IsOpen();
    if (auto* m = g->GetComponentInParent<DoorMechanism>()) return !m->isDoorOpen;
    return false;
}

}  // namespace

void NavGrid::Reset(float x0, float z0, float x1, float z1) {
    x0_ = x0;
    z0_ = z0;
    w_ = std::max(1, static_cast<int>(std::ceil((x1 - x0) / kCell)));
    d_ = std::max(1, static_cast<int>(std::ceil((z1 - z0) / kCell)));
    floor_.assign(static_cast<size_t>(w_) * static_cast<size_t>(d_), 0);
    blocked_.assign(floor_.size(), 0);
}

void NavGrid::Build(Engine& engine, const GameObject* walker, float radius, bool throughDoors) {
    radius_ = radius;
    std::vector<Bounds> floors, solids;
    for (GameObject* g : engine.AllObjects()) {
        if (!g->activeInHierarchy() || Under(g, walker)) continue;
        // A closed door swings or slides away when she walks up.
        if (throughDoors ? IsDoor(g) : ClosedDoor(g)) continue;
        for (const auto& c : g->components()) {
            auto* col = Exactly<Collider>(c);
            if (!col || !col->live() || col->isTrigger || col->shape != ColliderShape::Box)
                continue;
            const Bounds b = col->bounds();
            if (std::fabs(b.max.y) <= kGroundTolerance)
                floors.push_back(b);
            else if (b.max.y > kStepHeight && b.min.y < kBodyHeight)
                solids.push_back(b);
        }
    }
    if (floors.empty()) {
        Reset(0, 0, kCell, kCell);
        return;
    }
    Bounds all = floors.front();
    for (const Bounds& f : floors) {
        all.min = {std::min(all.min.x, f.min.x), 0, std::min(all.min.z, f.min.z)};
        all.max = {std::max(all.max.x, f.max.x), 0, std::max(all.max.z, f.max.z)};
    }
    Reset(all.min.x, all.min.z, all.max.x, all.max.z);
    for (const Bounds& f : floors)
        AddFloor(f);
    for (const Bounds& s : solids)
        Block(s);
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
    for (int j = ja; j <= jb && ia <= ib; ++j)
        std::fill_n(floor_.begin() + Index(ia, j), ib - ia + 1, uint8_t{1});
}

void NavGrid::Block(const Bounds& box) {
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
    for (int j = ja; j <= jb && ia <= ib; ++j)
        std::fill_n(blocked_.begin() + Index(ia, j), ib - ia + 1, uint8_t{1});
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

std::vector<Vector3> NavGrid::Route(const Vector3& from, const Bounds& goal) const {
    if (w_ == 0) return {};
    auto inGoal = [&](int i, int j) {
        const Vector3 c = Center(i, j);
        return c.x >= goal.min.x && c.x <= goal.max.x && c.z >= goal.min.z && c.z <= goal.max.z;
    };
    // Where she stands may touch furniture (a spawn point by the bed): start from the nearest
    // free cell within a step or two.
    int si, sj;
    CellOf(from, si, sj);
    int bestI = -1, bestJ = -1;
    float bestD = std::numeric_limits<float>::max();
    constexpr int kReach = 4;
    for (int dj = -kReach; dj <= kReach; ++dj)
        for (int di = -kReach; di <= kReach; ++di)
            if (Free(si + di, sj + dj)) {
                const float dist = static_cast<float>(di * di + dj * dj);
                if (dist < bestD) bestD = dist, bestI = si + di, bestJ = sj + dj;
            }
    if (bestI < 0) return {};
    // The goal's middle, for the estimate; cells inside the goal end the search.
    const Vector3 mid = (goal.min + goal.max) * 0.5f;
    auto estimate = [&](int i, int j) {
        const Vector3 c = Center(i, j);
        const float dx = std::fabs(c.x - mid.x), dz = std::fabs(c.z - mid.z);
        const float lo = std::min(dx, dz), hi = std::max(dx, dz);
        return (hi - lo) + lo * 1.41421356f;
    };
    // The search's tables stay with the grid from one route to the next; a cell's entries count
    // only when stamped with this search's number, so none has to be wiped first.
    const size_t n = floor_.size();
    if (stamp_.size() != n || ++search_ == 0) {
        stamp_.assign(n, 0);
        cost_.resize(n);
        came_.resize(n);
        search_ = 1;
    }
    auto costOf = [&](int k) {
        const auto at = static_cast<size_t>(k);
        return stamp_[at] == search_ ? cost_[at] : std::numeric_limits<float>::max();
    };
    auto reach = [&](int k, float c, int from) {
        const auto at = static_cast<size_t>(k);
        stamp_[at] = search_;
        cost_[at] = c;
        came_[at] = from;
    };
    using Item = std::pair<float, int>;
    std::vector<Item>& queue = queue_;  // a heap, least first
    queue.clear();
    const std::greater<> later;
    const int start = Index(bestI, bestJ);
    reach(start, 0, -1);
    queue.push_back({estimate(bestI, bestJ), start});
    int end = -1;
    while (!queue.empty()) {
        std::pop_heap(queue.begin(), queue.end(), later);
        const auto [f, at] = queue.back();
        queue.pop_back();
        const int i = at % w_, j = at / w_;
        if (f - estimate(i, j) > costOf(at) + 1e-4f) continue;
        if (inGoal(i, j)) {
            end = at;
            break;
        }
        for (int dj = -1; dj <= 1; ++dj)
            for (int di = -1; di <= 1; ++di) {
                if (!di && !dj) continue;
                const int ni = i + di, nj = j + dj;
                if (!Free(ni, nj)) continue;
                // No corner cutting past a blocked cell.
                if (di && dj && (!Free(i + di, j) || !Free(i, j + dj))) continue;
                const int next = Index(ni, nj);
                const float step = (di && dj) ? 1.41421356f * kCell : kCell;
                const float c = costOf(at) + step;
                if (c < costOf(next)) {
                    reach(next, c, at);
                    queue.push_back({c + estimate(ni, nj), next});
                    std::push_heap(queue.begin(), queue.end(), later);
                }
            }
    }
    if (end < 0) return {};
    std::vector<Vector3> cells;
    for (int at = end; at >= 0; at = came_[static_cast<size_t>(at)])
        cells.push_back(Center(at % w_, at / w_));
    std::reverse(cells.begin(), cells.end());
    // Straighten: from each corner, go to the farthest cell still in plain sight.
    std::vector<Vector3> route;
    size_t k = 0;
    while (k + 1 < cells.size()) {
        size_t far = k + 1;
        while (far + 1 < cells.size() && Clear(cells[k], cells[far + 1]))
            ++far;
        route.push_back(cells[far]);
        k = far;
    }
    if (route.empty()) route.push_back(cells.back());
    return route;
}

}  // namespace momsim::bot
