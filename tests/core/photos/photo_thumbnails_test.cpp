/*
 * Checks how thumbnail jobs share a small number of slots and when a finished thumbnail is
 * written. The slot test holds its actions open with gates and watches who starts as each gate
 * completes. The thumbnail tests run startThumbnailJobInSlot with a real worker pool and a store
 * kept in memory. That store supplies the slots, the photo's change counter and the write, so a
 * test can make the photo change or the write fail.
 */
#include "core/photos/photo_thumbnails.h"
#include "core/photos/photo_job_slots.h"
#include "core/photos/photo_worker_jobs.h"

#include "core/async/background_worker_pool.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <map>

#include "support/async_test.h"

namespace nurv {
namespace {

using testing::runTask;
using testing::spinUntil;
using testing::StartedTask;

// Notes its id before waiting, so the list shows the order in which slots were given. The gate is
// taken by value and lives in the coroutine's frame, independent of the lambda that made the call.
QCoro::Task<int> waitFor(Completion<int> gate, std::vector<int>* started, int id) {
    started->push_back(id);
    co_return co_await gate;
}

TEST(PhotoJobSlotsTest, TwoRunAtOnceAndTheRestWaitInOrder) {
    PhotoJobSlots jobSlots;
    std::vector<int> started;
    std::vector<Completion<int>> gates(4);
    std::vector<std::unique_ptr<StartedTask<int>>> tasks;
    for (int i = 0; i < 4; ++i) {
        // The gate and index are copied because the loop moves on while actions 2 and 3 still wait
        // for a slot; only the list is shared by reference.
        auto action = [gate = gates[i], &started, i] { return waitFor(gate, &started, i); };
        tasks.push_back(std::make_unique<StartedTask<int>>(jobSlots.runInPhotoJobSlots(action)));
    }
    EXPECT_EQ(started, (std::vector<int>{0, 1}));
    EXPECT_EQ(jobSlots.runningCount(), 2u);
    EXPECT_EQ(jobSlots.waitingCount(), 2u);

    gates[1].setError(std::make_exception_ptr(std::runtime_error("failed")));  // a failure frees its slot too
    // Checked without running an event loop: the freed slot goes to the next waiting action as
    // soon as the gate completes.
    EXPECT_EQ(started, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(tasks[1]->done());
    EXPECT_TRUE(tasks[1]->error());

    gates[0].setValue(10);
    EXPECT_EQ(started, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(tasks[0]->result(), 10);
    // Tasks 2 and 3 now hold the two slots.
    EXPECT_EQ(jobSlots.runningCount(), 2u);
    EXPECT_EQ(jobSlots.waitingCount(), 0u);

    gates[2].setValue(12);
    gates[3].setValue(13);
    EXPECT_EQ(tasks[3]->result(), 13);
    EXPECT_EQ(jobSlots.runningCount(), 0u);
}

// Keeps writes in a map by path. A photo without a counter reads as 0, and a refused write returns
// false and stores nothing.
class FakeThumbnailStore : public PhotoThumbnailStore {
public:
    PhotoJobSlots& photoJobSlots() override { return jobSlots; }
    std::uint64_t photoChangeCounter(const std::string& photoKey) const override {
        const auto it = counters.find(photoKey);
        return it == counters.end() ? 0 : it->second;
    }
    bool writePhotoFile(const std::filesystem::path& file, const std::string& bytes) override {
        if (failWrites) return false;
        written[file.string()] = bytes;
        return true;
    }

    PhotoJobSlots jobSlots;
    std::map<std::string, std::uint64_t> counters;
    std::map<std::string, std::string> written;
    bool failWrites = false;
};

std::string pngBytes(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Reads the size from the image header without decoding the pixels. The format check shows that
// the PNG source came out as a JPEG.
QSize imageSize(const std::string& bytes) {
    QByteArray data = QByteArray::fromStdString(bytes);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    EXPECT_EQ(reader.format(), "jpeg");
    return reader.size();
}

class PhotoThumbnailTest : public ::testing::Test {
protected:
    // The counter states which version of the photo the bytes belong to. It must equal the store's
    // counter for "bike-1", or the job gives nothing.
    ThumbnailJobRequest request(int size, std::uint64_t counter = 3) {
        ThumbnailJobRequest r;
        r.file = "/thumbs/bike-1.jpg";
        r.imageBytes = pngBytes(400, 200);
        r.size = size;
        r.changeCounter = counter;
        r.photoKey = "bike-1";
        return r;
    }
    // Members are destroyed in reverse order, so the pool goes before the store that the jobs use.
    FakeThumbnailStore store;
    BackgroundWorkerPool pool;
};

TEST_F(PhotoThumbnailTest, WritesTheThumbnailWithTheSizeClampedToItsRange) {
    store.counters["bike-1"] = 3;
    struct Case {
        int asked;
        int longerSide;
    };
    // The source is 400x200, so the width is the longer side. A request for 10 is raised to 96,
    // and one for 5000 gives 400, the photo's own width.
    for (const Case c : {Case{200, 200}, Case{10, 96}, Case{5000, 400}}) {
        // Emptied so that each case reads its own write and not the one before.
        store.written.clear();
        const auto file = runTask(startThumbnailJobInSlot(&store, request(c.asked), &pool));
        ASSERT_EQ(file, std::filesystem::path("/thumbs/bike-1.jpg")) << c.asked;
        EXPECT_EQ(imageSize(store.written.at("/thumbs/bike-1.jpg")).width(), c.longerSide) << c.asked;
    }
}

TEST_F(PhotoThumbnailTest, GivesNothingWhenThePhotoChangedTheWriteFailedOrTheImageIsBad) {
    store.counters["bike-1"] = 4;
    // The request carries counter 3 while the store is already at 4, so the photo is outdated
    // before the job begins.
    EXPECT_EQ(runTask(startThumbnailJobInSlot(&store, request(200, 3), &pool)), std::nullopt);

    // The photo changes while the worker makes the thumbnail.
    store.counters["bike-1"] = 3;
    StartedTask<std::optional<std::filesystem::path>> changing(startThumbnailJobInSlot(&store, request(200, 3), &pool));
    // The job was started with a matching counter, so only a comparison made after the worker's
    // part can notice this change.
    store.counters["bike-1"] = 4;
    ASSERT_TRUE(spinUntil([&] { return changing.done(); }));
    EXPECT_EQ(changing.result(), std::nullopt);

    store.counters["bike-1"] = 3;
    store.failWrites = true;
    EXPECT_EQ(runTask(startThumbnailJobInSlot(&store, request(200, 3), &pool)), std::nullopt);

    // Writes work again, which leaves the bad bytes as the only reason for an empty result.
    store.failWrites = false;
    ThumbnailJobRequest bad = request(200, 3);
    bad.imageBytes = "not an image";
    EXPECT_EQ(runTask(startThumbnailJobInSlot(&store, bad, &pool)), std::nullopt);
    // Covers all four attempts: none left a file behind, and each gave its slot back.
    EXPECT_TRUE(store.written.empty());
    EXPECT_EQ(store.jobSlots.runningCount(), 0u);
}

}  // namespace
}  // namespace nurv
