// What the stand-in stores and answers for the money of each area's
// operations, byte for byte: the rows a rental's close, a repair's save,
// issue and correction, a shop sale, a debt and its payment, an advance, a
// drawer adjustment and a shift's close write, and the drawer's answer after
// each, over amounts whole, with kopecks, small, large and an inexact sum of
// doubles. The golden file was recorded from the stand-in before its money
// became one value; a change of any byte fails here. NURV_RECORD_GOLDEN=1
// writes the file anew.

#include "standin_cash_drawer.h"
#include "standin_routes.h"
#include "standin_seeded_state.h"

#include "core/text/money.h"
#include "core/text/money_format.h"

#include <QCoreApplication>

#include "support/fake_clock.h"
#include "support/golden_text.h"

#include <sstream>
#include <string>

namespace nurv::testing {
namespace {

using standin::OperationActor;

// The steps below are submitted under these three actors: the cashier does the daily work, the
// administrator makes the corrections and the advance, and the super administrator adjusts the
// drawer.
const OperationActor kGoldenCashier{"u-kassir", "employee", "5eed0002-0000-4000-8000-000000000002"};
const OperationActor kGoldenAdministrator{"u-admin", "admin", "5eed0002-0000-4000-8000-000000000001"};
// Carries the same employee id as the administrator; only the user id and the role tell the two
// apart in the recorded rows.
const OperationActor kGoldenSuperAdministrator{"u-super", "super_admin", "5eed0002-0000-4000-8000-000000000001"};

// Builds the path from the directory of the test program, so the working directory of the run does
// not matter. The macro bridges from there to the tests directory and is set by the build.
std::string goldenFile() {
    return QCoreApplication::applicationDirPath().toStdString() + "/" + NURV_TESTS_DIR_FROM_TEST +
           "/tools/standin_server/golden/standin_money.golden";
}

// Gathers one long text in out_ and compares it once at the end. step() sends an operation
// straight to the state, call() goes through the routes over the same state, and runFor() strings
// both into one day's work for a single amount. The order of the steps is part of the golden text,
// so a step added in the middle also changes what the later ones write.
class StandinMoneyGoldenTest : public StandinSeededTest {
protected:
    // The clock is set to the moment step() passes as the time of submission, so sessions opened
    // in call() and the operations live at one fixed time.
    void SetUp() override {
        StandinSeededTest::SetUp();
        clock.setNow(standinNow());
    }

    // One call of a route as the super administrator, its status and body
    // written down.
    void call(const std::string& method, const std::string& target, const Json& body = Json::object()) {
        // Made anew for each call over the state held at that moment, because the test replaces
        // the state between amounts.
        const standin::StandinAnswerer answer = standin::standinAnswerer(*state, tempPath("requests.log"), clock);
        serving::ServerRequest request;
        request.method = method;
        request.target = target;
        // Without a '?' find() gives npos and substr() keeps the whole target;
        // "/api/payroll/calculation?period=2026-12" becomes "/api/payroll/calculation".
        request.path = target.substr(0, target.find('?'));
        request.body = QByteArray::fromStdString(body.dump());
        request.headers["content-type"] = "application/json";
        // Each call opens a session of its own, so no token has to outlive a state that is thrown
        // away.
        request.headers["authorization"] = "Bearer " + state->openSession("u-super", clock.now()).first;
        const serving::ServerResponse response = answer(request);
        out_ << "### " << method << " " << target << "\n"
             << response.status << " " << response.body.toStdString() << "\n";
    }

    // Submits one operation and writes down its outcome, every row it changed
    // and the drawer's answer after it.
    void step(const std::string& title, const std::string& kind, Json payload, const OperationActor& actor,
              const std::string& operationId = {}) {
        // The payload is a copy, so filling it in here does not touch the caller's. The point is
        // set whatever the caller gave; the time is only a default.
        payload["point_id"] = point;
        if (!payload.contains("occurred_at")) payload["occurred_at"] = "2026-12-17T10:30:00Z";
        // The counter runs on across amounts: the twelve steps of the first amount are e-1 to
        // e-12, and the second amount starts at e-13.
        Json sent = command("e-" + std::to_string(++sent_), kind, payload);
        // Kinds that need an operation id of a set form get it here. The id changes the payload
        // after the command was built, so the hash has to be taken again, last, over the payload
        // as it is sent.
        if (!operationId.empty()) {
            sent["payload"]["id"] = operationId;
            sent["operation_id"] = operationId;
            sent["payload_hash"] = canonicalJsonSha256(sent["payload"]);
        }
        // Taken before the command is applied, so that changesAfter() below gives the rows of this
        // step and none of the earlier ones.
        const std::int64_t cursor = state->cursor();
        const Json result =
            standin::applySubmittedCommands(*state, {{"commands", {sent}}}, actor, standinNow()).at("results").at(0);
        // The outcome is written, not asserted: a refused step is recorded with its refusal, and
        // shows up as a difference if the golden text holds an applied one.
        out_ << "### " << title << "\n" << result.dump() << "\n";
        for (const standin::StoredEntity& change : state->changesAfter(cursor, 100000))
            out_ << change.type << " " << change.id << " " << change.operation << " " << change.payload.dump() << "\n";
        out_ << "drawer " << standin::cashDrawerAnswer(*state, point).dump() << "\n";
    }

    // `amount` as the desk sends it (a number, or a text), `value` the
    // number it stands for, from which the sums the desk sends are made.
    void runFor(const Json& amount, double value) {
        out_ << "## amount " << amount.dump() << "\n";
        // Closed first and then corrected, so both steps must name the same rental.
        const std::string rental = seedId(SeedKind::rental, 102);
        step("rental close", "rental_close",
             {{"rental_id", rental},
              {"expected_revision", 1},
              {"shift_id", shift},
              {"total_amount", amount},
              {"paid_amount", amount},
              {"payment_status", "paid"},
              {"cash_entries", Json::array({{{"id", "cash-close"},
                                             {"type", "income"},
                                             {"amount", amount},
                                             {"payment_method", "cash"},
                                             {"entity_id", rental}}})}},
             kGoldenCashier);
        // The revision is read from the state because the close has just been applied to this
        // rental. The total is the sum of the two splits: for 250.5 it is 501, half by card and
        // half in cash. In the run with the text amount the total is still a number while the
        // splits are texts.
        step("rental correction", "rental_admin_correction",
             {{"rental_id", rental},
              {"expected_revision", state->entity("rentals", rental)->revision},
              {"total_amount", value + value},
              {"paid_amount", value + value},
              {"reason", "Пересчёт"},
              {"payment_splits",
               Json::array({{{"payment_method", "card"}, {"amount", amount}, {"cash_operation_id", "r-card"}},
                            {{"payment_method", "cash"}, {"amount", amount}, {"cash_operation_id", "r-cash"}}})}},
             kGoldenAdministrator);
        // Expected revision 0 goes with a repair that does not exist yet. Two units of the service
        // and one part, each at the amount, come to three times the amount: 3000 + 1500 = 4500 for
        // 1500.
        step("repair save", "repair_aggregate_save",
             {{"repair_id", "rep-new"},
              {"expected_revision", 0},
              {"client_id", seedId(SeedKind::client, 3)},
              {"master_id", kGoldenCashier.employeeId},
              {"status", "accepted"},
              {"bike_name", "Stern Energy"},
              {"fields", {{"problem_description", "Восьмёрка"}, {"work_description", ""}}},
              {"services", Json::array({{{"line_id", "line-1"},
                                         {"service_id", seedId(SeedKind::service, 1)},
                                         {"name", "Осмотр"},
                                         {"qty", 2},
                                         {"unit_price", amount}}})},
              {"parts", Json::array({{{"line_id", "part-line-1"},
                                      {"part_id", seedId(SeedKind::part, 3)},
                                      {"qty", 1},
                                      {"unit_price", amount}}})}},
             kGoldenCashier);
        // Needs the repair saved just above; it names no revision.
        step("repair prepayment", "repair_prepayment",
             {{"repair_id", "rep-new"},
              {"shift_id", shift},
              {"amount", amount},
              {"payment_method", "cash"},
              {"cash_entries",
               Json::array(
                   {{{"id", "cash-prepay"}, {"type", "income"}, {"amount", amount}, {"payment_method", "cash"}}})}},
             kGoldenCashier);
        // The save and the prepayment come before this, so the revision is read from the state at
        // this point instead of being written as a number.
        step("repair issue", "repair_issue",
             {{"repair_id", "rep-new"},
              {"expected_revision", state->entity("repairs", "rep-new")->revision},
              {"shift_id", shift},
              {"payment_method", "cash"},
              {"payment_status", "paid"},
              {"cash_entries",
               Json::array(
                   {{{"id", "cash-repair"}, {"type", "income"}, {"amount", amount}, {"payment_method", "cash"}}})}},
             kGoldenCashier);
        // Three times the amount, split as one part by card and two in cash. The product is made
        // in doubles on purpose of the record: 0.3 is sent as 0.8999999999999999, and the golden
        // text holds what becomes of it.
        step("repair correction", "repair_financial_correction",
             {{"repair_id", "rep-new"},
              {"total_amount", value * 3},
              {"paid_amount", value * 3},
              {"payment_splits",
               Json::array(
                   {{{"payment_method", "card"}, {"amount", amount}, {"cash_operation_id", "split-card"}},
                    {{"payment_method", "cash"}, {"amount", value + value}, {"cash_operation_id", "split-cash"}}})}},
             kGoldenAdministrator);
        // No bonus is spent and the line earns none, so the sale's money is the amount alone,
        // taken whole in cash.
        step("shop sale", "shop_sale",
             {{"shift_id", shift},
              {"total_amount", amount},
              {"bonus_amount", 0},
              {"stock_lines",
               Json::array({{{"part_id", seedId(SeedKind::part, 1)}, {"quantity", 1}, {"bonus_eligible", false}}})},
              {"cash_entries",
               Json::array(
                   {{{"id", "cash-shop"}, {"type", "income"}, {"amount", amount}, {"payment_method", "cash"}}})}},
             kGoldenCashier);
        // The debt is twice the amount, so that the payment below covers half of it: 3000 owed and
        // 1500 paid for 1500. It has to come before the payment, which is made for the same
        // client.
        step("debt", "client_debt_create",
             {{"client_id", seedId(SeedKind::client, 3)}, {"amount", value + value}, {"reason", "Поломка"}},
             kGoldenCashier, "deb70000-0000-4000-8000-000000000001");
        step("debt payment", "client_debt_payment",
             {{"client_id", seedId(SeedKind::client, 3)},
              {"shift_id", shift},
              {"amount", amount},
              {"cash_entries",
               Json::array(
                   {{{"id", "cash-debt"}, {"type", "income"}, {"amount", amount}, {"payment_method", "cash"}}})}},
             kGoldenCashier);
        step("advance", "payroll_advance",
             {{"recipient_employee_id", seedId(SeedKind::employee, 2)},
              {"amount", amount},
              {"payment_method", "cash"},
              {"shift_id", shift}},
             kGoldenAdministrator, "ad0a0ce0-0000-4000-8000-000000000001");
        // The amount is a difference to the drawer here, not a sum taken from a customer.
        step("adjustment", "cash_drawer_adjustment",
             {{"difference", amount}, {"reason", "Пересчёт после смены"}, {"mode", "align"}}, kGoldenSuperAdministrator,
             "0add0000-0000-4000-8000-000000000001");
        // Read after the adjustment and before the payout, then sent with the shift's close at the
        // end as the amount observed.
        const double drawer = standin::readCashDrawer(*state, point).currentAmount.roubles();
        const std::string partner = "5eed00a1-0000-4000-8000-000000000001";
        // This route gets its amount as text with two decimals, made from the number, so the run
        // with "250,50" posts the same amount as the one with 250.5.
        call("POST", "/api/partner-rentals/partners/" + partner + "/payouts",
             {{"amount", formatMoneyTwoDecimals(Money::fromRoubles(value))},
              {"occurred_at", "2026-12-17T10:40:00Z"},
              {"comment", "Выплата за декабрь"},
              {"point_id", point},
              {"operation_id", "0a170000-0000-4000-8000-000000000001"}});
        // The elements must share one type for the braced list to be deduced, which is why the
        // plain literals are wrapped in std::string. The reads come after the payout and before
        // the close, so they show the day with its shift still open.
        for (const std::string& target :
             {"/api/partner-rentals/settlements?partner_id=" + partner, std::string("/api/partner-rentals/partners"),
              "/api/partner-rentals/partners/" + partner + "/history", std::string("/api/partner-rentals/payouts"),
              "/api/partner-rentals/dashboard?partner_id=" + partner, std::string("/api/partner-rentals/rentals"),
              "/api/payroll/calculation?period=2026-12&employee_id=" + seedId(SeedKind::employee, 2),
              std::string("/api/payroll/operations"), std::string("/api/activity-audit"),
              std::string("/api/activity-audit/employee-stats"), std::string("/api/stock/movements"),
              std::string("/api/tbank/accounts"), std::string("/api/sber/accounts"), "/api/cash/drawer/" + point})
            call("GET", target);
        // Comes last because the steps before it name the same shift.
        step("shift close", "cash_shift_close", {{"shift_id", shift}, {"observed_actual_amount", drawer}},
             kGoldenCashier);
    }

    const std::string point = seedId(SeedKind::point, 1);
    const std::string shift = seedId(SeedKind::shift, 1);
    FakeClock clock;
    // Never cleared between amounts: the golden file holds the runs one after another, parted by
    // their "## amount" lines.
    std::ostringstream out_;
    int sent_ = 0;
};

TEST_F(StandinMoneyGoldenTest, TheStandinsMoneyRowsAndAnswersAreTheRecordedOnesByteForByte) {
    // 0.3 and 0.1 + 0.2 are different doubles, the second being 0.30000000000000004, so the pair
    // shows whether such a sum is stored as the plain amount is. The last one is a text with a
    // decimal comma.
    const Json amounts[] = {1500, 250.5, 0.01, 1234567.89, 0.3, 0.1 + 0.2, "250,50"};
    bool first = true;
    for (const Json& amount : amounts) {
        if (!first) {
            // A fresh organisation for each amount, its seed as it started.
            state.reset();
            // The file goes after the state that used it is gone and before a new one is created
            // at the same path.
            std::filesystem::remove(tempPath("state.json"));
            state.emplace(standin::StandinState::create(
                tempPath("state.json"), standin::stateFromSeed(seed, standinNow(), "20261217-0a1b2c3d")));
        }
        first = false;
        // The one text in the list stands for 250.5; another text amount would need a number of
        // its own here.
        runFor(amount, amount.is_string() ? 250.5 : amount.get<double>());
    }

    // Ids made at random differ from run to run, so they are masked before the texts are compared.
    expectGoldenText(RandomIds().masked(out_.str()), goldenFile());
}

}  // namespace
}  // namespace nurv::testing
