#pragma once

#include "platform/object.h"
#include "platform/sequence.h"
#include "platform/ui.h"

namespace momsim {

// Sets a bar's fill, kept within 0..1 as an image's fill is; an empty handle does nothing.
void SetFill(const Ref<Image>& bar, float amount);

// A loading bar that fills almost at once. The fill runs when the panel is shown and again when
// the component starts, so the first showing rises twice as fast; the progress is never reset,
// so a later showing settles on the target at once.
class loading : public Component {
public:
    Ref<Image> fillImage, whiteimage;
    float fillSpeed = 100;  // fill units per second
    float targetFillAmount = 1;
    float currentFillAmount = 0;

    void OnEnable() override;
    void Start() override;

private:
    Sequence Fill();
};

}  // namespace momsim
