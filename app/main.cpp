/*
 * Declares the command line, parses it and carries out one of four subcommands: play in a window,
 * monkey, autoplay or run. The options are bound to local variables, which the parse fills in
 * before any branch reads them. The branches are tested in turn and return their own exit codes;
 * run has no test and is what remains at the end. Sizes are checked by hand after parsing, while
 * ranges and fixed choices are checked by the parser. Monkey and run share the runner setup from
 * ConfigureRunner, and run may add picture drawing to it before the first script starts.
 */
#include <CLI/CLI.hpp>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "app/game_registry.h"
#include "app/monkey.h"
#include "app/scenario_runner.h"
#include "bot/autoplay.h"
#include "core/prefs_keys.h"
#ifdef MOMSIM_HAVE_WINDOW
#include "window/window_app.h"
#endif

namespace {

// Tries XDG_DATA_HOME, then HOME, then the current directory. A variable that is set but empty
// counts as unset; otherwise the result would be a relative path. HOME=/home/mum alone gives
// /home/mum/.local/share/momsim. It only builds the path and creates nothing.
std::filesystem::path DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "momsim";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "momsim";
    return std::filesystem::current_path() / ".momsim";
}

// "WxH", within what a window or picture can be.
bool ParseSize(const std::string& text, int& w, int& h) {
    // The separator is read as one character and must be a small x. Peeking for the end rejects
    // anything left over: "1280x720" gives 1280 and 720, "1280x720p" fails on the p, and "100x100"
    // is read but falls below the 160 by 120 minimum. The outputs may have been changed even when
    // the result is false, so callers must not use them then.
    char x = 0;
    std::istringstream in(text);
    return (in >> w >> x >> h) && x == 'x' && in.peek() == EOF && w >= 160 && h >= 120 &&
           w <= 16384 && h <= 16384;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "momsim: an expecting mother's everyday life, level by level.\n"
        "Plays in a desktop window (`momsim play`) or runs scenario scripts headless (`momsim "
        "run`)."};
    // Exactly one subcommand is needed, which is what lets the code after the last branch assume
    // run. A bare `momsim` is a parse error.
    app.require_subcommand(1);

    // The options below keep references to these variables, so they must live until the parse is
    // done. Their starting values are the defaults for options not given, and capture_default_str
    // copies the value held at that moment into the help text, so it has to be set before.
    std::vector<std::string> files;
    std::string dataDir;
    bool quiet = false;
    bool useDefaultDir = false;
    auto* run = app.add_subcommand(
        "run",
        "Run scenario scripts headless. Prints the trace as JSON lines (frame, game time, real "
        "time, kind, fields) and exits 0 when every expectation held, 1 on the first failed "
        "expectation (FILE:LINE: expected ..., got ...), 2 on a malformed script (or a script "
        "file that is missing or a directory), 3 when a save failed and the script did not "
        "expect it with `expect log`, or when the data directory is in use by another running "
        "game. The store's errors and warnings also go to standard error, even with --quiet.");
    // Missing files are the runner's to report, so they exit 2 like any broken script.
    run->add_option("FILE", files, "scenario scripts (*.scn), run one after another")->required();
    run->add_option("--data-dir", dataDir,
                    "keep the saved state in this directory (default: a fresh one per script)");
    run->add_flag("--user-data", useDefaultDir,
                  "use the player's own data directory ($XDG_DATA_HOME/momsim)");
    run->add_flag("-q,--quiet", quiet, "print no trace, only failures");
    std::string shotsDir, shotSize = "1280x720";
    // The size stays plain text here and is looked at only when --shots is given too.
    run->add_option("--shot-size", shotSize, "picture size WxH for --shots")->capture_default_str();
    run->add_option("--shots", shotsDir,
                    "draw the frame at each `shot NAME` into DIR/NAME.png (offscreen; needs the "
                    "window part of the build and a GL driver, Mesa's will do)");
    run->footer(
        "Script commands, one per line (# starts a comment; quote words with spaces):\n"
        "  boot and time: start [SCENE], frames N, wait SECONDS (real seconds),\n"
        "    wait-until scene NAME SECONDS, wait-until active PATH SECONDS, seed N\n"
        "  the game: walk-to objective, expect objective INDEX, expect open PATH true|false,\n"
        "    grant KEY [ARG] (a reward exactly as a rewarded advert watched to the end gives it)\n"
        "  input: tap PATH, touches N, key NAME, hold NAME, release NAME, axis H V,\n"
        "    drag DX DY, scroll D, slider PATH VALUE, walk-to PATH, walk-out,\n"
        "    tap-world PATH (a finger on that object's collider where the camera shows it)\n"
        "  store: set-pref int|float|string KEY VALUE\n"
        "  pictures: shot NAME (with --shots DIR)\n"
        "  application: app pause|resume|kill|restart, platform android|ios|other,\n"
        "    device-model TEXT, network none|wifi|carrier,\n"
        "    clock set \"YYYY-MM-DD HH:MM:SS\", clock advance SECONDS\n"
        "  checks: expect scene NAME, expect active PATH true|false, expect text PATH \"TEXT\",\n"
        "    expect interactable PATH true|false, expect alpha PATH VALUE,\n"
        "    expect pref int|float|string KEY VALUE, expect pref missing KEY,\n"
        "    expect event NAME [PARAM VALUE], expect no-event NAME [PARAM VALUE],\n"
        "    expect log \"TEXT\", expect url \"ADDRESS\", expect ad FORMAT ACTION, expect quit,\n"
        "    mark (later checks look only after it), dump PATH\n"
        "Paths: A/B/C from a root object, #Name (the active one, or the only one), #Name/B,\n"
        "  @Handler or @Handler(ARG) (the one clickable button bound to that handler).");

    std::string playMode, playScene, playSize = "1280x720", playDataDir;
    // -1 stands for "not given". The range check on --level refuses negative numbers, so a typed
    // value cannot be mistaken for it.
    int playLevel = -1;
    bool fullscreen = false;
    auto* play = app.add_subcommand(
        "play",
        "Play in a window: mouse = finger (right button adds a second finger), WASD or arrows "
        "walk, Esc = back, wheel = zoom, F1 inspector, F12 screenshot.");
    play->add_option("--mode", playMode,
                     "NewIsComming, GoodNews or Angel (default: the saved one)");
    play->add_option("--level", playLevel, "level index within the mode (default: the saved one)")
        ->check(CLI::Range(0, 99));
    play->add_option("--scene", playScene,
                     "the scene to start in (default: splash, or MainGame with --mode or --level)");
    play->add_option("--data-dir", playDataDir,
                     "keep the saved game here (default: $XDG_DATA_HOME/momsim)");
    play->add_option("--size", playSize, "window size WxH")->capture_default_str();
    play->add_flag("--fullscreen", fullscreen, "fill the screen");
    bool playAutoplay = false;
    play->add_flag("--autoplay", playAutoplay,
                   "watch the bot play the whole game from the logo (on a fresh store unless "
                   "--data-dir is given); F doubles its speed, R brings back real time");
    double playSpeed = 1, playQuitAfter = 0;
    std::string playLastFrame;
    play->add_option("--speed", playSpeed, "with --autoplay: the bot's speed at start, 1 to 64")
        ->check(CLI::Range(1.0, 64.0));
    play->add_option("--quit-after", playQuitAfter,
                     "close the window by itself after this many seconds")
        ->check(CLI::Range(0.0, 1e6));
    play->add_option("--last-frame", playLastFrame,
                     "with --quit-after: write the last frame drawn to this PNG file");

    std::vector<std::string> botModes;
    std::string botAdverts = "off", botDataDir, botJson;
    uint32_t botSeed = 1;
    auto* autoplay = app.add_subcommand(
        "autoplay",
        "Let a bot play from the logo through every level of the chosen modes, headless, by "
        "taps, the joystick and what the screen shows. A progress bar goes to standard error, a "
        "summary table (per level: simulated time, coins earned and spent, adverts, objectives) "
        "to standard output. Exits 0 when every chosen level was completed, 1 when the bot got "
        "stuck (naming the level, the objective and what it last saw), 2 on bad arguments, 3 when "
        "the data directory is in use by another running game.");
    // The delimiter splits one argument into several entries, and the check applies to them one by
    // one: "GoodNews,Angel" gives two modes, while a misspelt name in the list fails the parse.
    // Without the option the list stays empty.
    autoplay->add_option("--modes", botModes, "modes to complete, comma separated (default: all)")
        ->delimiter(',')
        ->check(CLI::IsMember(
            {momsim::modes::NewIsComming, momsim::modes::GoodNews, momsim::modes::Angel}));
    autoplay->add_option("--adverts", botAdverts, "watch the rewarded adverts offered: on or off")
        ->check(CLI::IsMember({"on", "off"}))
        ->capture_default_str();
    autoplay->add_option("--seed", botSeed, "the run's random seed")->capture_default_str();
    autoplay->add_option("--data-dir", botDataDir,
                         "play over the saved game in this directory (default: a fresh one)");
    autoplay->add_option("--json", botJson, "also write the summary as JSON to this file");

    // Seed, events and shrink runs are bound straight to this struct, so their defaults are the
    // struct's own. The paths go through strings and are copied in after the parse.
    momsim::MonkeyOptions monkeyOptions;
    std::string monkeyDataDir, monkeyOut = ".";
    auto* monkey = app.add_subcommand(
        "monkey",
        "Play headless from the splash with random inputs (taps, the joystick, drags, fingers, the "
        "back key, pause, kills and restarts, network and clock changes) while checking what must "
        "always hold: no crash, no unexpected error in the log, coins that move only through the "
        "game, a store that keeps what it saved, no screen without a way on, scene loads that "
        "finish. A seed always gives the same run. On a failure it writes the run and the "
        "shortest script it finds that still fails (for `momsim run`), prints their paths and "
        "exits 1.");
    monkey->add_option("--seed", monkeyOptions.seed, "the run's seed")->capture_default_str();
    monkey->add_option("--events", monkeyOptions.events, "script lines to make up and run")
        ->capture_default_str()
        ->check(CLI::Range(0LL, 1000000000LL));
    monkey->add_option("--data-dir", monkeyDataDir,
                       "keep the run's saved state here (default: a fresh directory)");
    monkey->add_option("--out", monkeyOut, "where the failing scripts go")->capture_default_str();
    std::string monkeyRecord, monkeyShrink;
    monkey->add_option("--record", monkeyRecord, "write the whole run to this script file");
    monkey->add_option("--shrink", monkeyShrink,
                       "make no run: shrink this failing script into --out instead");
    monkey->add_option("--shrink-runs", monkeyOptions.shrinkRuns, "replays the shrinking may spend")
        ->capture_default_str()
        ->check(CLI::Range(0, 1000000));

    // The parser reports both help and mistakes by throwing. app.exit prints the fitting text and
    // returns zero for help; its other codes are replaced by the one for a malformed run. For
    // example, `play --level 200` fails the range check and ends here, before a data directory is
    // chosen.
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help is a success; any other misuse is a malformed run, exit 2.
        return app.exit(e) == 0 ? 0 : momsim::kExitMalformed;
    }

    if (play->parsed()) {
        int w = 0, h = 0;
        // Tested ahead of the window part, so a bad size gives the same exit code in a build
        // without a window.
        if (!ParseSize(playSize, w, h)) {
            std::cerr << "momsim: --size wants WxH, for example 1280x720\n";
            return momsim::kExitMalformed;
        }
#ifdef MOMSIM_HAVE_WINDOW
        momsim::window::PlayOptions po;
        po.dataDir = playDataDir.empty() ? DefaultDataDir() : std::filesystem::path(playDataDir);
        // A chosen mode or level is a shortcut into the game; a plain launch starts at the logo.
        if (playScene.empty())
            playScene = !playMode.empty() || playLevel >= 0 ? momsim::scene_names::MainGame
                                                            : momsim::scene_names::splash;
        // The scene is settled by now: a given --scene wins, `--level 3` alone leads to MainGame,
        // and no option at all leads to splash.
        po.scene = playScene;
        po.mode = playMode;
        po.level = playLevel;
        po.width = w;
        po.height = h;
        po.fullscreen = fullscreen;
        po.remoteServerFile = MOMSIM_REMOTE_SETTINGS_FILE;
        po.quitAfter = playQuitAfter;
        po.lastFrame = playLastFrame;
        if (playAutoplay) {
            momsim::bot::AutoplayOptions ao;
            // Set only when the player named a directory, so that a watched bot does not play over
            // her own saved game by default.
            if (!playDataDir.empty()) ao.dataDir = playDataDir;
            ao.remoteServerFile = MOMSIM_REMOTE_SETTINGS_FILE;
            ao.progress = &std::cerr;
            // The bot must outlive the call to Play: the options hold its engine, and the turn
            // callback captures it by reference.
            momsim::bot::Autoplayer bot(ao);
            // Without an engine there is nothing to show. Finish still gives the reason, and the
            // exit code is the one for store trouble.
            if (!bot.engine()) {
                std::cerr << "momsim: autoplay " << bot.Finish().stuck << "\n";
                return momsim::kExitStore;
            }
            po.engine = bot.engine();
            po.turn = [&bot] { return bot.Turn(); };
            po.speed = playSpeed;
            const int code = momsim::window::Play(po);
            // Asked for once the window has closed, so the table covers what the bot got through
            // until then.
            const momsim::bot::AutoplayResult result = bot.Finish();
            std::cout << momsim::bot::SummaryTable(result);
            if (result.exitCode != 0) std::cerr << "momsim: autoplay " << result.stuck << "\n";
            // The window's code is returned; how the bot fared is told by the table and the
            // message on standard error.
            return code;
        }
        return momsim::window::Play(po);
#else
        std::cerr << "momsim: this build has no window (SDL2 was not found when it was built); "
                     "run scripts/setup.sh and build again\n";
        return 1;
#endif
    }

    if (monkey->parsed()) {
        momsim::RunnerOptions options;
        options.remoteServerFile = MOMSIM_REMOTE_SETTINGS_FILE;
        // Adds the game's scenes and commands to the options, so it has to come before they are
        // handed to RunMonkey.
        momsim::ConfigureRunner(options);
        monkeyOptions.dataDir = monkeyDataDir;
        monkeyOptions.outDir = monkeyOut;
        monkeyOptions.record = monkeyRecord;
        monkeyOptions.shrink = monkeyShrink;
        return momsim::RunMonkey(monkeyOptions, options, std::cout, std::cerr);
    }

    if (autoplay->parsed()) {
        momsim::bot::AutoplayOptions ao;
        ao.modes = botModes;
        // The parser let through only "on" and "off", so anything but "on" here means off.
        ao.adverts = botAdverts == "on";
        ao.seed = botSeed;
        if (!botDataDir.empty()) ao.dataDir = botDataDir;
        ao.remoteServerFile = MOMSIM_REMOTE_SETTINGS_FILE;
        ao.progress = &std::cerr;
        // The test is on standard error because the progress goes there. With `momsim autoplay >
        // table.txt` standard output is a file, yet the progress can still be on a terminal.
        ao.progressIsTerminal = isatty(STDERR_FILENO) != 0;
        const momsim::bot::AutoplayResult result = momsim::bot::Autoplay(ao);
        // Returns before the table and the JSON file, so a store that could not be used leaves no
        // summary behind.
        if (result.exitCode == momsim::kExitStore) {
            std::cerr << "momsim: autoplay " << result.stuck << "\n";
            return result.exitCode;
        }
        std::cout << momsim::bot::SummaryTable(result);
        if (!botJson.empty()) {
            std::ofstream out(botJson);
            out << momsim::bot::ToJson(result).dump(2) << "\n";
            // A file that could not be opened leaves the stream failed, the write above does
            // nothing, and this test reports it. The exit code still tells only how the bot fared.
            if (!out) std::cerr << "momsim: cannot write " << botJson << "\n";
        }
        if (result.exitCode != 0) std::cerr << "momsim: autoplay " << result.stuck << "\n";
        return result.exitCode;
    }

    // Only run gets this far, as the other subcommands have returned.
    momsim::RunnerOptions options;
    if (!dataDir.empty()) options.dataDir = dataDir;
    // Applied after --data-dir, so --user-data wins when both are given. With neither, the
    // directory is left unset and a script gets a fresh one.
    if (useDefaultDir) options.dataDir = DefaultDataDir();
    options.quiet = quiet;
    options.remoteServerFile = MOMSIM_REMOTE_SETTINGS_FILE;
    momsim::ConfigureRunner(options);
#ifdef MOMSIM_HAVE_WINDOW
    if (!shotsDir.empty()) {
        std::string why;
        int w = 0, h = 0;
        // A bad size stops the run before any script starts, unlike missing drawing support below,
        // which only costs the pictures.
        if (!ParseSize(shotSize, w, h)) {
            std::cerr << "momsim: --shot-size wants WxH, for example 1280x720\n";
            return momsim::kExitMalformed;
        }
        // This changes the options, so it has to happen before a runner is made from them. On
        // failure `why` holds the reason for the message.
        if (!momsim::window::InstallShots(options, shotsDir, why, w, h))
            std::cerr << "momsim: no screenshots (" << why << "); the scripts run without them\n";
    }
#else
    if (!shotsDir.empty())
        std::cerr << "momsim: this build has no window part; `shot` does nothing\n";
#endif

    // The highest code wins and a failure does not stop the later scripts: codes 1, 3 and 0 give
    // 3.
    int worst = 0;
    for (const auto& f : files) {
        // A new runner per script keeps state in memory from leaking into the next one. With a
        // shared data directory the saved state does carry over, so the order of the files matters
        // then.
        momsim::ScenarioRunner runner(options, std::cout, std::cerr);
        int code = runner.RunFile(f);
        if (code > worst) worst = code;
    }
    std::cout.flush();
    return worst;
}
