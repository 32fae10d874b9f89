/*
 * Runs a script of text commands against a simulated engine and turns the outcome into an exit
 * code. Open sets up the data directory and the engine; each line then goes through RunLine,
 * Execute and Dispatch to one handler; Close flushes the store and gives the final code. Handlers
 * find objects by path through Resolve, and stop a line by throwing: Fail for a check that does
 * not hold, Error for a script that is wrong. RunLine catches both and adds nothing to them. The
 * engine can be gone between app kill and app restart, while the line count and the directory
 * stay.
 */
#include "app/scenario_runner.h"

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <limits>
#include <sstream>

#include "platform/ad_sdk.h"
#include "platform/analytics.h"
#include "platform/audio.h"
#include "platform/camera_view.h"
#include "platform/physics.h"
#include "platform/remote_settings.h"
#include "platform/ui.h"

namespace momsim {

namespace {

// Carries a failure from any depth of a handler up to RunLine. It does not derive from
// std::exception, so RunLine can tell a script's failure from an exception thrown by the game.
struct Abort {
    ScriptFailure failure;
};

// For messages alone: quotes inside s are not escaped, so the result is not fit to be read back by
// Split.
std::string Quote(const std::string& s) {
    return "\"" + s + "\"";
}

// Six decimals hide the noise of adding up steps, so 0.30000000000000004 is traced as 0.3.
double RoundTime(double t) {
    return std::round(t * 1e6) / 1e6;
}

// The whole word, in plain decimal: no hex, no "inf", no trailing bytes (a NUL included).
bool ParseDouble(const std::string& s, double& out) {
    const char* end = s.data() + s.size();
    // from_chars ignores the locale and takes no leading blank or plus sign. It stops at the first
    // byte that does not fit, so "1.5x" leaves ptr short of end and is refused, though out may
    // already hold 1.5: callers must look at the result first.
    auto [ptr, ec] = std::from_chars(s.data(), end, out, std::chars_format::general);
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

bool ParseInt(const std::string& s, long long& out) {
    const char* end = s.data() + s.size();
    // A number too large for long long comes back as an error and not as a cut-off value.
    auto [ptr, ec] = std::from_chars(s.data(), end, out, 10);
    return ec == std::errc() && ptr == end;
}

// "YYYY-MM-DD HH:MM:SS" on the device's local clock, which headless runs keep in UTC. Only a
// date that prints back the same is taken: no trailing words, no 30th of February.
bool ParseClock(const std::string& s, std::time_t& out) {
    std::tm tm{};
    std::istringstream in(s);
    in >> std::get_time(&tm, "%Y-%m-%d %H:%M:%S");
    // tm_year counts from 1900, so the years 1970 to 9999 pass, those that print with four digits.
    if (in.fail() || tm.tm_year < 70 || tm.tm_year > 9999 - 1900) return false;
    // timegm turns an impossible date into a real one: 2026-02-30 becomes 2026-03-02. Printing it
    // back and comparing shows the change, and also catches a month written without its leading
    // zero.
    out = timegm(&tm);
    std::tm back{};
    if (!gmtime_r(&out, &back)) return false;
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &back);
    return s == text;
}

std::string ShowNumber(double d) {
    std::ostringstream s;
    // Ten digits without trailing zeros, so a limit reads as 0.1 or 604800 in a usage message,
    // where std::to_string would add zeros.
    s << std::setprecision(10) << d;
    return s.str();
}

// Each engine starts at this moment, so a run does not depend on the day it is made. Boot does not
// look at whether it parses, so it must stay in the form ParseClock takes.
constexpr const char* kDefaultClock = "2026-01-01 12:00:00";
// No scenario needs to run longer than a simulated week; past it a line is a mistake.
constexpr double kMaxRunSeconds = 7 * 24 * 3600;
// Moving the calendar runs nothing, so it may go further: a hundred years either way.
constexpr double kMaxClockShift = 100 * 366 * 24 * 3600.0;
// Values that end up in a float are held to this range while still a double, since converting a
// larger one is undefined behaviour.
constexpr double kMaxFloat = std::numeric_limits<float>::max();
// Pointer moves and scrolls, in pixels.
constexpr double kMaxPointer = 1e6;

}  // namespace

ScenarioRunner::ScenarioRunner(RunnerOptions options, std::ostream& out, std::ostream& err)
    : options_(std::move(options)), out_(out), err_(err) {
    // Splits the words of each game command once, so Dispatch can compare word by word. The stored
    // pointers lead to the functions inside options_.commands, which must therefore stay unchanged
    // as long as the runner lives.
    for (const auto& [words, fn] : options_.commands) {
        std::string error;
        commandWords_.emplace_back(Tokenize(words, error), &fn);
    }
}

ScenarioRunner::~ScenarioRunner() {
    // The watch goes first, so Shutdown finds none to call while the runner is being destroyed.
    // The store is still flushed.
    watch_.reset();
    Shutdown(true);
}

void ScenarioRunner::Watch(std::unique_ptr<RunWatch> watch) {
    // The runner owns the watch from here on and drops the one before it. Open and Close drop it
    // too, so a watch lasts for one run at most.
    watch_ = std::move(watch);
}

std::vector<std::string> ScenarioRunner::Tokenize(const std::string& line, std::string& error) {
    std::vector<std::string> words;
    // On a malformed line the words come back empty and error says why; on a good one error is
    // left as the caller passed it.
    Split(line, words, error);
    return words;
}

// Every line of a run comes through here: the words go into the strings already in `words`.
void ScenarioRunner::Split(const std::string& line, Words& words, std::string& error) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    const size_t size = line.size();
    // Counts the words of this line, while words may still hold more from an earlier one. After
    // "axis 0 0" the line "frames 5" overwrites two strings and the resize at the end drops the
    // third.
    size_t n = 0;
    size_t i = 0;
    auto refuse = [&](const char* why) {
        error = why;
        words.clear();
    };
    while (i < size) {
        if (blank(line[i])) {
            ++i;
            continue;
        }
        if (n == words.size()) words.emplace_back();
        std::string& word = words[n++];
        // A bare word runs to the next blank, so a quote in its middle is an ordinary character:
        // ab"c is one word of four characters.
        if (line[i] != '"') {
            const size_t from = i;
            while (i < size && !blank(line[i]))
                ++i;
            // Most lines repeat the last one's words ("frames" again, the same count).
            const std::string_view piece(line.data() + from, i - from);
            if (word != piece) word.assign(piece);
            continue;
        }
        // Cleared since the string may hold an older word. A pair of quotes with nothing between
        // them so gives an empty word, the one way to write one.
        word.clear();
        ++i;
        bool closed = false;
        while (i < size) {
            char c = line[i++];
            if (c == '"') {
                closed = true;
                break;
            }
            if (c == '\\') {
                // The bound is tested before the character is read, as a backslash may be the last
                // one on the line.
                if (i >= size || (line[i] != '"' && line[i] != '\\'))
                    return refuse("only \\\" and \\\\ may be escaped inside quotes");
                c = line[i++];
            }
            word += c;
        }
        if (!closed) return refuse("unterminated quoted word");
        // Something like "a"b could mean one word or two, so it is refused instead of guessed at.
        if (i < size && !blank(line[i])) return refuse("a quoted word must be followed by a space");
    }
    words.resize(n);
}

void ScenarioRunner::EngineGone() {
    // An error of the script and not a failed check, so try does not swallow it.
    Error("the run has ended (after `app kill`); use `app restart`");
}

void ScenarioRunner::Fail(const std::string& expected, const std::string& got) {
    // For checks that do not hold. CmdTry lets this exit code pass and no other. The form
    // "FILE:LINE: expected X, got Y" is taken apart again by LineOf and Replay::Kind in
    // monkey.cpp, so a change here must be made there too.
    throw Abort{{kExitFailed,
                 file_ + ":" + std::to_string(line_) + ": expected " + expected + ", got " + got}};
}

void ScenarioRunner::Error(const std::string& what) {
    // For lines that make no sense whatever the game does. It has to leave by throwing: callers
    // such as Number and Choose go on as if it does not return.
    throw Abort{{kExitMalformed, file_ + ":" + std::to_string(line_) + ": error: " + what}};
}

double ScenarioRunner::Number(const std::string& word, double lo, double hi,
                              std::string_view usage) {
    double v;
    // Both limits are allowed values. The parse comes first in the condition because v is not set
    // when it fails.
    if (!ParseDouble(word, v) || v < lo || v > hi)
        Error("usage: " + std::string(usage) + " (got " + Quote(word) + "; a decimal number from " +
              ShowNumber(lo) + " to " + ShowNumber(hi) + ")");
    return v;
}

long long ScenarioRunner::Integer(const std::string& word, long long lo, long long hi,
                                  std::string_view usage) {
    long long v;
    // As in Number, v may be unset until the parse has succeeded, so the range is tested after it.
    if (!ParseInt(word, v) || v < lo || v > hi)
        Error("usage: " + std::string(usage) + " (got " + Quote(word) + "; a whole number from " +
              std::to_string(lo) + " to " + std::to_string(hi) + ")");
    return v;
}

void ScenarioRunner::Print(const TraceEvent& e) {
    // The store's complaints reach a person even with --quiet: a lost save must not pass unseen.
    // Every event of the run passes here: a view compares the lengths before any bytes.
    if (std::string_view(e.kind) == "log") {
        // The part for saves must stay ahead of the test for quiet below: Close judges the run by
        // failedSaves_, and a quiet run must be judged like any other. A set keeps one copy of a
        // text that is logged again and again.
        const std::string text = e.fields.value("text", "");
        if (text.rfind("prefs: ", 0) == 0) err_ << text << "\n";
        if (text.rfind(PrefsStore::kSaveFailed, 0) == 0) failedSaves_.insert(text);
    }
    if (options_.quiet) return;
    // An ordered object keeps frame, time, real and kind at the front of each line, followed by
    // the event's own fields.
    nlohmann::ordered_json j;
    j["frame"] = e.frame;
    j["time"] = RoundTime(e.time);
    j["real"] = RoundTime(e.realtime);
    j["kind"] = e.kind;
    for (auto& [k, v] : e.fields.items())
        j[k] = v;
    // Text that is not valid UTF-8 gets a replacement character. The library's default would throw
    // here, in the middle of whatever the game was doing.
    out_ << j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
}

void ScenarioRunner::Boot() {
    EngineOptions eo;
    eo.dataDir = dataDir_;
    eo.remoteServerFile = options_.remoteServerFile;
    engine_ = std::make_unique<Engine>(eo);
    // Set before the clock, the restored services and the scenes, so what they emit is printed and
    // a failed save in it is recorded.
    engine_->SetTraceSink([this](const TraceEvent& e) { Print(e); });
    std::time_t t{};
    ParseClock(kDefaultClock, t);
    engine_->SetWallClock(t);
    // Empty on the first start of a run. After a shutdown it holds the simulated services of the
    // engine before, which are put back before scenes are registered.
    if (restoreWorld_) restoreWorld_(*engine_);
    if (options_.registerScenes) options_.registerScenes(*engine_);
    // The mark is an index into the trace of one engine, so it cannot carry over to the next.
    mark_ = 0;
    buttons_.clear();
    buttonsKnown_ = false;  // a new engine counts its components from nothing
    if (watch_) watch_->Booted(*this);
}

void ScenarioRunner::Shutdown(bool orderly) {
    // Makes a second call harmless, such as the one from Close after app kill or from the
    // destructor after Close.
    if (!engine_) return;
    // Captured by value, since the engine they come from is reset below. The advert network, the
    // remote server and the state of the analytics dependencies are outside the app, so they must
    // survive its end and meet the next engine.
    restoreWorld_ = [network = engine_->ads().network(),
                     server = engine_->remoteSettings().server(),
                     deps = engine_->analytics().dependenciesAvailable()](Engine& e) {
        e.ads().SetNetwork(network);
        e.remoteSettings().SetServer(server);
        e.analytics().SetDependenciesAvailable(deps);
    };
    // This is the difference between a quit and a kill: after app kill no flush is asked for here.
    if (orderly) engine_->prefs().Flush();
    // Called while the engine still exists, so the watch can look at it one last time, and after
    // the flush, so it sees the outcome of that.
    if (watch_) watch_->Stopping(*this, orderly);
    engine_.reset();
}

int ScenarioRunner::RunFile(const std::filesystem::path& file) {
    std::error_code ec;
    // With an error code passed in, a missing file gives a status to test instead of an exception.
    const auto status = std::filesystem::status(file, ec);
    const char* problem = !std::filesystem::exists(status)        ? "no such script"
                          : std::filesystem::is_directory(status) ? "a directory, not a script"
                                                                  : nullptr;
    if (problem) {
        err_ << file.string() << ": error: " << problem << "\n";
        return kExitMalformed;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        err_ << file.string() << ": error: cannot open the script\n";
        return kExitMalformed;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return RunText(file.string(), ss.str());
}

int ScenarioRunner::RunText(const std::string& name, const std::string& text) {
    int code = Open(name);
    // No Close is needed here: Open has cleaned up behind itself when it returns a code other than
    // 0.
    if (code != 0) return code;
    // Editors on some systems start a file with a byte-order mark.
    static constexpr std::string_view kBom = "\xEF\xBB\xBF";
    // Left in, the mark would become part of the first word, and the first command would be
    // unknown.
    std::istringstream lines(text.starts_with(kBom) ? text.substr(kBom.size()) : text);
    std::string line;
    while (std::getline(lines, line)) {
        // Counted before the line runs, so messages number lines from 1. Blank lines and comments
        // count too, which keeps the numbers those of the file.
        ++line_;
        if (auto failure = RunLine(line)) {
            failure_ = failure->message;
            err_ << failure->message << "\n";
            code = failure->exitCode;
            // The rest of the script is skipped, but Close below still runs and may raise the
            // code.
            break;
        }
    }
    return Close(code);
}

int ScenarioRunner::Open(const std::string& name) {
    file_ = name;
    // Clears what belongs to a single run, so that neither an earlier script's failed saves nor
    // its services leak into this one.
    line_ = 0;
    framesRun_ = 0;
    restoreWorld_ = {};
    failedSaves_.clear();
    expectedSaves_.clear();
    watch_.reset();
    failure_.clear();
    if (!options_.dataDir.empty() || options_.memoryStore) {
        // With an in-memory store and no directory given this is empty, which is what app restart
        // tests for. A directory from the options is not the runner's own, so Close leaves it in
        // place.
        dataDir_ = options_.dataDir;
        ownDataDir_ = false;
    } else {
        std::string tmpl = (std::filesystem::temp_directory_path() / "momsim-run-XXXXXX").string();
        // mkdtemp writes the real name over the X characters in tmpl, so dataDir_ must be taken
        // from tmpl after the call.
        if (!mkdtemp(tmpl.data())) {
            err_ << name << ": error: cannot make a data directory\n";
            return kExitMalformed;
        }
        dataDir_ = tmpl;
        ownDataDir_ = true;
    }
    try {
        Boot();
    } catch (const PrefsStore::DirectoryInUse& e) {
        err_ << file_ << ": error: " << e.what() << "\n";
        // Close does the cleaning up: it removes a directory made above and returns the code.
        return Close(kExitStore);
    }
    return 0;
}

std::optional<ScriptFailure> ScenarioRunner::Line(const std::string& text) {
    // For callers that feed lines one at a time between Open and Close. The failure is returned
    // and kept but not printed, which is left to the caller, as in Monkey::Run.
    return Counted(text, nullptr);
}

std::optional<ScriptFailure> ScenarioRunner::Line(const std::string& text, const Words& words) {
#ifndef NDEBUG
    // Debug builds split the text again to prove that the words belong to it. The text must also
    // begin with its first word, so without a leading blank, because RunLine traces it from its
    // first character.
    Words check;
    std::string error;
    Split(text, check, error);
    MOMSIM_CHECK(error.empty() && check == words && !check.empty() && text.rfind(check[0], 0) == 0,
                 "a line's words are not the words of its text");
#endif
    return Counted(text, &words);
}

std::optional<ScriptFailure> ScenarioRunner::Counted(const std::string& text, const Words* split) {
    // Lines fed one by one are counted like those of a file, so a recorded run fails at the same
    // number when it is replayed with RunText.
    ++line_;
    auto failure = RunLine(text, split);
    if (failure) failure_ = failure->message;
    return failure;
}

std::optional<ScriptFailure> ScenarioRunner::RunLine(const std::string& line, const Words* split) {
    try {
        size_t first = 0;
        // The last line's words lend their strings; a line that fails drops them.
        Words words;
        if (!split) {
            first = line.find_first_not_of(" \t\r");
            // A blank line or a comment ends here: it leaves no event in the trace and does not
            // reach the watch.
            if (first == std::string::npos || line[first] == '#') return std::nullopt;
            std::string error;
            words = std::move(spareWords_);
            Split(line, words, error);
            // Thrown inside the try, so a line that cannot be split is reported with its file and
            // number like any other error.
            if (!error.empty()) Error(error);
        }
        static const std::string kCommand = "command";
        // Emitted before the command runs, so that in the trace its effects follow it. After app
        // kill there is no engine and so no event.
        if (engine_) engine_->Emit(kCommand, "line", line_, "text", line.substr(first));
        Execute(split ? *split : words);
        if (!split) spareWords_ = std::move(words);
        // Reached when the command went through. A watch that finds something wrong can throw as
        // well, and is caught below like the command itself.
        if (watch_) watch_->AfterLine(*this);
    } catch (const Abort& a) {
        // The message already carries the file and line, while the handlers below have to add
        // them.
        return a.failure;
    } catch (const PrefsStore::DirectoryInUse& e) {
        return ScriptFailure{kExitStore,
                             file_ + ":" + std::to_string(line_) + ": error: " + e.what()};
    } catch (const std::exception& e) {
        // Whatever the game throws is a failure of the run, never an exit without a word.
        return ScriptFailure{kExitFailed, file_ + ":" + std::to_string(line_) +
                                              ": expected no exception from the game, got " +
                                              Quote(e.what())};
    }
    return std::nullopt;
}

int ScenarioRunner::Close(int code) {
    // Flushes and drops the engine if there still is one. The watch is reset afterwards, so that
    // it is told of the stop.
    Shutdown(true);
    watch_.reset();
    // The last flush above may fail too, so this is judged after it.
    for (const auto& failed : failedSaves_)
        if (!expectedSaves_.count(failed)) {
            err_ << file_ << ": error: a save failed and the script did not expect it\n";
            // max keeps the larger of the two codes, so an earlier and higher one is not covered
            // up.
            code = std::max(code, kExitStore);
            break;
        }
    if (ownDataDir_) {
        std::error_code ec;
        // Comes after the shutdown, as the store writes to this directory until then. The flag is
        // cleared so that another Close does not delete it again.
        std::filesystem::remove_all(dataDir_, ec);
        ownDataDir_ = false;
    }
    return code;
}

void ScenarioRunner::Frame() {
    Engine& e = engine();
    // A limit of 0 means none. The test comes before the step: with a limit of 100 the 101st frame
    // is refused and does not run. The count goes on across app restart and is reset in Open.
    if (options_.frameLimit && ++framesRun_ > options_.frameLimit) PastFrameLimit();
    e.Step();
    // The watch sees the frame as the game left it, before EndPresses changes the input for the
    // next one.
    if (watch_) watch_->AfterFrame(*this);
    // Kept out of the way: most frames follow no press.
    if (!releaseAfterFrame_.empty() || liftFingerAfterFrame_) EndPresses(e.input());
}

void ScenarioRunner::PastFrameLimit() {
    Error("the run is past its limit of " + std::to_string(options_.frameLimit) + " frames");
}

// `key` presses and `tap-world` fingers last one frame.
void ScenarioRunner::EndPresses(InputState& in) {
    for (auto& k : releaseAfterFrame_) {
        // The key was held through the frame just run and now moves to the released ones, which
        // the next frame can see.
        in.keysHeld.erase(k);
        in.keysUp.insert(k);
    }
    releaseAfterFrame_.clear();
    if (liftFingerAfterFrame_) {
        in.buttonHeld = false;
        in.buttonUp = true;
        // The list and the count are cleared together; the game may look at either, so they must
        // agree.
        in.touches.clear();
        in.touchCount = 0;
        liftFingerAfterFrame_ = false;
    }
}

long long ScenarioRunner::MaxFrames() {
    // The longest run allowed, in frames. With a step of 0.02 s that is 30,240,000. It is rounded
    // to the nearest whole number because the division may land a hair beside it.
    return std::llround(kMaxRunSeconds / engine().fixedStep());
}

void ScenarioRunner::RunFramesFor(double seconds) {
    Engine& e = engine();
    const double step = e.fixedStep();
    // A part of a step takes a whole frame: 0.025 s at a step of 0.01 s is 3 frames. The small
    // amount taken off cancels rounding noise: 0.07 / 0.01 comes out just above 7 and would
    // otherwise give 8.
    long frames = static_cast<long>(std::ceil(seconds / step - 1e-9));
    while (frames > 0 && !e.app().quitRequested) {
        if (e.app().paused) {
            // A full-screen advert (shown before or during this wait) may end meanwhile and
            // bring the game back; the rest runs frames.
            const double rest = e.AdvanceRealTime(static_cast<double>(frames) * step);
            if (e.app().paused || rest <= 0) return;
            frames = static_cast<long>(std::ceil(rest / step - 1e-9));
            continue;
        }
        Frame();
        --frames;
    }
}

// --- paths

// A path that cannot name anything is a broken script, not a failed check.
void ScenarioRunner::CheckPath(const std::string& path) {
    // This and the other refusals here are errors, so a try in front of the command does not hide
    // a mistyped path.
    if (path.empty()) Error("empty path");
    if (path[0] == '@') {
        const std::string_view rest = std::string_view(path).substr(1);
        const size_t open = rest.find('(');
        const std::string_view handler = rest.substr(0, open);
        const bool closed =
            open == std::string::npos || (rest.size() > open + 1 && rest.back() == ')');
        // Refuses @(3), which has no handler, and @Buy( and @Buy), whose brackets do not pair up.
        if (handler.empty() || handler.find(')') != std::string::npos || !closed)
            Error("broken path " + Quote(path) + ": write @Handler or @Handler(ARG)");
        return;
    }
    const std::string body = path[0] == '#' ? path.substr(1) : path;
    size_t from = 0;
    for (;;) {
        const size_t slash = body.find('/', from);
        // slash equal to from means an empty part, as in /A or A//B. A body that ends at from
        // means nothing follows the last slash, as in A/, or nothing follows the #.
        if (slash == from || body.size() == from)
            Error("broken path " + Quote(path) + ": every part between slashes needs a name");
        if (slash == std::string::npos) break;
        from = slash + 1;
    }
}

std::vector<GameObject*> ScenarioRunner::Candidates(const std::string& path, std::string& detail) {
    // Returns all the objects that match and leaves the choice to the caller: Resolve insists on
    // one, while wait-until takes any other number as not there yet. detail is filled when nothing
    // matches.
    CheckPath(path);
    if (path[0] == '@') return BoundButtons(path, detail);
    Engine& e = engine();
    std::vector<GameObject*> matches;
    std::vector<std::string> parts;
    std::string rest = path;
    std::vector<GameObject*> starts;
    auto all = e.AllObjects();
    std::stringstream ss(path[0] == '#' ? path.substr(1) : path);
    std::string part;
    while (std::getline(ss, part, '/'))
        parts.push_back(part);
    if (parts.empty()) return {};
    // #Name starts from any object with that name, at whatever depth. If exactly one of them is
    // active it wins over the inactive ones; otherwise all are kept, so Resolve can report the
    // doubt.
    if (path[0] == '#') {
        std::vector<GameObject*> named, active;
        for (GameObject* g : all)
            if (g->name == parts[0]) {
                named.push_back(g);
                if (g->activeInHierarchy()) active.push_back(g);
            }
        if (active.size() == 1)
            starts = active;
        else if (named.size() == 1)
            starts = named;
        else
            starts = named;
    } else {
        // A plain path starts at the root objects, active or not.
        for (GameObject* g : all)
            if (!g->parent() && g->name == parts[0]) starts.push_back(g);
    }
    std::vector<GameObject*> current = starts;
    // Goes down one name at a time from all the objects still in play, so two parents with the
    // same name can both contribute. The children met on the way are collected for the message in
    // case none fits.
    for (size_t i = 1; i < parts.size(); ++i) {
        std::vector<GameObject*> next;
        std::vector<std::string> children;
        for (GameObject* g : current)
            for (auto& c : g->children())
                if (c) {
                    children.push_back(c->name);
                    if (c->name == parts[i]) next.push_back(c.get());
                }
        if (next.empty()) {
            std::string list;
            for (auto& c : children)
                list += (list.empty() ? "" : ", ") + Quote(c);
            detail = "no child " + Quote(parts[i]) +
                     " there; children are: " + (list.empty() ? "none" : list);
            return {};
        }
        current = next;
    }
    // Empty here means that no starting object was found, as a missing child has returned above.
    // The names listed are all objects for a # path and the roots for a plain one, cut off after
    // 40.
    if (current.empty()) {
        std::string list;
        size_t shown = 0;
        for (GameObject* g : all)
            if (path[0] == '#' || !g->parent()) {
                if (++shown > 40) {
                    list += ", ...";
                    break;
                }
                list += (list.empty() ? "" : ", ") + Quote(g->path());
            }
        detail = "no such object; candidates: " + (list.empty() ? "none" : list);
    }
    return current;
}

const std::vector<Ref<Button>>& ScenarioRunner::Buttons() {
    Engine& e = engine();
    // The walk over all components is repeated when some have been added since. Removals do not
    // renew the list, so its entries may have gone and BoundButtons tests each one for null.
    if (buttonsKnown_ && buttonsAt_ == e.componentsAdded()) return buttons_;
    buttons_.clear();
    for (GameObject* g : e.AllObjects())
        for (auto& c : g->components())
            if (IsExactly<Button>(*c)) buttons_.push_back(static_cast<Button*>(c.get()));
    buttonsAt_ = e.componentsAdded();
    buttonsKnown_ = true;
    return buttons_;
}

// `@Handler` or `@Handler(ARG)`: the buttons bound to it that can be clicked now.
std::vector<GameObject*> ScenarioRunner::BoundButtons(const std::string& path,
                                                      std::string& detail) {
    std::string_view handler = std::string_view(path).substr(1), argument;
    bool withArg = false;
    // @Buy(3) gives the handler Buy and the argument 3. Without brackets withArg stays false and
    // buttons with any argument match, so @Buy may find several where @Buy(3) finds one.
    if (auto open = handler.find('('); open != std::string::npos && handler.back() == ')') {
        argument = handler.substr(open + 1, handler.size() - open - 2);
        handler = handler.substr(0, open);
        withArg = true;
    }
    // A button whose object is on its way out is gone, as for AllObjects.
    auto bound = [&](const Button* b) {
        return b && !b->gameObject().destroying() && b->handler == handler &&
               (!withArg || b->argument == argument);
    };
    std::vector<GameObject*> matches;
    for (const Ref<Button>& r : Buttons())
        if (const Button* b = r.get(); bound(b) && b->CanClick())
            matches.push_back(&b->gameObject());
    if (!matches.empty()) return matches;
    // Nothing can be clicked, so a second pass tells a handler that no button has from one whose
    // buttons are just out of reach now.
    std::string list;
    for (const Ref<Button>& r : Buttons())
        if (const Button* b = r.get(); bound(b))
            list += (list.empty() ? "" : ", ") + b->gameObject().path();
    detail = list.empty() ? "no button is bound to that handler"
                          : "bound but not clickable now: " + list;
    return matches;
}

GameObject& ScenarioRunner::Resolve(const std::string& path) {
    std::string detail;
    auto found = Candidates(path, detail);
    // A missing or ambiguous object is a failed check and not a broken script, so try can pass
    // over it. CheckPath has already refused paths that are malformed.
    if (found.empty()) Fail("an object at " + path, detail);
    if (found.size() > 1) {
        // Names each match with its state, as the way to tell them apart is often a longer path or
        // an active one.
        std::string list;
        for (GameObject* g : found)
            list += (list.empty() ? "" : ", ") + Quote(g->path()) +
                    (g->activeInHierarchy() ? " (active)" : " (inactive)");
        Fail("one object at " + path, std::to_string(found.size()) + ": " + list);
    }
    return *found.front();
}

GameObject& ScenarioRunner::Player() {
    std::vector<GameObject*> players;
    for (GameObject* g : engine().AllObjects())
        if (g->tag == "Player" && g->activeInHierarchy()) players.push_back(g);
    // Inactive objects with the tag are not counted. With none or several there is no telling whom
    // to move, so the command fails instead of picking one.
    if (players.size() != 1)
        Fail("one active object tagged \"Player\"", std::to_string(players.size()));
    return *players.front();
}

void ScenarioRunner::PlacePlayerAt(const Vector3& position) {
    Player().transform.SetPosition(position);
}

// --- commands

namespace {

bool ParseBool(const std::string& s, bool& out) {
    if (s == "true") return out = true, true;
    if (s == "false") return out = false, true;
    return false;
}

// The value a keyword names, or a usage error.
template <class T>
T Choose(ScenarioRunner& runner, const std::string& word, const char* usage,
         std::initializer_list<std::pair<const char*, T>> choices) {
    // The comparison is exact, case included. When nothing fits, Error throws, which is why no
    // value is returned after the loop.
    for (const auto& [name, value] : choices)
        if (word == name) return value;
    runner.Error(std::string("usage: ") + usage);
}

std::string ClickProblem(const Button& b) {
    // What covers the button is named first, as that tells more than the general answers that
    // follow.
    std::string blocker = UiBlocker(b);
    if (!blocker.empty()) return blocker;
    return b.interactable ? "the button cannot be clicked" : "the button is not interactable";
}

}  // namespace

void ScenarioRunner::Need(const Words& w, size_t count, const char* usage) {
    // The count includes the command itself, so "frames N" needs 2.
    if (w.size() != count) Error(std::string("usage: ") + usage);
}

void ScenarioRunner::Execute(const Words& w) {
    // A command runs game code as a hook does: what it destroys or loads takes effect when the
    // command is over. `app` may replace the engine, so it runs outside.
    if (w[0] == "app" || !engine_) return Dispatch(w);
    // Ends when Execute returns, so before RunLine calls the watch, which then looks at the game
    // with the command over.
    Engine::CallbackScope scope(*engine_);
    Dispatch(w);
}

void ScenarioRunner::Dispatch(const Words& w) {
    // Game commands first: their first words may extend an engine command ("walk-to objective").
    for (const auto& [key, fn] : commandWords_) {
        // Matches when all the words of the game command stand at the front of the line; the
        // function gets just those after them. With a game command "walk-to objective", that line
        // ends here, while "walk-to Door" goes on to CmdWalkTo. The first match is taken.
        if (key.size() <= w.size() && std::equal(key.begin(), key.end(), w.begin())) {
            (*fn)(*this, Words(w.begin() + static_cast<long>(key.size()), w.end()));
            return;
        }
    }
    // Looked through in turn, the commands a driving program sends all the time first.
    using Command = void (ScenarioRunner::*)(const Words&);
    // Unlike the game's functions, these get the whole line with the command at w[0]. CmdKeys
    // depends on that, as it serves three names.
    static constexpr std::pair<std::string_view, Command> kCommands[] = {
        {"frames", &ScenarioRunner::CmdFrames},
        {"axis", &ScenarioRunner::CmdAxis},
        {"tap", &ScenarioRunner::CmdTap},
        {"hold", &ScenarioRunner::CmdKeys},
        {"release", &ScenarioRunner::CmdKeys},
        {"key", &ScenarioRunner::CmdKeys},
        {"wait", &ScenarioRunner::CmdWait},
        {"start", &ScenarioRunner::CmdStart},
        {"wait-until", &ScenarioRunner::CmdWaitUntil},
        {"seed", &ScenarioRunner::CmdSeed},
        {"tap-world", &ScenarioRunner::CmdTapWorld},
        {"touches", &ScenarioRunner::CmdTouches},
        {"drag", &ScenarioRunner::CmdDrag},
        {"scroll", &ScenarioRunner::CmdScroll},
        {"slider", &ScenarioRunner::CmdSlider},
        {"walk-to", &ScenarioRunner::CmdWalkTo},
        {"walk-out", &ScenarioRunner::CmdWalkOut},
        {"set-pref", &ScenarioRunner::CmdSetPref},
        {"app", &ScenarioRunner::CmdApp},
        {"platform", &ScenarioRunner::CmdPlatform},
        {"device-model", &ScenarioRunner::CmdDeviceModel},
        {"network", &ScenarioRunner::CmdNetwork},
        {"clock", &ScenarioRunner::CmdClock},
        {"ads", &ScenarioRunner::CmdAds},
        {"ad", &ScenarioRunner::CmdAd},
        {"remote", &ScenarioRunner::CmdRemote},
        {"analytics", &ScenarioRunner::CmdAnalytics},
        {"screen", &ScenarioRunner::CmdScreen},
        {"mark", &ScenarioRunner::CmdMark},
        {"dump", &ScenarioRunner::CmdDump},
        {"shot", &ScenarioRunner::CmdShot},
        {"expect", &ScenarioRunner::CmdExpect},
        {"try", &ScenarioRunner::CmdTry},
    };
    for (const auto& [name, command] : kCommands)
        if (name == w[0]) return (this->*command)(w);
    Error("unknown command `" + w[0] + "`");
}

// A player's attempt that may come to nothing: a finger on a button that cannot be clicked now,
// on an object off the screen. The check that fails is traced and the script goes on.
void ScenarioRunner::CmdTry(const Words& w) {
    static const std::set<std::string> kAttempts = {"tap", "tap-world", "walk-to", "slider", "ad"};
    if (w.size() < 2 || !kAttempts.count(w[1]))
        Error("usage: try tap|tap-world|walk-to|slider|ad ...");
    try {
        // Dispatch and not Execute, since the scope for callbacks is already open around the whole
        // try line.
        Dispatch(Words(w.begin() + 1, w.end()));
    } catch (const Abort& a) {
        // A failed check is traced and forgotten. Errors of the script go on up, so a misspelt
        // command behind try still stops the run. What the attempt did before it failed is not
        // undone.
        if (a.failure.exitCode != kExitFailed) throw;
        engine().Emit("try-failed", {{"why", a.failure.message}});
    }
}

void ScenarioRunner::CmdStart(const Words& w) {
    if (w.size() > 2) Error("usage: start [SCENE]");
    std::string scene = w.size() == 2 ? w[1] : options_.firstScene;
    if (scene.empty()) Error("no scene given and the game has no first scene");
    // Tested before loading, so a wrong name is reported as an error of the script, together with
    // the names that exist.
    if (!engine().HasScene(scene)) {
        std::string list;
        for (auto& n : engine().SceneNames())
            list += (list.empty() ? "" : ", ") + Quote(n);
        Error("no scene " + Quote(scene) + "; scenes are: " + list);
    }
    // Kept for app restart, which loads this scene into the new engine.
    startScene_ = scene;
    engine().LoadSceneNow(scene);
}

void ScenarioRunner::CmdFrames(const Words& w) {
    Need(w, 2, "frames N");
    const long long n = Integer(w[1], 0, MaxFrames(), "frames N");
    Engine& e = engine();
    for (long long i = 0; i < n; ++i) {
        // While paused a frame's time passes on the real clock alone, unless an advert ending
        // brings the game back.
        if (e.app().paused) {
            // One step passes on the real clock. If the game is running again and some of the step
            // is left over, a frame is run in the same turn; otherwise the turn is used up without
            // one.
            const double left = e.AdvanceRealTime(e.fixedStep());
            if (e.app().paused || left <= 0) continue;
        }
        Frame();
    }
}

void ScenarioRunner::CmdWait(const Words& w) {
    Need(w, 2, "wait SECONDS");
    RunFramesFor(Number(w[1], 0, kMaxRunSeconds, "wait SECONDS"));
}

void ScenarioRunner::CmdWaitUntil(const Words& w) {
    static constexpr const char* kUsage =
        "wait-until scene NAME SECONDS | wait-until active PATH SECONDS";
    Need(w, 4, kUsage);
    const double s = Number(w[3], 0, kMaxRunSeconds, kUsage);
    Engine& e = engine();
    // An object that is missing, ambiguous or inactive simply does not hold yet, so the wait can
    // begin before the object exists. A malformed path still throws.
    auto holds = [&] {
        if (w[1] == "scene") return e.activeSceneName() == w[2];
        std::string detail;
        auto found = Candidates(w[2], detail);
        return found.size() == 1 && found[0]->activeInHierarchy();
    };
    // Must come before holds is first called, because that takes any word but scene to mean
    // active.
    if (w[1] != "scene" && w[1] != "active") Error("wait-until takes scene or active");
    long frames = static_cast<long>(std::ceil(s / e.fixedStep() - 1e-9));
    // Asked before each frame, so a wait for something already true runs none.
    for (long i = 0; i < frames && !holds();) {
        if (e.app().paused) {
            // Only a full-screen advert gives the game back by itself: its time runs on the
            // real clock, and the wait goes on in frames once it is over.
            if (!e.ads().showing())
                Fail(w[1] + " " + w[2] + " within " + w[3] + " s", "the game is paused");
            const double rest = e.AdvanceRealTime(static_cast<double>(frames - i) * e.fixedStep());
            if (e.app().paused || rest <= 0) break;
            // Turns the time left back into a position in the count. With 100 frames at 0.02 s and
            // i at 20, 1.6 s are handed over; if 1.0 s comes back, 50 frames remain and i becomes
            // 50.
            i = frames - static_cast<long>(std::ceil(rest / e.fixedStep() - 1e-9));
            continue;
        }
        Frame();
        ++i;
    }
    // Looked at once more, as the last frame may have brought it about, and so may an advert that
    // ended with the time.
    if (!holds())
        Fail(w[1] + " " + Quote(w[2]) + " within " + w[3] + " s",
             w[1] == "scene" ? Quote(e.activeSceneName()) : std::string("not active"));
}

void ScenarioRunner::CmdSeed(const Words& w) {
    Need(w, 2, "seed N");
    // Limited to 32 bits before the cast, so a larger seed is refused and not cut down to another
    // one.
    const long long n = Integer(w[1], 0, std::numeric_limits<uint32_t>::max(), "seed N");
    engine().Seed(static_cast<uint32_t>(n));
}

// A full-screen advert covers the whole screen, as in the window: nothing of the game below it
// can be touched until it is over.
void ScenarioRunner::RefuseUnderAdvert(const std::string& what) {
    // Callers resolve the path first, so a wrong path is reported as such even while an advert is
    // up. It is a failed check, so try can pass over it.
    if (auto on = engine().ads().showing())
        Fail(what, "covered by a full-screen advert (" + on->adUnitId + ")");
}

bool ScenarioRunner::Tappable(const Button& button) {
    // The button first: most that are asked about cannot be clicked, and both only look.
    return button.CanClick() && !engine().ads().showing();
}

void ScenarioRunner::CmdTap(const Words& w) {
    Need(w, 2, "tap PATH");
    GameObject& g = Resolve(w[1]);
    RefuseUnderAdvert("a tap on " + w[1]);
    // The checks go from the general to the particular, so the message names the first thing that
    // stands in the way: no button at all, then one that cannot be clicked and why.
    auto* b = g.GetComponent<Button>();
    if (!b) Fail("a button at " + w[1], "an object without a button");
    if (!b->CanClick()) Fail("a clickable button at " + w[1], ClickProblem(*b));
    b->Click();
}

// A finger put down for one frame on a part of the object's collider that shows on screen,
// through the camera the window draws with: its middle if the eye sees it there, else the first
// point of a grid over it that the eye sees. A collider hidden or off the screen cannot be
// touched.
void ScenarioRunner::CmdTapWorld(const Words& w) {
    Need(w, 2, "tap-world PATH");
    GameObject& g = Resolve(w[1]);
    RefuseUnderAdvert("a touch on " + w[1]);
    // An object's own collider is preferred; one further down serves objects that keep their shape
    // in a child.
    const Collider* target = g.GetComponent<Collider>();
    if (!target) target = g.GetComponentInChildren<Collider>();
    if (!target) Fail("a collider at " + w[1], "an object without one");
    if (!target->live() || target->isTrigger)
        Fail("a solid collider in play at " + w[1], "it is off, inactive or a trigger volume");
    const Camera* camera = ActiveCamera(engine());
    if (!camera) Fail(w[1] + " on screen", "no active camera");
    const Bounds b = target->bounds();
    const ApplicationState& app = engine().app();
    std::string hidden = "behind the camera or off the screen";
    constexpr int kSteps = 4;
    auto tryPoint = [&](const Vector3& world, Vector3& at) {
        if (!WorldToScreenPoint(*camera, world, app.screenWidth, app.screenHeight, at))
            return false;
        // Being inside the screen is not enough: the collider met at that point must be the target
        // itself. If another one is in front its path is kept for the message, and the last one
        // met is the one reported.
        const Collider* seen = ColliderAtScreenPoint(engine(), at);
        if (seen == target) return true;
        if (seen) hidden = "hidden behind " + seen->gameObject().path();
        return false;
    };
    Vector3 at;
    bool found = tryPoint((b.min + b.max) * 0.5f, at);
    // Five values on each axis make up to 125 points, tried until one is seen, so a target half
    // behind a wall can still be touched. They are spread over the bounding box and may miss the
    // collider's shape.
    for (int i = 0; i <= kSteps && !found; ++i)
        for (int j = 0; j <= kSteps && !found; ++j)
            for (int k = 0; k <= kSteps && !found; ++k) {
                // Runs from 0 to 1 in quarters and is then drawn in to 0.01 to 0.99 of the box.
                const Vector3 f{static_cast<float>(i) / kSteps, static_cast<float>(j) / kSteps,
                                static_cast<float>(k) / kSteps};
                // A hair inside, so a point on a face is not lost to its neighbour.
                const Vector3 p =
                    b.min + Vector3::Scale(b.max - b.min, f * 0.98f + Vector3{0.01f, 0.01f, 0.01f});
                found = tryPoint(p, at);
            }
    if (!found) Fail(w[1] + " on screen", hidden);
    // Nothing runs yet: the finger is put in the input for the next frame to see, and EndPresses
    // lifts it after that one. Touches set before are replaced by this one.
    InputState& in = engine().input();
    in.pointerPosition = at;
    in.buttonDown = in.buttonHeld = true;
    in.touches.assign(1, Touch{0, at, {}});
    in.touchCount = 1;
    liftFingerAfterFrame_ = true;
}

void ScenarioRunner::CmdTouches(const Words& w) {
    Need(w, 2, "touches N");
    const long long n = Integer(w[1], 0, 10, "touches N");
    InputState& in = engine().input();
    in.touchCount = static_cast<int>(n);
    // Touches that stay keep their data and new ones start blank; touches 0 lifts them all. The
    // list and the count must be set together.
    in.touches.resize(static_cast<size_t>(n));
    for (size_t i = 0; i < in.touches.size(); ++i)
        in.touches[i].fingerId = static_cast<int>(i);
}

void ScenarioRunner::CmdKeys(const Words& w) {
    const std::string& cmd = w[0];
    Need(w, 2, "key|hold|release NAME");
    InputState& in = engine().input();
    if (cmd == "release") {
        in.keysHeld.erase(w[1]);
        in.keysUp.insert(w[1]);
    } else {
        // key and hold both put the key down and keep it held. key is also noted for EndPresses,
        // which lets go after the next frame, while hold lasts until a release line names the same
        // key.
        in.keysDown.insert(w[1]);
        in.keysHeld.insert(w[1]);
        if (cmd == "key") releaseAfterFrame_.push_back(w[1]);
    }
}

void ScenarioRunner::CmdAxis(const Words& w) {
    Need(w, 3, "axis H V");
    // Both numbers are read before either is stored, so a line with a bad V leaves H as it was.
    const double h = Number(w[1], -1, 1, "axis H V");
    const double v = Number(w[2], -1, 1, "axis H V");
    engine().input().horizontal = static_cast<float>(h);
    engine().input().vertical = static_cast<float>(v);
}

void ScenarioRunner::CmdDrag(const Words& w) {
    Need(w, 3, "drag DX DY");
    const double dx = Number(w[1], -kMaxPointer, kMaxPointer, "drag DX DY");
    const double dy = Number(w[2], -kMaxPointer, kMaxPointer, "drag DX DY");
    InputState& in = engine().input();
    in.pointerDelta = {static_cast<float>(dx), static_cast<float>(dy), 0};
    in.pointerPosition += in.pointerDelta;
    // A drag needs a finger, so one is put down if there is none. One that is already there is
    // kept, and the first of them gets the movement.
    if (in.touches.empty()) {
        in.touches.push_back({});
        in.touchCount = 1;
    }
    in.touches[0].deltaPosition = in.pointerDelta;
}

void ScenarioRunner::CmdScroll(const Words& w) {
    Need(w, 2, "scroll D");
    const double d = Number(w[1], -kMaxPointer, kMaxPointer, "scroll D");
    engine().input().scroll = static_cast<float>(d);
}

void ScenarioRunner::CmdShot(const Words& w) {
    Need(w, 2, "shot NAME");
    // The name becomes a file name in the shots directory; it may not climb out of it.
    const std::string& name = w[1];
    // The leading dot rules out . and .. as well as hidden files. The name is checked even when no
    // function for shots is set, so a script is judged the same with and without one.
    if (name.empty() || name.find('/') != std::string::npos || name.front() == '.')
        Error("a shot name is a plain file name: " + Quote(name));
    if (options_.shot) options_.shot(engine(), name);
}

void ScenarioRunner::CmdSlider(const Words& w) {
    Need(w, 3, "slider PATH VALUE");
    // The number is read before the object is looked up, so a malformed value is an error of the
    // script even when the slider is missing.
    const double v = Number(w[2], -kMaxFloat, kMaxFloat, "slider PATH VALUE");
    GameObject& g = Resolve(w[1]);
    auto* s = g.GetComponent<Slider>();
    if (!s) Fail("a slider at " + w[1], "an object without a slider");
    if (!s->CanClick())
        Fail("a slider that can be moved at " + w[1], "inactive or not interactable");
    s->SetValue(static_cast<float>(v));
}

void ScenarioRunner::CmdWalkTo(const Words& w) {
    Need(w, 2, "walk-to PATH");
    GameObject& target = Resolve(w[1]);
    // There is no walk: the player is set down at the target's position at once and nothing in
    // between is passed through.
    PlacePlayerAt(target.transform.position());
}

void ScenarioRunner::CmdWalkOut(const Words& w) {
    Need(w, 1, "walk-out");
    // Far from every volume of the level; the next walk-to brings her back.
    PlacePlayerAt({10000, 0, 10000});
}

void ScenarioRunner::CmdSetPref(const Words& w) {
    Need(w, 4, "set-pref int|float|string KEY VALUE");
    PrefsStore& p = engine().prefs();
    // The type is part of what is stored: expect pref float fails on a key written here as int,
    // even when the numbers are equal.
    if (w[1] == "int") {
        p.WriteInt(w[2], static_cast<int32_t>(
                             Integer(w[3], INT32_MIN, INT32_MAX, "set-pref int KEY VALUE")));
    } else if (w[1] == "float") {
        p.WriteFloat(w[2], static_cast<float>(
                               Number(w[3], -kMaxFloat, kMaxFloat, "set-pref float KEY VALUE")));
    } else if (w[1] == "string") {
        p.WriteString(w[2], w[3]);
    } else {
        Error("set-pref takes int, float or string");
    }
}

void ScenarioRunner::CmdApp(const Words& w) {
    Need(w, 2, "app pause|resume|kill|restart");
    if (w[1] == "pause") {
        engine().Pause();
    } else if (w[1] == "resume") {
        engine().Resume();
    } else if (w[1] == "kill") {
        // Leaves no engine. Until app restart makes a new one, the lines that need it end in an
        // error.
        Shutdown(false);
    } else if (w[1] == "restart") {
        // Tested before the shutdown, so a refused restart leaves the game as it was. With the
        // store in memory there would be nothing for the next engine to read.
        if (dataDir_.empty())
            Error("`app restart` needs a data directory: this run keeps its store in memory");
        // Does nothing after app kill. The services were then already noted by that shutdown, and
        // Boot puts them back in either case.
        Shutdown(true);
        Boot();
        if (!startScene_.empty()) engine().LoadSceneNow(startScene_);
    } else {
        Error("usage: app pause|resume|kill|restart");
    }
}

void ScenarioRunner::CmdPlatform(const Words& w) {
    static constexpr const char* kUsage = "platform android|ios|other";
    Need(w, 2, kUsage);
    engine().app().platform = Choose<RuntimePlatform>(*this, w[1], kUsage,
                                                      {{"android", RuntimePlatform::Android},
                                                       {"ios", RuntimePlatform::IPhonePlayer},
                                                       {"other", RuntimePlatform::Other}});
}

void ScenarioRunner::CmdDeviceModel(const Words& w) {
    Need(w, 2, "device-model TEXT");
    engine().app().deviceModel = w[1];
}

void ScenarioRunner::CmdNetwork(const Words& w) {
    static constexpr const char* kUsage = "network none|wifi|carrier";
    Need(w, 2, kUsage);
    engine().app().reachability = Choose<NetworkReachability>(
        *this, w[1], kUsage,
        {{"none", NetworkReachability::NotReachable},
         {"wifi", NetworkReachability::ReachableViaLocalAreaNetwork},
         {"carrier", NetworkReachability::ReachableViaCarrierDataNetwork}});
}

void ScenarioRunner::CmdClock(const Words& w) {
    // Date and time must be quoted together as one word. Without the quotes the line has four
    // words and ends in the usage error.
    if (w.size() == 3 && w[1] == "set") {
        std::time_t t;
        if (!ParseClock(w[2], t)) Error("usage: clock set \"YYYY-MM-DD HH:MM:SS\"");
        engine().SetWallClock(t);
    } else if (w.size() == 3 && w[1] == "advance") {
        engine().AdvanceWallClock(
            Number(w[2], -kMaxClockShift, kMaxClockShift, "clock advance SECONDS"));
    } else {
        Error("usage: clock set \"YYYY-MM-DD HH:MM:SS\" | clock advance SECONDS");
    }
}

// --- the simulated services

namespace {

constexpr const char* kFormats = "banner|mrec|interstitial|rewarded|appopen|all";

// The formats a FORMAT word names: one, or every one for "all".
std::vector<AdFormat> Formats(ScenarioRunner& runner, const std::string& word,
                              const std::string& usage) {
    // Relies on the values of AdFormat running from 0 to kAdFormats - 1 without a gap.
    if (word == "all") {
        std::vector<AdFormat> all;
        for (int i = 0; i < kAdFormats; ++i)
            all.push_back(static_cast<AdFormat>(i));
        return all;
    }
    AdFormat f;
    if (!ParseAdFormat(word, f))
        runner.Error("usage: " + usage + " (FORMAT is " + kFormats + ", got " + Quote(word) + ")");
    return {f};
}

}  // namespace

void ScenarioRunner::CmdAds(const Words& w) {
    static constexpr const char* kUsage =
        "ads fill FORMAT on|off | ads latency FORMAT SECONDS|never | ads error FORMAT CODE | "
        "ads player reward|close|fail|manual | ads network NAME | ads revenue VALUE | "
        "ads sdk ok|never|latency SECONDS | ads reward-order before|after | "
        "ads duplicate-reward on|off | ads duration SECONDS";
    if (w.size() < 2) Error(std::string("usage: ") + kUsage);
    AdSdk& ads = engine().ads();
    const std::string& what = w[1];
    // In each branch the words are read and checked before the simulated network is touched, so a
    // line that is refused has changed nothing, not even the first of several formats.
    if (what == "fill") {
        static constexpr const char* u = "ads fill FORMAT on|off";
        Need(w, 4, u);
        const auto formats = Formats(*this, w[2], u);
        const bool on = Choose<bool>(*this, w[3], u, {{"on", true}, {"off", false}});
        for (AdFormat f : formats)
            ads.SetFill(f, on);
    } else if (what == "latency") {
        static constexpr const char* u = "ads latency FORMAT SECONDS|never";
        Need(w, 4, u);
        const auto formats = Formats(*this, w[2], u);
        // An empty value stands for never and is what the word leaves behind; 0 is a different
        // thing, an answer without delay.
        std::optional<double> latency;
        if (w[3] != "never") latency = Number(w[3], 0, kMaxRunSeconds, u);
        for (AdFormat f : formats)
            ads.SetLatency(f, latency);
    } else if (what == "error") {
        static constexpr const char* u = "ads error FORMAT CODE";
        Need(w, 4, u);
        const auto formats = Formats(*this, w[2], u);
        const auto code = static_cast<int>(Integer(w[3], INT32_MIN, INT32_MAX, u));
        for (AdFormat f : formats)
            ads.SetError(f, code);
    } else if (what == "player") {
        static constexpr const char* u = "ads player reward|close|fail|manual";
        Need(w, 3, u);
        ads.SetPlayer(Choose<AdPlayer>(*this, w[2], u,
                                       {{"reward", AdPlayer::Reward},
                                        {"close", AdPlayer::Close},
                                        {"fail", AdPlayer::Fail},
                                        {"manual", AdPlayer::Manual}}));
    } else if (what == "network") {
        Need(w, 3, "ads network NAME");
        ads.SetNetworkName(w[2]);
    } else if (what == "revenue") {
        static constexpr const char* u = "ads revenue VALUE";
        Need(w, 3, u);
        ads.SetRevenue(Number(w[2], 0, 1e6, u));
    } else if (what == "sdk") {
        static constexpr const char* u = "ads sdk ok|never|latency SECONDS";
        // The one setting whose length depends on its value: ok and never stand alone, latency
        // needs a number. Need cannot check that, so the count is part of each condition.
        if (w.size() == 3 && w[2] == "ok") {
            ads.SetSdkStart(AdSdkStart::Ok);
        } else if (w.size() == 3 && w[2] == "never") {
            ads.SetSdkStart(AdSdkStart::Never);
        } else if (w.size() == 4 && w[2] == "latency") {
            ads.SetSdkStart(AdSdkStart::Latency, Number(w[3], 0, kMaxRunSeconds, u));
        } else {
            Error(std::string("usage: ") + u);
        }
    } else if (what == "reward-order") {
        static constexpr const char* u = "ads reward-order before|after";
        Need(w, 3, u);
        ads.SetRewardBeforeClose(
            Choose<bool>(*this, w[2], u, {{"before", true}, {"after", false}}));
    } else if (what == "duplicate-reward") {
        static constexpr const char* u = "ads duplicate-reward on|off";
        Need(w, 3, u);
        ads.SetDuplicateReward(Choose<bool>(*this, w[2], u, {{"on", true}, {"off", false}}));
    } else if (what == "duration") {
        static constexpr const char* u = "ads duration SECONDS";
        Need(w, 3, u);
        ads.SetShowSeconds(Number(w[2], 0, kMaxRunSeconds, u));
    } else {
        Error(std::string("usage: ") + kUsage);
    }
}

void ScenarioRunner::CmdAd(const Words& w) {
    static constexpr const char* kUsage = "ad close | ad finish | ad click [FORMAT]";
    if (w.size() < 2) Error(std::string("usage: ") + kUsage);
    AdSdk& ads = engine().ads();
    auto onScreen = [&] {
        auto s = ads.showing();
        return s ? std::string(AdFormatName(s->format)) : std::string("none");
    };
    if (w[1] == "close" || w[1] == "finish") {
        Need(w, 2, kUsage);
        // The call tells whether there was an advert to end. If there was none the line fails as a
        // check, so a script cannot go on believing it closed one.
        const bool done = w[1] == "close" ? ads.PlayerClose() : ads.PlayerFinish();
        if (!done) Fail("a full-screen advert on screen to " + w[1], "none");
    } else if (w[1] == "click") {
        if (w.size() > 3) Error(std::string("usage: ") + kUsage);
        AdFormat format;
        if (w.size() == 3) {
            if (!ParseAdFormat(w[2], format))
                Error("usage: ad click [banner|mrec|interstitial|rewarded|appopen] (got " +
                      Quote(w[2]) + ")");
        } else {
            // Alone: whatever full-screen advert is up.
            auto s = ads.showing();
            // Fail does not return, so s holds an advert when its format is read.
            if (!s) Fail("a full-screen advert on screen to click", "none");
            format = s->format;
        }
        // A banner or mrec is clicked without being full-screen, so the message differs: for a
        // full-screen format it names what is up instead, for the others it says that none is
        // loaded and shown.
        if (!ads.PlayerClick(format))
            Fail(std::string("a ") + AdFormatName(format) + " advert on screen to click",
                 IsFullScreen(format) ? "full-screen on screen: " + onScreen()
                                      : std::string("it is not loaded and shown"));
    } else {
        Error(std::string("usage: ") + kUsage);
    }
}

void ScenarioRunner::CmdRemote(const Words& w) {
    static constexpr const char* kUsage =
        "remote set KEY VALUE | remote clear | remote fetch ok|fail | remote latency SECONDS | "
        "remote push [error]";
    if (w.size() < 2) Error(std::string("usage: ") + kUsage);
    RemoteSettings& remote = engine().remoteSettings();
    if (w[1] == "set") {
        Need(w, 4, "remote set KEY VALUE");
        // The value is taken as text with no check of its type, so a script can send what a server
        // might, such as an empty string or a word where a number belongs.
        remote.SetServerValue(w[2], w[3]);
    } else if (w[1] == "clear") {
        Need(w, 2, "remote clear");
        remote.ClearServer();
    } else if (w[1] == "fetch") {
        static constexpr const char* u = "remote fetch ok|fail";
        Need(w, 3, u);
        remote.SetFetchSucceeds(Choose<bool>(*this, w[2], u, {{"ok", true}, {"fail", false}}));
    } else if (w[1] == "latency") {
        static constexpr const char* u = "remote latency SECONDS";
        Need(w, 3, u);
        remote.SetFetchLatency(Number(w[2], 0, kMaxRunSeconds, u));
    } else if (w[1] == "push" && w.size() == 2) {
        // push has two forms, told apart by the word count. Any other third word falls through to
        // the usage error.
        remote.PushUpdate();
    } else if (w[1] == "push" && w.size() == 3 && w[2] == "error") {
        remote.PushUpdateError();
    } else {
        Error(std::string("usage: ") + kUsage);
    }
}

void ScenarioRunner::CmdAnalytics(const Words& w) {
    static constexpr const char* kUsage = "analytics deps ok|fail";
    Need(w, 3, kUsage);
    // Need has made sure of three words, so w[1] and w[2] can be read.
    if (w[1] != "deps") Error(std::string("usage: ") + kUsage);
    engine().analytics().SetDependenciesAvailable(
        Choose<bool>(*this, w[2], kUsage, {{"ok", true}, {"fail", false}}));
}

void ScenarioRunner::CmdScreen(const Words& w) {
    static constexpr const char* kUsage = "screen WIDTH HEIGHT DENSITY";
    Need(w, 4, kUsage);
    // All three are read before any is stored, so a bad density does not leave a half-changed
    // screen.
    const auto width = Integer(w[1], 1, 100000, kUsage);
    const auto height = Integer(w[2], 1, 100000, kUsage);
    const double density = Number(w[3], 0.1, 10, kUsage);
    ApplicationState& app = engine().app();
    app.screenWidth = static_cast<int>(width);
    app.screenHeight = static_cast<int>(height);
    // A density of 2.5 gives 400.
    app.dpi = static_cast<float>(density * 160);
}

void ScenarioRunner::CmdMark(const Words& w) {
    Need(w, 1, "mark");
    // The index of the next event to come, so checks from here on see what follows this line and
    // nothing before it.
    mark_ = engine().trace().size();
}

void ScenarioRunner::CmdDump(const Words& w) {
    Need(w, 2, "dump PATH");
    GameObject& g = Resolve(w[1]);
    // Held in a std::function because it calls itself for the children. Text, button and alpha are
    // put in where the object has such a component, so a missing key means there is none.
    std::function<nlohmann::json(GameObject&)> dump = [&](GameObject& o) {
        nlohmann::json j;
        j["name"] = o.name;
        j["active"] = o.activeSelf();
        if (o.tag != "Untagged") j["tag"] = o.tag;
        if (auto* t = o.GetComponent<Text>()) j["text"] = t->text;
        if (auto* b = o.GetComponent<Button>()) {
            j["button"] = b->label();
            j["interactable"] = b->interactable;
        }
        if (auto* cg = o.GetComponent<CanvasGroup>()) j["alpha"] = cg->alpha;
        Vector3 p = o.transform.position();
        j["position"] = {p.x, p.y, p.z};
        for (auto& c : o.children())
            if (c) j["children"].push_back(dump(*c));
        return j;
    };
    // The tree goes out as a trace event, so it is printed with the others and --quiet hides it.
    engine().Emit("dump", {{"path", w[1]}, {"tree", dump(g)}});
}

void ScenarioRunner::CmdExpect(const Words& w) {
    if (w.size() < 2) Error("usage: expect WHAT ...");
    Engine& e = engine();
    const std::string& what = w[1];
    // Looks through the events from the last mark to now and stops at the first that fits. Looking
    // uses nothing up, so two equal checks can be met by the same event.
    auto since = [&](const std::string& kind, auto pred) {
        const auto& t = e.trace();
        for (size_t i = mark_; i < t.size(); ++i)
            if (t[i].kind == kind && pred(t[i].fields)) return true;
        return false;
    };
    if (what == "scene") {
        Need(w, 3, "expect scene NAME");
        if (e.activeSceneName() != w[2]) Fail("scene " + Quote(w[2]), Quote(e.activeSceneName()));
    } else if (what == "active") {
        bool want;
        if (w.size() != 4 || !ParseBool(w[3], want)) Error("usage: expect active PATH true|false");
        GameObject& g = Resolve(w[2]);
        // Compares the state in the hierarchy, so an object that is switched on under an inactive
        // parent counts as inactive.
        if (g.activeInHierarchy() != want)
            Fail(w[2] + " active " + w[3], g.activeInHierarchy() ? "true" : "false");
    } else if (what == "text") {
        Need(w, 4, "expect text PATH \"TEXT\"");
        GameObject& g = Resolve(w[2]);
        auto* t = g.GetComponent<Text>();
        if (!t) Fail("a text at " + w[2], "an object without text");
        if (t->text != w[3]) Fail("text " + Quote(w[3]), Quote(t->text));
    } else if (what == "interactable") {
        bool want;
        if (w.size() != 4 || !ParseBool(w[3], want))
            Error("usage: expect interactable PATH true|false");
        GameObject& g = Resolve(w[2]);
        bool got;
        // The first kind found decides, in the order button, slider, canvas group. A button that
        // also has a group is judged by the button.
        if (auto* b = g.GetComponent<Button>())
            got = b->interactable;
        else if (auto* s = g.GetComponent<Slider>())
            got = s->interactable;
        else if (auto* cg = g.GetComponent<CanvasGroup>())
            got = cg->interactable;
        else
            Fail("a button, slider or canvas group at " + w[2], "none");
        if (got != want) Fail(w[2] + " interactable " + w[3], got ? "true" : "false");
    } else if (what == "alpha") {
        Need(w, 4, "expect alpha PATH VALUE");
        const double want = Number(w[3], 0, 1, "expect alpha PATH VALUE");
        GameObject& g = Resolve(w[2]);
        double got;
        if (auto* cg = g.GetComponent<CanvasGroup>())
            got = cg->alpha;
        else if (auto* im = g.GetComponent<Image>())
            got = im->alpha;
        else
            Fail("a canvas group or image at " + w[2], "none");
        // The values have been through float and fades, so a difference of up to 0.001 is let
        // pass.
        if (std::fabs(got - want) > 1e-3) Fail("alpha " + w[3], std::to_string(got));
    } else if (what == "volume") {
        // What the source plays at: its volume, or 0 while it is muted.
        Need(w, 4, "expect volume PATH VALUE");
        const double want = Number(w[3], 0, 1, "expect volume PATH VALUE");
        GameObject& g = Resolve(w[2]);
        const auto* source = g.GetComponent<AudioSource>();
        if (!source) Fail("an audio source at " + w[2], "none");
        const double got = source->mute ? 0.0 : source->volume;
        if (std::fabs(got - want) > 1e-3) Fail("volume " + w[3], std::to_string(got));
    } else if (what == "pref") {
        PrefsStore& p = e.prefs();
        if (w.size() == 4 && w[2] == "missing") {
            // A key that is there with any type or value fails this check.
            if (p.Contains(w[3])) Fail("no pref " + Quote(w[3]), "it is set");
            return;
        }
        Need(w, 5, "expect pref int|float|string KEY VALUE | expect pref missing KEY");
        const std::string& key = w[3];
        // The script's own words are checked before the store is looked at.
        if (w[2] != "int" && w[2] != "float" && w[2] != "string")
            Error("expect pref takes int, float, string or missing");
        long long wantInt = 0;
        double wantFloat = 0;
        if (w[2] == "int")
            wantInt = Integer(w[4], INT32_MIN, INT32_MAX, "expect pref int KEY VALUE");
        if (w[2] == "float")
            wantFloat = Number(w[4], -kMaxFloat, kMaxFloat, "expect pref float KEY VALUE");
        // Looks at the store's values directly instead of reading with a default, so a missing key
        // and one of another type are told apart from a wrong value.
        auto it = p.values().find(key);
        if (it == p.values().end()) Fail("pref " + Quote(key) + " = " + w[4], "missing");
        if (w[2] == "int") {
            auto* v = std::get_if<int32_t>(&it->second);
            if (!v) Fail("an int pref " + Quote(key), "another type");
            if (*v != wantInt) Fail("pref " + Quote(key) + " = " + w[4], std::to_string(*v));
        } else if (w[2] == "float") {
            auto* v = std::get_if<float>(&it->second);
            if (!v) Fail("a float pref " + Quote(key), "another type");
            // A float seldom equals the decimal in the script exactly: 0.1 as a float differs from
            // 0.1 as a double by about 1.5e-9.
            if (std::fabs(*v - wantFloat) > 1e-5)
                Fail("pref " + Quote(key) + " = " + w[4], std::to_string(*v));
        } else {
            auto* v = std::get_if<std::string>(&it->second);
            if (!v) Fail("a string pref " + Quote(key), "another type");
            if (*v != w[4]) Fail("pref " + Quote(key) + " = " + Quote(w[4]), Quote(*v));
        }
    } else if (what == "event" || what == "no-event") {
        if (w.size() != 3 && w.size() != 5)
            Error("usage: expect event|no-event NAME [PARAM VALUE]");
        // A number parameter matches the same number written in the script.
        auto same = [&](const nlohmann::json& v) {
            // A parameter stored as text must match letter for letter, so "1.0" does not match 1.
            // A number is compared by value with a tolerance that grows with it: 1e-9 up to 1, and
            // 1e-6 for 1000.
            if (v.is_string()) return v.get<std::string>() == w[4];
            double want;
            return v.is_number() && ParseDouble(w[4], want) &&
                   std::fabs(v.get<double>() - want) <= 1e-9 * std::max(1.0, std::fabs(want));
        };
        bool found = since("analytics", [&](const nlohmann::json& f) {
            if (f.value("name", "") != w[2]) return false;
            if (w.size() == 3) return true;
            // An event carries a single parameter in param and value, or several in a params list.
            // Both are looked at, and one match is enough.
            if (f.value("param", "") == w[3] && f.contains("value") && same(f["value"]))
                return true;
            if (auto it = f.find("params"); it != f.end() && it->is_array())
                for (const auto& p : *it)
                    if (p.value("name", "") == w[3] && p.contains("value") && same(p["value"]))
                        return true;
            return false;
        });
        // Built once for both directions: event fails when nothing was found, no-event when
        // something was.
        std::string desc =
            "event " + Quote(w[2]) + (w.size() == 5 ? " " + w[3] + "=" + Quote(w[4]) : "");
        if (what == "event" && !found) Fail(desc + " since the last mark", "none");
        if (what == "no-event" && found) Fail("no " + desc + " since the last mark", "one");
    } else if (what == "log") {
        Need(w, 3, "expect log \"TEXT\"");
        // The whole text must be equal; a part of it does not match.
        if (!since("log", [&](const nlohmann::json& f) { return f.value("text", "") == w[2]; }))
            Fail("log line " + Quote(w[2]) + " since the last mark", "none");
        // A failed save the script looked for is part of what it tests, not a loss.
        if (w[2].rfind(PrefsStore::kSaveFailed, 0) == 0) expectedSaves_.insert(w[2]);
    } else if (what == "crash") {
        Need(w, 3, "expect crash \"TEXT\"");
        if (!since("crashlog",
                   [&](const nlohmann::json& f) { return f.value("line", "") == w[2]; }))
            Fail("crash-log line " + Quote(w[2]) + " since the last mark", "none");
    } else if (what == "url") {
        Need(w, 3, "expect url \"ADDRESS\"");
        if (!since("url", [&](const nlohmann::json& f) { return f.value("url", "") == w[2]; }))
            Fail("address " + Quote(w[2]) + " opened since the last mark", "none");
    } else if (what == "ad") {
        Need(w, 4, "expect ad FORMAT ACTION");
        if (!since("ad", [&](const nlohmann::json& f) {
                // Both must hold in the same event, so a banner that loaded and a rewarded one
                // that was shown do not add up to a banner shown.
                return f.value("format", "") == w[2] && f.value("action", "") == w[3];
            }))
            Fail("advert call " + w[2] + " " + w[3] + " since the last mark", "none");
    } else if (what == "quit") {
        Need(w, 2, "expect quit");
        // Looks at the request to quit; the engine itself is still there and can be asked.
        if (!e.app().quitRequested) Fail("the game to have quit", "still running");
    } else {
        Error("unknown check `expect " + what + "`");
    }
}

}  // namespace momsim
