/*
 * Records analytics and crash-log calls twice: in the trace through Engine::Emit, and as JSON
 * lines in the data directory when there is one. The LogEvent overloads funnel into the one taking
 * a list, which builds the parameters once for both outputs. AppendLine stamps a line with the
 * engine's clock and writes it through the stream its caller owns, opened on the first write. The
 * dependency check goes another way: its answer waits in the engine's service queue and reaches
 * the trace but no file.
 */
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

// The JSON type follows the alternative held: a string stays a string, 2.0 becomes a float and 2LL
// an integer.
nlohmann::json ParamValue(const AnalyticsParameter& p) {
    return std::visit([](const auto& v) { return nlohmann::json(v); }, p.value);
}

// One JSON object a line, flushed at once, so a run killed between events loses none of the
// lines already written and a reader never meets half a line.
void AppendLine(Engine& engine, std::ofstream& file, const char* name,
                nlohmann::ordered_json line) {
    if (engine.dataDir().empty()) return;
    // A failed open leaves the stream closed, so the next line tries again and logs the error
    // again.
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
    // Keys keep insertion order, so the three stamps lead the line; a caller's key of the same
    // name would replace its stamp.
    for (auto& [k, v] : line.items())
        out[k] = std::move(v);
    // Indent -1 keeps the object on one line, and bytes that are not valid UTF-8 are replaced
    // where dump would otherwise throw.
    file << out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    file.flush();
}

}  // namespace

Analytics::Analytics(Engine& engine) : engine_(engine) {}
Analytics::~Analytics() = default;

void Analytics::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
    engine_.Emit("analytics-deps", {{"action", "check"}});
    // The answer is fixed at the time of the call: SetDependenciesAvailable changes later checks,
    // not one already queued.
    const DependencyStatus status =
        depsOk_ ? DependencyStatus::Available : DependencyStatus::UnavailableOther;
    // The queued callback holds `this`, so this object must still exist when the queue delivers.
    // An empty `done` is allowed; the answer is traced all the same.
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
    // Built once and in place; the list goes into the trace last, by move.
    nlohmann::json params(nlohmann::json::value_t::array);
    auto& list = params.get_ref<nlohmann::json::array_t&>();
    list.reserve(parameters.size());
    for (const auto& p : parameters) {
        // An array keeps the order given; each entry's keys sort as written.
        nlohmann::json& entry = list.emplace_back(nlohmann::json::value_t::object);
        auto& object = entry.get_ref<nlohmann::json::object_t&>();
        object.emplace("name", p.name);
        object.emplace("value", ParamValue(p));
    }
    // The file's line is only wanted where there is a data directory to write it to.
    nlohmann::ordered_json line;
    if (!engine_.dataDir().empty()) {
        line["name"] = name;
        // A copy, because the list itself is moved into the trace fields further down.
        line["params"] = params;
    }
    nlohmann::json fields(nlohmann::json::value_t::object);
    auto& object = fields.get_ref<nlohmann::json::object_t&>();
    object.emplace("name", name);
    // One parameter appears twice in the trace: ("level", "n", 3.0) gives param "n" and value 3.0
    // beside a one-entry params list. With none, the trace has no params key while the file's line
    // keeps an empty list.
    if (parameters.size() == 1) {
        object.emplace("param", parameters[0].name);
        object.emplace("value", ParamValue(parameters[0]));
    }
    if (!parameters.empty()) object.emplace("params", std::move(params));
    engine_.Emit("analytics", std::move(fields));
    // Still null when there was no data directory, which skips the write.
    if (!line.is_null()) AppendLine(engine_, file_, "analytics.jsonl", std::move(line));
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
