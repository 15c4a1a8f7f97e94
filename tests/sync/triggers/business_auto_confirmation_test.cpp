/*
 * Runs the business auto confirmation against a fake shell and checks what it leaves there: the
 * run request, dirty scopes, reports, log lines and sync fields. A test first gives the shell a
 * result or a failure to answer with, then calls run(), which finishes the task before the
 * assertions read the shell. The shell's script must therefore be set before run().
 */
#include "sync/triggers/business_auto_confirmation.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/async_test.h"
#include "trigger_fixture.h"

namespace nurv {
namespace {

const char* const kAutoConfirmOperation = "c1c1c1c1-0000-4000-8000-000000000001";

class BusinessAutoConfirmationTest : public ::testing::Test {
protected:
    void run() { testing::runTask(runBusinessAutoConfirmation(shell, kAutoConfirmOperation)); }
    // Builds a run result from a push alone; the scopes are those the run says it changed, and
    // they come back as the dirty set.
    static SyncRunResult pushed(int pushedCount, int failed, std::set<std::string> scopes = {}) {
        PushResult push;
        push.applied = pushedCount;
        push.failed = failed;
        return testing::runWith(push, {}, std::move(scopes));
    }
    testing::FakeTriggerShell shell;
};

TEST_F(BusinessAutoConfirmationTest, AThoroughRunThatChangedDataRecordsSuccess) {
    // An old error is planted so that the empty code checked below proves that success clears it.
    shell.fields.lastSyncErrorCode = "network";
    shell.runResult = pushed(1, 0, {"cashAndReports"});
    run();
    ASSERT_EQ(shell.runs.size(), 1U);
    EXPECT_TRUE(shell.runs[0]->request.thorough);
    EXPECT_FALSE(shell.runs[0]->request.forceSnapshot);
    EXPECT_FALSE(shell.runs[0]->request.includeOptionalPhases);
    EXPECT_EQ(shell.runs[0]->request.reason, "business_auto_confirmation");
    ASSERT_EQ(shell.dirty.size(), 1U);
    EXPECT_EQ(shell.dirty[0], (std::set<std::string>{"cashAndReports"}));
    // The number after the colon is the push's failed count: 0 here, 2 in the rejection test.
    EXPECT_EQ(shell.reports, (std::vector<std::string>{"business_auto_confirmation:0"}));
    EXPECT_EQ(shell.fields.lastSyncErrorCode, "");
    EXPECT_EQ(shell.fields.lastSyncSucceededAt, shell.clock().now());
    EXPECT_TRUE(shell.notices.empty());
}

TEST_F(BusinessAutoConfirmationTest, RejectedOperationsLeaveTheRejectionCode) {
    shell.runResult = pushed(0, 2);
    run();
    EXPECT_EQ(shell.fields.lastSyncErrorCode, "server_rejected_operations");
    EXPECT_FALSE(shell.fields.lastSyncSucceededAt.has_value());
    EXPECT_EQ(shell.reports, (std::vector<std::string>{"business_auto_confirmation:2"}));
}

TEST_F(BusinessAutoConfirmationTest, AFailedPhaseIsLoggedWithTheOperation) {
    shell.runResult = pushed(0, 0);
    // The learning failure goes first to show that it does not keep the pull failure out of the
    // log.
    shell.runResult.failures.push_back({"catalog_learning", std::make_exception_ptr(StateError("learning")), ""});
    shell.runResult.failures.push_back({"pull", std::make_exception_ptr(ApiOfflineError()), ""});
    run();
    EXPECT_FALSE(shell.fields.lastSyncErrorCode.empty());
    EXPECT_FALSE(shell.fields.lastSyncSucceededAt.has_value());
    bool logged = false;
    for (const std::string& line : shell.log) {
        // rfind from position 0 matches only at the line's start, which leaves the text after
        // "error=" open.
        if (line.rfind(std::string("business_auto_confirmation:incomplete operation_id=") + kAutoConfirmOperation +
                           " phase=pull error=",
                       0) == 0)
            logged = true;
    }
    EXPECT_TRUE(logged);
}

TEST_F(BusinessAutoConfirmationTest, AFailingRunNeverReachesTheCaller) {
    shell.runFailure = std::make_exception_ptr(StateError("coalescer gone"));
    run();
    EXPECT_FALSE(shell.fields.lastSyncErrorCode.empty());
    ASSERT_FALSE(shell.log.empty());
    // "queued" marks a run that threw as a whole; a run that came back with a failed phase is
    // logged as "incomplete".
    EXPECT_EQ(shell.log.back(), std::string("business_auto_confirmation:queued operation_id=") + kAutoConfirmOperation +
                                    " error=coalescer gone\n");
    EXPECT_TRUE(shell.notices.empty());
}

}  // namespace
}  // namespace nurv
