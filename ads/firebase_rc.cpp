/*
 * Seeds the remote service with defaults, asks it for newer values and copies what it holds into
 * the prefs store, from which the ad manager then reads. The order is fixed by FirebaseRCInit:
 * defaults, fetch, then the subscription to live updates. Setting the defaults, a successful fetch
 * and a live update each end in SaveKeysInPref, so the copy can run several times in one run. The
 * callbacks test their Ref before calling back into the component.
 */
#include "ads/firebase_rc.h"

#include "ads/ads_inapp_manager.h"
#include "ads/remote_keys.h"
#include "platform/engine.h"
#include "platform/remote_settings.h"

namespace momsim {

namespace {

RemoteSettings& Service() {
    return Engine::Get().remoteSettings();
}

}  // namespace

void FirebaseRC::FirebaseRCInit() {
    if (initialised_) return;
    initialised_ = true;
    DefaultValues();
    FetchDataAsync();
    // The token is kept so that OnDestroy can remove this handler.
    updateToken_ = Service().configUpdated.Add(
        *this, [self = Ref<FirebaseRC>(*this)](const ConfigUpdate& update) {
            if (self) self->ConfigUpdateListenerEventHandler(update);
        });
}

void FirebaseRC::DefaultValues() {
    defaultValues = RemoteDefaults(Engine::Get().app().platform);
    std::map<std::string, DefaultValue> defaults;
    for (const auto& [key, value] : defaultValues)
        defaults[key] = static_cast<long long>(value);
    // The first copy is made as soon as the service holds the defaults, with whatever it has.
    Service().SetDefaultsAsync(defaults, [self = Ref<FirebaseRC>(*this)] {
        if (self) self->SaveKeysInPref();
    });
}

void FirebaseRC::FetchDataAsync() {
    Service().FetchAsync(0, [self = Ref<FirebaseRC>(*this)](bool completed) {
        if (self) self->FetchComplete(completed);
    });
}

void FirebaseRC::FetchComplete(bool completed) {
    // After a failed fetch nothing is activated or copied, and the store keeps its earlier
    // contents.
    if (!completed || Service().info().lastFetchStatus != FetchStatus::Success) return;
    // The activation result is ignored: the copy is made either way.
    Service().ActivateAsync([self = Ref<FirebaseRC>(*this)](bool) {
        if (self) self->SaveKeysInPref();
    });
}

void FirebaseRC::ConfigUpdateListenerEventHandler(const ConfigUpdate& update) {
    if (!update.error.empty()) return;
    Service().ActivateAsync([self = Ref<FirebaseRC>(*this)](bool) {
        if (self) self->SaveKeysInPref();
    });
}

void FirebaseRC::SaveKeysInPref() {
    const RuntimePlatform platform = Engine::Get().app().platform;
    if (platform == RuntimePlatform::Other) return;
    PrefsStore& prefs = Engine::Get().prefs();
    for (const RemoteKey& row : RemoteKeyTable()) {
        const char* name = RemoteName(row, platform);
        // With no remote name, a row either gets its fixed text (applovin_mrec_id becomes "false"
        // on iOS) or keeps what the store has (store_name).
        if (!name) {
            if (row.iosFixed) prefs.WriteString(row.key, row.iosFixed);
            continue;
        }
        const ConfigValue value = Service().GetValue(name);
        // Switches are stored as text like the strings; ReadSettings relies on this split between
        // floats and strings.
        if (row.number)
            prefs.WriteFloat(row.key, CachedNumber(value.DoubleValue()));
        else
            prefs.WriteString(row.key, value.StringValue());
    }
    // iOS starts the same way as Android: its cache is made durable and the SDK started.
    prefs.Flush();
    if (AdsInappManager* ads = AdsInappManager::instance.get()) {
        // The settings are read back before the SDK start is requested, and both calls repeat with
        // each copy.
        ads->UpdatedFirebaseKeys();
        ads->AdsInitialize();
    }
}

void FirebaseRC::OnDestroy() {
    if (updateToken_) Service().configUpdated.Remove(updateToken_);
    updateToken_ = 0;
}

}  // namespace momsim
