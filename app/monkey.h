#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "app/scenario_runner.h"

namespace momsim {

// A stream of random player inputs, each one a script line run through the runner's own
// commands, under the invariant watch. The same seed gives the same lines, so a recorded run is
// a script `momsim run` replays exactly.
class Monkey {
public:
    // The lines every run starts with: the watch on, then the first scene.
    static const std::vector<std::string>& Preamble();

    Monkey(RunnerOptions options, uint32_t seed, std::ostream& err);
    ~Monkey();

    void Begin();
    // Makes up the next line from what the game shows now.
    std::string Next();
    // Runs a line; 0 or the run's exit code.
    int Run(const std::string& line);
    // Next, then Run.
    int Step();
    int End();
    const std::string& line() const { return line_; }  // the last one made up
    const std::string& failure() const { return runner_->failure(); }
    int code() const { return code_; }

private:
    std::ostream discard_{nullptr};  // the runner is quiet; what it would print goes nowhere
    std::unique_ptr<ScenarioRunner> runner_;
    std::ostream& err_;
    std::mt19937 random_;
    int code_ = 0;
    std::map<std::string, uint32_t> pressed_;  // taps so far by button label
    std::string line_;
};

struct MonkeyOptions {
    uint32_t seed = 1;
    long long events = 10000;
    std::filesystem::path dataDir;  // empty: a fresh directory
    std::filesystem::path outDir = ".";
    int shrinkRuns = 400;          // replays the shrinking may spend
    std::filesystem::path record;  // non-empty: the whole run is written there as a script
    std::filesystem::path shrink;  // non-empty: no run, this failing script is shrunk instead
};

// The outcome of replaying a script in a child process: its exit code, or the signal that
// killed it, and the first line of what it reported.
struct Replay {
    int code = 0;
    int signal = 0;
    int failedLine = 0;  // the line the run ended on; 0 when it ran to the end
    std::string message;
    bool failed() const { return code != 0 || signal != 0; }
    // What kind of fault it is, without where it happened or the values seen.
    std::string Kind() const;
};

// Runs lines as a script in a forked child with its own fresh data directory.
Replay ReplayLines(const RunnerOptions& options, const std::vector<std::string>& lines,
                   bool quietChild);

// Drops lines (halves, then smaller pieces, then single lines) while the replay still fails in
// the same way, then joins runs of frames; keeps the first lines, as many as the preamble has.
// `runs` bounds the replays.
std::vector<std::string> Shrink(const RunnerOptions& options, std::vector<std::string> lines,
                                const std::string& kind, int runs);

// The monkey subcommand: a run of options.events lines, and on a failure the shortest script
// found that shows it, written under outDir. Exit 0 when nothing was found, 1 otherwise.
int RunMonkey(const MonkeyOptions& options, const RunnerOptions& runner, std::ostream& out,
              std::ostream& err);

}  // namespace momsim
