// The script reader, running the real game. Any script ends with one of the runner's exit
// codes, and every failure is reported; a crash or a sanitizer report is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "app/game_registry.h"
#include "app/scenario_runner.h"
#include "fuzz/scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KeepScratchInMemory();
    momsim::RunnerOptions options;
    momsim::ConfigureRunner(options);
    // A minute of game in all keeps each input well under a second.
    options.frameLimit = 1800;
    std::ostringstream out, err;
    momsim::ScenarioRunner runner(options, out, err);
    const int code =
        runner.RunText("fuzz.scn", std::string(reinterpret_cast<const char*>(data), size));
    if (code < 0 || code > momsim::kExitStore || (code != 0 && err.str().empty())) {
        std::fprintf(stderr, "script_fuzz: exit %d with \"%s\"\n", code, err.str().c_str());
        std::abort();
    }
    return 0;
}
