#include "platform/remote_settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/engine.h"

namespace momsim {

namespace {

constexpr const char* kCacheFile = "remote_settings_cache.json";

// Accepts only text that is a number from first to last character, so "12abc", " 5", "+5" and the
// empty string all fail. The finite check is needed because from_chars also parses "inf" and
// "nan".
bool ParseNumber(const std::string& s, double& out) {
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, out, std::chars_format::general);
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

// Whole values print without a fraction, so 5.0 gives "5". The 1e15 bound keeps the cast in range
// and the digits exact. Others get 17 significant digits, enough to read back the same double, at
// the price of text such as "0.10000000000000001" for 0.1.
std::string NumberText(double d) {
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
        return std::to_string(static_cast<long long>(d));
    std::ostringstream s;
    s.precision(17);
    s << d;
    return s.str();
}

std::string DefaultText(const DefaultValue& v) {
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    if (auto* d = std::get_if<double>(&v)) return NumberText(*d);
    // Printed directly instead of through NumberText, because a double cannot hold every integer
    // above 2^53.
    if (auto* l = std::get_if<long long>(&v)) return std::to_string(*l);
    return std::get<bool>(v) ? "true" : "false";
}

// A server file's value as the text the service hands out.
std::string JsonText(const nlohmann::json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
    // Must be tested before is_number, which is also true for integers.
    if (v.is_number_integer()) return std::to_string(v.get<long long>());
    if (v.is_number()) return NumberText(v.get<double>());
    // Null, arrays and objects are kept as compact JSON text, so null becomes "null".
    return v.dump();
}

const char* StatusName(FetchStatus s) {
    switch (s) {
        case FetchStatus::Success:
            return "success";
        case FetchStatus::Failure:
            return "failure";
        case FetchStatus::Pending:
            return "pending";
        default:
            return "none";
    }
}

// Reads back what StatusName wrote. Any other text, including "none", "pending" and a missing
// entry, counts as no fetch yet.
FetchStatus StatusFromName(const std::string& s) {
    if (s == "success") return FetchStatus::Success;
    if (s == "failure") return FetchStatus::Failure;
    return FetchStatus::NoFetchYet;
}

using Values = std::map<std::string, std::string>;

// Anything but an object yields an empty map.
Values ReadValues(const nlohmann::json& j) {
    Values out;
    if (j.is_object())
        for (auto& [k, v] : j.items())
            out[k] = JsonText(v);
    return out;
}

}  // namespace

double ConfigValue::DoubleValue() const {
    double d;
    return ParseNumber(text, d) ? d : 0;
}

// Whole-number text is parsed as an integer first to keep all its digits. Other numeric text goes
// through double and is cut toward zero: "12.7" gives 12 and "1e3" gives 1000. The bound lies just
// under 2^63, so the cast cannot overflow; larger magnitudes and non-numbers give 0.
long long ConfigValue::LongValue() const {
    long long v;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, v, 10);
    if (ec == std::errc() && ptr == end) return v;
    const double d = DoubleValue();
    return std::fabs(d) < 9.2e18 ? static_cast<long long>(d) : 0;
}

bool ConfigValue::BooleanValue() const {
    std::string t = text;
    std::transform(t.begin(), t.end(), t.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return t == "true" || t == "1" || t == "yes" || t == "y" || t == "on";
}

struct RemoteSettings::Impl {
    explicit Impl(Engine& e) : engine(e) {}
    Engine& engine;
    Values server;
    bool fetchOk = true;
    double latency = 1;
    Values defaults;
    Values active;
    Values fetched;
    // Tells an empty fetched set from never having fetched, which the map alone cannot.
    bool hasFetched = false;
    bool fetchedActivated = true;  // nothing new to activate
    FetchInfo info;
    // Kept apart from info.lastFetchStatus, which reads Pending during a fetch. Freshness checks
    // and the cache file use this one, so a fetch under way neither hides an earlier success nor
    // gets saved as Pending.
    FetchStatus settledStatus = FetchStatus::NoFetchYet;  // the last finished fetch's

    double now() const { return engine.time().realtimeSinceStartup; }

    void Trace(nlohmann::json fields) { engine.Emit("remote", std::move(fields)); }

    // With no data directory the path is empty, and both Load and Save then do nothing.
    std::filesystem::path CachePath() const {
        return engine.dataDir().empty() ? std::filesystem::path() : engine.dataDir() / kCacheFile;
    }

    void Load() {
        const auto path = CachePath();
        std::error_code ec;
        if (path.empty() || !std::filesystem::exists(path, ec)) return;
        std::ifstream in(path, std::ios::binary);
        // With exceptions off, malformed JSON comes back as a discarded value, which is logged
        // below and leaves the starting state untouched.
        nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
        if (j.is_discarded() || !j.is_object()) {
            engine.Log(LogLevel::Error, "remote settings: the saved values in " + path.string() +
                                            " cannot be read; starting without them");
            return;
        }
        active = ReadValues(j.value("active", nlohmann::json::object()));
        if (j.contains("fetched")) {
            fetched = ReadValues(j["fetched"]);
            hasFetched = true;
        }
        fetchedActivated = j.value("fetchedActivated", true);
        info.fetchTime = j.value("fetchTime", int64_t{0});
        settledStatus = info.lastFetchStatus = StatusFromName(j.value("lastFetchStatus", ""));
    }

    // Written whole to a temporary file and renamed over the old one, so a run killed meanwhile
    // leaves one or the other.
    void Save() {
        const auto path = CachePath();
        if (path.empty()) return;
        nlohmann::ordered_json j;
        j["active"] = active;
        if (hasFetched) j["fetched"] = fetched;
        j["fetchedActivated"] = fetchedActivated;
        j["fetchTime"] = info.fetchTime;
        j["lastFetchStatus"] = StatusName(settledStatus);
        auto temp = path;
        // The temporary file sits beside the real one, so the rename stays within one file system.
        temp += ".tmp";
        {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            out << j.dump(1) << "\n";
            out.flush();
            // Checked after the flush so that buffered write errors show up. Returning here skips
            // the rename and leaves the previous cache in place.
            if (!out) {
                engine.Log(LogLevel::Error,
                           "remote settings: cannot save the values to " + path.string());
                return;
            }
        }
        std::error_code ec;
        std::filesystem::rename(temp, path, ec);
        if (ec)
            engine.Log(LogLevel::Error, "remote settings: cannot save the values to " +
                                            path.string() + ": " + ec.message());
    }

    // Replaces the pending set without touching the active one. Wall-clock time is used because
    // the age must still make sense in a later run. Nothing is written to disk here; callers save
    // afterwards.
    void TakeServerValues() {
        fetched = server;
        hasFetched = true;
        fetchedActivated = false;
        info.fetchTime = static_cast<int64_t>(engine.wallClock());
        settledStatus = info.lastFetchStatus = FetchStatus::Success;
    }
};

// The engine is held by reference and must outlive this object. Its data directory must already be
// set, since the cache is read here.
RemoteSettings::RemoteSettings(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {
    impl_->Load();
}

RemoteSettings::~RemoteSettings() = default;

void RemoteSettings::SetDefaultsAsync(const std::map<std::string, DefaultValue>& defaults,
                                      std::function<void()> done) {
    Impl& m = *impl_;
    // Each call replaces the whole set of defaults, so keys left out of the new map are gone. The
    // new ones apply at once, before done runs.
    m.defaults.clear();
    nlohmann::json shown = nlohmann::json::object();
    for (const auto& [k, v] : defaults) {
        m.defaults[k] = DefaultText(v);
        shown[k] = m.defaults[k];
    }
    m.Trace({{"action", "defaults"}, {"values", shown}});
    m.engine.serviceQueue().Deliver([done = std::move(done)] {
        if (done) done();
    });
}

// Ends in one of three ways: "cached", "ok" or "failed". Each settles the status, saves, and then
// queues the callback. The lambdas hold this, so the object must still exist when the queue runs
// them.
void RemoteSettings::FetchAsync(double cacheExpirationSeconds, std::function<void(bool)> done) {
    Impl& m = *impl_;
    const int64_t wall = static_cast<int64_t>(m.engine.wallClock());
    // Fresh means the last finished fetch succeeded less than the expiry ago. With a fetch at 1000
    // and the clock at 1500, an expiry of 600 uses the cache and one of 500 does not. An expiry of
    // 0 goes to the server regardless, and so does any call after a failure.
    const bool fresh = cacheExpirationSeconds > 0 && m.info.fetchTime > 0 &&
                       m.settledStatus == FetchStatus::Success &&
                       static_cast<double>(wall - m.info.fetchTime) < cacheExpirationSeconds;
    m.Trace({{"action", "fetch"}, {"expiry", cacheExpirationSeconds}});
    m.info.lastFetchStatus = FetchStatus::Pending;
    auto finish = [this, done = std::move(done)](const char* result) {
        impl_->Save();
        impl_->engine.serviceQueue().Deliver([this, done, result] {
            impl_->Trace({{"action", "fetched"}, {"result", result}});
            // The argument is true for every result, so the outcome has to be read from
            // info().lastFetchStatus.
            if (done) done(true);
        });
    };
    if (fresh) {
        // Young enough: the values fetched before stand, and nothing goes to the server.
        m.engine.serviceQueue().AddTimer(m.now(), [this, finish] {
            impl_->info.lastFetchStatus = impl_->settledStatus;
            finish("cached");
        });
        return;
    }
    const bool ok = m.fetchOk;  // as the server stood when asked
    // Success and latency are fixed when the fetch is asked for, but the server's values are
    // copied when the timer fires, so edits made in between are included.
    m.engine.serviceQueue().AddTimer(m.now() + m.latency, [this, ok, finish] {
        Impl& s = *impl_;
        if (ok) {
            s.TakeServerValues();
            finish("ok");
        } else {
            // The fetch time and any earlier fetched values stay as they were.
            s.settledStatus = s.info.lastFetchStatus = FetchStatus::Failure;
            finish("failed");
        }
    });
}

// The swap and the save happen before this returns; only the callback is queued. It reports true
// only if the contents differ, so activating an identical set, or activating twice, gives false.
void RemoteSettings::ActivateAsync(std::function<void(bool)> done) {
    Impl& m = *impl_;
    bool changed = false;
    if (m.hasFetched && !m.fetchedActivated) {
        changed = m.active != m.fetched;
        m.active = m.fetched;
        m.fetchedActivated = true;
        m.Save();
    }
    m.Trace({{"action", "activate"}, {"changed", changed}});
    m.engine.serviceQueue().Deliver([done = std::move(done), changed] {
        if (done) done(changed);
    });
}

ConfigValue RemoteSettings::GetValue(const std::string& key) const {
    const Impl& m = *impl_;
    if (auto it = m.active.find(key); it != m.active.end())
        return {it->second, ValueSource::Remote};
    if (auto it = m.defaults.find(key); it != m.defaults.end())
        return {it->second, ValueSource::Default};
    return {};
}

std::map<std::string, ConfigValue> RemoteSettings::AllValues() const {
    std::map<std::string, ConfigValue> out;
    for (const auto& [k, v] : impl_->defaults)
        out[k] = {v, ValueSource::Default};
    // Written after the defaults so that active values replace them, matching the precedence in
    // GetValue.
    for (const auto& [k, v] : impl_->active)
        out[k] = {v, ValueSource::Remote};
    return out;
}

FetchInfo RemoteSettings::info() const {
    return impl_->info;
}

// On failure the current server values are kept. On success they are replaced as a whole, not
// merged.
bool RemoteSettings::LoadServerFile(const std::filesystem::path& file) {
    Impl& m = *impl_;
    std::ifstream in(file, std::ios::binary);
    nlohmann::json j = in ? nlohmann::json::parse(in, nullptr, false) : nlohmann::json();
    if (!in || j.is_discarded() || !j.is_object()) {
        m.engine.Log(LogLevel::Error, "remote settings: cannot read the server's values from " +
                                          file.string() + " (a JSON object of key to value)");
        return false;
    }
    m.server = ReadValues(j);
    return true;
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

void RemoteSettings::SetFetchSucceeds(bool ok) {
    impl_->fetchOk = ok;
}

void RemoteSettings::SetFetchLatency(double seconds) {
    impl_->latency = seconds;
}

RemoteSettings::Server RemoteSettings::server() const {
    return {impl_->server, impl_->fetchOk, impl_->latency};
}

// Replaces only the simulated server; active and fetched values change later, through a fetch or
// push.
void RemoteSettings::SetServer(const Server& server) {
    impl_->server = server.values;
    impl_->fetchOk = server.fetchSucceeds;
    impl_->latency = server.latency;
}

// Acts as an immediate successful fetch that ignores the configured latency and failure switch.
// The values are only pending afterwards, so a listener has to activate them to see them in
// lookups.
void RemoteSettings::PushUpdate() {
    Impl& m = *impl_;
    if (configUpdated.empty()) {
        // Nobody listens, so no update stream is open.
        m.Trace({{"action", "push"}, {"result", "no-listener"}});
        return;
    }
    ConfigUpdate update;
    // Keys are compared with the active set, not the fetched one, so a change keeps being reported
    // until it is activated. With active a=1, b=2 and server a=1, c=4, the update lists c as new
    // and b as removed.
    for (const auto& [k, v] : m.server)
        if (auto it = m.active.find(k); it == m.active.end() || it->second != v)
            update.updatedKeys.insert(k);
    for (const auto& [k, v] : m.active)
        if (!m.server.count(k)) update.updatedKeys.insert(k);
    m.TakeServerValues();
    m.Save();
    m.Trace({{"action", "push"}, {"keys", update.updatedKeys}});
    m.engine.serviceQueue().Deliver([this, update] {
        impl_->Trace({{"action", "update"}, {"keys", update.updatedKeys}});
        configUpdated.Invoke(update);
    });
}

// Listeners get the error with an empty key set; the stored values and fetch status are left
// alone.
void RemoteSettings::PushUpdateError(const std::string& error) {
    Impl& m = *impl_;
    if (configUpdated.empty()) {
        m.Trace({{"action", "push"}, {"result", "no-listener"}});
        return;
    }
    m.Trace({{"action", "push"}, {"error", error}});
    m.engine.serviceQueue().Deliver([this, error] {
        impl_->Trace({{"action", "update"}, {"error", error}});
        configUpdated.Invoke(ConfigUpdate{{}, error});
    });
}

}  // namespace momsim
