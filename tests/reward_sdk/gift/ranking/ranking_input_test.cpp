// Ranking answers are other players' data through the server: entries that cannot be shown are
// left out one by one with a log line, names lose control and direction-override characters and
// are cut by characters, never by bytes; nothing of it crashes the screen.
#include <set>

#include "platform/storage/cache_files.hpp"
#include "reward_sdk/gift/head_picture.hpp"
#include "reward_sdk/gift/ranking_text.hpp"
#include "tests/reward_sdk/gift/ranking/ranking_fixture.hpp"

namespace {

using namespace ranking_test;
using gift_test::logged;

// The podium keeps seven characters of a name that is too long and a row keeps ten, each followed
// by "...". The nine characters of "linebreak" are therefore cut on the podium but whole in a row.
TEST(RankingText, CleaningAndCuttingByCharacters) {
    struct Case {
        std::string in;
        std::string clean, podium, row;
    };
    const std::string longName(10000, 'x');
    // Some literals are split after an escape because \x takes in every hex digit that follows:
    // without the break, the "e" of "evil" would become part of the character code. In the case
    // that is not UTF-8, only the broken bytes go: the "(" after the lone \xc3 stays, and the
    // three bytes that encode a surrogate are dropped.
    const Case cases[] = {
        {"Ann", "Ann", "Ann", "Ann"},
        {"An\nn\t\x7f", "Ann", "Ann", "Ann"},
        {"\xe2\x80\xae" "evil\xe2\x80\xac" "txt", "eviltxt", "eviltxt", "eviltxt"},            // RLO, PDF
        {"\xe2\x81\xa7" "iso\xe2\x81\xa9\xe2\x80\x8f", "iso", "iso", "iso"},                   // RLI, PDI, RLM
        {"\xc2\x85line\xe2\x80\xa8" "break", "linebreak", "linebre...", "linebreak"},          // NEL, LS
        {"bad\xff\xc3(bytes\xed\xa0\x80", "bad(bytes", "bad(byt...", "bad(bytes"},              // not UTF-8
        {"Zoë Ångström", "Zoë Ångström", "Zoë Ång...", "Zoë Ångstr..."},
        {"😀😀😀😀😀😀😀😀😀", "😀😀😀😀😀😀😀😀😀", "😀😀😀😀😀😀😀...", "😀😀😀😀😀😀😀😀😀"},
        {longName, longName, "xxxxxxx...", "xxxxxxxxxx..."},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.substr(0, 20));
        EXPECT_EQ(RankingText::Clean(c.in), c.clean);
        EXPECT_EQ(RankingText::PodiumName(c.in), c.podium);
        EXPECT_EQ(RankingText::RowName(c.in), c.row);
    }
}

// Entries refused alone, each with a reason in the log; the sound ones stay, in order.
TEST(RankingAnswer, EntriesThatCannotBeShownAreLeftOut) {
    // No fixture runs here, so the captured lines are cleared and the sink is set by hand.
    gift_test::lines().clear();
    platform::Log::setSink(&gift_test::capture);
    struct Case {
        const char* entry;
        const char* reason; // empty: kept
    };
    const std::string longName(10000, 'n');
    // Kept in a variable of its own because the table stores only a pointer to its text, which
    // must stay alive until the last check. The entry also shows that the hour and the amounts may
    // be absent.
    const std::string tenThousand = R"({"id":9,"name":")" + longName + R"(","month":1,"day":2})";
    const Case cases[] = {
        {R"({"id":1,"name":"Ann","month":3,"day":7,"hour":"09:12","withdraw_sun_money":"$100.00"})", ""},
        {R"({"name":"NoId","month":3,"day":7})", "'id' is missing"},
        {R"({"id":2,"month":3,"day":7})", "'name' is missing"},
        {R"({"id":2,"name":"NoDate"})", "'month' is missing"},
        {R"({"id":"2","name":"Text id","month":3,"day":7})", "'id' is not a whole number"},
        {R"({"id":2,"name":42,"month":3,"day":7})", "'name' is not text"},
        {R"({"id":2,"name":"Float","month":3.5,"day":7})", "'month' is not a whole number"},
        {R"({"id":2,"name":"Big","month":3,"day":7,"hour":["x"]})", "'hour' is not text"},
        {R"({"id":-4,"name":"Negative","month":3,"day":7})", "is not a place"},
        {R"({"id":99999999999,"name":"Huge","month":3,"day":7})", "'id' is out of range"},
        {R"({"id":3,"name":"BadMonth","month":13,"day":7})", "month 13"},
        {R"({"id":3,"name":"BadDay","month":2,"day":0})", "day 0"},
        {R"({"id":3,"name":"\u0007\u202e","month":2,"day":1})", "the name is empty"},
        {R"({"id":3,"name":"LongTime","month":2,"day":1,"hour":"0000000000000000000000000"})", "'hour' is too long"},
        {R"("just text")", "not an object"},
        {R"(null)", "not an object"},
        {tenThousand.c_str(), ""},
        {R"({"id":4,"name":"Ctl\u0000\u001b[31mRed\u202eX","month":12,"day":31,"hour":"23:59\n"})", ""},
    };
    std::string json = R"({"code":200,"winning":[)";
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        if (i) json += ",";
        json += cases[i].entry;
    }
    json += "]}";
    auto list = ParseRankingListData(json);
    ASSERT_TRUE(list);
    // Three of the eighteen entries have no reason and are kept.
    ASSERT_EQ(list->winning.size(), 3u);
    EXPECT_EQ(list->winning[0].name, "Ann");
    EXPECT_EQ(list->winning[1].name, longName); // shown cut, but it is a name
    // The NUL, the escape character and the direction override are removed, but "[31m" is
    // printable text and stays.
    EXPECT_EQ(list->winning[2].name, "Ctl[31mRedX");
    EXPECT_EQ(list->winning[2].hour, "23:59");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        if (!*cases[i].reason) continue;
        SCOPED_TRACE(cases[i].entry);
        // The number is the entry's position in the answer counted from 1, refused entries
        // included; it is not the id. The second entry is reported as "ranking entry 2".
        EXPECT_TRUE(logged("ranking entry " + std::to_string(i + 1) + " left out: ")) << i;
        EXPECT_TRUE(logged(cases[i].reason));
    }
    platform::Log::setSink(nullptr);
}

// A wrong type at the top level refuses the whole answer and gives a reason, unlike a bad entry,
// which is refused alone. A missing "winning" is no error and means an empty list.
TEST(RankingAnswer, WholeAnswersThatAreNotAList) {
    const char* refused[] = {"", "[]", "not json", R"({"code":"200"})", R"({"code":200,"winning":{"id":1}})",
                             R"({"code":200,"winning":"Ann"})"};
    for (const char* text : refused) {
        std::string problem;
        EXPECT_FALSE(ParseRankingListData(text, &problem)) << text;
        EXPECT_FALSE(problem.empty()) << text;
    }
    auto empty = ParseRankingListData(R"({"code":200})");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->winning.empty());

    // Every one of these 5000 entries is sound, so the 100 left over come from the limit on the
    // list's length.
    std::string many = R"({"code":200,"winning":[)";
    for (int i = 1; i <= 5000; ++i) {
        if (i > 1) many += ",";
        many += R"({"id":)";
        many += std::to_string(i);
        many += R"(,"name":"P","month":1,"day":1})";
    }
    auto capped = ParseRankingListData(many + "]}");
    ASSERT_TRUE(capped);
    EXPECT_EQ(capped->winning.size(), 100u);
}

// A file name per user that the cache folder accepts, different for different users, even for ids
// that would climb out of the folder or are too long for a name.
TEST(HeadPictureFile, OneSafeNamePerUser) {
    // The two long ids differ only in their last character, so a name made by simply cutting the
    // id would give both users the same file. The empty id needs a valid name too.
    const std::string ids[] = {"1029384756", "abc_DEF-9", "../../etc/passwd", "a/b", "a\\b", "..", ".",
                               std::string(300, '7'), std::string(300, '7') + "8", "id with space", "ü", ""};
    std::set<std::string> names;
    for (const std::string& id : ids) {
        const std::string name = HeadPicture::FileName(id);
        EXPECT_TRUE(platform::CacheFiles::validName(name)) << id;
        EXPECT_EQ(name.find('/'), std::string::npos);
        EXPECT_TRUE(name.starts_with("fbhead_") && name.ends_with(".png")) << name;
        names.insert(name);
    }
    // The set drops duplicates, so equal sizes mean that no two ids share a name.
    EXPECT_EQ(names.size(), std::size(ids));
    EXPECT_EQ(HeadPicture::FileName("1029384756"), "fbhead_1029384756.png");
    // The slash at the end of the endpoint is not doubled. Dots in the id are escaped as well, so
    // ".." cannot act as a step up in the path.
    EXPECT_EQ(HeadPicture::Url("https://graph.example/", "12 3/.."),
              "https://graph.example/12%203%2F%2E%2E/picture?width=200&height=200");
    EXPECT_EQ(HeadPicture::Url("", "123"), "");
}

using RankingBadAnswer = RankingFixture;

// A hostile answer from the server fills the screen with what is sound and nothing else.
TEST_F(RankingBadAnswer, ScreenShowsWhatIsSound) {
    const std::string longName(10000, 'W');
    // Set before the screen opens, so that its request receives this answer.
    rankingAnswer = R"({"code":200,"winning":[)"
                    R"({"id":1,"name":")" + longName + R"(","month":1,"day":2},)"
                    R"({"id":2,"name":"\u202eevil\u202c","month":1,"day":2},)"
                    R"({"id":"x","name":"refused","month":1,"day":2},)"
                    R"({"id":3,"name":"<b>bold</b>\n","month":1,"day":2},)"
                    R"({"id":4,"name":"Row\u0000Name\u2067ZZZZZZZZZZ","month":1,"day":2,"hour":"1\r2"},)"
                    R"({"id":5,"month":1,"day":2}]})";
    open();
    // Of the six entries the third has a text id and the sixth no name. Four remain: three fill
    // the podium and one is left for the list.
    ASSERT_TRUE(frameUntil([&] { return ui->RowCount() == 1; }));
    EXPECT_EQ(podium(1)->text(), "WWWWWWW...");
    EXPECT_EQ(podium(2)->text(), "evil");
    // Seven characters are kept, the tag's included, and rich text is off, so the markup is shown
    // as plain text and cannot style the label.
    EXPECT_EQ(podium(3)->text(), "<b>bold...");
    EXPECT_FALSE(podium(3)->richText());
    // The NUL and the direction mark are gone before the name is cut to ten characters.
    EXPECT_EQ(ui->Row(0)->name->text(), "RowNameZZZ...");
    EXPECT_EQ(ui->Row(0)->time->text(), "12");
    EXPECT_TRUE(logged("ranking entry 3 left out"));
    EXPECT_TRUE(logged("ranking entry 6 left out"));
    // A few more frames make sure that no refused entry turns up as a row later.
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(ui->RowCount(), 1u);
}

} // namespace
