#pragma once
// Scratch directories and log capture shared by the storage tests.
#include "platform/core/log.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>
#include <unistd.h>

namespace storage_test {

namespace fs = std::filesystem;

inline std::vector<char> readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

inline void writeAll(const fs::path& path, const std::vector<char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

inline bool contains(const std::vector<char>& haystack, std::string_view needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// Files in `dir` whose name starts with `prefix`.
inline std::vector<fs::path> filesStartingWith(const fs::path& dir, const std::string& prefix) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path());
    }
    return found;
}

// Every log line written while the fixture lives.
class LogCapture {
public:
    LogCapture() {
        lines().clear();
        platform::Log::setSink(&LogCapture::sink);
        platform::Log::setConsole(false);
    }
    ~LogCapture() {
        platform::Log::setSink(nullptr);
        platform::Log::setConsole(true);
    }
    static std::vector<std::string> snapshot() {
        std::lock_guard lock(mutex());
        return lines();
    }
    // True when one line holds every piece.
    static bool has(std::initializer_list<std::string_view> pieces) {
        for (const auto& line : snapshot()) {
            bool all = true;
            for (auto p : pieces) all = all && line.find(p) != std::string::npos;
            if (all) return true;
        }
        return false;
    }
    static std::string dump() {
        std::string out;
        for (const auto& line : snapshot()) out += line + "\n";
        return out;
    }

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& lines() {
        static std::vector<std::string> l;
        return l;
    }
    static void sink(platform::LogLevel, std::string_view message) {
        std::lock_guard lock(mutex());
        lines().emplace_back(message);
    }
};

// A fresh directory per test, removed afterwards.
class ScratchDir : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        dir_ = fs::temp_directory_path() /
               ("orchard-storage-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    const fs::path& dir() const { return dir_; }

    LogCapture log_;

private:
    fs::path dir_;
};

} // namespace storage_test
