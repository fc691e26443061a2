/*
 * Converts daily records to and from JSON in two ways: through an ordered_json tree, and directly
 * between text and table without one. Both readers leave absent members at 0, ignore unknown ones
 * and give up the whole table at the first bad record, with the reason in the problem text. The
 * member names are spelled out in to_json, DailyDataFromJson, TableReader::target and
 * DumpDailyDataTable, so a new member has to be added in all four.
 */
#include "reward_sdk/gift/daily_data_json.hpp"

#include <cmath>
#include <limits>

namespace Tarnvale::Sdk::Gift {
using nlohmann::ordered_json;

// ordered_json keeps members in the order they are inserted, so the order of these lines is the
// order in the output.
void to_json(ordered_json& out, const DailyData& r) {
    out = ordered_json::object();
    out["client_response_duration"] = r.client_response_duration;
    out["client_request_times"] = r.client_request_times;
    out["money"] = r.money;
    out["reward_count"] = r.reward_count;
    out["interstitial_count"] = r.interstitial_count;
    out["video_count"] = r.video_count;
    out["ad_count"] = r.ad_count;
    out["duration"] = r.duration;
}

ordered_json ToJson(const DailyDataTable& table) {
    ordered_json out = ordered_json::object();
    // Assigning a record goes through to_json above, which the library finds by the argument's
    // namespace.
    for (const auto& [date, record] : table) out[date] = record;
    return out;
}

namespace {

// An integer of T's range; integral floats ("5.0") are taken too, as other JSON readers would.
template <class T>
bool readMember(const ordered_json& object, const char* name, T& into, std::string* problem) {
    auto it = object.find(name);
    // An absent member is no error; the field keeps the default it came with.
    if (it == object.end()) return true;
    const auto& v = *it;
    constexpr auto lo = std::numeric_limits<T>::min();
    constexpr auto hi = std::numeric_limits<T>::max();
    // Tested first because is_number_integer is also true for unsigned values, and one above the
    // signed 64-bit range must not be read as signed.
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u <= std::uint64_t(hi)) {
            into = T(u);
            return true;
        }
    } else if (v.is_number_integer()) {
        auto i = v.get<std::int64_t>();
        if (i >= std::int64_t(lo) && i <= std::int64_t(hi)) {
            into = T(i);
            return true;
        }
    } else if (v.is_number_float()) {
        double d = v.get<double>();
        // hi as double may round up (2^63), so the upper test is strict.
        if (std::isfinite(d) && d == std::trunc(d) && d >= double(lo) && d < double(hi)) {
            into = T(d);
            return true;
        }
    }
    // Reached by numbers out of range or with a fraction as well as by strings, booleans, null,
    // arrays and objects.
    if (problem) *problem = std::string("member \"") + name + "\" is not an integer of its range";
    return false;
}

} // namespace

std::optional<DailyData> DailyDataFromJson(const ordered_json& value, std::string* problem) {
    if (!value.is_object()) {
        if (problem) *problem = "a day's record is not an object";
        return std::nullopt;
    }
    DailyData r;
    // The chain stops at the first bad member, so the problem text names that one.
    if (!readMember(value, "client_response_duration", r.client_response_duration, problem) ||
        !readMember(value, "client_request_times", r.client_request_times, problem) ||
        !readMember(value, "money", r.money, problem) ||
        !readMember(value, "reward_count", r.reward_count, problem) ||
        !readMember(value, "interstitial_count", r.interstitial_count, problem) ||
        !readMember(value, "video_count", r.video_count, problem) ||
        !readMember(value, "ad_count", r.ad_count, problem) ||
        !readMember(value, "duration", r.duration, problem))
        return std::nullopt;
    return r;
}

std::optional<DailyDataTable> DailyDataTableFromJson(const ordered_json& value, std::string* problem) {
    if (!value.is_object()) {
        if (problem) *problem = "it is not a JSON object";
        return std::nullopt;
    }
    DailyDataTable table;
    for (auto it = value.begin(); it != value.end(); ++it) {
        std::string why;
        auto record = DailyDataFromJson(it.value(), &why);
        if (!record) {
            // The date is put in front of the inner reason, so the message shows which day's
            // record failed.
            if (problem) *problem = "date \"" + it.key() + "\": " + why;
            return std::nullopt;
        }
        table.put(it.key(), *record);
    }
    return table;
}

} // namespace Tarnvale::Sdk::Gift

namespace Tarnvale::Sdk::Gift {
namespace {

// Reads {"date":{"member":integer,...},...} without building a tree. Unknown members may hold
// any value; it is skipped whole. Duplicate dates behave as in a JSON tree: the last record wins,
// in the place of the first.
class TableReader final : public nlohmann::json_sax<nlohmann::ordered_json> {
public:
    // Filled day by day while parsing, so after a failure it may hold the days read so far;
    // ParseDailyDataTable does not hand it out then.
    DailyDataTable table;
    std::string problem;

    bool null() override { return otherScalar(); }
    bool boolean(bool) override { return otherScalar(); }
    bool string(string_t&) override { return otherScalar(); }
    bool binary(binary_t&) override { return otherScalar(); }
    // Each event returns true to go on; false makes the parser stop. A number outside a known
    // member is treated like any other scalar.
    bool number_integer(number_integer_t v) override {
        if (!inRecordValue()) return otherScalar();
        return storeSigned(std::int64_t(v));
    }
    bool number_unsigned(number_unsigned_t v) override {
        if (!inRecordValue()) return otherScalar();
        // Checked before the cast, as a larger value would not fit the signed 64-bit type that
        // storeSigned takes.
        if (v > std::uint64_t(std::numeric_limits<std::int64_t>::max())) return badMember();
        return storeSigned(std::int64_t(v));
    }
    bool number_float(number_float_t v, const string_t&) override {
        if (!inRecordValue()) return otherScalar();
        // Integral floats ("5.0") are taken, as other JSON readers would.
        if (!std::isfinite(v) || v != std::trunc(v) || v < -9.2e18 || v > 9.2e18) return badMember();
        return storeSigned(std::int64_t(v));
    }

    bool start_object(std::size_t) override {
        // Inside a skipped value only the nesting is counted, so that its own closing bracket ends
        // the skip and not an inner one.
        if (skipDepth_ > 0) return ++skipDepth_, true;
        if (depth_ == 2) return startSkip();
        // Each day starts from a fresh record; otherwise members absent here would keep the
        // previous day's numbers.
        if (depth_ == 1) record_ = DailyData{};
        ++depth_;
        return true;
    }
    bool end_object() override {
        if (skipDepth_ > 0) return --skipDepth_, true;
        // A record enters the table only when its object closes. A repeated date replaces the
        // whole earlier record and does not merge with it.
        if (depth_ == 2) table.put(date_, record_);
        --depth_;
        return true;
    }
    bool start_array(std::size_t) override {
        if (skipDepth_ > 0) return ++skipDepth_, true;
        // An array in place of the table or of a day's record is an error; inside a record it can
        // only be a member's value.
        if (depth_ < 2) return notAnObject();
        return startSkip();
    }
    bool end_array() override {
        --skipDepth_; // arrays are only ever skipped
        return true;
    }

    bool key(string_t& k) override {
        // Keys inside a skipped value are ignored, so a nested "money" cannot be taken for the
        // record's own member.
        if (skipDepth_ > 0) return true;
        if (depth_ == 1) {
            date_ = k;
        } else {
            memberName_ = k;
            target(k);
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        problem = e.what();
        return false;
    }

private:
    // A number that goes into a member we know; numbers elsewhere are checked like other values.
    bool inRecordValue() const { return skipDepth_ == 0 && depth_ == 2 && known(); }

    // Both pointers are cleared first, so an unknown name leaves neither set, and that is what
    // known() tests.
    void target(const std::string& name) {
        wide_ = nullptr;
        narrow_ = nullptr;
        if (name == "client_response_duration") wide_ = &record_.client_response_duration;
        else if (name == "client_request_times") narrow_ = &record_.client_request_times;
        else if (name == "money") narrow_ = &record_.money;
        else if (name == "reward_count") narrow_ = &record_.reward_count;
        else if (name == "interstitial_count") narrow_ = &record_.interstitial_count;
        else if (name == "video_count") narrow_ = &record_.video_count;
        else if (name == "ad_count") narrow_ = &record_.ad_count;
        else if (name == "duration") narrow_ = &record_.duration;
    }
    bool known() const { return wide_ || narrow_; }

    bool storeSigned(std::int64_t v) {
        if (wide_) {
            *wide_ = v;
        } else if (narrow_) {
            // Only the narrow members need a range check: 3000000000 is accepted for
            // client_response_duration but refused for money.
            if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
                return badMember();
            *narrow_ = std::int32_t(v);
        }
        return true;
    }
    // A value that is no number: fine inside an unknown member, a problem anywhere else.
    bool otherScalar() {
        // The order matters: inside a skipped value anything goes, outside a record nothing but an
        // object does, and only then does the current member decide.
        if (skipDepth_ > 0) return true;
        if (depth_ < 2) return notAnObject();
        return known() ? badMember() : true;
    }
    bool startSkip() {
        // An object or array as the value of a known member is an error; only unknown members are
        // skipped.
        if (known()) return badMember();
        skipDepth_ = 1;
        return true;
    }
    bool notAnObject() {
        // At depth 0 there is no date to name yet; at depth 1 the last key read is the date whose
        // value is wrong.
        problem = depth_ == 0 ? "it is not a JSON object" : "date \"" + date_ + "\": a day's record is not an object";
        return false;
    }
    bool badMember() {
        problem = "date \"" + date_ + "\": member \"" + memberName_ + "\" is not an integer of its range";
        return false;
    }

    int depth_ = 0;     // 1 inside the table, 2 inside a day's record
    int skipDepth_ = 0; // > 0 inside the value of an unknown member
    std::string date_;
    std::string memberName_;
    // At most one of the two is set, and it points into record_. Resetting record_ assigns in
    // place, so the address stays valid. After a record closes the pointer may still be set, but
    // it is consulted only at depth 2, where a key has chosen it anew.
    std::int64_t* wide_ = nullptr;
    std::int32_t* narrow_ = nullptr;
    DailyData record_;
};

void appendKey(std::string& out, const std::string& key) {
    bool plain = true;
    // The bytes are taken as unsigned, so those from 0x80 up fail the upper bound. Quotes,
    // backslashes and control characters need escaping and go to the library too.
    for (unsigned char c : key) plain = plain && c >= 0x20 && c < 0x7f && c != '"' && c != '\\';
    if (plain) {
        out += '"';
        out += key;
        out += '"';
    } else {
        // Rare (only a date that is no date); invalid UTF-8 is replaced rather than thrown over.
        out += nlohmann::ordered_json(key).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    }
}

} // namespace

std::optional<DailyDataTable> ParseDailyDataTable(std::string_view text, std::string* problem) {
    TableReader reader;
    // With strict set, text after the closing brace is an error as well.
    const bool ok = nlohmann::ordered_json::sax_parse(text, &reader, nlohmann::ordered_json::input_format_t::json,
                                                      /*strict=*/true);
    if (!ok) {
        if (problem) *problem = reader.problem.empty() ? std::string("it is not JSON") : reader.problem;
        return std::nullopt;
    }
    // The table is a member of the reader, so without the move the return would copy it.
    return std::move(reader.table);
}

std::string DumpDailyDataTable(const DailyDataTable& table) {
    std::string out;
    // An estimate to avoid repeated growth: names and punctuation take about 150 characters per
    // day, the rest is room for digits. Longer records merely make the string grow.
    out.reserve(2 + table.size() * 200);
    out += '{';
    bool first = true;
    for (const auto& [date, r] : table) {
        // The comma goes before each entry but the first, so an empty table gives "{}" and no
        // comma trails.
        if (!first) out += ',';
        first = false;
        appendKey(out, date);
        // Names and order repeat those of to_json, so that both ways of writing give the same
        // members in the same sequence.
        out += ":{\"client_response_duration\":";
        out += std::to_string(r.client_response_duration);
        out += ",\"client_request_times\":";
        out += std::to_string(r.client_request_times);
        out += ",\"money\":";
        out += std::to_string(r.money);
        out += ",\"reward_count\":";
        out += std::to_string(r.reward_count);
        out += ",\"interstitial_count\":";
        out += std::to_string(r.interstitial_count);
        out += ",\"video_count\":";
        out += std::to_string(r.video_count);
        out += ",\"ad_count\":";
        out += std::to_string(r.ad_count);
        out += ",\"duration\":";
        out += std::to_string(r.duration);
        out += '}';
    }
    out += '}';
    return out;
}

} // namespace Tarnvale::Sdk::Gift
