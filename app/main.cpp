#include <CLI/CLI.hpp>

#include <cstdlib>
#include <iostream>

#include "app/game_registry.h"
#include "app/scenario_runner.h"

namespace {

std::filesystem::path DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "momsim";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "momsim";
    return std::filesystem::current_path() / ".momsim";
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "momsim: an expecting mother's everyday life, level by level.\n"
        "Runs headless and deterministic; the desktop window comes later."};
    app.require_subcommand(1);

    std::vector<std::string> files;
    std::string dataDir;
    bool quiet = false;
    bool useDefaultDir = false;
    auto* run = app.add_subcommand(
        "run",
        "Run scenario scripts headless. Prints the trace as JSON lines (frame, game time, real "
        "time, kind, fields) and exits 0 when every expectation held, 1 on the first failed "
        "expectation (FILE:LINE: expected ..., got ...), 2 on a malformed script.");
    run->add_option("FILE", files, "scenario scripts (*.scn), run one after another")
        ->required()
        ->check(CLI::ExistingFile);
    run->add_option("--data-dir", dataDir,
                    "keep the saved state in this directory (default: a fresh one per script)");
    run->add_flag("--user-data", useDefaultDir,
                  "use the player's own data directory ($XDG_DATA_HOME/momsim)");
    run->add_flag("-q,--quiet", quiet, "print no trace, only failures");

    CLI11_PARSE(app, argc, argv);

    momsim::RunnerOptions options;
    if (!dataDir.empty()) options.dataDir = dataDir;
    if (useDefaultDir) options.dataDir = DefaultDataDir();
    options.quiet = quiet;
    momsim::ConfigureRunner(options);

    int worst = 0;
    for (const auto& f : files) {
        momsim::ScenarioRunner runner(options, std::cout, std::cerr);
        int code = runner.RunFile(f);
        if (code > worst) worst = code;
    }
    std::cout.flush();
    return worst;
}
