#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/visual.h"

namespace momsim {
class GameManager;
}

namespace momsim::scenes {

// The rooms of the house, the street, the hospital and the shop.
enum class RoomId {
    none,
    bedroom,
    dressingRoom,
    childrensRoom,
    hall,
    livingRoom,
    kitchen,
    driveway,
    street,
    shop,
    reception,
    pharmacy,
    corridor,
    doctorsRoom,
    radiology,
    nursery,
};

// A room is a rectangle of floor on the world's x (east) and z (north), walled all round at its
// own edge; a door is a gap in the two walls where two rooms meet.
struct RoomRow {
    RoomId id;
    const char* name;   // its object under the place
    const char* place;  // "House", "Street", "Hospital" or "Shop"
    float x0, z0, x1, z1;
    float wallHeight;
    uint32_t floorColor, wallColor;
};

struct DoorRow {
    RoomId a, b;  // the two rooms; they share an edge
    float at;     // the gap's centre along that edge, in world units
    float width;
};

// Furniture stands on the floor of its room, measured from the room's south-west corner. Flat
// shapes (planes) are markings on the floor and do not stop anyone; everything else is solid.
struct FurnitureRow {
    RoomId room;
    const char* name;
    float x, z;                  // centre
    float width, depth, height;  // along x, z and up
    VisualShape shape;
    uint32_t color;
};

// Where a checkpoint or spawn point stands: a room, a point measured from its south-west
// corner, and the way one faces there in degrees (0 looks north, 90 east).
struct Spot {
    RoomId room = RoomId::none;
    float x = 0, z = 0;
    float heading = 0;
};

constexpr Spot At(RoomId room, float x, float z, float heading = 0) {
    return {room, x, z, heading};
}

inline constexpr float kWallThickness = 0.2f;
inline constexpr float kDoorWidth = 1.6f;

// Where a doorway's gap is: its middle on the line where the two rooms meet, the way along
// that line, the way across it from room a into room b, its width, and the height of the
// higher of the two walls (a house wall beside a fence is a house door).
struct Doorway {
    Vector3 center, along, across;
    float width = 0, height = 0;
};
Doorway DoorwayOf(const DoorRow& door);

std::span<const RoomRow> Rooms();
std::span<const DoorRow> Doors();
std::span<const FurnitureRow> Furniture();
const RoomRow* FindRoom(RoomId id);
// The spot on the floor, in world units.
Vector3 WorldPoint(const Spot& spot);

// Every place under one root object "Places" of the scene being built.
GameObject& BuildPlaces();
// The player rigs as figures in their outfits, walking; the follow camera's eye and look; the
// places themselves.
void BuildWorld(GameManager& gm);
// The doors, the openable props and the fans in the places (scenes/props.cpp); `players` are
// the rigs whose reach the props measure.
void BuildProps(GameObject& places, const std::vector<Ref<GameObject>>& players);

}  // namespace momsim::scenes
