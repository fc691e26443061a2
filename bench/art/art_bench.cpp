// The painter runs on every build that touches the art, the layout's sprite list or the shop
// table; these say how long drawing and encoding all pictures take on one thread (make_art spreads
// the pictures over up to eight).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/art/art.hpp"

namespace {

std::vector<art::Picture> everything(const art::Font& font) {
    std::ifstream in(std::filesystem::path(ORCHARD_SOURCE_DIR) / "assets/ShopItem/shopItem.json");
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    auto all = art::uiPictures(font);
    for (auto& p : art::shopPictures(art::readShopTable(text.str(), error))) all.push_back(std::move(p));
    all.push_back(art::windowIcon());
    return all;
}

void BM_DrawEveryPicture(benchmark::State& state) {
    art::Font font;
    if (!font.load(ORCHARD_ART_FONT)) state.SkipWithError("no font");
    const auto pictures = everything(font);
    std::int64_t pixels = 0;
    for (auto _ : state) {
        for (const auto& p : pictures) {
            art::Canvas c(p.width, p.height);
            p.draw(c);
            benchmark::DoNotOptimize(c);
            pixels += std::int64_t(p.width) * p.height;
        }
    }
    state.counters["pictures"] = double(pictures.size());
    state.SetItemsProcessed(pixels);
}
BENCHMARK(BM_DrawEveryPicture)->Unit(benchmark::kMillisecond);

void BM_WriteEveryPicture(benchmark::State& state) {
    art::Font font;
    if (!font.load(ORCHARD_ART_FONT)) state.SkipWithError("no font");
    std::vector<art::Canvas> canvases;
    for (const auto& p : everything(font)) {
        canvases.emplace_back(p.width, p.height);
        p.draw(canvases.back());
    }
    const auto dir = std::filesystem::temp_directory_path() / "orchard_art_bench";
    for (auto _ : state) {
        int i = 0;
        for (const auto& c : canvases)
            benchmark::DoNotOptimize(art::writePng((dir / (std::to_string(i++) + ".png")).string(), c));
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_WriteEveryPicture)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
