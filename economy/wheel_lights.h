#pragma once

#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/sequence.h"

namespace momsim {

class DotLight;

// The light shows around the rim. They own their sequences, so switching shows never stops the
// disc's turn; a show that is on when the lights are hidden starts again when they come back.
class WheelLights : public Component {
public:
    std::string dots[2];  // off, on

    void Collect();  // the rim lights under this object
    void Idle();
    void Spinning();
    int lightCount() const { return static_cast<int>(lightObjs_.size()); }
    bool spinningShow() const { return spinningShow_; }
    int count() const { return count_; }
    void OnEnable() override;

private:
    void Restart();
    void Set(int index, bool on);
    void AllOff();
    Sequence PlayAnimationWhenStationary(int a, int b);
    Sequence SymetricLightMovement(int i);
    Sequence LightAnimDuringSpinning(int i);

    std::vector<Ref<DotLight>> lightObjs_;
    bool spinningShow_ = false;
    int count_ = 0;
};

}  // namespace momsim
