/*
 * Ties segments and pins to the wheel: a segment's place among its siblings is its prize index,
 * used for its label and reported when the pointer enters, while a pin's contact plays the hit
 * sound.
 */
#include "economy/wheel_part.h"

#include "economy/fortune_wheel.h"

namespace momsim {

// An object without a parent gives 0, the same answer as a first child.
int SiblingIndex(const GameObject& g) {
    const GameObject* parent = g.parent();
    if (!parent) return 0;
    const auto& siblings = parent->children();
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == &g) return static_cast<int>(i);
    return 0;
}

int WheelPart::myIndex() const {
    return SiblingIndex(gameObject());
}

void WheelPart::Start() {
    if (!pointCollider) pointCollider = gameObject().GetComponent<Collider2D>();
    if (FortuneWheel* wheel = FortuneWheel::Instance())
        if (valueText) valueText->text = wheel->Prize(myIndex());
}

void WheelPart::OnPointerEnter() {
    if (FortuneWheel* wheel = FortuneWheel::Instance()) wheel->SetSelectedReward(myIndex());
}

void DotForSound::Awake() {
    if (!pointSprite) pointSprite = gameObject().GetComponent<Image>();
    if (!shape) shape = gameObject().GetComponent<Collider2D>();
}

void DotForSound::OnContact() {
    if (FortuneWheel* wheel = FortuneWheel::Instance()) wheel->PlayHitClip();
}

}  // namespace momsim
