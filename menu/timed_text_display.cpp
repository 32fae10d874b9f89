#include "menu/timed_text_display.h"

#include <charconv>
#include <ctime>

#include "platform/engine.h"

namespace momsim {

namespace {

// One field of one or two digits, within 0..max, followed by `end` (or the end of the text).
bool Field(const char*& p, const char* last, int max, char end, int& out) {
    const char* start = p;
    auto [ptr, ec] = std::from_chars(p, last, out);
    if (ec != std::errc() || ptr == start || ptr - start > 2 || out < 0 || out > max) return false;
    p = ptr;
    if (end == '\0') return p == last;
    if (p == last || *p != end) return false;
    ++p;
    return true;
}

}  // namespace

std::optional<int> TimedTextDisplay::ParseTimeOfDay(const std::string& text) {
    const char* p = text.data();
    const char* last = p + text.size();
    int h = 0, m = 0, s = 0;
    if (!Field(p, last, 23, ':', h) || !Field(p, last, 59, ':', m) || !Field(p, last, 59, '\0', s))
        return std::nullopt;
    return h * 3600 + m * 60 + s;
}

void TimedTextDisplay::Start() {
    StartSequence(WaitForTime());
}

// The device's local clock is the engine's wall clock, which keeps its date and time in UTC.
Sequence TimedTextDisplay::WaitForTime() {
    const std::optional<int> at = ParseTimeOfDay(targetTime);
    if (!at) co_return;
    const std::time_t now = Engine::Get().wallClock();
    std::tm today{};
    gmtime_r(&now, &today);
    today.tm_hour = today.tm_min = today.tm_sec = 0;
    const std::time_t target = timegm(&today) + *at;

    while (Engine::Get().wallClock() < target)
        co_await WaitSeconds(1);
    if (panel && displayText) {
        panel->SetActive(true);
        displayText->text = kMessage;
    }
}

}  // namespace momsim
