#include "platform/analytics.h"

#include "platform/engine.h"
#include "platform/service_event.h"

namespace momsim {

const char* DependencyStatusName(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available:
            return "Available";
        case DependencyStatus::UnavailableMissing:
            return "UnavailableMissing";
        default:
            return "UnavailableOther";
    }
}

namespace {

nlohmann::json ParamValue(const AnalyticsParameter& p) {
    return std::visit([](const auto& v) { return nlohmann::json(v); }, p.value);
}

// One JSON object a line, flushed at once, so a run killed between events loses none of the
// lines already written and a reader never meets half a line.
void AppendLine(Engine& engine, std::ofstream& file, const char* name,
                nlohmann::ordered_json line) {
    if (engine.dataDir().empty()) return;
    if (!file.is_open()) {
        file.open(engine.dataDir() / name, std::ios::binary | std::ios::app);
        if (!file) {
            engine.Log(LogLevel::Error,
                       std::string("services: cannot write ") + name + " in the data directory");
            return;
        }
    }
    const TimeState& t = engine.time();
    nlohmann::ordered_json out;
    out["frame"] = t.frameCount;
    out["time"] = t.time;
    out["real"] = t.realtimeSinceStartup;
    for (auto& [k, v] : line.items())
        out[k] = v;
    file << out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    file.flush();
}

}  // namespace

Analytics::Analytics(Engine& engine) : engine_(engine) {}
Analytics::~Analytics() = default;

void Analytics::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
    engine_.Emit("analytics-deps", {{"action", "check"}});
    const DependencyStatus status =
        depsOk_ ? DependencyStatus::Available : DependencyStatus::UnavailableOther;
    engine_.serviceQueue().Deliver([this, status, done = std::move(done)] {
        engine_.Emit("analytics-deps",
                     {{"action", "answer"}, {"status", DependencyStatusName(status)}});
        if (done) done(status);
    });
}

void Analytics::LogEvent(const std::string& name) {
    LogEvent(name, std::vector<AnalyticsParameter>{});
}

void Analytics::LogEvent(const std::string& name, const std::string& parameter,
                         const std::string& value) {
    LogEvent(name, std::vector<AnalyticsParameter>{{parameter, value}});
}

void Analytics::LogEvent(const std::string& name, const std::string& parameter, double value) {
    LogEvent(name, std::vector<AnalyticsParameter>{{parameter, value}});
}

void Analytics::LogEvent(const std::string& name,
                         const std::vector<AnalyticsParameter>& parameters) {
    nlohmann::json fields = {{"name", name}};
    // An array keeps the order given; each entry's keys sort as written.
    nlohmann::json params = nlohmann::json::array();
    for (const auto& p : parameters)
        params.push_back({{"name", p.name}, {"value", ParamValue(p)}});
    if (parameters.size() == 1) {
        fields["param"] = parameters[0].name;
        fields["value"] = ParamValue(parameters[0]);
    }
    if (!parameters.empty()) fields["params"] = params;
    engine_.Emit("analytics", fields);
    nlohmann::ordered_json line;
    line["name"] = name;
    line["params"] = params;
    AppendLine(engine_, file_, "analytics.jsonl", line);
}

void Analytics::SetDependenciesAvailable(bool ok) {
    depsOk_ = ok;
}

CrashLog::CrashLog(Engine& engine) : engine_(engine) {}
CrashLog::~CrashLog() = default;

void CrashLog::Log(const std::string& line) {
    engine_.Emit("crashlog", {{"line", line}});
    nlohmann::ordered_json out;
    out["line"] = line;
    AppendLine(engine_, file_, "crashlog.jsonl", out);
}

void CrashLog::SetReportUncaughtExceptionsAsFatal(bool fatal) {
    fatal_ = fatal;
    engine_.Emit("crashlog", {{"fatal", fatal}});
    nlohmann::ordered_json out;
    out["fatal"] = fatal;
    AppendLine(engine_, file_, "crashlog.jsonl", out);
}

}  // namespace momsim
