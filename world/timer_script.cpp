/*
 * Adds up frame time and rewrites the label each frame.
 */
#include "world/timer_script.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/engine.h"

namespace momsim {

std::string TimerScript::Format(float seconds) {
    const double minutes = std::floor(seconds / 60.0);
    // Floored first because %.0f rounds: 59.6 would print as 60. Minutes never roll into hours, so
    // 3600 gives "60:00".
    const double rest = std::floor(std::fmod(static_cast<double>(seconds), 60.0));
    char text[32];
    std::snprintf(text, sizeof text, "%02.0f:%02.0f", minutes, rest);
    return text;
}

void TimerScript::Update() {
    Timer += Time().deltaTime;
    if (Text* t = Timetext.get()) t->text = Format(Timer);
}

}  // namespace momsim
