#include "platform/analytics.h"

#include "platform/engine.h"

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

Analytics::Analytics(Engine& engine) : engine_(engine) {}
Analytics::~Analytics() = default;
void Analytics::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)>) {}
void Analytics::LogEvent(const std::string&) {}
void Analytics::LogEvent(const std::string&, const std::string&, const std::string&) {}
void Analytics::LogEvent(const std::string&, const std::string&, double) {}
void Analytics::LogEvent(const std::string&, const std::vector<AnalyticsParameter>&) {}
void Analytics::SetDependenciesAvailable(bool ok) {
    depsOk_ = ok;
}

CrashLog::CrashLog(Engine& engine) : engine_(engine) {}
CrashLog::~CrashLog() = default;
void CrashLog::Log(const std::string&) {}
void CrashLog::SetReportUncaughtExceptionsAsFatal(bool fatal) {
    fatal_ = fatal;
}

}  // namespace momsim
