/*
 * Checks how the pool shares, orders and reports keyed jobs. A job is a plain function from one
 * JSON payload to a JSON result, submitted with a priority and a key; the returned completion is
 * awaited through runTask. As the functions capture nothing, they leave their traces in variables
 * at file level, which the fixture resets before each of its tests.
 */
#include "core/async/background_worker_pool.h"
#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "support/async_test.h"

namespace nurv {
namespace {

using testing::runTask;
using testing::spinUntil;

// Guards the list below, which the jobs write and the test reads; the tests take it as well before
// they compare the order.
std::mutex orderMutex;
std::vector<std::string> order;
std::atomic<int> runs{0};

// Notes the id at the moment the job runs, so the list shows the order of execution rather than
// that of submission. The echoed id tells whose payload was used.
Json recordId(const Json& payload) {
    ++runs;
    std::lock_guard lock(orderMutex);
    order.push_back(payload.at("id").get<std::string>());
    return Json{{"echo", payload.at("id")}};
}

Json failOnce(const Json& payload) {
    // The old value of the counter decides: the first call sees 0 and throws, later ones see 1 or
    // more and succeed. This depends on the reset in SetUp.
    if (runs++ == 0) throw StateError("Не удалось: " + payload.at("id").get<std::string>());
    return Json{{"ok", true}};
}

Json tooLarge(const Json&) { throw PayloadTooLargeError(10, 5); }

std::atomic<const Json*> seenElements{nullptr};

Json recordElements(const Json& payload) {
    // Reads the array by reference, because a copy would have its own buffer and the address would
    // prove nothing.
    seenElements = payload.get_ref<const Json::array_t&>().data();
    return Json(payload.size());
}

class BackgroundWorkerPoolTest : public ::testing::Test {
protected:
    // Each test gets a new fixture and thus a new pool, but the variables at file level survive
    // from test to test and have to be cleared here.
    void SetUp() override {
        runs = 0;
        std::lock_guard lock(orderMutex);
        order.clear();
    }
    BackgroundWorkerPool pool_;
};

TEST_F(BackgroundWorkerPoolTest, SameKeyWhileQueuedSharesOneJob) {
    auto first = pool_.submitKeyedWorkerJob(recordId, BackgroundComputePriority::interactive, {{"id", "a"}},
                                            "photo-prepare:1", "NURV photo preparation");
    // The key differs only in surrounding spaces, so it counts as the same one. The job already
    // queued wins: this payload and its lower priority are ignored, and both completions yield the
    // echo of "a".
    auto second = pool_.submitKeyedWorkerJob(recordId, BackgroundComputePriority::background, {{"id", "b"}},
                                             "  photo-prepare:1 ", "NURV photo preparation");
    EXPECT_TRUE(first.sameAs(second));
    EXPECT_EQ(pool_.inFlightCount(), 1u);
    EXPECT_EQ(runTask(second.wait()), (Json{{"echo", "a"}}));
    EXPECT_EQ(runTask(first.wait()), (Json{{"echo", "a"}}));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(pool_.inFlightCount(), 0u);

    // Once finished, the same key starts a new job.
    runTask(pool_
                .submitKeyedWorkerJob(recordId, BackgroundComputePriority::interactive, {{"id", "c"}},
                                      "photo-prepare:1", "NURV photo preparation")
                .wait());
    EXPECT_EQ(runs, 2);
}

TEST_F(BackgroundWorkerPoolTest, AtMostThreeInteractiveJobsRunWhileABackgroundJobWaits) {
    std::vector<Completion<Json>> all;
    for (int i = 0; i < 10; ++i) {
        all.push_back(pool_.submitKeyedWorkerJob(recordId, BackgroundComputePriority::interactive,
                                                 {{"id", "i" + std::to_string(i)}}, "job:i" + std::to_string(i),
                                                 "NURV test"));
    }
    all.push_back(pool_.submitKeyedWorkerJob(recordId, BackgroundComputePriority::background, {{"id", "bg"}}, "job:bg",
                                             "NURV test"));
    for (auto& completion : all) runTask(completion.wait());
    std::lock_guard lock(orderMutex);
    // After three interactive jobs in a row the waiting background job gets a turn, although seven
    // interactive ones are still queued. With no background job left, the rest follow in the order
    // they were submitted.
    const std::vector<std::string> expected = {"i0", "i1", "i2", "bg", "i3", "i4", "i5", "i6", "i7", "i8", "i9"};
    EXPECT_EQ(order, expected);
}

TEST_F(BackgroundWorkerPoolTest, BackgroundJobsRunInOrderWhenNothingIsInteractive) {
    std::vector<Completion<Json>> all;
    for (const char* id : {"b0", "b1"}) {
        all.push_back(pool_.submitKeyedWorkerJob(recordId, BackgroundComputePriority::background, {{"id", id}},
                                                 std::string("job:") + id, "NURV test"));
    }
    all.push_back(pool_.submitKeyedWorkerJob(recordId, BackgroundComputePriority::interactive, {{"id", "i0"}}, "job:i0",
                                             "NURV test"));
    for (auto& completion : all) runTask(completion.wait());
    std::lock_guard lock(orderMutex);
    // The job submitted last runs first, so none of them had started while the test was still
    // submitting.
    EXPECT_EQ(order, (std::vector<std::string>{"i0", "b0", "b1"}));
}

TEST_F(BackgroundWorkerPoolTest, AFailedJobFailsItsSharersAndFreesItsKey) {
    auto first = pool_.submitKeyedWorkerJob(failOnce, BackgroundComputePriority::interactive, {{"id", "x"}},
                                            "image-rotate", "NURV image rotation");
    // Joins the job still waiting under this key, so failOnce runs once for both callers and each
    // of them gets its error.
    auto joined = pool_.submitKeyedWorkerJob(failOnce, BackgroundComputePriority::interactive, {{"id", "x"}},
                                             "image-rotate", "NURV image rotation");
    EXPECT_THROW(runTask(first.wait()), StateError);
    try {
        runTask(joined.wait());
        ADD_FAILURE() << "no error";
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "Не удалось: x");
    }
    EXPECT_EQ(pool_.inFlightCount(), 0u);
    // The failed job has released its key, so this is a second run, which finds the counter at 1
    // and succeeds.
    auto again = pool_.submitKeyedWorkerJob(failOnce, BackgroundComputePriority::interactive, {{"id", "x"}},
                                            "image-rotate", "NURV image rotation");
    EXPECT_EQ(runTask(again.wait()), (Json{{"ok", true}}));
    EXPECT_EQ(runs, 2);
}

TEST_F(BackgroundWorkerPoolTest, ErrorsKeepTheirTypeAndOtherJobsGoOn) {
    auto failing =
        pool_.submitKeyedWorkerJob(tooLarge, BackgroundComputePriority::interactive, Json::object(), "a", "NURV test");
    auto fine =
        pool_.submitKeyedWorkerJob(recordId, BackgroundComputePriority::interactive, {{"id", "ok"}}, "b", "NURV test");
    try {
        runTask(failing.wait());
        ADD_FAILURE() << "no error";
    } catch (const PayloadTooLargeError& error) {
        // The fields survive the way back from the worker, which shows that the original exception
        // arrives and not just its text.
        EXPECT_EQ(error.size(), 10);
        EXPECT_EQ(error.limit(), 5);
    }
    EXPECT_EQ(runTask(fine.wait()), (Json{{"echo", "ok"}}));
}

// A workbook's payload holds hundreds of thousands of values: the worker
// reads the submitted one in place, never a copy of it.
TEST_F(BackgroundWorkerPoolTest, TheWorkerReadsTheSubmittedPayloadItself) {
    Json payload = Json::array();
    for (int i = 0; i < 1000; ++i) payload.push_back(Json{{"row", i}});
    // Remembers where the elements lie before the payload is given away. Moving a JSON array hands
    // over its buffer, so the address stays the same as long as nobody copies the value.
    const Json* elements = payload.get_ref<const Json::array_t&>().data();
    seenElements = nullptr;
    const Json result = runTask(pool_
                                    .submitKeyedWorkerJob(recordElements, BackgroundComputePriority::interactive,
                                                          std::move(payload), "financial-analytics-xlsx:1", "NURV")
                                    .wait());
    EXPECT_EQ(result, Json(1000));
    EXPECT_EQ(seenElements.load(), elements);
}

TEST_F(BackgroundWorkerPoolTest, BlankKeysAreRefused) {
    for (const char* key : {"", "   "}) {
        try {
            // The refusal is thrown by the submit call itself, not delivered through a completion,
            // so there is nothing to wait for.
            pool_.submitKeyedWorkerJob(recordId, BackgroundComputePriority::interactive, {{"id", "x"}}, key,
                                       "NURV test");
            ADD_FAILURE() << "accepted '" << key << "'";
        } catch (const ArgumentError& error) {
            EXPECT_STREQ(error.what(), "key must not be empty");
        }
    }
    EXPECT_EQ(pool_.inFlightCount(), 0u);
}

TEST(WorkerJobKeyTest, KeysAreTrimmedAndAutomaticKeysNeverRepeat) {
    EXPECT_EQ(workerJobKey("csv", std::string("  report-1 ")), "csv:report-1");
    const std::string a = workerJobKey("image-rotate", std::nullopt);
    // A key of blanks only counts as no key here and gets an automatic one, whereas the pool's
    // submit call refuses it.
    const std::string b = workerJobKey("image-rotate", std::string("   "));
    EXPECT_TRUE(a.starts_with("image-rotate:auto:")) << a;
    EXPECT_TRUE(b.starts_with("image-rotate:auto:")) << b;
    EXPECT_NE(a, b);
    // The prefix "image-rotate:auto:" has 18 characters, so what follows is the number. The second
    // is exactly one higher than the first, which holds as long as nothing else asks for an
    // automatic key in between.
    EXPECT_EQ(std::stoll(b.substr(18)), std::stoll(a.substr(18)) + 1);
}

}  // namespace
}  // namespace nurv
