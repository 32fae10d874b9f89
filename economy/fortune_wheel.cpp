/*
 * Turns a prize wheel, decides the prize from the segment resting under the pointer, and credits
 * the coins. A spin press starts RotateWheel, which moves the disc each frame, fires segment and
 * pin contacts through TouchPointer, and then either ends the turn on a "try again" or leaves a
 * pending prize. That prize is paid once by GivePrize, after the particles or earlier through
 * SettlePrize. Start must have built the part lists and the usable_ flag before a turn can run,
 * and KeepParts must run before PlaceOnScreen or TouchPointer read kept_. Turns exclude each other
 * through spinning_, which stays set until the prize is paid.
 */
#include "economy/fortune_wheel.h"
#include "ads/analytics_events.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "ads/ads_inapp_manager.h"
#include "core/coins.h"
#include "core/pop_up_manager.h"
#include "core/prefs_keys.h"
#include "core/sound_manager.h"
#include "economy/timer_for_spin.h"
#include "economy/wheel_lights.h"
#include "economy/wheel_part.h"
#include "platform/animation.h"
#include "platform/check.h"
#include "platform/engine.h"
#include "platform/tween.h"

namespace momsim {

namespace {

constexpr int kDraws = 12;  // the turn's draw: 0 to 11 steps of anglePerReward
constexpr int kSoundSources = 5;
// Shorter than the particle time, so the label reaches its final figure before GivePrize runs and
// SetCoins writes the same text again.
constexpr double kCountUpSeconds = 1.5;
constexpr double kParticleSeconds = 2.5;
constexpr float kHideDelay = 0.5f;

}  // namespace

// Puts a comma before each digit that has a multiple of three digits from itself to the end:
// 1234567 has seven digits, so commas go before index 1 (six left) and index 4 (three left),
// giving 1,234,567. The sign is added last so that it never counts as a digit.
std::string FormatThousands(int64_t value) {
    const bool negative = value < 0;
    // Negating in unsigned arithmetic keeps the most negative int64_t valid; negating it as a
    // signed value would overflow.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

// ---- settings

void WheelSettings::Awake() {
    if (!instance) instance = this;
}

// Falls back to a scan of the objects when no Awake has registered settings yet, and keeps the
// first match for later calls. Returns null when no object carries the component, so callers check
// the result.
WheelSettings* WheelSettings::Find() {
    if (!instance)
        for (GameObject* g : Engine::Get().AllObjects())
            if (auto* s = g->GetComponent<WheelSettings>()) {
                instance = s;
                break;
            }
    return instance.get();
}

// ---- the wheel

FortuneWheel* FortuneWheel::Instance() {
    if (!instance_)
        for (GameObject* g : Engine::Get().AllObjects())
            if (auto* w = g->GetComponent<FortuneWheel>(); w && !g->destroying()) {
                instance_ = w;
                break;
            }
    return instance_.get();
}

WheelSettings* FortuneWheel::Settings() const {
    return WheelSettings::Find();
}

void FortuneWheel::Awake() {
    if (!instance_) instance_ = this;
}

// Only the registered wheel clears the slot; a second wheel being destroyed must leave the first
// one registered.
void FortuneWheel::OnDestroy() {
    if (instance_.get() == this) instance_.reset();
}

// Builds the lists the rest of the class indexes: segments, pins, touch flags, lights and sound
// sources. It then decides whether the wheel may spin at all. The order matters near the end,
// because KeepParts sizes its records from touching_ and PlaceOnScreen reads those records.
void FortuneWheel::Start() {
    WheelSettings* settings = Settings();
    // The store rewritten with its own balance, as the wheel has always done on creation.
    Prefs().WriteInt(keys::Coins, Prefs().ReadInt(keys::Coins));
    Prefs().Flush();

    if (timer4Spin) timer4Spin->gameObject().SetActive(true);
    SetActive(nothanksbtn, false);
    SetActive(reward2x, false);
    if (GameObject* b = spinButton.get()) {
        Button* button = b->GetComponent<Button>();
        if (!button) button = &b->AddComponent<Button>();
        // The handler holds a Ref and tests it, so a press that arrives after the wheel is gone
        // does nothing.
        button->Bind("onClickSpinNow", "", [self = Ref<FortuneWheel>(this)] {
            if (self) self->onClickSpinNow();
        });
    }
    spinning_ = false;

    const int prizes = settings ? static_cast<int>(settings->prizes.size()) : 0;
    // The division is on whole numbers, so the step is a whole number of degrees: 12 prizes give
    // 30, and 7 give 51. With no prizes the step is 0, which avoids dividing by zero, and the
    // wheel is refused below.
    anglePerReward_ = prizes > 0 ? static_cast<float>(360 / prizes) : 0.0f;
    if (GameObject* parent = wheelPartsParent.get())
        for (const Ref<GameObject>& child : parent->children())
            if (child)
                if (auto* part = child->GetComponent<WheelPart>()) wheelParts_.push_back(part);
    // Walks the whole tree under the disc with an explicit stack, since pins may sit at any depth,
    // whereas segments are taken only from the direct children of their parent.
    if (GameObject* disc = wheelToRotate.get()) {
        std::vector<GameObject*> walk{disc};
        while (!walk.empty()) {
            GameObject* g = walk.back();
            walk.pop_back();
            // Read from the objects: the pins wake only once the panel shows.
            if (g->GetComponent<DotForSound>())
                if (auto* shape = g->GetComponent<Collider2D>()) pins_.push_back(shape);
            for (const Ref<GameObject>& c : g->children())
                if (c) walk.push_back(c.get());
        }
    }
    // One flag per segment followed by one per pin. PartAt, kept_ and TouchPointer use this same
    // numbering, so neither list may change size after this point without resizing the flags.
    touching_.assign(wheelParts_.size() + pins_.size(), false);
    if (GameObject* parent = lightsParent.get()) {
        WheelLights* lights = parent->GetComponent<WheelLights>();
        if (!lights) lights = &parent->AddComponent<WheelLights>();
        // The sprites are handed over before Collect runs; without settings the lights keep the
        // ones they already have.
        if (settings) {
            lights->dots[0] = settings->lightSprites[0];
            lights->dots[1] = settings->lightSprites[1];
        }
        lights->Collect();
        lights_ = lights;
    }
    // Several sources let ticks overlap; PlayHitClip takes the first idle one.
    for (int i = 0; i < kSoundSources; ++i) {
        GameObject& g =
            Engine::Get().CreateObject("audSource[" + std::to_string(i) + "]", &gameObject());
        auto& source = g.AddComponent<AudioSource>();
        source.loop = false;
        source.playOnAwake = false;
        audSource_.push_back(source);
    }

    // A wheel that cannot name the prize under its pointer must not take a spin.
    std::string refusal;
    // Fewer segments than prizes is accepted, since the segment under the pointer picks the prize.
    // More segments than prizes is refused, because some segment would then have no prize to name.
    // StartSpin relies on this check when it uses the settings without testing them.
    if (!settings)
        refusal = "it has no settings";
    else if (prizes == 0)
        refusal = "its prize list is empty";
    else if (static_cast<int>(wheelParts_.size()) > prizes)
        refusal = "it has " + std::to_string(wheelParts_.size()) + " segments for " +
                  std::to_string(prizes) + " prizes";
    else if (!pointer || !wheelToRotate)
        refusal = "it has no pointer or disc";
    usable_ = refusal.empty();
    if (!usable_) {
        LogError("FortuneWheel: spin disabled, " + refusal);
        if (GameObject* b = spinButton.get())
            if (auto* button = b->GetComponent<Button>()) button->interactable = false;
    }
    // Only the rectangles are needed to lay out a resting wheel; the collider geometry is measured
    // at the start of each turn.
    KeepParts(false);
    PlaceOnScreen();
    AnimateWheel(false);
}

int FortuneWheel::rewardCount() const {
    WheelSettings* s = Settings();
    return s ? static_cast<int>(s->prizes.size()) : 0;
}

int FortuneWheel::lightCount() const {
    return lights_ ? lights_->lightCount() : 0;
}

// Returns a reference in every case, so the empty answer for a bad index or absent settings is a
// static string that outlives the call.
const std::string& FortuneWheel::Prize(int index) const {
    static const std::string kNone;
    WheelSettings* s = Settings();
    if (!s || index < 0 || index >= static_cast<int>(s->prizes.size())) return kNone;
    return s->prizes[static_cast<size_t>(index)];
}

// The whole text must be a non-negative whole number that fits an int. "500" pays 500, while
// "1,000" stops parsing at the comma and pays 0 with an error logged. The try-again entry is a
// normal 0 and logs nothing.
int FortuneWheel::PrizeValue(int index) const {
    const std::string& prize = Prize(index);
    if (prize == kTryAgain) return 0;
    int value = 0;
    auto [end, ec] = std::from_chars(prize.data(), prize.data() + prize.size(), value);
    if (ec != std::errc() || end != prize.data() + prize.size() || prize.empty() || value < 0) {
        LogError("FortuneWheel: prize \"" + prize + "\" is not a number of coins; it pays 0");
        return 0;
    }
    return value;
}

// Stores the turn's winnings, not the player's balance, and passes the value to AddCoins on each
// call. Calling it twice with the same value therefore passes that amount twice, which is how
// SpinerDoubleRewarded doubles a prize.
void FortuneWheel::SetCoins(int value, CoinCause cause) {
    coins_ = value;
    AddCoins(coins_, cause);
    Prefs().Flush();
    if (coinsText) coinsText->text = FormatThousands(coins_);
}

// Clamps to the prize list, or to 0 when the list is empty.
void FortuneWheel::SetSelectedReward(int value) {
    const int last = std::max(rewardCount() - 1, 0);
    selectReward_ = std::clamp(value, 0, last);
    // The label changes only during a turn. RotateWheel calls this while spinning_ is set, to show
    // the prize; GivePrize clears the flag first, so its reset to 0 leaves the won prize on
    // screen.
    if (spinning_) {
        if (selectedText) selectedText->text = Prize(selectReward_);
        SetActive(spinButton, true);
    }
}

void FortuneWheel::Log(const std::string& value) {
    if (AdsInappManager::instance)
        AdsInappManager::instance->FirebaseLogEventInGame(events::SpinPanel, events::ButtonClick,
                                                          value);
}

// The button sits on the third child of the offer. If the offer, that child or its button is
// absent, the call does nothing.
void FortuneWheel::SetDoubleInteractable(bool on) {
    GameObject* offer = reward2x.get();
    GameObject* holder = offer ? offer->GetChild(2) : nullptr;
    if (Button* b = holder ? holder->GetComponent<Button>() : nullptr) b->interactable = on;
}

void FortuneWheel::onClickSpinNow() {
    if (!usable_) {
        LogError("FortuneWheel: the wheel cannot spin");
        return;
    }
    cost_ = 0;
    if (spinning_) return;  // the turn under way keeps its coins and its offers
    // Winnings start again from zero each turn, so the payout and the doubling concern this turn's
    // prize alone. The cost is also 0, so the balance test below passes.
    SetCoins(0, CoinCause::Purchase);
    if (coins_ >= cost_) {
        SetCoins(coins_ - cost_, CoinCause::Purchase);
        SetActive(spinButton, true);
        StartSpin();
    }
}

// Draws a whole number of steps and adds the full turns. With a 30 degree step, a draw of 4 and 5
// full turns, the target is 120 + 1800 = 1920 degrees. The draw sets only where the disc stops;
// the prize is read from the shapes afterwards.
void FortuneWheel::StartSpin() {
    if (spinning_ || !usable_) return;
    WheelSettings* settings = Settings();
    const int r = Engine::Get().Stream("wheel").Range(0, kDraws);
    // A new turn takes back every offer about the last one.
    doubleable_ = false;
    isMultiplierActive = false;
    SetActive(reward2x, false);
    SetActive(SPINREWARDBTN, false);
    SetActive(nothanksbtn, false);
    SetDoubleInteractable(false);
    AnimateWheel(true);
    const float target =
        anglePerReward_ * static_cast<float>(r) + static_cast<float>(settings->fullTurns) * 360.0f;
    spinning_ = true;
    StartSequence(RotateWheel(static_cast<float>(settings->duration), target));
    Log(events::SpinButton);
}

// Recovers the turn about the z axis from the quaternion and brings negative results into the
// positive range: z = -0.7071 with w = 0.7071 gives -90, returned as 270. It holds only while the
// disc turns about z alone, as SetDiscAngle makes it.
float FortuneWheel::DiscAngle() const {
    if (!wheelToRotate) return 0;
    const Quaternion q = wheelToRotate->transform.localRotation();
    float degrees = 2.0f * std::atan2(q.z, q.w) * 180.0f / 3.14159265358979f;
    degrees = std::fmod(degrees, 360.0f);
    if (degrees < 0) degrees += 360.0f;
    return degrees;
}

void FortuneWheel::SetDiscAngle(float degrees) {
    if (!wheelToRotate) return;
    wheelToRotate->transform.SetLocalRotation(Quaternion::Euler(0, 0, std::fmod(degrees, 360.0f)));
    // Must follow the rotation, since the labels and pins are placed from their new world
    // positions.
    PlaceOnScreen();
}

// Resolves a shared index, segments first and then pins, to its collider, and fills in which
// rectangle to move and which object's position to follow. A segment with a value label follows
// the label. A null return for a segment can still leave the rectangle and shown object filled in,
// so it can be placed without being touchable.
Collider2D* FortuneWheel::PartAt(size_t i, Kept& k) const {
    if (i < wheelParts_.size()) {
        WheelPart* part = wheelParts_[i].get();
        if (!part) return nullptr;
        k.rect = part->gameObject().GetComponent<RectTransform>();
        k.shown = part->valueText ? &part->valueText->gameObject() : &part->gameObject();
        return part->pointCollider.get();
    }
    Collider2D* shape = pins_[i - wheelParts_.size()].get();
    if (!shape) return nullptr;
    k.rect = shape->gameObject().GetComponent<RectTransform>();
    k.shown = &shape->gameObject();
    return shape;
}

// Rebuilds the per-part records. With shapes false it keeps just what PlaceOnScreen needs; with
// true it also measures each collider once, so that TouchPointer can rule most of them out each
// frame without transforming their corners.
void FortuneWheel::KeepParts(bool shapes) {
    GameObject* disc = wheelToRotate.get();
    discRect_ = disc ? disc->GetComponent<RectTransform>() : nullptr;
    kept_.assign(touching_.size(), Kept{});
    edges_.clear();
    // Measurements taken in the disc's frame stay true only for shapes that move with the disc;
    // one outside its tree is left unmeasured and gets the full test.
    auto under = [disc](const GameObject& g) {
        for (const GameObject* up = &g; up; up = up->parent())
            if (up == disc) return true;
        return false;
    };
    const Transform::World rest{Vector3::zero(), Quaternion::identity(), Vector3::one()};
    for (size_t i = 0; i < kept_.size(); ++i) {
        Kept& k = kept_[i];
        const Collider2D* shape = PartAt(i, k);
        if (!shapes || !shape || shape->points.empty() || !under(shape->gameObject())) continue;
        // The corners as a disc at rest at the origin holds them.
        const Transform::World w = WorldUnder(*disc, rest, shape->gameObject());
        std::vector<Vector3> corners;
        for (const Vector2& p : shape->points)
            corners.push_back(w.position +
                              w.rotation * Vector3{p.x * w.scale.x, p.y * w.scale.y, 0});
        Vector3 lo = corners.front(), hi = lo;
        for (const Vector3& c : corners) {
            lo = {std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z)};
            hi = {std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z)};
        }
        k.centre = (lo + hi) * 0.5f;
        k.lo = {lo.x, lo.y};
        k.hi = {hi.x, hi.y};
        // The circle is centred on the box and reaches the farthest corner, so it encloses the
        // whole shape at any angle of the disc.
        for (const Vector3& c : corners)
            k.radius = std::max(k.radius, Vector3::Distance(c, k.centre));
        // An upper bound on how far the shape's coordinates reach from the origin; the rounding
        // margins in KeepEdges and TouchPointer scale with it.
        k.size = std::fabs(k.centre.x) + std::fabs(k.centre.y) + std::fabs(k.centre.z) + k.radius;
        k.turns = std::isfinite(k.radius) && std::isfinite(k.centre.x) &&
                  std::isfinite(k.centre.y) && std::isfinite(k.centre.z);
        if (k.turns) KeepEdges(corners, k);
    }
}

// Stores an inward unit normal and an offset per edge, so that normal·p - offset is the distance
// of p inside that edge. For an anticlockwise square with an edge from (0,0) to (2,0), the normal
// is (0,1) and the offset 0, so (1,1) lies 1 inside. Every shape shares edges_, and each record
// holds its own range in it.
void FortuneWheel::KeepEdges(const std::vector<Vector3>& corners, Kept& k) {
    const size_t n = corners.size();
    if (n < 3) return;
    float area = 0;
    for (size_t j = 0; j < n; ++j) {
        const Vector3& a = corners[j];
        const Vector3& b = corners[(j + 1) % n];
        area += a.x * b.y - b.x * a.y;
    }
    if (!std::isfinite(area) || area == 0) return;
    // The sign of the summed area tells which way the corners run, so the normals point inward for
    // either winding.
    const float inward = area > 0 ? 1.0f : -1.0f;
    const size_t first = edges_.size();
    for (size_t j = 0; j < n; ++j) {
        const Vector3& a = corners[j];
        const Vector3& b = corners[(j + 1) % n];
        const float ex = b.x - a.x, ey = b.y - a.y;
        const float length = std::sqrt(ex * ex + ey * ey);
        // Repeated corners give an edge of no length, which has no normal and bounds nothing.
        if (!(length > 0)) continue;
        const Vector2 normal{-ey / length * inward, ex / length * inward};
        edges_.push_back({normal, normal.x * a.x + normal.y * a.y});
    }
    // Convex when every corner lies on the inner side of every edge; then the edges bound the
    // very shape the full test projects.
    const float slack = 1e-6f * k.size;
    for (size_t e = first; e < edges_.size(); ++e)
        for (const Vector3& c : corners) {
            const Edge& edge = edges_[e];
            // Written as a negated test so that NaN also fails it. A failing shape takes its edges
            // back out and keeps an edge count of 0, which sends it past the edge test to the full
            // one.
            if (!(edge.normal.x * c.x + edge.normal.y * c.y - edge.offset >= -slack)) {
                edges_.resize(first);
                return;
            }
        }
    k.firstEdge = static_cast<uint32_t>(first);
    k.edgeCount = static_cast<uint32_t>(edges_.size() - first);
}

// The screen draws flat rectangles, so a turning disc shows as its labels and pins going round.
// The disc's screen radius over its radius in the shapes' units (1) gives the scale.
void FortuneWheel::PlaceOnScreen() {
    GameObject* disc = wheelToRotate.get();
    // Uses the rectangle and parts recorded by KeepParts instead of looking them up each frame, so
    // KeepParts must run again if a label or rectangle is exchanged.
    RectTransform* rect = discRect_.get();
#ifndef NDEBUG
    MOMSIM_CHECK(rect == (disc ? disc->GetComponent<RectTransform>() : nullptr),
                 "the wheel's kept disc rectangle is not the disc's");
#endif
    if (!rect) return;
    const float scale = rect->sizeDelta.x / 2;
    const Vector3 centre = disc->transform.position();
    for (size_t i = 0; i < kept_.size(); ++i) {
        const Kept& k = kept_[i];
#ifndef NDEBUG
        Kept found;
        PartAt(i, found);
        MOMSIM_CHECK(found.rect == k.rect && found.shown == k.shown,
                     "a wheel part shows elsewhere than when the turn began");
#endif
        RectTransform* rt = k.rect.get();
        const GameObject* shown = k.shown.get();
        if (!rt || !shown) continue;
        // Placed by its position alone: its turn and scale would cost as much again.
        const Vector3 at = shown->transform.positionAlone();
        const Vector3 d = at - centre;
        rt->anchoredPosition = {d.x * scale, d.y * scale, 0};
    }
}

// Runs the full overlap test on each segment. Returns -1 both when none touches the pointer and
// when two do, since a pointer across a border names no single prize; RotateWheel then falls back
// on the last segment entered.
int FortuneWheel::SegmentUnderPointer() const {
    if (!pointer) return -1;
    int found = -1;
    for (size_t i = 0; i < wheelParts_.size(); ++i) {
        WheelPart* part = wheelParts_[i].get();
        if (!part || !part->pointCollider || !part->pointCollider->Overlaps(*pointer)) continue;
        if (found >= 0) return -1;
        found = part->myIndex();
    }
    return found;
}

// Finds which segments and pins the pointer has newly reached at the disc's present angle. Cheap
// tests against the kept shapes settle the clear cases, and the rest go to the exact overlap test,
// so a margin set too wide costs time while one set too narrow would give wrong contacts.
void FortuneWheel::TouchPointer() {
    if (!pointer) return;
    const uint32_t stamp = pointer->transform().changeStamp();
    // The pointer's world corners are worked out again only if the collider is another one, its
    // transform has changed or its points were edited.
    if (!(pointerOf_ == pointer) || stamp != pointerStamp_ || pointer->points != pointerPoints_) {
        pointer->WorldPoints(pointerShape_);
        pointerOf_ = pointer;
        pointerStamp_ = stamp;
        pointerPoints_ = pointer->points;
    }
#ifndef NDEBUG
    const std::vector<Vector2> corners = pointer->WorldPoints();
    MOMSIM_CHECK(corners.size() == pointerShape_.size() &&
                     (corners.empty() || std::memcmp(corners.data(), pointerShape_.data(),
                                                     corners.size() * sizeof(Vector2)) == 0),
                 "the wheel's kept pointer corners are out of date");
#endif
    // The pointer's box: a shape clear of it cannot touch the pointer.
    Vector2 lo, hi;
    if (!pointerShape_.empty()) lo = hi = pointerShape_.front();
    for (const Vector2& v : pointerShape_) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y)};
    }
    // A disc scaled alike on every axis carries the kept circles as they are, scaled; one scaled
    // unevenly bends them, and then every shape is tested in full.
    GameObject* disc = wheelToRotate.get();
    const Transform::World dw = disc ? disc->transform.world() : Transform::World{};
    const bool even = disc && dw.scale.x == dw.scale.y && dw.scale.y == dw.scale.z;
    const float s = std::fabs(dw.scale.x);
    const float far =
        std::fabs(dw.position.x) + std::fabs(dw.position.y) + std::fabs(dw.position.z);
    const float room = 1e-4f * far;
    // A disc turned about its facing axis only, and not scaled to nothing, maps its own plane
    // onto the screen's by a turn and a scale: the pointer's box taken into the disc's frame
    // then tells apart the shapes beside it more closely than the circles do.
    const bool flat = even && s != 0 && dw.rotation.x == 0 && dw.rotation.y == 0;
    Vector2 plo, phi;
    bool onDisc = flat;  // the pointer's corners in the disc's frame are all finite numbers
    pointerOnDisc_.clear();
    if (flat) {
        // Undoing the disc's position, turn and scale on the few pointer corners replaces moving
        // every segment's corners forward each frame.
        const Quaternion back = dw.rotation.inverse();
        for (size_t i = 0; i < pointerShape_.size(); ++i) {
            const Vector2& v = pointerShape_[i];
            const Vector3 u =
                back * Vector3{v.x - dw.position.x, v.y - dw.position.y, 0} / dw.scale.x;
            if (i == 0) plo = phi = {u.x, u.y};
            plo = {std::min(plo.x, u.x), std::min(plo.y, u.y)};
            phi = {std::max(phi.x, u.x), std::max(phi.y, u.y)};
            pointerOnDisc_.push_back({u.x, u.y});
            onDisc = onDisc && std::isfinite(u.x) && std::isfinite(u.y);
        }
    }
    // Whether the kept box or circle lies wholly beyond the pointer's box, with room for the
    // rounding of working the corners out link by link (a few parts in ten million) many times
    // over. NaN or infinity compares false, so such a shape goes to the full test.
    auto apart = [&](const Kept& k) {
        if (flat) {
            // The margin is in the disc's own units, so the world distance is divided by the
            // scale. The circle test below works in world units and multiplies by it instead.
            const float m = 1e-4f * (k.size + far / s) + 1e-30f;
            if (k.hi.x + m < plo.x || k.lo.x - m > phi.x || k.hi.y + m < plo.y ||
                k.lo.y - m > phi.y)
                return true;
        }
        const Vector3 c = dw.position + dw.rotation * (k.centre * dw.scale.x);
        const float r = s * (k.radius + 1e-4f * k.size) + room + 1e-30f;
        return c.x + r < lo.x || c.x - r > hi.x || c.y + r < lo.y || c.y - r > hi.y;
    };
    // Against a convex shape's edges: every pointer corner beyond one edge is clear of it; one
    // corner within all of them, by ten times what the full test still calls touching, meets it.
    auto beside = [&](const Kept& k) {
        // Bounds the fixed depth array; a pointer with more corners falls through to the full
        // test.
        constexpr size_t kMostCorners = 8;
        if (!onDisc || k.edgeCount == 0 || pointerOnDisc_.size() > kMostCorners)
            return Known::Nothing;
        const float m = 1e-4f * (k.size + far / s) + 1e-30f;
        float depth[kMostCorners];
        std::fill(std::begin(depth), std::end(depth), std::numeric_limits<float>::max());
        for (uint32_t e = k.firstEdge; e < k.firstEdge + k.edgeCount; ++e) {
            const Edge& edge = edges_[e];
            float most = std::numeric_limits<float>::lowest();
            for (size_t j = 0; j < pointerOnDisc_.size(); ++j) {
                const Vector2& u = pointerOnDisc_[j];
                const float d = edge.normal.x * u.x + edge.normal.y * u.y - edge.offset;
                most = std::max(most, d);
                depth[j] = std::min(depth[j], d);
            }
            // When even the innermost pointer corner is outside this edge by more than the margin,
            // the edge separates the two shapes and no other edge need be tried.
            if (most < -m) return Known::Clear;
        }
        const float inside = m + 1e-4f / s;
        for (size_t j = 0; j < pointerOnDisc_.size(); ++j)
            if (depth[j] > inside) return Known::Meets;
        // Still undecided: the shapes may cross without a pointer corner inside, or lie within the
        // margin of touching.
        return Known::Nothing;
    };
    for (size_t i = 0; i < touching_.size(); ++i) {
        const Kept& k = kept_[i];
        Known known = Known::Nothing;
        // At least three pointer corners are required, which also keeps the empty boxes of a
        // pointer without points from being compared.
        if (even && pointerShape_.size() >= 3 && k.turns)
            known = apart(k) ? Known::Clear : beside(k);
#ifdef NDEBUG
        if (known == Known::Clear) {
            // The flag has to drop here as well, or the next pass of this segment or pin would not
            // count as an entry.
            touching_[i] = false;
            continue;
        }
#endif
        Collider2D* shape = nullptr;
        WheelPart* part = nullptr;
        if (i < wheelParts_.size()) {
            part = wheelParts_[i].get();
            shape = part ? part->pointCollider.get() : nullptr;
        } else {
            shape = pins_[i - wheelParts_.size()].get();
        }
        // Debug builds always run the full test, to check the kept answer against it.
#ifdef NDEBUG
        const bool full = known == Known::Nothing;
#else
        const bool full = true;
#endif
        bool now = false;
        if (!full) {
            now = known == Known::Meets && shape;
        } else if (shape && pointerShape_.size() >= 3) {
            // Those left are near the pointer already: only the full test is worth its cost.
            shape->WorldPoints(shape->transform().world(), shape_);
            now = ConvexOverlap(shape_, pointerShape_);
        }
#ifndef NDEBUG
        MOMSIM_CHECK(known == Known::Nothing || now == (known == Known::Meets && shape),
                     "a kept shape tells otherwise than the full test of the wheel's pointer");
#endif
        // Acts on the change from apart to touching, so a shape resting under the pointer for many
        // frames fires once. The flags carry over between turns, so the segment already under the
        // pointer does not fire again until it has been left. A contact implies a live shape,
        // which is why the pin branch uses it unchecked.
        if (now && !touching_[i]) {
            if (part) {
                lastEntered_ = part->myIndex();
                part->OnPointerEnter();
            } else if (auto* pin = shape->gameObject().GetComponent<DotForSound>()) {
                pin->OnContact();
            }
        }
        touching_[i] = now;
    }
}

// Turns the disc from its present angle to the target, then settles the result. Angles run from s
// to s + d, which is the target itself, so the resting place does not depend on where the last
// turn stopped.
Sequence FortuneWheel::RotateWheel(float duration, float targetAngle) {
    spinning_ = true;
    // Measured afresh for each turn, before the first SetDiscAngle and TouchPointer use the
    // records.
    KeepParts(true);
    WheelSettings* settings = Settings();
    double t = 0;
    const float s = DiscAngle();
    const float d = targetAngle - s;
    while (t < duration) {
        const float eased = settings ? settings->Ease(static_cast<float>(t / duration))
                                     : static_cast<float>(t / duration);
        SetDiscAngle(d * eased + s + kRestOffset);
        TouchPointer();
        t += Time().deltaTime;
        co_await NextFrame();
    }
    // The loop ends on the first frame past the duration, without having shown the final angle, so
    // the disc is set there exactly and contacts are checked once more. A duration of 0 skips the
    // loop and comes straight here.
    SetDiscAngle(d + s + kRestOffset);
    TouchPointer();

    // The shapes decide; the last segment the pointer entered is only a cross-check.
    int segment = SegmentUnderPointer();
    if (segment < 0) {
        LogError("FortuneWheel: no single segment under the pointer at " +
                 std::to_string(DiscAngle()) + " degrees");
        segment = std::max(lastEntered_, 0);
    } else if (segment != lastEntered_) {
        LogWarning("FortuneWheel: the pointer last entered segment " +
                   std::to_string(lastEntered_) + " but rests on " + std::to_string(segment));
    }
    SetSelectedReward(segment);
    const std::string& prize = Prize(selectReward_);
    Engine::Get().Emit("wheel-stop",
                       {{"segment", selectReward_}, {"prize", prize}, {"angle", DiscAngle()}});

    // Nothing is pending after a try-again, so the turn ends here and the spin button becomes
    // usable at once.
    if (prize == kTryAgain) {
        spinning_ = false;
        SetActive(nothanksbtn, true);
        SetActive(SPINREWARDBTN, false);
        SetActive(spinButton, true);
        if (selectedText) selectedText->gameObject().SetActive(true);
        SetActive(Spinbtnfalse, false);
        SetActive(reward2x, false);
        SetDoubleInteractable(false);
        AnimateWheel(false);
        co_return;
    }
    SetActive(SPINREWARDBTN, true);
    // SetSelectedReward has just shown this button; a won prize hides it again.
    SetActive(spinButton, false);
    SetActive(reward2x, true);
    SetActive(nothanksbtn, true);
    if (timer4Spin) timer4Spin->gameObject().SetActive(true);
    // Enabled only once the prize is credited, so there is always something to double.
    SetDoubleInteractable(false);
    int amount = PrizeValue(selectReward_);
    // Set before the sequences start, as GivePrize does nothing without it. spinning_ stays set
    // meanwhile, which blocks another turn until the prize is paid.
    pending_ = true;
    pendingPrize_ = amount;
    countHandle_ = StartSequence(CountUp(coinsText, amount + coins_, 0));
    prizeHandle_ = StartSequence(ShowHideParticles());
}

Sequence FortuneWheel::ShowHideParticles() {
    SetActive(winParticles, true);
    if (winParticles)
        if (auto* p = winParticles->GetComponent<ParticleSystem>()) p->Play();
    co_await WaitSeconds(kParticleSeconds);
    SetActive(winParticles, false);
    GivePrize();
}

// Moves the label from start to target in proportion to elapsed time: halfway through, a count
// from 0 to 500 shows 250. The last line writes the target itself, and the label is tested at each
// step because it may disappear between frames.
Sequence FortuneWheel::CountUp(Ref<Text> label, int target, int start) {
    if (label) label->text = std::to_string(start);
    double t = 0;
    while (t < kCountUpSeconds) {
        co_await NextFrame();
        t += Time().deltaTime;
        const double f = std::min(t / kCountUpSeconds, 1.0);
        const auto shown = static_cast<int64_t>(start + (target - start) * f);
        if (label) label->text = FormatThousands(shown);
    }
    if (label) label->text = FormatThousands(target);
}

void FortuneWheel::GivePrize() {
    if (!pending_) return;
    // Cleared first, so the prize is paid once whether the particles end or SettlePrize gets here.
    pending_ = false;
    AnimateWheel(false);
    spinning_ = false;
    SetCoins(coins_ + pendingPrize_, CoinCause::Payout);
    Engine::Get().Emit("wheel-credit", {{"coins", pendingPrize_}});
    doubleable_ = pendingPrize_ > 0;
    SetDoubleInteractable(doubleable_);
    SetSelectedReward(0);
}

// Pays a waiting prize at once when the player moves on early. While the disc is still turning
// nothing is pending, so the call has no effect and the turn goes on.
void FortuneWheel::SettlePrize() {
    if (!pending_) return;
    // Both sequences must stop before paying: a leftover count would overwrite the label, and a
    // leftover particle wait could pay a later turn's prize too soon.
    StopSequence(prizeHandle_);
    StopSequence(countHandle_);
    SetActive(winParticles, false);
    GivePrize();
}

void FortuneWheel::AnimateWheel(bool spinningShow) {
    if (!lights_) return;
    if (spinningShow)
        lights_->Spinning();
    else
        lights_->Idle();
}

void FortuneWheel::TwoXbutton() {
    PlayClickSound();
    if (AdsInappManager::instance)
        AdsInappManager::instance->FetchAndCheckRewardedAd("SpinerDoubleRewarded", 0);
}

void FortuneWheel::REWARDBTN() {
    PlayClickSound();
    if (AdsInappManager::instance)
        AdsInappManager::instance->FetchAndCheckRewardedAd("OneTymTrySpin", 0);
}

// Pays the last credited prize a second time. After a prize of 500, coins_ stays 500, another 500
// goes to AddCoins, and the label shows 1,000. Returns false when no credited prize is waiting,
// including on a second call for the same prize.
bool FortuneWheel::SpinerDoubleRewarded() {
    if (!doubleable_) {
        LogWarning("FortuneWheel: no credited prize waits to be doubled");
        return false;
    }
    doubleable_ = false;
    SetCoins(coins_, CoinCause::Reward);
    // Has to follow SetCoins, which writes the single amount to the same label.
    if (coinsText) coinsText->text = FormatThousands(int64_t{2} * coins_);
    if (PopUpManager::instance) PopUpManager::instance->ShowPopUpForCoins(2 * coins_);
    isMultiplierActive = true;
    SetDoubleInteractable(false);
    return true;
}

// Brings back the spin button after the reward but does not start the turn; the player still
// presses it.
bool FortuneWheel::SpinGetReward() {
    // The prize of the last turn is paid before the next turn can start.
    SettlePrize();
    SetActive(nothanksbtn, false);
    if (PopUpManager::instance) PopUpManager::instance->showPopUpForUnlockSpin();
    SetActive(reward2x, false);
    SetActive(SPINREWARDBTN, false);
    SetActive(spinButton, true);
    return true;
}

void FortuneWheel::noThanksBtn() {
    PlayClickSound();
    SettlePrize();
    Tween::PlayOn(spinnerbtns, "SPIN", false);
    SetActive(CompletePanel, true);
    SetActive(Spinbtnfalse, false);
    for (const Ref<GameObject>& b : NextBtn)
        SetActive(b, true);
    // The panel is hidden after a short delay, by which time the wheel may be gone, hence the Ref
    // test.
    Invoke(
        [self = Ref<FortuneWheel>(this)] {
            if (self) SetActive(self->SpinerPanel, false);
        },
        kHideDelay);
}

void FortuneWheel::ShowSpinnerButtons() {
    Tween::PlayOn(spinnerbtns, "SPIN", true);
}

// Plays one tick on the first idle source, and only when the sound preference is exactly 1. With
// every source busy the tick is dropped instead of cutting off one already playing.
void FortuneWheel::PlayHitClip() {
    WheelSettings* settings = Settings();
    if (!settings || Prefs().ReadFloat(keys::sound, keys::kSoundDefaultForTicks) != 1.0f) return;
    for (const Ref<AudioSource>& s : audSource_) {
        AudioSource* source = s.get();
        if (!source || source->isPlaying()) continue;
        source->clip = settings->hitSound;
        source->Play();
        return;
    }
}

}  // namespace momsim
