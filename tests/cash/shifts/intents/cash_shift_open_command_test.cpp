/*
 * Stages shift openings through the command and reads back what they leave: the outbox event, the
 * projected shift row, the cached drawer and the intent. The tests start from one valid input and
 * change what they examine, so they share its operation id and shift id, and the reading helpers
 * look under those ids. A matching opening projects a shift and an optimistic drawer, a
 * discrepancy leaves just the event and its intent, and a refusal leaves nothing. The last test
 * bypasses the command and calls the projection directly, to compare stored rows with a recorded
 * file.
 */
#include "cash/shifts/intents/cash_shift_open_command.h"

#include "cache/lists/cash_drawer_snapshot_store.h"
#include "cash/shifts/intents/cash_command_intent.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "golden/golden_payloads.h"
#include "intents/cash_intents_fixture.h"

namespace nurv {
namespace {

using testing::intentOperationId;
using testing::kIntentPoint;

const char* const kOpenShiftId = "b3b3b3b3-0000-4000-8000-000000000001";
const char* const kOpenEmployeeId = "e3e3e3e3-0000-4000-8000-000000000001";

class CashShiftOpenCommandTest : public testing::CashIntentsTest {
protected:
    // A complete opening that is accepted as it stands: the drawer has a server basis and no open
    // shift, and the ids that are checked are UUIDs. No counted amount is set, which is allowed
    // while the drawer is initialised.
    CashShiftOpenInput input(const std::string& decision = "matches") {
        CashShiftOpenInput in;
        in.decision = decision;
        in.drawer = serverDrawer(1500);
        in.employee.id = 41;
        in.employee.name = "Анна Петрова";
        in.employee.salary_per_shift = Money::fromKopecks(250000);
        in.employee.local_ref = kOpenEmployeeId;
        in.at = *Instant::parseIso8601("2026-01-01T08:00:00Z");
        in.operationId = intentOperationId(1);
        in.point = RentalPoint{1, "Центр", kIntentPoint};
        in.shiftId = kOpenShiftId;
        in.actorName = "Анна";
        return in;
    }
    // Expects exactly the operation id that input() sets. It is meant for use after a successful
    // staging: with no event there is no text to parse and the call fails.
    Json stagedPayload() {
        return Json::parse(
            db().queryValue("SELECT payload_json FROM next_outbox_events WHERE entity_id = ?", {intentOperationId(1)})
                .get<std::string>());
    }
    // A missing row gives a null Json instead of an error, so tests can also assert that no shift
    // was projected.
    Json shiftRow() {
        const Json value = db().queryValue(
            "SELECT payload_json FROM next_entity_cache WHERE entity_type = 'cash_shifts' AND entity_id = ?",
            {kOpenShiftId});
        return value.is_string() ? Json::parse(value.get<std::string>()) : Json();
    }
};

TEST_F(CashShiftOpenCommandTest, AMatchingOpeningProjectsTheShiftAndAnOptimisticDrawer) {
    const StagedCashCommand staged = buildCashShiftOpenCommand(*operations, input());
    EXPECT_EQ(staged.kind, "cash_shift_open");
    EXPECT_EQ(staged.shiftId, std::optional<std::string>(kOpenShiftId));
    const Json payload = stagedPayload();
    std::string keys;
    // The joined keys are compared as a prefix, which fixes the order of the leading fields and
    // leaves later ones open.
    for (const auto& entry : payload.items()) keys += entry.key() + ",";
    EXPECT_EQ(keys.rfind("id,operation_id,kind,point_id,shift_id,employee_id,occurred_at,observed_drawer_version,"
                         "observed_drawer_hash,observed_expected_amount,employee_decision,",
                         0),
              0U)
        << keys;
    EXPECT_EQ(payload.at("observed_expected_amount"), 1500);
    // The input has no count, and the event leaves the field out instead of repeating the expected
    // 1500 as if it had been counted.
    EXPECT_FALSE(payload.contains("observed_actual_amount"));
    const Json row = shiftRow();
    ASSERT_TRUE(row.is_object());
    EXPECT_EQ(row.at("status"), "open");
    EXPECT_EQ(row.at("opened_by_user_id"), "u-1");
    EXPECT_EQ(row.at("employee_id"), kOpenEmployeeId);
    EXPECT_EQ(row.at("employee_local_id"), 41);
    EXPECT_EQ(row.at("opening_cash_amount"), 1500);
    EXPECT_EQ(row.at("cash_expected"), 1500);
    const std::optional<CashDrawerSnapshot> drawer = readCashDrawerSnapshotCache(db(), kIntentPoint);
    ASSERT_TRUE(drawer.has_value());
    EXPECT_EQ(drawer->open_shift_id, std::optional<std::string>(kOpenShiftId));
    EXPECT_EQ(drawer->open_shift_revision, std::optional<std::int64_t>(1));
    // Marks the cached drawer as the result of this staged opening, not of a server answer; the
    // amount stays 1500 because opening a shift moves no cash.
    EXPECT_EQ(drawer->optimistic_operation_id, std::optional<std::string>(intentOperationId(1)));
    EXPECT_DOUBLE_EQ(drawer->current_amount.roubles(), 1500);
    const std::vector<CashCommandIntent> intents = listCashCommandIntents(db(), kIntentPoint);
    ASSERT_EQ(intents.size(), 1U);
    EXPECT_EQ(intents[0].label, "Открытие смены · Центр · 1 500 ₽");
}

TEST_F(CashShiftOpenCommandTest, ADiscrepancyProjectsNothing) {
    // The capital letter is deliberate input: the decision is accepted in this form and stored in
    // lower case, as the event shows.
    buildCashShiftOpenCommand(*operations, input("Discrepancy"));
    EXPECT_TRUE(shiftRow().is_null());
    EXPECT_EQ(stagedPayload().at("employee_decision"), "discrepancy");
    EXPECT_EQ(listCashCommandIntents(db(), kIntentPoint)[0].label, "Расхождение при открытии · Центр");
}

TEST_F(CashShiftOpenCommandTest, AFirstInitialisationNeedsTheCountedAmount) {
    CashShiftOpenInput first = input();
    // An uninitialised drawer has no amount to agree with, so even "matches" needs a count.
    first.drawer.initialized = false;
    EXPECT_EQ(failureOf([&] { buildCashShiftOpenCommand(*operations, first); }), kInitialDrawerAmountMissingMessage);
    // Rounded to whole kopecks, 812.345 becomes 812.35. This count, not the 1500 still in the
    // snapshot, becomes the opening amount of both the row and the drawer. The operation id can be
    // used again because the refused attempt stored nothing.
    first.countedAmount = Money::fromRoubles(812.345);
    buildCashShiftOpenCommand(*operations, first);
    EXPECT_EQ(stagedPayload().at("observed_actual_amount"), 812.35);
    EXPECT_EQ(shiftRow().at("opening_cash_amount"), 812.35);
    EXPECT_DOUBLE_EQ(readCashDrawerSnapshotCache(db(), kIntentPoint)->opening_amount.roubles(), 812.35);
}

TEST_F(CashShiftOpenCommandTest, RefusalsLeaveNothingStaged) {
    struct Case {
        const char* name;
        std::function<void(CashShiftOpenInput&)> change;
        std::string error;
    };
    // The ids fail for different reasons: "7" and "op-1" are not UUIDs, the shift id is empty and
    // the employee has none at all. The other cases break the drawer's basis, its lack of an open
    // shift, or the decision.
    const std::vector<Case> cases = {
        {"point", [](CashShiftOpenInput& in) { in.point.external_id = "7"; }, "point id должен быть серверным UUID."},
        {"operation", [](CashShiftOpenInput& in) { in.operationId = "op-1"; },
         "operation id должен быть серверным UUID."},
        {"shift", [](CashShiftOpenInput& in) { in.shiftId = ""; }, "shift id должен быть серверным UUID."},
        {"employee", [](CashShiftOpenInput& in) { in.employee.local_ref.reset(); },
         "employee id должен быть серверным UUID."},
        {"basis", [](CashShiftOpenInput& in) { in.drawer.drawer_hash.reset(); },
         "Нет полного серверного основания кассы для безопасной офлайн-цепочки."},
        {"open shift", [](CashShiftOpenInput& in) { in.drawer.open_shift_id = kOpenShiftId; },
         kShiftAlreadyOpenInSnapshotMessage},
        {"decision", [](CashShiftOpenInput& in) { in.decision = "ok"; },
         "Решение по сверке должно быть подтверждено явно."},
    };
    for (const Case& c : cases) {
        CashShiftOpenInput in = input();
        c.change(in);
        EXPECT_EQ(failureOf([&] { buildCashShiftOpenCommand(*operations, in); }), c.error) << c.name;
    }
    // One check after the loop covers every case, since an event staged by any of them would still
    // be there.
    EXPECT_EQ(count("SELECT COUNT(*) FROM next_outbox_events"), 0);
    EXPECT_TRUE(shiftRow().is_null());
}

// The open shift's row carries the employee's pay per shift as the JSON number
// it always was, byte for byte against the file recorded before the pay became
// Money; recorded again once it did: the inexact sum 0.1 + 0.2 is 0.3 there
// (a Money holds whole kopecks), where it gave 0.30000000000000004.
TEST_F(CashShiftOpenCommandTest, TheOpenShiftRowsSalaryIsTheRecordedOneByteForByte) {
    // Covers whole roubles, one decimal, the smallest kopeck, a large amount and zero. The sum 0.1
    // + 0.2 becomes 30 kopecks and is written as 0.3.
    const double amounts[] = {1500, 250.5, 0.01, 1234567.89, 0.1 + 0.2, 0};
    int n = 0;
    for (const double amount : amounts) {
        ++n;
        OpenedShiftProjection shift;
        // The fixed part leaves room for one last digit, so n has to stay below 10 for the id to
        // keep its UUID length.
        shift.shiftId = "b3b3b3b3-0000-4000-8000-00000000010" + std::to_string(n);
        // Each shift gets its own point, and its drawer is moved to that point as well, so the six
        // projections don't overwrite one another's drawer.
        shift.pointId = "p-" + std::to_string(n);
        shift.operationId = intentOperationId(n);
        shift.openedByUserId = "current_user";
        shift.openedAt = *Instant::parseIso8601("2026-01-01T08:00:00Z");
        shift.openingAmount = Money::fromKopecks(150000);
        shift.employee = input().employee;
        shift.employee.salary_per_shift = Money::fromRoubles(amount);
        shift.employeeServerId = kOpenEmployeeId;
        shift.actorName = "Анна";
        shift.drawer = serverDrawer(1500);
        shift.drawer.point_id = shift.pointId;
        projectOpenedShift(cache(), db(), shift, "2026-01-01T08:00:00.000Z");
    }
    testing::RandomIds ids;
    // Reads back the stored shift rows of all six amounts, so adding, removing or reordering an
    // amount also calls for a newly recorded file.
    testing::expectGoldenPayloads(testing::storedCashPayloads(db(), ids, "'cash_shifts'"),
                                  "cash/shifts/golden/cash_shift_open_salary.golden");
}

}  // namespace
}  // namespace nurv
