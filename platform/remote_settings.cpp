#include "platform/remote_settings.h"

#include "platform/engine.h"

namespace momsim {

double ConfigValue::DoubleValue() const {
    return 0;
}
long long ConfigValue::LongValue() const {
    return 0;
}
bool ConfigValue::BooleanValue() const {
    return false;
}

struct RemoteSettings::Impl {
    explicit Impl(Engine& e) : engine(e) {}
    Engine& engine;
    std::map<std::string, std::string> server;
};

RemoteSettings::RemoteSettings(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {}
RemoteSettings::~RemoteSettings() = default;

void RemoteSettings::SetDefaultsAsync(const std::map<std::string, DefaultValue>&,
                                      std::function<void()>) {}
void RemoteSettings::FetchAsync(double, std::function<void(bool)>) {}
void RemoteSettings::ActivateAsync(std::function<void(bool)>) {}
ConfigValue RemoteSettings::GetValue(const std::string&) const {
    return {};
}
std::map<std::string, ConfigValue> RemoteSettings::AllValues() const {
    return {};
}
FetchInfo RemoteSettings::info() const {
    return {};
}
bool RemoteSettings::LoadServerFile(const std::filesystem::path&) {
    return false;
}
void RemoteSettings::SetServerValue(const std::string& key, const std::string& value) {
    impl_->server[key] = value;
}
void RemoteSettings::ClearServer() {
    impl_->server.clear();
}
const std::map<std::string, std::string>& RemoteSettings::serverValues() const {
    return impl_->server;
}
void RemoteSettings::SetFetchSucceeds(bool) {}
void RemoteSettings::SetFetchLatency(double) {}
void RemoteSettings::PushUpdate() {}
void RemoteSettings::PushUpdateError(const std::string&) {}

}  // namespace momsim
