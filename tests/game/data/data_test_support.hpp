#pragma once
// Scratch asset folders and log capture for the game data tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include <unistd.h>

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/resources.hpp"
#include "reward_sdk/base/log_sdk.hpp"

namespace data_test {

namespace fs = std::filesystem;

// Every log line written while it lives; the SDK logger is switched on so its chatter shows too.
class LogCapture {
public:
    LogCapture() {
        lines().clear();
        platform::Log::setSink(&LogCapture::sink);
        platform::Log::setConsole(false);
        Tarnvale::Sdk::Base::LogSdk::IsLogOn(true);
    }
    ~LogCapture() {
        Tarnvale::Sdk::Base::LogSdk::IsLogOn(false);
        platform::Log::setSink(nullptr);
        platform::Log::setConsole(true);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    static const std::vector<std::string>& all() { return lines(); }
    // Lines holding every one of the pieces.
    static int count(std::initializer_list<std::string_view> pieces) {
        return int(std::count_if(lines().begin(), lines().end(), [&](const std::string& line) {
            return std::all_of(pieces.begin(), pieces.end(),
                               [&](std::string_view p) { return line.find(p) != std::string::npos; });
        }));
    }
    static bool has(std::initializer_list<std::string_view> pieces) { return count(pieces) > 0; }
    static void clear() { lines().clear(); }

private:
    static std::vector<std::string>& lines() {
        static std::vector<std::string> l;
        return l;
    }
    static void sink(platform::LogLevel, std::string_view line) { lines().emplace_back(line); }
};

// A folder of assets made for one test, removed afterwards, with an engine reading from it.
class AssetFolder {
public:
    AssetFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        std::replace(name.begin(), name.end(), '/', '_');
        dir_ = fs::temp_directory_path() / ("orchard-data-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    ~AssetFolder() {
        engine_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    const fs::path& dir() const { return dir_; }

    void write(const std::string& rel, std::string_view text) const {
        const fs::path p = dir_ / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
    }
    void remove(const std::string& rel) const { fs::remove(dir_ / rel); }

    platform::Engine& engine() {
        if (!engine_) engine_ = std::make_unique<platform::Engine>(platform::EngineOptions{1, dir_.string(), {}});
        return *engine_;
    }
    platform::Resources& resources() { return engine().resources(); }

private:
    fs::path dir_;
    std::unique_ptr<platform::Engine> engine_;
};

} // namespace data_test
