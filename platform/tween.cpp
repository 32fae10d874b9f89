#include "platform/tween.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <utility>

#include "platform/engine.h"
#include "platform/ui.h"

namespace momsim {

namespace {

// Frame times are floats; a play that is this close to its end has arrived, so a 0.3 s tween
// at 30 frames a second ends on its 9th frame and not a frame late.
constexpr double kArrived = 1e-5;

std::vector<Tween*>& Registry() {
    static std::vector<Tween*> tweens;
    return tweens;
}

void RunCallback(const std::string& who, const std::function<void()>& fn) {
    if (!fn) return;
    try {
        fn();
    } catch (const std::exception& e) {
        Engine::Get().Log(LogLevel::Error, who + ": completion callback failed: " + e.what());
    } catch (...) {
        Engine::Get().Log(LogLevel::Error, who + ": completion callback failed");
    }
}

float Ease(TweenEase ease, float t) {
    switch (ease) {
        case TweenEase::EaseIn:
            return t * t;
        case TweenEase::EaseOut:
            return 1 - (1 - t) * (1 - t);
        case TweenEase::EaseInOut:
            return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
        case TweenEase::Linear:
            break;
    }
    return t;
}

// Snapshot first: acting on one tween must not disturb the walk over the others.
template <class Fn>
void ForEachWithId(const std::string& id, Fn fn) {
    if (id.empty()) return;
    std::vector<Ref<Tween>> hits;
    for (Tween* t : Registry())
        if (t->id == id && !t->gameObject().destroying()) hits.emplace_back(t);
    for (auto& r : hits)
        if (Tween* t = r.get()) fn(*t);
}

}  // namespace

// --- Tween

Tween::Tween() {
    Registry().push_back(this);
}

Tween::~Tween() {
    auto& reg = Registry();
    reg.erase(std::remove(reg.begin(), reg.end(), this), reg.end());
}

void Tween::Announce(const char* action) {
    if (!Engine::Exists()) return;
    // Sent on every play and pause: plain fields, whose JSON only a reader of the trace pays for.
    TraceFields fields = TraceFields::Plain();
    fields.Text("path", gameObject().path()).Text("id", id).Text("action", action);
    Engine::Get().EmitPlain("tween", std::move(fields));
}

// Announce last: whoever watches the trace may destroy this tween.
void Tween::Play(int direction, const char* action) {
    if (!playing_ || direction_ != direction) {
        direction_ = direction;
        playing_ = true;
        delayLeft_ = std::max(0.0f, delay);
        SetTicking(true);
    }
    Announce(action);
}

void Tween::PlayForward() {
    Play(1, "forward");
}

void Tween::PlayBackward() {
    Play(-1, "backward");
}

void Tween::Restart() {
    progress_ = 0;
    direction_ = 1;
    playing_ = true;
    delayLeft_ = std::max(0.0f, delay);
    SetTicking(true);
    Apply();
    Announce("restart");
}

void Tween::Pause() {
    playing_ = false;
    SetTicking(false);
    Announce("pause");
}

void Tween::Sample(float p) {
    progress_ = std::clamp(static_cast<double>(p), 0.0, 1.0);
    Apply();
}

void Tween::Apply() {
    float t = Ease(ease, static_cast<float>(progress_));
    GameObject& g = gameObject();
    switch (property) {
        case TweenProperty::Alpha: {
            float a = fromValue + (toValue - fromValue) * t;
            if (auto* group = g.GetComponent<CanvasGroup>())
                group->alpha = a;
            else if (auto* image = g.GetComponent<Image>())
                image->alpha = a;
            break;
        }
        case TweenProperty::Fill:
            if (auto* image = g.GetComponent<Image>())
                image->fillAmount = fromValue + (toValue - fromValue) * t;
            break;
        case TweenProperty::Scale:
            g.transform.SetLocalScale(Vector3::Lerp(fromVector, toVector, t));
            break;
        case TweenProperty::Position:
            g.transform.SetLocalPosition(Vector3::Lerp(fromVector, toVector, t));
            break;
        case TweenProperty::Rotation: {
            Vector3 e = Vector3::Lerp(fromVector, toVector, t);
            g.transform.SetLocalRotation(Quaternion::Euler(e.x, e.y, e.z));
            break;
        }
    }
}

void Tween::Tick(float deltaTime, float unscaledDeltaTime) {
    if (!playing_) return;
    double step = ignoreTimeScale ? unscaledDeltaTime : deltaTime;
    if (delayLeft_ > 0) {
        delayLeft_ -= step;
        if (delayLeft_ > kArrived) return;
        step = std::max(0.0, -delayLeft_);
        delayLeft_ = 0;
    }
    double amount = duration > 0 ? step / duration : 1.0;
    double p = progress_ + direction_ * amount;
    bool finished = false;
    switch (style) {
        case TweenStyle::Once:
            if (direction_ > 0 && p >= 1 - kArrived) {
                p = 1;
                finished = true;
            } else if (direction_ < 0 && p <= kArrived) {
                p = 0;
                finished = true;
            }
            break;
        case TweenStyle::Loop:
            if (p >= 1 || p < 0) p -= std::floor(p);
            break;
        case TweenStyle::PingPong:
            // One bounce per frame at most; a step over a whole play is cut short at the end.
            if (p > 1) {
                p = std::max(0.0, 2 - p);
                direction_ = -1;
            } else if (p < 0) {
                p = std::min(1.0, -p);
                direction_ = 1;
            }
            break;
    }
    progress_ = p;
    Apply();
    if (!finished) return;
    playing_ = false;
    SetTicking(false);
    if (!onComplete) return;  // most tweens have none, and then need no name either
    // The callback may replace itself or destroy this object; run a copy.
    std::function<void()> done = onComplete;
    RunCallback("tween " + gameObject().path(), done);
}

std::vector<Tween*> Tween::WithId(const std::string& id) {
    std::vector<Tween*> out;
    ForEachWithId(id, [&](Tween& t) { out.push_back(&t); });
    return out;
}

void Tween::PlayForwardAll(const std::string& id) {
    ForEachWithId(id, [](Tween& t) { t.PlayForward(); });
}

void Tween::PlayBackwardAll(const std::string& id) {
    ForEachWithId(id, [](Tween& t) { t.PlayBackward(); });
}

void Tween::RestartAll(const std::string& id) {
    ForEachWithId(id, [](Tween& t) { t.Restart(); });
}

void Tween::PauseAll(const std::string& id) {
    ForEachWithId(id, [](Tween& t) { t.Pause(); });
}

void Tween::PlayOn(std::span<const Ref<GameObject>> objects, const std::string& id, bool forward) {
    for (const Ref<GameObject>& o : objects)
        if (GameObject* g = o.get())
            for (const auto& c : g->components())
                if (auto* t = dynamic_cast<Tween*>(c.get()); t && t->id == id)
                    forward ? t->PlayForward() : t->PlayBackward();
}

// --- UTF-8

namespace {
bool IsContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}
// A continuation byte is the one whose top bit is set and whose next bit is not; so many of the
// eight bytes of `w` are.
constexpr uint64_t kTops = 0x8080808080808080ull;
size_t Continuations(uint64_t w) {
    return static_cast<size_t>(std::popcount(w & ~(w << 1) & kTops));
}
}  // namespace

size_t Utf8Length(const std::string& s) {
    // Typing text asks every frame, so eight bytes at a time.
    size_t continuations = 0, i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        continuations += Continuations(w);
    }
    for (; i < s.size(); ++i)
        if (IsContinuation(static_cast<unsigned char>(s[i]))) ++continuations;
    return s.size() - continuations;
}

size_t Utf8PrefixBytes(const std::string& s, size_t count) {
    // Whole steps of eight bytes while every letter starting in them is among the first
    // `count`, then byte by byte up to the start of letter `count`.
    size_t seen = 0, i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        const size_t starts = 8 - Continuations(w);
        if (seen + starts > count) break;
        seen += starts;
    }
    for (; i < s.size(); ++i) {
        if (IsContinuation(static_cast<unsigned char>(s[i]))) continue;
        if (seen == count) return i;
        ++seen;
    }
    return s.size();
}

std::string Utf8Prefix(const std::string& s, size_t count) {
    return s.substr(0, Utf8PrefixBytes(s, count));
}

// --- TypingText

namespace {
// As with tweens: float frame times should not hold a letter back by a frame.
constexpr double kLetterSlack = 1e-4;
}  // namespace

TypingText::TypingText() = default;

void TypingText::Show(size_t count) {
    const size_t bytes = Utf8PrefixBytes(endText, count);
    // Short of the end, letter `count` exists, so there are more than `count`.
    ShowBytes(bytes < endText.size() ? count : Utf8Length(endText), bytes);
}

void TypingText::ShowBytes(size_t count, size_t bytes) {
    shown_ = count;
    // Written in place: the label keeps its room from frame to frame.
    if (auto* label = gameObject().GetComponent<Text>()) label->text.assign(endText, 0, bytes);
}

bool TypingText::done() const {
    return shown_ >= Utf8Length(endText);
}

void TypingText::SetEndText(std::string text) {
    endText = std::move(text);
    Restart();
}

void TypingText::Restart() {
    begun_ = true;
    elapsed_ = 0;
    playing_ = true;
    SetTicking(true);
    Show(0);
}

void TypingText::PlayForward() {
    if (!begun_) {
        Restart();
        return;
    }
    Show(shown_);
    playing_ = !done();
    SetTicking(playing_);
}

void TypingText::Pause() {
    playing_ = false;
    SetTicking(false);
}

void TypingText::Complete() {
    bool wasDone = begun_ && done();
    begun_ = true;
    playing_ = false;
    SetTicking(false);
    Show(Utf8Length(endText));
    // Skipping ahead still counts as finishing, once.
    if (!wasDone && onComplete)
        RunCallback("typing " + gameObject().path(), std::function<void()>(onComplete));
}

void TypingText::OnEnable() {
    // Added at run time, it wakes before its text is set; SetEndText starts it then.
    if (playOnEnable && !begun_ && !endText.empty()) Restart();
}

void TypingText::Tick(float deltaTime, float unscaledDeltaTime) {
    if (!playing_) return;
    elapsed_ += ignoreTimeScale ? unscaledDeltaTime : deltaTime;
    // The letters due by now; no text has more letters than bytes.
    size_t due = endText.size();
    if (charactersPerSecond > 0) {
        double typed = std::floor(elapsed_ * charactersPerSecond + kLetterSlack);
        if (typed < static_cast<double>(due)) due = static_cast<size_t>(typed);
    }
    if (due >= shown_) {
        // While letter `due` still exists the text goes on typing, and its whole length is not
        // needed: only the bytes up to there are read.
        const size_t bytes = Utf8PrefixBytes(endText, due);
        if (bytes < endText.size()) {
            if (due != shown_) ShowBytes(due, bytes);
            return;
        }
    }
    const size_t total = Utf8Length(endText);
    // Resuming after a pause must not take back what was already shown.
    const size_t count = std::max(std::min(due, total), shown_);
    if (count != shown_) Show(count);
    if (shown_ < total) return;
    playing_ = false;
    SetTicking(false);
    if (!onComplete) return;
    std::function<void()> finished = onComplete;
    RunCallback("typing " + gameObject().path(), finished);
}

}  // namespace momsim
