// The ranking list screen against a loopback server: what the podium and the rows show, the one
// request per run, the login button, and the profile picture's cache of one file per user.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/storage/cache_files.hpp"
#include "reward_sdk/gift/data_manager.hpp"
#include "reward_sdk/gift/head_picture.hpp"
#include "tests/reward_sdk/gift/ranking/ranking_fixture.hpp"

namespace {

using namespace ranking_test;
using gift_test::logged;

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

RankingListItemData entry(int id, std::string name, int month = 3, int day = 7) {
    RankingListItemData e;
    e.id = id;
    e.name = std::move(name);
    e.month = month;
    e.day = day;
    e.hour = "09:12";
    e.withdraw_sun_money = "$100.00";
    return e;
}

using RankingFilling = RankingFixture;

// The first three names go to the podium, cut after 8 characters; the rest become rows, cut from
// 12 characters on, with the date as day/month. Places without an entry keep their old text.
TEST_F(RankingFilling, PodiumAndRowsFromTheStoredList) {
    struct Case {
        const char* what;
        std::vector<RankingListItemData> entries;
        std::vector<std::string> podium; // places 1..3 afterwards
        std::vector<std::string> rowNames;
        std::vector<std::string> rowDates;
    };
    const Case cases[] = {
        {"two entries", {entry(1, "Ann"), entry(2, "Bob")}, {"Ann", "Bob", "old 3"}, {}, {}},
        {"four entries", {entry(1, "Ann"), entry(2, "Bob"), entry(3, "Cy"), entry(4, "Dee", 3, 7)},
         {"Ann", "Bob", "Cy"}, {"Dee"}, {"7/3"}},
        {"podium cut after 8",
         {entry(1, "Ninechars"), entry(2, "Eightchr"), entry(3, "九个字的名字真的长")},
         {"Ninecha...", "Eightchr", "九个字的名字真..."}, {}, {}},
        {"rows cut from 12",
         {entry(1, "A"), entry(2, "B"), entry(3, "C"), entry(4, "Twelve chars", 11, 12), entry(5, "Eleven char"),
          entry(6, "十二个字的名字真的非常长")},
         {"A", "B", "C"}, {"Twelve cha...", "Eleven char", "十二个字的名字真的非..."}, {"12/11", "7/3", "7/3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RankingListData data;
        data.winning = c.entries;
        sdk->rankingListData = data;
        if (screenObject->activeInHierarchy()) {
            close();
            frame();
        }
        for (int place = 1; place <= 3; ++place) podium(place)->text("old " + std::to_string(place));
        open();
        for (int i = 0; i < 3 + int(c.entries.size()); ++i) frame();
        for (int place = 1; place <= 3; ++place) EXPECT_EQ(podium(place)->text(), c.podium[place - 1]) << place;
        ASSERT_EQ(ui->RowCount(), c.rowNames.size());
        for (std::size_t i = 0; i < c.rowNames.size(); ++i) {
            EXPECT_EQ(ui->Row(i)->name->text(), c.rowNames[i]);
            EXPECT_EQ(ui->Row(i)->date->text(), c.rowDates[i]);
            EXPECT_EQ(ui->Row(i)->ranking->text(), std::to_string(i + 4));
            EXPECT_EQ(ui->Row(i)->price->text(), "$100.00");
        }
    }
    EXPECT_EQ(rankingRequests, 0); // the list was there already each time
}

// Rows come one per frame, after a frame of the podium alone, each under the one before, and the
// content grows with them.
TEST_F(RankingFilling, OneRowPerFrameStackedDownwards) {
    RankingListData data;
    for (int i = 1; i <= 7; ++i) data.winning.push_back(entry(i, "P" + std::to_string(i)));
    sdk->rankingListData = data;
    open();
    EXPECT_EQ(podium(1)->text(), "P1");
    EXPECT_EQ(ui->RowCount(), 0u);
    std::vector<std::size_t> counts;
    for (int i = 0; i < 6; ++i) {
        frame();
        counts.push_back(ui->RowCount());
    }
    EXPECT_EQ(counts, (std::vector<std::size_t>{1, 2, 3, 4, 4, 4}));
    float lastY = 1.f;
    for (std::size_t i = 0; i < ui->RowCount(); ++i) {
        const float y = platform::RectTransform::of(ui->Row(i)->object()).anchoredPosition().y;
        EXPECT_LT(y, lastY) << i;
        lastY = y;
    }
    const auto& content = platform::RectTransform::of(*ui->pre_item_parent);
    const float rowHeight = platform::RectTransform::of(ui->Row(0)->object()).sizeDelta().y;
    EXPECT_GE(content.sizeDelta().y, 4 * rowHeight);
}

using RankingOpening = RankingFixture;

// One request per run: a second opening rebuilds from the stored list (and starts at the top); a
// failed request is logged, leaves the list as it was and is tried again at the next opening.
TEST_F(RankingOpening, OneRequestPerRunAndAFailureTriedAgain) {
    rankingStatus = 500;
    open();
    ASSERT_TRUE(frameUntil([&] { return logged("排行榜加载失败"); }));
    EXPECT_EQ(ui->RowCount(), 0u);
    EXPECT_FALSE(sdk->rankingListData);
    close();

    rankingStatus = 200;
    rankingAnswer = rankingJson({"Ann", "Bob", "Cy", "Dee", "Eve"});
    open();
    ASSERT_TRUE(frameUntil([&] { return ui->RowCount() == 2; }));
    EXPECT_EQ(rankingRequests, 2);
    EXPECT_EQ(podium(3)->text(), "Cy");

    close();
    auto& content = platform::RectTransform::of(*ui->pre_item_parent);
    content.anchoredPosition(platform::Vec2(0.f, 400.f)); // scrolled down before closing
    frame();
    open();
    EXPECT_EQ(content.anchoredPosition().y, 0.f);
    EXPECT_EQ(ui->RowCount(), 0u); // the old rows went at once
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_EQ(ui->RowCount(), 2u);
    EXPECT_EQ(ui->Row(1)->name->text(), "Eve");
    EXPECT_EQ(rankingRequests, 2);
    EXPECT_EQ(screenObject->getComponentsInChildren<RankingListItem>().size(), 2u);
}

using RankingLogin = RankingFixture;

// Logged out the button offers the login in its colour; the press runs the host's login. After
// the host reports success the button shows the balance in the logged-in colour, the id is kept
// and the picture is downloaded into that user's cache file; a second press does nothing.
TEST_F(RankingLogin, LoginWhileOpenShowsTheBalanceAndThePicture) {
    DataManager::GoldCoin(1234);
    servePicture("1029384756", 200, pngText(solidPicture(200, 40, 40)));
    int loginsAsked = 0;
    sdk->FBLoginBindAction([&] { ++loginsAsked; });
    open();
    frame();
    EXPECT_EQ(loginLabel()->text(), "FB Login");
    EXPECT_EQ(loginLabel()->color(), ui->me_login_text_color);
    EXPECT_TRUE(logged("没有登录fb"));
    const auto placeholder = ui->head->sprite();

    ASSERT_TRUE(ui->btn_login->click());
    EXPECT_EQ(loginsAsked, 1);
    EXPECT_TRUE(logged("login fb"));

    logIn("1029384756");
    EXPECT_EQ(loginLabel()->text(), "$ 12.34");
    EXPECT_EQ(loginLabel()->color(), ui->me_price_text_color);
    EXPECT_NE(ui->me_price_text_color, ui->me_login_text_color);
    EXPECT_EQ(preferences.getString(RankingListUI::kUserIdKey), "1029384756");
    ASSERT_TRUE(frameUntil([&] { return ui->PictureUser() == "1029384756"; }));
    EXPECT_EQ(picturesServed("1029384756"), 1);
    EXPECT_TRUE(logged("下载头像完成"));
    ASSERT_NE(ui->head->sprite(), placeholder);
    const auto& texture = *ui->head->sprite()->texture;
    EXPECT_EQ(texture.file, ui->PicturePath("1029384756").string());
    EXPECT_EQ(texture.width, 200);
    auto cached = platform::decodeImage(fileText(texture.file), "cache");
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->rgba, solidPicture(200, 40, 40).rgba);

    gift_test::lines().clear();
    ASSERT_TRUE(ui->btn_login->click());
    EXPECT_EQ(loginsAsked, 1);
    EXPECT_TRUE(logged("fb已经登录了，不再进行任何操作"));
}

// A picture already in the cache is read from there: no download.
TEST_F(RankingLogin, CachedPictureNeedsNoDownload) {
    const auto file = cacheDir.path() / "cache" / HeadPicture::FileName("5550001");
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << pngText(solidPicture(10, 200, 10));
    servePicture("5550001", 200, pngText(solidPicture(1, 1, 1)));
    open();
    logIn("5550001");
    ASSERT_TRUE(frameUntil([&] { return ui->PictureUser() == "5550001"; }));
    EXPECT_EQ(picturesServed("5550001"), 0);
    EXPECT_TRUE(logged("头像有缓存:"));
    EXPECT_TRUE(logged("头像缓存加载完成"));
    EXPECT_EQ(ui->head->sprite()->texture->file, file.string());

    // Opening again asks for the same picture, which is shown already.
    close();
    frame();
    open();
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(picturesServed("5550001"), 0);
}

// A cache file that does not decode (cut short by a full disk, say) counts as none: the picture
// is downloaded again and the file replaced.
TEST_F(RankingLogin, DamagedCacheFileIsReplaced) {
    const auto file = cacheDir.path() / "cache" / HeadPicture::FileName("5550002");
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << pngText(solidPicture(10, 200, 10)).substr(0, 50);
    servePicture("5550002", 200, pngText(solidPicture(30, 60, 90)));
    open();
    logIn("5550002");
    ASSERT_TRUE(frameUntil([&] { return ui->PictureUser() == "5550002"; }));
    EXPECT_EQ(picturesServed("5550002"), 1);
    auto cached = platform::decodeImage(fileText(file), "cache");
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->rgba, solidPicture(30, 60, 90).rgba);
}

// Another account logging in gets its own picture, file and texture, never the previous face; the
// first one's picture comes back from its own cache file.
TEST_F(RankingLogin, EachUserHasAPictureOfTheirOwn) {
    servePicture("111", 200, pngText(solidPicture(255, 0, 0)));
    servePicture("222", 200, pngText(solidPicture(0, 0, 255)));
    open();
    logIn("111");
    ASSERT_TRUE(frameUntil([&] { return ui->PictureUser() == "111"; }));
    const auto first = ui->head->sprite();
    logIn("222");
    ASSERT_TRUE(frameUntil([&] { return ui->PictureUser() == "222"; }));
    const auto second = ui->head->sprite();
    EXPECT_NE(first->texture.get(), second->texture.get());
    EXPECT_NE(first->texture->file, second->texture->file);
    EXPECT_NE(first->texture->name, second->texture->name);
    EXPECT_EQ(platform::decodeImage(fileText(second->texture->file), "cache")->rgba, solidPicture(0, 0, 255).rgba);
    EXPECT_EQ(platform::decodeImage(fileText(first->texture->file), "cache")->rgba, solidPicture(255, 0, 0).rgba);
    EXPECT_EQ(picturesServed("222"), 1);

    logIn("111");
    ASSERT_TRUE(frameUntil([&] { return ui->PictureUser() == "111"; }));
    EXPECT_EQ(picturesServed("111"), 1);
    EXPECT_EQ(ui->head->sprite()->texture->file, first->texture->file);
    EXPECT_EQ(preferences.getString(RankingListUI::kUserIdKey), "111");
}

// An error status (even with a picture as its body) or a body that is not a picture is a failed
// download: logged, nothing cached, the face shown stays.
TEST_F(RankingLogin, AnErrorPageIsNotTakenForAPicture) {
    struct Case {
        const char* id;
        int status;
        std::string body;
    };
    const Case cases[] = {
        {"404", 404, pngText(solidPicture(9, 9, 9))},
        {"500", 500, "<html>internal error</html>"},
        {"200", 200, "<html><body>Sorry, this content isn't available</body></html>"},
        {"truncated", 200, pngText(solidPicture(9, 9, 9)).substr(0, 60)},
    };
    servePicture("42", 200, pngText(solidPicture(0, 255, 0)));
    open();
    logIn("42");
    ASSERT_TRUE(frameUntil([&] { return ui->PictureUser() == "42"; }));
    const auto shown = ui->head->sprite();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        servePicture(c.id, c.status, c.body);
        gift_test::lines().clear();
        logIn(c.id);
        ASSERT_TRUE(frameUntil([&] { return pictureSettled(); }));
        EXPECT_EQ(picturesServed(c.id), 1);
        EXPECT_TRUE(logged("头像下载失败"));
        EXPECT_FALSE(logged("下载头像完成"));
        EXPECT_EQ(ui->head->sprite(), shown);
        EXPECT_EQ(ui->PictureUser(), "42");
        EXPECT_FALSE(std::filesystem::exists(ui->PicturePath(c.id)));
    }
    // Nothing was cached, so the next try downloads again.
    servePicture("500", 200, pngText(solidPicture(7, 7, 7)));
    logIn("500");
    ASSERT_TRUE(frameUntil([&] { return ui->PictureUser() == "500"; }));
    EXPECT_EQ(picturesServed("500"), 2);
}

// A closed screen ignores the login refresh; it catches up when it is opened.
TEST_F(RankingLogin, ClosedScreenRefreshesWhenOpened) {
    servePicture("77", 200, pngText(solidPicture(1, 2, 3)));
    open();
    frame();
    close();
    frame();
    logIn("77");
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(picturesServed("77"), 0);
    EXPECT_EQ(loginLabel()->text(), "FB Login");
    open();
    EXPECT_EQ(loginLabel()->text(), "$ 0.00");
    ASSERT_TRUE(frameUntil([&] { return ui->PictureUser() == "77"; }));
}

} // namespace
