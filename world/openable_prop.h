#pragma once

#include <span>
#include <vector>

#include "platform/animation.h"
#include "platform/object.h"
#include "platform/tween.h"

namespace momsim {

// What a tap-to-open prop plays and says, by kind.
struct OpenableKind {
    const char* name;
    const char* openState;
    const char* closeState;
    const char* openText;
    const char* closeText;
};

// A prop that opens and closes when tapped from within reach (curtains, double doors, a
// stretcher): a tap is the pointer going down over the prop's collider while the player stands
// less than `kReach` from it.
class OpenableProp final : public Component {
public:
    enum class Kind { curtain, doubleDoor, stretcher };
    static constexpr float kReach = 15;
    // It waits for a press nearly all the time: the frame passes it over until one comes.
    static constexpr UpdateNeeds kUpdateNeeds = UpdateNeeds::pointerDown;

    Kind kind = Kind::curtain;
    Ref<Animator> animator;
    // The player's rigs, one per outfit: the one in play measures the reach. None: no tap counts.
    std::vector<Ref<GameObject>> player;
    // What the open state shows in the window: played forward on open, backward on close.
    std::vector<Ref<Tween>> motion;

    void Update() override;

    bool open() const { return open_; }
    // The pointer is over the prop this frame: a tap within reach toggles it.
    void PointerOver();

    static std::span<const OpenableKind> Kinds();
    static const OpenableKind& Of(Kind kind);

private:
    const GameObject* PlayerInPlay() const;
    bool open_ = false;
};

}  // namespace momsim
