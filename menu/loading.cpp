/*
 * Raises two bar images frame by frame from a shared progress value until it reaches the target.
 */
#include "menu/loading.h"

#include <algorithm>

#include "platform/engine.h"

namespace momsim {

void SetFill(const Ref<Image>& bar, float amount) {
    if (Image* image = bar.get()) image->fillAmount = std::clamp(amount, 0.0f, 1.0f);
}

void loading::OnEnable() {
    StartSequence(Fill());
}

void loading::Start() {
    StartSequence(Fill());
}

Sequence loading::Fill() {
    while (currentFillAmount < targetFillAmount) {
        // At speed 100, a 0.016 s frame adds 1.6, which SetFill clamps to 1.
        currentFillAmount += Time().deltaTime * fillSpeed;
        SetFill(fillImage, currentFillAmount);
        SetFill(whiteimage, currentFillAmount);
        co_await NextFrame();
    }
    SetFill(fillImage, targetFillAmount);
}

}  // namespace momsim
