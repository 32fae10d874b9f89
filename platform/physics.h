#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "platform/object.h"

namespace momsim {

struct Bounds {
    Vector3 min, max;
    bool Intersects(const Bounds& o) const {
        return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y &&
               min.z <= o.max.z && max.z >= o.min.z;
    }
    bool Contains(const Vector3& p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z &&
               p.z <= max.z;
    }
    bool operator==(const Bounds&) const = default;
};

// A range of cells of the physics world's grid, or the whole world for a region too big to file.
struct GridCells {
    int32_t min[2] = {0, 0}, max[2] = {0, 0};
    bool oversize = false;
    bool operator==(const GridCells&) const = default;
};

enum class ColliderShape { Box, Sphere };

// Where a ray enters a box, as a distance along the direction (0 when it starts inside); false
// when it misses.
bool RayBox(const Vector3& origin, const Vector3& direction, const Bounds& box, float& t);

// What a ray met first.
struct RaycastHit {
    Collider* collider = nullptr;
    Vector3 point;
    float distance = 0;
};

// A box or sphere volume. Triggers report enter and exit against every other collider.
class Collider final : public Component {
public:
    Collider();
    ~Collider() override;

    ColliderShape shape = ColliderShape::Box;
    bool isTrigger = false;
    Vector3 center;
    Vector3 size = Vector3::one();  // box
    float radius = 0.5f;            // sphere
    // The scene's promise that, while on, it neither moves nor changes (walls, furniture): the
    // step then looks at it only when something moves near it. It may be set at any time;
    // clearing it takes effect when the collider next comes on, or at once through Wake. Moving it
    // while off is fine. Debug builds keep checking and fail loudly when the promise is broken.
    bool isStatic = false;
    // Clears `isStatic` at once, for a static collider about to move (a door leaf that starts
    // to swing): the step looks at it every time again until `isStatic` is set once more.
    void Wake();

    // World bounds from the transform as it is now.
    Bounds bounds() const;
    // The bounds as the physics world last filed them: up to date for every collider that
    // SolidColliders has just returned, and cheaper than bounds().
    const Bounds& filedBounds() const { return bounds_; }
    bool Overlaps(const Collider& other) const;
    // Whether this collider takes part in the physics step now.
    bool live() const { return isActiveAndEnabled(); }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    static constexpr size_t kNowhere = std::numeric_limits<size_t>::max();

    // The world's view of it, refreshed at each step; what every step reads comes first.
    uint32_t stamp_ = 0;  // the transform's stamp the cache was made at
    bool cached_ = false;
    bool dirty_ = false;  // moved, changed or switched on since the last step
    bool seenTrigger_ = false;
    ColliderShape seenShape_ = ColliderShape::Box;
    Vector3 seenCenter_, seenSize_;
    float seenRadius_ = 0;
    Bounds bounds_;
    uint64_t order_ = 0;  // registration number: callbacks go in this order
    size_t index_ = kNowhere;
    size_t liveIndex_ = kNowhere;
    size_t pollIndex_ = kNowhere;  // in the list of colliders looked at every step
    bool static_ = false;          // trusted not to move: isStatic as the step last took it
    // Where it sits in the grid: a range of cells, or the list of oversized colliders.
    bool placed_ = false;
    uint8_t grid_ = 0;  // solids or triggers
    GridCells cells_;
    uint64_t visit_ = 0;       // last query that saw it, so a collider in many cells counts once
    size_t overlapCount_ = 0;  // the world's standing pairs it is a side of
    // The extent as the step last worked it out and what from, to the bit: the object's turn and
    // scale and the fields that shape it. Nothing else goes into it, so it holds while they do.
    struct Extent;
    Extent ExtentAt(const Quaternion& rotation, const Vector3& scale) const;
    struct ExtentKey {
        Quaternion rotation;
        Vector3 scale, center, size;
        float radius;
        ColliderShape shape;
    };
    // Compared byte by byte: no padding in it.
    static_assert(sizeof(ExtentKey) ==
                  sizeof(Quaternion) + 3 * sizeof(Vector3) + sizeof(float) + sizeof(ColliderShape));
    bool extentKept_ = false;
    ExtentKey extentKey_{};
    Vector3 offset_, half_;
};

// The answer of a solid query, kept by the one who asks (a camera, a controller): asked again over
// the same cells while nothing was filed anew in them, it is answered without a search.
class SolidQuery {
public:
    // The live solid box colliders that met the region last asked about.
    const std::vector<Collider*>& found() const { return found_; }

private:
    friend class PhysicsWorld;
    bool valid_ = false;
    Bounds region_;
    GridCells cells_;        // the region's cells: what the search looked through
    uint64_t revision_ = 0;  // the world's revision once the answer was made
    std::vector<Collider*> found_;
    std::vector<Collider*> refound_;  // the answer before last, its storage reused
    // What the search looked at, each in its order: the solid boxes it went on to test, and the
    // colliders that are not static, which may move or change without the world hearing of it
    // until someone looks at them again.
    std::vector<Collider*> boxes_;
    struct Mover {
        Collider* collider;
        bool passed;  // a solid box then
    };
    std::vector<Mover> movers_;
};

// What the last Move ran into.
enum CollisionFlags : uint8_t {
    kCollidedNone = 0,
    kCollidedSides = 1,  // a wall or furniture stopped the move along x or z
    kCollidedBelow = 2,  // the floor (or a top face) stopped it going down
    kCollidedAbove = 4,  // a ceiling stopped it going up
};

// Moves an object by a displacement, stopped by solid boxes: the live non-trigger box colliders
// of other objects (walls, furniture, floors; spheres and triggers never block). The body is an
// upright box whose bottom centre is the object's position, the feet: radius to each side and
// height upwards. The object's own colliders never stop it.
class CharacterController final : public Component {
public:
    float radius = 0.4f;
    float height = 1.8f;
    float gravity = -9.81f;  // used by SimpleMove only
    // Whether the feet rest on a top face (or a hair above one) after the last Move or
    // SimpleMove, whatever that move was: standing still on the floor is grounded.
    bool isGrounded = false;
    uint8_t collisionFlags = kCollidedNone;  // of the last move, as Move returned them

    // Moves by a world displacement for this frame (velocity times frame time), along x, then z,
    // then y. A move into a box stops at its face and keeps the other axes, so walking into a
    // wall slides along it; every axis is swept whole, so no speed passes through a wall or
    // falls through a floor. Starting inside a box does not trap it: it may move out. Gravity is
    // the caller's: a walking component adds it to its fall speed and resets that speed while
    // isGrounded, or the speed grows without end even as the floor holds the feet.
    uint8_t Move(const Vector3& displacement);
    // Moves at a horizontal velocity (units per second, y ignored) for this frame, with this
    // controller's own gravity; the fall speed starts over while grounded.
    void SimpleMove(const Vector3& velocity);

private:
    float verticalSpeed_ = 0;
    SolidQuery near_;
    std::vector<Bounds> solids_;  // what near_ found but this object's own colliders
    // The last move worked out and where it ended; it holds while near_ is reused.
    struct Last {
        Vector3 from, displacement;
        float radius = 0, height = 0;
    };
    struct Outcome {
        Vector3 end;
        uint8_t flags = kCollidedNone;
        bool grounded = false;
    };
    Last last_;
    bool lastValid_ = false;
    Outcome lastOutcome_;
    // Where the last move left the object: its local position then, under that parent with the
    // parent's stamp then.
    struct Left {
        Ref<GameObject> parent;
        uint32_t parentStamp = 0;
        Vector3 local;
    };
    Left left_;
};

// The trigger step: enter once on overlap, exit once on leaving; a collider that is disabled or
// whose object goes inactive ends its overlaps silently and enters again once it is back.
// World bounds are cached per collider and refreshed when its transform or its fields change;
// a uniform grid over the ground plane keeps the pair tests to neighbours, and only pairs with a
// collider that changed since the last step are tested at all.
class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld();
    void Add(Collider* c);
    void Remove(Collider* c);
    void Step();
    size_t colliderCount() const { return colliders_.size(); }
    size_t liveCount() const { return live_.size(); }
    size_t polledCount() const { return polled_.size(); }
    // The live solid box colliders that meet a region, into query.found(). Found through the
    // grid as the last step filed them, so a box moved far since the last step is missed until
    // the next one; colliders switched on since are found, and the bounds of moving ones are
    // brought up to date. True when the answer is the last one: the same colliders with the
    // same bounds.
    bool SolidColliders(const Bounds& region, SolidQuery& query);
    // The nearest live solid collider (box or sphere) that a ray from `origin` along `direction`
    // meets within `maxDistance`; trigger volumes are invisible and let it pass. Bounds are
    // read as they are now, so a door that moved this frame is hit where it stands.
    bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                 float maxDistance = std::numeric_limits<float>::infinity()) const;

private:
    friend class Collider;
    struct Pair {
        Collider* a;  // the trigger (the earlier one when both are)
        Collider* b;
        uint64_t ka, kb;
        bool operator<(const Pair& o) const { return ka != o.ka ? ka < o.ka : kb < o.kb; }
        bool operator==(const Pair& o) const { return ka == o.ka && kb == o.kb; }
    };
    void Went(Collider* c);  // leaves the step: drops its pairs and its place in the grid
    void MarkDirty(Collider* c);
    [[gnu::always_inline]] bool Refresh(Collider& c);
    [[gnu::noinline]] bool Recache(Collider& c, uint32_t stamp, bool sameFields);
    void PlaceDirty();
    void Bump(const Collider& c, bool moved);
    // Inline, as the rest of a kept answer is: they are most of what an ask costs.
    [[gnu::always_inline]] inline bool NothingFiledNear(const SolidQuery& query, bool& moved) const;
    // How a kept answer fared: left as it was, worked out again over the same colliders, or
    // not kept at all.
    enum class Kept { kNo, kSame, kRefiltered };
    [[gnu::always_inline]] inline Kept Refilter(const Bounds& region, bool sameRegion,
                                                SolidQuery& query, bool moved);
    void Search(const Bounds& region, const GridCells& cells, SolidQuery& query);
    void Place(Collider& c);
    void Unplace(Collider& c);
    void PairsOf(Collider& c);
    bool SameAsBefore() const;
    template <class F>
    void ForEachNear(const GridCells& cells, bool everywhere, int firstGrid, int lastGrid, F&& f);

    std::vector<Collider*> colliders_;  // every registered collider, in no particular order
    std::vector<Collider*> live_;
    std::vector<Collider*> polled_;  // live and not static
    std::vector<Collider*> dirty_;
    // Solids and triggers apart: a moving solid looks only for triggers, the controller only
    // for solids.
    static constexpr int kSolids = 0, kTriggers = 1;
    // The colliders of each cell that ever held one, found by open addressing on the cell's
    // key: a lookup is a multiply and a probe or two. Cells are never dropped.
    class CellTable {
    public:
        std::vector<Collider*>* Find(uint64_t key) {
            if (slots_.empty()) return nullptr;
            for (size_t i = Home(key);; i = (i + 1) & mask_) {
                const Slot& s = slots_[i];
                if (s.list == kEmpty) return nullptr;
                if (s.key == key) return &lists_[s.list];
            }
        }
        std::vector<Collider*>& At(uint64_t key);

    private:
        static constexpr uint32_t kEmpty = UINT32_MAX;
        struct Slot {
            uint64_t key = 0;
            uint32_t list = kEmpty;
        };
        size_t Home(uint64_t key) const {
            return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_) & mask_;
        }
        void Grow();
        std::vector<Slot> slots_;
        std::vector<std::vector<Collider*>> lists_;
        size_t mask_ = 0;
        int shift_ = 0;
    };
    struct Grid {
        CellTable cells;
        std::vector<Collider*> oversize;
    };
    Grid grids_[2];
    std::vector<Pair> overlaps_;  // sorted
    std::vector<Pair> next_;
    std::vector<Pair> found_;  // by the colliders that changed, this step
    std::vector<std::pair<Ref<Collider>, Ref<Collider>>> exits_, enters_;
    uint64_t nextOrder_ = 1;
    uint64_t query_ = 0;
    // Moves on whenever what a solid query sees may have changed: a collider filed anew or taken
    // out of the grid, new bounds or fields taken in, a collider trusted as static or no longer.
    uint64_t revision_ = 0;
    // What each of the last revisions was about, so a kept query can tell a change near it from
    // one elsewhere: entry r % kChanges is revision r's. A query older than the log searches.
    struct Change {
        GridCells cells;
        bool anywhere = false;  // filed oversize: every query sees it
        bool nowhere = false;   // not filed among the solids: no solid query sees it
        bool moved = false;     // new bounds or fields only, where it is filed
    };
    static constexpr uint64_t kChanges = 64;
    Change changes_[kChanges];
};

}  // namespace momsim
