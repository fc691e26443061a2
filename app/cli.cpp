/*
 * Turns the argument list into CliOptions and supplies the help text and the default data
 * directory. parseCli() walks the arguments once, left to right, and stops at the first one it
 * cannot use. Combinations of flags are judged after the walk, so their order on the command line
 * does not matter. Nothing is printed here: a problem comes back as text in CliResult::error,
 * which main() shows with the usage before it exits with 2.
 */
#include "app/cli.hpp"

#include <charconv>
#include <cstdlib>

namespace orchard {
namespace {

// Accepts only decimal digits that fit in 64 bits. from_chars skips no spaces and takes no sign
// for an unsigned type, and the end test refuses leftovers: "12" passes, "-1" and "12x" fail. For
// "12x" `out` already holds 12, so use it only when this returns true.
bool parseUnsigned(const std::string& text, std::uint64_t& out) {
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

} // namespace

// On an error the options read so far stay in the result, so check `error` first. When a flag with
// a value is repeated, the last one wins.
CliResult parseCli(const std::vector<std::string>& args) {
    CliResult r;
    auto& o = r.options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves `i` on to the value, so the loop does not read it again as a flag. Whatever comes
        // next is taken as the value, even if it starts with dashes. On null the error is already
        // set and the caller only has to return.
        auto value = [&](const char* flag) -> const std::string* {
            if (i + 1 >= args.size()) {
                r.error = std::string(flag) + " needs a value";
                return nullptr;
            }
            return &args[++i];
        };
        if (a == "--help" || a == "-h") {
            // Parsing goes on, so "--help --bogus" still ends in an error, which main() tests
            // before it looks at `help`.
            o.help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--data-dir") {
            const std::string* v = value("--data-dir");
            if (!v) return r;
            // An empty dataDir is how the options say that none was given, so accepting one here
            // would quietly select the default directory.
            if (v->empty()) {
                r.error = "--data-dir needs a directory";
                return r;
            }
            o.dataDir = *v;
        } else if (a == "--seed") {
            const std::string* v = value("--seed");
            if (!v) return r;
            // An explicit 0 cannot be told from no seed at all, as 0 is also the default.
            if (!parseUnsigned(*v, o.seed)) {
                r.error = "--seed needs a non-negative whole number, not '" + *v + "'";
                return r;
            }
        } else if (a == "--frames") {
            const std::string* v = value("--frames");
            if (!v) return r;
            // Zero is allowed and differs from leaving the flag out: main's plain loop then runs
            // no frame, instead of 600 headless or no limit in a window.
            std::uint64_t n = 0;
            if (!parseUnsigned(*v, n)) {
                r.error = "--frames needs a non-negative whole number, not '" + *v + "'";
                return r;
            }
            o.frames = n;
        } else if (a == "--validate-assets") {
            o.validateAssets = true;
        } else if (a == "--script") {
            const std::string* v = value("--script");
            if (!v) return r;
            if (v->empty()) {
                r.error = "--script needs a file (or - for standard input)";
                return r;
            }
            o.script = *v;
        } else if (a == "--stats") {
            o.stats = true;
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--monkey") {
            o.monkey = true;
        } else if (a == "--levels") {
            const std::string* v = value("--levels");
            if (!v) return r;
            std::uint64_t n = 0;
            // With zero refused here, a `levels` that is present is at least 1.
            if (!parseUnsigned(*v, n) || n == 0) {
                r.error = "--levels needs a positive whole number, not '" + *v + "'";
                return r;
            }
            o.levels = n;
        } else {
            r.error = "unknown option '" + a + "'";
            return r;
        }
    }
    // Tests on `levels` and `script` ask whether the option was given, not what it holds. Only the
    // first conflict is reported: "--monkey --autoplay" without --headless complains about the
    // combination, not about the missing flag.
    if (o.levels && !o.autoplay && !o.monkey) r.error = "--levels goes with --autoplay or --monkey";
    else if (o.monkey && (o.autoplay || o.script)) r.error = "--monkey cannot be combined with --autoplay or --script";
    else if (o.monkey && !o.headless) r.error = "--monkey plays headless: add --headless";
    else if (o.script && o.autoplay && o.levels) r.error = "--script and --autoplay --levels cannot be combined";
    return r;
}

// The default directory is worked out while the text is built, so the help shows the path this
// environment would give.
std::string usage() {
    return "usage: orchard-run [options]\n"
           "  --headless         run without a window (stepped clock, no devices); without it the game\n"
           "                     opens its window, or runs headless with the bot when there is no display\n"
           "  --data-dir DIR     where progress, logs and analytics live (default: " +
           defaultDataDir() +
           ")\n"
           "  --seed N           seed the random draws (default: from the system)\n"
           "  --frames N         stop after N frames\n"
           "  --validate-assets  check the game data, print every problem, exit non-zero on any\n"
           "  --script FILE      run a scenario (one command a line; FILE - reads standard input)\n"
           "  --autoplay         let the bot play\n"
           "  --stats            at exit, print frame times (median, 95th percentile, maximum) and peak memory\n"
           "  --levels N         with --autoplay: play N levels, print a summary line for each, stop;\n"
           "                     with --monkey: stop after N runs have ended and come back to the start\n"
           "  --monkey           with --headless: a random player taps, drags, presses back, pauses, fails\n"
           "                     ads and types (see --seed to replay a run); prints the seed at the start\n"
           "                     and a summary at the end, and exits non-zero when the game gets stuck\n"
           "                     or its log reports a fault\n"
           "  --verbose          echo every line of the log here (by default only problems; the log file\n"
           "                     in the data directory always has every line)\n"
           "  --help             show this text\n";
}

// Empty variables are skipped like unset ones; otherwise an empty HOME would give
// "/.local/share/orchard-run" at the root of the file system. XDG_DATA_HOME=/data gives
// /data/orchard-run. The last resort is relative to the current directory.
std::string defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/orchard-run";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/orchard-run";
    return "orchard-run-data";
}

} // namespace orchard
