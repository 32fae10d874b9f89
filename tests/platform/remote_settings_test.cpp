/*
 * Exercises the remote settings service through an engine that is stepped by hand, with the server
 * played by values the tests set themselves. A value passes through three stages: set on the
 * server, fetched, then activated, and GetValue shows it only after the last. Answers arrive while
 * the engine steps, so the helpers start a request, run frames and then read the result. Further
 * tests restart the engine over the same directory to see what survives, and check how a value's
 * text reads as each type.
 */
#include "platform/remote_settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "platform/engine.h"

namespace momsim {
namespace {

// Owns a fresh directory for one test and deletes it with everything in it at the end, so saved
// caches cannot leak from one test into another.
class TempDir {
public:
    TempDir() {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "momsim_remote_XXXXXX").string();
        // mkdtemp replaces the X's inside the buffer it is given, so path_ can be taken from tmpl
        // only after this call.
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        // The overload with an error code reports a failed removal there instead of throwing,
        // which matters inside a destructor.
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// One run of the game over a data directory (none: in memory).
class RemoteTest : public ::testing::Test {
protected:
    // Declared before the engine, so it is destroyed after it: the directory outlives the engine
    // that uses it.
    TempDir dir;
    std::unique_ptr<Engine> engine;

    RemoteTest() { Boot(); }

    // Calling this again within a test acts as a restart: the directory stays, while everything
    // the old engine held in memory is lost.
    void Boot(bool onDisk = true, std::filesystem::path serverFile = {}) {
        // The old engine is gone before the new one is built, so two engines never share the data
        // directory.
        engine.reset();
        EngineOptions o;
        if (onDisk) o.dataDir = dir.path() / "data";
        o.remoteServerFile = std::move(serverFile);
        engine = std::make_unique<Engine>(o);
    }

    RemoteSettings& remote() { return engine->remoteSettings(); }
    void Run(double seconds) {
        // Rounds to the nearest frame, since a quotient that lands just under a whole number would
        // lose a frame if truncated.
        engine->RunFrames(static_cast<int>(std::llround(seconds / engine->fixedStep())));
    }

    // Fetches with this expiry and waits for the answer; the frame it came in, if it did.
    std::optional<uint64_t> Fetch(double expiry = 0, double waitSeconds = 5) {
        std::optional<uint64_t> at;
        // The callback writes to a local of this call, so waitSeconds has to outlast the fetch
        // latency. An empty result means that no answer came in that time.
        remote().FetchAsync(expiry, [&](bool completed) {
            EXPECT_TRUE(completed);
            at = engine->time().frameCount;
        });
        Run(waitSeconds);
        return at;
    }

    // Returns whether activation changed anything. One step is enough for the answer; if none
    // came, the expectation fails and the result is false.
    bool Activate() {
        std::optional<bool> changed;
        remote().ActivateAsync([&](bool c) { changed = c; });
        engine->Step();
        EXPECT_TRUE(changed.has_value());
        return changed.value_or(false);
    }

    bool Logged(const std::string& part) const {
        // A log event without a text field is searched as an empty string.
        for (const TraceEvent& e : engine->trace())
            if (e.kind == "log" && e.fields.value("text", "").find(part) != std::string::npos)
                return true;
        return false;
    }
};

TEST_F(RemoteTest, DefaultsStandUntilFetchedValuesAreActivated) {
    bool taken = false;
    remote().SetDefaultsAsync({{"banner_ad_retry_delay", -1.0}, {"count", 3LL}, {"on", true}},
                              [&] { taken = true; });
    EXPECT_FALSE(taken) << "the service takes them at its next answer";
    engine->Step();
    EXPECT_TRUE(taken);
    // The default was given as the double -1.0, yet its text has no decimals.
    EXPECT_EQ(remote().GetValue("banner_ad_retry_delay").StringValue(), "-1");
    EXPECT_EQ(remote().GetValue("banner_ad_retry_delay").source, ValueSource::Default);
    EXPECT_EQ(remote().GetValue("on").StringValue(), "true");
    // A key with neither a default nor a remote value reads as empty text with the Static source.
    EXPECT_EQ(remote().GetValue("unknown").source, ValueSource::Static);
    EXPECT_EQ(remote().GetValue("unknown").StringValue(), "");

    remote().SetServerValue("banner_ad_retry_delay", "30");
    remote().SetServerValue("show_banner_ad", "true");
    EXPECT_EQ(remote().info().lastFetchStatus, FetchStatus::NoFetchYet);
    ASSERT_TRUE(Fetch());
    EXPECT_EQ(remote().info().lastFetchStatus, FetchStatus::Success);
    EXPECT_EQ(remote().GetValue("banner_ad_retry_delay").StringValue(), "-1")
        << "fetched is not active";
    EXPECT_TRUE(Activate());
    EXPECT_EQ(remote().GetValue("banner_ad_retry_delay").DoubleValue(), 30);
    EXPECT_EQ(remote().GetValue("banner_ad_retry_delay").source, ValueSource::Remote);
    EXPECT_EQ(remote().GetValue("count").source, ValueSource::Default)
        << "a key the server lacks keeps its default";
    EXPECT_FALSE(Activate()) << "nothing new to activate";
    // Three defaults plus show_banner_ad, which only the server has. The retry delay exists on
    // both sides but counts once, and asking for "unknown" added no entry.
    EXPECT_EQ(remote().AllValues().size(), 4u);
}

TEST_F(RemoteTest, AFailedFetchChangesNothingAndSaysSo) {
    remote().SetServerValue("k", "1");
    Fetch();
    Activate();
    remote().SetServerValue("k", "2");
    remote().SetFetchSucceeds(false);
    ASSERT_TRUE(Fetch()) << "the task completes; its status tells the failure";
    EXPECT_EQ(remote().info().lastFetchStatus, FetchStatus::Failure);
    // The only fetched values are those of the first fetch, which are already active, so there is
    // nothing to change.
    EXPECT_FALSE(Activate());
    EXPECT_EQ(remote().GetValue("k").StringValue(), "1");
}

// A latency in seconds and the frame count at which its answer is due. At 30 frames a second, 1 s
// gives frame 30 and 8 s gives frame 240. Zero latency still waits for frame 1.
struct LatencyCase {
    const char* name;
    double latency;
    uint64_t frame;
};

class RemoteLatencyTest : public RemoteTest, public ::testing::WithParamInterface<LatencyCase> {};

TEST_P(RemoteLatencyTest, TheFetchAnswersWhenItsTimeHasPassed) {
    remote().SetFetchLatency(GetParam().latency);
    std::optional<uint64_t> at;
    remote().FetchAsync(0, [&](bool) { at = engine->time().frameCount; });
    // Holds for zero latency too: the answer never comes from inside FetchAsync.
    EXPECT_EQ(remote().info().lastFetchStatus, FetchStatus::Pending);
    // The extra second leaves room for a late answer to arrive, so that the frame check reports
    // it.
    Run(GetParam().latency + 1);
    ASSERT_TRUE(at);
    EXPECT_EQ(*at, GetParam().frame);
    EXPECT_EQ(remote().info().lastFetchStatus, FetchStatus::Success);
}

INSTANTIATE_TEST_SUITE_P(Cases, RemoteLatencyTest,
                         ::testing::Values(LatencyCase{"at_once", 0, 1},
                                           LatencyCase{"one_second", 1, 30},
                                           LatencyCase{"slow", 8, 240}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RemoteTest, AYoungFetchIsNotRepeatedWithinItsExpiry) {
    remote().SetServerValue("k", "old");
    Fetch();
    remote().SetServerValue("k", "new");
    // Makes the first fetch about a minute old, which is under the 3600 s expiry used next and
    // over the 30 s one after it.
    engine->AdvanceWallClock(60);
    Fetch(3600);
    Activate();
    EXPECT_EQ(remote().GetValue("k").StringValue(), "old") << "cached: the server was not asked";
    Fetch(30);
    Activate();
    EXPECT_EQ(remote().GetValue("k").StringValue(), "new") << "older than 30 s: fetched again";
    remote().SetServerValue("k", "newer");
    Fetch(0);
    Activate();
    EXPECT_EQ(remote().GetValue("k").StringValue(), "newer") << "zero expiry always goes out";
}

TEST_F(RemoteTest, ALiveUpdateFetchesTheChangedKeysForTheGameToActivate) {
    remote().SetServerValue("a", "1");
    remote().SetServerValue("b", "1");
    Fetch();
    Activate();
    std::vector<ConfigUpdate> updates;
    remote().configUpdated.Add([&](const ConfigUpdate& u) { updates.push_back(u); });
    remote().SetServerValue("b", "2");
    remote().SetServerValue("c", "3");
    remote().PushUpdate();
    EXPECT_TRUE(updates.empty()) << "delivered at the next service point";
    engine->Step();
    ASSERT_EQ(updates.size(), 1u);
    // Key "a" is missing because its server value is still the one fetched before; "b" changed and
    // "c" is new.
    EXPECT_EQ(updates[0].updatedKeys, (std::set<std::string>{"b", "c"}));
    EXPECT_TRUE(updates[0].error.empty());
    // The update has only been fetched at this point, so the old value stands until Activate.
    EXPECT_EQ(remote().GetValue("b").StringValue(), "1");
    EXPECT_TRUE(Activate());
    EXPECT_EQ(remote().GetValue("b").StringValue(), "2");
    EXPECT_EQ(remote().GetValue("c").StringValue(), "3");

    remote().SetServerValue("a", "9");
    remote().PushUpdateError();
    engine->Step();
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_FALSE(updates[1].error.empty());
    EXPECT_TRUE(updates[1].updatedKeys.empty());
    EXPECT_FALSE(Activate()) << "an update with an error brings nothing";
    EXPECT_EQ(remote().GetValue("a").StringValue(), "1");
}

// With no handler on configUpdated, a push does not even fetch, which leaves Activate with nothing
// to apply.
TEST_F(RemoteTest, NoUpdateReachesAServiceNobodyListensTo) {
    remote().SetServerValue("a", "1");
    remote().PushUpdate();
    engine->Step();
    EXPECT_FALSE(Activate());
    EXPECT_EQ(remote().GetValue("a").source, ValueSource::Static);
}

TEST_F(RemoteTest, ActivatedValuesAreKeptForTheNextRun) {
    remote().SetServerValue("show_banner_ad", "false");
    Fetch();
    Activate();
    remote().SetServerValue("later", "x");
    Fetch();  // fetched, not activated
    // No fetch follows this restart, so all values checked below come from the saved cache, which
    // keeps activated and merely fetched values apart.
    Boot();
    EXPECT_EQ(remote().GetValue("show_banner_ad").StringValue(), "false");
    EXPECT_EQ(remote().GetValue("show_banner_ad").source, ValueSource::Remote);
    EXPECT_EQ(remote().info().lastFetchStatus, FetchStatus::Success);
    EXPECT_EQ(remote().GetValue("later").source, ValueSource::Static);
    EXPECT_TRUE(Activate()) << "what the last run fetched can still be activated";
    EXPECT_EQ(remote().GetValue("later").StringValue(), "x");
}

TEST_F(RemoteTest, AnUnreadableSavedCacheIsReportedAndLeftBehind) {
    remote().SetServerValue("k", "v");
    Fetch();
    Activate();
    engine.reset();
    // The temporary stream closes at the end of the statement, so the broken text is on disk
    // before Boot reads it.
    std::ofstream(dir.path() / "data" / "remote_settings_cache.json") << "{ not json";
    Boot();
    EXPECT_TRUE(Logged("cannot be read"));
    EXPECT_EQ(remote().GetValue("k").source, ValueSource::Static);
}

TEST_F(RemoteTest, InMemoryRunsKeepNothing) {
    // Replaces the on-disk engine that the fixture's constructor started.
    Boot(false);
    remote().SetServerValue("k", "v");
    Fetch();
    Activate();
    Boot(false);
    EXPECT_EQ(remote().GetValue("k").source, ValueSource::Static);
}

TEST_F(RemoteTest, TheServerStartsFromItsFile) {
    const auto file = dir.path() / "server.json";
    std::ofstream(file) << R"({"id": "unit-1", "delay": 120, "ratio": 0.5, "on": false})";
    Boot(true, file);
    // Numbers and booleans in the JSON are held as text, so 120 becomes "120" and false becomes
    // "false".
    EXPECT_EQ(remote().serverValues(),
              (std::map<std::string, std::string>{
                  {"id", "unit-1"}, {"delay", "120"}, {"ratio", "0.5"}, {"on", "false"}}));
    // An array, malformed JSON and an empty file are all refused, and a refused load leaves the
    // four earlier values in place.
    for (const char* bad : {"[1, 2]", "{ broken", ""}) {
        std::ofstream(file) << bad;
        EXPECT_FALSE(remote().LoadServerFile(file)) << bad;
        EXPECT_EQ(remote().serverValues().size(), 4u) << "the values stay as they were";
    }
    EXPECT_TRUE(Logged("cannot read the server's values"));
}

TEST_F(RemoteTest, TheShippedServerFileHoldsEveryAndroidKey) {
    // The macro must be a string literal set by the build, because it is joined to the path at
    // compile time.
    EXPECT_TRUE(remote().LoadServerFile(MOMSIM_SOURCE_DIR "/data/remote_settings.json"));
    for (const char* key : {"show_banner_ad", "applovin_banner_id", "adLocations", "store_name",
                            "banner_retry_delay_attempt_times", "ios_show_banner_ad"})
        EXPECT_TRUE(remote().serverValues().count(key)) << key;
}

// One text and what it should give when read as a double, a whole number and a boolean.
struct TypedCase {
    const char* text;
    double number;
    long long whole;
    bool flag;
};

class TypedValueTest : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedValueTest, ReadsTheTextInTheTypeAsked) {
    const TypedCase& c = GetParam();
    ConfigValue v{c.text, ValueSource::Remote};
    EXPECT_EQ(v.StringValue(), c.text);
    EXPECT_DOUBLE_EQ(v.DoubleValue(), c.number);
    EXPECT_EQ(v.LongValue(), c.whole);
    EXPECT_EQ(v.BooleanValue(), c.flag);
}

// Text must be a number as a whole to count as one, so "12abc" gives 0, and so does "inf". Whole
// numbers drop the fraction: 2.75 gives 2. Among these texts only "1", "true" in either case and
// "yes" are true; "120" is not.
INSTANTIATE_TEST_SUITE_P(
    Texts, TypedValueTest,
    ::testing::Values(TypedCase{"-1", -1, -1, false}, TypedCase{"120", 120, 120, false},
                      TypedCase{"2.75", 2.75, 2, false}, TypedCase{"1", 1, 1, true},
                      TypedCase{"true", 0, 0, true}, TypedCase{"TRUE", 0, 0, true},
                      TypedCase{"yes", 0, 0, true}, TypedCase{"false", 0, 0, false},
                      TypedCase{"", 0, 0, false}, TypedCase{"12abc", 0, 0, false},
                      TypedCase{"inf", 0, 0, false}));

}  // namespace
}  // namespace momsim
