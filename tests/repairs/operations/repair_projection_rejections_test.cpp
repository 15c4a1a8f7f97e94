/*
 * Runs five repair operations against the same states of a cached repair and checks their revision
 * guard, their error texts and their replay. Small factories wrap each operation as a function of
 * the expected revision, so one loop can drive them all from a table. The first test goes through
 * a missing, a deleted and a moved-on repair. The second repeats an operation that has already
 * been written, first after the repair has moved on and then after it is gone.
 */
#include "core/errors/errors_revision.h"
#include "repair_fixture.h"
#include "repairs/operations/correction/repair_financial_correction.h"
#include "repairs/operations/details/repair_details_commands.h"
#include "repairs/operations/payment/repair_payment_method_correction.h"

#include <gtest/gtest.h>

#include <functional>

namespace nurv::testing {
namespace {

// Which refusal each repair operation raises for a missing, deleted or
// moved-on cached repair, and that none of them writes anything.
class RepairProjectionRejectionsTest : public RepairDatabaseTest {
protected:
    using Operation = std::function<void(std::int64_t expected)>;
    using Replayable = std::function<RepairOperationResult(std::int64_t expected)>;
    // The returned function captures the fixture and reads its members when called, so it must not
    // outlive the test. Its fixed operation id makes a second call a replay of the first.
    Replayable details() {
        return [this](std::int64_t expected) {
            RepairDetailsInputs inputs;
            inputs.expectedRevision = expected;
            inputs.operationId = "8e000000-0000-4000-8000-000000000001";
            inputs.employee = master;
            inputs.point = point;
            inputs.repairId = kRepairId;
            return buildRepairDetailsCommand(*store, inputs);
        };
    }
    // The result is dropped, so this operation can serve only in the refusal table, not in the
    // replay one.
    Operation admin() {
        return [this](std::int64_t expected) {
            RepairAdminCorrectionInputs inputs;
            inputs.expectedRevision = expected;
            inputs.employee = master;
            inputs.bikeName = "x";
            inputs.repairId = kRepairId;
            buildRepairAdminCorrectionCommand(*store, inputs);
        };
    }
    // The method differs from the "cash" seeded in the replay test, so the first run has something
    // to correct.
    Replayable paymentMethod() {
        return [this](std::int64_t expected) {
            RepairPaymentMethodCorrectionInputs inputs;
            inputs.login = &login;
            inputs.operationId = "8e000000-0000-4000-8000-000000000002";
            inputs.method = "card";
            inputs.point = point;
            inputs.expectedRevision = expected;
            inputs.repair.local_repair_id = kRepairId;
            return buildRepairPaymentMethodCorrection(*store, inputs);
        };
    }
    // The rest of the inputs come from the fixture, and only the expected revision is set here.
    Replayable aggregate() {
        return [this](std::int64_t expected) {
            RepairAggregateSaveInputs inputs = newRepairInputs();
            inputs.expectedRevision = expected;
            return buildRepairAggregateSaveCommand(*store, inputs);
        };
    }
    Operation financial() {
        return [this](std::int64_t expected) {
            RepairFinancialCorrectionInputs inputs;
            inputs.login = &login;
            inputs.operationId = "8e000000-0000-4000-8000-000000000003";
            inputs.repairId = kRepairId;
            inputs.expectedRevision = expected;
            inputs.point = point;
            inputs.employee = master;
            inputs.occurredAt = clock.now();
            inputs.reason = "Причина";
            buildRepairFinancialCorrection(*store, inputs);
        };
    }
    // Replayable functions are wrapped as Operation before they get here, which discards their
    // result and leaves only the error to compare.
    std::string errorOf(const Operation& operation, std::int64_t expected) {
        try {
            operation(expected);
        } catch (const std::exception& error) {
            return error.what();
        }
        return "<no error>";
    }
};

TEST_F(RepairProjectionRejectionsTest, MissingDeletedAndMovedOnRepairs) {
    // Only the financial correction answers an absent repair with this text. The other four treat
    // it as revision 0 and report a revision mismatch.
    const std::string missing = "В локальной базе нет записи «ремонт». Обновите данные и повторите.";
    // Each row holds the name, the operation, the error for a missing or deleted repair and the
    // error for one that has moved on.
    const std::tuple<const char*, Operation, std::string, std::string> rows[] = {
        {"aggregate save", Operation(aggregate()), "Repair changed locally: expected revision 2, actual revision 0.",
         "Repair changed locally: expected revision 2, actual revision 5."},
        {"details update", Operation(details()), "Repair changed locally: expected revision 2, actual revision 0.",
         "Repair changed locally: expected revision 2, actual revision 5."},
        {"administrative correction", admin(), "Repair changed locally: expected revision 2, actual revision 0.",
         "Repair changed locally: expected revision 2, actual revision 5."},
        {"payment method correction", Operation(paymentMethod()),
         "Repair changed locally: expected revision 2, actual revision 0.",
         "Repair changed locally: expected revision 2, actual revision 5."},
        {"financial correction", financial(), missing,
         "Repair changed locally: expected revision 2, actual revision 5."},
    };
    for (const auto& [name, operation, absent, moved] : rows) {
        // The previous operation's moved-on row must go first, or this one would not start from a
        // missing repair.
        db().execute("DELETE FROM next_entity_cache");
        EXPECT_EQ(errorOf(operation, 2), absent) << name;
        // The deleted row's revision equals the expected 2, so a check that overlooked the
        // deletion would let the operation past the revision guard.
        seedRow("repairs", kRepairId, Json::object({{"id", kRepairId}}), 2, "delete");
        EXPECT_EQ(errorOf(operation, 2), absent) << name;
        // The payload's revision counts when it is above the column's.
        seedRow("repairs", kRepairId, Json::object({{"id", kRepairId}, {"point_id", kRepairPoint}, {"revision", 5}}),
                2);
        // The column still says 2, as expected by the caller, and only the payload's 5 causes the
        // refusal. The dump is taken after seeding so that it shows just what the operation itself
        // changes.
        const std::string before = dump();
        EXPECT_EQ(errorOf(operation, 2), moved) << name;
        EXPECT_EQ(dump(), before) << name;
    }
}

// A replay writes nothing and reports the cached repair's revision as it is
// now, or the revision it would have written when the repair is gone.
TEST_F(RepairProjectionRejectionsTest, ReplayReportsTheCurrentRevision) {
    // There is no revision in this payload, so the row's column decides and the first run can
    // expect 3.
    const Json open = Json::object({{"id", kRepairId},
                                    {"status", "in_progress"},
                                    {"point_id", kRepairPoint},
                                    {"payment_status", "unpaid"},
                                    {"payment_method", "cash"},
                                    {"paid_amount", 0}});
    const std::pair<const char*, Replayable> rows[] = {
        {"aggregate save", aggregate()},
        {"details update", details()},
        {"payment method correction", paymentMethod()},
    };
    for (const auto& [name, operation] : rows) {
        // The checks in this loop carry no message of their own, so the trace tells which
        // operation failed.
        SCOPED_TRACE(name);
        db().execute("DELETE FROM next_entity_cache");
        seedRow("repairs", kRepairId, open, 3);
        const RepairOperationResult first = operation(3);
        EXPECT_FALSE(first.replayed);
        // The write moves the repair one revision on, from 3 to 4.
        EXPECT_EQ(first.revision, 4);
        // Another writer moved the repair on.
        Json moved = payloadOf("repairs", kRepairId);
        // Starting from the stored payload keeps what the operation wrote. The new 7 stands above
        // the column's 4 and is therefore the revision to report.
        moved["revision"] = 7;
        seedRow("repairs", kRepairId, moved, 4);
        std::string before = dump();
        // The expected revision is still 3 although the repair is at 7. The replay must be
        // recognized before the revision guard, which would otherwise refuse the call.
        const RepairOperationResult replay = operation(3);
        EXPECT_EQ(replay.operationId, first.operationId);
        EXPECT_TRUE(replay.replayed);
        EXPECT_EQ(replay.revision, 7);
        EXPECT_EQ(dump(), before);
        // Only the repair rows are removed, so the operation can still be recognized as done. The
        // dump is taken again because this deletion changes it.
        db().execute("DELETE FROM next_entity_cache WHERE entity_type = 'repairs'");
        before = dump();
        const RepairOperationResult gone = operation(3);
        EXPECT_TRUE(gone.replayed);
        // With no row to read, the answer is the revision of the original write, 3 + 1 = 4, and
        // not 0 or a refusal.
        EXPECT_EQ(gone.revision, 4);
        EXPECT_EQ(dump(), before);
    }
}

}  // namespace
}  // namespace nurv::testing
