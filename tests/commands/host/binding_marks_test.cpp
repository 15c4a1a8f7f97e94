/*
 * Checks how a runtime binding is reduced to marks, and how high-water records made from those
 * marks are matched against bindings. Binding fixtures are read, turned into marks and then into
 * an active or blocked record, and the record is compared with its own marks and with those of
 * other bindings.
 */
#include "commands/host/binding_marks.h"
#include "binding/runtime_binding_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace nurv {
namespace {

using testing::readBindingFixture;

TEST(BindingMarksTest, ARecordMadeFromABindingMatchesItAndNoOther) {
    for (const char* name : {"v1_active", "v2_active", "v3_active"}) {
        const ClientPilotRuntimeBinding binding = readBindingFixture(name);
        const SecureHighWaterBindingMarks marks = highWaterMarksOf(binding);
        EXPECT_EQ(marks.bindingDigest, runtimeBindingDigest(binding)) << name;
        // Presence alone is compared here, so a binding without a checkpoint must not gain one in
        // its marks.
        EXPECT_EQ(marks.cashPayoutCheckpoint.has_value(), binding.fields().cashPayoutCheckpoint.has_value()) << name;
        const SecureHighWaterRecord record = activeHighWaterFromBinding(marks, 1);
        EXPECT_TRUE(highWaterMatchesBinding(record, marks)) << name;
        for (const char* other : {"v1_active", "v2_active", "v3_active"}) {
            // The std::string makes this a comparison of text; two char pointers would be compared
            // by address.
            if (std::string(other) == name) continue;
            // Three bindings give six ordered pairs, so a mismatch is tested in both directions.
            EXPECT_FALSE(highWaterMatchesBinding(record, highWaterMarksOf(readBindingFixture(other))))
                << name << " against " << other;
        }
    }
}

TEST(BindingMarksTest, AnInvalidatedBindingGivesTheBlockedRecordOfItsCode) {
    const ClientPilotRuntimeBinding invalidated = readBindingFixture("v1_invalidated");
    const SecureHighWaterBindingMarks marks = highWaterMarksOf(invalidated);
    ASSERT_TRUE(marks.invalidated);
    // The blocked record is built from this code, so the test stops here if it is missing.
    ASSERT_TRUE(marks.invalidationCode.has_value());
    const SecureHighWaterRecord blocked = blockedHighWaterFromBinding(marks, 2);
    EXPECT_TRUE(highWaterMatchesBinding(blocked, marks));
    EXPECT_FALSE(highWaterMarksOf(readBindingFixture("v1_active")).invalidated);
    // The active binding's marks are not invalidated, and a blocked record is refused for them
    // with an exception.
    EXPECT_THROW(blockedHighWaterFromBinding(highWaterMarksOf(readBindingFixture("v1_active")), 2),
                 NurvV3ClientPilotSecureHighWaterException);
}

TEST(BindingMarksTest, TheContextMarksAreTheFinalBootstrapsAndTheLocalIdentity) {
    const ClientPilotRuntimeBinding binding = readBindingFixture("v2_active");
    const ClientPilotRuntimeBindingFields& fields = binding.fields();
    const ClientPilotBindingContextMarks marks = contextMarksOf(binding);
    // User, point and role come from the final bootstrap; the remaining marks come from the
    // binding's own fields.
    EXPECT_EQ(marks.userId, fields.finalBootstrap.userId);
    EXPECT_EQ(marks.pointId, fields.finalBootstrap.pointId);
    EXPECT_EQ(marks.role, fields.finalBootstrap.role);
    EXPECT_EQ(marks.installationId, fields.installationId);
    EXPECT_EQ(marks.localPermissionSnapshotDigest, fields.localPermissionSnapshotSha256);
    EXPECT_EQ(marks.deviceKeySha256, fields.deviceKeySha256);
}

}  // namespace
}  // namespace nurv
