/*
 * Gives a device id read from a file in the current activity's data directory, or makes and stores
 * one when there is none to read. getDeviceId() goes back to the file on each call and keeps no
 * copy in memory, so it follows a change of activity. A file whose content is not a well-formed id
 * is renamed aside before a new id is written.
 */
#include "platform/outside/android_id_client.hpp"

#include <chrono>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/core/log.hpp"
#include "platform/core/settings.hpp"
#include "platform/crypto/crypto.hpp"
#include "platform/outside/android_activity.hpp"

namespace platform {
namespace fs = std::filesystem;

namespace {

bool g_failing = false;

constexpr std::size_t kIdBytes = 8;

// Eight bytes make 16 digits, and uppercase is refused: "00ff00ff00ff00ff" passes,
// "00FF00FF00FF00FF" does not.
bool wellFormed(const std::string& id) {
    if (id.size() != kIdBytes * 2) return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Strips only trailing line ends, so the newline that writeId() adds does no harm, while a
// trailing space stays and makes the id fail wellFormed().
std::optional<std::string> readId(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    std::string id = text.str();
    while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.pop_back();
    return id;
}

// Written beside and renamed into place, so a crash mid-write never leaves half an id.
bool writeId(const fs::path& file, const std::string& id) {
    std::error_code ec;
    // An error here is not checked, because a missing directory shows up as a failed open of the
    // temporary file just below.
    fs::create_directories(file.parent_path(), ec);
    const fs::path temp = file.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << id << '\n';
        // Pushes the buffered text out so that a full disk is noticed before the rename; the
        // enclosing block then closes the stream first.
        out.flush();
        if (!out) return false;
    }
    fs::rename(temp, file, ec);
    if (ec) fs::remove(temp, ec);
    return !ec;
}

} // namespace

std::string AndroidIdClient::getDeviceId() {
    if (g_failing) return {};
    AndroidActivity* activity = AndroidActivity::current();
    if (!activity) {
        Log::error("AndroidIdClient.getDeviceId: no activity; no device id");
        return {};
    }
    const fs::path file = activity->dataDir() / kFileName;
    std::error_code ec;
    // With an error code passed, exists() does not throw; a failed check counts as no file and
    // leads on to making a new id.
    if (fs::exists(file, ec)) {
        auto stored = readId(file);
        if (stored && wellFormed(*stored)) return *stored;
        // Keep what was there: an id is identity on the reward server.
        const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch()).count();
        const fs::path aside = file.string() + ".unreadable-" + std::to_string(stamp);
        fs::rename(file, aside, ec);
        Log::warning(cat("device id file ", file.string(), " does not hold an id; kept as ", aside.filename().string(),
                         ", making a new one"));
    }
    const crypto::Bytes random = crypto::randomBytes(kIdBytes);
    // A short result would give an id that wellFormed() rejects on the next call, so none is made
    // from it.
    if (random.size() != kIdBytes) {
        Log::error("AndroidIdClient.getDeviceId: the system random source failed; no device id");
        return {};
    }
    const std::string id = crypto::toHex(random);
    if (!writeId(file, id))
        Log::warning(cat("device id cannot be kept in ", file.string(), "; the next run will get another"));
    return id;
}

void AndroidIdClient::configure(const Settings& settings) { g_failing = settings.flag(FailSetting, false); }
void AndroidIdClient::failing(bool on) { g_failing = on; }
bool AndroidIdClient::failing() { return g_failing; }

} // namespace platform
