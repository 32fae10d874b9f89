#include "platform/physics.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "platform/engine.h"

namespace momsim {

namespace {

[[gnu::always_inline]] inline bool ShapesOverlap(ColliderShape sa, const Bounds& a,
                                                 ColliderShape sb, const Bounds& b) {
    if (sa == ColliderShape::Sphere && sb == ColliderShape::Sphere) {
        Vector3 ca = (a.min + a.max) * 0.5f, cb = (b.min + b.max) * 0.5f;
        return Vector3::Distance(ca, cb) <= (a.max.x - ca.x) + (b.max.x - cb.x);
    }
    if (sa == ColliderShape::Sphere || sb == ColliderShape::Sphere) {
        const Bounds& box = sa == ColliderShape::Box ? a : b;
        const Bounds& sphere = sa == ColliderShape::Box ? b : a;
        Vector3 c = (sphere.min + sphere.max) * 0.5f;
        float r = sphere.max.x - c.x;
        Vector3 nearest{std::clamp(c.x, box.min.x, box.max.x),
                        std::clamp(c.y, box.min.y, box.max.y),
                        std::clamp(c.z, box.min.z, box.max.z)};
        return Vector3::Distance(nearest, c) <= r;
    }
    return a.Intersects(b);
}

// The grid lies on the ground plane (x, z): rooms spread out, they do not stack much.
constexpr float kCell = 4.0f;
// A collider over more cells than this (a floor under the whole house) is kept in a list that
// every query looks at, rather than in hundreds of cells.
constexpr double kMaxCells = 64;
constexpr double kCellLimit = 1 << 30;

// floor(q) for a q within the grid's reach, where the integer conversion is exact.
int32_t FloorOf(double q) {
    const auto t = static_cast<int32_t>(q);
    return q < t ? t - 1 : t;
}

GridCells CellsOf(const Bounds& b) {
    GridCells r;
    const float lo[2] = {b.min.x, b.min.z}, hi[2] = {b.max.x, b.max.z};
    int64_t count = 1;
    for (int i = 0; i < 2; ++i) {
        const double a = static_cast<double>(lo[i]) / kCell, z = static_cast<double>(hi[i]) / kCell;
        // Not finite or far out (floor(a) below -kCellLimit or floor(z) above it): nothing
        // useful to file it under.
        if (!(a >= -kCellLimit && z < kCellLimit + 1) || FloorOf(a) > FloorOf(z)) {
            r.oversize = true;
            return r;
        }
        r.min[i] = FloorOf(a);
        r.max[i] = FloorOf(z);
        count *= r.max[i] - r.min[i] + 1;
    }
    r.oversize = count > kMaxCells;
    return r;
}

// Whether CellsOf(b) is r, which is not oversize: every edge of b within the cell it was in, a
// few comparisons where CellsOf divides and rounds (the cell edges are exact in double).
bool StillIn(const Bounds& b, const GridCells& r) {
    auto in = [](float v, int32_t cell) {
        return v >= cell * static_cast<double>(kCell) &&
               v < (cell + 1) * static_cast<double>(kCell);
    };
    return !r.oversize && in(b.min.x, r.min[0]) && in(b.max.x, r.max[0]) && in(b.min.z, r.min[1]) &&
           in(b.max.z, r.max[1]);
}

// The cells of b, when it is likely still in those of `was`.
GridCells CellsNow(const Bounds& b, const GridCells& was) {
    if (StillIn(b, was)) {
#ifndef NDEBUG
        MOMSIM_CHECK(CellsOf(b) == was, "bounds still in their cells are filed elsewhere");
#endif
        return was;
    }
    return CellsOf(b);
}

// Equal as floats, tried bit for bit first: a field left as it was compares in a few loads.
// (So a NaN left as it was counts as unchanged, as it should.)
template <class T>
bool Same(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof a) == 0 || a == b;
}

uint64_t CellKey(int32_t x, int32_t z) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(z);
}

// Lists whose members know their own place in them, so leaving is O(1).
void Enlist(std::vector<Collider*>& list, Collider* c, size_t& index) {
    index = list.size();
    list.push_back(c);
}

void Delist(std::vector<Collider*>& list, size_t& index, size_t Collider::*field) {
    Collider* last = list.back();
    list[index] = last;
    last->*field = index;
    list.pop_back();
    index = std::numeric_limits<size_t>::max();
}

template <class T>
void SwapRemove(std::vector<T*>& v, T* item) {
    auto it = std::find(v.begin(), v.end(), item);
    if (it == v.end()) return;
    *it = v.back();
    v.pop_back();
}

}  // namespace

// --- Collider

Collider::Collider() = default;

Collider::~Collider() {
    if (Engine::Exists()) Engine::Get().physics().Remove(this);
}

// How far a collider reaches round its centre, and where that centre is from its object's
// position, for the object turned and scaled so.
struct Collider::Extent {
    Vector3 offset, half;
};

Collider::Extent Collider::ExtentAt(const Quaternion& rotation, const Vector3& s) const {
    Extent e;
    e.offset = rotation * Vector3::Scale(s, center);
    Vector3 half;
    if (shape == ColliderShape::Box) {
        // The box turns with its object (a door leaf swinging): its bounds are those of the
        // turned box, each world axis reaching as far as the turned half extents do.
        const Vector3 h = Vector3::Scale(s, size) * 0.5f;
        // q * (h.x, 0, 0), q * (0, h.y, 0) and q * (0, 0, h.z), written out with the terms that
        // are zero left out: that may flip the sign of a zero and nothing else, which the fabs
        // below drops.
        const float x = rotation.x, y = rotation.y, z = rotation.z, w = rotation.w;
        const float x1 = (z * h.x) * 2, x2 = -(y * h.x) * 2;
        const Vector3 ax{h.x + (y * x2 - z * x1), x1 * w - x * x2, x2 * w + x * x1};
        const float y0 = -(z * h.y) * 2, y2 = (x * h.y) * 2;
        const Vector3 ay{y0 * w + y * y2, h.y + (z * y0 - x * y2), y2 * w - y * y0};
        const float z0 = (y * h.z) * 2, z1 = -(x * h.z) * 2;
        const Vector3 az{z0 * w - z * z1, z1 * w + z * z0, h.z + (x * z1 - y * z0)};
        half = {std::fabs(ax.x) + std::fabs(ay.x) + std::fabs(az.x),
                std::fabs(ax.y) + std::fabs(ay.y) + std::fabs(az.y),
                std::fabs(ax.z) + std::fabs(ay.z) + std::fabs(az.z)};
    } else {
        float m = std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
        half = Vector3{radius, radius, radius} * m;
    }
    e.half = {std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)};
    return e;
}

Bounds Collider::bounds() const {
    const Transform::World t = gameObject().transform.world();
    const Extent e = ExtentAt(t.rotation, t.scale);
    const Vector3 c = t.position + e.offset;
    return {c - e.half, c + e.half};
}

bool Collider::Overlaps(const Collider& other) const {
    return ShapesOverlap(shape, bounds(), other.shape, other.bounds());
}

void Collider::OnEnable() {
    PhysicsWorld& world = Engine::Get().physics();
    if (index_ == kNowhere || liveIndex_ != kNowhere) return;
    Enlist(world.live_, this, liveIndex_);
    static_ = isStatic;
    world.Bump(*this, false);
    if (!static_) Enlist(world.polled_, this, pollIndex_);
    world.MarkDirty(this);
}

void Collider::Wake() {
    isStatic = false;
    if (!static_ || liveIndex_ == kNowhere) return;  // off, or looked at every step already
    static_ = false;
    PhysicsWorld& world = Engine::Get().physics();
    world.Bump(*this, false);
    Enlist(world.polled_, this, pollIndex_);
}

void Collider::OnDisable() {
    if (index_ != kNowhere) Engine::Get().physics().Went(this);
}

// --- the world

PhysicsWorld::PhysicsWorld() = default;

PhysicsWorld::~PhysicsWorld() {
    // Should a collider outlive the world, it must not call back into it.
    for (Collider* c : colliders_)
        c->index_ = c->liveIndex_ = c->pollIndex_ = Collider::kNowhere;
}

void PhysicsWorld::Add(Collider* c) {
    if (c->index_ != Collider::kNowhere) return;
    c->order_ = nextOrder_++;
    Enlist(colliders_, c, c->index_);
}

void PhysicsWorld::Remove(Collider* c) {
    if (c->index_ == Collider::kNowhere) return;
    Went(c);
    Delist(colliders_, c->index_, &Collider::index_);
}

void PhysicsWorld::Went(Collider* c) {
    if (c->liveIndex_ != Collider::kNowhere) Delist(live_, c->liveIndex_, &Collider::liveIndex_);
    if (c->pollIndex_ != Collider::kNowhere) Delist(polled_, c->pollIndex_, &Collider::pollIndex_);
    if (c->dirty_) {
        SwapRemove(dirty_, c);
        c->dirty_ = false;
    }
    Unplace(*c);
    // Silently: no exit for a collider switched off, and when it is back it enters anew.
    auto with = [c](const Pair& p) { return p.a == c || p.b == c; };
#ifndef NDEBUG
    MOMSIM_CHECK(c->overlapCount_ ==
                     static_cast<size_t>(std::count_if(overlaps_.begin(), overlaps_.end(), with)),
                 "the count of a collider's overlaps is out of step");
#endif
    if (c->overlapCount_ == 0) return;  // most go without meeting anything
    auto out = overlaps_.begin();
    for (const Pair& p : overlaps_) {
        if (with(p)) {
            --p.a->overlapCount_, --p.b->overlapCount_;
            continue;
        }
        *out++ = p;
    }
    overlaps_.erase(out, overlaps_.end());
}

void PhysicsWorld::MarkDirty(Collider* c) {
    if (c->dirty_) return;
    c->dirty_ = true;
    dirty_.push_back(c);
}

// Brings the cached bounds up to date; true when what the pair tests see has changed.
inline bool PhysicsWorld::Refresh(Collider& c) {
    // Most colliders looked at did not move or change: that much is decided here, inline.
    const uint32_t stamp = c.transform().changeStamp();
    const bool sameFields = c.shape == c.seenShape_ && c.isTrigger == c.seenTrigger_ &&
                            Same(c.center, c.seenCenter_) && Same(c.size, c.seenSize_) &&
                            Same(c.radius, c.seenRadius_);
    if (c.cached_ && stamp == c.stamp_ && sameFields) return false;
    return Recache(c, stamp, sameFields);
}

bool PhysicsWorld::Recache(Collider& c, uint32_t stamp, bool sameFields) {
    // As bounds() has it, with the extent kept while the object only moves (walking, carried).
    const Transform::World t = c.transform().world();
    const Collider::ExtentKey key{t.rotation, t.scale, c.center, c.size, c.radius, c.shape};
    if (!c.extentKept_ || std::memcmp(&key, &c.extentKey_, sizeof key) != 0) {
        const Collider::Extent e = c.ExtentAt(t.rotation, t.scale);
        c.offset_ = e.offset;
        c.half_ = e.half;
        c.extentKey_ = key;
        c.extentKept_ = true;
    }
    const Vector3 centre = t.position + c.offset_;
    const Bounds b{centre - c.half_, centre + c.half_};
#ifndef NDEBUG
    const Bounds check = c.bounds();
    MOMSIM_CHECK(std::memcmp(&b, &check, sizeof b) == 0, "kept extents disagree with bounds()");
#endif
    bool changed = !c.cached_ || !sameFields || !(b == c.bounds_);
    c.cached_ = true;
    c.stamp_ = stamp;
    c.bounds_ = b;
    c.seenShape_ = c.shape;
    c.seenTrigger_ = c.isTrigger;
    c.seenCenter_ = c.center;
    c.seenSize_ = c.size;
    c.seenRadius_ = c.radius;
    if (changed) Bump(c, true);
    return changed;
}

std::vector<Collider*>& PhysicsWorld::CellTable::At(uint64_t key) {
    if (auto* list = Find(key)) return *list;
    // Kept at most half full, so a probe ends soon.
    if (2 * (lists_.size() + 1) > slots_.size()) Grow();
    size_t i = Home(key);
    while (slots_[i].list != kEmpty)
        i = (i + 1) & mask_;
    slots_[i] = {key, static_cast<uint32_t>(lists_.size())};
    lists_.emplace_back();
    return lists_.back();
}

void PhysicsWorld::CellTable::Grow() {
    const size_t size = slots_.empty() ? 64 : slots_.size() * 2;
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(size, Slot{});
    mask_ = size - 1;
    shift_ = 64 - std::countr_zero(size);
    for (const Slot& s : old) {
        if (s.list == kEmpty) continue;
        size_t i = Home(s.key);
        while (slots_[i].list != kEmpty)
            i = (i + 1) & mask_;
        slots_[i] = s;
    }
}

void PhysicsWorld::Place(Collider& c) {
    const GridCells r = c.placed_ ? CellsNow(c.bounds_, c.cells_) : CellsOf(c.bounds_);
    int kind = c.isTrigger ? kTriggers : kSolids;
    if (c.placed_ && c.grid_ == kind && r.oversize == c.cells_.oversize &&
        (r.oversize || r == c.cells_))
        return;
    Unplace(c);
    Grid& grid = grids_[kind];
    c.placed_ = true;
    c.grid_ = static_cast<uint8_t>(kind);
    c.cells_ = r;
    Bump(c, false);
    if (r.oversize) {
        grid.oversize.push_back(&c);
        return;
    }
    for (int32_t x = r.min[0]; x <= r.max[0]; ++x)
        for (int32_t z = r.min[1]; z <= r.max[1]; ++z)
            grid.cells.At(CellKey(x, z)).push_back(&c);
}

void PhysicsWorld::Unplace(Collider& c) {
    if (!c.placed_) return;
    Bump(c, false);  // where it was filed
    c.placed_ = false;
    Grid& grid = grids_[c.grid_];
    if (c.cells_.oversize) {
        SwapRemove(grid.oversize, &c);
        return;
    }
    for (int32_t x = c.cells_.min[0]; x <= c.cells_.max[0]; ++x)
        for (int32_t z = c.cells_.min[1]; z <= c.cells_.max[1]; ++z) {
            if (auto* list = grid.cells.Find(CellKey(x, z))) SwapRemove(*list, &c);
        }
}

// Every placed collider of the grids asked for whose cells meet the region's, each once;
// oversized ones always.
template <class F>
void PhysicsWorld::ForEachNear(const GridCells& r, bool everywhere, int first, int last, F&& f) {
    if (everywhere || r.oversize) {
        for (size_t i = 0; i < live_.size(); ++i)
            if (live_[i]->placed_ && live_[i]->grid_ >= first && live_[i]->grid_ <= last)
                f(live_[i]);
        return;
    }
    uint64_t query = ++query_;
    for (int kind = first; kind <= last; ++kind) {
        Grid& grid = grids_[kind];
        for (int32_t x = r.min[0]; x <= r.max[0]; ++x)
            for (int32_t z = r.min[1]; z <= r.max[1]; ++z) {
                auto* list = grid.cells.Find(CellKey(x, z));
                if (!list) continue;
                for (Collider* c : *list)
                    if (c->visit_ != query) {
                        c->visit_ = query;
                        f(c);
                    }
            }
        for (Collider* c : grid.oversize)
            f(c);
    }
}

// The overlaps of a collider that changed, with every collider near it.
void PhysicsWorld::PairsOf(Collider& c) {
    // A solid meets triggers only. Placed just now, so its cells are those of its bounds.
    ForEachNear(
        c.cells_, c.cells_.oversize, c.isTrigger ? kSolids : kTriggers,
        kTriggers, [&](Collider * o) __attribute__((always_inline)) {
            if (o == &c || (!c.isTrigger && !o->isTrigger) || &o->gameObject() == &c.gameObject())
                return;
            if (!ShapesOverlap(c.shape, c.bounds_, o->shape, o->bounds_)) return;
            // The trigger first; two triggers meet once, from the one made first.
            bool cFirst = c.isTrigger && (!o->isTrigger || c.order_ < o->order_);
            Collider* a = cFirst ? &c : o;
            Collider* b = cFirst ? o : &c;
            found_.push_back({a, b, a->order_, b->order_});
        });
}

// Whether the pairs found are those of the standing overlaps with a changed side, in order.
bool PhysicsWorld::SameAsBefore() const {
    auto scan = [&] {
        auto f = found_.begin();
        for (const Pair& p : overlaps_) {
            if (!p.a->dirty_ && !p.b->dirty_) continue;
            if (f == found_.end() || !(*f == p)) return false;
            ++f;
        }
        return f == found_.end();
    };
    if (dirty_.size() != 1) return scan();
    // One changed collider, as most steps have: every pair found has it for a side, and so has
    // every standing pair the scan would look at. As many of both, each found one standing, is
    // the same set, and both are in order.
    bool same = found_.size() == dirty_[0]->overlapCount_;
    for (auto f = found_.begin(); same && f != found_.end(); ++f)
        same = std::binary_search(overlaps_.begin(), overlaps_.end(), *f);
#ifndef NDEBUG
    MOMSIM_CHECK(same == scan(), "the count of a collider's overlaps is out of step");
#endif
    return same;
}

void PhysicsWorld::Step() {
    Engine::CallbackScope scope(Engine::Get());
    // Only what moved, changed or came on since the last step is tested again; pairs of two
    // colliders that did neither stand as they were.
    for (size_t i = 0; i < polled_.size();) {
        Collider* c = polled_[i];
        if (Refresh(*c)) MarkDirty(c);
        // Made static since it came on (set just after AddComponent): trusted from now on.
        if (c->isStatic) {
            c->static_ = true;
            Bump(*c, false);
            Delist(polled_, c->pollIndex_, &Collider::pollIndex_);
        } else {
            ++i;
        }
    }
#ifndef NDEBUG
    for (Collider* c : live_)
        if (c->static_ && !c->dirty_ && Refresh(*c)) {
            std::string what = "static collider on \"" + c->gameObject().path() +
                               "\" moved or changed while on; leave isStatic off for it";
            CheckFailed(__FILE__, __LINE__, what.c_str());
        }
#endif
    // Nothing moved, changed or came on: every pair stands as it was, and no callback is due.
    if (dirty_.empty()) return;
    for (Collider* c : dirty_) {
        Refresh(*c);  // a static one that came on is looked at here only
        Place(*c);
    }
    found_.clear();
    for (Collider* c : dirty_)
        PairsOf(*c);
    // In registration order of the trigger, then of the other: the order the callbacks have
    // always come in. Two changed colliders that meet find each other twice.
    std::sort(found_.begin(), found_.end());
    found_.erase(std::unique(found_.begin(), found_.end()), found_.end());
    // Mostly what changed meets what it met before: then no overlap begins or ends, and the
    // pairs stand as they are.
    if (SameAsBefore()) {
        for (Collider* c : dirty_)
            c->dirty_ = false;
        dirty_.clear();
        return;
    }
    // The pairs of two colliders that did not change, already in order, merged in: none of them
    // is among the pairs found, which all have a changed side.
    next_.resize(overlaps_.size() + found_.size());
    Pair* out = next_.data();
    auto f = found_.begin();
    for (const Pair& p : overlaps_) {
        if (p.a->dirty_ || p.b->dirty_) continue;
        while (f != found_.end() && *f < p)
            *out++ = *f++;
        *out++ = p;
    }
    out = std::copy(f, found_.end(), out);
    next_.resize(static_cast<size_t>(out - next_.data()));
    for (Collider* c : dirty_)
        c->dirty_ = false;
    dirty_.clear();

    // Pairs that ended while both stay live get an exit; the rest enter.
    auto exits = std::move(exits_);
    auto enters = std::move(enters_);
    exits.clear();
    enters.clear();
    auto old = overlaps_.begin(), now = next_.begin();
    while (old != overlaps_.end() || now != next_.end()) {
        if (now == next_.end() || (old != overlaps_.end() && *old < *now)) {
            --old->a->overlapCount_, --old->b->overlapCount_;
            if (old->a->live() && old->b->live()) exits.emplace_back(old->a, old->b);
            ++old;
        } else if (old == overlaps_.end() || *now < *old) {
            ++now->a->overlapCount_, ++now->b->overlapCount_;
            enters.emplace_back(now->a, now->b);
            ++now;
        } else {
            ++old, ++now;
        }
    }
    overlaps_.swap(next_);

    auto notify = [](GameObject& g, Collider& other, bool enter) {
        // By index: a callback may add components.
        size_t n = g.components().size();
        for (size_t i = 0; i < n && i < g.components().size(); ++i) {
            Component* c = g.components()[i].get();
            if (!c->isActiveAndEnabled()) continue;
            if (enter)
                c->OnTriggerEnter(other);
            else
                c->OnTriggerExit(other);
        }
    };
    for (auto& [a, b] : exits) {
        if (a && b) notify(a->gameObject(), *b, false);
        if (a && b) notify(b->gameObject(), *a, false);
    }
    for (auto& [a, b] : enters) {
        // Both sides hear of it even when the first one's hook removes itself (a pickup); a side
        // that was switched off meanwhile is skipped.
        if (!a || !b || !a->live() || !b->live()) continue;
        notify(a->gameObject(), *b, true);
        if (a && b) notify(b->gameObject(), *a, true);
    }
    exits_ = std::move(exits);
    enters_ = std::move(enters);
}

// Colliders switched on since the last step are not in the grid yet.
void PhysicsWorld::PlaceDirty() {
    for (Collider* c : dirty_) {
        Refresh(*c);
        Place(*c);
    }
}

void PhysicsWorld::Bump(const Collider& c, bool moved) {
    Change& change = changes_[++revision_ % kChanges];
    change.cells = c.cells_;
    change.anywhere = c.placed_ && c.grid_ == kSolids && c.cells_.oversize;
    change.nowhere = !c.placed_ || c.grid_ != kSolids;
    change.moved = moved;
}

// Whether every change since the query's answer leaves what its search looked at as it was:
// nothing filed anew, taken out or trusted otherwise in its cells. `moved` tells of new bounds
// taken in there.
inline bool PhysicsWorld::NothingFiledNear(const SolidQuery& q, bool& moved) const {
    if (q.revision_ == revision_) return true;
    // Over everything the search walked the live list, whose order any change may alter.
    if (q.cells_.oversize || revision_ - q.revision_ > kChanges) return false;
    for (uint64_t r = q.revision_ + 1; r <= revision_; ++r) {
        const Change& change = changes_[r % kChanges];
        if (change.nowhere) continue;
        if (!change.anywhere &&
            (change.cells.max[0] < q.cells_.min[0] || change.cells.min[0] > q.cells_.max[0] ||
             change.cells.max[1] < q.cells_.min[1] || change.cells.min[1] > q.cells_.max[1]))
            continue;
        if (!change.moved) return false;
        moved = true;
    }
    return true;
}

// The search's answer over the colliders it looked at last time, when those are the ones it
// would look at now and in the same order: the movers are brought up to date as the search
// would, then the solid boxes tested against the region. A mover turned into or out of a solid
// box is left to a search.
inline PhysicsWorld::Kept PhysicsWorld::Refilter(const Bounds& region, bool sameRegion,
                                                 SolidQuery& q, bool moved) {
    for (const SolidQuery::Mover& m : q.movers_) {
        Collider* c = m.collider;
        const bool passes = !c->isTrigger && c->shape == ColliderShape::Box;
        if (passes != m.passed) return Kept::kNo;
        if (passes && Refresh(*c)) {
            MarkDirty(c);
            moved = true;
        }
    }
    q.revision_ = revision_;
    if (sameRegion && !moved) return Kept::kSame;
    q.region_ = region;
    // Into a list of its own and compared after, so the loop holds the region in registers.
    const Bounds r = region;
    std::vector<Collider*>& found = q.refound_;
    found.clear();
    for (Collider* c : q.boxes_)
        if (c->bounds_.Intersects(r)) found.push_back(c);
    const bool same = !moved && found == q.found_;
    q.found_.swap(found);
    return same ? Kept::kSame : Kept::kRefiltered;
}

bool PhysicsWorld::SolidColliders(const Bounds& region, SolidQuery& q) {
    if (!dirty_.empty()) PlaceDirty();
    const bool sameRegion = q.valid_ && std::memcmp(&q.region_, &region, sizeof region) == 0;
    const GridCells cells = sameRegion ? q.cells_
                            : q.valid_ ? CellsNow(region, q.cells_)
                                       : CellsOf(region);
    // The same cells with nothing filed anew in them since: the search would look at the same
    // colliders in the same order (taking one out is such a change, so all are still there).
    bool moved = false;
    const Kept kept = q.valid_ && cells == q.cells_ && NothingFiledNear(q, moved)
                          ? Refilter(region, sameRegion, q, moved)
                          : Kept::kNo;
    if (kept != Kept::kNo) {
#ifndef NDEBUG
        // The movers were just brought up to date, so a search now changes nothing.
        SolidQuery fresh;
        Search(region, cells, fresh);
        MOMSIM_CHECK(fresh.found_ == q.found_, "a kept solid query disagrees with a search");
#endif
        return kept == Kept::kSame;
    }
    Search(region, cells, q);
    return false;
}

void PhysicsWorld::Search(const Bounds& region, const GridCells& cells, SolidQuery& q) {
    q.found_.clear();
    q.boxes_.clear();
    q.movers_.clear();
    ForEachNear(
        cells, false, kSolids, kSolids, [&](Collider * c) __attribute__((always_inline)) {
            const bool passes = !c->isTrigger && c->shape == ColliderShape::Box;
            if (!c->static_) q.movers_.push_back({c, passes});
            if (!passes) return;
            q.boxes_.push_back(c);
            if (!c->static_ && Refresh(*c)) MarkDirty(c);
            if (c->bounds_.Intersects(region)) q.found_.push_back(c);
        });
    q.valid_ = true;
    q.region_ = region;
    q.cells_ = cells;
    q.revision_ = revision_;
}

// --- the character controller

void CharacterController::SimpleMove(const Vector3& velocity) {
    float dt = Time().deltaTime;
    // On the ground it still presses down a little, so every move finds the ground.
    verticalSpeed_ = isGrounded ? gravity * dt : verticalSpeed_ + gravity * dt;
    Move(Vector3{velocity.x * dt, verticalSpeed_ * dt, velocity.z * dt});
}

uint8_t CharacterController::Move(const Vector3& displacement) {
    Transform& t = transform();
    auto body = [&](const Vector3& feet) {
        return Bounds{{feet.x - radius, feet.y, feet.z - radius},
                      {feet.x + radius, feet.y + height, feet.z + radius}};
    };
    auto hull = [](const Bounds& a, const Bounds& b) {
        return Bounds{
            {std::min(a.min.x, b.min.x), std::min(a.min.y, b.min.y), std::min(a.min.z, b.min.z)},
            {std::max(a.max.x, b.max.x), std::max(a.max.y, b.max.y), std::max(a.max.z, b.max.z)}};
    };
    // Touching a face is not being inside: standing on a floor or leaning on a wall must still
    // let the character move along it. The skin also absorbs rounding at a contact.
    constexpr float kSkin = 1e-4f;
    // How far above a top face the feet may be and still stand on it.
    constexpr float kContact = 1e-3f;
    auto inside = [](const Bounds& a, const Bounds& b) {
        return a.min.x < b.max.x - kSkin && a.max.x > b.min.x + kSkin &&
               a.min.y < b.max.y - kSkin && a.max.y > b.min.y + kSkin &&
               a.min.z < b.max.z - kSkin && a.max.z > b.min.z + kSkin;
    };
    const Vector3 start = t.position();
    // One look for the whole move: every position it passes lies between its two ends.
    Bounds region = hull(body(start), body(start + displacement));
    region.min.y -= kContact;
    const bool sameSolids = Engine::Get().physics().SolidColliders(region, near_);
    if (!sameSolids) {
        solids_.clear();
        for (const Collider* c : near_.found())
            if (&c->gameObject() != &gameObject()) solids_.push_back(c->filedBounds());
    }
    // Where the move ends among solids_, and what it met.
    auto slide = [&](Vector3 pos) {
        uint8_t flags = kCollidedNone;
        // Axis by axis, so the character slides along walls.
        float Vector3::*axes[3] = {&Vector3::x, &Vector3::z, &Vector3::y};
        for (auto axis : axes) {
            float d = displacement.*axis;
            if (d == 0) continue;
            Bounds from = body(pos);
            Vector3 end = pos;
            end.*axis += d;
            // The whole path along the axis, so a long step cannot jump over a thin wall.
            Bounds path = hull(from, body(end));
            // From the feet to the body's leading face along this axis.
            float lead = d > 0 ? from.max.*axis - pos.*axis : from.min.*axis - pos.*axis;
            float stop = end.*axis;
            bool blocked = false;
            for (const Bounds& b : solids_) {
                // Already inside (placed there): let it walk out rather than trap it.
                if (inside(from, b) || !inside(path, b)) continue;
                blocked = true;
                // Up to the face it would pass through, and no further.
                if (d > 0)
                    stop = std::clamp(b.min.*axis - lead, pos.*axis, stop);
                else
                    stop = std::clamp(b.max.*axis - lead, stop, pos.*axis);
            }
            pos.*axis = stop;
            if (blocked)
                flags |= axis != &Vector3::y ? kCollidedSides
                         : d < 0             ? kCollidedBelow
                                             : kCollidedAbove;
        }
        // Standing: the feet on (or a hair above) a top face that is under the body.
        Bounds feet = body(pos);
        const bool grounded = std::any_of(solids_.begin(), solids_.end(), [&](const Bounds& b) {
            return feet.min.x < b.max.x - kSkin && feet.max.x > b.min.x + kSkin &&
                   feet.min.z < b.max.z - kSkin && feet.max.z > b.min.z + kSkin &&
                   pos.y >= b.max.y - kSkin && pos.y <= b.max.y + kContact;
        });
        return Outcome{pos, flags, grounded};
    };
    // The same move from the same place among the same boxes ends where it ended (a character
    // standing still presses into the floor frame after frame).
    const Last asked{start, displacement, radius, height};
    const bool kept = sameSolids && lastValid_ && std::memcmp(&asked, &last_, sizeof asked) == 0;
    if (kept) {
#ifndef NDEBUG
        const Outcome check = slide(start);
        MOMSIM_CHECK(std::memcmp(&check.end, &lastOutcome_.end, sizeof check.end) == 0 &&
                         check.flags == lastOutcome_.flags &&
                         check.grounded == lastOutcome_.grounded,
                     "a kept move disagrees with the move worked out");
#endif
    } else {
        lastOutcome_ = slide(start);
        last_ = asked;
        lastValid_ = true;
    }
    // The same end set again under the same parent values comes to the local position it came
    // to last time: while the object still has that one, there is nothing to set.
    GameObject* parent = gameObject().parent();
    const uint32_t parentStamp = parent ? parent->transform.changeStamp() : 0;
    if (!kept || !(left_.parent == Ref<GameObject>(parent)) || left_.parentStamp != parentStamp ||
        std::memcmp(&left_.local, &t.localPosition(), sizeof left_.local) != 0) {
        t.SetPosition(lastOutcome_.end);
        left_ = {parent, parentStamp, t.localPosition()};
    }
    isGrounded = lastOutcome_.grounded;
    collisionFlags = lastOutcome_.flags;
    return lastOutcome_.flags;
}

// --- rays

bool RayBox(const Vector3& o, const Vector3& d, const Bounds& b, float& t) {
    float lo = 0, hi = std::numeric_limits<float>::infinity();
    const float os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z};
    const float mins[3] = {b.min.x, b.min.y, b.min.z}, maxs[3] = {b.max.x, b.max.y, b.max.z};
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(ds[i]) < 1e-12f) {
            if (os[i] < mins[i] || os[i] > maxs[i]) return false;
            continue;
        }
        float a = (mins[i] - os[i]) / ds[i], z = (maxs[i] - os[i]) / ds[i];
        if (a > z) std::swap(a, z);
        lo = std::max(lo, a);
        hi = std::min(hi, z);
        if (lo > hi) return false;
    }
    t = lo;
    return true;
}

namespace {

bool RaySphere(const Vector3& o, const Vector3& d, const Bounds& b, float& t) {
    const Vector3 c = (b.min + b.max) * 0.5f;
    const float r = b.max.x - c.x;
    const Vector3 oc = o - c;
    const float half = Vector3::Dot(oc, d), rest = Vector3::Dot(oc, oc) - r * r;
    const float disc = half * half - rest;
    if (disc < 0) return false;
    const float root = std::sqrt(disc);
    float enter = -half - root;
    if (enter < 0) enter = -half + root;  // starting inside: where it leaves
    if (enter < 0) return false;
    t = rest <= 0 ? 0 : enter;
    return true;
}

}  // namespace

bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                           float maxDistance) const {
    const Vector3 d = direction.normalized();
    if (d.magnitude() < 0.5f || !(maxDistance >= 0)) return false;
    bool found = false;
    float best = maxDistance;
    for (Collider* c : live_) {
        if (c->isTrigger) continue;
        const Bounds b = c->bounds();
        float t = 0;
        const bool met =
            c->shape == ColliderShape::Box ? RayBox(origin, d, b, t) : RaySphere(origin, d, b, t);
        // Ties go to the collider registered first, so a pick does not depend on list order.
        if (!met || t > best || (found && t == best && c->order_ > hit.collider->order_)) continue;
        found = true;
        best = t;
        hit = {c, origin + d * t, t};
    }
    return found;
}

}  // namespace momsim
