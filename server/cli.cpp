/*
 * Runs the reward server's command line: either the server itself or, when the first argument is
 * "admin", one command on its database. Server mode gathers arguments, fills the gaps from the
 * settings file, checks addresses and paths, then binds, starts the optional console and serves
 * until a signal arrives. Admin mode checks the command before it opens the store, then prints a
 * table or makes one change. Both return an exit code: 0 for success, 2 for a malformed command
 * line, 1 when a file, the database or the server fails. Streams are passed in, so a caller can
 * supply its own.
 */
#include "server/cli.hpp"

#include <charconv>
#include <csignal>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <ostream>
#include <pthread.h>
#include <thread>

#include "platform/core/log.hpp"
#include "platform/core/settings.hpp"
#include "server/console.hpp"
#include "server/console_auth.hpp"
#include "server/console_store.hpp"
#include "server/reward_server.hpp"
#include "server/reward_store.hpp"
#include "server/log_text.hpp"

#include <termios.h>
#include <unistd.h>

#ifndef REWARD_SERVER_REPO_DIR
// Used when the build does not define the folder; the default paths are then relative to the
// working directory.
#define REWARD_SERVER_REPO_DIR "."
#endif

namespace reward_server {

using platform::cat;

namespace {

// Goes to the output stream for --help and to the error stream after a usage mistake. The defaults
// quoted here are written out a second time in runCli and certDir, so a change to one needs the
// same change in the other.
const char* const kUsage = R"(usage:
  reward-server [--listen HOST:PORT] [--data-dir DIR] [--database URL] [--tls-cert FILE --tls-key FILE]
                [--plain] [--settings FILE] [--country China|Foreign] [--threads N] [--io-threads N]
                [--request-deadline SECONDS] [--idle-timeout SECONDS] [--max-per-address N]
                [--max-connections N] [--allow-remote] [--console HOST:PORT]
  reward-server admin [--data-dir DIR] [--database URL] flag|block|unflag DEVICE_ID
  reward-server admin [--data-dir DIR] [--database URL] users|withdrawals|anomalies
  reward-server admin [--data-dir DIR] [--database URL] days DEVICE_ID
  reward-server admin [--data-dir DIR] [--database URL] paid|reject WITHDRAWAL_ID
  reward-server admin [--data-dir DIR] [--database URL] operator add|password NAME

Serves the reward SDK's calls (/time, /v2/user, /v2/config, /v2/cash, /v2/winning), also under
/china/... and /foreign/... for a country of their own; unprefixed calls get --country.

  --listen HOST:PORT   address to serve (default 127.0.0.1:8443; port 0 picks a free one and the
                       chosen address is printed). Only loopback addresses are accepted unless
                       --allow-remote is given: this is a development server.
  --allow-remote       allow a non-loopback --listen address.
  --data-dir DIR       database and reward configuration files (default <repo>/.local/reward-server;
                       created). The configuration lives in DIR/config/Foreign.json and China.json,
                       written from the built-in defaults on first start and re-read when edited.
  --database URL       where players and withdrawals are kept: sqlite:PATH, or a PostgreSQL URL
                       (postgresql://USER@HOST:PORT/DB, or postgresql:///DB?host=/socket/dir)
                       shared by several server processes. Default: sqlite:DIR/reward.sqlite.
                       Put the password in PGPASSWORD or ~/.pgpass rather than in the URL.
  --tls-cert, --tls-key  certificate and key for HTTPS (default server.crt and server.key in
                       <repo>/.local/tls, or in $ORCHARD_CERT_DIR; scripts/setup makes them).
  --plain              serve plain HTTP instead (development and load tests).
  --settings FILE      settings file with package_id, reward_release_key, reward_package_iv,
                       reward_country, reward_server_sample_ranking and
                       reward_server_dev_pictures (default <repo>/config/settings.json;
                       ORCHARD_<KEY> environment variables override it).
                       reward_server_sample_ranking true fills a short ranking list with
                       made-up winners; reward_server_dev_pictures true answers
                       /dev/social/<id>/picture with a made-up profile picture for the game's
                       social login stand-in. Both for development only, off unless set.
  --country C          country answered on unprefixed paths (default: the reward_country setting).
  --threads N          threads for the calls that use the database (default 16).
  --io-threads N       threads reading and writing connections (default: up to 4).
  --request-deadline S a request's headers and body must arrive within S seconds of its first
                       byte, or the connection is closed (default 10).
  --idle-timeout S     a kept-alive connection with no new request is closed after S seconds
                       (default 5).
  --max-per-address N  open connections one client address may hold (default 64; 0 for none,
                       when a balancer in front caps them and all connections come from it).
  --max-connections N  open connections in all (default 10000).
  --console HOST:PORT  serve the operator's console there (see below). The settings file turns it
                       on with reward_console true, at reward_console_listen (default
                       127.0.0.1:8444). It is served over HTTPS with the server's certificate
                       (plain HTTP with --plain, accepted on loopback addresses only).

Admin commands work on the same database as a running server; a flag takes effect at the
player's next call. flag answers that player with 403 (warning screen), block with 401, unflag
restores normal service. anomalies lists the syncs the fraud guard objected to (their devices were
flagged by it). days lists a player's days as the game counted them, from every sync kept.
paid and reject close an open withdrawal, after which the device may ask again.
Text the tables print is escaped: control and bidirectional characters show as \x.. or \u{....}.
operator add makes an account for the console, operator password changes one; the password is
read from the terminal (asked twice, not shown) or from one line of standard input, never from the
command line. Names are 1-64 letters, digits and . _ - @; passwords at least 10 characters.
)";

std::string repoPath(const char* relative) { return std::string(REWARD_SERVER_REPO_DIR) + "/" + relative; }

std::string defaultDataDir() { return repoPath(".local/reward-server"); }

std::string certDir() {
    // A variable that is set but empty counts as unset; otherwise the certificate path would
    // become "/server.crt".
    if (const char* dir = std::getenv("ORCHARD_CERT_DIR"); dir && *dir) return dir;
    return repoPath(".local/tls");
}

// Display width in characters, so UTF-8 names keep the columns straight enough.
std::size_t widthOf(const std::string& s) {
    std::size_t n = 0;
    // Counts the bytes that do not have the form 10xxxxxx, which in UTF-8 only continuation bytes
    // have. "é" is C3 A9: C3 counts, A9 does not, so its width is 1. A double-width character
    // still counts as one.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// Every cell is escaped here, so no stored text reaches the terminal as it is.
void printTable(std::ostream& out, const std::vector<std::string>& header, std::vector<std::vector<std::string>> rows,
                const std::vector<bool>& rightAligned) {
    // Escaping comes before measuring because an escaped cell can be longer than the stored text.
    // The rows are taken by value, so the caller's data is not touched unless it was moved in.
    for (auto& row : rows)
        for (auto& cell : row) cell = logSafe(cell);
    // One width for each header cell. A row may not have more cells than the header, and
    // rightAligned needs an entry for every column, since both are indexed without a check.
    std::vector<std::size_t> widths(header.size());
    for (std::size_t i = 0; i < header.size(); ++i) widths[i] = widthOf(header[i]);
    for (const auto& row : rows)
        for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], widthOf(row[i]));
    auto line = [&](const std::vector<std::string>& cells) {
        std::string text;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            // The widths are the largest seen, so this unsigned subtraction cannot go below zero.
            // It holds only for the header and rows measured above.
            std::string pad(widths[i] - widthOf(cells[i]), ' ');
            if (i) text += "  ";
            // A left-aligned last column gets no padding, so lines do not end in blanks.
            text += rightAligned[i] ? pad + cells[i] : (i + 1 < cells.size() ? cells[i] + pad : cells[i]);
        }
        out << text << "\n";
    };
    line(header);
    for (const auto& row : rows) line(row);
}

// Writes hundredths as a decimal amount. The sign is taken from the whole value, because the
// division loses it for small ones: -5 gives 0 and 5, printed as "-0.05", and 1234 gives "12.34".
std::string amount(std::int64_t hundredths) {
    std::string cents = std::to_string(std::abs(hundredths % 100));
    // One digit needs a leading zero, or 1205 would print as "12.5".
    if (cents.size() < 2) cents.insert(cents.begin(), '0');
    return cat(hundredths < 0 ? "-" : "", std::abs(hundredths / 100), ".", cents);
}

std::string dateTime(std::int64_t seconds) {
    // The edits below expect a text of at least 11 characters, with the separator between date and
    // time at index 10 and one closing character. "2024-01-02T03:04:05Z" becomes "2024-01-02
    // 03:04:05".
    std::string t = utcDateTime(seconds);
    t[10] = ' ';
    t.pop_back();
    return t;
}

// Whole seconds from the system clock, used to stamp the changes that admin commands write.
std::int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A mistyped SQLite path must not quietly start a second, empty database: its folder must exist.
// Empty when the database may be opened; else what is wrong.
std::string checkDatabase(const std::string& database, const std::string& dataDir) {
    // With an error code passed in, is_directory returns false on trouble instead of throwing, so
    // an unreadable path is reported as a missing folder.
    std::error_code ec;
    // No database named means the default file inside the data folder, so that folder is the one
    // that has to exist.
    if (database.empty()) {
        if (!std::filesystem::is_directory(dataDir, ec)) return cat("data folder ", dataDir, " does not exist");
        return {};
    }
    // A PostgreSQL URL has no local folder to look at; a bad one shows up when the store is
    // opened.
    if (database.rfind("postgresql://", 0) == 0 || database.rfind("postgres://", 0) == 0) return {};
    // The "sqlite:" prefix is optional and 7 characters long. "sqlite:/tmp/a/r.db" gives the path
    // /tmp/a/r.db and the folder /tmp/a.
    const std::string path = database.rfind("sqlite:", 0) == 0 ? database.substr(7) : database;
    const auto folder = std::filesystem::path(path).parent_path();
    // A bare file name has an empty parent path, meaning the working directory, and passes.
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec))
        return cat("database folder ", folder.string(), " does not exist");
    return {};
}

// The new password: asked twice without echo on a terminal, else one line of `in`.
bool readPassword(std::istream& in, std::ostream& err, std::string& password) {
    // Both tests are needed: the stream must really be std::cin, and standard input must be a
    // terminal. A pipe or a caller's own stream skips the terminal settings and the second
    // question.
    const bool terminal = &in == &std::cin && isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        // The settings are kept whole, so the restore below brings back exactly what the user had
        // and not merely echo switched on.
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // TCSAFLUSH also throws away input that was typed but not yet read, so keys pressed before
        // the prompt do not end up in the password.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        // Prompts go to the error stream, which keeps the output stream for results. Without the
        // flush the prompt might not appear before the read waits.
        err << "Password: " << std::flush;
    }
    bool ok = bool(std::getline(in, password));
    if (terminal) {
        std::string again;
        err << "\nAgain: " << std::flush;
        // If the first read failed, the second is skipped and ok stays false.
        ok = ok && std::getline(in, again);
        // Must come before every return below, or the user's shell would be left without echo.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        err << "\n";
        if (ok && again != password) {
            err << "reward-server admin: the two passwords differ\n";
            return false;
        }
    }
    // A line piped from a file with CRLF endings keeps its '\r' after getline. Left in, it would
    // become part of the password.
    if (!password.empty() && password.back() == '\r') password.pop_back();
    // Only a failed read ends up here. An empty line counts as read and is returned as an empty
    // password, which operatorCommand then turns down by its length.
    if (!ok) err << "reward-server admin: no password given\n";
    return ok;
}

// Adds an operator or changes a password. It relies on admin having checked that there are three
// words and that the second is "add" or "password".
int operatorCommand(const std::vector<std::string>& words, RewardStore& rewards, const std::string& url,
                    std::istream& in, std::ostream& out, std::ostream& err) {
    (void)rewards; // opened first: the console's tables sit beside the store's
    const std::string& name = words[2];
    // Comes before the password prompt, so a bad name costs the user no typing. The later messages
    // print the name without logSafe, so this check has to stay ahead of them.
    if (!console::validOperatorName(name)) {
        err << "reward-server admin: an operator's name is 1-64 letters, digits and . _ - @\n";
        return 2;
    }
    auto store = ConsoleStore::open(url);
    if (!store) {
        err << "reward-server admin: the console's tables cannot be opened\n";
        return 1;
    }
    std::string password;
    if (!readPassword(in, err, password)) return 1;
    // Also stops the empty password that readPassword lets through.
    if (password.size() < 10) {
        err << "reward-server admin: a password needs at least 10 characters\n";
        return 2;
    }
    const std::string hash = console::hashPassword(password);
    // An empty hash is how hashPassword's failure shows here; it must not reach the store.
    if (hash.empty()) {
        err << "reward-server admin: the password could not be hashed\n";
        return 1;
    }
    if (words[1] == "add") {
        // Each listed result returns, so the password change below is reached only for the other
        // command.
        switch (store->addOperator(name, hash, nowSeconds())) {
        case AddOperator::Added: out << "operator " << name << ": added\n"; return 0;
        case AddOperator::Exists: err << "reward-server admin: operator " << name << " already exists\n"; return 1;
        case AddOperator::Failed: err << "reward-server admin: the operator could not be stored\n"; return 1;
        }
    }
    // A false result is reported as an unknown name: this command changes an account and does not
    // create one.
    if (!store->setPassword(name, hash)) {
        err << "reward-server admin: there is no operator " << name << "\n";
        return 1;
    }
    out << "operator " << name << ": password changed\n";
    return 0;
}

// Runs one admin command. Options and command words may come in any order, because options are
// taken out first and the remaining words are judged by their number and position.
int admin(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
    std::string dataDir = defaultDataDir();
    std::string database;
    std::vector<std::string> words;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // An option in last place has no value to take, so it falls through to the "--" test and
        // is reported as unknown.
        if (args[i] == "--data-dir" && i + 1 < args.size()) dataDir = args[++i];
        else if (args[i] == "--database" && i + 1 < args.size()) database = args[++i];
        else if (args[i] == "--help" || args[i] == "-h") {
            out << kUsage;
            return 0;
        } else if (args[i].rfind("--", 0) == 0) {
            err << "reward-server admin: unknown option " << logSafe(args[i]) << "\n" << kUsage;
            return 2;
        } else words.push_back(args[i]);
    }
    if (words.empty()) {
        err << "reward-server admin: say what to do\n" << kUsage;
        return 2;
    }
    // The command is sorted into a group first, and the group decides how many words it needs. A
    // new command has to join a group here as well as get its own branch below.
    const std::string& what = words[0];
    const bool takesDevice = what == "flag" || what == "block" || what == "unflag" || what == "days";
    const bool closes = what == "paid" || what == "reject";
    const bool lists = what == "users" || what == "withdrawals" || what == "anomalies";
    const bool operators = what == "operator" && words.size() == 3 && (words[1] == "add" || words[1] == "password");
    // The word count must match exactly: "flag" alone and "users extra" are both refused before
    // the database is touched.
    if (!((takesDevice || closes) && words.size() == 2) && !(lists && words.size() == 1) && !operators) {
        err << "reward-server admin: unknown command\n" << kUsage;
        return 2;
    }
    // Nothing is created here: a missing folder ends the command, so a mistyped path is noticed.
    if (auto problem = checkDatabase(database, dataDir); !problem.empty()) {
        err << "reward-server admin: " << logSafe(problem) << "\n";
        return 1;
    }
    // The same default file name as in runCli, so both modes meet at one database when they are
    // given the same folder.
    const std::string url = database.empty() ? (std::filesystem::path(dataDir) / "reward.sqlite").string() : database;
    auto store = RewardStore::open(url);
    if (!store) {
        err << "reward-server admin: the database " << logSafe(RewardStore::describe(url)) << " cannot be opened\n";
        return 1;
    }
    // Handled first, since it needs the input stream and the console's tables as well as the
    // reward store.
    if (operators) return operatorCommand(words, *store, url, in, out, err);
    if (takesDevice) {
        const std::string& device = words[1];
        // An id must have 1 to 128 bytes. Its content is not judged, which is why it goes through
        // logSafe when printed.
        if (device.empty() || device.size() > 128) {
            err << "reward-server admin: that is not a device id\n";
            return 2;
        }
        if (what == "days") {
            std::vector<std::vector<std::string>> rows;
            for (const auto& d : store->daily(device)) {
                const DailyRecord& r = d.record;
                // A day number of zero or less prints as "-". The cells here must keep the order
                // of the header and the alignment list below; nothing checks that they agree.
                rows.push_back({d.date, d.dayNumber > 0 ? std::to_string(d.dayNumber) : "-", std::to_string(d.syncs),
                                amount(r.money), std::to_string(r.reward_count), std::to_string(r.video_count),
                                std::to_string(r.interstitial_count), std::to_string(r.duration),
                                std::to_string(r.client_request_times), std::to_string(r.client_response_duration)});
            }
            // Taken before the rows are moved into printTable, after which their size can no
            // longer be relied on. The other tables do the same.
            const std::size_t count = rows.size();
            printTable(out,
                       {"LAST_SYNC_UTC", "DAY", "SYNCS", "EARNED", "CARDS", "VIDEOS", "INTERSTITIALS", "MINUTES",
                        "REQUESTS", "RESPONSE_MS"},
                       std::move(rows), {false, true, true, true, true, true, true, true, true, true});
            out << count << (count == 1 ? " day\n" : " days\n");
            return 0;
        }
        // With "days" already handled, only three commands are left, so the last case can only be
        // "unflag".
        UserStatus status = what == "flag" ? UserStatus::Flagged : what == "block" ? UserStatus::Blocked : UserStatus::Normal;
        if (!store->setStatus(device, status, nowSeconds())) {
            err << "reward-server admin: the flag could not be written\n";
            return 1;
        }
        out << logSafe(device) << ": " << statusName(status) << "\n";
        return 0;
    }
    if (closes) {
        const std::string& idText = words[1];
        std::int64_t id = 0;
        // from_chars takes no leading blanks or plus sign and reports overflow through ec.
        auto [end, ec] = std::from_chars(idText.data(), idText.data() + idText.size(), id);
        // The whole word has to be used up: "12x" parses as 12 but stops at the x and is refused.
        // "-3" parses in full and is turned away by the id test.
        if (ec != std::errc() || end != idText.data() + idText.size() || id <= 0) {
            err << "reward-server admin: that is not a withdrawal id\n";
            return 2;
        }
        const WithdrawalState state = what == "paid" ? WithdrawalState::Paid : WithdrawalState::Rejected;
        // A false result is reported as no open withdrawal, so closing the same one twice does not
        // print success twice.
        if (!store->closeWithdrawal(id, state, nowSeconds())) {
            err << "reward-server admin: there is no open withdrawal " << id << "\n";
            return 1;
        }
        out << "withdrawal " << id << ": " << stateName(state) << "\n";
        return 0;
    }
    if (what == "users") {
        std::vector<std::vector<std::string>> rows;
        for (const auto& u : store->users()) {
            // Optional texts that are empty print as "-", so a gap in the table cannot be mistaken
            // for a shifted column.
            rows.push_back({u.deviceId, statusName(u.status), u.country.empty() ? "-" : u.country, amount(u.money),
                            std::to_string(u.reward_count), std::to_string(u.video_count),
                            std::to_string(u.interstitial_count), std::to_string(u.duration), std::to_string(u.day_count),
                            std::to_string(u.syncs), u.invite.empty() ? "-" : u.invite,
                            u.version.empty() ? "-" : u.version, dateTime(u.lastSeen)});
        }
        const std::size_t count = rows.size();
        printTable(out,
                   {"DEVICE_ID", "STATUS", "COUNTRY", "BALANCE", "CARDS", "VIDEOS", "INTERSTITIALS", "MINUTES", "DAYS",
                    "SYNCS", "INVITE", "VERSION", "LAST_SEEN_UTC"},
                   std::move(rows), {false, false, false, true, true, true, true, true, true, true, false, false, false});
        out << count << (count == 1 ? " player\n" : " players\n");
        return 0;
    }
    if (what == "anomalies") {
        std::vector<std::vector<std::string>> rows;
        for (const auto& a : store->anomalies()) {
            // The three amounts stand side by side, so the reader can compare the balance before,
            // the one reported and the one allowed.
            rows.push_back({std::to_string(a.id), dateTime(a.at), a.deviceId, a.kind, amount(a.previousMoney),
                            amount(a.reportedMoney), amount(a.allowedMoney), std::to_string(a.elapsedSeconds)});
        }
        const std::size_t count = rows.size();
        printTable(out, {"ID", "AT_UTC", "DEVICE_ID", "KIND", "BEFORE", "REPORTED", "ALLOWED", "AFTER_SECONDS"},
                   std::move(rows), {true, false, false, false, true, true, true, true});
        out << count << (count == 1 ? " anomaly\n" : " anomalies\n");
        return 0;
    }
    // The group check above leaves only "withdrawals" at this point, so it needs no test. A new
    // listing must return before this line.
    std::vector<std::vector<std::string>> rows;
    for (const auto& w : store->withdrawals()) {
        rows.push_back({std::to_string(w.id), dateTime(w.at), w.deviceId, w.country, amount(w.amount), stateName(w.state),
                        w.payAccount, w.email.empty() ? "-" : w.email});
    }
    const std::size_t count = rows.size();
    printTable(out, {"ID", "REQUESTED_UTC", "DEVICE_ID", "COUNTRY", "AMOUNT", "STATE", "PAY_ACCOUNT", "EMAIL"},
               std::move(rows), {true, false, false, false, true, false, false, false});
    out << count << (count == 1 ? " withdrawal\n" : " withdrawals\n");
    return 0;
}

} // namespace

// Judges the text alone and looks up no names, so a host name other than "localhost" is refused
// even if it resolves to this machine.
bool isLoopbackHost(const std::string& host) {
    if (host == "localhost" || host == "::1") return true;
    // 127.0.0.0/8 written as four decimal parts.
    int parts[4];
    char tail = 0;
    if (std::sscanf(host.c_str(), "%d.%d.%d.%d%c", &parts[0], &parts[1], &parts[2], &parts[3], &tail) != 4) return false;
    // %d also reads signed and large numbers, so each part still needs its range check:
    // "127.-1.0.0" gets this far and fails here.
    for (int p : parts)
        if (p < 0 || p > 255) return false;
    return parts[0] == 127;
}

// Splits HOST:PORT, with an IPv6 host in brackets. On false the outputs may already have been
// changed, so the caller must not use them. Port 0 is accepted.
bool parseListen(const std::string& text, std::string& host, int& port) {
    std::string portText;
    if (!text.empty() && text[0] == '[') {
        auto close = text.find(']');
        // A colon must follow the bracket directly. In "[::1]:8443" the bracket closes at index 4,
        // so the host is "::1" and the port text starts at index 6.
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') return false;
        host = text.substr(1, close - 1);
        portText = text.substr(close + 2);
    } else {
        auto colon = text.rfind(':');
        // Without brackets exactly one colon is allowed. "::1:8443" is refused, since it does not
        // show where the host ends.
        if (colon == std::string::npos || text.find(':') != colon) return false;
        host = text.substr(0, colon);
        portText = text.substr(colon + 1);
    }
    // At most five digits, which also keeps std::stoi below within the range of int.
    if (host.empty() || portText.empty() || portText.size() > 5) return false;
    for (char c : portText)
        if (c < '0' || c > '9') return false;
    port = std::stoi(portText);
    // Five digits can still be too large: 70000 is stored in port but refused here.
    return port <= 65535;
}

int runCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Passing std::cin itself matters: readPassword compares addresses to decide whether it may
    // switch off the terminal's echo.
    return runCli(args, std::cin, out, err);
}

int runCli(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
    // Only the first argument can select admin mode. It is dropped from the list, so admin sees
    // just its own options and words.
    if (!args.empty() && args[0] == "admin") return admin({args.begin() + 1, args.end()}, in, out, err);

    ServerOptions options;
    options.dataDir = defaultDataDir();
    // The values set before the loop are the defaults; an argument replaces them, and if it is
    // given twice the last one counts.
    std::string listen = "127.0.0.1:8443";
    std::string settingsFile = repoPath("config/settings.json");
    std::string country, cert, key;
    bool allowRemote = false;
    std::string consoleListen;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Bound before value() moves i on, so it still names the option and not its value when the
        // error message is printed.
        const std::string& a = args[i];
        // Takes the next argument whatever it looks like. "--listen --plain" makes "--plain" the
        // address, which parseListen then refuses.
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size()) return false;
            into = args[++i];
            return true;
        };
        // A whole decimal number in [min, max].
        auto number = [&](int min, int max, int& into) {
            std::string text;
            // Nine digits always fit in an int, so std::stoi cannot throw. The target is written
            // only when the number is accepted.
            if (!value(text) || text.empty() || text.size() > 9 ||
                text.find_first_not_of("0123456789") != std::string::npos)
                return false;
            const int n = std::stoi(text);
            if (n < min || n > max) return false;
            into = n;
            return true;
        };
        bool ok = true;
        // Ends the run as soon as it is met; arguments after it are not looked at.
        if (a == "--help" || a == "-h") {
            out << kUsage;
            return 0;
        } else if (a == "--listen") ok = value(listen);
        else if (a == "--data-dir") {
            std::string dir;
            ok = value(dir);
            options.dataDir = dir;
        } else if (a == "--database") ok = value(options.database) && !options.database.empty();
        else if (a == "--tls-cert") ok = value(cert);
        else if (a == "--tls-key") ok = value(key);
        else if (a == "--plain") options.tls = false;
        else if (a == "--settings") ok = value(settingsFile);
        else if (a == "--country") ok = value(country);
        else if (a == "--allow-remote") allowRemote = true;
        else if (a == "--console") ok = value(consoleListen);
        else if (a == "--threads") ok = number(1, 4096, options.threads);
        else if (a == "--io-threads") ok = number(1, 256, options.ioThreads);
        else if (a == "--request-deadline" || a == "--idle-timeout") {
            int seconds = 0;
            // Both times are whole seconds from 1 to 3600, so zero cannot be used to switch a
            // limit off.
            ok = number(1, 3600, seconds);
            (a == "--idle-timeout" ? options.idleTimeout : options.requestDeadline) = std::chrono::seconds(seconds);
        } else if (a == "--max-per-address") ok = number(0, 1000000, options.maxConnectionsPerAddress);
        else if (a == "--max-connections") ok = number(1, 1000000, options.maxConnections);
        else {
            err << "reward-server: unknown argument " << a << "\n" << kUsage;
            return 2;
        }
        if (!ok) {
            err << "reward-server: " << a << " needs a valid value\n";
            return 2;
        }
    }
    // The checks on the finished values wait until the loop is over, so the order of the arguments
    // does not matter: --allow-remote may follow --listen.
    if (!parseListen(listen, options.host, options.port)) {
        err << "reward-server: --listen wants HOST:PORT, not " << listen << "\n";
        return 2;
    }
    if (!isLoopbackHost(options.host) && !allowRemote) {
        err << "reward-server: " << options.host
            << " is not a loopback address; this development server only listens there unless --allow-remote is given\n";
        return 2;
    }
    // True when exactly one of the two was given. Mixing a given certificate with the default key
    // would pair files that need not belong together.
    if (cert.empty() != key.empty()) {
        err << "reward-server: --tls-cert and --tls-key go together\n";
        return 2;
    }
    // Filled in with --plain too; whether they are used depends on options.tls.
    options.certFile = cert.empty() ? certDir() + "/server.crt" : cert;
    options.keyFile = key.empty() ? certDir() + "/server.key" : key;

    platform::Settings settings;
    // The default file is held to the same rule as a named one: the server does not start without
    // readable settings.
    if (!settings.loadFile(settingsFile)) {
        err << "reward-server: settings file " << settingsFile << " cannot be used\n";
        return 1;
    }
    options.packageId = settings.text("package_id");
    options.releaseKey = settings.text("reward_release_key");
    options.packageIvHex = settings.text("reward_package_iv");
    options.sampleRankingRows = settings.flag("reward_server_sample_ranking", false);
    options.devPictures = settings.flag("reward_server_dev_pictures", false);
    // checkDatabase runs even when no database was named, but its answer is then ignored, so the
    // "." is only a filler. The data folder need not exist yet in server mode, unlike in admin
    // mode.
    if (auto problem = checkDatabase(options.database, "."); !options.database.empty() && !problem.empty()) {
        err << "reward-server: " << logSafe(problem) << "\n";
        return 1;
    }
    // An address on the command line wins and turns the console on by itself; the settings are
    // asked only without one. From here on an empty consoleListen means no console.
    if (consoleListen.empty() && settings.flag("reward_console", false))
        consoleListen = settings.text("reward_console_listen", "127.0.0.1:8444");
    ConsoleOptions consoleOptions;
    if (!consoleListen.empty()) {
        if (!parseListen(consoleListen, consoleOptions.host, consoleOptions.port)) {
            err << "reward-server: the console's address wants HOST:PORT, not " << logSafe(consoleListen) << "\n";
            return 2;
        }
        // The console follows the main server in TLS or plain HTTP and uses the same certificate
        // and key.
        consoleOptions.tls = options.tls;
        consoleOptions.certFile = options.certFile;
        consoleOptions.keyFile = options.keyFile;
        // An empty answer means the address is accepted. --allow-remote is not passed on, so it
        // does not loosen the console's own rule.
        if (auto problem = consoleAddressProblem(consoleOptions.host, consoleOptions.tls); !problem.empty()) {
            err << "reward-server: " << problem << "\n";
            return 2;
        }
    }
    // The command line comes first, then the setting, then Foreign. The check below covers all
    // three sources.
    if (country.empty()) country = settings.text("reward_country", "Foreign");
    if (!parseCountry(country, options.defaultCountry)) {
        err << "reward-server: the country must be China or Foreign, not " << country << "\n";
        return 2;
    }

    // Signals are taken by one waiting thread, so no handler runs inside the library's threads.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // New threads inherit the mask of the thread that makes them, so this must come before the
    // server, the console and the waiter exist. sigwait also needs the signals blocked; otherwise
    // their default action would end the process.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the client has closed then returns an error instead of ending the
    // whole process.
    std::signal(SIGPIPE, SIG_IGN);

    RewardServer server(options);
    // Binding is a step of its own before serving, so the address printed below is the real one
    // even when port 0 was asked for.
    if (!server.bind()) {
        err << "reward-server: cannot start (see the log above)\n";
        return 1;
    }
    // std::endl flushes, so a script reading the output through a pipe gets the address while the
    // server is still running.
    out << "reward-server: listening on " << server.baseUrl() << " (" << countryName(options.defaultCountry)
        << " by default, data in " << options.dataDir.string() << ", database "
        << (options.database.empty() ? (options.dataDir / "reward.sqlite").string() : RewardStore::describe(options.database))
        << ")" << std::endl;

    // Declared after the server and so destroyed before it, which matters because the console is
    // given the server's store.
    std::unique_ptr<Console> console;
    if (!consoleListen.empty()) {
        // The console opens its own tables in the same database the server uses, including the
        // default file when none was named.
        const std::string url =
            options.database.empty() ? (options.dataDir / "reward.sqlite").string() : options.database;
        auto consoleStore = ConsoleStore::open(url);
        if (consoleStore) console = std::make_unique<Console>(consoleOptions, server.store(), std::move(consoleStore));
        // The console is null when its tables could not be opened, and this test covers that as
        // well as a failed start. The return comes before the waiter thread exists, so there is
        // nothing to join.
        if (!console || !console->start()) {
            err << "reward-server: the console cannot start (see the log above)\n";
            return 1;
        }
        out << "reward-server: operator console on " << console->baseUrl() << std::endl;
    }

    // Waits for SIGINT or SIGTERM and then tells the server to stop. It uses locals of this
    // function by reference, so it must be joined before the function returns.
    std::thread waiter([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.stop();
    });
    // Blocks this thread until the server ends, either through the waiter or on its own.
    const bool served = server.serve();
    if (console) console->stop();
    // If serve() ended without a signal, the waiter is still in sigwait, and this wakes it so that
    // join can return. It then calls server.stop() after serve() has already returned. If the
    // waiter had its signal before, this one stays blocked and has no effect. It must come before
    // the join, after which the thread handle is no longer valid.
    pthread_kill(waiter.native_handle(), SIGTERM);
    // Destroying a std::thread that was not joined ends the process through std::terminate.
    waiter.join();
    out << "reward-server: stopped" << std::endl;
    // A stop by signal counts as success as long as serve() reported true.
    return served ? 0 : 1;
}

} // namespace reward_server
