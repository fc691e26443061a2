/*
 * Checks a file cache whose disk work runs on a worker while its answers come back through a
 * MainThreadQueue. A request returns at once, the worker carries it out, and the completion waits
 * in the queue until the test drains it, which stands in for the frame loop. Completions therefore
 * run on the test's own thread and may set its local variables without a lock. The tests cover
 * order, failure, refused names and shutdown, each in a scratch directory.
 */
#include "platform/storage/cache_files.hpp"

#include "platform/core/main_queue.hpp"

#include "storage_test_support.hpp"

#include <chrono>
#include <thread>

using platform::Bytes;
using platform::CacheFiles;
using platform::MainThreadQueue;
using namespace storage_test;

namespace {

class CacheFilesTest : public ScratchDir {
protected:
    // Drains like the frame loop until `done` holds; fails the test if it never does.
    template <class Pred>
    void drainUntil(Pred done) {
        // A steady clock is not moved by changes to the system time. FAIL() returns from the
        // function it stands in, so it can be used only where that returns void; results reach the
        // tests through captured variables instead.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            queue_.drain();
            if (std::chrono::steady_clock::now() > deadline) {
                FAIL() << "completion never arrived";
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Belongs to the fixture, so it outlives the CacheFiles objects made in the test bodies.
    // Completions can still be drained after such an object is gone.
    MainThreadQueue queue_;
};

// A pattern that shows lost or shifted bytes: it starts 3, 10, 17 and wraps at 256, so i = 36
// gives 255 and i = 37 gives 6. As 7 is odd, 256 different values pass before it repeats.
Bytes someBytes(std::size_t n) {
    Bytes out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = std::uint8_t(i * 7 + 3);
    return out;
}

} // namespace

TEST_F(CacheFilesTest, WriteThenReadRoundTripsOnTheMainThread) {
    // Neither of the two nested directories exists yet, so the write also has to create the path.
    const auto cacheDir = dir() / "not-yet" / "cache";
    CacheFiles files(cacheDir, queue_);
    const auto mainThread = std::this_thread::get_id();
    const Bytes data = someBytes(200000);

    std::optional<bool> wrote;
    std::thread::id wroteOn;
    files.writeFile("banner.png", data, [&](bool ok) {
        wrote = ok;
        wroteOn = std::this_thread::get_id();
    });
    // Nothing runs until the loop drains, even if the worker has long finished.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Asks whether the optional is still empty, meaning that no completion has run, not whether
    // the write failed.
    EXPECT_FALSE(wrote);
    drainUntil([&] { return wrote.has_value(); });
    EXPECT_TRUE(*wrote);
    EXPECT_EQ(wroteOn, mainThread);
    EXPECT_TRUE(files.exists("banner.png"));
    EXPECT_FALSE(files.exists("other.png"));

    // Two layers: the outer optional says that the completion has run, the inner one whether there
    // was a file to read. One layer could not tell "not yet" from "nothing there".
    std::optional<std::optional<Bytes>> read;
    files.readFile("banner.png", [&](std::optional<Bytes> bytes) {
        EXPECT_EQ(std::this_thread::get_id(), mainThread);
        read = std::move(bytes);
    });
    drainUntil([&] { return read.has_value(); });
    ASSERT_TRUE(*read);
    EXPECT_EQ(**read, data);
    // Only the file itself is left in the directory: the partial copy was renamed over it.
    EXPECT_EQ(std::distance(fs::directory_iterator(cacheDir), fs::directory_iterator()), 1);
}

TEST_F(CacheFilesTest, RequestsRunInOrderAndAWriteReplacesTheWholeFile) {
    CacheFiles files(dir(), queue_);
    std::vector<std::string> events;
    std::optional<Bytes> finalRead;
    // The long write goes first so that the short one has something to replace. Writing 3 bytes
    // over 5000 without cutting the file would leave a tail of 4997, which the read would return.
    files.writeFile("a", someBytes(5000), [&](bool ok) { events.push_back(ok ? "long" : "long failed"); });
    files.writeFile("a", Bytes{1, 2, 3}, [&](bool ok) { events.push_back(ok ? "short" : "short failed"); });
    files.readFile("a", [&](std::optional<Bytes> b) {
        events.push_back("read");
        finalRead = std::move(b);
    });
    // No bytes is still a valid file: the write reports success and the file exists afterwards.
    files.writeFile("empty", Bytes{}, [&](bool ok) { events.push_back(ok ? "empty" : "empty failed"); });
    drainUntil([&] { return events.size() == 4; });
    EXPECT_EQ(events, (std::vector<std::string>{"long", "short", "read", "empty"}));
    ASSERT_TRUE(finalRead);
    EXPECT_EQ(*finalRead, (Bytes{1, 2, 3}));
    EXPECT_TRUE(files.exists("empty"));
}

TEST_F(CacheFilesTest, MissingFileReadsAsNothing) {
    CacheFiles files(dir(), queue_);
    std::optional<std::optional<Bytes>> read;
    files.readFile("never-written", [&](std::optional<Bytes> b) { read = std::move(b); });
    drainUntil([&] { return read.has_value(); });
    // Tests the inner optional. The completion did run, and it brought no bytes.
    EXPECT_FALSE(*read);
}

TEST_F(CacheFilesTest, NamesThatAreNotPlainFileNamesAreRefused) {
    const auto cacheDir = dir() / "cache";
    fs::create_directories(cacheDir);
    // A real file just outside the cache directory. One of the names below points at it, so a read
    // that followed the path would find something and a write would change it.
    writeAll(dir() / "outside", {'k', 'e', 'e', 'p'});
    CacheFiles files(cacheDir, queue_);
    // The last name is built with its length, since a plain literal would end at the zero byte and
    // become the valid name "a". The backslash is refused on every platform, along with the
    // forward slash.
    const std::string names[] = {"../x", "..", ".", "", "sub/x", "sub\\x", "/tmp/x", "../outside",
                                 std::string("a\0b", 3)};
    int answered = 0;
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(CacheFiles::validName(name));
        EXPECT_FALSE(files.exists(name));
        // A refused request still gets its answer, false for a write and nothing for a read.
        // Callers can count on one completion for each call, here 9 names times 2, or 18.
        files.writeFile(name, Bytes{'b', 'a', 'd'}, [&](bool ok) {
            EXPECT_FALSE(ok);
            ++answered;
        });
        files.readFile(name, [&](std::optional<Bytes> b) {
            EXPECT_FALSE(b);
            ++answered;
        });
    }
    drainUntil([&] { return answered == 2 * int(std::size(names)); });
    // This is where "../x" would have landed, one level above the cache directory.
    EXPECT_FALSE(fs::exists(dir() / "x"));
    EXPECT_EQ(readAll(dir() / "outside"), (std::vector<char>{'k', 'e', 'e', 'p'}));
    EXPECT_TRUE(fs::is_empty(cacheDir));
    EXPECT_TRUE(LogCapture::saw({"../x", "not a plain file name"})) << LogCapture::dump();
    // Dots inside a name are fine.
    EXPECT_TRUE(CacheFiles::validName("avatar..v2.png"));
    EXPECT_TRUE(CacheFiles::validName(".hidden"));
}

TEST_F(CacheFilesTest, WritesAlreadyAskedForFinishWhenTheObjectGoes) {
    std::optional<bool> wrote;
    {
        CacheFiles files(dir(), queue_);
        // The braces end the object's life right after the request, so its destructor has to wait
        // for the pending write; the file is looked for directly afterwards. The completion is
        // still in the queue then and has to run without the object.
        files.writeFile("late.bin", someBytes(100000), [&](bool ok) { wrote = ok; });
    }
    EXPECT_TRUE(fs::exists(dir() / "late.bin"));
    queue_.drain();
    ASSERT_TRUE(wrote);
    EXPECT_TRUE(*wrote);
}

TEST_F(CacheFilesTest, WriteFailureIsReported) {
    // The cache directory path is taken by a file, so nothing can be written there.
    writeAll(dir() / "cache", {'x'});
    CacheFiles files(dir() / "cache", queue_);
    std::optional<bool> wrote;
    files.writeFile("a.bin", Bytes{1}, [&](bool ok) { wrote = ok; });
    drainUntil([&] { return wrote.has_value(); });
    // The failure reaches the caller through the usual completion, and the log names the directory
    // concerned.
    EXPECT_FALSE(*wrote);
    EXPECT_TRUE(LogCapture::saw({"cache files", (dir() / "cache").string()})) << LogCapture::dump();
}

// Making and converting bytes (a picture's encoding and decoding) happens on the worker; what
// the main thread gets is the result, and a maker or converter that fails leaves no file and
// reports nothing read.
TEST_F(CacheFilesTest, BytesMadeAndConvertedOnTheWorker) {
    CacheFiles files(dir(), queue_);
    const auto mainThread = std::this_thread::get_id();
    std::thread::id madeOn, convertedOn;

    // One slot for each write, empty until its completion runs. The wait below asks whether both
    // slots are filled, not whether both writes succeeded.
    std::vector<std::optional<bool>> wrote(2);
    files.writeFileMadeBy("made.bin", [&]() -> std::optional<Bytes> {
        madeOn = std::this_thread::get_id();
        return someBytes(64);
    }, [&](bool ok) { wrote[0] = ok; });
    // A maker that returns nothing counts as a failed write: the completion gets false and no file
    // appears under that name.
    files.writeFileMadeBy("refused.bin", [] { return std::optional<Bytes>(); }, [&](bool ok) { wrote[1] = ok; });
    drainUntil([&] { return wrote[0] && wrote[1]; });
    EXPECT_TRUE(*wrote[0]);
    EXPECT_FALSE(*wrote[1]);
    EXPECT_NE(madeOn, mainThread);
    EXPECT_TRUE(files.exists("made.bin"));
    EXPECT_FALSE(files.exists("refused.bin"));

    struct Case {
        const char* name;
        bool convertFails;
        std::optional<std::size_t> expected;
    };
    // Nothing can come back for three reasons: the converter fails, the file is missing, or the
    // name is refused. In the last two the converter is set to succeed, so the empty result has to
    // come from the read itself.
    const Case cases[] = {{"made.bin", false, 64}, {"made.bin", true, std::nullopt},
                          {"missing.bin", false, std::nullopt}, {"../made.bin", false, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A flag of its own, because an empty result is a proper answer here and could not show
        // that the completion has run.
        bool arrived = false;
        std::optional<std::size_t> got;
        files.readFileAs<std::size_t>(c.name, [&, fails = c.convertFails](Bytes bytes) -> std::optional<std::size_t> {
            convertedOn = std::this_thread::get_id();
            if (fails) return std::nullopt;
            return bytes.size();
        }, [&](std::optional<std::size_t> size) {
            EXPECT_EQ(std::this_thread::get_id(), mainThread);
            arrived = true;
            got = size;
        });
        drainUntil([&] { return arrived; });
        EXPECT_EQ(got, c.expected);
    }
    EXPECT_NE(convertedOn, mainThread);
}
