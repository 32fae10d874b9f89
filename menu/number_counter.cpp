/*
 * Drives two fill images from a pair of counters, which a sequence started by OnEnable advances
 * each frame from zero until the first reaches the maximum.
 */
#include "menu/number_counter.h"

#include <iterator>

#include "menu/loading.h"
#include "platform/engine.h"

namespace momsim {

NumberCounter::NumberCounter() : loadingTips(std::begin(kLoadingTips), std::end(kLoadingTips)) {}

void NumberCounter::Empty() {
    currentValue = 0;
    currentValue2 = 0;
    SetFill(loadingFill, 0);
    SetFill(WHITE, 0);
}

void NumberCounter::Start() {
    Empty();
}

void NumberCounter::OnEnable() {
    Empty();
    StartSequence(Increment());
    // Returns before the draw because an empty list has no index to pick; the fill is already
    // running.
    if (loadingTips.empty()) return;
    const int pick = Engine::Get().Stream("tips").Range(0, static_cast<int>(loadingTips.size()));
    if (TipsToPlayText) TipsToPlayText->text = loadingTips[static_cast<size_t>(pick)];
}

void NumberCounter::UpdateUI() {
    SetFill(loadingFill, currentValue / maxValue);
    SetFill(WHITE, currentValue2 / maxValue);
}

Sequence NumberCounter::Increment() {
    while (currentValue < maxValue) {
        // Scaled by frame time: at the defaults a 0.02 s frame adds 0.02.
        const float step = Time().deltaTime * fillSpeed;
        currentValue += step;
        currentValue2 += step;
        UpdateUI();
        co_await NextFrame();
    }
    // The last step can overshoot, as 0.99 + 0.02 = 1.01 does.
    currentValue = maxValue;
    UpdateUI();
}

}  // namespace momsim
