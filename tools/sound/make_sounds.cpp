// Synthesises every clip the game plays into OUTPUT_DIR (Audio/Music, Audio/Sfx), so no recorded
// sample is kept in the repository. Run at build time; the stamp lists what was written.
//
//     make_sounds OUTPUT_DIR STAMP_FILE
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/sound/clips.hpp"

namespace fs = std::filesystem;

namespace {

// Leaves an unchanged file alone, so its time stamp does not tell anyone it moved.
bool writeIfChanged(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
    std::error_code ec;
    if (fs::exists(file, ec) && fs::file_size(file, ec) == bytes.size()) {
        std::ifstream in(file, std::ios::binary);
        std::vector<char> old(bytes.size());
        if (in.read(old.data(), std::streamsize(old.size())) &&
            std::equal(old.begin(), old.end(), bytes.begin(), [](char a, std::uint8_t b) { return std::uint8_t(a) == b; }))
            return true;
    }
    fs::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_sounds OUTPUT_DIR STAMP_FILE\n");
        return 2;
    }
    const fs::path outDir = argv[1];
    const auto& list = sound::recipes();
    // Clips are independent: one thread each keeps the build step short.
    std::vector<std::vector<std::uint8_t>> files(list.size());
    {
        std::vector<std::thread> workers;
        for (std::size_t i = 0; i < list.size(); ++i)
            workers.emplace_back([&, i] { files[i] = sound::encodeWav(sound::render(list[i])); });
        for (auto& w : workers) w.join();
    }
    std::string stamp;
    std::size_t total = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const fs::path file = outDir / (list[i].path + ".wav");
        if (!writeIfChanged(file, files[i])) {
            std::fprintf(stderr, "make_sounds: cannot write %s\n", file.string().c_str());
            return 1;
        }
        total += files[i].size();
        stamp += list[i].path + ".wav " + std::to_string(files[i].size()) + "\n";
    }
    std::ofstream(argv[2], std::ios::trunc) << stamp;
    std::printf("make_sounds: %zu clips, %zu bytes\n", list.size(), total);
    return 0;
}
