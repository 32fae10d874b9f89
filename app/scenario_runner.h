#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"

namespace momsim {

class Button;

// Exit codes of a run.
inline constexpr int kExitFailed = 1;     // an expectation did not hold
inline constexpr int kExitMalformed = 2;  // the script (or its file) is broken
inline constexpr int kExitStore = 3;  // a save failed unexpected, or the data directory is taken

// A failed expectation (exit 1) or a script error (exit 2), both naming the line.
struct ScriptFailure {
    int exitCode;
    std::string message;
};

class ScenarioRunner;

// Watches a run from outside the game: checks that hold for any script. Its hooks may call the
// runner's Fail, which ends the run at the line being run.
class RunWatch {
public:
    virtual ~RunWatch() = default;
    virtual void Booted(ScenarioRunner&) {}  // a new engine, its store loaded, no scene yet
    virtual void Stopping(ScenarioRunner&, bool /*orderly*/) {}  // flushed if orderly
    virtual void AfterFrame(ScenarioRunner&) {}
    virtual void AfterLine(ScenarioRunner&) {}
};

// Game commands that know more than the engine (the current objective, say).
using GameCommand = std::function<void(ScenarioRunner&, const std::vector<std::string>& args)>;

struct RunnerOptions {
    std::filesystem::path dataDir;  // empty: a fresh directory per script
    // With no dataDir: the store, analytics and caches live in memory and nothing touches the
    // disk (a run nobody keeps, like the bot's); `app restart` then has nothing to come back to.
    bool memoryStore = false;
    bool quiet = false;      // no trace on stdout
    std::string firstScene;  // what a bare `start` loads
    std::function<void(Engine&)> registerScenes;
    // Keyed by the command's first words ("walk-to objective"); args are the words after them.
    std::map<std::string, GameCommand> commands;
    // Draws the current frame for `shot NAME`; empty (the script's shots do nothing) unless a
    // front end that can draw fills it.
    std::function<void(Engine&, const std::string& name)> shot;
    // Frames one run may step in all (0: no limit); keeps a fuzzed script quick.
    long long frameLimit = 0;
    // The remote-settings server's values at boot (the file shipped with the game); empty: none.
    std::filesystem::path remoteServerFile;
};

// Runs scenario scripts headless and prints the trace as JSON lines.
class ScenarioRunner {
public:
    ScenarioRunner(RunnerOptions options, std::ostream& out, std::ostream& err);
    ~ScenarioRunner();

    // 0 when every expectation held, else one of the exit codes above.
    int RunFile(const std::filesystem::path& file);
    int RunText(const std::string& name, const std::string& text);
    // A run driven line by line by a program rather than a script (the autoplay bot): Open
    // boots over the data directory, Line runs one command and returns its failure if it had
    // one, Close ends the run as the end of a script does and returns the exit code.
    int Open(const std::string& name);
    std::optional<ScriptFailure> Line(const std::string& text);
    using Words = std::vector<std::string>;
    // The same for a line the program has split already: `words` are the words of `text`,
    // which starts with the first of them.
    std::optional<ScriptFailure> Line(const std::string& text, const Words& words);
    int Close(int code);
    // The message of the last failure Line or RunText met, if one did.
    const std::string& failure() const { return failure_; }
    bool running() const { return engine_ != nullptr; }
    // Installs (or with null removes) the watch of the rest of this run.
    void Watch(std::unique_ptr<RunWatch> watch);

    // For game commands.
    Engine& engine() {
        if (!engine_) EngineGone();
        return *engine_;
    }
    [[noreturn]] void Fail(const std::string& expected, const std::string& got);
    [[noreturn]] void Error(const std::string& what);
    GameObject& Resolve(const std::string& path);
    // Whether `tap` would press this button now: it can be clicked and no full-screen advert
    // covers the screen.
    bool Tappable(const Button& button);
    // Every button, in the order AllObjects and their components come in; gathered again once
    // a component was added since, so the list holds until then (a destroyed one reads empty).
    const std::vector<Ref<Button>>& Buttons();
    // A decimal number that is the whole word, finite and within [lo, hi]; else a usage error.
    double Number(const std::string& word, double lo, double hi, std::string_view usage);
    long long Integer(const std::string& word, long long lo, long long hi, std::string_view usage);
    GameObject& Player();
    void PlacePlayerAt(const Vector3& position);

    static std::vector<std::string> Tokenize(const std::string& line, std::string& error);

private:
    void Boot();
    // One line from the program, counted; its words split already when `split` is given.
    std::optional<ScriptFailure> Counted(const std::string& text, const Words* split);
    std::optional<ScriptFailure> RunLine(const std::string& line, const Words* split = nullptr);
    void Shutdown(bool orderly);
    // Empty, with `error` set, when the line cannot be split.
    static void Split(const std::string& line, Words& words, std::string& error);
    void Execute(const Words& words);
    void Dispatch(const Words& words);
    void Need(const Words& w, size_t count, const char* usage);  // a usage error otherwise
    // One member per command, dispatched by name.
    void CmdStart(const Words& w);
    void CmdFrames(const Words& w);
    void CmdWait(const Words& w);
    void CmdWaitUntil(const Words& w);
    void CmdSeed(const Words& w);
    void RefuseUnderAdvert(const std::string& what);
    void CmdTap(const Words& w);
    void CmdTapWorld(const Words& w);
    void CmdTouches(const Words& w);
    void CmdKeys(const Words& w);
    void CmdAxis(const Words& w);
    void CmdDrag(const Words& w);
    void CmdScroll(const Words& w);
    void CmdSlider(const Words& w);
    void CmdWalkTo(const Words& w);
    void CmdWalkOut(const Words& w);
    void CmdSetPref(const Words& w);
    void CmdApp(const Words& w);
    void CmdPlatform(const Words& w);
    void CmdDeviceModel(const Words& w);
    void CmdNetwork(const Words& w);
    void CmdClock(const Words& w);
    void CmdAds(const Words& w);
    void CmdAd(const Words& w);
    void CmdRemote(const Words& w);
    void CmdAnalytics(const Words& w);
    void CmdScreen(const Words& w);
    void CmdMark(const Words& w);
    void CmdDump(const Words& w);
    void CmdShot(const Words& w);
    void CmdExpect(const Words& w);
    void CmdTry(const Words& w);
    void RunFramesFor(double seconds);
    long long MaxFrames();
    void CheckPath(const std::string& path);
    [[noreturn]] void EngineGone();
    void Frame();
    [[noreturn]] void PastFrameLimit();
    void EndPresses(InputState& in);
    std::vector<GameObject*> Candidates(const std::string& path, std::string& detail);
    std::vector<GameObject*> BoundButtons(const std::string& path, std::string& detail);
    void Print(const TraceEvent& e);

    RunnerOptions options_;
    // The game commands' first words, split once: every line is matched against them.
    std::vector<std::pair<Words, const GameCommand*>> commandWords_;
    std::ostream& out_;
    std::ostream& err_;
    std::string file_;
    int line_ = 0;
    std::filesystem::path dataDir_;
    bool ownDataDir_ = false;
    std::unique_ptr<Engine> engine_;
    // The simulated world outside the game (advert network, remote server, analytics platform)
    // as a script set it, kept across `app kill` and `app restart`.
    std::function<void(Engine&)> restoreWorld_;
    std::string startScene_;
    size_t mark_ = 0;
    std::vector<std::string> releaseAfterFrame_;
    bool liftFingerAfterFrame_ = false;  // `tap-world` touches for one frame
    long long framesRun_ = 0;
    // Failed saves seen in the trace, and those a script's `expect log` asked for.
    std::set<std::string> failedSaves_, expectedSaves_;
    std::unique_ptr<RunWatch> watch_;
    // Gathered again once a component has been added since (a destroyed one reads empty).
    std::vector<Ref<Button>> buttons_;
    uint64_t buttonsAt_ = 0;
    bool buttonsKnown_ = false;
    std::string failure_;
    Words spareWords_;
};

}  // namespace momsim
