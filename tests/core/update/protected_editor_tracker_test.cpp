/*
 * Drives the counter of open editors that holds back update checks. While at least one editor is
 * registered a check is recorded as deferred, and the release that brings the count to zero
 * reports which check is due.
 */
#include "core/update/protected_editor_tracker.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

TEST(ProtectedEditorTrackerTest, TwoRegistrationsAndOneReleaseKeepThePromptWaiting) {
    ProtectedEditorTracker tracker;
    // The new rental flow registers once for itself and once around its form.
    registerProtectedEditor(tracker);
    registerProtectedEditor(tracker);
    EXPECT_EQ(tracker.activeEditors(), 2);
    EXPECT_TRUE(tracker.deferManualCheck());

    EXPECT_EQ(tracker.releaseProtectedEditorSlot(), DeferredUpdateCheck::none);
    EXPECT_EQ(tracker.activeEditors(), 1);
    EXPECT_TRUE(tracker.manualCheckDeferred());
    EXPECT_TRUE(tracker.deferMandatoryCheck());

    // Both kinds were deferred, yet one answer comes back: the manual check takes precedence.
    EXPECT_EQ(tracker.releaseProtectedEditorSlot(), DeferredUpdateCheck::manual);
    EXPECT_EQ(tracker.activeEditors(), 0);
    EXPECT_FALSE(tracker.deferManualCheck());
}

TEST(ProtectedEditorTrackerTest, ReleaseWithoutRegistrationIsAStateError) {
    ProtectedEditorTracker tracker;
    registerProtectedEditor(tracker);
    EXPECT_EQ(tracker.releaseProtectedEditorSlot(), DeferredUpdateCheck::none);
    try {
        tracker.releaseProtectedEditorSlot();
        FAIL() << "a release without an editor must fail";
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "No protected editor is active");
    }
    // The failed release must not push the count below zero.
    EXPECT_EQ(tracker.activeEditors(), 0);
}

}  // namespace
}  // namespace nurv
