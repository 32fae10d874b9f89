#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"

namespace momsim {

enum class TweenProperty { Alpha, Scale, Position, Rotation, Fill };
enum class TweenStyle { Once, Loop, PingPong };
enum class TweenEase { Linear, EaseIn, EaseOut, EaseInOut };

// Moves one property of its object from a start to an end value over time.
//  Alpha: the CanvasGroup of the object if it has one, else its Image (fromValue/toValue).
//  Fill: Image::fillAmount (fromValue/toValue).
//  Scale, Position (local), Rotation (local euler degrees): fromVector/toVector.
// Plays in game time unless ignoreTimeScale. A paused, disabled or inactive tween stands still.
class Tween final : public Component {
public:
    Tween();
    ~Tween() override;

    std::string id;  // addressed by the *All operations; empty means not addressable
    TweenProperty property = TweenProperty::Alpha;
    TweenStyle style = TweenStyle::Once;
    TweenEase ease = TweenEase::Linear;
    float duration = 0.3f;
    float delay = 0;  // waited out at the start of every play
    bool ignoreTimeScale = false;
    float fromValue = 0;
    float toValue = 1;
    Vector3 fromVector;
    Vector3 toVector;
    // Run when a play of a Once tween reaches its end, either way.
    std::function<void()> onComplete;

    // Play on from where it stands; asking again for the same way changes nothing.
    void PlayForward();
    void PlayBackward();
    // Back to the start value at once, then forward.
    void Restart();
    void Pause();
    bool playing() const { return playing_; }
    bool forward() const { return direction_ > 0; }
    float progress() const { return static_cast<float>(progress_); }
    // Puts the target at a point of the tween without playing.
    void Sample(float progress);

    // Over every tween not yet destroyed with this id, including ones on inactive objects (they
    // go on once active).
    static void PlayForwardAll(const std::string& id);
    static void PlayBackwardAll(const std::string& id);
    static void RestartAll(const std::string& id);
    static void PauseAll(const std::string& id);
    // Forward or backward, the tweens carrying this id on these objects only.
    static void PlayOn(std::span<const Ref<GameObject>> objects, const std::string& id,
                       bool forward);
    static std::vector<Tween*> WithId(const std::string& id);

protected:
    void Tick(float deltaTime, float unscaledDeltaTime) override;

private:
    void Play(int direction, const char* action);
    void Apply();
    void Announce(const char* action);

    double progress_ = 0;
    int direction_ = 1;
    bool playing_ = false;
    double delayLeft_ = 0;
};

// Types its endText into the Text of the same object, one character (code point) at a time, at
// charactersPerSecond, in game time unless ignoreTimeScale. It starts on its own the first time
// it is enabled when playOnEnable is set.
class TypingText final : public Component {
public:
    TypingText();

    std::string endText;
    float charactersPerSecond = 30;  // 0 or less shows everything at the next frame
    bool ignoreTimeScale = false;
    bool playOnEnable = true;
    std::function<void()> onComplete;  // once the whole text shows

    // Starts over, from empty, with a new text.
    void SetEndText(std::string text);
    // Goes on typing from where it stands.
    void PlayForward();
    void Pause();
    void Restart();
    // Shows the whole text now; onComplete runs if it had not finished yet.
    void Complete();
    bool done() const;
    bool playing() const { return playing_; }
    size_t shownCharacters() const { return shown_; }

    void OnEnable() override;

protected:
    void Tick(float deltaTime, float unscaledDeltaTime) override;

private:
    void Show(size_t count);
    void ShowBytes(size_t count, size_t bytes);

    double elapsed_ = 0;
    size_t shown_ = 0;
    bool playing_ = false;
    bool begun_ = false;
};

// UTF-8 helpers: the number of code points, the bytes the first `count` of them take (all of
// them when there are fewer), and those first `count` code points.
size_t Utf8Length(const std::string& s);
size_t Utf8PrefixBytes(const std::string& s, size_t count);
std::string Utf8Prefix(const std::string& s, size_t count);

}  // namespace momsim
