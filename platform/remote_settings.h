#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include "platform/service_event.h"

namespace momsim {

class Engine;

// Where a value came from: nothing known, the game's defaults, or the server (activated).
enum class ValueSource { Static, Default, Remote };

// One setting, kept as the server's text and read in the type asked for.
struct ConfigValue {
    std::string text;
    ValueSource source = ValueSource::Static;

    const std::string& StringValue() const { return text; }
    // The text read as a decimal number; 0 when it is not one.
    double DoubleValue() const;
    long long LongValue() const;  // DoubleValue rounded towards zero
    // "true", "1", "yes", "y", "on" (any case) are true; everything else is false.
    bool BooleanValue() const;
};

enum class FetchStatus { NoFetchYet, Success, Failure, Pending };

struct FetchInfo {
    FetchStatus lastFetchStatus = FetchStatus::NoFetchYet;
    // Wall-clock seconds since 1970 of the last successful fetch; 0 before the first.
    int64_t fetchTime = 0;
};

// A live update: the keys that changed on the server, or an error (then nothing changed).
struct ConfigUpdate {
    std::set<std::string> updatedKeys;
    std::string error;  // empty when the update is good
};

// A default handed to SetDefaultsAsync: text, number or switch; kept as text.
using DefaultValue = std::variant<std::string, double, long long, bool>;

// The remote configuration service, simulated. The game sets defaults, fetches, activates and
// reads typed values; fetched values become visible only once activated, and activated values
// are kept in the data directory (remote_settings.json) for later runs. Completions and live
// updates reach the game at the frame's service point (platform/service_event.h); each step is
// written to the trace (kind "remote").
//
// The simulated server holds text values by key. It starts from a file shipped with the game (a
// JSON object of key to value; numbers and switches are taken as their text), and scripts change
// it with `remote set`, make fetches fail or lag, and push live updates.
class RemoteSettings {
public:
    explicit RemoteSettings(Engine& engine);
    ~RemoteSettings();
    RemoteSettings(const RemoteSettings&) = delete;
    RemoteSettings& operator=(const RemoteSettings&) = delete;

    // --- the game's side
    // Replaces the defaults; `done` runs at the next service point.
    void SetDefaultsAsync(const std::map<std::string, DefaultValue>& defaults,
                          std::function<void()> done = {});
    // Fetches from the server unless the last good fetch is younger than the expiry (then the
    // fetched values stand as they are and the fetch succeeds at once). `done` gets true when
    // the task completed (it always does; a failure shows in info()).
    void FetchAsync(double cacheExpirationSeconds, std::function<void(bool completed)> done = {});
    // Makes the fetched values the active ones; `done` gets whether anything changed.
    void ActivateAsync(std::function<void(bool changed)> done = {});
    // The active value, else the default, else an empty text with source Static.
    ConfigValue GetValue(const std::string& key) const;
    std::map<std::string, ConfigValue> AllValues() const;  // every key with a value or default
    FetchInfo info() const;
    // Fired when the server pushes a live update. The new values are fetched already, not
    // active: the game activates them.
    ServiceEvent<const ConfigUpdate&> configUpdated;

    // --- the simulated server (the runner's `remote` commands, tests)
    // Replaces the server's values with a file's; false (and an error in the log) if it is
    // unreadable or not a JSON object, leaving the values as they were.
    bool LoadServerFile(const std::filesystem::path& file);
    void SetServerValue(const std::string& key, const std::string& value);
    void ClearServer();
    const std::map<std::string, std::string>& serverValues() const;
    void SetFetchSucceeds(bool ok);
    void SetFetchLatency(double seconds);
    // The server as a whole, which outlives a run of the game.
    struct Server {
        std::map<std::string, std::string> values;
        bool fetchSucceeds = true;
        double latency = 1;
    };
    Server server() const;
    void SetServer(const Server& server);
    // A live update carrying the server's current values (or, with an error, nothing).
    void PushUpdate();
    void PushUpdateError(const std::string& error = "the update stream broke");

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace momsim
