// The drawer adjustment command: a shortage booked as a debt and an
// alignment with the super administrator's own shift, staged with their
// payload, label, cash row and optimistic drawer; every refusal stages
// nothing; and the rules of the responsible employee's point and the shift.

#include "cash/shifts/intents/cash_drawer_adjustment_command.h"

#include "cache/lists/cash_drawer_snapshot_store.h"
#include "cash/shifts/checks/cash_command_checks.h"
#include "cash/shifts/checks/cash_command_payload.h"
#include "core/json/lenient_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "intents/cash_intents_fixture.h"

namespace nurv {
namespace {

using testing::intentOperationId;
using testing::kIntentPoint;

const char* const kAdjustShift = "b5b5b5b5-0000-4000-8000-000000000001";
const char* const kDebtor = "e5e5e5e5-0000-4000-8000-000000000001";

LoginRecord superAdmin() {
    LoginRecord login;
    login.id = 1;
    login.login = "root";
    login.role = "super_admin";
    login.employeeId = 7;
    return login;
}

EmployeeRecord debtor() {
    EmployeeRecord e;
    e.id = 51;
    e.name = " Ильин Борис ";
    e.point_id = 1;
    e.local_ref = kDebtor;
    return e;
}

EmployeeShiftRecord ownShift() {
    EmployeeShiftRecord shift;
    shift.id = 9;
    shift.employee_id = 7;
    shift.employee_name = "Суперадмин";
    shift.point_name = "Центр";
    shift.point_id = kIntentPoint;
    shift.date = "2026-01-01";
    shift.status = "active";
    shift.started_at = "2026-01-01T08:00:00Z";
    shift.local_shift_id = kAdjustShift;
    return shift;
}

class CashDrawerAdjustmentTest : public testing::CashIntentsTest {
protected:
    void SetUp() override {
        CashIntentsTest::SetUp();
        login = superAdmin();
    }
    CashDrawerAdjustmentInput input(double difference, const std::string& mode = "align") {
        CashDrawerAdjustmentInput in;
        in.login = &login;
        in.snapshot = serverDrawer(1000);
        in.mode = mode;
        in.at = *Instant::parseIso8601("2026-01-01T10:00:00Z");
        in.operationId = intentOperationId(1);
        in.difference = Money::fromRoubles(difference);
        in.point = RentalPoint{1, "Центр", kIntentPoint};
        in.reason = "  Пересчёт вечером  ";
        in.clock = &clock;
        return in;
    }
    Json stagedPayload() {
        return Json::parse(jsonTextForm(db().queryValue(
            "SELECT payload_json FROM next_outbox_events WHERE entity_id = ?", {intentOperationId(1)})));
    }
    Json cashRow() {
        const std::string id = nameBasedCashUuid(intentOperationId(1), "cash_drawer_adjustment");
        return Json::parse(jsonTextForm(db().queryValue(
            "SELECT payload_json FROM next_entity_cache WHERE entity_type = 'cash_operations' AND entity_id = ?",
            {id})));
    }
    Json intent() { return Json::parse(*meta(std::string("cash_command_intent:") + intentOperationId(1))); }
    std::int64_t writtenRows() {
        return count(
            "SELECT (SELECT COUNT(*) FROM next_outbox_events) + (SELECT COUNT(*) FROM next_entity_cache) + "
            "(SELECT COUNT(*) FROM app_meta WHERE key LIKE 'cash_command_intent:%')");
    }

    LoginRecord login;
};

TEST_F(CashDrawerAdjustmentTest, AShortageOf150_50IsBookedAsTheEmployeesDebt) {
    saveServerDrawer(1000);
    CashDrawerAdjustmentInput in = input(-150.5, "employee_debt");
    in.responsible = debtor();
    const StagedCashCommand staged = buildCashDrawerAdjustmentCommand(*operations, in);
    EXPECT_EQ(staged.kind, "cash_drawer_adjustment");
    EXPECT_FALSE(staged.shiftId.has_value());

    const Json payload = stagedPayload();
    EXPECT_EQ(payload.value("difference", Json()), Json(-150.5));
    EXPECT_EQ(payload.value("mode", ""), "employee_debt");
    EXPECT_EQ(payload.value("responsible_employee_id", ""), kDebtor);
    EXPECT_EQ(payload.value("reason", ""), "Пересчёт вечером");
    EXPECT_EQ(payload.value("observed_drawer_version", Json()), Json(12));
    EXPECT_EQ(payload.value("observed_drawer_hash", ""), std::string(64, 'c'));
    EXPECT_EQ(payload.value("observed_expected_amount", Json()), Json(1000));
    EXPECT_FALSE(payload.contains("shift_id"));
    EXPECT_FALSE(payload.contains("expected_shift_revision"));

    const Json row = cashRow();
    EXPECT_EQ(row.value("type", ""), "expense");
    EXPECT_EQ(row.value("amount", Json()), Json(150.5));
    EXPECT_EQ(row.value("category", ""), "Долг сотрудника по кассе");
    EXPECT_EQ(row.value("entity_type", ""), "cash_employee_debt");
    EXPECT_EQ(row.value("entity_id", ""), intentOperationId(1));
    EXPECT_EQ(row.value("employee_id", Json()), Json(kDebtor));
    EXPECT_EQ(row.value("employee_name", ""), "Ильин Борис");
    EXPECT_EQ(row.value("original_amount", Json()), Json(1000));
    EXPECT_EQ(row.value("final_amount", Json()), Json(849.5));
    EXPECT_EQ(row.value("payment_method", ""), "cash");
    EXPECT_EQ(row.value("revision", Json()), Json(1));
    EXPECT_TRUE(row.value("shift_id", Json(1)).is_null());

    EXPECT_EQ(intent().value("summary", ""), "Недостача сотрудника · Центр · 150,50 ₽");
    EXPECT_EQ(intent().value("requires_drawer", Json()), Json(true));
    // The optimistic drawer holds the counted amount and is not complete.
    const std::optional<CashDrawerSnapshot> drawer = readCashDrawerSnapshotCache(db(), kIntentPoint);
    ASSERT_TRUE(drawer.has_value());
    EXPECT_DOUBLE_EQ(drawer->current_amount.roubles(), 849.5);
    EXPECT_EQ(drawer->optimistic_operation_id.value_or(""), intentOperationId(1));
    EXPECT_EQ(drawer->drawer_version.value_or(-1), 12);
    EXPECT_FALSE(hasCompleteAuthoritativeSnapshot(db(), kIntentPoint));

    // The same command again stages nothing more.
    const std::int64_t before = writtenRows();
    EXPECT_TRUE(buildCashDrawerAdjustmentCommand(*operations, in).alreadyStaged);
    EXPECT_EQ(writtenRows(), before);
}

TEST_F(CashDrawerAdjustmentTest, AnAlignmentCarriesTheSuperAdministratorsOwnShiftOnlyWhenItIsTheDrawers) {
    putRow("cash_shifts", kAdjustShift, {{"id", kAdjustShift}, {"point_id", kIntentPoint}, {"status", "active"}}, 3);
    CashDrawerSnapshot drawer = serverDrawer(1000);
    drawer.open_shift_id = kAdjustShift;
    drawer.open_shift_revision = 3;
    saveAuthoritativeDrawerSnapshot(db(), drawer);
    CashDrawerAdjustmentInput in = input(200);
    in.snapshot = drawer;
    in.shift = ownShift();
    const StagedCashCommand staged = buildCashDrawerAdjustmentCommand(*operations, in);
    EXPECT_EQ(staged.shiftId.value_or(""), kAdjustShift);
    const Json payload = stagedPayload();
    EXPECT_EQ(payload.value("shift_id", ""), kAdjustShift);
    EXPECT_EQ(payload.value("expected_shift_revision", Json()), Json(3));
    EXPECT_FALSE(payload.contains("responsible_employee_id"));
    const Json row = cashRow();
    EXPECT_EQ(row.value("type", ""), "income");
    EXPECT_EQ(row.value("category", ""), "Корректировка наличной кассы");
    EXPECT_EQ(row.value("entity_type", ""), "cash_adjustment");
    EXPECT_EQ(row.value("shift_id", ""), kAdjustShift);
    EXPECT_EQ(row.value("final_amount", Json()), Json(1200));
    EXPECT_EQ(intent().value("summary", ""), "Корректировка кассы · Центр · 200 ₽");

    // A shift that is not the drawer's, another employee's or of another
    // day is not used.
    struct Case {
        const char* name;
        std::function<void(EmployeeShiftRecord&, CashDrawerSnapshot&)> change;
    };
    const std::vector<Case> cases{
        {"another open shift in the drawer",
         [](EmployeeShiftRecord&, CashDrawerSnapshot& d) { d.open_shift_id = "x"; }},
        {"no revision", [](EmployeeShiftRecord&, CashDrawerSnapshot& d) { d.open_shift_revision.reset(); }},
        {"another employee", [](EmployeeShiftRecord& s, CashDrawerSnapshot&) { s.employee_id = 8; }},
        {"another point", [](EmployeeShiftRecord& s, CashDrawerSnapshot&) { s.point_name = "Набережная"; }},
        {"closed", [](EmployeeShiftRecord& s, CashDrawerSnapshot&) { s.status = "closed"; }},
        {"schedule", [](EmployeeShiftRecord& s, CashDrawerSnapshot&) { s.schedule_source = "work_schedule"; }},
        {"yesterday", [](EmployeeShiftRecord& s, CashDrawerSnapshot&) {
             s.date = "2025-12-31";
             s.started_at = "2025-12-31T08:00:00Z";
         }}};
    for (const Case& c : cases) {
        EmployeeShiftRecord shift = ownShift();
        CashDrawerSnapshot snapshot = drawer;
        c.change(shift, snapshot);
        EXPECT_FALSE(adjustmentShiftOfSnapshot(&login, snapshot, in.at, in.point, shift, clock).has_value()) << c.name;
    }
    EXPECT_TRUE(adjustmentShiftOfSnapshot(&login, drawer, in.at, in.point, ownShift(), clock).has_value());
}

TEST_F(CashDrawerAdjustmentTest, EveryRefusalStagesNothing) {
    saveServerDrawer(1000);
    LoginRecord admin = superAdmin();
    admin.role = "admin";
    EmployeeRecord elsewhere = debtor();
    elsewhere.point_id = 2;
    EmployeeRecord withoutUuid = debtor();
    withoutUuid.local_ref.reset();
    struct Case {
        const char* name;
        std::function<void(CashDrawerAdjustmentInput&)> change;
        std::string message;
    };
    const std::vector<Case> cases{
        {"administrator", [&](CashDrawerAdjustmentInput& in) { in.login = &admin; },
         "Корректировать кассу может только суперадмин."},
        {"point without uuid", [](CashDrawerAdjustmentInput& in) { in.point.external_id = "p-1"; },
         "point id должен быть серверным UUID."},
        {"optimistic snapshot",
         [](CashDrawerAdjustmentInput& in) { in.snapshot.optimistic_operation_id = intentOperationId(5); },
         kNoFreshDrawerSnapshotMessage},
        {"another point's snapshot",
         [](CashDrawerAdjustmentInput& in) { in.snapshot.point_id = "a0a0a0a0-0000-4000-8000-000000000009"; },
         kNoFreshDrawerSnapshotMessage},
        {"not initialised", [](CashDrawerAdjustmentInput& in) { in.snapshot.initialized = false; },
         kDrawerNotInitializedMessage},
        {"not a number",
         [](CashDrawerAdjustmentInput& in) {
             in.difference = requireFiniteAdjustment(std::numeric_limits<double>::quiet_NaN());
         },
         "корректировка должен быть числом."},
        {"below half a kopeck", [](CashDrawerAdjustmentInput& in) { in.difference = Money::fromRoubles(0.004); },
         "Некорректная сумма корректировки кассы."},
        {"two characters", [](CashDrawerAdjustmentInput& in) { in.reason = " ок "; }, kAdjustmentReasonLengthMessage},
        {"501 characters", [](CashDrawerAdjustmentInput& in) { in.reason = std::string(501, 'x'); },
         kAdjustmentReasonLengthMessage},
        {"unknown mode", [](CashDrawerAdjustmentInput& in) { in.mode = "write_off"; },
         "Неизвестный режим корректировки кассы."},
        {"debt of a surplus",
         [](CashDrawerAdjustmentInput& in) {
             in.mode = "employee_debt";
             in.difference = Money::fromRoubles(10);
             in.responsible = debtor();
         },
         "Долг сотрудника допустим только при недостаче."},
        {"debt without uuid",
         [&](CashDrawerAdjustmentInput& in) {
             in.mode = "employee_debt";
             in.responsible = withoutUuid;
         },
         "Для долга выберите ответственного сотрудника с UUID нового API."},
        {"debt of another point's employee",
         [&](CashDrawerAdjustmentInput& in) {
             in.mode = "employee_debt";
             in.responsible = elsewhere;
         },
         "Ответственный сотрудник должен работать на выбранной точке."},
        {"shift missing locally",
         [](CashDrawerAdjustmentInput& in) {
             in.snapshot.open_shift_id = kAdjustShift;
             in.snapshot.open_shift_revision = 3;
             in.shift = ownShift();
         },
         "Выбранная смена не найдена локально."},
    };
    const std::int64_t before = writtenRows();
    for (const Case& c : cases) {
        CashDrawerAdjustmentInput in = input(-20);
        // A difference that does not read is refused by its reader.
        EXPECT_EQ(failureOf([&] {
                      c.change(in);
                      buildCashDrawerAdjustmentCommand(*operations, in);
                  }),
                  c.message)
            << c.name;
        EXPECT_EQ(writtenRows(), before) << c.name;
    }
    // 500 characters pass.
    CashDrawerAdjustmentInput longest = input(-20);
    longest.reason = std::string(500, 'x');
    EXPECT_NO_THROW(buildCashDrawerAdjustmentCommand(*operations, longest));
}

// «Выровнять как есть» with no change settles the discrepancy the drawer's
// open shift waits with: it is staged with no cash row and the drawer as it
// is; with no discrepancy recorded, or as a debt, it is refused.
TEST_F(CashDrawerAdjustmentTest, NoChangeSettlesARecordedDiscrepancyAsItStands) {
    const Json shift{{"id", kAdjustShift}, {"point_id", kIntentPoint}, {"status", "open"}};
    putRow("cash_shifts", kAdjustShift, shift, 3);
    CashDrawerSnapshot drawer = serverDrawer(1000);
    drawer.open_shift_id = kAdjustShift;
    drawer.open_shift_revision = 3;
    saveAuthoritativeDrawerSnapshot(db(), drawer);
    CashDrawerAdjustmentInput in = input(0);
    in.snapshot = drawer;
    EXPECT_FALSE(settlesDiscrepancyAsItStands(*operations, drawer));
    EXPECT_EQ(failureOf([&] { buildCashDrawerAdjustmentCommand(*operations, in); }),
              "Некорректная сумма корректировки кассы.")
        << "nothing to settle";

    Json held = shift;
    held["close_discrepancy"] = {{"status", "pending_review"}, {"expected_amount", 1000}, {"counted_amount", 1000}};
    putRow("cash_shifts", kAdjustShift, held, 4);
    ASSERT_TRUE(settlesDiscrepancyAsItStands(*operations, drawer));
    CashDrawerAdjustmentInput debt = in;
    debt.mode = "employee_debt";
    debt.responsible = debtor();
    EXPECT_EQ(failureOf([&] { buildCashDrawerAdjustmentCommand(*operations, debt); }),
              "Некорректная сумма корректировки кассы.");
    EXPECT_EQ(count("SELECT COUNT(*) FROM next_outbox_events"), 0);

    buildCashDrawerAdjustmentCommand(*operations, in);
    const Json payload = stagedPayload();
    EXPECT_EQ(payload.value("difference", Json()), Json(0));
    EXPECT_EQ(payload.value("mode", ""), "align");
    EXPECT_EQ(count("SELECT COUNT(*) FROM next_entity_cache WHERE entity_type = 'cash_operations'"), 0);
    EXPECT_EQ(intent().value("summary", ""), "Расхождение принято как есть · Центр");
    const std::optional<CashDrawerSnapshot> stored = readCashDrawerSnapshotCache(db(), kIntentPoint);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->current_amount.roubles(), 1000);
}

TEST(CashDrawerAdjustmentRules, TheResponsibleEmployeesPointAndTheRoundedDifference) {
    const RentalPoint point{1, "Центр", std::string(kIntentPoint)};
    struct Case {
        const char* name;
        std::function<void(EmployeeRecord&)> change;
        bool assigned;
    };
    const std::vector<Case> cases{
        {"point id", [](EmployeeRecord& e) { e.point_id = 1; }, true},
        {"point name as a word key", [](EmployeeRecord& e) { e.point_name = " ЦЕНТР "; }, true},
        {"another point", [](EmployeeRecord& e) { e.point_id = 2; }, false},
        {"nothing", [](EmployeeRecord&) {}, false},
        {"list by id",
         [](EmployeeRecord& e) {
             e.point_ids = {3, 1};
         },
         true},
        {"list by server id",
         [](EmployeeRecord& e) { e.point_external_ids = {"A0A0A0A0-0000-4000-8000-000000000001"}; }, true},
        {"a list without the point wins over the point id",
         [](EmployeeRecord& e) {
             e.point_ids = {3};
             e.point_id = 1;
         },
         false},
    };
    for (const Case& c : cases) {
        EmployeeRecord employee;
        employee.id = 1;
        c.change(employee);
        EXPECT_EQ(employeeAssignedToPoint(employee, point), c.assigned) << c.name;
    }
    EXPECT_DOUBLE_EQ(requireFiniteAdjustment(-150.505).roubles(), -150.51);
    EXPECT_DOUBLE_EQ(requireFiniteAdjustment(0.004).roubles(), 0);
    EXPECT_THROW(requireFiniteAdjustment(std::numeric_limits<double>::infinity()), StateError);
    EXPECT_EQ(drawerAdjustmentLabel("align", "Центр", Money::fromRoubles(-20.5)),
              "Корректировка кассы · Центр · -20,50 ₽");
}

}  // namespace
}  // namespace nurv
