#pragma once
// Command line of orchard-run.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orchard {

struct CliOptions {
    bool headless = false;
    bool help = false;
    std::string dataDir;        // empty: the XDG data directory
    std::uint64_t seed = 0;     // 0: from the system
    std::optional<std::uint64_t> frames;
    bool validateAssets = false;  // check the shipped data and exit
    std::optional<std::string> script; // scenario file; "-" is standard input
    bool autoplay = false;        // the bot plays (headless)
    bool monkey = false;          // a random player plays (headless), for soak runs
    std::optional<std::uint64_t> levels; // with --autoplay or --monkey: play this many levels, then stop
    bool stats = false;           // print frame times and peak memory at exit
    bool verbose = false;         // echo the whole log on the terminal, not just its problems
};

struct CliResult {
    CliOptions options;
    std::string error; // non-empty when the arguments are unusable
};

CliResult parseCli(const std::vector<std::string>& args);
std::string usage();
// $XDG_DATA_HOME/orchard-run, else ~/.local/share/orchard-run, else ./orchard-run-data.
std::string defaultDataDir();

} // namespace orchard
