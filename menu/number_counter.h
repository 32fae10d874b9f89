#pragma once

#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/sequence.h"
#include "platform/ui.h"

namespace momsim {

// The pregnancy tips of the loading panels, one drawn at random each showing.
inline constexpr const char* kLoadingTips[] = {
    "Tip: Eat healthy for a strong and healthy baby!",
    "Tip: Remember to schedule your prenatal checkups!",
    "Tip: Stay active with safe exercises during pregnancy!",
    "Tip: Prepare your hospital bag in advance!",
    "Tip: Bond with your baby by talking to them!",
    "Don't forget to take your prenatal vitamins!",
    "Tip: Take time to relax and reduce stress!",
    "Tip: Create a cozy nursery for your little one!",
    "Tip: Plan a birth announcement for your family and friends!",
};

// A loading bar that fills over a second with a tip under it; each showing starts from empty
// with a new tip.
class NumberCounter : public Component {
public:
    Ref<Image> WHITE, loadingFill;
    Ref<Text> TipsToPlayText;  // optional
    float maxValue = 1;
    float fillSpeed = 1;  // value units per second
    float currentValue = 0, currentValue2 = 0;
    std::vector<std::string> loadingTips;

    NumberCounter();
    void Start() override;
    void OnEnable() override;
    void UpdateUI();

private:
    void Empty();
    Sequence Increment();
};

}  // namespace momsim
