#include "platform/ad_sdk.h"

#include "platform/engine.h"

namespace momsim {

const char* AdFormatName(AdFormat format) {
    static constexpr const char* kNames[] = {"banner", "mrec", "interstitial", "rewarded",
                                             "appopen"};
    return kNames[static_cast<int>(format)];
}

const char* AdFormatLabel(AdFormat format) {
    static constexpr const char* kLabels[] = {"BANNER", "MREC", "INTER", "REWARDED", "APPOPEN"};
    return kLabels[static_cast<int>(format)];
}

bool ParseAdFormat(const std::string& word, AdFormat& out) {
    for (int i = 0; i < kAdFormats; ++i)
        if (word == AdFormatName(static_cast<AdFormat>(i))) {
            out = static_cast<AdFormat>(i);
            return true;
        }
    return false;
}

const char* AdViewPositionName(AdViewPosition position) {
    static constexpr const char* kNames[] = {"top_left",    "top_center",    "top_right",
                                             "centered",    "center_left",   "center_right",
                                             "bottom_left", "bottom_center", "bottom_right"};
    return kNames[static_cast<int>(position)];
}

struct AdSdk::Impl {
    explicit Impl(Engine& e) : engine(e) {}
    Engine& engine;
    std::array<AdFormatEvents, kAdFormats> events;
};

AdSdk::AdSdk(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {}
AdSdk::~AdSdk() = default;

void AdSdk::InitializeSdk() {}
bool AdSdk::IsInitialized() const {
    return false;
}
void AdSdk::CreateBanner(const std::string&, AdViewPosition) {}
void AdSdk::SetBannerExtraParameter(const std::string&, const std::string&, const std::string&) {}
void AdSdk::SetBannerBackgroundColor(const std::string&, AdColor) {}
void AdSdk::UpdateBannerPosition(const std::string&, AdViewPosition) {}
void AdSdk::LoadBanner(const std::string&) {}
void AdSdk::ShowBanner(const std::string&) {}
void AdSdk::HideBanner(const std::string&) {}
float AdSdk::GetAdaptiveBannerHeight(float) const {
    return 50;
}
float AdSdk::GetScreenDensity() const {
    return 2;
}
void AdSdk::CreateMRec(const std::string&, AdViewPosition) {}
void AdSdk::UpdateMRecPosition(const std::string&, AdViewPosition) {}
void AdSdk::LoadMRec(const std::string&) {}
void AdSdk::ShowMRec(const std::string&) {}
void AdSdk::HideMRec(const std::string&) {}
void AdSdk::LoadInterstitial(const std::string&) {}
bool AdSdk::IsInterstitialReady(const std::string&) const {
    return false;
}
void AdSdk::ShowInterstitial(const std::string&) {}
void AdSdk::LoadAppOpenAd(const std::string&) {}
bool AdSdk::IsAppOpenAdReady(const std::string&) const {
    return false;
}
void AdSdk::ShowAppOpenAd(const std::string&) {}
void AdSdk::LoadRewardedAd(const std::string&) {}
bool AdSdk::IsRewardedAdReady(const std::string&) const {
    return false;
}
void AdSdk::ShowRewardedAd(const std::string&) {}
AdFormatEvents& AdSdk::events(AdFormat format) {
    return impl_->events[static_cast<size_t>(format)];
}
void AdSdk::SetFill(AdFormat, bool) {}
void AdSdk::SetError(AdFormat, int) {}
void AdSdk::SetLatency(AdFormat, std::optional<double>) {}
void AdSdk::SetPlayer(AdPlayer) {}
void AdSdk::SetNetworkName(const std::string&) {}
void AdSdk::SetRevenue(double) {}
void AdSdk::SetSdkStart(AdSdkStart, double) {}
void AdSdk::SetRewardBeforeClose(bool) {}
void AdSdk::SetDuplicateReward(bool) {}
void AdSdk::SetShowSeconds(double) {}
bool AdSdk::PlayerClose() {
    return false;
}
bool AdSdk::PlayerFinish() {
    return false;
}
bool AdSdk::PlayerClick(AdFormat) {
    return false;
}
std::optional<AdSdk::Showing> AdSdk::showing() const {
    return std::nullopt;
}
bool AdSdk::IsOnScreen(AdFormat) const {
    return false;
}
void AdSdk::OnApplicationPause(bool) {}

}  // namespace momsim
