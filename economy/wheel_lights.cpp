/*
 * Runs the rim's two light shows as sequences that loop until Restart stops them. Idle and
 * Spinning record the wanted show and restart, and OnEnable brings the recorded one back. Collect
 * has to fill the light list first, since Restart starts nothing while it is empty.
 */
#include "economy/wheel_lights.h"

#include "economy/wheel_part.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace momsim {

namespace {
constexpr int kChaserStarts[] = {0, 10, 20};
}

void WheelLights::Collect() {
    lightObjs_.clear();
    for (const Ref<GameObject>& child : gameObject().children())
        if (child)
            if (auto* light = child->GetComponent<DotLight>()) lightObjs_.push_back(light);
}

void WheelLights::Set(int index, bool on) {
    if (index < 0 || index >= lightCount()) return;
    if (DotLight* light = lightObjs_[static_cast<size_t>(index)].get())
        if (light->spRend) light->spRend->sprite = dots[on ? 1 : 0];
}

void WheelLights::AllOff() {
    for (int i = 0; i < lightCount(); ++i)
        Set(i, false);
}

void WheelLights::Idle() {
    spinningShow_ = false;
    Restart();
}

void WheelLights::Spinning() {
    spinningShow_ = true;
    Restart();
}

void WheelLights::OnEnable() {
    Restart();
}

// Stopping comes first: a sequence cut off between its waits leaves its lights lit, and AllOff
// clears them before the next show.
void WheelLights::Restart() {
    StopAllSequences();
    AllOff();
    if (!isActiveAndEnabled() || lightCount() == 0) return;
    if (spinningShow_) {
        for (int start : kChaserStarts)
            StartSequence(LightAnimDuringSpinning(start));
    } else {
        StartSequence(PlayAnimationWhenStationary(0, 1));
    }
}

Sequence WheelLights::PlayAnimationWhenStationary(int a, int b) {
    for (;;) {
        co_await WaitSeconds(0.2);
        ++count_;
        for (int i = 0; i < lightCount(); ++i)
            Set(i, (i % 2 == 0 ? a : b) == 1);
        // The limit is drawn anew on each blink, so counts 1 to 9 always swap and later ones end
        // the blinking by chance.
        if (count_ < Engine::Get().Stream("lights").Range(10, 30)) {
            std::swap(a, b);
            continue;
        }
        co_await SymetricLightMovement(0);
        count_ = 0;
        a = 0, b = 1;
    }
}

Sequence WheelLights::SymetricLightMovement(int i) {
    for (; i < lightCount(); ++i) {
        Set(i, true);
        co_await WaitSeconds(0.05);
        Set(i, false);
        co_await NextFrame();
    }
}

// With 12 lights, the chaser at 10 lights 10 and 11, steps to 12, finds no pair and wraps to 0; a
// start past the end wraps likewise.
Sequence WheelLights::LightAnimDuringSpinning(int i) {
    for (;;) {
        co_await WaitSeconds(0.05);
        if (i < lightCount() - 1) {
            Set(i, true);
            Set(i + 1, true);
            co_await WaitSeconds(0.1);
            Set(i, false);
            Set(i + 1, false);
            i += 2;
        } else {
            i = 0;
        }
    }
}

}  // namespace momsim
