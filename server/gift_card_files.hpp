#pragma once
// The reward configuration the server hands out, one file per country under the data folder
// (<data-dir>/config/Foreign.json and China.json). The operator edits those files; the server
// notices a changed file within a second and serves the new one once it passes the checks, so a
// typo never reaches the players: a broken file is logged and the last good table (or the
// built-in default) stays in service.
//
// The configuration's row order is meaningful to the game (rows are addressed by position), so
// member order is kept exactly as written in the file.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace reward_server {

enum class Country { China = 0, Foreign = 1 };
std::string_view countryName(Country country);
// "China" or "Foreign", any letter case.
bool parseCountry(std::string_view text, Country& out);

// The committed defaults compiled into the program ("Foreign.json", "China.json",
// "ranking_seed.json"); empty for other names.
std::string_view builtInDefault(std::string_view fileName);

// Checks a configuration document. Empty when it is usable; otherwise what is wrong, for a log
// line. On success `compact` (when given) receives the document without white space, members in
// their original order.
std::string checkGiftCard(std::string_view text, std::string* compact = nullptr);

class GiftCardFiles {
public:
    // `seal` turns the plain answer into the body that goes on the wire; it runs once per change.
    using Seal = std::function<std::string(std::string_view plain)>;
    // A file is looked at again at most once per `checkEvery`.
    GiftCardFiles(std::filesystem::path configDir, Seal seal,
                  std::chrono::milliseconds checkEvery = std::chrono::seconds(1));

    // Writes the built-in default of each country whose file is missing and loads both. False when
    // the folder or a file cannot be written; the built-in tables are still served.
    bool seed();

    struct Answer {
        std::string plain;
        std::string sealed;
        // The largest amount of any module's card and the largest daily limit: together what an
        // honest game can earn in a day with this table (the fraud guard's measure).
        std::int64_t largestAmount = 0;
        std::int64_t largestDailyLimit = 0;
    };
    // The current configuration of a country; never null.
    std::shared_ptr<const Answer> current(Country country);

    std::filesystem::path pathOf(Country country) const;

private:
    struct Slot {
        std::mutex mutex;
        std::shared_ptr<const Answer> answer;
        std::filesystem::file_time_type stamp{};
        std::uintmax_t size = 0;
        bool known = false;
        std::chrono::steady_clock::time_point nextCheck{};
    };
    void refresh(Country country, Slot& slot, bool force);
    std::shared_ptr<const Answer> make(std::string compact) const;

    std::filesystem::path dir_;
    Seal seal_;
    std::chrono::milliseconds checkEvery_;
    Slot slots_[2];
};

} // namespace reward_server
