#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace momsim {

class Engine;

// The answer of the analytics platform's dependency check.
enum class DependencyStatus { Available, UnavailableMissing, UnavailableOther };
const char* DependencyStatusName(DependencyStatus status);  // "Available", ...

struct AnalyticsParameter {
    std::string name;
    std::variant<std::string, double, long long> value;
};

// The analytics service, simulated. Every event is written to the trace (kind "analytics":
// "name"; with one parameter also "param" and "value"; with any parameters "params", a list of
// {"name", "value"} in the order given) and appended as one JSON object a line to
// analytics.jsonl in the data directory: {"frame", "time", "real", "name", "params"}.
// Whether the game sends before the service is ready is the game's affair: it records all.
class Analytics {
public:
    explicit Analytics(Engine& engine);
    ~Analytics();
    Analytics(const Analytics&) = delete;
    Analytics& operator=(const Analytics&) = delete;

    // Asynchronous: `done` gets the answer at the next service point.
    void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done);
    void LogEvent(const std::string& name);
    void LogEvent(const std::string& name, const std::string& parameter, const std::string& value);
    void LogEvent(const std::string& name, const std::string& parameter, double value);
    void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters);

    // The simulated platform: what the dependency check answers (`analytics deps ok|fail`).
    void SetDependenciesAvailable(bool ok);
    bool dependenciesAvailable() const { return depsOk_; }

private:
    Engine& engine_;
    bool depsOk_ = true;
    std::ofstream file_;
};

// The crash-log service, simulated: lines and the fatal-exception setting go to the trace (kind
// "crashlog": "line", or "fatal" true/false) and to crashlog.jsonl in the data directory.
class CrashLog {
public:
    explicit CrashLog(Engine& engine);
    ~CrashLog();
    CrashLog(const CrashLog&) = delete;
    CrashLog& operator=(const CrashLog&) = delete;

    void Log(const std::string& line);
    void SetReportUncaughtExceptionsAsFatal(bool fatal);
    bool reportsUncaughtExceptionsAsFatal() const { return fatal_; }

private:
    Engine& engine_;
    bool fatal_ = false;
    std::ofstream file_;
};

}  // namespace momsim
