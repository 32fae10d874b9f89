#pragma once

#include <string>

#include "platform/object.h"
#include "platform/physics2d.h"
#include "platform/ui.h"

namespace momsim {

// One segment of the wheel: shows the prize of its place among its siblings and tells the wheel
// when the pointer enters it.
class WheelPart : public Component {
public:
    Ref<Image> spRend;
    Ref<Text> valueText;
    Ref<Collider2D> pointCollider;

    // Its place among its siblings, read when asked so it holds before the segment first shows.
    int myIndex() const;
    void Start() override;
    void OnPointerEnter();
};

// One rim light.
class DotLight : public Component {
public:
    Ref<Image> spRend;
};

// A pin the pointer ticks against as the disc turns.
class DotForSound : public Component {
public:
    Ref<Image> pointSprite;
    Ref<Collider2D> shape;
    void Awake() override;
    void OnContact();
};

// The sibling position of an object under its parent.
int SiblingIndex(const GameObject& g);

}  // namespace momsim
