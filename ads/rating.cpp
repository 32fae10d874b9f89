/*
 * Runs the rate-us dialog from opening, through picking stars, to closing behind an interstitial.
 * Opening swaps the banner for the MREC, and CloseafteradRateus swaps them back once the advert
 * step is over. Rating and plain closing share CloseRateUs, so a rating goes through the same
 * clean-up and also logs the close event. Without an ad manager the dialog still works, with no
 * adverts and no events.
 */
#include "ads/rating.h"

#include "ads/ads_inapp_manager.h"
#include "ads/analytics_events.h"
#include "core/sound_manager.h"
#include "platform/ui.h"

namespace momsim {

namespace {

AdsInappManager* Ads() {
    return AdsInappManager::instance.get();
}

void SetStar(const Ref<GameObject>& star, const std::string& sprite) {
    if (!star) return;
    if (auto* image = star->GetComponent<Image>()) image->sprite = sprite;
}

}  // namespace

void Rating::Awake() {
    // The first dialog to wake stays the instance while its Ref is set.
    if (!instance) instance = Ref<Rating>(*this);
}

void Rating::ResetStars() {
    if (starAnimator) starAnimator->SetEnabled(true);
    for (const auto& star : Stars)
        SetStar(star, empty);
    // Both buttons stay hidden until StarSelected shows them, so a fresh dialog offers neither
    // before a star is picked.
    SetActive(rateUsButton, false);
    SetActive(closeButton, false);
}

void Rating::OpenRateUs() {
    if (auto* ads = Ads()) {
        ads->HideBanner();
        ads->ShowMREC();
    }
    ResetStars();
    SetActive(rateUs, true);
}

void Rating::StarSelected(int i) {
    if (starAnimator) starAnimator->SetEnabled(false);
    for (size_t j = 0; j < Stars.size(); ++j) {
        const Ref<GameObject>& star = Stars[j];
        if (!star) continue;
        if (GameObject* highlight = star->GetChild(0)) highlight->SetActive(false);
        // The index counts from zero and includes the picked star: with five stars, i = 2 fills
        // stars 0, 1 and 2 and empties 3 and 4.
        SetStar(star, static_cast<int>(j) <= i ? filled : empty);
    }
    SetActive(rateUsButton, true);
    SetActive(closeButton, true);
}

void Rating::RateUs() {
    PlayClickSound();
    if (auto* ads = Ads()) ads->RateUs();
    CloseRateUs();
    if (auto* ads = Ads())
        ads->FirebaseLogEventInGame(events::MainMenu, events::ButtonClick, events::RateusButton);
}

void Rating::CloseRateUs() {
    auto after = [self = Ref<Rating>(*this)] {
        if (self) self->CloseafteradRateus();
    };
    if (auto* ads = Ads())
        ads->LoadAndShowInterstitial(false, 11, 4, after, 0.1f);
    else
        after();
}

void Rating::CloseafteradRateus() {
    if (auto* ads = Ads()) {
        ads->ShowBanner();
        ads->HideMREC();
    }
    // The hook may be unset; nothing else here hides the panel.
    if (closePanel) closePanel();
    ResetStars();
    if (auto* ads = Ads())
        ads->FirebaseLogEventInGame(events::MainMenu, events::ButtonClick,
                                    events::RateusPanelClose);
}

}  // namespace momsim
