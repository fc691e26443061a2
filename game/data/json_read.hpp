/*
 * Reads values out of parsed JSON so that one badly typed value costs only itself, not the whole
 * table. parseDocument builds the tree, then a Fields wraps one object together with its path, and
 * its readers copy members into caller-owned variables. Nested records and list entries get a
 * Fields of their own with a longer path, such as "configure.Speeds[2]", so a message points at
 * the exact spot. Messages go to the log and, when the caller passes a notes vector, into that as
 * well; the same pointer travels down through nested readers.
 */
#pragma once
// Field readers shared by this folder's table readers. Private to game/data: it pulls in
// nlohmann/json, which is too heavy for headers other folders include.
#include <climits>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/log.hpp"

namespace game::detail {

using json = nlohmann::json;

// The phrases are worded to follow "found" in a message. The default case takes the library's
// remaining kinds, binary and discarded values.
inline std::string_view kindOf(const json& v) {
    switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::object: return "an object";
    case json::value_t::array: return "a list";
    case json::value_t::string: return "text";
    case json::value_t::boolean: return "true/false";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "an integer";
    case json::value_t::number_float: return "a fractional number";
    default: return "something else";
    }
}

inline bool isInt(const json& v) {
    // Unsigned must be tested first: is_number_integer() is also true for unsigned values, and
    // reading 18446744073709551615 as int64 would turn it into -1, which passes the range test
    // below.
    if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= std::uint64_t(INT_MAX);
    if (v.is_number_integer()) {
        const auto i = v.get<std::int64_t>();
        return i >= INT_MIN && i <= INT_MAX;
    }
    return false;
}

// Whole numbers pass too. The test is made after narrowing, because 1e39 is finite as a double but
// becomes infinity as a float.
inline bool isFloat(const json& v) {
    if (!v.is_number()) return false;
    return std::isfinite(static_cast<float>(v.get<double>()));
}

// Reads the fields of one JSON object; a key of the wrong kind keeps the default and leaves a note.
class Fields {
public:
    // The object is held by reference, so it must outlive this reader; the path is copied. `notes`
    // may be null.
    Fields(const json& object, std::string where, std::vector<std::string>* notes)
        : object_(object), where_(std::move(where)), notes_(notes) {}

    const std::string& where() const { return where_; }

    void note(const std::string& message) const {
        const std::string line = platform::cat(where_, ": ", message);
        platform::Log::warning(line);
        if (notes_) notes_->push_back(line);
    }

    // Null counts as absent: exporters write it for "nothing here".
    const json* find(const char* key) const {
        // On a value that is not an object, find() gives end(), so every key reads as absent.
        auto it = object_.find(key);
        if (it == object_.end() || it->is_null()) return nullptr;
        return &*it;
    }

    // An absent key leaves `out` untouched without a note, so whatever the caller put there
    // beforehand is the default.
    void integer(const char* key, int& out) const {
        if (const json* v = find(key)) {
            if (isInt(*v)) out = v->get<int>();
            else wrong(key, "an integer", *v);
        }
    }
    void number(const char* key, float& out) const {
        if (const json* v = find(key)) {
            if (isFloat(*v)) out = static_cast<float>(v->get<double>());
            else wrong(key, "a number", *v);
        }
    }
    void boolean(const char* key, bool& out) const {
        if (const json* v = find(key)) {
            if (v->is_boolean()) out = v->get<bool>();
            else wrong(key, "true or false", *v);
        }
    }
    void text(const char* key, std::string& out) const {
        if (const json* v = find(key)) {
            if (v->is_string()) out = v->get<std::string>();
            else wrong(key, "text", *v);
        }
    }
    void integers(const char* key, std::vector<int>& out) const {
        list(key, out, "an integer", [](const json& e, int& o) {
            if (!isInt(e)) return false;
            o = e.get<int>();
            return true;
        });
    }
    void numbers(const char* key, std::vector<float>& out) const {
        list(key, out, "a number", [](const json& e, float& o) {
            if (!isFloat(e)) return false;
            o = static_cast<float>(e.get<double>());
            return true;
        });
    }
    // A list of records; `readOne(Fields&, T&)` fills each from its object.
    template <class T, class ReadOne>
    void records(const char* key, std::vector<T>& out, ReadOne readOne) const {
        const json* v = find(key);
        if (!v) return;
        if (!v->is_array()) return wrong(key, "a list", *v);
        readArray(*v, platform::cat(where_, ".", key), notes_, out, readOne);
    }
    // The same for a document whose top level is the list.
    template <class T, class ReadOne>
    static void readArray(const json& array, const std::string& where, std::vector<std::string>* notes,
                          std::vector<T>& out, ReadOne readOne) {
        // `array` must already be known to be a list, since indexing another kind throws;
        // records() checks this first.
        out.clear();
        for (std::size_t i = 0; i < array.size(); ++i) {
            const json& e = array[i];
            const std::string at = platform::cat(where, "[", i, "]");
            if (!e.is_object()) {
                // The temporary Fields exists only to put the entry's own path in front of the
                // message.
                Fields(e, at, notes).note(platform::cat("should be an object, found ", kindOf(e), "; entry skipped"));
                continue;
            }
            // A fresh value per entry, so a field missing here shows its type's default and not
            // the previous entry's value.
            T item{};
            Fields inner(e, at, notes);
            readOne(inner, item);
            out.push_back(std::move(item));
        }
    }
    // A nested record; `readOne(Fields&)` reads it.
    template <class ReadOne>
    void record(const char* key, ReadOne readOne) const {
        // When the key is absent or of another kind, `readOne` is not called and its target keeps
        // what it had.
        const json* v = find(key);
        if (!v) return;
        if (!v->is_object()) return wrong(key, "an object", *v);
        Fields inner(*v, platform::cat(where_, ".", key), notes_);
        readOne(inner);
    }

private:
    template <class T, class Convert>
    void list(const char* key, std::vector<T>& out, const char* want, Convert convert) const {
        const json* v = find(key);
        if (!v) return;
        if (!v->is_array()) return wrong(key, "a list", *v);
        // Cleared only once the value is known to be a list: a missing key or wrong kind keeps the
        // default entries, while an empty list empties them. Rejected elements close up, so [1,
        // "x", 3] read as integers gives {1, 3}, and the index in the note is the one in the file.
        out.clear();
        for (std::size_t i = 0; i < v->size(); ++i) {
            T value{};
            if (convert((*v)[i], value)) out.push_back(value);
            else note(platform::cat("'", key, "'[", i, "] should be ", want, ", found ", kindOf((*v)[i]), "; skipped"));
        }
    }

    // The wording holds only while callers return without having touched their output.
    void wrong(const char* key, const char* want, const json& found) const {
        note(platform::cat("'", key, "' should be ", want, ", found ", kindOf(found), "; left at its default"));
    }

    const json& object_;
    std::string where_;
    std::vector<std::string>* notes_;
};

// Parses a whole document; on failure logs one error naming `source` and returns false. A number
// too large for a double ("1e400") is refused as an out-of-range error, not a parse error: both
// mean the text is unusable.
inline bool parseDocument(std::string_view text, std::string_view source, json& out, std::vector<std::string>* notes) {
    try {
        // The assignment happens after parsing succeeds, so on failure `out` keeps its earlier
        // content.
        out = json::parse(text.begin(), text.end());
        return true;
    } catch (const json::exception& e) {
        const std::string line =
            platform::cat(source, ": malformed JSON (", e.what(), "); it stays unread");
        platform::Log::error(line);
        if (notes) notes->push_back(line);
        return false;
    }
}

// For a document that parses but has the wrong kind at its top level. It only reports; the caller
// must stop reading by itself.
inline void shapeError(std::string_view source, const char* want, const json& found, std::vector<std::string>* notes) {
    const std::string line = platform::cat(source, ": should hold ", want, ", found ", kindOf(found), "; it stays unread");
    platform::Log::error(line);
    if (notes) notes->push_back(line);
}

} // namespace game::detail
