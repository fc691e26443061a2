/*
 * Keeps one reward configuration per country in service, read from a JSON file that may be edited
 * while the program runs. The constructor fills both slots from the built-in tables, seed writes
 * missing files and loads what is there, and current looks for a changed file at most once per
 * interval. New text goes through checkGiftCard and then make, which builds an Answer that
 * replaces the old one in the slot. Text that fails the check leaves the slot's answer as it was.
 * Each slot's mutex guards its answer, file stamp and next check time.
 */
#include "server/gift_card_files.hpp"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/core/log.hpp"

namespace reward_server {

using platform::cat;
using platform::Log;
using Json = nlohmann::ordered_json;

namespace embedded {
// Generated at configure time from server/defaults/.
std::string_view find(std::string_view fileName);
} // namespace embedded

// Also the stem of the file name, as in "China.json", so a changed word here makes pathOf look for
// another file.
std::string_view countryName(Country country) { return country == Country::China ? "China" : "Foreign"; }

// Ignores case, so "CHINA" matches; out is left untouched when neither word does.
bool parseCountry(std::string_view text, Country& out) {
    auto same = [&](std::string_view word) {
        if (text.size() != word.size()) return false;
        for (std::size_t i = 0; i < word.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(word[i])))
                return false;
        return true;
    };
    if (same("China")) out = Country::China;
    else if (same("Foreign")) out = Country::Foreign;
    else return false;
    return true;
}

std::string_view builtInDefault(std::string_view fileName) { return embedded::find(fileName); }

namespace {

bool isInt32(const Json& v) {
    if (!v.is_number_integer()) return false;
    // Unsigned values are compared as unsigned: converted to int64 first, one above 2^63 could
    // turn negative and pass for a small number. A value written as 5.0 is a float and is refused
    // above.
    if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<std::int32_t>::max());
    auto x = v.get<std::int64_t>();
    return x >= std::numeric_limits<std::int32_t>::min() && x <= std::numeric_limits<std::int32_t>::max();
}

bool parseWhole(std::string_view text, long long& out) {
    // Ten digits fit easily in a long long, so nothing overflows. Signs, spaces and trailing
    // characters are refused, but leading zeros pass. On failure out may have been changed.
    if (text.empty() || text.size() > 10) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out >= 0;
}

// Amount tables: rows "1", "2", ... in order, amounts in hundredths.
std::string checkAmounts(const Json& table, const std::string& where) {
    if (!table.is_object() || table.empty()) return where + " must be a non-empty object of amounts";
    long long expected = 1;
    for (auto it = table.begin(); it != table.end(); ++it, ++expected) {
        // Relies on ordered_json keeping the file's order. A sorted json object would place "10"
        // before "2" and fail a correct table of ten rows.
        if (it.key() != std::to_string(expected))
            return cat(where, " row ", expected, " is named '", it.key(), "'; rows must be named 1, 2, 3, ... in order");
        if (!isInt32(it.value()) || it.value().get<std::int64_t>() < 0)
            return cat(where, " row '", it.key(), "' is not a whole non-negative amount");
    }
    return {};
}

// Range tables: rows "first,last" (inclusive, first <= last) with a value.
std::string checkRanges(const Json& table, const std::string& where, long long maxValue) {
    if (!table.is_object() || table.empty()) return where + " must be a non-empty object of ranges";
    for (auto it = table.begin(); it != table.end(); ++it) {
        const std::string& name = it.key();
        auto comma = name.find(',');
        long long first = 0, last = 0;
        // Splits at the first comma, so "1,5,9" fails because "5,9" isn't a number, and "10,5"
        // fails because first exceeds last. Rows are checked singly, not against one another.
        if (comma == std::string::npos || !parseWhole(std::string_view(name).substr(0, comma), first) ||
            !parseWhole(std::string_view(name).substr(comma + 1), last) || first > last)
            return cat(where, " row '", name, "' is not a range 'first,last'");
        if (!isInt32(it.value()) || it.value().get<std::int64_t>() < 0 || it.value().get<std::int64_t>() > maxValue)
            return cat(where, " row '", name, "' must hold a whole number from 0 to ", maxValue);
    }
    return {};
}

std::string checkViceModel(const std::string& id, const Json& m) {
    const std::string where = "vice_model '" + id + "'";
    long long number = 0;
    // Turning the number back into text refuses ids such as "01", which parseWhole accepts.
    if (!parseWhole(id, number) || number < 1 || std::to_string(number) != id)
        return where + ": module ids must be positive whole numbers";
    if (!m.is_object()) return where + " is not an object";
    // contains must come first: on a const Json, operator[] with an absent key is undefined
    // behaviour.
    if (!m.contains("name") || !m["name"].is_string()) return where + " has no text 'name'";
    // The game stores a module's progress under its member name and reads it under type_id, so
    // the two must agree or the module's amounts never advance.
    if (!m.contains("type_id") || !isInt32(m["type_id"]) || m["type_id"].get<std::int64_t>() != number)
        return where + ": 'type_id' must equal the module id";
    if (!m.contains("dollar")) return where + " has no 'dollar' table";
    if (auto e = checkAmounts(m["dollar"], where + " dollar"); !e.empty()) return e;
    if (!m.contains("probability") || !m["probability"].is_object() || m["probability"].empty())
        return where + " has no 'probability' table";
    for (auto& [name, value] : m["probability"].items()) {
        if (!isInt32(value) || value.get<std::int64_t>() < 0 || value.get<std::int64_t>() > 100)
            return cat(where, " probability '", name, "' must be a percentage from 0 to 100");
    }
    if (!m.contains("limit_cap") || !m["limit_cap"].is_boolean()) return where + " has no true/false 'limit_cap'";
    return {};
}

std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    // For an empty file this sets failbit on text, not on in, so the result is an empty string,
    // which checkGiftCard then reports as invalid JSON.
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return text.str();
}

} // namespace

// Returns the first problem found, or an empty string when the document is usable. compact is
// written only in that last case.
std::string checkGiftCard(std::string_view text, std::string* compact) {
    // The false argument turns off exceptions; a syntax error gives a discarded value instead.
    Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded()) return "not valid JSON";
    if (!doc.is_object()) return "not a JSON object";
    if (!doc.contains("code") || !isInt32(doc["code"])) return "'code' must be a whole number (200 opens the rewards)";
    if (!doc.contains("email") || !doc["email"].is_string()) return "'email' must be text";
    for (const char* key : {"dollar", "limit", "probability", "vice_model"})
        if (!doc.contains(key)) return cat("'", key, "' is missing");
    if (auto e = checkAmounts(doc["dollar"], "dollar"); !e.empty()) return e;
    if (auto e = checkRanges(doc["limit"], "limit", std::numeric_limits<std::int32_t>::max()); !e.empty()) return e;
    if (auto e = checkRanges(doc["probability"], "probability", 100); !e.empty()) return e;
    if (!doc["vice_model"].is_object()) return "'vice_model' must be an object of modules";
    for (auto it = doc["vice_model"].begin(); it != doc["vice_model"].end(); ++it)
        if (auto e = checkViceModel(it.key(), it.value()); !e.empty()) return e;
    // Indent -1 writes everything on one line without the file's spacing, with the keys in their
    // original order.
    if (compact) *compact = doc.dump(-1, ' ', false, Json::error_handler_t::replace);
    return {};
}

GiftCardFiles::GiftCardFiles(std::filesystem::path configDir, Seal seal, std::chrono::milliseconds checkEvery)
    : dir_(std::move(configDir)), seal_(std::move(seal)), checkEvery_(checkEvery) {
    // Until the files are read, the built-in tables answer, so current() never hands out nothing.
    for (Country c : {Country::China, Country::Foreign}) {
        std::string compact;
        std::string problem = checkGiftCard(builtInDefault(cat(countryName(c), ".json")), &compact);
        if (!problem.empty()) Log::error(cat("built-in ", countryName(c), " reward configuration: ", problem));
        slots_[int(c)].answer = make(std::move(compact));
    }
}

std::filesystem::path GiftCardFiles::pathOf(Country country) const {
    return dir_ / cat(countryName(country), ".json");
}

std::shared_ptr<const GiftCardFiles::Answer> GiftCardFiles::make(std::string compact) const {
    auto answer = std::make_shared<Answer>();
    // Without a seal function the sealed form is simply the plain text. compact is still needed
    // for parsing, so it is moved into plain only at the end.
    answer->sealed = seal_ ? seal_(compact) : compact;
    // The document passed checkGiftCard, so the tables are objects of whole numbers.
    auto doc = nlohmann::json::parse(compact, nullptr, false);
    auto largest = [](const nlohmann::json& table) {
        std::int64_t most = 0;
        if (table.is_object())
            for (const auto& v : table)
                if (v.is_number_integer()) most = std::max(most, v.get<std::int64_t>());
        return most;
    };
    if (doc.is_object()) {
        answer->largestAmount = largest(doc.value("dollar", nlohmann::json()));
        answer->largestDailyLimit = largest(doc.value("limit", nlohmann::json()));
        // The largest amount covers the main table and those of the modules: a main maximum of 500
        // with modules at 300 and 900 gives 900. A missing or empty table counts as 0.
        if (auto vice = doc.find("vice_model"); vice != doc.end() && vice->is_object())
            for (const auto& m : *vice)
                if (m.is_object())
                    answer->largestAmount = std::max(answer->largestAmount, largest(m.value("dollar", nlohmann::json())));
    }
    answer->plain = std::move(compact);
    return answer;
}

bool GiftCardFiles::seed() {
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    if (ec) {
        Log::error(cat("reward configuration folder ", dir_.string(), " cannot be made: ", ec.message()));
        return false;
    }
    bool ok = true;
    for (Country c : {Country::China, Country::Foreign}) {
        auto path = pathOf(c);
        // An existing file is left alone, so an operator's edits survive a restart.
        if (!std::filesystem::exists(path, ec)) {
            std::ofstream out(path, std::ios::binary);
            out << builtInDefault(path.filename().string());
            // Closing flushes the buffer, so a full disk may show only now; the stream is tested
            // after this for that reason.
            out.close();
            if (!out) {
                Log::error(cat("reward configuration ", path.string(), " cannot be written"));
                ok = false;
            } else {
                Log::info(cat("wrote the default reward configuration ", path.string()));
            }
        }
        // Forced, so the file is read whatever the slot remembers. It also runs when writing
        // failed, and the built-in answer then stays unless the file proves usable.
        refresh(c, slots_[int(c)], true);
    }
    return ok;
}

// Hands out a shared pointer, so a caller can go on using its answer after a newer one has
// replaced it in the slot.
std::shared_ptr<const GiftCardFiles::Answer> GiftCardFiles::current(Country country) {
    Slot& slot = slots_[int(country)];
    // A steady clock keeps the interval right when the system time is changed.
    const auto now = std::chrono::steady_clock::now();
    bool check = false;
    std::shared_ptr<const Answer> answer;
    {
        std::lock_guard lock(slot.mutex);
        // At most one look at the file per interval, by whichever request comes first.
        if (now >= slot.nextCheck) {
            // Set before the file is looked at, so requests arriving during the check skip it and
            // take the present answer. With a five-second interval, a check at 10 s puts the next
            // at 15 s or later.
            slot.nextCheck = now + checkEvery_;
            check = true;
        }
        answer = slot.answer;
    }
    if (check) {
        // Runs without the mutex, which refresh locks itself; holding it here would deadlock. The
        // answer is fetched again afterwards because refresh may have replaced it.
        refresh(country, slot, false);
        std::lock_guard lock(slot.mutex);
        answer = slot.answer;
    }
    return answer;
}

void GiftCardFiles::refresh(Country country, Slot& slot, bool force) {
    const auto path = pathOf(country);
    std::error_code ec;
    // Taken before the content is read: if the file is written in between, its newer stamp differs
    // from the remembered one and the next check reads it again.
    auto stamp = std::filesystem::last_write_time(path, ec);
    if (ec) {
        // Only the forced call from seed warns; the periodic checks stay silent about a missing
        // file and keep the current answer.
        if (force) Log::warning(cat("reward configuration ", path.string(), " cannot be read; serving the built-in one"));
        return;
    }
    auto size = std::filesystem::file_size(path, ec);
    if (ec) return;
    {
        std::lock_guard lock(slot.mutex);
        // The size also reveals an edit that falls within the same timestamp step, provided the
        // length changed.
        if (!force && slot.known && slot.stamp == stamp && slot.size == size) return;
        // Remember the stamp even when the file turns out broken, so it is reported once per change.
        slot.stamp = stamp;
        slot.size = size;
        slot.known = true;
    }
    auto text = readFile(path);
    if (!text) {
        Log::error(cat("reward configuration ", path.string(), " cannot be read; the previous one stays in service"));
        return;
    }
    std::string compact;
    std::string problem = checkGiftCard(*text, &compact);
    if (!problem.empty()) {
        Log::error(cat("reward configuration ", path.string(), " is not usable (", problem,
                       "); the previous one stays in service"));
        return;
    }
    // Sealing and parsing happen before the lock is taken, so other requests wait only for the
    // pointer to be swapped.
    auto answer = make(std::move(compact));
    std::lock_guard lock(slot.mutex);
    slot.answer = std::move(answer);
}

} // namespace reward_server
