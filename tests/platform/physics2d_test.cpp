/*
 * Checks the overlap test for convex point lists, how a 2D collider's points follow its object's
 * parent chain, and the route that composes a world transform from an ancestor already known.
 * Shapes are plain point lists, written out or built by Square and Wedge, and each test with
 * objects runs in an Engine of its own. The last test demands equal bits, not near values, from
 * the two routes to a world transform.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/engine.h"
#include "platform/physics2d.h"

namespace momsim {
namespace {

using Shape = std::vector<Vector2>;

// Here h is half the side, so Square(0, 0, 1) runs from -1 to 1 and Square(2, 0, 1) from 1 to 3:
// the two share the line x = 1 and no area.
Shape Square(float x, float y, float h) {
    return {{x - h, y - h}, {x + h, y - h}, {x + h, y + h}, {x - h, y + h}};
}

struct OverlapCase {
    const char* what;
    Shape a, b;
    bool overlap;
};

TEST(ConvexOverlap, Cases) {
    // Touching without shared area counts as apart. The slanted triangle ends at x + y = 2, while
    // its square's nearest corner, (1.3, 1.3), sums to 2.6.
    const OverlapCase cases[] = {
        {"crossing squares", Square(0, 0, 1), Square(1.5f, 0.5f, 1), true},
        {"apart", Square(0, 0, 1), Square(3, 0, 1), false},
        {"one inside the other", Square(0, 0, 2), Square(0.5f, 0.5f, 0.2f), true},
        {"sharing an edge", Square(0, 0, 1), Square(2, 0, 1), false},
        {"sharing a corner", Square(0, 0, 1), Square(2, 2, 1), false},
        // Boxes' bounds meet, but the triangle's slanted side separates them.
        {"a triangle's slant keeps them apart",
         {{0, 0}, {2, 0}, {0, 2}},
         Square(1.8f, 1.8f, 0.5f),
         false},
        {"reversed winding", {{0, 2}, {2, 0}, {0, 0}}, Square(0.5f, 0.5f, 0.2f), true},
        {"too few points", {{0, 0}, {1, 1}}, Square(0.5f, 0.5f, 1), false},
    };
    for (const OverlapCase& c : cases) {
        EXPECT_EQ(ConvexOverlap(c.a, c.b), c.overlap) << c.what;
        // The answer must not depend on which shape is passed first.
        EXPECT_EQ(ConvexOverlap(c.b, c.a), c.overlap) << c.what << " (swapped)";
    }
}

TEST(ConvexOverlap, NeighbouringWedgesShareNoPoint) {
    // Two wedges side by side, meeting along the +x axis.
    Shape upper = Wedge(1, 20, 4), lower = Wedge(1, 20, 4);
    // 0.9397 and 0.3420 are the cosine and sine of 20 degrees. Both new coordinates are computed
    // before p is assigned, so y still turns from the old x.
    for (Vector2& p : upper)
        p = {p.x * 0.9397f - p.y * 0.3420f, p.x * 0.3420f + p.y * 0.9397f};  // +20 degrees
    for (Vector2& p : lower)
        p = {p.x * 0.9397f + p.y * 0.3420f, -p.x * 0.3420f + p.y * 0.9397f};  // -20 degrees
    // This sliver reaches 0.001 to either side of the shared axis, enough to enter both wedges.
    const Shape onEdge = {{0.8f, -0.001f}, {0.9f, -0.001f}, {0.85f, 0.001f}};
    EXPECT_TRUE(ConvexOverlap(upper, onEdge));
    EXPECT_TRUE(ConvexOverlap(lower, onEdge));
    const Shape inUpper = {{0.8f, 0.2f}, {0.9f, 0.2f}, {0.85f, 0.25f}};
    EXPECT_TRUE(ConvexOverlap(upper, inUpper));
    EXPECT_FALSE(ConvexOverlap(lower, inUpper));
}

// A shape follows its object's parent chain: a child of a disc turned a quarter turn.
TEST(Collider2D, FollowsTheTurnOfItsParent) {
    Engine engine;
    GameObject& disc = engine.CreateObject("disc");
    GameObject& seg = engine.CreateObject("seg", &disc);
    auto& shape = seg.AddComponent<Collider2D>();
    shape.points = Square(1, 0, 0.1f);
    GameObject& probe = engine.CreateObject("probe");
    auto& pointer = probe.AddComponent<Collider2D>();
    pointer.points = Square(0, 1, 0.05f);
    EXPECT_FALSE(shape.Overlaps(pointer));
    // The quarter turn carries the child's square from around (1, 0) to around (0, 1), where the
    // probe waits.
    disc.transform.SetLocalRotation(Quaternion::Euler(0, 0, 90));
    EXPECT_TRUE(shape.Overlaps(pointer));
    disc.transform.SetLocalPosition({5, 0, 0});
    EXPECT_FALSE(shape.Overlaps(pointer));
}

// Comparing bytes tells 0 from -0, which == would not.
bool SameBits(const Transform::World& a, const Transform::World& b) {
    return std::memcmp(&a.position, &b.position, sizeof a.position) == 0 &&
           std::memcmp(&a.rotation, &b.rotation, sizeof a.rotation) == 0 &&
           std::memcmp(&a.scale, &b.scale, sizeof a.scale) == 0;
}

// Composing from a known ancestor must give exactly what the full walk gives, or a turning
// disc would read its shapes a rounding apart from everything else that reads them.
TEST(WorldUnder, MatchesTheFullWalkToTheBit) {
    Engine engine;
    GameObject& canvas = engine.CreateObject("canvas");
    canvas.transform.SetLocalPosition({640.25f, 360.5f, 0});
    canvas.transform.SetLocalScale({0.013f, 0.013f, 1});
    GameObject& disc = engine.CreateObject("disc", &canvas);
    disc.transform.SetLocalPosition({-3.3f, 1.7f, 0.1f});
    disc.transform.SetLocalRotation(Quaternion::Euler(0, 0, 1234.567f));
    disc.transform.SetLocalScale({1.5f, 1.25f, 1});
    GameObject& parts = engine.CreateObject("parts", &disc);
    parts.transform.SetLocalRotation(Quaternion::Euler(3, 0, 17));
    GameObject& seg = engine.CreateObject("seg", &parts);
    seg.transform.SetLocalRotation(Quaternion::Euler(0, 0, -53.3f));
    seg.transform.SetLocalPosition({0.1f, 0.2f, 0});
    GameObject& label = engine.CreateObject("label", &seg);
    label.transform.SetLocalPosition({0.65f, 0, 0});
    // Neither this sibling, nor the canvas above the disc, nor the separate root lies under the
    // disc, yet WorldUnder must answer for them too.
    GameObject& elsewhere = engine.CreateObject("elsewhere", &canvas);
    elsewhere.transform.SetLocalPosition({7, 8, 9});
    GameObject& root = engine.CreateObject("root");
    root.transform.SetLocalPosition({1, 2, 3});

    // Read once and used for every object below, so nothing may move after this.
    const Transform::World top = disc.transform.world();
    for (GameObject* g : {&disc, &parts, &seg, &label, &elsewhere, &canvas, &root}) {
        SCOPED_TRACE(g->name);
        EXPECT_TRUE(SameBits(WorldUnder(disc, top, *g), g->transform.world()));
    }
    // And the corners from a known world are the corners of the full walk.
    auto& shape = label.AddComponent<Collider2D>();
    shape.points = Wedge(1, 22.5f, 6);
    std::vector<Vector2> known;
    shape.WorldPoints(WorldUnder(disc, top, label), known);
    EXPECT_EQ(known, shape.WorldPoints());
}

}  // namespace
}  // namespace momsim
