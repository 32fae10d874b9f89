#pragma once

#include <optional>
#include <string>

#include "platform/object.h"
#include "platform/sequence.h"
#include "platform/ui.h"

namespace momsim {

// Shows a panel with a fixed message once the local clock passes a time of day. Started after
// that time it shows at once; it never waits for the next day.
class TimedTextDisplay : public Component {
public:
    static constexpr const char* kMessage = "It's time to display this message!";

    Ref<GameObject> panel;
    Ref<Text> displayText;
    std::string targetTime = "14:30:00";  // hours:minutes:seconds

    void Start() override;

    // Seconds after midnight of "H:MM:SS" (hours 0 to 23), or nothing when it is no time of day.
    static std::optional<int> ParseTimeOfDay(const std::string& text);

private:
    Sequence WaitForTime();
};

}  // namespace momsim
