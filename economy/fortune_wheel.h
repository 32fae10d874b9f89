#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/coins.h"
#include "platform/audio.h"
#include "platform/object.h"
#include "platform/physics2d.h"
#include "platform/sequence.h"
#include "platform/ui.h"

namespace momsim {

class TimerForSpin;
class WheelLights;
class WheelPart;

// The prize that pays nothing and gives another spin at once.
inline constexpr const char* kTryAgain = "TRYAGAIN";

// "1,234": thousands separators, no decimals.
std::string FormatThousands(int64_t value);

// The wheel's tunables, one object in the scene that the wheel finds when it first needs it.
class WheelSettings : public Component {
public:
    static inline Ref<WheelSettings> instance;

    std::vector<std::string> prizes;  // in segment order: whole coins or "TRYAGAIN"
    ClipRef hitSound;
    int fullTurns = 5;
    int duration = 5;                   // whole seconds
    std::string lightSprites[2];        // a rim light off, on
    std::function<float(float)> curve;  // elapsed fraction to turned fraction; linear when empty

    float Ease(float t) const { return curve ? curve(t) : t; }
    void Awake() override;
    static WheelSettings* Find();
};

// The fortune wheel of the completion screen: spins to a segment chosen by a seeded draw, reads
// the segment under the pointer from the shapes once the disc stops, counts the prize up and
// credits it, and offers a doubled prize or another spin for a rewarded advert.
class FortuneWheel : public Component {
public:
    // The disc always rests this far (degrees) past a multiple of the angle per prize; the
    // scene centres its segments by it.
    static constexpr float kRestOffset = 30;

    // Found in the scene on first use and kept.
    static FortuneWheel* Instance();

    Ref<GameObject> spinButton, nothanksbtn, reward2x, SPINREWARDBTN, Spinbtnfalse;
    Ref<Text> coinsText, selectedText;
    Ref<TimerForSpin> timer4Spin;
    Ref<GameObject> wheelToRotate, wheelPartsParent, lightsParent;
    Ref<Collider2D> pointer;  // the fixed pointer's shape, met by segments and pins
    Ref<GameObject> winParticles;
    std::vector<Ref<GameObject>> spinnerbtns;
    Ref<GameObject> CompletePanel, SpinerPanel;
    std::vector<Ref<GameObject>> NextBtn;

    bool isMultiplierActive = false;

    void onClickSpinNow();
    void noThanksBtn();
    void TwoXbutton();
    void REWARDBTN();
    // Reward handlers; false when they had nothing to do.
    bool SpinGetReward();
    bool SpinerDoubleRewarded();

    int Coins() const { return coins_; }
    void SetCoins(int value, CoinCause cause);  // credits the whole value
    int SelectedReward() const { return selectReward_; }
    void SetSelectedReward(int value);
    int rewardCount() const;
    int lightCount() const;
    void PlayHitClip();
    void HitStart(const std::string& /*sprite*/) { PlayHitClip(); }
    // The wheel's buttons animate back in (leaving the wheel animated them out).
    void ShowSpinnerButtons();
    void StartSpin();
    // A won prize still waiting for its credit is credited now (leaving the wheel early).
    void SettlePrize();

    // The segment whose shape meets the pointer's now, or -1 unless exactly one does.
    int SegmentUnderPointer() const;
    float anglePerReward() const { return anglePerReward_; }
    bool spinning() const { return spinning_; }
    bool usable() const { return usable_; }
    bool prizePending() const { return pending_; }
    bool doublePending() const { return doubleable_; }
    // The disc's rotation about its facing axis, 0 to 360 degrees.
    float DiscAngle() const;
    // The amount a prize pays: 0 for "TRYAGAIN" and (logged) for one that is not a number.
    int PrizeValue(int index) const;
    const std::string& Prize(int index) const;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    Sequence RotateWheel(float duration, float targetAngle);
    Sequence ShowHideParticles();
    Sequence CountUp(Ref<Text> label, int target, int start);
    void GivePrize();
    void AnimateWheel(bool spinningShow);
    void SetDiscAngle(float degrees);
    // Moves the segments' labels and the pins on screen to where the turned disc has them.
    void PlaceOnScreen();
    void TouchPointer();  // trigger enters of segments and contacts of pins, from the shapes
    // Reads what a turn does not change: where each segment and pin shows and, with `shapes`,
    // its shape's circle and box in the disc's frame.
    void KeepParts(bool shapes);
    void SetDoubleInteractable(bool on);
    WheelSettings* Settings() const;
    void Log(const std::string& value);

    int coins_ = 0;
    int cost_ = 0;
    int selectReward_ = 0;
    int lastEntered_ = -1;  // the last segment the pointer entered, kept as a cross-check
    bool spinning_ = false;
    bool usable_ = false;
    bool pending_ = false;     // a won prize waits for its credit
    bool doubleable_ = false;  // a credited prize may still be doubled once
    int pendingPrize_ = 0;
    float anglePerReward_ = 0;
    std::vector<Ref<WheelPart>> wheelParts_;
    std::vector<Ref<Collider2D>> pins_;
    std::vector<bool> touching_;  // per segment, then per pin
    // Per segment, then per pin, read when a turn starts: while the wheel turns only the disc
    // moves, and the debug build checks every answer drawn from these against the full one.
    struct Kept {
        Ref<RectTransform> rect;  // moved on screen as the disc turns
        Ref<GameObject> shown;    // the object whose place it shows
        bool turns = false;       // its shape hangs under the disc, so its circle turns with it
        Vector3 centre;           // a circle round its shape's corners, in the disc's frame
        float radius = 0;
        float size = 0;  // how far its circle reaches in each axis, summed: the rounding's scale
        Vector2 lo, hi;  // the box of its corners in the disc's frame
        // Where its edges start in edges_, and how many: none unless its shape is convex.
        uint32_t firstEdge = 0, edgeCount = 0;
    };
    // An edge of a convex shape in the disc's frame: normal . p - offset is how far p lies inside.
    struct Edge {
        Vector2 normal;  // inward, of unit length
        float offset = 0;
    };
    // What a kept shape tells of the pointer without the full test.
    enum class Known { Nothing, Clear, Meets };
    void KeepEdges(const std::vector<Vector3>& corners, Kept& k);
    // The shape of segment or pin `i` (null when it has none), filling in where it shows.
    Collider2D* PartAt(size_t i, Kept& k) const;
    std::vector<Kept> kept_;
    std::vector<Edge> edges_;  // of every kept shape, one after another
    Ref<RectTransform> discRect_;
    // Kept between frames so a spin does not allocate.
    std::vector<Vector2> pointerShape_, pointerOnDisc_, shape_;
    // What the pointer's corners were worked out from: while its shape, corners and transform's
    // change stamp stay the same, so do they.
    Ref<Collider2D> pointerOf_;
    std::vector<Vector2> pointerPoints_;
    uint32_t pointerStamp_ = 0;
    std::vector<Ref<AudioSource>> audSource_;
    Ref<WheelLights> lights_;
    SequenceHandle prizeHandle_, countHandle_;
    static inline Ref<FortuneWheel> instance_;
};

}  // namespace momsim
