/*
 * Runs a PhotoStore over a temporary folder and checks which files it names, writes, reuses, trims
 * and deletes. Most tests pass in a loader, run the returned task to its end and then compare the
 * answer with the loader's call count and the files on disk. Tests of overlapping work start tasks
 * behind a gate, look at the store while they wait, then open the gate and spin until they are
 * done. File ages are set by hand against the same fake clock the store is given, so a test
 * decides how old a file looks.
 */
#include "core/photos/photo_store.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <fstream>
#include <memory>

#include "held_photo_loader.h"
#include "support/async_test.h"
#include "support/child_process.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"
#include "support/test_images.h"

namespace nurv {
namespace {

namespace fs = std::filesystem;
using testing::runTask;
using testing::spinUntil;
using testing::StartedTask;

// Binary mode gives the exact bytes. A file that can't be opened reads as an empty string, so
// compare with text that isn't empty.
std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces the whole content, so an empty text leaves a file of zero length. The folder must exist
// already: a stream that fails to open writes nothing and reports nothing.
void writeText(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string pngOf(int width, int height) { return testing::filledImageBytes(width, height, Qt::darkCyan); }

// A loader whose answer is set before anyone waits for it, so no gate has to be opened. No value
// stands for "no bytes". The counter is shared because the loader may be copied, and each copy has
// to count in the same place.
PhotoBytesLoader answering(std::optional<std::string> bytes, std::shared_ptr<int> calls = nullptr) {
    return [bytes, calls]() -> QCoro::Task<std::optional<std::string>> {
        if (calls) ++*calls;
        Completion<std::optional<std::string>> done;
        done.setValue(bytes);
        return done.wait();
    };
}

// Each test starts with a new store over an empty temporary folder. The store is declared last and
// so destroyed first, while the clock and the counter its settings refer to still exist.
class PhotoStoreTest : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        resetStore();
    }
    // Replaces the store but keeps the folder path, so files already there would meet the new
    // limits. Trimming tests pass small limits to get by with few files.
    void resetStore(std::size_t maxFiles = kPhotoStoreMaxFiles, std::uintmax_t maxBytes = kPhotoStoreMaxBytes) {
        PhotoStoreSettings settings;
        settings.folder = [this] {
            // Counts the calls, so a test can show that a refused request never even asked for the
            // folder.
            ++folderAsks;
            // Spelled with a "." step and a trailing slash, while folder() gives the plain form.
            // Paths compare element by element, so the equal paths expected below also show that
            // the store cleans up what it is given.
            return tempPath("app") / "." / "photo_thumbnails_v1/";
        };
        settings.clock = &clock;
        settings.processId = 4242;
        settings.maxFiles = maxFiles;
        settings.maxBytes = maxBytes;
        store = std::make_unique<PhotoStore>(std::move(settings));
    }
    fs::path folder() const { return tempPath("app") / "photo_thumbnails_v1"; }
    // Sorted because a directory is listed in no fixed order. Throws when the folder doesn't
    // exist.
    std::vector<std::string> namesInFolder() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder())) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // A file time that lies the given minutes before the fake clock's now. The file clock may
    // count from another epoch than the system clock, hence the conversion, and the cast brings
    // the result to the file system's own precision.
    fs::file_time_type fileTimeAgo(std::chrono::minutes ago) const {
        using namespace std::chrono;
        const sys_time<microseconds> now(microseconds(clock.now().microsSinceEpoch()));
        return time_point_cast<fs::file_time_type::duration>(file_clock::from_sys(now) - ago);
    }
    // Uses one fixed scope, so a test that needs the key or path of such a file must name
    // "client-face-preview" too.
    PhotoFile stored(const std::string& id, std::optional<std::string> bytes, const std::string& variant = "v1") {
        return runTask(store->getOrCreateStoredImage(answering(std::move(bytes)), "client-face-preview", id, variant));
    }

    testing::FakeClock clock;
    int folderAsks = 0;
    std::unique_ptr<PhotoStore> store;
};

// Python's hashlib derives the names the same way: an independent oracle.
std::optional<std::vector<std::string>> pythonNames() {
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    // No python3, or a process that doesn't end, gives no names, and the caller skips its test
    // instead of failing.
    if (python.isEmpty()) return std::nullopt;
    QProcess process;
    // The doubled backslash leaves \0 for Python, a NUL byte between the parts. The digits stand
    // in strings of their own because Python would read '\0320' as the octal escape \032 followed
    // by a 0, and the digest would be of another text.
    process.start(python,
                  {QStringLiteral("-c"),
                   QStringLiteral("import hashlib\n"
                                  "h = lambda t: hashlib.sha256(t.encode('utf-8')).hexdigest()\n"
                                  "k = h('client-photo\\0server:doc-7')[:32]\n"
                                  "print(k)\n"
                                  "print(k + '--' + h('owner|image/jpeg\\0original-image-v1')[:24] + '.image')\n"
                                  "print(k + '--' + h('owner|image/jpeg\\0' + '320' + '\\0' + '2')[:24] + "
                                  "'.jpg')\n"
                                  "print(h('bike-photo-catalog\\0bike-9')[:32] + '--catalog.json')\n")});
    if (!testing::waitUntilEnded(process)) return std::nullopt;
    // The output ends with a line break, so without skipping empty parts there would be a fifth,
    // empty name. Trimming removes a carriage return where the platform adds one.
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    std::vector<std::string> out;
    for (const QString& line : lines) out.push_back(line.trimmed().toStdString());
    return out;
}

TEST_F(PhotoStoreTest, FileNamesFollowTheDigestsOfScopeIdAndVariant) {
    const auto expected = pythonNames();
    if (!expected || expected->size() != 4) GTEST_SKIP() << "python3 is not available";
    // Spaces and tabs around scope and id don't count: this gives the key of the bare
    // "client-photo" and "server:doc-7".
    EXPECT_EQ(photoStoreKey(" client-photo ", "server:doc-7\t"), (*expected)[0]);
    // The name is 32 hex digits for scope and id, "--", then 24 for the variant. Files of one
    // photo thus share their first part, which lets all of them be found by key.
    EXPECT_EQ(store->storedImageFile("client-photo", "server:doc-7", "owner|image/jpeg"), folder() / (*expected)[1]);
    EXPECT_EQ(store->photoThumbnailFile(320, "client-photo", "server:doc-7", "owner|image/jpeg"),
              folder() / (*expected)[2]);
    EXPECT_EQ(store->bikePhotoCatalogFile("bike-9"), folder() / (*expected)[3]);
    // The size is part of the digest, so thumbnails of one photo in two sizes are two files.
    EXPECT_NE(store->photoThumbnailFile(360, "client-photo", "server:doc-7", "owner|image/jpeg"),
              folder() / (*expected)[2]);
}

// Blank covers whitespace alone as well as the empty string, and either part being blank is enough
// to refuse the request.
TEST_F(PhotoStoreTest, BlankScopeOrIdAsksNothingAndTouchesNoFolder) {
    auto calls = std::make_shared<int>(0);
    struct Case {
        const char* scope;
        const char* id;
    };
    for (const Case& c : std::vector<Case>{{"", "local:1"}, {"  ", "local:1"}, {"client-photo", " \t"}}) {
        EXPECT_FALSE(runTask(store->getOrCreateStoredImage(answering("x", calls), c.scope, c.id, "v")));
        EXPECT_FALSE(runTask(store->thumbnailFromBytes(pngOf(4, 4), c.scope, c.id, "v")));
        EXPECT_FALSE(runTask(store->getOrBuildThumbnailFromLoader(answering("x", calls), c.scope, c.id, "v")));
        runTask(store->invalidatePhotoKey(c.scope, c.id));
    }
    EXPECT_EQ(*calls, 0);
    // Checked before the catalog read below, so it speaks for the photo requests and invalidations
    // only.
    EXPECT_EQ(folderAsks, 0);
    EXPECT_FALSE(fs::exists(folder()));
    EXPECT_TRUE(runTask(store->readBikePhotoCatalog("  ")).empty());
}

TEST_F(PhotoStoreTest, TwoRequestsShareOneJobAndTheFileIsReusedAfterwards) {
    testing::HeldPhotoLoader gated;
    StartedTask<PhotoFile> first(
        store->getOrCreateStoredImage(gated.loader(), "client-face-preview", "server:c1", "v"));
    // The same scope, id and variant as the first request, which is still waiting, so this one
    // joins its job.
    StartedTask<PhotoFile> second(
        store->getOrCreateStoredImage(gated.loader(), "client-face-preview", "server:c1", "v"));
    // Nothing has been spun yet: the loader is asked as soon as the request starts, and only once
    // for both.
    EXPECT_EQ(*gated.calls, 1);
    EXPECT_EQ(store->jobsInFlight(), 1u);
    gated.gate.setValue(std::string("avatar-bytes"));
    ASSERT_TRUE(spinUntil([&] { return first.done() && second.done(); }));
    ASSERT_TRUE(first.result());
    EXPECT_EQ(first.result(), second.result());
    EXPECT_EQ(fileText(*first.result()), "avatar-bytes");
    EXPECT_EQ(first.result()->parent_path(), folder());
    EXPECT_EQ(store->jobsInFlight(), 0u);

    // The third request comes when the job is over. Its loader has other bytes, yet the file on
    // disk answers and the loader isn't asked.
    auto calls = std::make_shared<int>(0);
    EXPECT_EQ(
        runTask(store->getOrCreateStoredImage(answering("other", calls), "client-face-preview", "server:c1", "v")),
        first.result());
    EXPECT_EQ(*calls, 0);
    // A leftover temporary file never stays behind.
    EXPECT_EQ(namesInFolder().size(), 1u);
}

// No bytes, empty bytes, too many bytes and a loader's error all end as "no file", never as an
// exception for the caller. The size limit is inclusive.
TEST_F(PhotoStoreTest, LoaderAnswersThatGiveNoFile) {
    struct Case {
        const char* name;
        std::optional<std::string> bytes;
        bool file;
    };
    const std::vector<Case> cases = {
        {"none", std::nullopt, false},
        {"empty", std::string(), false},
        {"one byte over the limit", std::string(kPhotoStoreMaxImageBytes + 1, 'x'), false},
        {"exactly the limit", std::string(kPhotoStoreMaxImageBytes, 'x'), true},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A new id for each case, so a file made earlier can't answer in place of the loader.
        const PhotoFile file = stored("local:" + std::to_string(++n), c.bytes);
        EXPECT_EQ(file.has_value(), c.file) << c.name;
        // A job without a file must be counted out too, or failed loads would use up the number of
        // jobs allowed in flight.
        EXPECT_EQ(store->jobsInFlight(), 0u) << c.name;
    }
    PhotoBytesLoader failing = []() -> QCoro::Task<std::optional<std::string>> {
        Completion<std::optional<std::string>> done;
        done.setError(std::make_exception_ptr(StateError("offline")));
        return done.wait();
    };
    EXPECT_FALSE(runTask(store->getOrCreateStoredImage(failing, "client-face-preview", "local:x", "v")));
    EXPECT_EQ(store->jobsInFlight(), 0u);
}

// Each key has a counter that an invalidation raises. The job started at 0; when its bytes come
// the counter is at 1, so they are dropped.
TEST_F(PhotoStoreTest, AnInvalidationWhileLoadingStoresNothingAndTheNextRequestMakesItAnew) {
    testing::HeldPhotoLoader gated;
    StartedTask<PhotoFile> pending(store->getOrCreateStoredImage(gated.loader(), "client-photo", "local:5", "v"));
    const std::string key = photoStoreKey("client-photo", "local:5");
    EXPECT_EQ(store->photoStoreVersionOf(key), 0u);
    // Runs to its end while the load is still held: an invalidation doesn't wait for the job it
    // overtakes.
    runTask(store->invalidatePhotoKey("client-photo", "local:5"));
    EXPECT_EQ(store->photoStoreVersionOf(key), 1u);
    gated.gate.setValue(std::string("late"));
    ASSERT_TRUE(spinUntil([&] { return pending.done(); }));
    EXPECT_FALSE(pending.result());
    EXPECT_TRUE(namesInFolder().empty());

    // Starts under the raised counter, so this job's bytes are current and get written.
    const PhotoFile made = runTask(store->getOrCreateStoredImage(answering("fresh"), "client-photo", "local:5", "v"));
    ASSERT_TRUE(made);
    EXPECT_EQ(fileText(*made), "fresh");
}

// Scope and id make the key and the variant is no part of it, so both stored images and the
// thumbnail of server:a go together.
TEST_F(PhotoStoreTest, AnInvalidationDeletesEveryFileOfTheKeyAndNoOther) {
    const fs::path a1 = *stored("server:a", std::string("1"), "v1");
    const fs::path a2 = *stored("server:a", std::string("2"), "v2");
    fs::create_directories(folder());
    // Only the name matters here: the file is written by hand at the store's own path, with no
    // real image in it.
    const fs::path aThumb = store->photoThumbnailFile(320, "client-face-preview", "server:a", "v1");
    writeText(aThumb, "thumb");
    const fs::path b = *stored("server:b", std::string("3"), "v1");
    runTask(store->invalidatePhotoKey("client-face-preview", "server:a"));
    EXPECT_FALSE(fs::exists(a1));
    EXPECT_FALSE(fs::exists(a2));
    EXPECT_FALSE(fs::exists(aThumb));
    EXPECT_TRUE(fs::exists(b));
    // Counters are kept for each key apart, so jobs for server:b aren't made stale by this
    // invalidation.
    EXPECT_EQ(store->photoStoreVersionOf(photoStoreKey("client-face-preview", "server:b")), 0u);
}

// A file of zero length is no usable photo. The lookup alone deletes it and finds nothing; a full
// request goes on to load the bytes again.
TEST_F(PhotoStoreTest, AZeroLengthFileIsDeletedAndMadeAgain) {
    fs::create_directories(folder());
    const fs::path file = store->storedImageFile("client-face-preview", "server:z", "v");
    writeText(file, "");
    EXPECT_FALSE(runTask(store->findCachedPhotoFile(file, photoStoreKey("client-face-preview", "server:z"), 0)));
    EXPECT_FALSE(fs::exists(file));
    // The check above removed the file, so it is put back for the full request to meet.
    writeText(file, "");
    const PhotoFile made = stored("server:z", std::string("whole"), "v");
    ASSERT_TRUE(made);
    EXPECT_EQ(fileText(*made), "whole");
}

// Trimming goes by the modification time, so touching a file that is reused keeps it among the
// newer ones.
TEST_F(PhotoStoreTest, AReusedFileIsTouchedOnlyWhenItIsOlderThanFortyFiveMinutes) {
    const fs::path file = *stored("server:t", std::string("t"));
    const std::string key = photoStoreKey("client-face-preview", "server:t");
    struct Case {
        int minutes;
        bool touched;
    };
    // The limit is inclusive: 44 minutes leaves the time alone, 45 already renews it.
    for (const Case& c : std::vector<Case>{{44, false}, {45, true}, {90, true}}) {
        const fs::file_time_type old = fileTimeAgo(std::chrono::minutes(c.minutes));
        fs::last_write_time(file, old);
        ASSERT_TRUE(runTask(store->findCachedPhotoFile(file, key, 0)));
        EXPECT_EQ(fs::last_write_time(file) != old, c.touched) << c.minutes;
    }
    // The file is there and whole, but the key's counter is still 0. A caller that expects 1 gets
    // no file.
    EXPECT_FALSE(runTask(store->findCachedPhotoFile(file, key, 1)));  // a stale counter
}

// Jobs waiting for a job slot count as in flight as well, so the bound is on everything started
// and not yet ended.
TEST_F(PhotoStoreTest, TheTwentyFifthJobInFlightGetsNoFileAtOnce) {
    std::vector<testing::HeldPhotoLoader> loaders(kPhotoStoreMaxInFlight);
    std::vector<std::unique_ptr<StartedTask<PhotoFile>>> tasks;
    for (std::size_t i = 0; i < loaders.size(); ++i) {
        tasks.push_back(std::make_unique<StartedTask<PhotoFile>>(store->getOrCreateStoredImage(
            loaders[i].loader(), "client-face-preview", "server:" + std::to_string(i), "v")));
    }
    EXPECT_EQ(store->jobsInFlight(), kPhotoStoreMaxInFlight);
    auto calls = std::make_shared<int>(0);
    // Refused before its loader is asked, and answered with no file instead of being queued.
    EXPECT_FALSE(
        runTask(store->getOrCreateStoredImage(answering("x", calls), "client-face-preview", "server:25", "v")));
    EXPECT_EQ(*calls, 0);
    for (testing::HeldPhotoLoader& loader : loaders) loader.gate.setValue(std::string("p"));
    ASSERT_TRUE(spinUntil(
        [&] { return std::all_of(tasks.begin(), tasks.end(), [](const auto& task) { return task->done(); }); }));
    for (const auto& task : tasks) EXPECT_TRUE(task->result());
    // The refusal leaves nothing behind: once there is room, the same photo is made as usual.
    EXPECT_TRUE(stored("server:25", std::string("x")));
}

// The asked size bounds the longer side and the shape is kept: 800 by 400 asked at 360 becomes 360
// by 180. A size that is too small is raised, so 40 gives 96.
TEST_F(PhotoStoreTest, ThumbnailsFromBytesAreJpegsOfTheAskedSize) {
    struct Case {
        int asked;
        int width;
        int height;
        int expectedLongSide;
    };
    for (const Case& c : std::vector<Case>{{360, 800, 400, 360}, {320, 300, 900, 320}, {40, 500, 500, 96}}) {
        const std::string id = "local:" + std::to_string(c.asked);
        const PhotoFile file = runTask(store->thumbnailFromBytes(pngOf(c.width, c.height), "client-photo", id, "var",
                                                                 c.asked, BackgroundComputePriority::interactive));
        ASSERT_TRUE(file) << c.asked;
        // Looked up with the size as asked, 40 included: a caller needn't know that it was raised
        // to find the file.
        EXPECT_EQ(*file, store->photoThumbnailFile(c.asked, "client-photo", id, "var"));
        QImage image;
        // Naming the format makes Qt read the file as JPEG, although the source was a PNG.
        ASSERT_TRUE(image.load(QString::fromStdString(file->string()), "JPEG")) << c.asked;
        EXPECT_EQ(std::max(image.width(), image.height()), c.expectedLongSide) << c.asked;
    }
    // Empty, oversized and undecodable bytes give no file, and none of them leaves a job counted
    // as in flight.
    EXPECT_FALSE(runTask(store->thumbnailFromBytes("", "client-photo", "local:e", "v")));
    EXPECT_FALSE(runTask(
        store->thumbnailFromBytes(std::string(kPhotoStoreMaxImageBytes + 1, 'x'), "client-photo", "local:o", "v")));
    EXPECT_FALSE(runTask(store->thumbnailFromBytes("not an image", "client-photo", "local:n", "v")));
    EXPECT_EQ(store->jobsInFlight(), 0u);
}

TEST_F(PhotoStoreTest, AThirdThumbnailBuildFromBytesIsRefusedWhileTwoRun) {
    // Both job slots held: the two builds wait in the queue, counted as running.
    std::vector<Completion<int>> holds(2);
    std::vector<std::unique_ptr<StartedTask<int>>> holders;
    for (Completion<int>& hold : holds) {
        // The lambda holds a copy of the Completion, and copies share their state, so setting the
        // value on the original in the vector frees the slot.
        holders.push_back(std::make_unique<StartedTask<int>>(
            store->photoJobSlots().runInPhotoJobSlots([hold] { return hold.wait(); })));
    }
    const std::string png = pngOf(50, 50);
    StartedTask<PhotoFile> first(store->thumbnailFromBytes(png, "client-photo", "local:1", "v"));
    StartedTask<PhotoFile> second(store->thumbnailFromBytes(png, "client-photo", "local:2", "v"));
    // Refused although neither build has begun to run: waiting builds count towards the two.
    EXPECT_FALSE(runTask(store->thumbnailFromBytes(png, "client-photo", "local:3", "v")));
    // Joining a build already in flight is no new build.
    StartedTask<PhotoFile> joined(store->thumbnailFromBytes(png, "client-photo", "local:1", "v"));
    for (Completion<int>& hold : holds) hold.setValue(0);
    ASSERT_TRUE(spinUntil([&] { return first.done() && second.done() && joined.done(); }));
    EXPECT_TRUE(first.result());
    EXPECT_TRUE(second.result());
    EXPECT_EQ(joined.result(), first.result());
    // With both builds over, the request that was refused before now goes through.
    EXPECT_TRUE(runTask(store->thumbnailFromBytes(png, "client-photo", "local:3", "v")));
}

// No size is passed: thumbnails from a loader come at 360 on the longer side, here 360 by 180 from
// 1000 by 500.
TEST_F(PhotoStoreTest, ThumbnailFromALoaderIsThreeHundredSixtyPixels) {
    auto calls = std::make_shared<int>(0);
    const PhotoFile file =
        runTask(store->getOrBuildThumbnailFromLoader(answering(pngOf(1000, 500), calls), "bike-photo", "b1:p1", "v"));
    ASSERT_TRUE(file);
    EXPECT_EQ(*file, store->photoThumbnailFile(360, "bike-photo", "b1:p1", "v"));
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(file->string())));
    EXPECT_EQ(image.width(), 360);
    // This loader would give a picture of 10 by 10, but the file made before answers and the count
    // stays at 1.
    EXPECT_EQ(
        runTask(store->getOrBuildThumbnailFromLoader(answering(pngOf(10, 10), calls), "bike-photo", "b1:p1", "v")),
        file);
    EXPECT_EQ(*calls, 1);
}

// Files go oldest first until the limit is met. The target of a job in flight is spared however
// old it is, and temporary files go only when no job is in flight and they are old enough.
TEST_F(PhotoStoreTest, TrimmingKeepsTheNewestFilesAndSparesJobsInFlight) {
    resetStore(512, kPhotoStoreMaxBytes);
    fs::create_directories(folder());
    // A job in flight whose target is among the oldest files.
    testing::HeldPhotoLoader gated;
    StartedTask<PhotoFile> pending(store->getOrCreateStoredImage(gated.loader(), "client-photo", "local:busy", "v"));
    const fs::path busy = store->storedImageFile("client-photo", "local:busy", "v");
    writeText(busy, "partial");
    // Ten times older than the oldest file below, so by age alone it would be the first to go.
    fs::last_write_time(busy, fileTimeAgo(std::chrono::minutes(10000)));
    for (int i = 0; i < 600; ++i) {
        const fs::path file = folder() / ("f" + std::to_string(1000 + i) + "--x.jpg");
        writeText(file, "12345");
        fs::last_write_time(file, fileTimeAgo(std::chrono::minutes(1000 - i)));  // f1000 oldest
    }
    const fs::path oldTemp = folder() / "f9--x.jpg.tmp-1-1";
    writeText(oldTemp, "t");
    fs::last_write_time(oldTemp, fileTimeAgo(std::chrono::minutes(60)));
    runTask(store->trimPhotoStoreOnce());
    EXPECT_TRUE(fs::exists(busy));
    EXPECT_TRUE(fs::exists(oldTemp));  // left alone while any job is in flight
    const std::vector<std::string> names = namesInFolder();
    // The spared file counts towards the 512, which leaves room for 511 of the 600 others. The 89
    // oldest go, f1000 to f1088, and f1089 is the first one kept. The temporary file comes on top
    // because it isn't counted.
    EXPECT_EQ(names.size(), 512u + 1u);  // the old temporary file stays
    EXPECT_FALSE(fs::exists(folder() / "f1088--x.jpg"));
    EXPECT_TRUE(fs::exists(folder() / "f1089--x.jpg"));
    EXPECT_TRUE(fs::exists(folder() / "f1599--x.jpg"));

    // No bytes end the job without a file, and with no job left in flight the next trim may remove
    // temporary files.
    gated.gate.setValue(std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return pending.done(); }));
    const fs::path youngTemp = folder() / "f8--x.jpg.tmp-1-2";
    writeText(youngTemp, "t");
    // A temporary file of nine minutes is still too young to remove; the one of sixty goes.
    fs::last_write_time(youngTemp, fileTimeAgo(std::chrono::minutes(9)));
    runTask(store->trimPhotoStoreOnce());
    EXPECT_FALSE(fs::exists(oldTemp));
    EXPECT_TRUE(fs::exists(youngTemp));
}

// Ten files of 10 bytes make 100 against a limit of 50, so g0 to g4 go. The five left come to
// exactly 50, which is allowed. Ten files are far below 512, so the limit on their number plays no
// part.
TEST_F(PhotoStoreTest, TrimmingAlsoBoundsTheBytesOldestFirst) {
    resetStore(512, 50);
    fs::create_directories(folder());
    for (int i = 0; i < 10; ++i) {
        const fs::path file = folder() / ("g" + std::to_string(i) + "--x.jpg");
        writeText(file, "0123456789");
        fs::last_write_time(file, fileTimeAgo(std::chrono::minutes(100 - i)));
    }
    runTask(store->trimPhotoStoreOnce());
    EXPECT_EQ(namesInFolder(),
              (std::vector<std::string>{"g5--x.jpg", "g6--x.jpg", "g7--x.jpg", "g8--x.jpg", "g9--x.jpg"}));
}

TEST_F(PhotoStoreTest, AJobWritesOnlyInsideTheStoreFolder) {
    fs::create_directories(folder());
    EXPECT_THROW(store->writePhotoFile(tempPath("elsewhere.jpg"), "x"), StateError);
    // A folder below the store's own is refused too: a photo file has to lie directly in it.
    EXPECT_THROW(store->writePhotoFile(folder() / "sub" / "a--b.jpg", "x"), StateError);
    EXPECT_FALSE(fs::exists(tempPath("elsewhere.jpg")));
    EXPECT_TRUE(store->writePhotoFile(folder() / "abc--d.jpg", "x"));
}

// A catalog keeps 256 entries, an entry keeps its first 32 members, and members that hold nested
// values are dropped.
TEST_F(PhotoStoreTest, CatalogsAreSanitisedBoundedAndReadBack) {
    Json wide = Json::object();
    for (int i = 0; i < 40; ++i) wide["m" + std::to_string(100 + i)] = i;
    // Sits among the first 32 members, m100 to m131, and is dropped after the cut. It uses up a
    // place, which leaves 31 instead of letting m132 move up.
    wide["m101"] = Json::object({{"nested", 1}});
    std::vector<Json> entries{wide};
    // With the wide entry in front this makes 300. Index 0 is the wide one, so the last of the 256
    // kept, index 255, is p254.
    for (int i = 0; i < 299; ++i) entries.push_back(Json{{"id", "p" + std::to_string(i)}, {"sort_order", i}});
    // The id is trimmed like a photo's, so the read without spaces finds the same catalog.
    runTask(store->writeBikePhotoCatalog(" bike-9 ", entries));
    const std::vector<Json> read = runTask(store->readBikePhotoCatalog("bike-9"));
    ASSERT_EQ(read.size(), 256u);
    EXPECT_EQ(read[0].size(), 31u);  // the first 32 members, the nested one dropped
    EXPECT_FALSE(read[0].contains("m101"));
    EXPECT_FALSE(read[0].contains("m132"));
    EXPECT_EQ(read[255]["id"], "p254");

    const fs::path file = store->bikePhotoCatalogFile("bike-9");
    const std::string before = fileText(file);
    // The caption alone is 524288 characters, and the JSON around it takes the text over the
    // limit. The whole write is then left out and the earlier catalog stays as it was.
    runTask(store->writeBikePhotoCatalog("bike-9", {Json{{"caption", std::string(524288, 'c')}}}));
    EXPECT_EQ(fileText(file), before);  // too large: not written
}

TEST_F(PhotoStoreTest, CatalogFilesThatCannotBeUsedReadAsEmpty) {
    fs::create_directories(folder());
    const fs::path file = store->bikePhotoCatalogFile("bike-1");
    struct Case {
        const char* name;
        std::string content;
        bool staysOnDisk;
    };
    // The first text is 1 + 524287 + 1 = 524289 bytes, one more than the limit of 524288. Files
    // that are too large or hold no array are passed over and kept; broken JSON, or an array with
    // an element that is no map, gets the file deleted.
    const std::vector<Case> cases = {
        {"one byte too large", "[" + std::string(524287, ' ') + "]", true},
        {"no array", "{\"id\":1}", true},
        {"broken JSON", "[{\"id\":", false},
        {"an element that is no map", "[1,2]", false},
    };
    for (const Case& c : cases) {
        // Written anew for each case, since the one before may have had the file deleted.
        writeText(file, c.content);
        EXPECT_TRUE(runTask(store->readBikePhotoCatalog("bike-1")).empty()) << c.name;
        EXPECT_EQ(fs::exists(file), c.staysOnDisk) << c.name;
    }
}

// Both writes are queued before either gets its turn, so the older one is already overtaken when
// it comes up.
TEST_F(PhotoStoreTest, OfTwoQueuedCatalogWritesOnlyTheNewerWrites) {
    // The key the catalog calls queue under; holding its turn keeps both writes waiting.
    const std::string lockKey = "catalog:" + photoStoreKey("bike-photo-catalog", "bike-2");
    Completion<int> hold;
    StartedTask<int> holder(store->runPhotoStoreSerialized<int>(lockKey, [hold] { return hold.wait(); }));
    StartedTask<void> older(store->writeBikePhotoCatalog("bike-2", {Json{{"id", "old"}}}));
    StartedTask<void> newer(store->writeBikePhotoCatalog("bike-2", {Json{{"id", "new"}}}));
    hold.setValue(1);
    // The overtaken write has to end as well: its caller isn't left waiting because a newer one
    // took its place.
    ASSERT_TRUE(spinUntil([&] { return older.done() && newer.done(); }));
    older.result();
    newer.result();
    const std::vector<Json> read = runTask(store->readBikePhotoCatalog("bike-2"));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0]["id"], "new");
}

}  // namespace
}  // namespace nurv
