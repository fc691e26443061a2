/*
 * Gives a test its own empty directory and a quiet log capture, set up before its body and cleared
 * away after it, along with helpers that read, write, search and list files. The functions are
 * inline because more than one test file includes them.
 */
#pragma once
// Scratch directories and log capture shared by the storage tests.
#include "tests/support/log_capture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <unistd.h>

namespace storage_test {

namespace fs = std::filesystem;

inline std::vector<char> readAll(const fs::path& path) {
    // A file that is missing or cannot be opened gives an empty vector, not an error.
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
        // rfind from position 0 can match only at the start, so this tests the prefix without
        // scanning the name.
        if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path());
    }
    return found;
}

using test_support::LogCapture;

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
        // The process id keeps test processes that run side by side apart, the counter the tests
        // within one process.
        dir_ = fs::temp_directory_path() /
               ("orchard-storage-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload reports a failed removal without throwing, so cleanup cannot
        // fail a test.
        fs::remove_all(dir_, ec);
    }
    const fs::path& dir() const { return dir_; }

    LogCapture log_{LogCapture::Console::Quiet};

private:
    fs::path dir_;
};

} // namespace storage_test
