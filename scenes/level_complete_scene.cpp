/*
 * Builds the objects of the level-complete screen and wires up their references and button
 * handlers, with the results panel and the prize wheel as its two main parts. BuildLevelComplete
 * creates the completeManager and passes it through BuildCompletePanel and then BuildWheel, which
 * fill its fields as they create the children. That order matters, because the wheel takes the
 * panel and its MENU, REPLAY and NEXT buttons from the manager. Segment angles, colliders and pins
 * are derived from kWheelPrizes, the same list WheelSettings receives, so the disc and the prize
 * list share one order.
 */
#include <cmath>
#include <iterator>
#include <string>

#include "economy/complete_manager.h"
#include "economy/fortune_wheel.h"
#include "economy/timer_for_spin.h"
#include "economy/wheel_lights.h"
#include "economy/wheel_part.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/physics2d.h"
#include "scenes/layouts.h"
#include "scenes/level_complete_scene.h"
#include "scenes/persistent_managers.h"
#include "scenes/scene_kit.h"
#include "scenes/scenes.h"

namespace momsim::scenes {

using namespace kit;

namespace {

// Turns degrees into the radians std::cos and std::sin expect; segment rotations go to Euler in
// degrees and do without it.
constexpr float kRad = 3.14159265358979f / 180.0f;
// The pointer stands at the top of the disc; the disc rests 30 degrees past a multiple of the
// angle per prize, so segment i is centred where the pointer meets it after draw i.
constexpr float kPointerAngle = 90;
// Taken from FortuneWheel instead of repeated, since segments and pins are both placed from it: a
// differing value would leave the pointer off the centre of the drawn prize.
constexpr float kRestOffset = FortuneWheel::kRestOffset;
constexpr float kDiscRadius = 1;

void BuildSettings() {
    auto& settings = Root("WheelSettings").AddComponent<WheelSettings>();
    settings.prizes.assign(std::begin(kWheelPrizes), std::end(kWheelPrizes));
    settings.hitSound = MakeClip("WheelTick", 0.08f);
    settings.fullTurns = 5;
    settings.duration = 5;
    settings.lightSprites[0] = "LightOff";
    settings.lightSprites[1] = "LightOn";
    // Cubic ease-out from 0 at t = 0 to 1 at t = 1: half the time already gives 1 - 0.125 = 0.875,
    // leaving an eighth for the second half.
    settings.curve = [](float t) { return 1 - (1 - t) * (1 - t) * (1 - t); };  // slows to rest
}

void BuildCompletePanel(completeManager& cm, GameObject& canvas, const Ref<completeManager>& self) {
    GameObject& panel = Child(canvas, "CompletePanel", false);
    cm.CompletePanel = &panel;
    GameObject& container = Child(panel, "completecontainer");
    AddPopTween(container).Sample(1);
    cm.completecontainer = &container;

    GameObject& title = Child(container, Indexed("COMPLETEUI", 0));
    AddText(title, "Level Complete!");
    AddIdTween(title, "COMPLETE");
    GameObject& income = Child(container, Indexed("COMPLETEUI", 1));
    AddIdTween(income, "COMPLETE");
    cm.totalincome = &AddText(Child(income, "totalincome"), "0");
    // Holds the same two objects that carry the "COMPLETE" tween id, as TWOBTN does for "TWO";
    // keep list and id in step when adding an element.
    cm.COMPLETEUI = {&title, &income};

    GameObject& offer = ImageChild(container, Indexed("TWOBTN", 0));
    AddIdTween(offer, "TWO");
    BindButton(offer, "SpinTrunOff", self, &completeManager::SpinTrunOff);
    GameObject& noThanks = ImageChild(container, "NOTHANKS");
    AddIdTween(noThanks, "TWO");
    BindButton(noThanks, "NoThanksBtn", self, &completeManager::NoThanksBtn);
    cm.TWOBTN = {&offer, &noThanks};
    cm.NOTHANKS = &noThanks;
    GameObject& close = ImageChild(container, "XBUTTON");
    BindButton(close, "NoThanksBtn", self, &completeManager::NoThanksBtn);
    cm.XBUTTON = &close;

    GameObject& menu = ImageChild(container, "MENU", false);
    BindButton(menu, "GoToMenu", self, &completeManager::GoToMenu);
    cm.MENU = &menu;
    GameObject& replay = ImageChild(container, "REPLAY", false);
    BindButton(replay, "GoToReplay", self, &completeManager::GoToReplay);
    cm.REPLAY = &replay;
    GameObject& next = ImageChild(container, "NEXT", false);
    // Keeps the button that BindButton returns, while MENU and REPLAY keep their objects, so
    // BuildWheel has to go through gameObject() for this one.
    cm.NEXT = &BindButton(next, "GoToNextLevel", self, &completeManager::GoToNextLevel);
}

void BuildDisc(FortuneWheel& wheel, GameObject& panel) {
    const int prizes = static_cast<int>(std::size(kWheelPrizes));
    const float step = 360.0f / static_cast<float>(prizes);
    GameObject& disc = Child(panel, "wheelToRotate");
    disc.AddComponent<Image>().sprite = "WheelDisc";
    wheel.wheelToRotate = &disc;
    GameObject& parts = Child(disc, "wheelPartsParent");
    wheel.wheelPartsParent = &parts;
    for (int i = 0; i < prizes; ++i) {
        GameObject& seg = Child(parts, Indexed("wheelParts", static_cast<size_t>(i)));
        // With eight prizes a step is 45 degrees, so segment 0 is centred at 90 - 30 = 60, segment
        // 1 at 15 and segment 2 at -30. Turning the disc by 30 + 45 * i brings segment i to 90,
        // under the pointer. The minus sign makes the indices run clockwise.
        const float centre = kPointerAngle - kRestOffset - static_cast<float>(i) * step;
        seg.transform.SetLocalRotation(Quaternion::Euler(0, 0, centre));
        auto& part = seg.AddComponent<WheelPart>();
        part.spRend = &seg.AddComponent<Image>();
        // Alternating by index needs an even number of prizes: with an odd number the first and
        // last segments, which are neighbours, would both be dark.
        part.spRend->sprite = i % 2 ? "SegmentLight" : "SegmentDark";
        auto& shape = seg.AddComponent<Collider2D>();
        shape.points = Wedge(kDiscRadius, step / 2, 6);
        part.pointCollider = &shape;
        GameObject& label = Child(seg, "valueText");
        // The segment is already rotated, so an offset along its own x axis puts the label on the
        // centre line, 0.65 of the way to the rim.
        label.transform.SetLocalPosition({0.65f * kDiscRadius, 0, 0});
        part.valueText = &AddText(label);
    }
    // A pin on every edge between two segments, near the rim.
    for (int i = 0; i < prizes; ++i) {
        GameObject& pin = Child(disc, Indexed("DotForSound", static_cast<size_t>(i)));
        // Half a step past the centre is the edge shared with the next segment: pin 0 stands at 60
        // - 22.5 = 37.5 degrees, between segments 0 (60) and 1 (15). The last pin closes the ring
        // between segments 7 and 0.
        const float a =
            (kPointerAngle - kRestOffset - (static_cast<float>(i) + 0.5f) * step) * kRad;
        pin.transform.SetLocalPosition({0.95f * std::cos(a), 0.95f * std::sin(a), 0});
        pin.AddComponent<Image>().sprite = "Pin";
        auto& shape = pin.AddComponent<Collider2D>();
        shape.points = {{-0.03f, -0.03f}, {0.03f, -0.03f}, {0.03f, 0.03f}, {-0.03f, 0.03f}};
        pin.AddComponent<DotForSound>();
    }
}

void BuildWheel(completeManager& cm, GameObject& canvas) {
    GameObject& panel = Child(canvas, "SpainWheelPanel", false);
    cm.SpainWheelPanel = &panel;

    auto& wheel = Root("FortuneWheel").AddComponent<FortuneWheel>();
    Ref<FortuneWheel> self = wheel;
    wheel.SpinerPanel = &panel;
    wheel.CompletePanel = cm.CompletePanel;
    // Needs BuildCompletePanel to have run: cm.NEXT is dereferenced here, and the other buttons
    // and CompletePanel are copied as they stand.
    wheel.NextBtn = {cm.MENU, cm.REPLAY, &cm.NEXT->gameObject()};
    BuildDisc(wheel, panel);

    GameObject& lights = Child(panel, "lightsParent");
    lights.AddComponent<WheelLights>();
    for (int i = 0; i < kRimLights; ++i) {
        GameObject& light = Child(lights, Indexed("lightObjs", static_cast<size_t>(i)));
        // Multiplying as float first avoids integer division; 30 lights stand 12 degrees apart,
        // starting at the right-hand side with light 0 at (1.08, 0).
        const float a = static_cast<float>(i) * 360.0f / kRimLights * kRad;
        light.transform.SetLocalPosition(
            {kRimLightRadius * std::cos(a), kRimLightRadius * std::sin(a), 0});
        auto& bulb = light.AddComponent<Image>();
        bulb.sprite = "LightOff";
        bulb.cornerRadius = 15;
        light.AddComponent<DotLight>().spRend = &bulb;
    }
    wheel.lightsParent = &lights;

    GameObject& pointer = Child(panel, "pointer");
    pointer.transform.SetLocalPosition({0, 0.95f * kDiscRadius, 0});
    pointer.AddComponent<Image>().sprite = "Pointer";
    auto& tip = pointer.AddComponent<Collider2D>();
    // A triangle pointing down: from its place at 0.95 it spans 0.82 to 1.08, so it crosses the
    // ring of pins at radius 0.95. Moving the pins or the pointer alone can stop them from
    // touching.
    tip.points = {{-0.04f, 0.13f}, {0.04f, 0.13f}, {0, -0.13f}};
    wheel.pointer = &tip;

    GameObject& spin = ImageChild(panel, "spinButton");
    AddIdTween(spin, "SPIN");
    wheel.spinButton = &spin;
    // The manager and the wheel refer to the same button object, so a change made through one is
    // seen by the other.
    cm.SpainWheelButton = &spin;
    GameObject& noThanks = ImageChild(panel, "nothanksbtn");
    AddIdTween(noThanks, "SPIN");
    BindButton(noThanks, "noThanksBtn", self, &FortuneWheel::noThanksBtn);
    wheel.nothanksbtn = &noThanks;
    wheel.spinnerbtns = {&spin, &noThanks};

    GameObject& twice = Child(panel, "reward2x", false);
    twice.AddComponent<Image>();
    AddText(Child(twice, "Label"), "Double it!");
    AddText(Child(twice, "Amount"), "2X");
    BindButton(ImageChild(twice, "TwoXbutton"), "TwoXbutton", self, &FortuneWheel::TwoXbutton);
    wheel.reward2x = &twice;
    GameObject& again = ImageChild(panel, "SPINREWARDBTN", false);
    BindButton(again, "REWARDBTN", self, &FortuneWheel::REWARDBTN);
    wheel.SPINREWARDBTN = &again;
    wheel.Spinbtnfalse = &Child(panel, "Spinbtnfalse");

    wheel.coinsText = &AddText(Child(panel, "coinsText"), "0");
    wheel.selectedText = &AddText(Child(panel, "selectedText"));
    GameObject& timer = Child(panel, "timer4Spin", false);
    auto& countdown = timer.AddComponent<TimerForSpin>();
    countdown.timerText = &AddText(Child(timer, "timerText"));
    wheel.timer4Spin = &countdown;

    GameObject& particles = Child(panel, "winParticles", false);
    particles.AddComponent<ParticleSystem>().duration = 2.5f;
    wheel.winParticles = &particles;
}

}  // namespace

void BuildLevelComplete() {
    BuildPersistentManagers();
    BuildSettings();

    GameObject& root = Root("completeManager");
    auto& cm = root.AddComponent<completeManager>();
    Ref<completeManager> self = cm;
    cm.total = kLevelPay;
    // Despite its name this holds 1000, the pay of the first level of the first mode.
    cm.total100 = kFirstLevelPay;
    auto& voice = Child(root, Indexed("Voice", 0)).AddComponent<AudioSource>();
    voice.clip = MakeClip("CompleteCheer", 3);
    cm.Voice = {&voice};

    GameObject& canvas = Child(root, "Canvas");
    GameObject& cover = Child(canvas, "loadingpanel", false);
    AddText(Child(cover, "Message"), "Loading...");
    cm.loadingpanel = &cover;
    BuildCompletePanel(cm, canvas, self);
    cm.conpletepanel = &Child(canvas, "conpletepanel", false);
    BuildWheel(cm, canvas);
    // Runs last, when the panels and the wheel's children already exist under root; the
    // FortuneWheel component itself sits on a root of its own.
    LayOutLevelComplete(root);
}

}  // namespace momsim::scenes
