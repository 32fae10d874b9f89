#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/physics.h"

namespace momsim {
class Engine;
class GameObject;
}  // namespace momsim

namespace momsim::bot {

// The component as a T when it is exactly one: the bot looks over every component of a scene,
// and the exact class is far cheaper to ask than a dynamic_cast.
template <class T>
T* Exactly(const std::unique_ptr<Component>& c) {
    static_assert(std::is_final_v<T>);
    return IsExactly<T>(*c) ? static_cast<T*>(c.get()) : nullptr;
}

// The floor as a walker sees it: square cells over every floor, each free or blocked by a solid
// box that stands in the way of her body. Built from the live colliders of the running scene, so
// whatever stands there now (walls, furniture, anything a level adds) is in it; the leaves of
// closed doors are left out because they open as she comes, an open leaf stands in the way.
class NavGrid {
public:
    static constexpr float kCell = 0.2f;
    static constexpr float kBodyHeight = 1.8f;

    // `walker` is left out with everything under it (she carries items); boxes are grown by
    // `radius`, her half width and whatever room to spare the route should keep.
    // With `throughDoors`, open leaves are left out too (they swing away as she walks on).
    void Build(Engine& engine, const GameObject* walker, float radius, bool throughDoors = false);
    // Marks a box as blocked, grown by the radius, as `Build` does for every solid box.
    void Block(const Bounds& box);
    void AddFloor(const Bounds& top);

    // A walkable route from `from` to somewhere inside `goal` (on x and z), as turning points;
    // empty when there is none. With a `budget`, the search also gives up after taking that
    // many cells per cell of the straight distance (and a few thousand to start with).
    std::vector<Vector3> Route(const Vector3& from, const Bounds& goal, int budget = 0) const;

    bool Walkable(const Vector3& p) const;
    int width() const { return w_; }
    int depth() const { return d_; }

    // The extent to cover, before any floor or block is added, and how far blocks are grown.
    void Reset(float x0, float z0, float x1, float z1);
    void SetRadius(float radius) {
        radius_ = radius;
        built_ = false;
    }
    // Searches of this grid use the other's scratch from now on: grids over the same floors
    // need the same room, and one set of it is made and touched once.
    void ShareScratch(const NavGrid& other) { scratch_ = other.scratch_; }

private:
    // Cells are kept with a ring of blocked cells around the floor, so a search looks at its
    // neighbours without asking whether they are on the grid.
    static constexpr uint8_t kFloor = 1, kBlocked = 2;
    int Stride() const { return w_ + 2; }
    int Index(int i, int j) const { return (j + 1) * Stride() + i + 1; }
    bool Open(int at) const { return cells_[static_cast<size_t>(at)] == kFloor; }
    bool Free(int i, int j) const {
        return i >= 0 && j >= 0 && i < w_ && j < d_ && Open(Index(i, j));
    }
    bool CellOf(const Vector3& p, int& i, int& j) const;
    Vector3 Center(int i, int j) const;
    Vector3 CenterAt(int at) const { return Center(at % Stride() - 1, at / Stride() - 1); }
    bool Clear(const Vector3& a, const Vector3& b) const;  // a straight walk stays on free cells
    // The same, point by point along the walk: the answer.
    bool Sampled(const Vector3& a, const Vector3& b) const;
    // Every cell the line may touch is free: a quick yes for most walks, never a wrong one.
    bool CellsFree(const Vector3& a, const Vector3& b) const;
    bool RowFree(int r, int c0, int c1) const;  // bits c0 to c1 of row r, with the ring
    void Mark(int i0, int i1, int j0, int j1, uint8_t bit);

    float x0_ = 0, z0_ = 0;
    float radius_ = 0.5f;
    int w_ = 0, d_ = 0;
    std::vector<uint8_t> cells_;
    // How many grown boxes stand on each cell, so one that goes frees only its own cells.
    std::vector<uint16_t> covers_;
    // What the last two builds found, in the order the physics world gave them; false once the
    // cells were changed by hand.
    std::vector<Bounds> rawFloors_, rawSolids_, lastRawFloors_, lastRawSolids_;
    bool built_ = false;
    std::vector<Bounds> sortedOld_, sortedNew_;  // scratch
    SolidQuery solids_;  // the last ask, kept by the physics world while nothing it saw changed
    void Cover(const Bounds& box, int count);  // puts a box down (1) or takes it off (-1)
    void Rebuild();                            // from the floors and boxes found alone
    void Update();  // from the cells of the build before, by the boxes that differ
    static void CollectByWalk(Engine& engine, const GameObject* walker, bool throughDoors,
                              std::vector<Bounds>& floors, std::vector<Bounds>& solids);
    // Scratch for `Route`, kept to spare the allocations and shared by the grids of one floor
    // plan (`ShareScratch`): a search makes all of it its own before it reads any. A cell's cost
    // counts only when stamped with the current search's number, so nothing has to be wiped
    // between searches.
    struct Queued {
        uint32_t total, cost;  // estimated, and of the way there when queued
        int at;
        bool operator<(const Queued& o) const {
            // Cheapest estimated total first; among equals the one got furthest, so ties go
            // deeper.
            return total != o.total ? total > o.total : cost < o.cost;
        }
    };
    struct Seen {
        uint32_t stamp = 0;
        uint32_t cost = 0;  // of the cheapest way there found
    };
    struct Scratch {
        std::vector<Seen> seen;
        uint32_t search = 0;
        // Made for the grid's size and left unset: a cell's way in is read only once the
        // current search has stamped the cell.
        std::unique_ptr<int[]> came;
        std::vector<Queued> queue;  // a heap
        std::vector<Vector3> way;
    };
    std::shared_ptr<Scratch> scratch_ = std::make_shared<Scratch>();
    // The free cells as bits, by rows and by columns of the grid with its ring, for the straight
    // scans of `Route`; made again from the cells after a Reset or a floor, and kept with every
    // box put down or taken off since.
    mutable std::vector<uint64_t> rowBits_, colBits_;
    mutable int rowWords_ = 0, colWords_ = 0;
    mutable bool bitsStale_ = true;
    size_t Row(int r) const { return static_cast<size_t>(r * rowWords_); }
    size_t Col(int c) const { return static_cast<size_t>(c * colWords_); }
    static bool Bit(const std::vector<uint64_t>& bits, size_t line, int pos) {
        return (bits[line + static_cast<size_t>(pos >> 6)] >> (pos & 63)) & 1;
    }
    void SetBit(int r, int c, bool open) const;  // row and column with the ring
    void MakeBits() const;
    // Along one line of bits from `pos` on (dir 1) or back (-1): the first place that is shut
    // or where a side line (`a`, `b`) opens up.
    static int Scan(const uint64_t* line, const uint64_t* a, const uint64_t* b, int words, int pos,
                    int dir);
};

}  // namespace momsim::bot
