/*
 * Answers the game's calls for the server time, the reward configuration, balance syncs, cash-outs
 * and the ranking list. The transport hands a request to Impl::dispatch(), which picks the country
 * and the call; the call checks the headers, opens the encrypted body if it has one, asks the
 * store or the gift card files, and seals its answer. open() prepares the key, the store and the
 * configuration and must succeed before a request is answered; bind(), serve() and start() see to
 * that themselves. Requests run on several threads and share the store, the configuration and a
 * cached ranking per country, which a counter of stored withdrawals marks as outdated.
 */
#include "server/reward_server.hpp"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <limits>
#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/core/log.hpp"
#include "platform/core/text_format.hpp"
#include "platform/crypto/crypto.hpp"
#include "platform/crypto/package_cipher.hpp"
#include "server/dev_pictures.hpp"
#include "server/http_server.hpp"
#include "server/http_types.hpp"
#include "server/log_text.hpp"
#include "server/reward_store.hpp"
#include "server/text_rules.hpp"

namespace reward_server {

using platform::cat;
using platform::Log;
namespace package = platform::crypto::package;
using Json = nlohmann::ordered_json;

namespace {

// These go out twice in the sealed answers to syncs and cash-outs: as the HTTP status and as
// "code" inside the encrypted JSON.
constexpr int kHttpOk = 200;
constexpr int kHttpBadRequest = 400;
constexpr int kHttpBlocked = 401;
constexpr int kHttpFlagged = 403;
constexpr int kHttpAnotherOpen = 409;
constexpr int kHttpNotEligible = 422;
constexpr int kHttpServerError = 500;

// In hundredths: the most a balance can be (the game caps it there) and the least a cash-out
// card lets a player ask for. At home the cap stays below the minimum: the game never offers a
// domestic cash-out.
struct BalanceLimits {
    std::int64_t cap, minimum;
};
// The two numbers serve different calls: rulesFor() passes the cap to the judging of syncs, cash()
// passes the minimum to the store. For China that is 29.99 against 30.00, elsewhere 100.00 for
// both, so raising one without the other changes who can cash out.
BalanceLimits limitsOf(Country country) {
    return country == Country::China ? BalanceLimits{2999, 3000} : BalanceLimits{10000, 10000};
}

// How far back the ranking list looks, how long it lasts and how full it should look.
constexpr std::int64_t kRankingWindowSeconds = 30 * 24 * 3600;
// Passed to the store as its row limit, so the list holds at most this many real withdrawals.
constexpr std::size_t kRankingLongest = 20;
// Samples are added only up to this length: with 7 real rows 3 samples join, with 10 or more none.
constexpr std::size_t kRankingShortest = 10;
// The age at which a cached list is rebuilt even without a new withdrawal here. It bounds how long
// a withdrawal stored or closed by another process stays unseen.
constexpr std::int64_t kRankingCacheSeconds = 30;

// This and the two limits below count bytes, not characters.
constexpr std::size_t kLongestDeviceId = 128;
constexpr std::size_t kLongestVersion = 64;
constexpr std::size_t kLongestFormText = 254;

std::int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// gmtime_r writes into the caller's own struct. Plain gmtime shares one buffer, which requests on
// different threads would overwrite for each other.
std::tm utcParts(std::int64_t seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&t, &parts);
    return parts;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// Allows ASCII from '!' to '~', so spaces, control characters and UTF-8 letters fail. An empty
// text passes, which checkHeaders() relies on for a sync without a device id.
bool printable(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

// A whole number in 0..max from a JSON member, with the member's name in the complaint.
bool readCount(const Json& doc, const char* name, std::int64_t max, std::int64_t& out, std::string& problem) {
    auto it = doc.find(name);
    if (it == doc.end()) {
        problem = cat("'", name, "' is missing");
        return false;
    }
    // The JSON library keeps non-negative whole numbers as unsigned, so this branch takes the
    // normal case. Comparing before the conversion matters: 9223372036854775808 does not fit a
    // signed 64-bit number and would turn negative.
    if (it->is_number_unsigned()) {
        if (it->get<std::uint64_t>() > std::uint64_t(max)) {
            problem = cat("'", name, "' is out of range");
            return false;
        }
        out = std::int64_t(it->get<std::uint64_t>());
        return true;
    }
    // A number written with a fraction or exponent, such as 5.0, is a floating-point value to the
    // library and is refused here even though its value is whole.
    if (!it->is_number_integer()) {
        problem = cat("'", name, "' is not a whole number");
        return false;
    }
    // Parsed negative numbers arrive here and fail the range check. The output has been written by
    // then, so a caller must drop it when the result is false.
    out = it->get<std::int64_t>();
    if (out < 0 || out > max) {
        problem = cat("'", name, "' is out of range");
        return false;
    }
    return true;
}

// A player's name on the public list: the first two characters of the account's name part, the
// rest hidden. Counts UTF-8 characters so a name is never cut inside one.
std::string maskedName(const std::string& account) {
    std::string_view local = account;
    if (auto at = local.find('@'); at != std::string_view::npos) local = local.substr(0, at);
    std::size_t end = 0;
    int shown = 0;
    // The length is in bytes. A name part of "maria" has 5 and shows as "ma***"; "anna" has 4 and
    // shows as "a***", so a short name does not give half of itself away.
    const int wanted = local.size() > 4 ? 2 : 1;
    while (end < local.size() && shown < wanted) {
        // Steps over the first byte of a character; the loop that follows then takes its
        // continuation bytes, the ones of the form 10xxxxxx.
        ++end;
        while (end < local.size() && (static_cast<unsigned char>(local[end]) & 0xC0) == 0x80) ++end;
        ++shown;
    }
    return std::string(local.substr(0, end)) + "***";
}

// An example row for the ranking. Its date is kept as an age in days, so the samples stay recent
// however old the built-in file is.
struct SeedEntry {
    std::string name;
    std::int64_t amount = 0;
    std::int64_t daysAgo = 0;
    std::string hour;
};

// One finished answer per country, already encrypted. The mutex guards the other three members.
struct RankingCache {
    std::mutex mutex;
    std::string sealed;
    // Starts at the largest value while the counter starts at 0, so the first request finds a
    // mismatch and builds the list.
    std::uint64_t generation = ~std::uint64_t(0);
    std::int64_t madeAt = 0;
};

} // namespace

std::string utcDate(std::int64_t seconds) { return platform::isoDateText(platform::utcDateOf(seconds)); }

// For example, 0 gives 1970-01-01T00:00:00Z. The additions are needed because std::tm counts years
// from 1900 and months from 0.
std::string utcDateTime(std::int64_t seconds) {
    char text[64];
    std::tm p = utcParts(seconds);
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", p.tm_year + 1900, p.tm_mon + 1, p.tm_mday,
                  p.tm_hour, p.tm_min, p.tm_sec);
    return text;
}

// Holds the key, the caches and the calls themselves. One object serves all the request threads,
// so whatever changes after open() needs its own lock or atomic, as the rankings and the counter
// have.
struct RewardServer::Impl {
    // The calls reach the options, the store and the configuration through this at the time of a
    // request, so Impl can be built before open() has made them.
    RewardServer& owner;
    // Written in open() before requests are served and only read afterwards, which is why neither
    // this nor the vector below has a lock.
    std::string key;
    package::Vector iv{};
    // Indexed by the number of the Country value, as is rankings; a third country would need
    // longer arrays as well as its own prefix in dispatch().
    std::vector<SeedEntry> seeds[2];
    RankingCache rankings[2];
    // Goes up by one for each withdrawal this process stores. winning() compares it with the value
    // its cached list was built under.
    std::atomic<std::uint64_t> withdrawalGeneration{0};

    explicit Impl(RewardServer& o) : owner(o) {}

    std::string seal(std::string_view plain) const { return package::sealBody(plain, key, iv); }

    void loadSeeds() {
        // Parsing without exceptions gives a discarded value for broken text. That is not an
        // object, so both lists end up empty and the server still starts.
        Json doc = Json::parse(builtInDefault("ranking_seed.json"), nullptr, false);
        for (Country c : {Country::China, Country::Foreign}) {
            auto& out = seeds[int(c)];
            out.clear();
            if (!doc.is_object() || !doc.contains(countryName(c)) || !doc[countryName(c)].is_array()) continue;
            for (const auto& e : doc[countryName(c)]) {
                if (!e.is_object()) continue;
                SeedEntry s;
                // A missing member takes the default given here, so an incomplete entry still
                // makes a row.
                s.name = e.value("name", std::string());
                s.amount = e.value("amount", std::int64_t(0));
                s.daysAgo = e.value("days_ago", std::int64_t(0));
                s.hour = e.value("hour", std::string("12:00"));
                out.push_back(std::move(s));
            }
        }
    }

    // ---- answers ----

    static void plain(http::Response& res, int status, std::string_view text) {
        res.status = status;
        res.set(status, std::string(text), "text/plain; charset=utf-8");
    }

    // Does not encrypt: the body must already have gone through seal(). That lets config() and
    // winning() send a stored answer again without sealing it for each request.
    void sealed(http::Response& res, int status, std::string body) const {
        res.status = status;
        res.set(status, std::move(body), "text/plain; charset=utf-8");
    }

    // Every refusal gets one log line naming the call and the reason; never the body or a key.
    void reject(const http::Request& req, http::Response& res, std::string_view reason) const {
        Log::warning(cat("reward server: refused ", logSafe(req.method), " ", logSafe(req.path), " from ", req.remoteAddress, ": ", reason,
                         " (", req.body.size(), " body bytes)"));
        // The reason also goes back to the caller unencrypted, so a reason must not contain
        // anything that is meant for the log alone.
        plain(res, kHttpBadRequest, cat("bad request: ", reason, "\n"));
    }

    // ---- fixed headers ----

    struct Needs {
        bool contentType = false;
        bool deviceId = false;
        // A fresh install may have no device id yet; its sync is answered but cannot be kept.
        bool deviceIdMayBeEmpty = false;
    };

    // Empty when the headers are as the game sends them; else the reason.
    std::string checkHeaders(const http::Request& req, Needs needs, std::string& deviceId) const {
        // Whatever the call, a header the game could not have sent means nothing of it is kept.
        for (const auto& [name, value] : req.headers.all())
            if (!isCleanText(name) || !isCleanText(value))
                return cat("header ", logSafe(name), " is not clean text");
        // Exactly one is required, because header() shows just the first value and a second one
        // would pass unread.
        if (req.headerCount("X-Requested-With") != 1 ||
            req.header("X-Requested-With") != owner.options_.packageId)
            return "X-Requested-With is not this game's package id";
        if (needs.contentType) {
            std::string type = req.header("Content-Type");
            // Cuts off parameters, so "application/json; charset=utf-8" is compared as
            // "application/json". Without a semicolon find() gives npos and the whole text stays.
            std::string_view media = std::string_view(type).substr(0, type.find(';'));
            while (!media.empty() && media.back() == ' ') media.remove_suffix(1);
            if (!equalsNoCase(media, "application/json")) return "Content-Type is not application/json";
        }
        if (needs.deviceId) {
            // The count goes before the value, because header() gives "" for a missing header and
            // an empty one alike.
            const auto count = req.headerCount("DeviceId");
            // An empty header may not survive every parser on the way, so for a sync "absent" and
            // "empty" are the same fresh install.
            if (count > 1 || (count == 0 && !needs.deviceIdMayBeEmpty)) return "no DeviceId";
            deviceId = req.header("DeviceId");
            if (deviceId.empty() && !needs.deviceIdMayBeEmpty) return "empty DeviceId";
            // The id is later used as the database key of the player and printed in log lines, so
            // it has to be short and made of visible ASCII.
            if (deviceId.size() > kLongestDeviceId || !printable(deviceId)) return "DeviceId is not a device id";
        }
        // An absent Version has length 0 and passes; it is stored as an empty text.
        if (req.header("Version").size() > kLongestVersion) return "Version is too long";
        return {};
    }

    // The sealed body as JSON; an empty optional after reject() has answered.
    std::optional<Json> openBody(const http::Request& req, http::Response& res) const {
        // Checked before any decryption. The transport gets the same limit, but answer() can be
        // called without a transport, so the check is needed here too.
        if (req.body.size() > owner.options_.maxBodyBytes) {
            reject(req, res, "body too large");
            return std::nullopt;
        }
        if (req.body.empty()) {
            reject(req, res, "empty body");
            return std::nullopt;
        }
        auto text = package::openBody(req.body, key);
        if (!text) {
            reject(req, res, "body is not in the package cipher");
            return std::nullopt;
        }
        // A body sealed under another key may still decrypt to some bytes. Parsing without
        // exceptions turns such bytes into a refusal instead of an error thrown through the
        // handler.
        Json doc = Json::parse(*text, nullptr, false);
        if (doc.is_discarded() || !doc.is_object()) {
            reject(req, res, "body does not decrypt to a JSON object");
            return std::nullopt;
        }
        return doc;
    }

    // ---- the calls ----

    void time(http::Response& res) const {
        // Keeps the answer within a signed 32-bit number, 0 to 2147483647, even when the system
        // clock is far off.
        std::int64_t now = std::clamp<std::int64_t>(nowSeconds(), 0, std::numeric_limits<std::int32_t>::max());
        Json answer;
        answer["time"] = now;
        res.status = kHttpOk;
        res.set(kHttpOk, answer.dump(), "application/json");
    }

    // Checks the headers, the totals and the daily record in full before the store sees anything,
    // so a refused sync leaves no trace in the statistics. The store judges the balance and
    // decides the player's status, which becomes the answer's code.
    void user(const http::Request& req, http::Response& res, Country country) {
        UserSync sync;
        if (auto problem = checkHeaders(req, {.contentType = true, .deviceId = true, .deviceIdMayBeEmpty = true},
                                        sync.deviceId);
            !problem.empty())
            return reject(req, res, problem);
        auto doc = openBody(req, res);
        if (!doc) return;

        constexpr std::int64_t i32 = std::numeric_limits<std::int32_t>::max();
        constexpr std::int64_t i64 = std::numeric_limits<std::int64_t>::max();
        std::string problem;
        // Pairs a JSON name with the place its number goes to, so the fields share one range check
        // and one form of complaint.
        struct Field {
            const char* name;
            std::int64_t* out;
        };
        const Field totals[] = {{"money", &sync.money},
                                {"reward_count", &sync.reward_count},
                                {"interstitial_count", &sync.interstitial_count},
                                {"video_count", &sync.video_count},
                                {"ad_count", &sync.ad_count},
                                {"duration", &sync.duration},
                                {"day_count", &sync.day_count}};
        // Stops at the first bad field. The fields filled before it are local to this call and are
        // dropped with it.
        for (const auto& f : totals)
            if (!readCount(*doc, f.name, i32, *f.out, problem)) return reject(req, res, problem);
        auto day = doc->find("day");
        if (day == doc->end() || !day->is_object()) return reject(req, res, "'day' is not a daily record");
        DailyRecord& d = sync.day;
        const Field daily[] = {{"client_request_times", &d.client_request_times},
                               {"money", &d.money},
                               {"reward_count", &d.reward_count},
                               {"interstitial_count", &d.interstitial_count},
                               {"video_count", &d.video_count},
                               {"ad_count", &d.ad_count},
                               {"duration", &d.duration}};
        // Read apart from the table because it may use the full signed 64-bit range, while the
        // others stop at 2147483647.
        if (!readCount(*day, "client_response_duration", i64, d.client_response_duration, problem))
            return reject(req, res, cat("day: ", problem));
        for (const auto& f : daily)
            if (!readCount(*day, f.name, i32, *f.out, problem)) return reject(req, res, cat("day: ", problem));

        // The country comes from the path or the server's default, not from anything in the
        // headers or the body.
        sync.country = std::string(countryName(country));
        sync.version = req.header("Version");
        // With an absent header or any other text neither branch runs, and the field keeps its
        // initial value.
        if (std::string n = req.header("IsNatural"); equalsNoCase(n, "true")) sync.natural = true;
        else if (equalsNoCase(n, "false")) sync.natural = false;
        // The server's own clock dates the sync, so a wrong clock on the device does not affect
        // how the balance is judged.
        sync.at = nowSeconds();

        // Comes after the checks, so a fresh install with a malformed body is still refused. The
        // code is 200 because there is no stored player whose status could say otherwise.
        if (sync.deviceId.empty()) {
            // Nothing to key the statistics by: answer as for a new player and keep nothing. The
            // game closes its reward configuration itself while it has no device id.
            Log::info(cat("reward server: a sync without a device id from ", req.remoteAddress, " was answered, not kept"));
            Json answer;
            answer["code"] = kHttpOk;
            answer["invite"] = "";
            answer["Date"] = utcDateTime(sync.at);
            return sealed(res, kHttpOk, seal(answer.dump()));
        }
        // A new invite code is made for each sync, but the store uses it only for a player who has
        // none, so a player's code does not change.
        auto result = owner.store_->recordSync(sync, newInvite(), rulesFor(country));
        if (!result) return plain(res, kHttpServerError, "try again later\n");
        // Concerns this sync alone. A player flagged earlier who now reports a plausible balance
        // gets 403 without this line.
        if (result->anomaly)
            Log::warning(cat("reward server: device ", logSafe(sync.deviceId), " reported a balance of ",
                             sync.money, " that no honest game reaches; it is flagged (admin anomalies)"));
        const int code = result->status == UserStatus::Blocked   ? kHttpBlocked
                         : result->status == UserStatus::Flagged ? kHttpFlagged
                                                                 : kHttpOk;
        Json answer;
        answer["code"] = code;
        answer["invite"] = result->invite;
        answer["Date"] = utcDateTime(sync.at);
        sealed(res, code, seal(answer.dump()));
    }

    // Sends what the gift card files hold for the country, sealed in advance, so the request does
    // no encryption and no database work.
    void config(const http::Request& req, http::Response& res, Country country) {
        std::string unused;
        if (auto problem = checkHeaders(req, {}, unused); !problem.empty()) return reject(req, res, problem);
        auto answer = owner.giftCards_->current(country);
        // An empty text means there is no usable configuration for this country at the moment, so
        // the game is told to try again.
        if (answer->sealed.empty()) return plain(res, kHttpServerError, "try again later\n");
        sealed(res, kHttpOk, answer->sealed);
    }

    // The body supplies an email and an account but no amount: the store takes that from the last
    // synced balance. Outcomes other than Failed get a sealed answer.
    void cash(const http::Request& req, http::Response& res, Country country) {
        WithdrawalRequest request;
        if (auto problem = checkHeaders(req, {.contentType = true, .deviceId = true}, request.deviceId); !problem.empty())
            return reject(req, res, problem);
        auto doc = openBody(req, res);
        if (!doc) return;
        // Both fields pass the same checks, with the pointer saying where the text goes. An empty
        // email gets through, an empty account is refused after the loop.
        for (auto [name, out] : {std::pair{"email", &request.email}, std::pair{"pay_account", &request.payAccount}}) {
            auto it = doc->find(name);
            if (it == doc->end() || !it->is_string()) return reject(req, res, cat("'", name, "' is not text"));
            *out = it->get<std::string>();
            if (out->size() > kLongestFormText || !isCleanText(*out))
                return reject(req, res, cat("'", name, "' is too long or not clean text"));
        }
        if (request.payAccount.empty()) return reject(req, res, "'pay_account' is empty");
        request.country = std::string(countryName(country));
        request.at = nowSeconds();

        int code = kHttpOk;
        switch (owner.store_->recordWithdrawal(request, limitsOf(country).minimum)) {
        case WithdrawalOutcome::Stored:
            // Counted after the store has reported success, so a list built from now on includes
            // the new withdrawal.
            withdrawalGeneration.fetch_add(1);
            break;
        // Answered with 200 like the first request, so a game that missed the first answer can
        // carry on. The counter stays, as the list has not changed.
        case WithdrawalOutcome::Repeat:
            Log::info("reward server: a repeated withdrawal request was answered without storing it again");
            break;
        case WithdrawalOutcome::AnotherOpen:
            Log::warning(cat("reward server: device ", logSafe(request.deviceId),
                             " asked for a second withdrawal while one is open; refused"));
            code = kHttpAnotherOpen;
            break;
        case WithdrawalOutcome::NotEligible:
            Log::warning(cat("reward server: device ", logSafe(request.deviceId),
                             " asked for a withdrawal without a synced balance at the minimum; refused"));
            code = kHttpNotEligible;
            break;
        case WithdrawalOutcome::Flagged: code = kHttpFlagged; break;
        case WithdrawalOutcome::Blocked: code = kHttpBlocked; break;
        // The reply is plain text with status 500, as there is no outcome to put into a sealed
        // answer. An open withdrawal that was closed during the call ends up here too.
        case WithdrawalOutcome::Failed: return plain(res, kHttpServerError, "try again later\n");
        }
        Json answer;
        answer["code"] = code;
        sealed(res, code, seal(answer.dump()));
    }

    void winning(const http::Request& req, http::Response& res, Country country) {
        std::string unused;
        if (auto problem = checkHeaders(req, {}, unused); !problem.empty()) return reject(req, res, problem);
        RankingCache& cache = rankings[int(country)];
        const std::int64_t now = nowSeconds();
        // Read before the list is built. A withdrawal stored while the query runs raises the
        // counter past this value, so the next request rebuilds; reading it afterwards could mark
        // a list as current that lacks that row.
        const std::uint64_t generation = withdrawalGeneration.load();
        // Held while the list is built, so requests arriving together wait for one query instead
        // of each running their own. The other country has its own lock and is not held up.
        std::lock_guard lock(cache.mutex);
        // A list made at second 100 is served up to second 129 and rebuilt by the first request at
        // 130 or later.
        if (cache.generation != generation || now - cache.madeAt >= kRankingCacheSeconds || cache.sealed.empty()) {
            cache.sealed = seal(rankingList(country, now));
            cache.generation = generation;
            cache.madeAt = now;
        }
        // The body parameter is taken by value, so the text is copied while the lock is still held
        // and another thread can replace the cached one afterwards.
        sealed(res, kHttpOk, cache.sealed);
    }

    std::string rankingList(Country country, std::int64_t now) const {
        struct Entry {
            std::string name, hour;
            std::int64_t amount = 0, at = 0;
            bool sample = false;
        };
        std::vector<Entry> entries;
        for (const auto& w : owner.store_->recentWithdrawals(std::string(countryName(country)), now - kRankingWindowSeconds,
                                                             kRankingLongest)) {
            std::tm p = utcParts(w.at);
            char hour[24];
            std::snprintf(hour, sizeof hour, "%02d:%02d", p.tm_hour, p.tm_min);
            // Just the masked name leaves the store's row; the full account does not get into the
            // answer.
            entries.push_back({maskedName(w.payAccount), hour, w.amount, w.at, false});
        }
        // In development, until enough test withdrawals exist, made-up entries keep the list from
        // looking empty; each one says so in the answer (which the game does not read).
        for (const auto& s : seeds[int(country)]) {
            if (!owner.options_.sampleRankingRows || entries.size() >= kRankingShortest) break;
            // The date is counted back from now: 3 days ago means now minus 259200 seconds. The
            // hour shown is the entry's own text and is not derived from that time.
            entries.push_back({s.name, s.hour, s.amount, now - s.daysAgo * 24 * 3600, true});
        }
        // The store sorts its rows already, but the samples were added at the end. A stable sort
        // keeps the store's order among equal amounts and puts a real row before a sample of the
        // same amount.
        std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.amount > b.amount; });

        const char* currency = country == Country::China ? "¥" : "$";
        Json list = Json::array();
        int rank = 0;
        for (const auto& e : entries) {
            std::tm p = utcParts(e.at);
            Json item;
            // Ranks start at 1 and follow the sorted order, so equal amounts still get different
            // numbers.
            item["id"] = ++rank;
            item["name"] = e.name;
            item["month"] = p.tm_mon + 1;
            item["day"] = p.tm_mday;
            item["hour"] = e.hour;
            item["sun_money"] = platform::formatHundredths(e.amount);
            item["withdraw_sun_money"] = cat(currency, platform::formatHundredths(e.amount));
            if (e.sample) item["sample"] = true;
            list.push_back(std::move(item));
        }
        Json answer;
        answer["code"] = kHttpOk;
        answer["winning"] = std::move(list);
        // With the replace handler, bytes that are not valid UTF-8 become a replacement character.
        // By default dump() throws on them, and one odd name would cost the whole list.
        return answer.dump(-1, ' ', false, Json::error_handler_t::replace);
    }

    // What the configuration served to this country lets an honest game earn.
    SyncRules rulesFor(Country country) const {
        // A largest amount of 50 with a daily limit of 20 gives a rise of 1000 a day. If either is
        // 0 the product would forbid any rise, so risePerDay then keeps the default of SyncRules.
        SyncRules rules;
        rules.balanceCap = limitsOf(country).cap;
        auto card = owner.giftCards_->current(country);
        if (card->largestAmount > 0 && card->largestDailyLimit > 0)
            rules.risePerDay = card->largestAmount * card->largestDailyLimit;
        return rules;
    }

    static std::string newInvite() {
        // No 0/O or 1/I: players read these codes to each other.
        static constexpr char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
        auto random = platform::crypto::randomBytes(8);
        std::string code;
        // The alphabet has 24 letters and 8 digits, 32 in all. As 256 is a multiple of 32, the
        // remainder favours no character: byte 35 gives 3, which is 'D'.
        for (auto b : random) code.push_back(kAlphabet[b % 32]);
        return code;
    }

    void picture(const http::Request& req, http::Response& res, bool get) {
        if (!get) return plain(res, 405, "method not allowed\n");
        // Gets the full path, with no country prefix removed, because dispatch() compares kPrefix
        // with the full path as well.
        auto id = dev_pictures::userIdOfPath(req.path);
        if (!id) return plain(res, 400, "a user id is letters and digits, 64 at most\n");
        auto png = dev_pictures::picturePng(*id);
        if (!png) return plain(res, kHttpServerError, "try again later\n");
        res.set(200, std::move(*png), "image/png");
        res.headers.add("Cache-Control", "max-age=86400");
    }

    // ---- routing ----

    // The calls that read or write the database run on the transport's workers; the rest are
    // answered from memory on the io threads.
    static bool mayWait(const http::Request& req) {
        std::string_view path = req.path;
        // Runs before dispatch() has removed a country prefix, so it looks at the end of the path
        // and catches "/china/time" as well as "/time". A new call that uses no database has to be
        // added here, or it runs on a worker.
        return !(path.ends_with("/time") || path.ends_with("/v2/config"));
    }

    void dispatch(const http::Request& req, http::Response& res) {
        std::string_view path = req.path;
        // A path without a prefix belongs to the configured country.
        Country country = owner.options_.defaultCountry;
        for (Country c : {Country::China, Country::Foreign}) {
            std::string prefix = cat("/", c == Country::China ? "china" : "foreign");
            // The character after the prefix must be a slash: "/china/v2/user" becomes "/v2/user",
            // while "/chinatown" stays whole and ends as not found.
            if (path.size() > prefix.size() && path.substr(0, prefix.size()) == prefix && path[prefix.size()] == '/') {
                country = c;
                path.remove_prefix(prefix.size());
                break;
            }
        }
        // HEAD takes the same way as GET through the handlers.
        const bool get = req.method == "GET" || req.method == "HEAD";
        const bool post = req.method == "POST";
        if (owner.options_.devPictures && req.path.starts_with(dev_pictures::kPrefix)) return picture(req, res, get);
        if (path == "/time" && get) return time(res);
        if (path == "/v2/config" && get) return config(req, res, country);
        if (path == "/v2/winning" && get) return winning(req, res, country);
        if (path == "/v2/user" && post) return user(req, res, country);
        if (path == "/v2/cash" && post) return cash(req, res, country);
        // A known path reaches this line only with the wrong method, so it gets 405 and an unknown
        // path gets 404. A new call belongs in this list too.
        if (path == "/time" || path == "/v2/config" || path == "/v2/winning" || path == "/v2/user" || path == "/v2/cash")
            return plain(res, 405, "method not allowed\n");
        plain(res, 404, "not found\n");
    }
};

// Impl just stores the reference here, as the server object is still being built at this point.
RewardServer::RewardServer(ServerOptions options) : options_(std::move(options)), impl_(std::make_unique<Impl>(*this)) {}

// The serving thread uses the members, so it has to end before they are destroyed; destroying a
// std::thread that is still joinable would also end the program.
RewardServer::~RewardServer() { stop(); }

std::string RewardServer::baseUrl() const {
    // A host with a colon in it is an IPv6 address and needs brackets, or its last part could not
    // be told from the port. The port is known once bind() has succeeded.
    return cat(options_.tls ? "https://" : "http://", options_.host.find(':') != std::string::npos ? "[" : "",
               options_.host, options_.host.find(':') != std::string::npos ? "]" : "", ":", port_);
}

// Checks the settings, derives the key, then opens the data folder, the store and the gift card
// files. A second call after success does nothing. It returns false with a log line when a
// setting, the folder or the store fails.
bool RewardServer::open() {
    if (store_) return true;
    auto iv = package::parseVectorHex(options_.packageIvHex);
    if (!iv) {
        Log::error("reward server: setting 'reward_package_iv' is not 32 hexadecimal digits");
        return false;
    }
    if (options_.packageId.empty() || options_.releaseKey.empty()) {
        Log::error("reward server: settings 'package_id' and 'reward_release_key' are needed");
        return false;
    }
    // The vector and the key are set before giftCards_ is made, because the function it gets for
    // sealing configurations uses both.
    impl_->iv = *iv;
    impl_->key = package::commonKey(options_.packageId, options_.releaseKey);
    impl_->loadSeeds();

    std::error_code ec;
    std::filesystem::create_directories(options_.dataDir, ec);
    if (ec) {
        Log::error(cat("reward server: data folder ", options_.dataDir.string(), " cannot be made: ", ec.message()));
        return false;
    }
    // Without a database setting the data lives in a SQLite file in the data folder, which is why
    // the folder is created first.
    store_ = RewardStore::open(options_.database.empty() ? (options_.dataDir / "reward.sqlite").string()
                                                         : options_.database);
    if (!store_) return false;
    giftCards_ = std::make_unique<GiftCardFiles>(
        options_.dataDir / "config", [impl = impl_.get()](std::string_view plain) { return impl->seal(plain); },
        options_.configCheckEvery);
    giftCards_->seed();
    return true;
}

// Takes the same route as a request from the network but needs no socket. open() must have
// succeeded, since the calls use the store and the configuration without checking for them.
void RewardServer::answer(const http::Request& request, http::Response& response) { impl_->dispatch(request, response); }

// Opens the server if needed, copies the options to the transport and binds the port, but does not
// serve yet. serve() and start() both go through here.
bool RewardServer::bind() {
    // A transport that failed to bind is removed below, so an existing one means an earlier call
    // got through.
    if (http_) return port_ > 0;
    if (!open()) return false;
    std::error_code ec;
    if (options_.tls) {
        for (const auto& file : {options_.certFile, options_.keyFile}) {
            // The error code form does not throw, so a path that cannot be looked at gives the
            // same message as a missing file.
            if (!std::filesystem::is_regular_file(file, ec)) {
                Log::error(cat("reward server: TLS file ", file, " does not exist (run scripts/setup, or pass --plain)"));
                return false;
            }
        }
    }

    http::TransportOptions transport;
    transport.host = options_.host;
    transport.port = options_.port;
    transport.tls = options_.tls;
    transport.certFile = options_.certFile;
    transport.keyFile = options_.keyFile;
    // hardware_concurrency() may return 0 when the number is unknown.
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    // Half the cores, between 1 and 4: one core gives 1, six give 3, sixteen give 4.
    transport.ioThreads = options_.ioThreads > 0 ? options_.ioThreads : std::clamp(cores / 2, 1, 4);
    // The default matches the 16 connections openPostgresStore() allows. With more workers than
    // that, some can wait in the pool for a connection.
    transport.workerThreads = options_.threads > 0 ? options_.threads : 16;
    transport.maxBodyBytes = options_.maxBodyBytes;
    transport.maxHeaderBytes = options_.maxHeaderBytes;
    transport.requestDeadline = options_.requestDeadline;
    transport.idleTimeout = options_.idleTimeout;
    transport.maxConnectionsPerAddress = options_.maxConnectionsPerAddress;
    transport.maxConnections = options_.maxConnections;
    // The functions keep a bare pointer to Impl, so Impl has to outlive the transport's threads.
    http_ = std::make_unique<http::Server>(
        transport, [impl = impl_.get()](const http::Request& req, http::Response& res) { impl->dispatch(req, res); },
        [](const http::Request& req) { return Impl::mayWait(req); });
    std::string problem;
    if (!http_->bind(problem)) {
        Log::error(cat("reward server: ", problem));
        // Dropping the transport lets a later call try again from the start instead of taking this
        // one for bound.
        http_.reset();
        return false;
    }
    port_ = http_->port();
    return true;
}

// Runs the transport on the calling thread, while start() gives it a thread of its own and
// returns.
bool RewardServer::serve() {
    if (!bind()) return false;
    Log::info(cat("reward server: serving ", baseUrl(), " from ", options_.dataDir.string()));
    http_->run();
    return true;
}

bool RewardServer::start() {
    if (!bind()) return false;
    // A second start() while the thread exists must not assign a new one: assigning to a joinable
    // std::thread ends the program.
    if (thread_.joinable()) return true;
    thread_ = std::thread([this] { http_->run(); });
    // The new thread needs a moment before it serves. The wait ends after five seconds, and the
    // result then says whether the transport is running.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!http_->running() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return http_->running();
}

// The transport is told to stop first, because join() would otherwise wait for a run() that does
// not end. Calling this without a start, or twice, finds no thread to join.
void RewardServer::stop() {
    if (http_) http_->stop();
    if (thread_.joinable()) thread_.join();
}

} // namespace reward_server
