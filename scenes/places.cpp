/*
 * Turns constant tables of rooms, doors and furniture into a world to walk in, and answers
 * questions about that plan. Rooms and doors are given in world units, while furniture and spots
 * count from the south-west corner of their room. BuildWorld makes the places first, then the
 * walkers, the props and the camera rig; BuildPlaces works down from place to room to floor, walls
 * and furniture. The wall builder and DoorwayOf both take a door's side and extent from DoorSide,
 * so the openings and the reported doorways agree.
 */
#include "scenes/places.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "level/game_manager.h"
#include "platform/check.h"
#include "platform/follow_camera.h"
#include "platform/physics.h"
#include "scenes/scene_kit.h"
#include "world/camera_rotate.h"
#include "world/free_look_camera.h"
#include "world/player_movement.h"
#include "world/touch_look_panel.h"

namespace momsim::scenes {

using namespace kit;

namespace {

using enum RoomId;
using enum VisualShape;

constexpr float kIndoor = 3.0f;  // wall height inside
constexpr float kFence = 1.0f;   // round the driveway and the street

constexpr uint32_t kWood = 0xC8A27A, kHouseWall = 0xF3E9DC, kFenceWood = 0x7A5C3E;
constexpr uint32_t kWardFloor = 0xF0F4F7, kWardWall = 0xDDE7EE;

// The plan, west to east and south to north. The street runs along the south of everything;
// the house, the shop and the hospital open onto it.
constexpr RoomRow kRooms[] = {
    // The house: the bedrooms along the north, a hall across the middle, the living room and
    // the kitchen (with the dining table) to the south, the driveway to the west.
    {bedroom, "Bedroom", "House", 0, 7, 10, 14, kIndoor, kWood, kHouseWall},
    {dressingRoom, "DressingRoom", "House", 10, 7, 16, 14, kIndoor, 0xD8B48A, kHouseWall},
    {childrensRoom, "ChildrensRoom", "House", 16, 7, 24, 14, kIndoor, 0xB9D7EA, 0xFFF5D6},
    {hall, "Hall", "House", 0, 4, 24, 7, kIndoor, 0xBFA58A, kHouseWall},
    {livingRoom, "LivingRoom", "House", 0, -4, 11, 4, kIndoor, kWood, 0xEADBC8},
    {kitchen, "Kitchen", "House", 11, -4, 24, 4, kIndoor, 0xE6E6E6, 0xF7F3E8},
    {driveway, "Driveway", "House", -9, -4, 0, 10, kFence, 0x9A9A9A, kFenceWood},
    {street, "Street", "Street", -12, -14, 96, -4, kFence, 0x555555, kFenceWood},
    {shop, "Shop", "Shop", 30, -4, 44, 8, kIndoor, 0xEDE3C8, 0xCDE8C9},
    // The hospital: reception and pharmacy on the street, a corridor behind them, and the
    // doctor's room, radiology and the nursery off the corridor.
    {reception, "Reception", "Hospital", 54, -4, 72, 9, kIndoor, kWardFloor, kWardWall},
    {pharmacy, "Pharmacy", "Hospital", 72, -4, 90, 9, kIndoor, kWardFloor, 0xD5F5E3},
    {corridor, "Corridor", "Hospital", 54, 9, 90, 12, kIndoor, 0xE5E8E8, kWardWall},
    {doctorsRoom, "DoctorsRoom", "Hospital", 54, 12, 66, 21, kIndoor, kWardFloor, 0xD6EAF8},
    {radiology, "Radiology", "Hospital", 66, 12, 78, 21, kIndoor, 0xE5E8E8, kWardWall},
    {nursery, "Nursery", "Hospital", 78, 12, 90, 21, kIndoor, 0xF7E1E9, 0xFDEDEC},
};

constexpr DoorRow kDoors[] = {
    {driveway, street, -4.5f, 8.6f},     // the whole front of the driveway
    {driveway, hall, 5.5f, kDoorWidth},  // the front door
    {hall, livingRoom, 5.5f, kDoorWidth},
    {hall, kitchen, 17.5f, kDoorWidth},
    {hall, bedroom, 5, kDoorWidth},
    {hall, dressingRoom, 13, kDoorWidth},
    {hall, childrensRoom, 20, kDoorWidth},
    {livingRoom, kitchen, 0, 2.4f},  // an open arch
    {street, shop, 37, 2.4f},
    {street, reception, 63, 2.4f},
    {reception, pharmacy, 2.5f, 2},
    {reception, corridor, 63, 2.4f},
    {pharmacy, corridor, 81, 2},
    {corridor, doctorsRoom, 60, 2},
    {corridor, radiology, 72, 2},
    {corridor, nursery, 84, 2},
};

// Position is the piece's centre, x then z, from the room's south-west corner; then come width
// along x, depth along z, and height. The fridge at 12.3, 7.35 in the kitchen, whose corner is at
// 11, -4, stands at world 23.3, 3.35. Moving a room in the plan therefore carries its furniture
// along.
constexpr FurnitureRow kFurniture[] = {
    {bedroom, "Bed", 3, 5.6f, 2.2f, 2.4f, 0.6f, Box, 0xF4F1EA},
    {bedroom, "Headboard", 3, 6.7f, 2.4f, 0.2f, 1.1f, Box, 0x8B5A2B},
    {bedroom, "BedsideTable", 4.6f, 6.45f, 0.6f, 0.6f, 0.6f, Box, 0x8B5A2B},
    {bedroom, "Wardrobe", 9.2f, 4.5f, 1.2f, 2.4f, 2.2f, Box, 0x6F4E37},
    {bedroom, "Rug", 3, 3, 2.6f, 1.6f, 0, Plane, 0xB5651D},

    {dressingRoom, "DressingMirror", 4.6f, 6.7f, 1.2f, 0.2f, 2, Box, 0xBFD9E6},
    {dressingRoom, "ClothesRack", 5.5f, 3.5f, 0.6f, 2.5f, 1.8f, Box, 0xA0522D},
    {dressingRoom, "ChangingScreen", 0.5f, 5.2f, 0.5f, 1.6f, 1.8f, Box, 0xE8D5B7},

    {childrensRoom, "KidBedLeft", 1, 5, 1, 2, 0.5f, Box, 0x9ED2F0},
    {childrensRoom, "KidBedRight", 7, 5, 1, 2, 0.5f, Box, 0xF7B2C4},
    {childrensRoom, "ToyBox", 4, 6.4f, 0.8f, 0.5f, 0.5f, Box, 0xF4D03F},

    {hall, "ShoeRack", 2, 0.45f, 0.8f, 0.4f, 0.5f, Box, 0x8B5A2B},
    {hall, "HallTable", 9, 2.6f, 1.2f, 0.4f, 0.8f, Box, 0x8B5A2B},

    {livingRoom, "TVStand", 0.55f, 2, 0.5f, 2, 1.2f, Box, 0x333333},
    {livingRoom, "Sofa", 4, 2, 1, 2.6f, 0.8f, Box, 0x6C7A89},
    {livingRoom, "SofaTable", 2, 5, 1.2f, 0.8f, 0.45f, Box, 0x8B5A2B},
    {livingRoom, "Desk", 9.5f, 7.45f, 1.6f, 0.7f, 0.75f, Box, 0x8B5A2B},
    {livingRoom, "Vase", 10.4f, 0.6f, 0.5f, 0.5f, 1, Cylinder, 0x5DADE2},

    {kitchen, "Fridge", 12.3f, 7.35f, 0.9f, 0.8f, 2, Box, 0xDDE3E8},
    {kitchen, "KitchenCounter", 9.5f, 7.45f, 3, 0.7f, 0.9f, Box, 0xC9B79C},
    {kitchen, "Cooker", 4.5f, 7.45f, 0.9f, 0.7f, 0.9f, Box, 0x4D4D4D},
    {kitchen, "SideCounter", 12.45f, 3, 0.7f, 2.4f, 0.9f, Box, 0xC9B79C},
    {kitchen, "DiningTable", 5, 2.5f, 4.4f, 1.4f, 0.75f, Box, 0xA0522D},

    {driveway, "Tree", 1.2f, 12.5f, 1.2f, 1.2f, 3, Cylinder, 0x2E8B57},

    {street, "Ambulance", 24, 7, 6, 2.4f, 2.6f, Box, 0xF8F8F8},
    {street, "ParkedCar", 70, 7, 4.4f, 2, 1.5f, Box, 0x2E86C1},
    {street, "RoadLine", 54, 3, 104, 0.15f, 0, Plane, 0xF2F2F2},
    {street, "LampPostA", 10, 0.8f, 0.3f, 0.3f, 4, Cylinder, 0x444444},
    {street, "LampPostB", 40, 0.8f, 0.3f, 0.3f, 4, Cylinder, 0x444444},
    {street, "LampPostC", 70, 0.8f, 0.3f, 0.3f, 4, Cylinder, 0x444444},
    {street, "LampPostD", 100, 0.8f, 0.3f, 0.3f, 4, Cylinder, 0x444444},
    {street, "TreeA", 39, 8.5f, 1.2f, 1.2f, 3, Cylinder, 0x2E8B57},
    {street, "TreeB", 59, 8.5f, 1.2f, 1.2f, 3, Cylinder, 0x2E8B57},

    {shop, "ShopCounter", 7, 9, 4, 0.8f, 1, Box, 0xB9770E},
    {shop, "Shopkeeper", 7, 10.3f, 0.6f, 0.6f, 1.7f, Capsule, 0x1ABC9C},
    {shop, "ShelfLeft", 0.7f, 6, 0.8f, 6, 1.8f, Box, 0xD5DBDB},
    {shop, "ShelfRight", 13.3f, 6, 0.8f, 6, 1.8f, Box, 0xD5DBDB},
    {shop, "ClothesRail", 4, 3, 2, 0.5f, 1.6f, Box, 0x8E44AD},

    {reception, "FrontDesk", 4.5f, 8, 4, 1, 1.1f, Box, 0xF5F5F5},
    {reception, "ReceptionNurse", 4.5f, 9.3f, 0.6f, 0.6f, 1.7f, Capsule, 0x7ED6DF},
    {reception, "WaitingChairs", 14, 3, 3, 0.6f, 0.9f, Box, 0x5D6D7E},
    {reception, "Plant", 1, 1, 0.6f, 0.6f, 1.2f, Cylinder, 0x27AE60},

    {pharmacy, "PharmacyCounter", 16.5f, 6.5f, 1, 5, 1.1f, Box, 0xF5F5F5},
    {pharmacy, "Pharmacist", 17.4f, 6.5f, 0.6f, 0.6f, 1.7f, Capsule, 0x48C9B0},
    {pharmacy, "MedicineShelf", 17.4f, 1.5f, 0.6f, 2, 2, Box, 0xE8DAEF},
    {pharmacy, "BabyClothesRack", 4, 0.7f, 2, 0.5f, 1.6f, Box, 0xF9E79F},

    {corridor, "Gurney", 22, 0.6f, 2, 0.7f, 0.9f, Box, 0xBDC3C7},
    {corridor, "Bench", 12, 2.45f, 2, 0.5f, 0.5f, Box, 0x8B5A2B},

    {doctorsRoom, "DoctorDesk", 6, 6, 3, 1.2f, 0.8f, Box, 0x8B5A2B},
    {doctorsRoom, "DrLily", 6, 7.2f, 0.6f, 0.6f, 1.7f, Capsule, 0xFDFEFE},
    {doctorsRoom, "ExamBed", 10.5f, 6.5f, 1, 2.4f, 0.8f, Box, 0xD6EAF8},
    {doctorsRoom, "Cabinet", 1, 8.3f, 1.2f, 0.6f, 2, Box, 0xECF0F1},

    {radiology, "MriScanner", 6, 6.5f, 2.4f, 3, 2.2f, Box, 0xF2F3F4},
    {radiology, "MriTable", 6, 3.6f, 0.8f, 2, 0.8f, Box, 0xAEB6BF},
    {radiology, "ControlDesk", 10.5f, 1.5f, 1.6f, 0.8f, 0.9f, Box, 0x5D6D7E},

    {nursery, "CotA", 3, 7, 1, 1.4f, 0.9f, Box, 0xFADBD8},
    {nursery, "CotB", 6, 7, 1, 1.4f, 0.9f, Box, 0xD6EAF8},
    {nursery, "CotC", 9, 7, 1, 1.4f, 0.9f, Box, 0xFCF3CF},
};

// The player rigs' outfits, by motherClothes index, then the nurse's two uniforms.
constexpr uint32_t kOutfitColors[] = {
    0xF2C230,  // yellowTrackSuit
    0x7FB3D5,  // casual
    0x2E5FB8,  // blueTrackSuit
    0xD35454,  // PantShirt
    0xE76FB1,  // MiniSkirt
    0x3FAE5A,  // TrackSuit
    0x2C3E50,  // FatherSuit
    0x8E6E53,  // FatherNew
};
constexpr uint32_t kNurseColors[] = {0x7ED6DF, 0x48C9B0};
constexpr uint32_t kSkin = 0xF1C27D;

// The order is relied on in BuildWalls, which uses a side as an index into its gaps and wall names
// and takes the first two as the sides that run along x.
enum class Side { South, North, West, East };

// An opening in one side of a room, in world units along that side, with `from` below `to`.
struct Gap {
    float from, to;
};

// A solid box with a look, `size` full extents round `center` (local to the parent).
GameObject& SolidBox(GameObject& parent, const std::string& name, const Vector3& center,
                     const Vector3& size, uint32_t color, VisualShape shape = Box) {
    // The look and the collider take the same size whatever the shape, so a Cylinder or Capsule
    // also gets its full extents as collider size.
    GameObject& g = Child(parent, name);
    g.transform.SetLocalPosition(center);
    auto& look = g.AddComponent<Visual>();
    look.shape = shape;
    look.size = size;
    look.color = Color::Hex(color);
    auto& box = g.AddComponent<Collider>();
    box.size = size;
    // Walls, floors and furniture never move, so the physics step need not look at them.
    box.isStatic = true;
    return g;
}

// Which side of `room` a door to `other` sits on, and its gap along that side.
Side DoorSide(const RoomRow& room, const RoomRow& other, const DoorRow& door, Gap& gap) {
    gap = {door.at - door.width / 2, door.at + door.width / 2};
    // Stops on a door that reaches past the stretch of edge both rooms have in common; touching
    // its ends is allowed.
    auto fits = [&](float lo, float hi) {
        MOMSIM_CHECK(gap.from >= lo && gap.to <= hi, "a door lies on the edge its two rooms share");
    };
    // Exact comparison works because rooms that touch repeat the same number in the plan; a tiny
    // difference would make them count as apart. Rooms that meet in x share no width, so testing
    // this first can't misjudge a door on a north or south edge.
    if (room.x1 == other.x0 || room.x0 == other.x1) {
        // The shared stretch runs from the larger start to the smaller end. For the hall and the
        // living room, which meet along x, the same rule gives 0 to 11.
        fits(std::max(room.z0, other.z0), std::min(room.z1, other.z1));
        return room.x1 == other.x0 ? Side::East : Side::West;
    }
    MOMSIM_CHECK(room.z1 == other.z0 || room.z0 == other.z1, "a door joins two rooms that touch");
    fits(std::max(room.x0, other.x0), std::min(room.x1, other.x1));
    return room.z1 == other.z0 ? Side::North : Side::South;
}

void BuildWalls(GameObject& roomObject, const RoomRow& room) {
    // One list of openings per side, indexed by Side.
    std::array<std::vector<Gap>, 4> gaps;
    for (const DoorRow& door : kDoors) {
        // A door is handled once for each of its two rooms. Both build their own wall along the
        // shared edge, so both must leave the same opening or one wall would block the other's
        // gap.
        if (door.a != room.id && door.b != room.id) continue;
        const RoomRow* other = FindRoom(door.a == room.id ? door.b : door.a);
        MOMSIM_CHECK(other, "a door names two rooms of the plan");
        Gap gap;
        Side side = DoorSide(room, *other, door, gap);
        gaps[static_cast<size_t>(side)].push_back(gap);
    }
    const char* names[] = {"WallSouth", "WallNorth", "WallWest", "WallEast"};
    const float w = room.x1 - room.x0, d = room.z1 - room.z0, h = room.wallHeight;
    const float t = kWallThickness;
    for (size_t s = 0; s < 4; ++s) {
        const bool alongX = s < 2;
        // Along the side, in world units, then back to the room's own.
        const float begin = alongX ? room.x0 : room.z0, end = alongX ? room.x1 : room.z1;
        auto& side = gaps[s];
        // The walk below goes from the low end to the high end, but the doors come in table order,
        // so the gaps must be sorted first.
        std::sort(side.begin(), side.end(),
                  [](const Gap& a, const Gap& b) { return a.from < b.from; });
        float at = begin;
        int piece = 0;
        // Builds one stretch of wall between two world positions on this side. The pieces are of
        // full wall height and the gaps get none, so an opening has no lintel above it.
        auto wall = [&](float from, float to) {
            // Drops stretches of no length, as when a door starts at the corner, and negative
            // ones, which arise when gaps overlap.
            if (to - from < 1e-3f) return;
            // Subtracting `begin` turns the world position into the room's own, since the pieces
            // are children of the room object.
            const float mid = (from + to) / 2 - begin, len = to - from;
            Vector3 center, size;
            switch (static_cast<Side>(s)) {
                case Side::South:
                    // Half the thickness inward from the edge keeps the wall wholly inside its
                    // room, so neighbours' walls stand back to back instead of overlapping.
                    center = {mid, h / 2, t / 2}, size = {len, h, t};
                    break;
                case Side::North:
                    center = {mid, h / 2, d - t / 2}, size = {len, h, t};
                    break;
                case Side::West:
                    center = {t / 2, h / 2, mid}, size = {t, h, len};
                    break;
                case Side::East:
                    center = {w - t / 2, h / 2, mid}, size = {t, h, len};
                    break;
            }
            std::string name = names[s];
            // The first piece keeps the plain name and later ones are numbered from 1: WallNorth,
            // WallNorth1, WallNorth2.
            if (piece++ > 0) name += std::to_string(piece - 1);
            SolidBox(roomObject, name, center, size, room.wallColor);
        };
        // Lays wall up to each gap, then jumps past it. The street's north side runs from -12 to
        // 96 with gaps at -8.8 to -0.2, 35.8 to 38.2 and 61.8 to 64.2, which leaves four pieces,
        // the last from 64.2 to 96.
        for (const Gap& g : side) {
            wall(at, g.from);
            // The maximum keeps the position from moving back when a gap ends inside an earlier,
            // wider one.
            at = std::max(at, g.to);
        }
        // The rest of the side after the last gap, or the whole side when it has no door.
        wall(at, end);
    }
}

void BuildRoom(GameObject& placeObject, const RoomRow& room) {
    GameObject& roomObject = Child(placeObject, room.name);
    // The room's origin is its south-west corner, so everything placed under it uses distances
    // from that corner.
    roomObject.transform.SetLocalPosition({room.x0, 0, room.z0});
    const float w = room.x1 - room.x0, d = room.z1 - room.z0;
    // The floor's top is at height 0.
    SolidBox(roomObject, "Floor", {w / 2, -0.1f, d / 2}, {w, 0.2f, d}, room.floorColor);
    BuildWalls(roomObject, room);
    for (const FurnitureRow& f : kFurniture) {
        if (f.room != room.id) continue;
        // Planes are flat marks such as rugs and road lines. They get no collider, so they can be
        // walked over, and lie 0.01 above the floor, because at the same height the two surfaces
        // would compete for the same pixels.
        if (f.shape == Plane) {
            GameObject& mark = Child(roomObject, f.name);
            mark.transform.SetLocalPosition({f.x, 0.01f, f.z});
            auto& look = mark.AddComponent<Visual>();
            look.shape = Plane;
            look.size = {f.width, 0, f.depth};
            look.color = Color::Hex(f.color);
            continue;
        }
        // The centre is raised by half the height so that the piece stands on the floor: a 2-high
        // wall unit is centred at 1.
        SolidBox(roomObject, f.name, {f.x, f.height / 2, f.z}, {f.width, f.height, f.depth},
                 f.color, f.shape);
    }
}

// A figure: a body in the outfit's colour, a head, and a nose that shows where she faces.
void DressAsFigure(GameObject& rig, uint32_t outfit) {
    struct Part {
        const char* name;
        Vector3 at, size;
        VisualShape shape;
        uint32_t color;
    };
    // Offsets count from the feet at height 0: the body fills 0 to 1.3 and the head 1.32 to 1.72.
    // The nose sits at positive z, so that is the way the figure faces. The parts have looks but
    // no colliders.
    const Part parts[] = {
        {"Body", {0, 0.65f, 0}, {0.6f, 1.3f, 0.5f}, Capsule, outfit},
        {"Head", {0, 1.52f, 0}, {0.38f, 0.4f, 0.38f}, Capsule, kSkin},
        {"Nose", {0, 1.54f, 0.22f}, {0.08f, 0.08f, 0.14f}, Box, 0xE0A060},
    };
    for (const Part& p : parts) {
        GameObject& g = Child(rig, p.name);
        g.transform.SetLocalPosition(p.at);
        auto& look = g.AddComponent<Visual>();
        look.shape = p.shape;
        look.size = p.size;
        look.color = Color::Hex(p.color);
    }
}

// The start spot is world (12, 0, 5.5), the same for all rigs. It is set as a local position, so
// it matches the world point when the rig's parent sits unrotated and unscaled at the origin.
void MakeWalker(GameObject& rig, uint32_t outfit) {
    DressAsFigure(rig, outfit);
    rig.AddComponent<PlayerMovement>();
    // In the hall until a level puts her at its first spawn point.
    rig.transform.SetLocalPosition(WorldPoint({hall, 12, 1.5f}));
}

// Seen when the player's own camera is hidden: the house from above, turning slowly.
void BuildOverview(GameObject& places) {
    GameObject& target = Child(places, "OverviewTarget");
    // This point lies in the hall, near the middle of the house, and is what the orbit turns
    // round.
    target.transform.SetLocalPosition({8, 0, 5});
    GameObject& eye = Child(places, "OverviewCamera");
    eye.transform.SetLocalRotation(Quaternion::Euler(45, 30, 0));
    auto& camera = eye.AddComponent<Camera>();
    // Cameras with a lower depth draw first, so a player camera of higher depth covers this view
    // while it is active.
    camera.depth = -1;
    auto& orbit = eye.AddComponent<CameraRotate>();
    orbit.targetObject = &target;
    orbit.averageDistance = 18;
}

}  // namespace

// This and the two functions below hand out views of constant tables that last for the whole run,
// so callers may keep the spans and pointers into them.
std::span<const RoomRow> Rooms() {
    return kRooms;
}
std::span<const DoorRow> Doors() {
    return kDoors;
}
std::span<const FurnitureRow> Furniture() {
    return kFurniture;
}

// Searches the plan in order and returns null for an id that has no row; the callers here check
// for that before using the result.
const RoomRow* FindRoom(RoomId id) {
    for (const RoomRow& r : kRooms)
        if (r.id == id) return &r;
    return nullptr;
}

// Describes a door as seen from its first room. The hall to bedroom door at 5 lies on the hall's
// north edge, so its centre is (5, 0, 7), `along` points east and `across` points north, into the
// bedroom.
Doorway DoorwayOf(const DoorRow& door) {
    const RoomRow* a = FindRoom(door.a);
    const RoomRow* b = FindRoom(door.b);
    MOMSIM_CHECK(a && b, "a door names two rooms of the plan");
    Gap gap;
    const Side side = DoorSide(*a, *b, door, gap);
    Doorway d;
    d.width = door.width;
    // The taller of the two walls counts: between the driveway at 1 and the hall at 3, the doorway
    // is 3 high.
    d.height = std::max(a->wallHeight, b->wallHeight);
    switch (side) {
        case Side::East:
        case Side::West:
            d.center = {side == Side::East ? a->x1 : a->x0, 0, door.at};
            d.along = Vector3::forward();
            d.across = side == Side::East ? Vector3::right() : -Vector3::right();
            break;
        case Side::North:
        case Side::South:
            d.center = {door.at, 0, side == Side::North ? a->z1 : a->z0};
            d.along = Vector3::right();
            d.across = side == Side::North ? Vector3::forward() : -Vector3::forward();
            break;
    }
    return d;
}

// Adds the room's south-west corner to the spot, at floor height 0: kitchen (5, 2.5) becomes (16,
// 0, -1.5). It doesn't check that the spot lies within the room.
Vector3 WorldPoint(const Spot& spot) {
    const RoomRow* room = FindRoom(spot.room);
    MOMSIM_CHECK(room, "a spot names a room of the plan");
    return {room->x0 + spot.x, 0, room->z0 + spot.z};
}

GameObject& BuildPlaces() {
    GameObject& places = Root("Places");
    // Remembers the place objects made so far, so that rooms with the same place name share one
    // parent whatever their order in the table.
    std::vector<std::pair<std::string, GameObject*>> placeObjects;
    for (const RoomRow& room : kRooms) {
        GameObject* place = nullptr;
        for (auto& [name, g] : placeObjects)
            if (name == room.place) place = g;
        if (!place) {
            // No offset is given to the root or to a place, so a room's local position is also its
            // place in the world.
            place = &Child(places, room.place);
            placeObjects.emplace_back(room.place, place);
        }
        BuildRoom(*place, room);
    }
    BuildOverview(places);
    return places;
}

void BuildWorld(GameManager& gm) {
    GameObject& places = BuildPlaces();
    // Empty slots are skipped without closing the gap, so a rig's colour follows its index. The
    // remainder wraps round if there are more rigs than colours: with 8 colours, index 8 gets the
    // first again.
    for (size_t i = 0; i < gm.motherClothes.size(); ++i)
        if (gm.motherClothes[i])
            MakeWalker(*gm.motherClothes[i], kOutfitColors[i % std::size(kOutfitColors)]);
    for (size_t i = 0; i < gm.nurseClothes.size(); ++i)
        if (gm.nurseClothes[i])
            MakeWalker(*gm.nurseClothes[i], kNurseColors[i % std::size(kNurseColors)]);
    // A copy, so that adding the nurses leaves the manager's own list alone. Mothers come first
    // and empty slots are kept, so the indexes of motherClothes still hold in it.
    std::vector<Ref<GameObject>> players = gm.motherClothes;
    players.insert(players.end(), gm.nurseClothes.begin(), gm.nurseClothes.end());
    BuildProps(places, players);

    // Without both the camera object and the follow rig the camera wiring is skipped altogether;
    // the places, walkers and props are already built by then.
    if (!gm.playerCamera || !gm.virtualCamera) return;
    gm.playerCamera->AddComponent<Camera>();
    FollowCamera& rig = *gm.virtualCamera;
    rig.eye = gm.playerCamera;
    GameObject& rigObject = rig.gameObject();
    auto& look = rigObject.AddComponent<TouchLookPanel>();
    auto& freeLook = rigObject.AddComponent<FreeLookCamera>();
    // The look panel and the free look share the rig's object and are joined by these fields; the
    // rig in turn holds the player's camera object as its eye.
    freeLook.lookPanel = &look;
    freeLook.rig = &rig;
}

}  // namespace momsim::scenes
