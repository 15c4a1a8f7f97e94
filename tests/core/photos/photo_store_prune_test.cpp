/*
 * Checks the rules for pruning stored photos and the schedule that runs the pruning. The rules are
 * plain functions over file lists and job keys. The schedule is given a coroutine held open by a
 * gate, so the test can call it again in mid-run and then end the run with a value or an error.
 */
#include "core/photos/photo_store_prune.h"
#include "core/async/async_completion.h"
#include "core/base/errors.h"

#include <gtest/gtest.h>

#include "support/async_test.h"

namespace nurv {
namespace {

using std::chrono::seconds;

TEST(PhotoStorePruneTest, RulesOrderAddUpAndSpareFilesInUse) {
    const auto at = [](int s) { return std::filesystem::file_time_type(seconds(s)); };
    // c and b have the same time and must keep their given order, c before b, although b comes
    // first by name.
    const std::vector<StoredPhotoFile> files = {
        {"/photos/c.jpg", 300, at(30)}, {"/photos/a.jpg", 100, at(10)}, {"/photos/b.jpg", 200, at(30)}};
    std::vector<std::string> order;
    for (const StoredPhotoFile& f : photoFilesOldestFirst(files)) order.push_back(f.path.string());
    EXPECT_EQ(order, (std::vector<std::string>{"/photos/a.jpg", "/photos/c.jpg", "/photos/b.jpg"}));
    EXPECT_EQ(storedPhotoBytes(files), 600u);
    EXPECT_EQ(storedPhotoBytes({}), 0u);

    // A key is the file's path, "@" and a number. "/photos/a" begins the first key but isn't in
    // use, so the match must cover the path up to the "@".
    const std::vector<std::string> jobs = {"/photos/a.jpg@200", "/photos/bb.jpg@64"};
    struct Case {
        const char* file;
        bool inUse;
    };
    for (const Case& c : std::vector<Case>{{"/photos/a.jpg", true}, {"/photos/b.jpg", false}, {"/photos/a", false}}) {
        EXPECT_EQ(photoFileInUse(c.file, jobs), c.inUse) << c.file;
    }
}

TEST(PhotoStorePruneTest, OneRunAtATimeForgottenWhenItEnds) {
    for (const bool fails : {false, true}) {
        int started = 0;
        std::optional<Completion<void>> gate;
        PhotoStorePruneSchedule schedule([&]() -> QCoro::Task<void> {
            ++started;
            gate.emplace();
            // The run waits on its own copy, which completes through the gate, so a later run can
            // replace the gate.
            Completion<void> waiting = *gate;
            co_await waiting;
        });
        testing::StartedTask<void> first(schedule.schedulePhotoStorePrune());
        testing::StartedTask<void> second(schedule.schedulePhotoStorePrune());
        // The second call joined the first run, and therefore ends with the same outcome, error
        // included.
        EXPECT_EQ(started, 1);
        EXPECT_TRUE(schedule.running());
        if (fails) {
            gate->setError(std::make_exception_ptr(StateError("disk full")));
        } else {
            gate->setValue();
        }
        ASSERT_TRUE(testing::spinUntil([&] { return first.done() && second.done(); }));
        EXPECT_EQ(first.error() != nullptr, fails);
        EXPECT_EQ(second.error() != nullptr, fails);
        EXPECT_FALSE(schedule.running());
        // The next call starts a new run.
        testing::StartedTask<void> third(schedule.schedulePhotoStorePrune());
        EXPECT_EQ(started, 2);
        // The third run ends well even after a failed one, so an old error isn't handed on.
        gate->setValue();
        ASSERT_TRUE(testing::spinUntil([&] { return third.done(); }));
        EXPECT_EQ(third.error(), nullptr);
    }
}

}  // namespace
}  // namespace nurv
