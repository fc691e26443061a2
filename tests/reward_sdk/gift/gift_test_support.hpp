#pragma once
// A fresh reward data store per test: an in-memory protected store bound to DataManager, the
// ciphers on the test keys, a server date the test sets, and the log lines written meanwhile.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/log.hpp"
#include "platform/storage/protected_store.hpp"
#include "reward_sdk/base/log_sdk.hpp"
#include "reward_sdk/ciphers/gpc_cryptography.hpp"
#include "reward_sdk/gift/data_manager.hpp"
#include "tests/reward_sdk/ciphers/cipher_test_keys.hpp"

namespace gift_test {

struct LogLine {
    platform::LogLevel level;
    std::string text;
};

inline std::vector<LogLine>& lines() {
    static std::vector<LogLine> all;
    return all;
}
inline void capture(platform::LogLevel level, std::string_view text) { lines().push_back({level, std::string(text)}); }

inline bool logged(std::string_view piece) {
    return std::any_of(lines().begin(), lines().end(),
                       [&](const LogLine& l) { return l.text.find(piece) != std::string::npos; });
}

class StoreTest : public ::testing::Test {
protected:
    static constexpr const char* kSecret = "test-secret-for-the-protected-store";

    void SetUp() override {
        lines().clear();
        platform::Log::setSink(&capture);
        platform::Log::setConsole(false);
        platform::Log::setLevel(platform::LogLevel::Debug);
        Tarnvale::Sdk::Base::LogSdk::IsLogOn(true);
        ASSERT_TRUE(Tarnvale::Sdk::Gift::GPCCryptography::Configure(cipher_test::testKeySettings()));
        Tarnvale::Sdk::Gift::DataManager::Bind(store);
        Tarnvale::Sdk::Gift::DataManager::BindTimeNow([this] { return serverDate; });
    }
    void TearDown() override {
        Tarnvale::Sdk::Gift::DataManager::Unbind();
        Tarnvale::Sdk::Gift::DataManager::BindTimeNow(nullptr);
        Tarnvale::Sdk::Base::LogSdk::IsLogOn(false);
        platform::Log::setSink(nullptr);
        platform::Log::setConsole(true);
        platform::Log::setLevel(platform::LogLevel::Info);
    }

    // Stores a balance copy as the enciphered form of `plain`, the way an earlier run would.
    void storeCopy(int index, const std::string& plain) {
        auto sealed = Tarnvale::Sdk::Gift::GPCCryptography::Take(index)->Encode(plain);
        ASSERT_TRUE(sealed);
        store.setString(index == 0 ? Keys::GoldCoin0 : Keys::GoldCoin1, *sealed);
    }
    std::optional<std::string> copyPlain(int index) {
        const char* key = index == 0 ? Keys::GoldCoin0 : Keys::GoldCoin1;
        if (!store.hasKey(key)) return std::nullopt;
        return Tarnvale::Sdk::Gift::GPCCryptography::Take(index)->Decode(store.getString(key));
    }

    using Keys = Tarnvale::Sdk::Gift::DataManager::Keys;
    platform::ProtectedStore store = platform::ProtectedStore::inMemory(kSecret);
    std::string serverDate; // empty: the server time has not arrived
};

} // namespace gift_test
