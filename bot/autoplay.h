#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace momsim {
class Engine;
}

namespace momsim::bot {

struct AutoplayOptions {
    std::vector<std::string> modes;  // empty: every mode, in the game's order
    bool adverts = false;            // watch the rewarded adverts the screens offer
    uint32_t seed = 1;
    std::filesystem::path dataDir;  // empty: a fresh store
    // The remote-settings server's values (the file shipped with the game); empty: none.
    std::filesystem::path remoteServerFile;
    // Replaces the game's scenes (a test's own level); empty: the game's.
    std::function<void(Engine&)> registerScenes;
    // The bot gives up on a level that shows no progress for this many simulated seconds.
    double patience = 240;
    std::ostream* progress = nullptr;  // the progress bar or its plain lines; null: none
    bool progressIsTerminal = false;
};

struct LevelRecord {
    std::string mode;
    int level = 0;
    double simSeconds = 0;
    int coinsEarned = 0, coinsSpent = 0;
    int adverts = 0;
    int objectives = 0;
    bool completed = false;
};

struct AutoplayResult {
    int exitCode = 0;   // 0 every chosen level completed, 1 stuck
    std::string stuck;  // what stopped it: the level, the objective and what it last saw
    std::vector<LevelRecord> levels;
    double simSeconds = 0, wallSeconds = 0;
    int chosenLevels = 0;
};

// Plays from the logo through every level of the chosen modes by what a player can do: taps
// on buttons that can be clicked now, the joystick and the accelerator, and looking at the
// screen. It walks a route over the floor plan to each objective.
AutoplayResult Autoplay(const AutoplayOptions& options);

// The modes and their level counts, in play order.
struct ModeInfo {
    const char* name;
    int levels;
};
const std::vector<ModeInfo>& Modes();

// The same bot turn by turn, for a window that shows it play: each turn runs one frame.
class Bot;
class Autoplayer {
public:
    explicit Autoplayer(const AutoplayOptions& options);
    ~Autoplayer();
    Autoplayer(const Autoplayer&) = delete;
    Autoplayer& operator=(const Autoplayer&) = delete;
    // False once every chosen level is complete or the bot is stuck.
    bool Turn();
    // The engine it plays in; null when it could not start.
    Engine* engine();
    AutoplayResult Finish();

private:
    std::unique_ptr<Bot> bot_;
};

std::string SummaryTable(const AutoplayResult& result);
nlohmann::json ToJson(const AutoplayResult& result);

}  // namespace momsim::bot
