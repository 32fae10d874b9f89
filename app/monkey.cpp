/*
 * Drives the game with random player input and, when a run fails, cuts its script down to a
 * shorter one that fails the same way. Monkey::Next picks a script line from what the engine shows
 * at that moment, and Monkey::Run passes it to a ScenarioRunner until the event budget is spent or
 * a line fails. RunMonkey does this in a forked child that sends each line through a pipe before
 * running it, so the parent still holds the lines if the child dies. Shrink then replays smaller
 * scripts, each in its own child, and compares failures by Replay::Kind.
 */
#include "app/monkey.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "core/prefs_keys.h"
#include "platform/ad_sdk.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/ui.h"

namespace momsim {

namespace {

// A word as the script reader takes it back: quoted when it holds a space, a quote or a
// backslash, or is empty.
std::string Word(const std::string& s) {
    if (!s.empty() && s.find_first_of(" \t\r\"\\") == std::string::npos) return s;
    std::string q = "\"";
    for (char c : s) {
        // ScenarioRunner::Split takes a backslash before these two characters and refuses it
        // before others, so nothing else may be escaped. The name a"b comes out as "a\"b".
        if (c == '"' || c == '\\') q += '\\';
        q += c;
    }
    return q + "\"";
}

// Prints v with a fixed number of decimals and no exponent, so 0.5 with 2 decimals gives 0.50. The
// callers here pass values from -1 to 10, far below what the buffer holds.
std::string Fixed(double v, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

// The object's path from its root if that path names it alone, as a script path; else empty.
std::string UniquePath(const GameObject& g, const std::vector<GameObject*>& roots) {
    std::vector<const GameObject*> chain;
    for (const GameObject* o = &g; o; o = o->parent()) {
        // ScenarioRunner::Candidates splits a path at its slashes, so a name that is empty or
        // holds a slash cannot be written as one part. One such name among the parents is enough
        // to give up.
        if (o->name.empty() || o->name.find('/') != std::string::npos) return {};
        chain.push_back(o);
    }
    std::reverse(chain.begin(), chain.end());
    // A path that starts with # or @ is read as another kind of path, so a root with such a name
    // cannot be reached this way.
    if (chain.front()->name[0] == '#' || chain.front()->name[0] == '@') return {};
    std::vector<const GameObject*> current;
    // Follows the path as Candidates will, keeping all the matches at each level. With two roots
    // named Canvas, Canvas/Play still counts as unique when just one of them has a child Play;
    // when both have one, two are left and the result is empty.
    for (GameObject* r : roots)
        if (r->name == chain.front()->name) current.push_back(r);
    for (size_t i = 1; i < chain.size(); ++i) {
        std::vector<const GameObject*> next;
        for (const GameObject* o : current)
            for (const auto& c : o->children())
                if (c && c->name == chain[i]->name) next.push_back(c.get());
        current = std::move(next);
    }
    if (current.size() != 1) return {};
    std::string path;
    for (const GameObject* o : chain)
        path += (path.empty() ? "" : "/") + o->name;
    return Word(path);
}

// What the screen offers this step, gathered only when a choice needs it.
struct Scan {
    std::vector<GameObject*> roots;
    std::vector<Button*> buttons, clickable;
    std::vector<Slider*> sliders;
    std::vector<Collider*> solids;

    explicit Scan(Engine& e) {
        for (GameObject* g : e.AllObjects()) {
            // Roots are taken before the check for destruction because Candidates starts plain
            // paths from the roots of AllObjects without such a check. Leaving one out here could
            // make a path look unique that the runner then finds ambiguous.
            if (!g->parent()) roots.push_back(g);
            if (g->destroying()) continue;
            for (const auto& c : g->components()) {
                if (auto* b = dynamic_cast<Button*>(c.get())) {
                    buttons.push_back(b);
                    if (b->CanClick()) clickable.push_back(b);
                } else if (auto* s = dynamic_cast<Slider*>(c.get())) {
                    if (s->CanClick()) sliders.push_back(s);
                } else if (auto* col = dynamic_cast<Collider*>(c.get())) {
                    if (col->live() && !col->isTrigger) solids.push_back(col);
                }
            }
        }
    }

    // `@Handler(ARG)` when it names this one clickable button alone, else its path.
    std::string Name(const Button& b) const {
        const bool plain = !b.handler.empty() && b.handler.find_first_of("()") == std::string::npos;
        if (plain && b.CanClick()) {
            // Counts the buttons the runner would match. With no argument on b, the buttons with
            // its handler count whatever their argument, as BoundButtons does. Two clickable
            // buttons Open with arguments 1 and 2 are each named by handler and argument; add a
            // third Open without an argument and that one needs its path.
            const auto same = std::count_if(clickable.begin(), clickable.end(), [&](Button* o) {
                return o->handler == b.handler && (b.argument.empty() || o->argument == b.argument);
            });
            if (same == 1) return Word("@" + b.label());
        }
        return UniquePath(b.gameObject(), roots);
    }
};

// These words must be ones the runner's commands accept, or a run ends as malformed. Next draws
// from the three arrays with the literal counts 3, 6 and 4, so those change along with the
// entries.
const char* const kNetworks[] = {"none", "wifi", "carrier"};
const char* const kFormats[] = {"banner", "mrec", "interstitial", "rewarded", "appopen", "all"};
const char* const kPlayers[] = {"reward", "close", "fail", "manual"};

// Remote settings the server may change, each with values worth trying, odd ones included.
struct RemoteRow {
    const char* key;
    std::vector<const char*> values;
};
const RemoteRow kRemote[] = {
    {"show_banner_ad", {"true", "false", "FALSE"}},
    {"show_mrec_ad", {"true", "false"}},
    {"show_interstitial_ad", {"true", "false"}},
    {"show_rewarded_ad", {"true", "false"}},
    {"show_appopen_ad", {"true", "false"}},
    {"adLocations", {"1_1_1_1_1_1_1_1_1_1_1", "0_0_0_0_0_0_0_0_0_0_0", "1_0_1", "", "x_1"}},
    {"interstitialRetryDelay", {"0", "5", "-3", "soon"}},
    {"rewardedRetryDelay", {"0", "5", "100000"}},
    {"banner_ad_retry_delay", {"0", "10", "-1"}},
    {"banner_retry_delay_attempt_times", {"0", "3", "-5"}},
    {"banner_position", {"top_center", "bottom_center", "middle"}},
    {"usingAdaptiveBanner", {"true", "false"}},
    {"stopRequestingInterstitialAfterNofill", {"true", "false"}},
    {"stopRequestingRewardedAfterNofill", {"true", "false"}},
    {"sendInterstitialRequestAfterShowingAd", {"true", "false"}},
    {"sendRewardedRequestAfterShowingAd", {"true", "false"}},
};

}  // namespace

const std::vector<std::string>& Monkey::Preamble() {
    // Begin runs these lines, Shrink keeps as many lines from the front of a script, and RunMonkey
    // puts them before the lines a child sent, since the child does not send these itself.
    static const std::vector<std::string> kLines = {"check invariants",
                                                    std::string("start ") + scene_names::splash};
    return kLines;
}

Monkey::Monkey(RunnerOptions options, uint32_t seed, std::ostream& err)
    : runner_(std::make_unique<ScenarioRunner>(
          [&] {
              // Set before the options are moved into the runner, which reads them from its own
              // copy. Without it each trace event would be turned into JSON just to go to a stream
              // that drops it.
              options.quiet = true;
              return std::move(options);
          }(),
          discard_, err)),
      err_(err),
      random_(seed) {}

Monkey::~Monkey() = default;

void Monkey::Begin() {
    // The name comes back at the front of each failure message, where LineOf looks for it.
    // ReplayLines uses the same one, so messages from a run and from its replay can be compared.
    code_ = runner_->Open("monkey.scn");
    for (const std::string& line : Preamble())
        if (Run(line) != 0) break;
}

int Monkey::Step() {
    line_ = Next();
    return Run(line_);
}

int Monkey::Run(const std::string& line) {
    // The first failure sticks: later lines are not run and the same code comes back, so a caller
    // may go on calling without harm to the result.
    if (code_) return code_;
    if (auto failure = runner_->Line(line)) {
        err_ << failure->message << "\n";
        code_ = failure->exitCode;
    }
    return code_;
}

int Monkey::End() {
    // Needed after a failure too, since Close shuts the engine down and removes a data directory
    // the runner made. It can also turn a 0 into kExitStore when a save failed.
    return runner_->Close(code_);
}

std::string Monkey::Next() {
    // Takes the remainder of the raw mt19937 output, which the standard fixes for a given seed,
    // while the results of the library's distributions may differ between implementations. With n
    // at 0 nothing is drawn and the result is 0.
    auto below = [&](uint32_t n) { return n ? static_cast<uint32_t>(random_() % n) : 0u; };
    auto chance = [&](uint32_t percent) { return below(100) < percent; };
    ScenarioRunner& r = *runner_;
    // After an app kill there is no engine, and most commands would end the run as a script error.
    // A restart is the way on from there, as it is once the game has asked to quit.
    if (!r.running()) return "app restart";
    Engine& e = r.engine();
    if (e.app().quitRequested) return "app restart";
    if (e.app().paused && e.ads().showing()) {
        // A full-screen advert is up: the player watches it, closes it, taps it or waits.
        const uint32_t pick = below(100);
        if (pick < 25) return "ad close";
        if (pick < 50) return "ad finish";
        if (pick < 60) return "ad click";
        if (pick < 62) return "app kill";
        return "wait " + std::to_string(1 + below(8));
    }
    // Paused without an advert, the game runs no frames, so most picks resume it. The others let 1
    // to 5 seconds pass on the real clock.
    if (e.app().paused) return chance(80) ? "app resume" : "wait " + std::to_string(1 + below(5));

    std::unique_ptr<Scan> scan;
    // The scan walks all objects, so it is made at most once per call and not at all when the
    // picked kind needs none. It holds bare pointers into the engine and must not outlive this
    // call, as the line returned may destroy what they point to.
    auto look = [&]() -> Scan& {
        if (!scan) scan = std::make_unique<Scan>(e);
        return *scan;
    };
    // Each kind of input with its weight; a kind that has nothing to act on yields "".
    using Make = std::function<std::string()>;
    const std::pair<uint32_t, Make> kinds[] = {
        {300,
         [&]() -> std::string {
             Scan& s = look();
             if (s.clickable.empty()) return "";
             // Buttons pressed less often so far are likelier, so the way on is found among
             // buttons pressed again and again (the pause button in every level).
             std::vector<uint32_t> weights;
             uint32_t sum = 0;
             for (Button* b : s.clickable) {
                 // A button not pressed yet weighs 65, after one press 33, after three 17, and
                 // from 64 presses on 1. The leading 1 keeps a much used button possible and the
                 // sum above zero.
                 const uint32_t w = 1 + 64 / (1 + pressed_[b->label()]);
                 weights.push_back(w);
                 sum += w;
             }
             uint32_t pick = below(sum);
             size_t i = 0;
             while (pick >= weights[i])
                 pick -= weights[i++];
             const std::string name = s.Name(*s.clickable[i]);
             // A button with no unique name yields nothing and its count stays as it was, since no
             // press takes place. The tap is written without try, so a button that turns out not
             // to be clickable ends the run as a failure.
             if (name.empty()) return "";
             ++pressed_[s.clickable[i]->label()];
             return "tap " + name;
         }},
        {40,
         [&]() -> std::string {
             Scan& s = look();
             // Draws from all the buttons, also those that cannot be clicked now, so the line
             // needs try: a refused tap is then traced and the run goes on.
             if (s.buttons.empty()) return "";
             const std::string path =
                 UniquePath(s.buttons[below(s.buttons.size())]->gameObject(), s.roots);
             return path.empty() ? "" : "try tap " + path;
         }},
        {30,
         [&]() -> std::string {
             Scan& s = look();
             if (s.solids.empty()) return "";
             const std::string path =
                 UniquePath(s.solids[below(s.solids.size())]->gameObject(), s.roots);
             return path.empty() ? "" : "try tap-world " + path;
         }},
        {20,
         [&]() -> std::string {
             Scan& s = look();
             if (s.sliders.empty()) return "";
             const std::string path =
                 UniquePath(s.sliders[below(s.sliders.size())]->gameObject(), s.roots);
             return path.empty() ? "" : "slider " + path + " " + Fixed(below(101) / 100.0, 2);
         }},
        {80,
         [&] {
             // Whole steps of a hundredth from -1 to 1: a draw of 0 gives -1.00, 100 gives 0.00
             // and 200 gives 1.00, the range the axis command accepts.
             return "axis " + Fixed(below(201) / 100.0 - 1, 2) + " " +
                    Fixed(below(201) / 100.0 - 1, 2);
         }},
        {40, [&] { return std::string("axis 0 0"); }},
        {50,
         [&] {
             // The cast to int comes before the subtraction. In unsigned arithmetic a draw of 0
             // less 200 would wrap to 4294967096 instead of giving -200.
             return "drag " + std::to_string(static_cast<int>(below(401)) - 200) + " " +
                    std::to_string(static_cast<int>(below(201)) - 100);
         }},
        {20, [&] { return std::string("touches 2"); }},
        {50, [&] { return std::string("touches 0"); }},
        {30, [&] { return std::string("key Escape"); }},
        // In a level she mostly heads for her objective, so runs get past the first ones.
        {e.activeSceneName() == scene_names::MainGame ? 150u : 5u,
         [&] { return std::string("try walk-to objective"); }},
        {10, [&] { return "scroll " + std::to_string(static_cast<int>(below(11)) - 5); }},
        {280, [&] { return "frames " + std::to_string(1 + below(45)); }},
        {40, [&] { return "wait " + std::to_string(1 + below(12)); }},
        {10, [&] { return std::string("app pause"); }},
        {1,
         [&] {
             // Most kills come right after a move, where a save is most likely to be cut short.
             return std::string(chance(70) ? "app kill" : "app restart");
         }},
        {10, [&] { return std::string("network ") + kNetworks[below(3)]; }},
        // What the advert network does: fill or not, answers early or late, the player's way
        // with a full-screen advert, a tap on a banner.
        {15,
         [&] {
             return std::string("ads fill ") + kFormats[below(6)] + (chance(60) ? " on" : " off");
         }},
        {8,
         [&] {
             return std::string("ads latency ") + kFormats[below(6)] + " " +
                    (chance(5) ? std::string("never") : Fixed(below(81) / 10.0, 1));
         }},
        {10, [&] { return std::string("ads player ") + kPlayers[below(4)]; }},
        {5, [&] { return std::string("try ad click ") + (chance(50) ? "banner" : "mrec"); }},
        // The remote settings: a fetch that fails or lags, a live update, a changed value.
        {5, [&] { return std::string("remote fetch ") + (chance(70) ? "ok" : "fail"); }},
        {3, [&] { return "remote latency " + Fixed(below(101) / 10.0, 1); }},
        {3, [&] { return std::string("remote push"); }},
        {6,
         [&] {
             // Word matters for the empty value: written bare it would vanish, and remote set
             // would be refused for having three words instead of four.
             const RemoteRow& row = kRemote[below(std::size(kRemote))];
             return std::string("remote set ") + row.key + " " +
                    Word(row.values[below(static_cast<uint32_t>(row.values.size()))]);
         }},
        {10,
         [&] {
             // Jumps of up to a few days, now and then of a year, either way.
             const long long span = chance(10) ? 400LL * 86400 : 3LL * 86400;
             // Evenly spread from -span to +span, both included. For three days span is 259200, so
             // the remainder runs from 0 to 518400 before span is taken off. The widest jump, 400
             // days, is well within what clock advance accepts.
             const long long s = static_cast<long long>(random_() % (2 * span + 1)) - span;
             return "clock advance " + std::to_string(s);
         }},
    };
    uint32_t total = 0;
    for (const auto& [weight, make] : kinds)
        total += weight;
    // A kind with nothing to act on returns an empty line and a new draw is made, eight at most.
    // After that a single frame is run, so a call yields a line whatever the screen shows.
    for (int attempt = 0; attempt < 8; ++attempt) {
        uint32_t pick = below(total);
        for (const auto& [weight, make] : kinds) {
            // Walks the weights until the draw falls inside one. A draw of 320 passes the first
            // kind, which weighs 300, leaves 20, and lands in the second, which weighs 40.
            if (pick >= weight) {
                pick -= weight;
                continue;
            }
            std::string line = make();
            if (!line.empty()) return line;
            break;
        }
    }
    return "frames 1";
}

// --- replays in a child process

namespace {

// The report a child writes last: "R CODE MESSAGE".
void WriteResult(int fd, int code, const std::string& message) {
    std::string m = message;
    // The parent reads the pipe line by line, so a newline inside the message would cut the report
    // short.
    std::replace(m.begin(), m.end(), '\n', ' ');
    const std::string text = "R " + std::to_string(code) + " " + m + "\n";
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
}

void WriteAll(int fd, const std::string& text) {
    // write may take fewer bytes than asked, so the rest is sent in further calls. An error ends
    // the loop without a word.
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

// The line a runner's message names ("monkey.scn:LINE: ..."), or 0.
int LineOf(const std::string& message) {
    // Must match the name given to Open and RunText. For "monkey.scn:12: expected ..." atoi stops
    // at the colon after the number and gives 12.
    const std::string prefix = "monkey.scn:";
    if (message.rfind(prefix, 0) != 0) return 0;
    return std::atoi(message.c_str() + prefix.size());
}

struct Child {
    std::vector<std::string> lines;  // "L" lines the child sent
    Replay result;
};

// Forks; the child runs body(fd) with its temporary files in a scratch directory of its own,
// the parent collects what it writes and how it ended.
Child RunChild(const std::function<void(int fd)>& body, bool quiet) {
    Child child;
    std::string scratch =
        (std::filesystem::temp_directory_path() / "momsim-monkey-XXXXXX").string();
    if (!::mkdtemp(scratch.data())) {
        child.result.code = kExitMalformed;
        child.result.message = "cannot make a scratch directory";
        return child;
    }
    int fds[2];
    if (::pipe(fds) != 0) {
        child.result.code = kExitMalformed;
        child.result.message = "cannot make a pipe";
        return child;
    }
    // The fork copies text still waiting in these buffers, and the child could then print it a
    // second time.
    std::cout.flush();
    std::cerr.flush();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::setenv("TMPDIR", scratch.c_str(), 1);
        if (quiet) {
            const int devnull = ::open("/dev/null", O_WRONLY);
            if (devnull >= 0) ::dup2(devnull, 2);
        }
        // The child writes its report in body and then leaves through _exit, which skips the exit
        // handlers and static destructors it inherited from the parent.
        body(fds[1]);
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string buffer;
    char chunk[65536];
    // The pipe is read to its end before the child is waited for. The other way round, a child
    // that fills the pipe would block in write while the parent blocks in waitpid. The end comes
    // once the write side is closed everywhere, which is why the parent closes its own copy first.
    for (;;) {
        const ssize_t n = ::read(fds[0], chunk, sizeof chunk);
        if (n <= 0) break;
        buffer.append(chunk, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);

    bool reported = false;
    std::istringstream in(buffer);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("L ", 0) == 0) {
            child.lines.push_back(line.substr(2));
        } else if (line.rfind("R ", 0) == 0) {
            // For "R 1 monkey.scn:12: expected a, got b" the code is 1 and the rest of the line is
            // the message.
            std::istringstream r(line.substr(2));
            r >> child.result.code;
            std::getline(r >> std::ws, child.result.message);
            reported = true;
        }
    }
    if (WIFSIGNALED(status)) {
        child.result.signal = WTERMSIG(status);
        child.result.message = "the game was killed by signal " + std::to_string(WTERMSIG(status));
    } else if (!reported) {
        // A child that exits with 0 but sent no report did not finish its work, so it counts as
        // failed with at least 1.
        child.result.code = WIFEXITED(status) ? std::max(1, WEXITSTATUS(status)) : 1;
        child.result.message =
            "the game ended without a report (exit " + std::to_string(WEXITSTATUS(status)) + ")";
    }
    child.result.failedLine = LineOf(child.result.message);
    return child;
}

std::string Join(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines)
        text += l + "\n";
    return text;
}

}  // namespace

std::string Replay::Kind() const {
    if (signal) return "signal " + std::to_string(signal);
    // "monkey.scn:12: expected a button at Level3/Play, got none" with code 1 becomes "1 expected
    // a button at Level/Play". Digits are dropped so that the same fault met at another line or
    // with another count still compares equal. The code goes in front afterwards and keeps its
    // digits.
    std::string m = message;
    // "FILE:LINE: expected WHAT, got VALUE": the kind is WHAT without its numbers.
    if (const size_t at = m.find(": "); at != std::string::npos) m = m.substr(at + 2);
    if (const size_t got = m.find(", got "); got != std::string::npos) m = m.substr(0, got);
    m.erase(std::remove_if(m.begin(), m.end(), [](unsigned char c) { return std::isdigit(c); }),
            m.end());
    return std::to_string(code) + " " + m;
}

Replay ReplayLines(const RunnerOptions& options, const std::vector<std::string>& lines,
                   bool quietChild) {
    RunnerOptions o = options;
    o.quiet = true;
    // With no directory given the runner makes its own under TMPDIR, which RunChild points at the
    // scratch directory. Each replay so starts from an empty store, and what a crash leaves behind
    // is removed with the scratch directory.
    o.dataDir.clear();
    const std::string text = Join(lines);
    return RunChild(
               [&](int fd) {
                   std::ostream discard(nullptr);
                   ScenarioRunner runner(o, discard, std::cerr);
                   const int code = runner.RunText("monkey.scn", text);
                   WriteResult(fd, code, runner.failure());
               },
               quietChild)
        .result;
}

std::vector<std::string> Shrink(const RunnerOptions& options, std::vector<std::string> lines,
                                const std::string& kind, int runs) {
    const auto& preamble = Monkey::Preamble();
    const size_t keep = std::min(preamble.size(), lines.size());
    const std::vector<std::string> head(lines.begin(), lines.begin() + static_cast<long>(keep));
    std::vector<std::string> body(lines.begin() + static_cast<long>(keep), lines.end());
    auto with = [&](const std::vector<std::string>& b) {
        std::vector<std::string> all = head;
        all.insert(all.end(), b.begin(), b.end());
        return all;
    };
    // A smaller script that still fails the same way; what follows its failing line goes too.
    auto still = [&](std::vector<std::string>& b) {
        // Each call spends one replay from the budget, and once that is used up the answer is no,
        // which leaves the script as it was.
        if (runs-- <= 0) return false;
        const Replay r = ReplayLines(options, with(b), true);
        if (!r.failed() || r.Kind() != kind) return false;
        if (r.failedLine > static_cast<int>(keep) &&
            static_cast<size_t>(r.failedLine) - keep < b.size())
            b.resize(static_cast<size_t>(r.failedLine) - keep);
        return true;
    };
    // Taps and advert moves become attempts, so a line that loses what made it possible does
    // nothing instead of ending the replay with a failure of another kind.
    std::vector<std::string> lenient;
    for (const std::string& line : body)
        lenient.push_back(line.rfind("tap ", 0) == 0 || line.rfind("ad ", 0) == 0 ? "try " + line
                                                                                  : line);
    if (lenient != body && still(lenient)) body = std::move(lenient);
    size_t pieces = 2;
    while (!body.empty() && runs > 0) {
        // Rounded up, so the pieces cover the whole body. Ten lines that cannot be shortened are
        // tried with 2, 4, 8 and then 10 pieces, which makes pieces of 5, 3, 2 and 1 lines.
        const size_t size = std::max<size_t>(1, (body.size() + pieces - 1) / pieces);
        bool smaller = false;
        for (size_t from = 0; from < body.size() && runs > 0; from += size) {
            std::vector<std::string> rest(body.begin(), body.begin() + static_cast<long>(from));
            rest.insert(rest.end(),
                        body.begin() + static_cast<long>(std::min(from + size, body.size())),
                        body.end());
            if (still(rest)) {
                // rest may be shorter than what was tried, as still cuts off what follows the
                // failing line. The offsets of the loop no longer fit the new body, so the pass
                // starts over.
                body = std::move(rest);
                pieces = std::max<size_t>(pieces - 1, 2);
                smaller = true;
                break;
            }
        }
        if (!smaller) {
            // Each single line has been left out in turn without success, so another pass would
            // repeat the same replays.
            if (size == 1) break;
            pieces = std::min(pieces * 2, body.size());
        }
    }
    // Runs of frames read better as one line, when the failure does not mind.
    std::vector<std::string> merged;
    for (const std::string& line : body) {
        long long a = 0, b = 0;
        if (!merged.empty() && std::sscanf(merged.back().c_str(), "frames %lld", &a) == 1 &&
            std::sscanf(line.c_str(), "frames %lld", &b) == 1)
            merged.back() = "frames " + std::to_string(a + b);
        else
            merged.push_back(line);
    }
    // Joining takes one more replay to confirm, so one is granted even when the budget is spent.
    runs = std::max(runs, 1);
    if (merged.size() < body.size() && still(merged)) body = std::move(merged);
    return with(body);
}

int RunMonkey(const MonkeyOptions& options, const RunnerOptions& runner, std::ostream& out,
              std::ostream& err) {
    RunnerOptions o = runner;
    o.quiet = true;
    o.dataDir = options.dataDir;
    if (!options.shrink.empty()) {
        std::ifstream in(options.shrink);
        if (!in) {
            err << "monkey: cannot read " << options.shrink.string() << "\n";
            return kExitMalformed;
        }
        std::vector<std::string> lines;
        // Shrink counts the preamble from the front, so comments and blank lines must be gone for
        // the first lines to be the start commands.
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line[0] != '#') lines.push_back(line);
        // The script must fail here first: the kind of this failure is what each shorter script is
        // held against.
        const Replay first = ReplayLines(o, lines, true);
        if (!first.failed()) {
            out << "monkey: " << options.shrink.string() << " does not fail\n";
            return 0;
        }
        const auto shortest = Shrink(o, lines, first.Kind(), options.shrinkRuns);
        const auto path = options.outDir / (options.shrink.stem().string() + "-shrunk.scn");
        std::ofstream(path) << "# " << first.message << "\n" << Join(shortest);
        out << "monkey: " << lines.size() << " lines down to " << shortest.size() << ": "
            << path.string() << "\n";
        return 1;
    }
    Child run = RunChild(
        [&](int fd) {
            Monkey monkey(o, options.seed, std::cerr);
            monkey.Begin();
            int code = monkey.code();
            for (long long i = 0; i < options.events && code == 0; ++i) {
                // Sent before it runs, so a line that brings the game down is still known.
                const std::string line = monkey.Next();
                WriteAll(fd, "L " + line + "\n");
                code = monkey.Run(line);
            }
            // Closing may find a failed save after a run without any other failure, so its code
            // counts when no line failed.
            const int end = monkey.End();
            WriteResult(fd, code ? code : end, monkey.failure());
        },
        false);
    const std::string tag = "seed " + std::to_string(options.seed);
    if (!options.record.empty()) {
        std::vector<std::string> all = Monkey::Preamble();
        all.insert(all.end(), run.lines.begin(), run.lines.end());
        std::ofstream(options.record) << Join(all);
    }
    if (!run.result.failed()) {
        out << "monkey: " << tag << ", " << run.lines.size() << " events, nothing found\n";
        return 0;
    }
    std::vector<std::string> lines = Monkey::Preamble();
    lines.insert(lines.end(), run.lines.begin(), run.lines.end());
    out << "monkey: " << tag << " failed after " << run.lines.size()
        << " events: " << run.result.message << "\n";
    if (run.result.code == kExitMalformed) {
        err << "monkey: the monkey made a line the runner refuses; this is the monkey's fault\n";
    }
    std::error_code ec;
    std::filesystem::create_directories(options.outDir, ec);
    const std::string stem = "monkey-seed-" + std::to_string(options.seed);
    const auto full = options.outDir / (stem + "-full.scn");
    std::ofstream(full) << Join(lines);
    const std::vector<std::string> shortest =
        Shrink(o, lines, run.result.Kind(), options.shrinkRuns);
    // Shrink can hand back a script it never saw fail, for instance when the failure depends on
    // something a replay does not repeat. The result is run once more, and the report says so if
    // the kind differs.
    const Replay check = ReplayLines(o, shortest, true);
    const auto path = options.outDir / (stem + ".scn");
    std::ofstream(path) << "# monkey " << tag << ": " << check.message << "\n" << Join(shortest);
    out << "monkey: the whole run: " << full.string() << "\n";
    out << "monkey: shortest script found (" << shortest.size() << " lines"
        << (check.failed() && check.Kind() == run.result.Kind() ? "" : ", does not reproduce")
        << "): " << path.string() << "\n";
    return 1;
}

}  // namespace momsim
