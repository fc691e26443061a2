// The build-time art: every picture the layout and the shop table name is drawn, whole and inside
// its frame; 9-slice pictures stretch without distortion and their images are of type Sliced;
// the borders file reads back through the painter's parser; shop knives wear their row's colour.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tools/art/art.hpp"

#include "platform/ui/gl/sprite_borders.hpp"

namespace {

namespace fs = std::filesystem;
using art::Canvas;
using art::Col;
using art::Picture;

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

const fs::path kAssets = fs::path(ORCHARD_SOURCE_DIR) / "assets";

const art::Font& font() {
    static art::Font f = [] {
        art::Font loaded;
        loaded.load(ORCHARD_ART_FONT);
        return loaded;
    }();
    return f;
}

std::vector<art::ShopRow> shippedShop() {
    std::string error;
    auto rows = art::readShopTable(readText(kAssets / "ShopItem/shopItem.json"), error);
    EXPECT_EQ(error, "");
    return rows;
}

std::vector<Picture> everyPicture() {
    std::vector<Picture> all = art::uiPictures(font());
    for (auto& p : art::rankingPictures(font())) all.push_back(std::move(p));
    for (auto& p : art::shopPictures(shippedShop())) all.push_back(std::move(p));
    all.push_back(art::windowIcon());
    return all;
}

Canvas drawn(const Picture& p) {
    Canvas c(p.width, p.height);
    p.draw(c);
    return c;
}

float maxChannelGap(const Col& a, const Col& b) {
    return std::max({std::fabs(a.r * a.a - b.r * b.a), std::fabs(a.g * a.a - b.g * b.a),
                     std::fabs(a.b * a.a - b.b * b.a), std::fabs(a.a - b.a)});
}

TEST(ArtPictures, EverySpriteTheLayoutNamesIsDrawnAndVisible) {
    std::string error;
    const auto named = art::readManifest(readText(kAssets / "Sprites/manifest.json"), error);
    ASSERT_EQ(error, "");
    ASSERT_FALSE(named.empty());
    std::map<std::string, const Picture*> byPath;
    auto pictures = art::uiPictures(font());
    for (auto& p : art::rankingPictures(font())) pictures.push_back(std::move(p));
    for (const auto& p : pictures) byPath[p.path] = &p;
    for (const auto& name : named) {
        SCOPED_TRACE(name);
        auto it = byPath.find(name);
        ASSERT_NE(it, byPath.end()) << "nobody draws it";
        const Canvas c = drawn(*it->second);
        int solid = 0;
        for (int y = 0; y < c.height(); ++y)
            for (int x = 0; x < c.width(); ++x) solid += c.at(x, y).a > 0.5f;
        EXPECT_GT(solid, c.width() * c.height() / 20) << "hardly anything is painted";
    }
}

// A shape that runs off the canvas shows a hard cut in the game. Pictures meant to fill their
// rectangle edge to edge (bars, 9-slices, the loading back) are the exceptions.
TEST(ArtPictures, NothingIsCutByThePictureEdge) {
    const std::set<std::string> edgeToEdge{"Sprites/UI/loading_back", "Sprites/UI/loading_fill",
                                           "Sprites/UI/potion_back", "Sprites/UI/potion_fill"};
    for (const Picture& p : everyPicture()) {
        if (p.border.any() || edgeToEdge.count(p.path)) continue;
        SCOPED_TRACE(p.path);
        const Canvas c = drawn(p);
        float worst = 0.f;
        for (int x = 0; x < c.width(); ++x) worst = std::max({worst, c.at(x, 0).a, c.at(x, c.height() - 1).a});
        for (int y = 0; y < c.height(); ++y) worst = std::max({worst, c.at(0, y).a, c.at(c.width() - 1, y).a});
        EXPECT_LT(worst, 0.15f);
    }
}

// Stretching a 9-slice repeats its middle column sideways and spreads its middle rows: so every
// middle column must be the same, and the middle rows must change only gradually (a gradient),
// never carry a detail such as a highlight edge that stretching would smear.
TEST(ArtPictures, SlicedPicturesStretchWithoutDistortion) {
    int sliced = 0;
    for (const Picture& p : art::uiPictures(font())) {
        if (!p.border.any()) continue;
        ++sliced;
        SCOPED_TRACE(p.path);
        const art::Border& b = p.border;
        ASSERT_LT(b.left + b.right, p.width) << "no middle column";
        ASSERT_LE(b.top + b.bottom, p.height);
        const Canvas c = drawn(p);
        float columnGap = 0.f;
        for (int y = 0; y < c.height(); ++y)
            for (int x = b.left; x < c.width() - b.right; ++x)
                columnGap = std::max(columnGap, maxChannelGap(c.at(x, y), c.at(b.left, y)));
        EXPECT_LT(columnGap, 2.f / 255.f) << "the middle columns differ";
        // Without top and bottom borders the picture is simply scaled up and down as a whole.
        const int top = b.top, bottom = c.height() - b.bottom - 1;
        if ((b.top == 0 && b.bottom == 0) || bottom <= top) continue;
        float rowGap = 0.f;
        for (int y = top; y <= bottom; ++y) {
            const float t = float(y - top) / float(bottom - top);
            for (int x = 0; x < c.width(); ++x) {
                const Col a = c.at(x, top), z = c.at(x, bottom), v = c.at(x, y);
                const Col straight{a.r + (z.r - a.r) * t, a.g + (z.g - a.g) * t, a.b + (z.b - a.b) * t,
                                   a.a + (z.a - a.a) * t};
                rowGap = std::max(rowGap, maxChannelGap(v, straight));
            }
        }
        EXPECT_LT(rowGap, 16.f / 255.f) << "the middle rows hold more than a gradient";
    }
    EXPECT_GE(sliced, 8);
}

// Which images stretch by 9-slice is said twice: by the picture's border and by the layout's image
// type. An image of type Sliced on a picture without border draws stretched corners; a bordered
// picture on a Simple image gets squashed corners.
TEST(ArtPictures, LayoutImagesAreSlicedExactlyWhenTheirPictureHasABorder) {
    std::map<std::string, bool> bordered;
    for (const Picture& p : art::uiPictures(font())) bordered[p.path] = p.border.any();
    int checked = 0;
    std::function<void(const nlohmann::json&, const std::string&)> walk = [&](const nlohmann::json& n,
                                                                              const std::string& where) {
        if (!n.is_object()) return;
        const std::string here = where + "/" + n.value("name", std::string("?"));
        for (const auto& c : n.value("components", nlohmann::json::array())) {
            if (c.value("type", "") != "Image" || !c.contains("sprite")) continue;
            const std::string sprite = c["sprite"];
            const std::string type = c.value("imageType", "Simple");
            ++checked;
            ASSERT_TRUE(bordered.count(sprite)) << here << " names " << sprite << ", which is not drawn";
            if (type == "Sliced") {
                EXPECT_TRUE(bordered[sprite]) << here << ": Sliced, but " << sprite << " has no border";
            } else if (type != "Filled") {
                EXPECT_FALSE(bordered[sprite]) << here << ": " << type << ", but " << sprite << " is a 9-slice";
            }
        }
        for (const auto& child : n.value("children", nlohmann::json::array())) walk(child, here);
    };
    for (const auto& entry : fs::directory_iterator(kAssets / "Scenes/UI")) {
        if (entry.path().extension() != ".json") continue;
        walk(nlohmann::json::parse(readText(entry.path())), entry.path().stem().string());
    }
    EXPECT_GT(checked, 50);
}

TEST(ArtPictures, BordersFileReadsBackThroughThePaintersParser) {
    const auto pictures = art::uiPictures(font());
    std::string error;
    const auto borders = platform::gl::parseSpriteBorders(art::bordersJson(pictures), &error);
    EXPECT_EQ(error, "");
    int sliced = 0;
    for (const Picture& p : pictures) {
        const auto border = platform::gl::borderForFile(borders, "/some/root/" + p.path + ".png");
        if (!p.border.any()) {
            EXPECT_TRUE(border.empty()) << p.path;
            continue;
        }
        ++sliced;
        EXPECT_EQ(border.left, float(p.border.left)) << p.path;
        EXPECT_EQ(border.bottom, float(p.border.bottom)) << p.path;
        EXPECT_EQ(border.right, float(p.border.right)) << p.path;
        EXPECT_EQ(border.top, float(p.border.top)) << p.path;
    }
    EXPECT_EQ(borders.size(), std::size_t(sliced));
}

// The money-pieces badge fills by quarters: each piece adds about the same green area, and the
// pictures are told apart by the count, not swapped.
TEST(ArtPictures, MoneyPiecesBadgeGainsOneEqualQuarterPerPiece) {
    std::map<std::string, const Picture*> byPath;
    auto pictures = art::uiPictures(font());
    for (auto& p : art::rankingPictures(font())) pictures.push_back(std::move(p));
    for (const auto& p : pictures) byPath[p.path] = &p;
    std::vector<int> green;
    for (int i = 0; i <= 4; ++i) {
        const auto it = byPath.find("Sprites/UI/money_pieces_" + std::to_string(i));
        ASSERT_NE(it, byPath.end()) << i;
        const Canvas c = drawn(*it->second);
        int n = 0;
        for (int y = 0; y < c.height(); ++y)
            for (int x = 0; x < c.width(); ++x) {
                const Col px = c.at(x, y);
                n += px.a > 0.9f && px.g > px.r + 0.15f && px.g > px.b + 0.15f;
            }
        green.push_back(n);
    }
    const int quarter = (green[4] - green[0]) / 4;
    ASSERT_GT(quarter, 200);
    for (int i = 1; i <= 4; ++i) EXPECT_NEAR(green[i] - green[i - 1], quarter, quarter / 4) << "piece " << i;
}

// The blade of each shop knife is painted in its row's colour; a row whose colour does not parse
// gets white, and the icons land where the game loads them from.
TEST(ArtPictures, ShopIconsFollowTheirRowsOfTheTable) {
    std::string error;
    const auto rows = art::readShopTable(R"([
        {"id": 0, "icon": "icon_knife_a", "mainColor": "#FF5A3C", "trailingIcon": "icon_trail_a"},
        {"id": 1, "icon": "icon_knife_b", "mainColor": "red", "trailingIcon": ""},
        {"id": 2, "mainColor": "#00FF00"},
        "not a row"])",
                                         error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FLOAT_EQ(rows[1].mainColor.r, 1.f);
    EXPECT_FLOAT_EQ(rows[1].mainColor.g, 1.f);
    EXPECT_FLOAT_EQ(rows[1].mainColor.b, 1.f);
    std::vector<std::string> paths;
    for (const auto& p : art::shopPictures(rows)) paths.push_back(p.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"ShopItem/Icon/icon_knife_a", "ShopItem/Icon/icon_trail_a",
                                               "ShopItem/Icon/icon_knife_b"}));

    art::readShopTable("{\"icon\": 1}", error);
    EXPECT_NE(error, "");

    for (const auto& row : shippedShop()) {
        SCOPED_TRACE(row.icon);
        const auto pictures = art::shopPictures({row});
        ASSERT_FALSE(pictures.empty());
        const Canvas c = drawn(pictures.front());
        int near = 0, painted = 0;
        for (int y = 0; y < c.height(); ++y)
            for (int x = 0; x < c.width(); ++x) {
                const Col px = c.at(x, y);
                if (px.a < 0.95f) continue;
                ++painted;
                const float d = std::hypot(px.r - row.mainColor.r, px.g - row.mainColor.g, px.b - row.mainColor.b);
                near += d < 0.12f;
            }
        EXPECT_GT(near, painted / 20) << "the blade is not in the row's colour";
    }
}

TEST(ArtPictures, DrawingTwiceGivesTheSameBytes) {
    for (const Picture& p : everyPicture()) EXPECT_EQ(drawn(p).rgba8(), drawn(p).rgba8()) << p.path;
}

// Filtering at the edge of a picture mixes in the colour of its clear pixels: those next to the
// paint carry the paint's colour, not black.
TEST(ArtCanvas, ClearPixelsNextToPaintCarryItsColour) {
    Canvas c(32, 32);
    c.fill(art::circle({16.f, 16.f}, 8.f), art::Solid{art::hex("#FF8000")});
    const auto px = c.rgba8();
    auto at = [&](int x, int y, int k) { return int(px[std::size_t((y * 32 + x) * 4 + k)]); };
    EXPECT_EQ(at(16, 16, 3), 255);
    for (int x : {26, 27, 28}) {
        EXPECT_EQ(at(x, 16, 3), 0) << x;
        EXPECT_EQ(at(x, 16, 0), 255) << x;
        EXPECT_EQ(at(x, 16, 1), 128) << x;
        EXPECT_EQ(at(x, 16, 2), 0) << x;
    }
}

} // namespace
