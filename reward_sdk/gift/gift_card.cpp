/*
 * Converts between JSON text and the reward SDK's data structures. A parser reads the text without
 * exceptions, runs its members through a Reader that remembers the first problem, and lets done()
 * hand back either the result or that problem. Members that are absent or null mostly keep their
 * defaults, while one of the wrong type fails the whole text. Two cases are milder: configuration
 * amounts out of range are held at a limit, and a bad ranking entry is left out alone. The
 * ToJsonText functions go the other way, writing members in the order they are assigned.
 */
#include "reward_sdk/gift/gift_card.hpp"

#include <cctype>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/core/log.hpp"
#include "reward_sdk/gift/daily_data_json.hpp"
#include "reward_sdk/gift/ranking_text.hpp"

namespace Tarnvale::Sdk::Gift {

using Json = nlohmann::ordered_json;
using platform::cat;

namespace {

// Every reader reports the first problem it meets through this, so the log line names the member.
struct Reader {
    std::string problem;

    // Returns false so that a check can report and fail in one expression. Later problems are
    // ignored, since the first is the one that stopped the reading.
    bool fail(std::string why) {
        if (problem.empty()) problem = std::move(why);
        return false;
    }

    // Null counts as absent, so the readers below treat both alike. The pointer leads into the
    // parsed document and is valid only while that lives.
    const Json* member(const Json& object, const char* name) {
        auto it = object.find(name);
        if (it == object.end() || it->is_null()) return nullptr;
        return &*it;
    }

    // The unsigned case comes first because the library keeps non-negative parsed integers as
    // unsigned, and the largest of them would not fit the signed 64-bit type used below. For a
    // 32-bit target, 2147483648 is refused in the first branch and -5 is taken by the second. A
    // number written as 1.0 is a floating-point value and is refused.
    template <class Int>
    bool integerValue(const Json& value, const std::string& where, Int& out) {
        if (value.is_number_unsigned()) {
            auto v = value.get<std::uint64_t>();
            if (v > std::uint64_t(std::numeric_limits<Int>::max())) return fail(cat("'", where, "' is out of range"));
            out = Int(v);
            return true;
        }
        if (!value.is_number_integer()) return fail(cat("'", where, "' is not a whole number"));
        auto v = value.get<std::int64_t>();
        if (v < std::int64_t(std::numeric_limits<Int>::min()) || v > std::int64_t(std::numeric_limits<Int>::max()))
            return fail(cat("'", where, "' is out of range"));
        out = Int(v);
        return true;
    }

    // An absent member is a success that leaves the target untouched, so its default stands.
    // Callers for which absence is an error have to test for it themselves.
    template <class Int>
    bool integer(const Json& object, const char* name, Int& out) {
        const Json* v = member(object, name);
        return !v || integerValue(*v, name, out);
    }

    bool text(const Json& object, const char* name, std::string& out) {
        const Json* v = member(object, name);
        if (!v) return true;
        if (!v->is_string()) return fail(cat("'", name, "' is not text"));
        out = v->get<std::string>();
        return true;
    }

    bool flag(const Json& object, const char* name, bool& out) {
        const Json* v = member(object, name);
        if (!v) return true;
        if (!v->is_boolean()) return fail(cat("'", name, "' is not true or false"));
        out = v->get<bool>();
        return true;
    }

    // Rows are gathered in a local list and handed over only when all are good, so a failure
    // leaves the target as it was. They keep the order of the text. An empty object gives a table
    // without rows, which is not the same as an absent one. A bad row is reported with its path,
    // such as 'dollar.5'.
    bool table(const Json& object, const char* name, std::optional<NamedValues>& out) {
        const Json* v = member(object, name);
        if (!v) return true;
        if (!v->is_object()) return fail(cat("'", name, "' is not a table"));
        NamedValues rows;
        rows.reserve(v->size());
        for (auto it = v->begin(); it != v->end(); ++it) {
            std::int32_t value = 0;
            if (!integerValue(it.value(), cat(name, ".", it.key()), value)) return false;
            rows.emplace_back(it.key(), value);
        }
        out = std::move(rows);
        return true;
    }

    // Text that failed to parse is tested first, only to give it a message of its own; it would
    // fail the object test as well.
    bool object(const Json& doc, const char* what) {
        if (doc.is_discarded()) return fail(cat(what, " is not JSON"));
        if (!doc.is_object()) return fail(cat(what, " is not a JSON object"));
        return true;
    }
};

// The last argument turns exceptions off: broken text comes back as a discarded value, which
// Reader::object recognises. Each parser therefore has to call that check before it reads members.
Json parse(std::string_view text) { return Json::parse(text.begin(), text.end(), nullptr, false); }

// The value is moved into the result when the caller passes it with std::move. On failure the
// caller's problem text is set if one was given; on success it is left alone.
template <class T>
std::optional<T> done(bool ok, Reader& r, T&& value, std::string* problem) {
    if (ok) return std::forward<T>(value);
    if (problem) *problem = r.problem;
    return std::nullopt;
}

// Starting from an object matters for a table without rows, which would otherwise be written as
// null and read back as absent.
Json tableJson(const NamedValues& rows) {
    Json out = Json::object();
    for (const auto& [name, value] : rows) out[name] = value;
    return out;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

} // namespace

// Takes the name in any letter case or the digit. Spaces are not trimmed, so " China" gives
// nothing.
std::optional<Country> ParseCountry(std::string_view text) {
    if (equalsNoCase(text, "China") || text == "0") return Country::China;
    if (equalsNoCase(text, "Foreign") || text == "1") return Country::Foreign;
    return std::nullopt;
}

// Both names written here are accepted by ParseCountry, so a value survives the trip to text and
// back.
const char* CountryName(Country country) { return country == Country::China ? "China" : "Foreign"; }

std::optional<ServerDateTime> ParseServerDateTime(std::string_view text, std::string* problem) {
    Reader r;
    Json doc = parse(text);
    ServerDateTime out;
    bool ok = r.object(doc, "server time");
    if (ok) {
        // Unlike most members, the time has no usable default, so an absent or null one fails the
        // text.
        const Json* t = r.member(doc, "time");
        ok = t ? r.integerValue(*t, "time", out.time) : r.fail("'time' is missing");
    }
    return done(ok, r, std::move(out), problem);
}

std::optional<RetPostData> ParseRetPostData(std::string_view text, std::string* problem) {
    Reader r;
    Json doc = parse(text);
    RetPostData out;
    // The chain stops at the first failure. An object without any of these members is still
    // accepted and gives the defaults.
    bool ok = r.object(doc, "user sync answer") && r.integer(doc, "code", out.code) &&
              r.text(doc, "invite", out.invite) && r.text(doc, "Date", out.Date);
    return done(ok, r, std::move(out), problem);
}

namespace {
// Values a sound configuration stays within; outside them a number is held at the nearest end
// with a log line, so one bad row neither pays a negative card nor promises more than the whole
// cash-out amount, and the rest of the configuration keeps working.
void holdWithin(std::optional<NamedValues>& table, const std::string& where, std::int32_t low, std::int32_t high) {
    // An absent table stays absent; nothing is created for it.
    if (!table) return;
    for (auto& [name, value] : *table) {
        if (value >= low && value <= high) continue;
        // With limits of 0 and 10000, a row of 12000 becomes 10000 and one of -5 becomes 0.
        const std::int32_t held = value < low ? low : high;
        platform::Log::warning(cat("reward configuration: ", where, " row '", name, "' is ", value, ", outside ", low,
                                   "..", high, "; held at ", held));
        value = held;
    }
}
} // namespace

std::optional<GiftCard> ParseGiftCard(std::string_view text, std::string* problem) {
    Reader r;
    Json doc = parse(text);
    GiftCard out;
    bool ok = r.object(doc, "reward configuration") && r.integer(doc, "code", out.code) &&
              r.text(doc, "email", out.email) && r.table(doc, "dollar", out.dollar) &&
              r.table(doc, "limit", out.limit) && r.table(doc, "probability", out.probability);
    if (ok) {
        if (const Json* vm = r.member(doc, "vice_model")) {
            if (!vm->is_object()) {
                ok = r.fail("'vice_model' is not a table");
            } else {
                // Collected apart so that the card gets either the complete set of modules or,
                // when one is bad, none.
                std::vector<std::pair<std::string, ViceModel>> modules;
                for (auto it = vm->begin(); ok && it != vm->end(); ++it) {
                    if (!it.value().is_object()) {
                        ok = r.fail(cat("vice module '", it.key(), "' is not an object"));
                        break;
                    }
                    ViceModel m;
                    const Json& v = it.value();
                    ok = r.text(v, "name", m.name) && r.integer(v, "type_id", m.type_id) &&
                         r.table(v, "dollar", m.dollar) && r.table(v, "probability", m.probability) &&
                         r.flag(v, "limit_cap", m.limit_cap);
                    // Written to the field directly, because fail() would keep the first text and
                    // drop the module's name. The result reads like: vice module '3': 'type_id' is
                    // not a whole number.
                    if (!ok) r.problem = cat("vice module '", it.key(), "': ", r.problem);
                    else modules.emplace_back(it.key(), std::move(m));
                }
                if (ok) out.vice_model = std::move(modules);
            }
        }
    }
    if (ok) {
        // Amounts in cents up to the $100 cash-out, percentages, and cards a day.
        holdWithin(out.dollar, "'dollar'", 0, 10000);
        // Holding runs only once the whole text has been accepted, so a refused configuration logs
        // no held rows.
        holdWithin(out.probability, "'probability'", 0, 100);
        holdWithin(out.limit, "'limit'", 0, 1000000);
        if (out.vice_model)
            for (auto& [key, m] : *out.vice_model) {
                holdWithin(m.dollar, cat("vice module '", key, "' 'dollar'"), 0, 10000);
                holdWithin(m.probability, cat("vice module '", key, "' 'probability'"), 0, 100);
            }
    }
    return done(ok, r, std::move(out), problem);
}

namespace {

// At one row a frame, a longer list would keep the screen filling for seconds; the server sends
// a few dozen at most.
constexpr std::size_t kMostRankingEntries = 100;
// The time and amount columns are narrow; a longer text is not an answer to show.
constexpr std::size_t kLongestColumnText = 24;

// One entry as the screen can show it, or the reason it cannot.
std::optional<RankingListItemData> rankingEntry(const Json& e, std::string& why) {
    Reader r;
    RankingListItemData item;
    if (!e.is_object()) {
        why = "not an object";
        return std::nullopt;
    }
    // The integer and text readers accept absent members, so those an entry cannot do without are
    // tested here first. The hour and the two money texts may be absent.
    const auto required = [&](const char* name) {
        if (r.member(e, name)) return true;
        return r.fail(cat("'", name, "' is missing"));
    };
    bool ok = required("id") && r.integer(e, "id", item.id) && required("name") && r.text(e, "name", item.name) &&
              required("month") && r.integer(e, "month", item.month) && required("day") &&
              r.integer(e, "day", item.day) && r.text(e, "hour", item.hour) && r.text(e, "sun_money", item.sun_money) &&
              r.text(e, "withdraw_sun_money", item.withdraw_sun_money);
    if (ok && item.id < 1) ok = r.fail(cat("rank ", item.id, " is not a place"));
    // Month and day are checked apart, not as a calendar date: day 31 passes in any month.
    if (ok && (item.month < 1 || item.month > 12)) ok = r.fail(cat("month ", item.month, " is not one"));
    if (ok && (item.day < 1 || item.day > 31)) ok = r.fail(cat("day ", item.day, " is not one"));
    if (ok) {
        // Cleaning comes before the tests, so they judge the text as it will be kept. A name that
        // cleaning empties is refused here.
        item.name = RankingText::Clean(item.name);
        item.hour = RankingText::Clean(item.hour);
        item.sun_money = RankingText::Clean(item.sun_money);
        item.withdraw_sun_money = RankingText::Clean(item.withdraw_sun_money);
        if (item.name.empty()) ok = r.fail("the name is empty");
        else if (RankingText::Characters(item.hour) > kLongestColumnText) ok = r.fail("'hour' is too long");
        else if (RankingText::Characters(item.withdraw_sun_money) > kLongestColumnText)
            ok = r.fail("'withdraw_sun_money' is too long");
    }
    if (ok) return item;
    why = r.problem;
    return std::nullopt;
}

} // namespace

std::optional<RankingListData> ParseRankingListData(std::string_view text, std::string* problem) {
    Reader r;
    Json doc = parse(text);
    RankingListData out;
    bool ok = r.object(doc, "ranking list") && r.integer(doc, "code", out.code);
    if (ok) {
        if (const Json* list = r.member(doc, "winning")) {
            if (!list->is_array()) {
                ok = r.fail("'winning' is not a list");
            } else {
                // Entries are other players' data: one that cannot be shown is left out on its own,
                // the rest of the list still shows.
                std::size_t index = 0;
                for (const Json& e : *list) {
                    // Counts from 1 and includes entries left out, so the log gives the position
                    // in the server's list.
                    ++index;
                    // The limit counts entries kept, not entries read, so a bad one does not use
                    // up a place. It is tested before the next entry is read, so a list of exactly
                    // 100 good ones ends without the warning.
                    if (out.winning.size() == kMostRankingEntries) {
                        platform::Log::warning(cat("reward sdk: the ranking list has ", list->size(),
                                                   " entries; only the first ", kMostRankingEntries, " are shown"));
                        break;
                    }
                    std::string why;
                    if (auto item = rankingEntry(e, why)) out.winning.push_back(std::move(*item));
                    else platform::Log::warning(cat("reward sdk: ranking entry ", index, " left out: ", why));
                }
            }
        }
    }
    return done(ok, r, std::move(out), problem);
}

std::string ToJsonText(const PostData& data) {
    Json out;
    out["money"] = data.money;
    out["reward_count"] = data.reward_count;
    out["interstitial_count"] = data.interstitial_count;
    out["video_count"] = data.video_count;
    out["ad_count"] = data.ad_count;
    out["duration"] = data.duration;
    out["day_count"] = data.day_count;
    Json day;
    // The daily record brings its own member order from to_json; it is nested here as one object.
    to_json(day, data.day);
    out["day"] = std::move(day);
    return out.dump();
}

std::string ToJsonText(const DrawPostData& data) {
    Json out;
    out["email"] = data.email;
    out["pay_account"] = data.pay_account;
    // The error handler replaces bytes that are not valid UTF-8 with a substitute character. The
    // default one would throw, and these texts may hold whatever was typed in. The -1 keeps the
    // output on one line.
    return out.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string ToJsonText(const GiftCard& card) {
    Json out;
    out["code"] = card.code;
    out["email"] = card.email;
    // An absent table is written as null, which ParseGiftCard reads as absent again, while a table
    // without rows stays an empty object.
    out["dollar"] = card.dollar ? tableJson(*card.dollar) : Json();
    out["limit"] = card.limit ? tableJson(*card.limit) : Json();
    out["probability"] = card.probability ? tableJson(*card.probability) : Json();
    if (card.vice_model) {
        Json modules = Json::object();
        // Modules are written in list order under their keys, as the parser found them.
        for (const auto& [id, m] : *card.vice_model) {
            Json v;
            v["name"] = m.name;
            v["type_id"] = m.type_id;
            v["dollar"] = m.dollar ? tableJson(*m.dollar) : Json();
            v["probability"] = m.probability ? tableJson(*m.probability) : Json();
            v["limit_cap"] = m.limit_cap;
            modules[id] = std::move(v);
        }
        out["vice_model"] = std::move(modules);
    } else {
        out["vice_model"] = Json();
    }
    return out.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Compares the module's key as text, not its type_id: id 3 finds "3" but not "03". The pointer
// leads into this card and must not be used after the card or its module list changes.
const ViceModel* GiftCard::FindViceModel(int id) const {
    if (!vice_model) return nullptr;
    const std::string name = std::to_string(id);
    for (const auto& [key, module] : *vice_model)
        if (key == name) return &module;
    return nullptr;
}

// The number of rows in the 'dollar' table; absent and empty both give 0.
int GiftCard::GetMaxRewardShowTimes() const { return dollar ? int(dollar->size()) : 0; }

} // namespace Tarnvale::Sdk::Gift
