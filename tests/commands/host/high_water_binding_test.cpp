/*
 * Checks how a record is made from the marks of a binding, and when a record counts as describing
 * a binding. Active records can come from the plain marks; blocked ones need marks that are
 * invalidated and carry a code, which becomes the reason. Matching compares the marks, the state
 * and the reason but leaves out the record version. The tests start from one valid set of marks
 * and change a single thing at a time, so that a failing row points to one rule.
 */
#include "commands/host/high_water_binding.h"

#include "core/errors/errors_pilot.h"
#include "host_fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace nurv {
namespace {

using testing::hostValidBindingMarks;

// Sets the flag and the code together, because a blocked record needs both.
SecureHighWaterBindingMarks highWaterBindingTestInvalidated() {
    SecureHighWaterBindingMarks binding = hostValidBindingMarks();
    binding.invalidated = true;
    binding.invalidationCode = "runtime_binding_clock_rollback";
    return binding;
}

TEST(SecureHighWaterBindingTest, TheActiveRecordTakesEveryMarkOfTheBinding) {
    SecureHighWaterBindingMarks binding = hostValidBindingMarks();
    binding.cashPayoutCheckpoint = CashPayoutCheckpoint(4, testing::kHostCheckpointDigest);
    const SecureHighWaterRecord record = activeHighWaterFromBinding(binding, 12);
    // The shared valid record describes the same marks as the shared binding, so only the version
    // and the checkpoint need adjusting. The whole-record comparison then catches a mark that was
    // not copied.
    SecureHighWaterRecord expected = testing::hostValidRecord();
    expected.recordVersion = 12;
    expected.cashPayoutCheckpoint = binding.cashPayoutCheckpoint;
    EXPECT_EQ(record, expected);
    // Sends the record through its text form first, so the match also has to survive writing and
    // reading back.
    EXPECT_TRUE(highWaterMatchesBinding(validateSecureHighWaterRecord(encodeSecureHighWaterRecord(record)), binding));
}

TEST(SecureHighWaterBindingTest, TheBlockedRecordNeedsAnInvalidatedBindingWithItsCode) {
    const SecureHighWaterRecord blocked = blockedHighWaterFromBinding(highWaterBindingTestInvalidated(), 2);
    EXPECT_EQ(blocked.state, NurvV3ClientPilotSecureHighWaterState::blocked);
    EXPECT_EQ(blocked.reason, "runtime_binding_clock_rollback");
    EXPECT_EQ(blocked.recordVersion, 2);
    EXPECT_TRUE(highWaterMatchesBinding(blocked, highWaterBindingTestInvalidated()));

    SecureHighWaterBindingMarks withoutCode = highWaterBindingTestInvalidated();
    withoutCode.invalidationCode.reset();
    // Two ways to fall short: a binding that is not invalidated, and one that is but has no code.
    // Both give the same refusal.
    for (const SecureHighWaterBindingMarks& binding : {hostValidBindingMarks(), withoutCode}) {
        try {
            static_cast<void>(blockedHighWaterFromBinding(binding, 2));
            ADD_FAILURE() << "a binding that is not invalidated gave a blocked record";
        } catch (const NurvV3ClientPilotSecureHighWaterException& problem) {
            EXPECT_EQ(problem.code(), "secure_high_water_binding_not_invalidated");
        }
    }
    // The record's own rules still apply to the code it takes as reason.
    SecureHighWaterBindingMarks oddCode = highWaterBindingTestInvalidated();
    // The blank is not allowed in a reason, so the code is refused although the binding itself is
    // properly invalidated.
    oddCode.invalidationCode = "runtime_binding_trusted_time invalid";
    EXPECT_THROW(static_cast<void>(blockedHighWaterFromBinding(oddCode, 2)), NurvV3ClientPilotSecureHighWaterException);
}

TEST(SecureHighWaterBindingTest, ARecordMatchesOnlyTheBindingItDescribes) {
    const SecureHighWaterRecord active = activeHighWaterFromBinding(hostValidBindingMarks(), 7);
    const SecureHighWaterRecord blocked = blockedHighWaterFromBinding(highWaterBindingTestInvalidated(), 7);
    struct Case {
        const char* name;
        // Points at one of the two records above. The loop also compares this address to choose
        // the starting marks.
        const SecureHighWaterRecord* record;
        std::function<void(SecureHighWaterBindingMarks&)> change;
        bool invalidated;
        bool matches;
    };
    using Marks = SecureHighWaterBindingMarks;
    // Times are compared as instants at full precision: a difference of 1 µs breaks the match,
    // while the same instant held as local time keeps it. The flag and the code both count, so a
    // blocked record fails against an active binding and against another code.
    const std::vector<Case> cases = {
        {"the same binding", &active, [](Marks&) {}, false, true},
        {"another installation", &active, [](Marks& b) { b.installationId = "4f2b8c1e-9a4d-4f6b-8c2e-1d7a5b9e0c34"; },
         false, false},
        {"a checkpoint the record lacks", &active,
         [](Marks& b) { b.cashPayoutCheckpoint = CashPayoutCheckpoint(1, testing::kHostCheckpointDigest); }, false,
         false},
        {"another document", &active, [](Marks& b) { b.bindingDigest = std::string(64, 'e'); }, false, false},
        {"trusted time 1 ms later", &active,
         [](Marks& b) { b.trustedServerTimeHighWater = b.trustedServerTimeHighWater + std::chrono::milliseconds(1); },
         false, false},
        {"local wall time 1 µs earlier", &active,
         [](Marks& b) { b.localWallTimeHighWater = b.localWallTimeHighWater - std::chrono::microseconds(1); }, false,
         false},
        {"the same instants read as local time", &active,
         [](Marks& b) {
             b.trustedServerTimeHighWater = b.trustedServerTimeHighWater.toLocal();
             b.localWallTimeHighWater = b.localWallTimeHighWater.toLocal();
         },
         false, true},
        {"uptime one more", &active, [](Marks& b) { b.monotonicUptimeHighWaterMs += 1; }, false, false},
        {"another boot session", &active, [](Marks& b) { b.bootSessionId = "c7e4d2a0-1c3f-4e5d-9a8b-7c6d5e4f3a21"; },
         false, false},
        {"an invalidated binding against the active record", &active, [](Marks&) {}, true, false},
        {"the invalidated binding", &blocked, [](Marks&) {}, true, true},
        {"an active binding against the blocked record", &blocked, [](Marks& b) { b.invalidationCode.reset(); }, false,
         false},
        {"another invalidation code", &blocked, [](Marks& b) { b.invalidationCode = "runtime_binding_other"; }, true,
         false},
    };
    for (const Case& c : cases) {
        SecureHighWaterBindingMarks binding =
            c.record == &blocked ? highWaterBindingTestInvalidated() : hostValidBindingMarks();
        // The row's flag replaces the one from the starting marks. Active marks turned invalidated
        // also get the default code.
        binding.invalidated = c.invalidated;
        if (c.invalidated && !binding.invalidationCode) binding.invalidationCode = "runtime_binding_clock_rollback";
        // Runs last, so a row can still replace or clear the code set above.
        c.change(binding);
        EXPECT_EQ(highWaterMatchesBinding(*c.record, binding), c.matches) << c.name;
    }

    // Checkpoints agree when both carry the same count and digest.
    SecureHighWaterBindingMarks counted = hostValidBindingMarks();
    // The record is made with count 5. The same marks match, then count 6 with the same digest
    // fails, and so does a missing checkpoint.
    counted.cashPayoutCheckpoint = CashPayoutCheckpoint(5, testing::kHostCheckpointDigest);
    const SecureHighWaterRecord withCheckpoint = activeHighWaterFromBinding(counted, 1);
    EXPECT_TRUE(highWaterMatchesBinding(withCheckpoint, counted));
    counted.cashPayoutCheckpoint = CashPayoutCheckpoint(6, testing::kHostCheckpointDigest);
    EXPECT_FALSE(highWaterMatchesBinding(withCheckpoint, counted));
    counted.cashPayoutCheckpoint.reset();
    EXPECT_FALSE(highWaterMatchesBinding(withCheckpoint, counted));
}

// Versions 1 and 9000 of the same marks are different records, yet both match the binding. The
// version only counts writes of the anchor, so it must stay out of the match.
TEST(SecureHighWaterBindingTest, TheRecordVersionIsNotCompared) {
    const SecureHighWaterRecord first = activeHighWaterFromBinding(hostValidBindingMarks(), 1);
    const SecureHighWaterRecord later = activeHighWaterFromBinding(hostValidBindingMarks(), 9000);
    EXPECT_NE(first, later);
    EXPECT_TRUE(highWaterMatchesBinding(first, hostValidBindingMarks()));
    EXPECT_TRUE(highWaterMatchesBinding(later, hostValidBindingMarks()));
}

}  // namespace
}  // namespace nurv
