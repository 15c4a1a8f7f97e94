// Payroll at the stand-in: advances and salary payouts carried out with
// their cash rows under the ids the application derives, and the month
// calculations and snapshots that the application's strict readers accept.

#include "standin_payroll.h"
#include "standin_cash_drawer.h"
#include "standin_operation_support.h"
#include "standin_seeded_state.h"

#include "core/crypto/identifiers.h"
#include "staff/payroll/payroll_penalty_rules.h"
#include "staff/payroll/payroll_snapshot.h"

#include "support/standin_http.h"

namespace nurv::testing {
namespace {

const std::string kAdvance = "9a1b2c3d-0000-4000-8000-000000000001";
const std::string kPayout = "9a1b2c3d-0000-4000-8000-000000000002";
const standin::OperationActor kPayrollAdministrator{"u-admin", "admin", "5eed0002-0000-4000-8000-000000000001"};

class StandinPayrollOperationsTest : public StandinSeededTest {
protected:
    // Operation ids are UUIDs, as the application makes them.
    Json submit(const std::string& kind, Json payload, const std::string& operationId) {
        Json built = command("p-" + std::to_string(++sent), kind, std::move(payload));
        built["operation_id"] = operationId;
        built["payload"]["id"] = operationId;
        built["payload_hash"] = canonicalJsonSha256(built["payload"]);
        const Json answer =
            standin::applySubmittedCommands(*state, {{"commands", {built}}}, kPayrollAdministrator, standinNow());
        return answer.at("results").at(0);
    }
    const std::string point = seedId(SeedKind::point, 1);
    const std::string employee = seedId(SeedKind::employee, 2);
    int sent = 0;
};

TEST_F(StandinPayrollOperationsTest, AnAdvanceAndAPayoutWriteTheirCashRowsUnderTheDerivedIds) {
    const double before = standin::readCashDrawer(*state, point).currentAmount.roubles();
    const Json advance = submit("payroll_advance",
                                Json{{"recipient_employee_id", employee},
                                     {"point_id", point},
                                     {"occurred_at", "2026-12-17T10:30:00Z"},
                                     {"amount", 1500},
                                     {"payment_method", "cash"},
                                     {"comment", "Аванс: Кузнецов"}},
                                kAdvance);
    ASSERT_EQ(advance.value("outcome", std::string()), "applied") << advance.dump();
    const std::string advanceRow = deriveNameBasedUuid(kAdvance, "payroll_advance:cash_operation");
    ASSERT_TRUE(state->entity("cash_operations", advanceRow));
    EXPECT_EQ(state->entity("cash_operations", advanceRow)->payload.at("category"), "Аванс");
    EXPECT_TRUE(state->entity("payroll_advances", kAdvance));
    EXPECT_DOUBLE_EQ(standin::readCashDrawer(*state, point).currentAmount.roubles(), before - 1500);

    const Json payout = submit("salary_payout",
                               Json{{"point_id", point},
                                    {"employee_id", employee},
                                    {"payroll_period", "2026-12"},
                                    {"requested_amount", 3000},
                                    {"payment_method", "mixed"},
                                    {"payment_splits", Json::array({
                                                           Json{{"payment_method", "cash"}, {"amount", 1000}},
                                                           Json{{"payment_method", "card"}, {"amount", 2000}},
                                                       })},
                                    {"occurred_at", "2026-12-17T11:00:00Z"}},
                               kPayout);
    ASSERT_EQ(payout.value("outcome", std::string()), "applied") << payout.dump();
    EXPECT_TRUE(state->entity("cash_operations", deriveNameBasedUuid(kPayout, "salary_payout:cash_operation:cash")));
    EXPECT_TRUE(state->entity("cash_operations", deriveNameBasedUuid(kPayout, "salary_payout:cash_operation:card")));

    const Json empty = submit("payroll_advance", Json{{"point_id", point}}, "9a1b2c3d-0000-4000-8000-000000000003");
    EXPECT_NE(empty.value("outcome", std::string()), "applied");
}

// A payout pays what the month still owes and no more: once the month is
// paid in full a second payout is refused with nothing changed, the same
// operation sent again is not held against itself, and the rows are filed
// as salary.
TEST_F(StandinPayrollOperationsTest, AMonthPaidInFullRefusesASecondPayout) {
    const Json employeeRow = state->entity("employees", employee)->payload;
    const auto owed = [&] {
        return std::llround(standin::standinPayrollCalculation(*state, employeeRow, "2026-12", standinNow())
                                .at("remaining_amount")
                                .get<double>() *
                            100.0);
    };
    const std::int64_t month = owed();
    ASSERT_GT(month, 100);
    const auto payout = [&](std::int64_t kopecks, const std::string& operationId) {
        const double cash = static_cast<double>(kopecks / 2) / 100.0;
        const double card = static_cast<double>(kopecks - kopecks / 2) / 100.0;
        return submit("salary_payout",
                      Json{{"point_id", point},
                           {"employee_id", employee},
                           {"payroll_period", "2026-12"},
                           {"requested_amount", static_cast<double>(kopecks) / 100.0},
                           {"payment_method", "mixed"},
                           {"payment_splits", Json::array({Json{{"payment_method", "cash"}, {"amount", cash}},
                                                           Json{{"payment_method", "card"}, {"amount", card}}})},
                           {"occurred_at", "2026-12-17T11:00:00Z"}},
                      operationId);
    };
    const Json above = payout(month + 1, "9a1b2c3d-0000-4000-8000-000000000010");
    EXPECT_EQ(above.value("outcome", std::string()), "rejected") << above.dump();
    EXPECT_EQ(above.at("error").at("code"), "salary_payout_exceeds_remaining");

    const Json paid = payout(month, kPayout);
    ASSERT_EQ(paid.value("outcome", std::string()), "applied") << paid.dump();
    EXPECT_EQ(owed(), 0);
    for (const char* method : {"cash", "card"}) {
        const std::string row = deriveNameBasedUuid(kPayout, std::string("salary_payout:cash_operation:") + method);
        EXPECT_EQ(state->entity("cash_operations", row)->payload.at("category"), "Зарплата") << method;
    }

    const std::int64_t cursor = state->cursor();
    const Json second = payout(1, "9a1b2c3d-0000-4000-8000-000000000011");
    EXPECT_EQ(second.value("outcome", std::string()), "rejected") << second.dump();
    EXPECT_EQ(second.at("error").at("code"), "salary_payout_exceeds_remaining");
    EXPECT_NE(second.at("error").at("message").get<std::string>().find("уже выплачена"), std::string::npos);
    EXPECT_EQ(state->cursor(), cursor);

    const Json again = payout(month, kPayout);
    EXPECT_EQ(again.value("outcome", std::string()), "applied") << again.dump();
    EXPECT_EQ(owed(), 0);
}

// Payroll pays the shifts worked: a shift the work schedule plans for days
// still to come is no shift worked until its planned end has come.
TEST(StandinPayrollShifts, APlannedShiftIsWorkedOnlyOnceItsPlannedEndHasCome) {
    const Instant now = *Instant::parseIso8601("2027-01-01T12:00:00Z");
    const Json cash{{"status", "closed"}, {"opened_at", "2027-01-01T05:30:00Z"}};
    Json planned{{"status", "closed"},
                 {"schedule_source", "work_schedule"},
                 {"opened_at", "2027-01-04T06:00:00Z"},
                 {"closed_at", "2027-01-04T15:00:00Z"}};
    Json plannedToday = planned;
    plannedToday["closed_at"] = "2027-01-01T12:00:00Z";
    Json plannedWithoutEnd = planned;
    plannedWithoutEnd.erase("closed_at");
    Json open = cash;
    open["status"] = "open";
    struct Case {
        const char* name;
        const Json& shift;
        bool worked;
    };
    for (const Case& c : std::vector<Case>{{"a closed cash shift", cash, true},
                                           {"an open cash shift", open, false},
                                           {"planned for days to come", planned, false},
                                           {"planned to end now", plannedToday, true},
                                           {"planned without an end", plannedWithoutEnd, false}}) {
        EXPECT_EQ(standin::isWorkedShift(c.shift, now), c.worked) << c.name;
    }
}

class StandinPayrollPathsTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        standin = std::make_unique<StandinProcess>(tempPath("standin"));
        ASSERT_TRUE(standin->start()) << standin->failureText();
    }
    void TearDown() override {
        standin.reset();
        TempDirTest::TearDown();
    }
    std::map<std::string, std::string> signIn(const std::string& login, const std::string& password) {
        const StandinAnswer answer =
            callStandin(standin->baseUrl(), "POST", "/api/auth/login", Json{{"login", login}, {"password", password}});
        return {{"Authorization", "Bearer " + answer.body.value("access_token", "")}};
    }
    std::unique_ptr<StandinProcess> standin;
};

TEST_F(StandinPayrollPathsTest, TheSnapshotsPassTheApplicationsStrictReaders) {
    const auto admin = signIn("admin", "velo-admin");
    const StandinAnswer all =
        callStandin(standin->baseUrl(), "GET", "/api/payroll/calculations?period=2026-12", std::nullopt, admin);
    ASSERT_EQ(all.status, 200) << all.body.dump();
    const PayrollCalculationsSnapshot snapshot = parsePayrollSnapshot(all.body, Instant());
    EXPECT_EQ(snapshot.scope, "all_active_employees");
    EXPECT_GE(snapshot.items.size(), 2U);
    for (const PayrollCalculation& item : snapshot.items) EXPECT_NO_THROW(checkPayrollBreakdown(item));

    const std::string employee = seedId(SeedKind::employee, 2);
    const StandinAnswer one =
        callStandin(standin->baseUrl(), "GET", "/api/payroll/calculation?employee_id=" + employee + "&period=2026-12",
                    std::nullopt, admin);
    ASSERT_EQ(one.status, 200);
    const PayrollCalculation calculation = parsePayrollCalculation(one.body, Instant());
    EXPECT_NO_THROW(checkPayrollCalculation(calculation, employee, "2026-12"));
    EXPECT_EQ(callStandin(standin->baseUrl(), "GET", "/api/payroll/calculation?employee_id=nobody&period=2026-12",
                          std::nullopt, admin)
                  .status,
              404);

    const auto kassir = signIn("kassir", "velo-kassa");
    const StandinAnswer own =
        callStandin(standin->baseUrl(), "GET", "/api/payroll/calculations?period=2026-12", std::nullopt, kassir);
    ASSERT_EQ(own.status, 200);
    const PayrollCalculationsSnapshot mine = parsePayrollSnapshot(own.body, Instant());
    EXPECT_EQ(mine.scope, "own_employee");
    EXPECT_EQ(mine.employee_ids, std::vector<std::string>{employee});
}

// The late-opening rule dialog opened again on the point fills its fields
// from the rule the server lists, so saving it unchanged sends what was
// saved: the cutoff at an odd minute, the grace and the amount in kopecks.
TEST_F(StandinPayrollPathsTest, TheLateOpeningRuleReopensOnWhatWasSaved) {
    const auto admin = signIn("admin", "velo-admin");
    const std::string point = seedId(SeedKind::point, 1);
    const StandinAnswer saved = callStandin(standin->baseUrl(), "PUT", "/api/payroll/late-shift-rules/" + point,
                                            Json{{"enabled", true},
                                                 {"cutoff_minute", 9 * 60 + 7},
                                                 {"grace_minutes", 13},
                                                 {"amount", 12345.67},
                                                 {"reason", "Опоздание к открытию"}},
                                            admin);
    ASSERT_EQ(saved.status, 200) << saved.body.dump();
    const StandinAnswer listed =
        callStandin(standin->baseUrl(), "GET", "/api/payroll/late-shift-rules", std::nullopt, admin);
    ASSERT_EQ(listed.status, 200);
    LateShiftRuleDialogState state;
    state.point = RentalPoint{1, "Заречье", point};
    prefillLateShiftRule(state, listed.body.at("items").get<std::vector<Json>>());
    EXPECT_TRUE(state.enabled);
    const std::optional<LateShiftRuleInput> again =
        readLateShiftRuleInput(state.cutoff, state.grace, state.amount, state.reason);
    ASSERT_TRUE(again.has_value()) << state.cutoff << " " << state.grace << " " << state.amount;
    EXPECT_EQ(again->cutoffMinute, 9 * 60 + 7);
    EXPECT_EQ(again->graceMinutes, 13);
    EXPECT_EQ(again->amount.kopecks(), 1234567);
    EXPECT_EQ(again->reason, "Опоздание к открытию");
}

// A penalty posted again under its idempotency key (its first answer lost)
// is booked once; another key books another penalty.
TEST_F(StandinPayrollPathsTest, APenaltyRepeatedUnderItsKeyIsBookedOnce) {
    const auto admin = signIn("admin", "velo-admin");
    const std::string employee = seedId(SeedKind::employee, 2);
    const auto penalty = [&](const char* key) {
        return callStandin(standin->baseUrl(), "POST", "/api/payroll/penalties",
                           Json{{"employee_id", employee},
                                {"amount", 300},
                                {"reason", "Опоздание"},
                                {"occurred_at", "2026-12-17T10:30:00Z"},
                                {"idempotency_key", key}},
                           admin);
    };
    const auto penalties = [&] {
        const StandinAnswer one =
            callStandin(standin->baseUrl(), "GET",
                        "/api/payroll/calculation?employee_id=" + employee + "&period=2026-12", std::nullopt, admin);
        return payrollAmount(parsePayrollCalculation(one.body, Instant()).penalties_amount).kopecks();
    };
    const std::int64_t before = penalties();
    const StandinAnswer first = penalty("9a1b2c3d-0000-4000-8000-0000000000a1");
    ASSERT_EQ(first.status, 201) << first.body.dump();
    const StandinAnswer repeated = penalty("9a1b2c3d-0000-4000-8000-0000000000a1");
    ASSERT_EQ(repeated.status, 200) << repeated.body.dump();
    EXPECT_EQ(repeated.body.at("id"), first.body.at("id"));
    EXPECT_EQ(penalties(), before + 30000);
    ASSERT_EQ(penalty("9a1b2c3d-0000-4000-8000-0000000000a2").status, 201);
    EXPECT_EQ(penalties(), before + 60000);
}

// A used-bike sale pays its seller the 10 % the sale dialog promises, a new
// bike 5 %: the calculation counts them from the sale's income rows.
TEST_F(StandinPayrollPathsTest, BikeSalesPayTheirSellerTheBonusTheSaleDialogPromises) {
    const auto admin = signIn("admin", "velo-admin");
    const StandinAnswer device = callStandin(standin->baseUrl(), "POST", "/api/sync/register-device",
                                             Json{{"installation_id", "bike-sale-desk"}}, admin);
    ASSERT_EQ(device.status, 200) << device.body.dump();
    const std::string employee = seedId(SeedKind::employee, 2);
    const auto income = [&](const char* id, const char* category, const char* comment, int amount) {
        return Json{{"id", id},         {"type", "income"},         {"category", category},      {"comment", comment},
                    {"amount", amount}, {"payment_method", "cash"}, {"entity_type", "shop_sale"}};
    };
    const Json sale{
        {"id", "5a1e0000-0000-4000-8000-000000000001"},
        {"kind", "shop_sale"},
        {"point_id", seedId(SeedKind::point, 1)},
        {"shift_id", nullptr},
        {"employee_id", employee},
        {"occurred_at", "2026-12-17T10:30:00Z"},
        {"total_amount", 57000},
        {"bonus_amount", 0.0},
        {"stock_lines", Json::array()},
        {"cash_entries", Json::array({income("sale-used", "Магазин: старый велосипед",
                                             "Продажа старого велосипеда: Stels. Бонус сотрудника 10%.", 45000),
                                      income("sale-new", "Магазин: новый велосипед",
                                             "Продажа нового велосипеда: Forward. Бонус сотрудника 5%.", 12000)})}};
    const Json event{{"id", "ev-bike-sale"},
                     {"entity_type", "business_operations"},
                     {"entity_id", sale.at("id")},
                     {"operation", "upsert"},
                     {"payload", sale},
                     {"payload_hash", canonicalJsonSha256(sale)},
                     {"revision", 1}};
    const StandinAnswer pushed = callStandin(
        standin->baseUrl(), "POST", "/api/sync/push", Json{{"events", Json::array({event})}},
        {{"X-Device-Id", device.body.value("device_id", "")}, {"X-Device-Key", device.body.value("api_key", "")}});
    ASSERT_EQ(pushed.body.value("applied", Json::array()).size(), 1u) << pushed.body.dump();

    const StandinAnswer one =
        callStandin(standin->baseUrl(), "GET", "/api/payroll/calculation?employee_id=" + employee + "&period=2026-12",
                    std::nullopt, admin);
    ASSERT_EQ(one.status, 200) << one.body.dump();
    const Json bikes = one.body.at("breakdown").at("bicycle_sales");
    EXPECT_EQ(std::llround(bikes.at("bonus_amount").get<double>() * 100), 510000) << bikes.dump();
    EXPECT_EQ(std::llround(bikes.at("old_amount").get<double>() * 100), 4500000);
    EXPECT_EQ(std::llround(bikes.at("new_amount").get<double>() * 100), 1200000);
    EXPECT_NO_THROW(checkPayrollCalculation(parsePayrollCalculation(one.body, Instant()), employee, "2026-12"));
}

}  // namespace
}  // namespace nurv::testing
