#pragma once

#include <string>

#include "platform/object.h"
#include "platform/ui.h"

namespace momsim {

// Counts the seconds since it started and shows them as minutes and seconds ("01:05").
class TimerScript : public Component {
public:
    float Timer = 0;
    Ref<Text> Timetext;

    void Update() override;
    static std::string Format(float seconds);
};

}  // namespace momsim
