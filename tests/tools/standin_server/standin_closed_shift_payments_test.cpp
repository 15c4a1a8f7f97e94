// Every writer that restates an order's payment, run over a payment taken
// in an earlier shift that is closed now: the desk applies the operation to
// its own cache and queues it, the stand-in carries out the queued payload
// over the same rows. On both sides the closed shift keeps its rows as they
// were (its till counted them), the open shift gets only the difference,
// and the drawer moves by that difference alone, the same on both sides.

#include "standin_cash_drawer.h"
#include "standin_operations.h"
#include "standin_state.h"

#include "cache/records/values/row_value_rules.h"
#include "cash/shifts/checks/cash_drawer_effect.h"
#include "cash/shifts/corrections/cash_operation_correction.h"
#include "cash/shifts/corrections/payroll_advance_correction.h"
#include "cash/shifts/corrections/salary_payout_correction.h"
#include "core/json/canonical_json.h"
#include "core/json/lenient_values.h"
#include "core/text/money.h"
#include "core/text/money_format.h"
#include "rentals/changes/corrections/build_rental_amount_correction_operation.h"
#include "rentals/operations/bodies/build_rental_admin_correction_operation.h"
#include "rentals/operations/update/build_rental_update_operation.h"
#include "repairs/operations/correction/repair_financial_correction.h"
#include "repairs/operations/payment/repair_payment_method_correction.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "rental_seed_fixture.h"
#include "support/async_test.h"

namespace nurv {
namespace {

using testing::kSeedBikeA;
using testing::kSeedClient;
using testing::kSeedEmployee;
using testing::kSeedItemA;
using testing::kSeedPoint;
using testing::kSeedRental;

const char* const kClosedShiftCorrection = "0c0c0c0c-0000-4000-8000-0000000000a1";
const char* const kClosedShift = "5eed0002-0000-4000-8000-000000000002";
const char* const kOpenShift = "5eed0001-0000-4000-8000-000000000001";
// The one source payment of the table's cases. Depending on the seed it is an order's income, a
// plain expense, an advance's expense or a payout's expense, so helpers that look for the row
// under correction can name this id without asking which case is running.
const char* const kClosedShiftPayment = "ca5ca5ca-0000-4000-8000-0000000000a1";
const char* const kClosedShiftDeposit = "ca5ca5ca-0000-4000-8000-0000000000d1";
const char* const kRepair = "d5d5d5d5-0000-4000-8000-000000000005";
const char* const kRepairLine = "3a3a3a3a-0000-4000-8000-00000000000a";
const char* const kService = "1a1a1a1a-0000-4000-8000-00000000000a";
const char* const kAdvance = "ad000000-0000-4000-8000-000000000001";
const char* const kAdvanceRecipient = "e0000000-0000-4000-8000-000000000007";
const char* const kPayout = "5a1a0000-0000-4000-8000-000000000001";

class StandinClosedShiftPaymentsTest : public testing::RentalSeedTest {
public:
    BusinessOperationStore* operations() { return store.get(); }
    Instant at() const { return *Instant::parseIso8601("2026-01-02T09:00:00Z"); }

    // The administrator's own open shift at the point.
    EmployeeShiftRecord openShift() const {
        EmployeeShiftRecord shift;
        shift.id = 1;
        shift.employee_id = admin.employeeId;
        shift.point_id = kSeedPoint;
        shift.point_name = point.name;
        shift.date = "2026-01-02";
        shift.status = "active";
        shift.started_at = "2026-01-02T08:00:00Z";
        // Ties this record to the seeded cash_shifts row. A writer given the record should book
        // under this id, and the row comparison would show any other shift in the key.
        shift.local_shift_id = kOpenShift;
        return shift;
    }

    // The two shifts, and the order's payment of `amount` by `method` taken
    // in the closed one.
    void seedShiftsAndPayment(const std::string& entityType, const std::string& orderId, double amount,
                              const std::string& method) {
        // Seeded first so that the payment below has a closed shift to belong to. Callers that
        // need a different payment row seed kClosedShiftPayment again afterwards and keep the two
        // shifts from here.
        seedRow("cash_shifts", kClosedShift,
                Json{{"id", kClosedShift}, {"point_id", kSeedPoint}, {"status", "closed"}, {"date", "2026-01-01"}});
        // The status here is "active", while openTheOpenShift stores "open". Cases that need the
        // shift found in the cache as open must call that helper after this one, since calling it
        // earlier would leave "active" as the last status seeded.
        seedRow("cash_shifts", kOpenShift,
                Json{{"id", kOpenShift}, {"point_id", kSeedPoint}, {"status", "active"}, {"date", "2026-01-02"}});
        seedRow("cash_operations", kClosedShiftPayment,
                Json{{"id", kClosedShiftPayment},
                     {"type", "income"},
                     {"category", "Оплата"},
                     {"amount", amount},
                     {"payment_method", method},
                     {"point_id", kSeedPoint},
                     {"shift_id", kClosedShift},
                     {"entity_type", entityType},
                     {"entity_id", orderId}});
    }
    // The open shift as both sides store it once it is open.
    void openTheOpenShift() {
        // The same id as in seedShiftsAndPayment, seeded again with another status, so this has to
        // run second.
        seedRow("cash_shifts", kOpenShift,
                Json{{"id", kOpenShift}, {"point_id", kSeedPoint}, {"status", "open"}, {"date", "2026-01-02"}});
    }
    // A fully paid rental with one item: total, paid amount, item price and cash row are all
    // `paid`. With 800 everywhere, a correction to 700 leaves exactly 100 to give back.
    void seedRental(double paid) {
        seedRow("bikes", kSeedBikeA,
                Json{{"id", kSeedBikeA}, {"point_id", kSeedPoint}, {"category", "adult"}, {"status", "rented"}});
        seedRow("rentals", kSeedRental,
                Json{{"id", kSeedRental},
                     {"point_id", kSeedPoint},
                     {"client_id", kSeedClient},
                     {"status", "active"},
                     {"total_amount", paid},
                     {"paid_amount", paid},
                     {"payment_method", "cash"},
                     {"payment_status", "paid"}});
        seedRow("rental_items", kSeedItemA,
                Json{{"id", kSeedItemA},
                     {"rental_id", kSeedRental},
                     {"bike_id", kSeedBikeA},
                     {"price", paid},
                     {"status", "active"}});
        // Entity type "rental" with the rental's id is what links the payment to the order;
        // without that link a writer would have nothing to tell it which cash row it restates.
        seedShiftsAndPayment("rental", kSeedRental, paid, "cash");
    }
    // A cash deposit of `amount` taken at the handover, in the closed shift.
    void seedRentalWithDeposit(double paid, double amount) {
        seedRental(paid);
        // Takes the payload seedRental has just stored and adds the deposit fields to it, so the
        // rental's other fields stay in one place. The value() call throws if the stored text does
        // not parse.
        Json rental = tryParseJson(db().queryValue("SELECT payload_json FROM next_entity_cache WHERE entity_type = "
                                                   "'rentals' AND entity_id = ?",
                                                   {std::string(kSeedRental)})
                                       .get<std::string>())
                          .value();
        rental["deposit_status"] = "held";
        rental["deposit_amount"] = amount;
        rental["deposit_method"] = "cash";
        rental["deposit_received_at"] = "2026-01-01T10:00:00Z";
        seedRow("rentals", kSeedRental, rental);
        // A second row of the closed shift, apart from the 800 payment. It names the rental in
        // both entity_id and rental_id, and its entity type marks it as a deposit, so a deposit
        // correction can be told from one of the payment.
        seedRow("cash_operations", kClosedShiftDeposit,
                Json{{"id", kClosedShiftDeposit},
                     {"type", "income"},
                     {"category", "Получение залога по прокату"},
                     {"amount", amount},
                     {"payment_method", "cash"},
                     {"point_id", kSeedPoint},
                     {"shift_id", kClosedShift},
                     {"entity_type", "rental_deposit_receive"},
                     {"entity_id", kSeedRental},
                     {"rental_id", kSeedRental}});
    }
    // A fully paid repair with one service line of quantity 1, so the line's price equals the
    // total. The client is seeded too, with a zero balance, because the repair refers to it.
    void seedRepair(double paid) {
        seedRow("clients", kSeedClient, Json{{"id", kSeedClient}, {"name", "Клиент"}, {"balance", 0.0}});
        seedRow("repairs", kRepair,
                Json{{"id", kRepair},
                     {"status", "issued"},
                     {"point_id", kSeedPoint},
                     {"client_id", kSeedClient},
                     {"total_amount", paid},
                     {"paid_amount", paid},
                     {"payment_status", "paid"},
                     {"payment_method", "cash"}});
        seedRow("repair_services", kRepairLine,
                Json{{"id", kRepairLine},
                     {"repair_id", kRepair},
                     {"service_id", kService},
                     {"service_name", "Настройка"},
                     {"qty", 1},
                     {"price", paid}});
        // A repair's payment is linked by "repair_issue_payment", not by a plain "repair" type as
        // the rental's is by "rental".
        seedShiftsAndPayment("repair_issue_payment", kRepair, paid, "cash");
    }

    // A stand-alone cash expense of the closed shift.
    void seedClosedShiftExpense(double amount) {
        // Called for the two shifts; its income row is then replaced below by an expense under the
        // same id. The expense has no entity fields, so it belongs to no order.
        seedShiftsAndPayment("", "", amount, "cash");
        openTheOpenShift();
        seedRow("cash_operations", kClosedShiftPayment,
                Json{{"id", kClosedShiftPayment},
                     {"type", "expense"},
                     {"category", "Хозяйственные расходы"},
                     {"amount", amount},
                     {"payment_method", "cash"},
                     {"point_id", kSeedPoint},
                     {"shift_id", kClosedShift}});
    }
    // An advance of `amount` paid out in cash in the closed shift: the
    // advance and its expense row, both confirmed (revision 1).
    void seedAdvance(double amount) {
        // The income row this leaves under kClosedShiftPayment is replaced at the end by the
        // advance's expense. Both that expense and the advance carry the same amount, method and
        // revision 1, so they read as one consistent advance.
        seedShiftsAndPayment("payroll_advance", kAdvance, amount, "cash");
        openTheOpenShift();
        seedRow("payroll_advances", kAdvance,
                Json{{"id", kAdvance},
                     {"point_id", kSeedPoint},
                     {"recipient_employee_id", kAdvanceRecipient},
                     {"financial_transaction_id", "f0000000-0000-4000-8000-000000000001"},
                     {"amount", amount},
                     {"payment_method", "cash"},
                     {"occurred_at", "2026-01-01T10:00:00Z"},
                     {"employee_name", "Пётр Сидоров"},
                     {"revision", 1}});
        seedRow("cash_operations", kClosedShiftPayment,
                Json{{"id", kClosedShiftPayment},
                     {"type", "expense"},
                     {"category", "Аванс"},
                     {"amount", amount},
                     {"payment_method", "cash"},
                     {"point_id", kSeedPoint},
                     {"shift_id", kClosedShift},
                     {"employee_id", kAdvanceRecipient},
                     {"employee_name", "Пётр Сидоров"},
                     {"entity_type", "payroll_advance"},
                     {"entity_id", kAdvance},
                     {"revision", 1}});
    }
    // A salary payout of `amount` in cash made in the closed shift, confirmed
    // by the server: its ledger row, its operation and its expense row.
    void seedSalaryPayout(double amount) {
        // Again used for the shifts, with its income row replaced further down by the payout's
        // expense.
        seedShiftsAndPayment("salary_payout", kPayout, amount, "cash");
        openTheOpenShift();
        // The payout happened on 31 December but counts towards the period 2026-01, and its shift
        // is dated 1 January. With three different dates, a correction that copied the payout's
        // day onto its new rows would show up in the case's date checks.
        const Json payout{{"id", kPayout},
                          {"kind", "salary_payout"},
                          {"status", "applied"},
                          {"point_id", kSeedPoint},
                          {"shift_id", kClosedShift},
                          {"employee_id", kAdvanceRecipient},
                          {"payroll_period", "2026-01"},
                          {"requested_amount", amount},
                          {"payment_method", "cash"},
                          {"occurred_at", "2025-12-31T18:00:00Z"}};
        // One payload under two types: the operation and its ledger entry share the id kPayout,
        // and the cash row below points at the same id through entity_id.
        seedRow("business_operations", kPayout, payout);
        seedRow("salary_payouts", kPayout, payout);
        seedRow("cash_operations", kClosedShiftPayment,
                Json{{"id", kClosedShiftPayment},
                     {"type", "expense"},
                     {"category", "Зарплата"},
                     {"amount", amount},
                     {"payment_method", "cash"},
                     {"point_id", kSeedPoint},
                     {"shift_id", kClosedShift},
                     {"employee_id", kAdvanceRecipient},
                     {"entity_type", "salary_payout"},
                     {"entity_id", kPayout},
                     {"occurred_at", "2025-12-31T18:00:00Z"},
                     {"date", "2025-12-31"},
                     {"revision", 1}});
    }
    // The super administrator's correction of that payout to `split`.
    void correctSalaryPayout(const std::map<std::string, double>& split) {
        // The record holds identity alone: which cash row and which payout it belongs to. Amounts
        // are left out, so the writer has to take the present ones from the store.
        CashOperationRecord row;
        row.local_expense_id = kClosedShiftPayment;
        row.entity_type = "salary_payout";
        row.entity_id = kPayout;
        // The split is the full new composition in roubles by method, not the change. Of a payout
        // of 800, {cash 400, card 400} keeps half in cash, while {card 800} moves all of it.
        std::map<std::string, Money> splits;
        for (const auto& [method, amount] : split) splits[method] = Money::fromRoubles(amount);
        stageSalaryPayoutPaymentCorrection(*store, &admin, row, kClosedShiftCorrection, splits, "Выдали картой");
    }
    // The stand-in's live cash rows into the desk's cache, as a pull stores
    // them (the desk books a payout's correction once the server has).
    void pullCashRows() {
        for (const Json& row : standin->liveTables({"cash_operations"}).value("cash_operations", Json::array()))
            seedRow("cash_operations", row.value("id", ""), row, row.value("revision", std::int64_t{1}));
    }

    // The desk's correction of that advance to `amount` paid by `method`,
    // with the stand-in's drawer as the desk fetched it.
    void correctAdvance(double amount, const char* method) {
        const standin::CashDrawerReading reading = standin::readCashDrawer(*standin, kSeedPoint);
        CashDrawerSnapshot drawer;
        drawer.point_id = kSeedPoint;
        drawer.initialized = true;
        drawer.opening_amount = Money::fromRoubles(reading.openingAmount.roubles());
        drawer.current_amount = Money::fromRoubles(reading.currentAmount.roubles());
        drawer.drawer_version = reading.version;
        drawer.drawer_hash = reading.hash;
        drawer.observed_at = at();
        PayrollAdvanceCorrectionInput in;
        in.login = &admin;
        in.employee = employee;
        in.cashEdit = true;
        in.payrollEdit = true;
        in.drawer = drawer;
        // The new full amount, not the difference. Lowering 800 to 500 passes 500, and the writer
        // has to work out the 300 that goes back into the drawer.
        in.amount = Money::fromRoubles(amount);
        in.row.category = "Аванс";
        in.row.local_expense_id = kClosedShiftPayment;
        in.row.entity_type = "payroll_advance";
        in.row.entity_id = kAdvance;
        in.operationId = kClosedShiftCorrection;
        in.paymentMethod = method;
        in.reason = "Неверно указана сумма";
        stagePayrollAdvanceCorrection(*store, in);
    }
    // The stand-in's advances and cash rows into the desk's cache, as a pull
    // stores them; the id of the advance's own cash row.
    std::string pullAdvanceRows() {
        // Stays empty when no pulled row is linked to a payroll advance. With several linked rows
        // the last one wins, so the result is meaningful where the advance has a single cash row,
        // as in the test of a freshly recorded advance.
        std::string ownRow;
        const Json pulled = standin->liveTables({"payroll_advances", "cash_operations"});
        for (const auto& [type, rows] : pulled.items()) {
            for (const Json& row : rows) {
                seedRow(type, row.value("id", ""), row, row.value("revision", std::int64_t{1}));
                if (row.value("entity_type", "") == "payroll_advance") ownRow = row.value("id", "");
            }
        }
        return ownRow;
    }
    // The advance's amount and method at the stand-in, and, once the desk
    // has pulled the stand-in's rows, the desk reads them as one advance
    // again (the next correction's source: amounts, methods, revisions).
    void expectAdvance(Money amount, const char* method) {
        const Json server = standin->liveTables({"payroll_advances"}).at("payroll_advances").at(0);
        EXPECT_EQ(lenientMoneyOf(server.value("amount", Json())), amount);
        EXPECT_EQ(server.value("payment_method", ""), method);
        pullAdvanceRows();
        // The lookup still starts from the closed shift's original row, which keeps its 800. After
        // a correction to 500 the source must therefore read as 500 by taking the correction into
        // account, not by repeating that row's amount.
        const PayrollAdvanceCorrectionSource source =
            loadPayrollAdvanceCorrectionSource(*store, &admin, true, true, [] {
                CashOperationRecord row;
                row.local_expense_id = kClosedShiftPayment;
                row.entity_type = "payroll_advance";
                row.entity_id = kAdvance;
                return row;
            }());
        EXPECT_EQ(source.amount, amount);
        EXPECT_EQ(source.paymentMethod, method);
    }

    // The stand-in over the desk's rows as they are before the operation,
    // its drawer counted when the open shift opened.
    void startStandin() {
        Json tables = Json::object();
        for (const Json& row : db().query("SELECT entity_type, payload_json FROM next_entity_cache WHERE operation <> "
                                          "'delete'")) {
            tables[row.at("entity_type").get<std::string>()].push_back(
                tryParseJson(row.at("payload_json").get<std::string>()).value());
        }
        const Json seed{{"accounts", Json::array()}, {"seed_anchor", "2026-01-02T09:00:00Z"}, {"tables", tables}};
        standin.emplace(standin::StandinState::create(tempPath("standin.json"),
                                                      standin::stateFromSeed(seed, at(), "20260102-0a1b2c3d")));
        // The drawer starts at 7 550 roubles, counted at 08:00 when the open shift began. The 800
        // taken in the closed shift is part of that count, and the largest outflow in the table,
        // the 2 000 deposit, still leaves 5 550.
        standin::resetCashDrawer(*standin, kSeedPoint, Money::fromKopecks(755000), "2026-01-02T08:00:00Z");
    }

    // Reads one payload from the outbox without a filter or an order, so it relies on a fresh
    // store in which the case has queued its single operation.
    std::string carryOutQueued() {
        return carryOut(
            tryParseJson(db().queryValue("SELECT payload_json FROM next_outbox_events").get<std::string>()).value());
    }
    // The stand-in carries out the operation `payload` sent by the super
    // administrator; its outcome and answer.
    std::string carryOut(const Json& payload) {
        // Wraps the payload as a submitted command. The operation id and kind are repeated from
        // the payload, so both must be present or at() throws, and the hash is taken over the
        // canonical JSON of the very payload being sent.
        const Json command{{"event_id", "e-1"},
                           {"operation_id", payload.at("id")},
                           {"kind", payload.at("kind")},
                           {"operation", "create"},
                           {"payload", payload},
                           {"payload_hash", canonicalJsonSha256(payload)},
                           {"revision", 1}};
        const Json answer =
            standin::applySubmittedCommands(*standin, {{"commands", Json::array({command})}},
                                            standin::OperationActor{"u-super", "super_admin", kSeedEmployee}, at());
        const Json result = answer.at("results").at(0);
        // The outcome comes first so that callers can test for the prefix "applied"; the full
        // result follows and becomes the failure message.
        return result.at("outcome").get<std::string>() + " " + result.dump();
    }

    // id -> "shift|type|kopecks|method" of the live cash rows.
    using Rows = std::map<std::string, std::string>;
    // A row of 800 in cash with no shift becomes "-|income|80000|cash". Converting to kopecks
    // makes amounts compare by value, not by how the JSON number is written. Category, dates and
    // entity links are not part of the key, so a difference there goes unnoticed by the map
    // comparison.
    static std::string rowKey(const Json& row) {
        const Json shift = row.value("shift_id", Json());
        return (shift.is_string() ? shift.get<std::string>() : std::string("-")) + "|" + row.value("type", "") + "|" +
               std::to_string(lenientMoneyOf(row.value("amount", Json())).kopecks()) + "|" +
               row.value("payment_method", "");
    }
    // Works on the prefix because rowKey puts the shift id first; changing the order of the key's
    // parts would break this filter.
    static Rows closedShiftRows(const Rows& rows) {
        Rows closed;
        for (const auto& [id, row] : rows)
            if (row.starts_with(kClosedShift)) closed[id] = row;
        return closed;
    }
    // Read straight from the cache payloads, leaving out rows marked as deleted. If a writer
    // deleted the closed shift's payment instead of adding a correcting row, it would be missing
    // here.
    Rows deskRows() {
        Rows rows;
        for (const Json& row : db().query("SELECT entity_id, payload_json FROM next_entity_cache WHERE entity_type = "
                                          "'cash_operations' AND operation <> 'delete'")) {
            rows[row.at("entity_id").get<std::string>()] =
                rowKey(tryParseJson(row.at("payload_json").get<std::string>()).value());
        }
        return rows;
    }
    Rows standinRows() {
        Rows rows;
        for (const Json& row : standin->liveTables({"cash_operations"}).value("cash_operations", Json::array()))
            rows[row.value("id", "")] = rowKey(row);
        return rows;
    }
    // What the desk's rows of the open shift (or of none) move through its
    // drawer, in kopecks.
    std::int64_t deskDrawerMove() {
        // Starts from zero with no earlier reading to subtract, because all seeded cash rows
        // belong to the closed shift and are skipped. A row without a shift has a null shift_id,
        // differs from kClosedShift and is counted, which the allocation cases need. Moving 800 to
        // the card gives -80000, as the card's income does not touch the cash.
        std::int64_t kopecks = 0;
        for (const Json& row : db().query("SELECT payload_json FROM next_entity_cache WHERE entity_type = "
                                          "'cash_operations' AND operation <> 'delete'")) {
            const Json payload = tryParseJson(row.at("payload_json").get<std::string>()).value();
            if (payload.value("shift_id", Json()) == Json(kClosedShift)) continue;
            kopecks += cashDrawerEffectOfRow("cash_operations", payload).cashDelta.kopecks();
        }
        return kopecks;
    }

    // Empty until startStandin fills it, and filled anew for each case. Helpers that dereference
    // it must run after that call.
    std::optional<standin::StandinState> standin;
};

// The builder's inputs for a rental whose total and paid amount both become `paid`. `split` says
// how that sum is now made up and should add up to it; `adjustment` is the method by which the
// difference is settled, and null leaves it unset when nothing is left to settle.
RentalAdminCorrectionInputs rentalCorrection(StandinClosedShiftPaymentsTest& t, double paid,
                                             std::vector<PaymentMethodAmount> split, const char* adjustment) {
    RentalAdminCorrectionInputs in;
    in.actor = &t.admin;
    in.operationId = kClosedShiftCorrection;
    in.rentalId = kSeedRental;
    in.expectedRevision = 1;
    in.operatorEmployee = t.employee;
    in.point = t.point;
    in.shift = t.openShift();
    in.reason = "Ошибка кассира";
    in.items = {
        RentalItemState{kSeedItemA, kSeedBikeA, Money::fromRoubles(paid), "active", std::nullopt, std::nullopt}};
    in.totalAmount = Money::fromRoubles(paid);
    in.paidAmount = Money::fromRoubles(paid);
    // Fixed at 800 in cash, whatever the new amount is, so this helper fits rentals seeded with
    // 800.
    in.currentComposition = {PaymentMethodAmount{"cash", Money::fromRoubles(800)}};
    in.newComposition = std::move(split);
    if (adjustment != nullptr) in.adjustmentPaymentMethod = adjustment;
    in.operationTime = t.at();
    return in;
}

// The repair's counterpart, with the total and the paid amount given separately. As with the
// rental, the present composition is fixed at 800 in cash and the repair must be seeded with that
// sum.
RepairFinancialCorrectionInputs repairCorrection(StandinClosedShiftPaymentsTest& t, double total, double paid,
                                                 std::vector<PaymentMethodAmount> split, const char* adjustment) {
    RepairFinancialCorrectionInputs in;
    in.login = &t.admin;
    in.operationId = kClosedShiftCorrection;
    in.repairId = kRepair;
    in.expectedRevision = 1;
    in.point = t.point;
    in.employee = t.employee;
    in.shift = t.openShift();
    in.occurredAt = t.at();
    in.services = {RepairServiceLine{kRepairLine, kService, "Настройка", 1, Money::fromRoubles(total)}};
    in.totalAmount = Money::fromRoubles(total);
    in.paidAmount = Money::fromRoubles(paid);
    in.currentComposition = std::vector<PaymentMethodAmount>{{"cash", Money::fromRoubles(800)}};
    in.newSplit = std::move(split);
    if (adjustment != nullptr) in.adjustmentMethod = adjustment;
    in.reason = "Скидка постоянному клиенту";
    in.workDescription = "Настройка";
    return in;
}

// The rental's 2 000 cash deposit taken in the closed shift, and the
// administrator's correction of it to the deposit `target` gives.
const std::optional<Instant> kDepositTaken = Instant::parseIso8601("2026-01-01T10:00:00Z");
void seedDeposit(StandinClosedShiftPaymentsTest& t) {
    t.seedRentalWithDeposit(800, 2000);
    t.openTheOpenShift();
}
// The target is a function, not a ready value, so that it can use the fixture when the case is
// written, for instance its at() as the return time. The rental's own payment is restated as the
// same 800 in cash, which leaves the deposit as the one thing that moves the drawer.
std::function<void(StandinClosedShiftPaymentsTest&)> correctDeposit(
    std::function<RentalDepositState(StandinClosedShiftPaymentsTest&)> target) {
    return [target](StandinClosedShiftPaymentsTest& t) {
        RentalAdminCorrectionInputs in = rentalCorrection(t, 800, {{"cash", Money::fromRoubles(800)}}, nullptr);
        in.deposit = target(t);
        testing::runTask(buildRentalAdminCorrectionOperation(t.operations(), in));
    };
}

// An allocation names no shift: its rows are the point's.
void allocateToTheCard(StandinClosedShiftPaymentsTest& t) {
    // The sum stays 800 and just the method changes, so no adjustment method is given. The two new
    // movements are 800 out in cash and 800 in by card, and the drawer falls by 800.
    RentalAdminCorrectionInputs in = rentalCorrection(t, 800, {{"card", Money::fromRoubles(800)}}, nullptr);
    in.paymentAllocationOnly = true;
    in.shift.reset();
    testing::runTask(buildRentalAdminCorrectionOperation(t.operations(), in));
}
void seedRentalInAnOpenShift(StandinClosedShiftPaymentsTest& t) {
    t.seedRental(800);
    t.openTheOpenShift();
}
// The super administrator's club card correction, from the open shift or
// from none.
std::function<void(StandinClosedShiftPaymentsTest&)> clubCardWith(bool ownShift) {
    // The item's price falls from 800 to 720, so 80 goes back in cash, 8 000 kopecks out of the
    // drawer. With `ownShift` false the shift is left unset while the rest of the input is the
    // same, so both variants are expected to give the same move.
    return [ownShift](StandinClosedShiftPaymentsTest& t) {
        RentalAmountCorrectionInputs in;
        in.login = &t.admin;
        in.adjustmentPaymentMethod = "cash";
        in.clubCardApplied = true;
        in.expectedRevision = 1;
        in.lines = {
            RentalItemPriceLine{kSeedItemA, kSeedBikeA, Money::fromRoubles(720), 3, std::nullopt, std::nullopt}};
        in.employee = t.employee;
        in.point = t.point;
        if (ownShift) in.shift = t.openShift();
        in.reason = "Клубная карта клиента";
        in.rentalId = kSeedRental;
        testing::runTask(buildRentalAmountCorrectionOperation(t.operations(), in));
    };
}

TEST_F(StandinClosedShiftPaymentsTest, EachWriterKeepsTheClosedShiftsRowsAndBooksTheDifferenceInTheOpenShift) {
    struct Case {
        const char* name;
        std::function<void(StandinClosedShiftPaymentsTest&)> seed;
        std::function<void(StandinClosedShiftPaymentsTest&)> write;
        // The sign follows the cash in the till: money returned to a client is negative, and an
        // expense that turns out smaller, or was not paid in cash, is positive.
        std::int64_t drawerMove;  // kopecks, the open shift's cash
        // What else the writer's record holds after it, on both sides.
        std::function<void(StandinClosedShiftPaymentsTest&)> after = nullptr;
        // The desk books it once the server has: its rows are pulled.
        bool pulled = false;
    };
    const std::vector<Case> cases = {
        {"rental correction, 800 paid lowered to 700, 100 back in cash", [](auto& t) { t.seedRental(800); },
         [](auto& t) {
             // The new composition is 700 in cash and the adjustment is in cash too, so the move
             // is 700 - 800 = -100 roubles, or -10000 kopecks.
             testing::runTask(buildRentalAdminCorrectionOperation(
                 t.operations(), rentalCorrection(t, 700, {{"cash", Money::fromRoubles(700)}}, "cash")));
         },
         -10000},
        {"rental correction, the 800 moved from cash to the card", [](auto& t) { t.seedRental(800); },
         allocateToTheCard, -80000},
        {"rental correction, the 800 moved to the card with the point's shift open", seedRentalInAnOpenShift,
         allocateToTheCard, -80000},
        {"rental amount correction, club card, 80 back in cash", [](auto& t) { t.seedRental(800); }, clubCardWith(true),
         -8000},
        {"rental amount correction, club card, 80 back in cash by one of no shift with the point's shift open",
         seedRentalInAnOpenShift, clubCardWith(false), -8000},
        {"repair correction, 800 paid lowered to 700, 100 back in cash", [](auto& t) { t.seedRepair(800); },
         [](auto& t) {
             buildRepairFinancialCorrection(*t.operations(),
                                            repairCorrection(t, 700, 700, {{"cash", Money::fromRoubles(700)}}, "cash"));
         },
         -10000},
        {"repair correction, the 800 moved from cash to the card", [](auto& t) { t.seedRepair(800); },
         [](auto& t) {
             buildRepairFinancialCorrection(
                 *t.operations(), repairCorrection(t, 800, 800, {{"card", Money::fromRoubles(800)}}, nullptr));
         },
         -80000},
        {"repair correction, price raised to 900, 100 more in cash", [](auto& t) { t.seedRepair(800); },
         [](auto& t) {
             // The one repair case where money comes in: 900 - 800 = 100 roubles, so the open
             // shift gains cash and the move is positive.
             buildRepairFinancialCorrection(*t.operations(),
                                            repairCorrection(t, 900, 900, {{"cash", Money::fromRoubles(900)}}, "cash"));
         },
         10000},
        {"repair payment method correction, the 800 moved from cash to the card",
         [](auto& t) {
             // The input below is given no shift, so the seeds provide an open one at the point
             // for the correction to be booked in.
             t.seedRepair(800);
             t.openTheOpenShift();
         },
         [](auto& t) {
             RepairPaymentMethodCorrectionInputs in;
             in.login = &t.admin;
             in.operationId = kClosedShiftCorrection;
             in.employee = t.employee;
             in.method = "card";
             in.point = t.point;
             in.expectedRevision = 1;
             in.repair.local_repair_id = kRepair;
             in.reason = "Оплата была картой";
             buildRepairPaymentMethodCorrection(*t.operations(), in);
         },
         -80000},
        {"rental edit, the initial payment's 800 moved from cash to the card",
         [](auto& t) {
             t.seedRental(800);
             t.openTheOpenShift();
         },
         [](auto& t) {
             RentalUpdateInputs in;
             in.login = &t.admin;
             in.employee = t.employee;
             in.point = t.point;
             in.shift = t.openShift();
             in.rentalId = kSeedRental;
             in.expectedRevision = 1;
             // The price stays at 800, so the edit changes nothing but the initial payment's
             // method, and the whole 800 leaves the cash.
             in.items = {RentalItemPriceLine{kSeedItemA, kSeedBikeA, Money::fromRoubles(800), std::nullopt,
                                             std::nullopt, std::nullopt}};
             in.occurredAt = t.at();
             in.initialPaymentMethod = "card";
             testing::runTask(buildRentalUpdateOperation(t.operations(), in));
         },
         -80000},
        {"rental correction, the 2 000 cash deposit taken in the closed shift lowered to 1 500", seedDeposit,
         correctDeposit([](auto&) {
             // The deposit is still held, now at 1 500 with its original time of receipt. The
             // drawer gives up the difference, 2 000 - 1 500 = 500 roubles.
             return RentalDepositState{"held",      Money::fromRoubles(1500), "cash", std::nullopt, kDepositTaken,
                                       std::nullopt};
         }),
         -50000},
        {"rental correction, the 2 000 cash deposit of the closed shift given back in cash", seedDeposit,
         correctDeposit([](auto& t) {
             // The status changes to returned while the amount stays 2 000, so the whole sum
             // leaves the open shift's drawer although it was taken in the closed one.
             return RentalDepositState{"returned", Money::fromRoubles(2000), "cash", "cash", kDepositTaken, t.at()};
         }),
         -200000},
        {"cash operation correction, the closed shift's 350 expense made 400",
         [](auto& t) { t.seedClosedShiftExpense(350); },
         [](auto& t) {
             CashOperationCorrectionInput in;
             in.login = &t.admin;
             in.auditPointId = kSeedPoint;
             in.reason = "Ошибочно указана сумма";
             in.correctionId = kClosedShiftCorrection;
             in.amount = Money::fromRoubles(400);
             in.paymentMethod = "cash";
             // The state must be loaded before the correction is recorded, as it describes the row
             // being corrected. The expense grows from 350 to 400, so another 50 roubles leave the
             // drawer, -5000 kopecks.
             in.state = loadCashOperationCorrectionState(*t.operations(), &t.admin, kClosedShiftPayment);
             recordCashOperationCorrection(*t.operations(), in);
         },
         -5000},
        {"payroll advance correction, the 800 cash advance of the closed shift lowered to 500",
         [](auto& t) { t.seedAdvance(800); }, [](auto& t) { t.correctAdvance(500, "cash"); }, 30000,
         [](auto& t) { t.expectAdvance(Money::fromKopecks(50000), "cash"); }},
        {"payroll advance correction, the 800 cash advance of the closed shift moved to the card",
         [](auto& t) { t.seedAdvance(800); }, [](auto& t) { t.correctAdvance(800, "card"); }, 80000,
         [](auto& t) { t.expectAdvance(Money::fromKopecks(80000), "card"); }},
        {"salary payout payment correction, the 800 paid in cash in the closed shift moved to the card",
         [](auto& t) { t.seedSalaryPayout(800); },
         [](auto& t) {
             t.correctSalaryPayout({{"card", 800}});
         },
         80000,
         [](auto& t) {
             // The card row and the cash that stayed in the till, both of the
             // open shift and dated at the correction; the payout's own row
             // keeps its day.
             int rows = 0;
             // Checks what rowKey leaves out, the dates. The payout's original row must keep 31
             // December, and the rows added by the correction are counted so that an empty result
             // cannot pass.
             for (const Json& row :
                  t.standin->liveTables({"cash_operations"}).value("cash_operations", Json::array())) {
                 if (row.value("id", "") == kClosedShiftPayment) {
                     EXPECT_EQ(row.value("date", ""), "2025-12-31");
                     continue;
                 }
                 ++rows;
                 EXPECT_EQ(row.value("shift_id", ""), kOpenShift) << row.dump();
                 // The first ten characters of created_at are its day, so "2026-01-02T09:00:00Z"
                 // would give "2026-01-02".
                 EXPECT_EQ(row.value("date", ""), row.value("created_at", "").substr(0, 10)) << row.dump();
                 EXPECT_NE(row.value("date", ""), "2025-12-31") << row.dump();
             }
             EXPECT_EQ(rows, 2);
         },
         true},
        {"salary payout payment correction, half of the 800 paid in cash in the closed shift moved to the card",
         [](auto& t) { t.seedSalaryPayout(800); },
         [](auto& t) {
             // 400 stays paid in cash and 400 moves to the card, so half of the original 800
             // counts as still in the till and the move is +40000.
             t.correctSalaryPayout({{"cash", 400}, {"card", 400}});
         },
         40000, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already called SetUp once and will call TearDown at the end, so the
        // pair is run in this order to keep the calls balanced. A new store per case matters
        // because the cases share ids and carryOutQueued expects one queued operation.
        TearDown();
        SetUp();
        c.seed(*this);
        startStandin();
        const Rows closedBefore = closedShiftRows(deskRows());
        const std::int64_t standinBefore = standin::readCashDrawer(*standin, kSeedPoint).currentAmount.kopecks();
        // A failed ASSERT here or below ends the whole test, so the cases after it do not run; the
        // trace above names the one that stopped it.
        ASSERT_NO_THROW(c.write(*this));
        const std::string outcome = carryOutQueued();
        ASSERT_TRUE(outcome.starts_with("applied")) << outcome;
        if (c.pulled) pullCashRows();

        const Rows desk = deskRows();
        const Rows server = standinRows();
        // Guards the comparisons that follow: if the seed had put no payment in the closed shift,
        // two empty maps would be equal and prove nothing.
        ASSERT_TRUE(closedBefore.contains(kClosedShiftPayment));
        EXPECT_EQ(closedShiftRows(desk), closedBefore);
        EXPECT_EQ(closedShiftRows(server), closedBefore);
        EXPECT_EQ(server, desk);
        EXPECT_EQ(deskDrawerMove(), c.drawerMove);
        EXPECT_EQ(standin::readCashDrawer(*standin, kSeedPoint).currentAmount.kopecks() - standinBefore, c.drawerMove);
        if (c.after) c.after(*this);
    }
}

// An advance the stand-in records carries what the desk's correction reads
// (its ledger transaction among it): pulled to the desk, it opens for a
// correction.
TEST_F(StandinClosedShiftPaymentsTest, AnAdvanceTheStandinRecordsOpensForACorrection) {
    // Called for the two shifts; the payment itself is of zero and linked to nothing, so it does
    // not count as an advance's row.
    seedShiftsAndPayment("", "", 0, "cash");
    openTheOpenShift();
    seedRow("employees", kAdvanceRecipient, Json{{"id", kAdvanceRecipient}, {"name", "Пётр Сидоров"}});
    startStandin();
    const Json payload{{"id", kAdvance},
                       {"kind", "payroll_advance"},
                       {"point_id", kSeedPoint},
                       {"recipient_employee_id", kAdvanceRecipient},
                       {"occurred_at", "2026-01-02T09:00:00Z"},
                       {"amount", 500},
                       {"payment_method", "cash"}};
    const std::string outcome = carryOut(payload);
    ASSERT_TRUE(outcome.starts_with("applied")) << outcome;
    const std::string cashRowId = pullAdvanceRows();
    CashOperationRecord row;
    row.local_expense_id = cashRowId;
    row.entity_type = "payroll_advance";
    row.entity_id = kAdvance;
    const PayrollAdvanceCorrectionSource source = loadPayrollAdvanceCorrectionSource(*store, &admin, true, true, row);
    // The 500 in the payload is in roubles, which is 50000 kopecks here.
    EXPECT_EQ(source.amount.kopecks(), 50000);
    EXPECT_EQ(source.paymentMethod, "cash");
}

}  // namespace
}  // namespace nurv
