#pragma once

#include <string>
#include <vector>

#include "platform/object.h"

namespace momsim {

// The phone's back key (Esc on a desktop): presses the first of `buttons` that can be clicked
// now, as a thumb on that button would, so the key never does what the screen would not let a
// tap do. The game scene lists them most specific first: resume a pause, close the briefing,
// then pause.
class BackKey final : public Component {
public:
    static constexpr UpdateNeeds kUpdateNeeds = UpdateNeeds::keyDown;
    std::string key = "Escape";
    std::vector<std::string> buttons;  // button labels: "handler" or "handler(argument)"

    void Update() override;
};

}  // namespace momsim
