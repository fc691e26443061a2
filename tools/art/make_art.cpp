// Draws the game's 2D art into a resource root: the UI sprites the layout names, the shop icons of
// the shop item table and the window icon. Run at build time; nothing binary is kept in the
// repository. Fails when the layout's sprite list names a picture nobody draws.
//
//     make_art --out DIR --stamp FILE --manifest Sprites/manifest.json --shop ShopItem/shopItem.json
//              --font DejaVuSans-Bold.ttf [--timing]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/art/art.hpp"

namespace {

bool readFile(const std::string& file, std::string& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::stringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "make_art: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> args;
    bool timing = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--timing") == 0) timing = true;
        else if (i + 1 < argc) args[argv[i]] = argv[i + 1], ++i;
    }
    for (const char* need : {"--out", "--stamp", "--manifest", "--shop", "--font"})
        if (!args.count(need)) {
            std::fprintf(stderr, "usage: make_art --out DIR --stamp FILE --manifest FILE --shop FILE --font FILE\n");
            return 2;
        }

    art::Font font;
    if (!font.load(args["--font"])) return fail("cannot read the font " + args["--font"]);
    std::string text, error;
    if (!readFile(args["--manifest"], text)) return fail("cannot read " + args["--manifest"]);
    const auto named = art::readManifest(text, error);
    if (!error.empty()) return fail(args["--manifest"] + ": " + error);
    if (!readFile(args["--shop"], text)) return fail("cannot read " + args["--shop"]);
    const auto rows = art::readShopTable(text, error);
    if (!error.empty()) return fail(args["--shop"] + ": " + error);

    std::vector<art::Picture> pictures = art::uiPictures(font);
    for (auto& p : art::shopPictures(rows)) pictures.push_back(std::move(p));
    for (auto& p : art::advertPictures(font)) pictures.push_back(std::move(p));
    for (auto& p : art::rankingPictures(font)) pictures.push_back(std::move(p));
    pictures.push_back(art::windowIcon());

    std::set<std::string> drawn;
    for (const auto& p : pictures) drawn.insert(p.path);
    std::string missing;
    for (const auto& name : named)
        if (!drawn.count(name)) missing += " " + name;
    if (!missing.empty()) return fail("the layout names sprites nobody draws:" + missing);

    const std::string out = args["--out"];
    // Two table rows sharing an icon name get the first row's picture.
    std::vector<const art::Picture*> work;
    std::set<std::string> taken;
    for (const auto& p : pictures)
        if (taken.insert(p.path).second) work.push_back(&p);

    // Pictures are independent: draw them on a few threads, each writing its own file.
    std::atomic<std::size_t> nextPicture{0};
    std::mutex failures;
    std::string failed;
    auto worker = [&] {
        for (std::size_t i = nextPicture++; i < work.size(); i = nextPicture++) {
            const art::Picture& p = *work[i];
            const auto start = std::chrono::steady_clock::now();
            art::Canvas canvas(p.width, p.height);
            p.draw(canvas);
            const std::string file = out + "/" + p.path + ".png";
            const bool ok = art::writePng(file, canvas);
            std::lock_guard<std::mutex> lock(failures);
            if (!ok) failed += " " + file;
            if (timing)
                std::fprintf(
                    stderr, "%6.1f ms  %s\n",
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
                    p.path.c_str());
        }
    };
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(worker);
    worker();
    for (auto& t : pool) t.join();
    if (!failed.empty()) return fail("cannot write" + failed);

    const std::string borders = out + "/" + art::kBordersPath + ".json";
    std::ofstream(borders, std::ios::binary) << art::bordersJson(pictures);
    std::ofstream(args["--stamp"]) << "art drawn: " << work.size() << " pictures\n";
    return 0;
}
