// The photo store ended by its owner while its jobs are in flight: every job
// still ends (nothing written, no file given) without touching the ended
// store, whichever step it waited on.
#include "clients/photos/client_photo_files.h"
#include "core/photos/photo_store.h"

#include "core/async/background_worker_pool.h"
#include "core/photos/client_photo_ranking.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "held_photo_loader.h"
#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"
#include "support/test_images.h"

namespace nurv {
namespace {

namespace fs = std::filesystem;
using testing::spinUntil;
using testing::StartedTask;

std::string endedStorePng(int width, int height) { return testing::filledImageBytes(width, height, Qt::darkYellow); }

// Owns the store through a unique_ptr so that a case can end it with reset() while the pool, the
// clock and the started tasks live on.
class PhotoStoreLifetimeTest : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        makeStore("photo_thumbnails_v1");
    }
    // A fresh store over a folder of its own.
    void makeStore(const std::string& folderName) {
        folderName_ = folderName;
        PhotoStoreSettings settings;
        const fs::path where = tempPath(folderName);
        // The path is captured by value, so a store keeps its own folder even after a later
        // makeStore changes folderName_.
        settings.folder = [where] { return where; };
        settings.clock = &clock;
        settings.pool = &pool;
        settings.processId = 77;
        // The assignment also ends the store held before, if there still is one.
        store = std::make_unique<PhotoStore>(std::move(settings));
    }
    fs::path folder() const { return tempPath(folderName_); }
    // A folder that was never created counts as zero files, so "nothing written" holds whether or
    // not the store got as far as making it.
    std::size_t filesInFolder() const {
        std::error_code error;
        if (!fs::exists(folder(), error)) return 0;
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()));
    }

    // The store is given plain pointers to pool and clock. Members are destroyed in reverse order
    // of declaration, so both have to stay above the store to outlive it.
    BackgroundWorkerPool pool;
    testing::FakeClock clock;
    std::string folderName_;
    std::unique_ptr<PhotoStore> store;
};

// What each case starts, and what it holds back until the store has ended.
struct EndedStoreCase {
    const char* name;
    // Starts the jobs and hands them back still pending. It may open the gate itself when the step
    // under test comes after the loader.
    std::function<std::vector<std::unique_ptr<StartedTask<PhotoFile>>>(PhotoStore&, testing::HeldPhotoLoader&)> start;
};

// Each task sits on the heap, so the vector can grow and be returned without moving a task that is
// already running.
std::unique_ptr<StartedTask<PhotoFile>> startedJob(QCoro::Task<PhotoFile> task) {
    return std::make_unique<StartedTask<PhotoFile>>(std::move(task));
}

TEST_F(PhotoStoreLifetimeTest, EveryJobInFlightEndsWithNoFileOnceTheStoreHasEnded) {
    const std::string png = endedStorePng(600, 400);
    const std::vector<EndedStoreCase> cases = {
        {"a stored image waiting for its bytes",
         [](PhotoStore& photos, testing::HeldPhotoLoader& held) {
             std::vector<std::unique_ptr<StartedTask<PhotoFile>>> tasks;
             tasks.push_back(
                 startedJob(photos.getOrCreateStoredImage(held.loader(), "client-face-preview", "s:1", "v")));
             return tasks;
         }},
        {"a loader's thumbnail waiting for its bytes",
         [](PhotoStore& photos, testing::HeldPhotoLoader& held) {
             std::vector<std::unique_ptr<StartedTask<PhotoFile>>> tasks;
             tasks.push_back(
                 startedJob(photos.getOrBuildThumbnailFromLoader(held.loader(), "client-photo", "local:2", "v")));
             return tasks;
         }},
        {"a thumbnail being made in the worker pool",
         [png](PhotoStore& photos, testing::HeldPhotoLoader&) {
             std::vector<std::unique_ptr<StartedTask<PhotoFile>>> tasks;
             // No loader takes part here: the job waits on the pool alone, and the gate opened
             // later has nobody behind it.
             tasks.push_back(startedJob(photos.thumbnailFromBytes(png, "client-photo", "local:3", "v")));
             return tasks;
         }},
        {"a loader's thumbnail whose bytes came, then the worker",
         [png](PhotoStore& photos, testing::HeldPhotoLoader& held) {
             std::vector<std::unique_ptr<StartedTask<PhotoFile>>> tasks;
             tasks.push_back(startedJob(photos.getOrBuildThumbnailFromLoader(held.loader(), "bike-photo", "b:4", "v")));
             held.gate.setValue(png);  // the job is in the worker now
             return tasks;
         }},
        {"jobs waiting for a job slot behind two held ones",
         [](PhotoStore& photos, testing::HeldPhotoLoader& held) {
             std::vector<std::unique_ptr<StartedTask<PhotoFile>>> tasks;
             // Four different ids give four keys, so the requests can't join into one job. The
             // first two take the job slots and the others queue. All four loaders share one gate,
             // so a single value releases whoever still waits on it.
             for (int i = 0; i < 4; ++i) {
                 tasks.push_back(startedJob(photos.getOrCreateStoredImage(held.loader(), "client-face-preview",
                                                                          "slot:" + std::to_string(i), "v")));
             }
             return tasks;
         }},
        {"a cached file check waiting behind the key's earlier action",
         [](PhotoStore& photos, testing::HeldPhotoLoader& held) {
             const std::string key = photoStoreKey("client-face-preview", "s:6");
             // Copies of a Completion share their state: the value set on held.gate later also
             // ends this action.
             Completion<std::optional<std::string>> gate = held.gate;
             // Takes the key's turn before the request below asks for it, so its check for a
             // cached file has to queue. The returned task is dropped because nothing here needs
             // its answer.
             static_cast<void>(
                 photos.runPhotoStoreSerialized<std::optional<std::string>>(key, [gate] { return gate.wait(); }));
             std::vector<std::unique_ptr<StartedTask<PhotoFile>>> tasks;
             tasks.push_back(
                 startedJob(photos.getOrCreateStoredImage(held.loader(), "client-face-preview", "s:6", "v")));
             return tasks;
         }},
    };
    int n = 0;
    for (const EndedStoreCase& c : cases) {
        // A folder of its own for each case keeps the file count below from seeing what another
        // case left.
        makeStore("case-" + std::to_string(++n));
        testing::HeldPhotoLoader held;
        std::vector<std::unique_ptr<StartedTask<PhotoFile>>> tasks = c.start(*store, held);
        // A job that had already ended here would prove nothing about the end of the store.
        for (const auto& task : tasks) ASSERT_FALSE(task->done()) << c.name;
        // The order matters: the store ends first and the gate opens after it, so the jobs resume
        // with the store gone.
        store.reset();
        // The case that opened the gate itself must not set it twice. The bytes are a real image,
        // so a missing file can't be put down to bad input.
        if (!held.gate.isDone()) held.gate.setValue(endedStorePng(300, 300));
        ASSERT_TRUE(spinUntil([&] {
            return std::all_of(tasks.begin(), tasks.end(), [](const auto& task) { return task->done(); });
        })) << c.name;
        for (const auto& task : tasks) EXPECT_EQ(task->result(), std::nullopt) << c.name;
        EXPECT_EQ(filesInFolder(), 0u) << c.name;
        // Work handed to the pool has to be counted out again although the store that asked for it
        // is gone.
        EXPECT_EQ(pool.inFlightCount(), 0u) << c.name;
    }
}

TEST_F(PhotoStoreLifetimeTest, ACatalogWriteWaitingForItsTurnWritesNothingOnceTheStoreHasEnded) {
    Completion<int> gate;
    // Has to be the very key the catalog calls queue under. With another one the write would not
    // wait and could finish before the store ends.
    const std::string lockKey = "catalog:" + photoStoreKey("bike-photo-catalog", "bike-5");
    static_cast<void>(store->runPhotoStoreSerialized<int>(lockKey, [gate] { return gate.wait(); }));
    StartedTask<void> write(store->writeBikePhotoCatalog("bike-5", {Json{{"id", "p1"}}}));
    // Queued behind the write under the same key, so one gate holds back both.
    StartedTask<std::vector<Json>> read(store->readBikePhotoCatalog("bike-5"));
    store.reset();
    gate.setValue(1);
    ASSERT_TRUE(spinUntil([&] { return write.done() && read.done(); }));
    // A write cut off by the end of the store ends quietly; its caller gets no error.
    EXPECT_NO_THROW(write.result());
    EXPECT_TRUE(read.result().empty());
    EXPECT_EQ(filesInFolder(), 0u);
}

// The face preview's chain of ways asks the store again after each one: an
// ended store stops the chain, and no row's bytes are read for it.
TEST_F(PhotoStoreLifetimeTest, TheFacePreviewChainStopsOnceTheStoreHasEnded) {
    testing::HeldPhotoLoader avatar;
    // Shared with the loader below, which may be copied into the chain and still has to count in
    // the same place.
    auto rowReads = std::make_shared<int>(0);
    ClientFacePreviewInputs inputs;
    inputs.store = store.get();
    inputs.serverAvatar = avatar.loader();
    const std::string png = endedStorePng(200, 200);
    // Would answer at once with a valid image. A count of zero therefore means the chain never got
    // here, not that the row had nothing to give.
    inputs.fullImage = [rowReads, png](ClientPhotoOutboxRow) -> QCoro::Task<std::optional<std::string>> {
        ++*rowReads;
        Completion<std::optional<std::string>> done;
        done.setValue(png);
        return done.wait();
    };
    ClientPhotoOutboxRow row;
    row.local_id = "face-1";
    row.client_id = 7;
    row.photo_kind = "face";
    const ClientPhotoOwner client{7, std::string("0d4f3c2a-1b2c-4d5e-8f90-a1b2c3d4e5f6"), std::nullopt};
    StartedTask<PhotoFile> preview(resolveClientFacePreviewFile(inputs, client, {row}));
    // The chain is now waiting on the avatar, its first way.
    ASSERT_FALSE(preview.done());
    store.reset();
    avatar.gate.setValue(std::nullopt);  // no avatar: the rows would come next
    ASSERT_TRUE(spinUntil([&] { return preview.done(); }));
    EXPECT_EQ(preview.result(), std::nullopt);
    EXPECT_EQ(*rowReads, 0);
    EXPECT_EQ(filesInFolder(), 0u);
}

// A reference taken while the store lives turns empty when it ends.
TEST_F(PhotoStoreLifetimeTest, AStoreReferenceIsEmptyOnceTheStoreHasEnded) {
    // The reference follows the store without owning it: the unique_ptr alone decides when the
    // store ends.
    const PhotoStoreRef ref = store.get();
    const PhotoStoreRef none;
    EXPECT_EQ(ref.get(), store.get());
    EXPECT_EQ(none.get(), nullptr);
    store.reset();
    EXPECT_EQ(ref.get(), nullptr);
}

}  // namespace
}  // namespace nurv
