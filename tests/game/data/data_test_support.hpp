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
#include "tests/support/log_capture.hpp"

namespace data_test {

namespace fs = std::filesystem;

// The shared log capture, quiet on the console, with the SDK logger switched on so its chatter
// is captured too.
class SdkLogCapture : public test_support::LogCapture {
public:
    SdkLogCapture() : test_support::LogCapture(Console::Quiet) { Tarnvale::Sdk::Base::LogSdk::IsLogOn(true); }
    ~SdkLogCapture() { Tarnvale::Sdk::Base::LogSdk::IsLogOn(false); }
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
