#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "platform/object.h"
#include "platform/ui.h"

namespace momsim {

// The free spin every 24 hours: counts down from the saved start and, once the day has passed,
// shows the wheel's spin button and starts over.
class TimerForSpin : public Component {
public:
    static constexpr int64_t nextFreeTurn = 24 * 3600;  // seconds

    Ref<Text> timerText;

    std::time_t timeStamp() const { return timeStamp_; }
    int64_t remainingTime() const { return remainingTime_; }

    void OnEnable() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;

    // "YYYY-MM-DD HH:MM:SS" in the game's wall clock.
    static std::string FormatStamp(std::time_t t);
    static bool ParseStamp(const std::string& text, std::time_t& out);
    // "H:MM:SS", never below 0:00:00.
    static std::string FormatRemaining(int64_t seconds);

private:
    void ActivateFreeSpin();
    void Save();

    std::time_t timeStamp_ = 0;
    int64_t remainingTime_ = nextFreeTurn;
    bool nn = false;
    bool unreadable_ = false;
    bool updated_ = false;
    // The last label written, and the seconds it was formatted from.
    std::optional<int64_t> shownTime_;
    std::string shownText_;
};

}  // namespace momsim
