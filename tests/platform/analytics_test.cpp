/*
 * Drives a real engine over a temporary data directory and checks what its analytics and crash log
 * leave behind: a JSON line on disk and a matching event in the trace. The fixture makes the
 * directory and the engine; the tests log through the engine, then read the files back with Lines
 * and the trace with Traced. The files are read while the engine is still alive, so a line has to
 * be on disk when the logging call returns. The dependency check differs: its answer comes by
 * callback during the next frame.
 */
#include "platform/analytics.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace momsim {
namespace {

class AnalyticsTest : public ::testing::Test {
protected:
    std::filesystem::path dir;
    std::unique_ptr<Engine> engine;

    // mkdtemp replaces the six X characters in the buffer of tmpl and creates the directory, so
    // dir can be taken from tmpl only after the call. A fresh directory for each test keeps one
    // test's lines out of another's counts.
    AnalyticsTest() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "momsim_an_XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        dir = tmpl;
        EngineOptions o;
        o.dataDir = dir / "data";
        engine = std::make_unique<Engine>(o);
    }
    ~AnalyticsTest() override {
        // The engine goes before its directory, so that nothing of it still writes there during
        // the removal. The error_code overload reports a failure without throwing, which a
        // destructor must not do.
        engine.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Each line of a JSON-lines file, parsed as any reader would.
    std::vector<nlohmann::json> Lines(const char* name) const {
        std::vector<nlohmann::json> out;
        std::ifstream in(dir / "data" / name);
        std::string line;
        while (std::getline(in, line)) {
            // With exceptions switched off, a bad line gives a discarded value: the check fails
            // with the text of the line and reading goes on. The value is added all the same, so
            // the size of the result is the number of lines in the file.
            auto j = nlohmann::json::parse(line, nullptr, false);
            EXPECT_FALSE(j.is_discarded()) << line;
            out.push_back(j);
        }
        return out;
    }

    std::vector<nlohmann::json> Traced(const std::string& kind) const {
        std::vector<nlohmann::json> out;
        for (const TraceEvent& e : engine->trace())
            if (e.kind == kind) out.push_back(e.fields);
        return out;
    }
};

TEST_F(AnalyticsTest, EveryFormOfEventIsWrittenOneLineEach) {
    Analytics& a = engine->analytics();
    a.LogEvent("ad_banner_clicked");
    a.LogEvent("MainMenu", "ButtonClick", "PlayButton");
    a.LogEvent("score", "value", 2.5);
    a.LogEvent("ad_impression", {{"ad_platform", std::string("AppLovin")},
                                 {"ad_source", std::string("Google AdMob")},
                                 {"value", 0.012},
                                 {"count", 3LL},
                                 {"currency", std::string("USD")}});
    const auto lines = Lines("analytics.jsonl");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]["name"], "ad_banner_clicked");
    EXPECT_TRUE(lines[0]["params"].empty());
    EXPECT_EQ(lines[1]["params"],
              nlohmann::json::parse(R"([{"name": "ButtonClick", "value": "PlayButton"}])"));
    EXPECT_EQ(lines[2]["params"][0]["value"], 2.5);
    // In the order given, each with its own type.
    const auto& p = lines[3]["params"];
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(p[0]["name"], "ad_platform");
    EXPECT_EQ(p[1]["value"], "Google AdMob");
    EXPECT_TRUE(p[2]["value"].is_number_float());
    EXPECT_TRUE(p[3]["value"].is_number_integer());
    EXPECT_EQ(p[4]["name"], "currency");
    for (const auto& l : lines)
        EXPECT_TRUE(l.contains("frame") && l.contains("time") && l.contains("real"));

    // The trace carries the one parameter plainly and the list in order.
    const auto traced = Traced("analytics");
    ASSERT_EQ(traced.size(), 4u);
    EXPECT_FALSE(traced[0].contains("param"));
    EXPECT_EQ(traced[1]["param"], "ButtonClick");
    EXPECT_EQ(traced[1]["value"], "PlayButton");
    EXPECT_FALSE(traced[3].contains("param"));
    EXPECT_EQ(traced[3]["params"][1]["name"], "ad_source");
}

TEST_F(AnalyticsTest, LinesFromAnEarlierRunAreKept) {
    engine->analytics().LogEvent("first");
    // The first engine is destroyed before the second one takes the same data directory, as
    // between two runs of a program. Two lines at the end mean that the second engine appended to
    // the file and did not truncate it.
    engine.reset();
    EngineOptions o;
    o.dataDir = dir / "data";
    engine = std::make_unique<Engine>(o);
    engine->analytics().LogEvent("second");
    const auto lines = Lines("analytics.jsonl");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1]["name"], "second");
}

TEST_F(AnalyticsTest, TextThatIsNotPlainStaysOneReadableLine) {
    // The name holds a quote and a line break, and the value ends in 0xFF, a byte that cannot
    // occur in UTF-8. An unescaped break would make getline see two lines, and a raw 0xFF would
    // fail the parse in Lines.
    engine->analytics().LogEvent("quote\"and\nnewline", "p", "caf\xC3\xA9 \xFF");
    const auto lines = Lines("analytics.jsonl");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["name"], "quote\"and\nnewline");
}

class DependencyTest : public AnalyticsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DependencyTest, TheCheckAnswersAtTheNextServicePoint) {
    engine->analytics().SetDependenciesAvailable(GetParam());
    std::optional<DependencyStatus> answer;
    engine->analytics().CheckAndFixDependenciesAsync([&](DependencyStatus s) { answer = s; });
    EXPECT_FALSE(answer);
    engine->Step();
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer == DependencyStatus::Available, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Answers, DependencyTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ok" : "fail"; });

TEST_F(AnalyticsTest, CrashLogLinesAndTheFatalSettingAreWritten) {
    CrashLog& c = engine->crashLog();
    EXPECT_FALSE(c.reportsUncaughtExceptionsAsFatal());
    // The setting writes a line of its own, so one setting and one message make two lines, in the
    // order of the calls.
    c.SetReportUncaughtExceptionsAsFatal(true);
    c.Log("DEV ISSUE:- ARRAY OUT OF BOUNDS ERROR WHILE CALLING INTERSTITIAL");
    EXPECT_TRUE(c.reportsUncaughtExceptionsAsFatal());
    const auto lines = Lines("crashlog.jsonl");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["fatal"], true);
    EXPECT_EQ(lines[1]["line"], "DEV ISSUE:- ARRAY OUT OF BOUNDS ERROR WHILE CALLING INTERSTITIAL");
    const auto traced = Traced("crashlog");
    ASSERT_EQ(traced.size(), 2u);
    EXPECT_EQ(traced[1]["line"], lines[1]["line"]);
}

TEST(AnalyticsInMemoryTest, WithoutADataDirectoryOnlyTheTraceHasThem) {
    Engine engine;
    engine.analytics().LogEvent("e");
    engine.crashLog().Log("l");
    // A bool adds as 0 or 1, so this counts the events of the two kinds and passes over others in
    // the trace.
    size_t traced = 0;
    for (const TraceEvent& e : engine.trace())
        traced += e.kind == "analytics" || e.kind == "crashlog";
    EXPECT_EQ(traced, 2u);
}

}  // namespace
}  // namespace momsim
