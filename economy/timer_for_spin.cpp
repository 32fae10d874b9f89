#include "economy/timer_for_spin.h"

#include <algorithm>
#include <cstdio>
#include <iomanip>
#include <sstream>

#include "ads/ads_inapp_manager.h"
#include "core/prefs_keys.h"
#include "economy/fortune_wheel.h"
#include "platform/engine.h"

namespace momsim {

std::string TimerForSpin::FormatStamp(std::time_t t) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

bool TimerForSpin::ParseStamp(const std::string& text, std::time_t& out) {
    std::tm tm{};
    std::istringstream in(text);
    in >> std::get_time(&tm, "%Y-%m-%d %H:%M:%S");
    if (in.fail() || tm.tm_year < 70) return false;
    in >> std::ws;
    if (!in.eof()) return false;
    out = timegm(&tm);
    // Only a date that reads back the same (no 30 February) counts.
    return FormatStamp(out) == text;
}

std::string TimerForSpin::FormatRemaining(int64_t seconds) {
    seconds = std::max<int64_t>(seconds, 0);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

void TimerForSpin::Save() {
    Prefs().WriteString(keys::TIMER_KEY, FormatStamp(timeStamp_));
    Prefs().Flush();
}

void TimerForSpin::OnEnable() {
    const std::time_t now = Engine::Get().wallClock();
    unreadable_ = false;
    if (!Prefs().Contains(keys::TIMER_KEY)) {
        timeStamp_ = now;
        Save();
    } else if (!ParseStamp(Prefs().ReadString(keys::TIMER_KEY), timeStamp_)) {
        unreadable_ = true;
        timeStamp_ = now;
    } else if (timeStamp_ > now) {
        // The clock was moved back: counting from the future would hold the spin for longer
        // than a day.
        timeStamp_ = now;
        Save();
    }
}

void TimerForSpin::OnApplicationPause(bool paused) {
    if (paused) Save();
}

void TimerForSpin::Update() {
    if (!updated_) {
        updated_ = true;
        OnApplicationPause(nn);
    }
    if (unreadable_) {
        LogError("TimerForSpin: the saved start \"" + Prefs().ReadString(keys::TIMER_KEY) +
                 "\" cannot be read");
        unreadable_ = false;
        ActivateFreeSpin();
        return;
    }
    const std::time_t now = Engine::Get().wallClock();
    if (timeStamp_ > now) {  // moved back while running
        timeStamp_ = now;
        Save();
    }
    remainingTime_ = nextFreeTurn - static_cast<int64_t>(now - timeStamp_);
    if (Text* label = timerText.get()) {
        // The label changes once a second: formatting it every frame would be most of the hook.
        // What was formatted for this many seconds is what formatting again would give.
        if (shownTime_ != remainingTime_ || label->text != shownText_) {
            shownTime_ = remainingTime_;
            shownText_ = FormatRemaining(remainingTime_);
            label->text = shownText_;
        }
    }
    if (remainingTime_ <= 0) ActivateFreeSpin();
}

void TimerForSpin::ActivateFreeSpin() {
    timeStamp_ = Engine::Get().wallClock();
    remainingTime_ = nextFreeTurn;
    Save();
    gameObject().SetActive(true);
    if (FortuneWheel* wheel = FortuneWheel::Instance()) SetActive(wheel->spinButton, true);
    LogInfo("TimerForSpin: free spin at " + FormatStamp(timeStamp_));
    if (AdsInappManager::instance) AdsInappManager::instance->CrashlyticsLogs("ActivateFreeSpin");
}

}  // namespace momsim
