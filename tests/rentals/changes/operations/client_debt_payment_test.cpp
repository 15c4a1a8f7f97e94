// The payment of a client's open debts: oldest first, a partly paid debt
// staying open, the whole sum settling all, a payment above the debt
// refused, the status word read as it is written, and the scope without a
// shift; refusals write nothing.

#include "core/base/errors.h"
#include "rentals/operations/debts/record_client_debt_payment.h"

#include <gtest/gtest.h>

#include <string>

#include "running_rental_fixture.h"

namespace nurv {
namespace {

using testing::kSeedClient;
using testing::runTask;
using testing::sqlite3Output;

// The older debt also has the smaller id, so the listing in debts(), which sorts by id, shows the
// debts in the order they are paid.
const char* const kOlderDebt = "de1de1de-0000-4000-8000-000000000001";
const char* const kNewerDebt = "de1de1de-0000-4000-8000-000000000002";
const char* const kClosingOperation = "0c0c0c0c-0000-4000-8000-000000000001";

// Seeds two debts of one client, 300 and 500, a day apart. The tests pay through the real store
// and then read the stored payloads back with SQL.
class ClientDebtPaymentTest : public testing::RentalSeedTest {
protected:
    void SetUp() override {
        RentalSeedTest::SetUp();
        seedDebt(kOlderDebt, 300, "open", "2026-01-01T08:00:00Z");
        // The capital letter is deliberate: the debt must still count as open, and its status must
        // keep this spelling while part of it is unpaid.
        seedDebt(kNewerDebt, 500, "Open", "2026-01-02T08:00:00Z");
    }
    // Seeding an id again changes the stored debt, which the blank-status test relies on.
    void seedDebt(const std::string& id, double amount, const std::string& status, const std::string& at) {
        seedRow("client_debts", id,
                Json::object({{"id", id},
                              {"client_id", kSeedClient},
                              {"status", status},
                              {"outstanding_amount", amount},
                              {"occurred_at", at},
                              {"revision", 1}}));
    }
    // A valid payment by an administrator with no shift, whose single cash line carries the whole
    // amount. Tests change one field at a time, so a refusal points to that field.
    ClientDebtPaymentInputs paymentOf(double amount) {
        ClientDebtPaymentInputs in;
        in.login = &admin;
        in.lines = {CashEntryDraft{std::nullopt, Money::fromRoubles(amount), "cash", "Погашение долга клиента",
                                   "Автоматически при следующем прокате"}};
        in.clientId = kSeedClient;
        in.comment = "Погашение долга при закрытии проката";
        in.dependsOnOperationId = kClosingOperation;
        in.employee = employee;
        in.occurredAt = *Instant::parseIso8601("2026-01-03T10:00:00Z");
        in.point = point;
        return in;
    }
    std::string pay(ClientDebtPaymentInputs in) { return runTask(recordClientDebtPayment(store.get(), std::move(in))); }
    // Only StateError is turned into text; another exception type fails the test. "none" means the
    // payment went through, so an expected refusal that does not happen shows up as a mismatch.
    std::string refusal(ClientDebtPaymentInputs in) {
        try {
            pay(std::move(in));
        } catch (const StateError& error) {
            return error.what();
        }
        return "none";
    }
    // Gives one line per debt as status, outstanding amount and a 1 or 0 for whether settled_at is
    // set, separated by bars.
    std::string debts() {
        return sqlite3Output(file(),
                             "SELECT json_extract(payload_json, '$.status'), json_extract(payload_json, "
                             "'$.outstanding_amount'), json_extract(payload_json, '$.settled_at') IS NOT NULL FROM "
                             "next_entity_cache WHERE entity_type = 'client_debts' ORDER BY entity_id");
    }
    // Reads one payload field of a stored operation. A field that is absent or null comes back as
    // an empty string.
    std::string op(const std::string& id, const std::string& path) {
        return sqlite3Output(file(), "SELECT json_extract(payload_json, '$." + path +
                                         "') FROM next_entity_cache WHERE entity_type = 'business_operations' AND "
                                         "entity_id = '" +
                                         id + "'");
    }
};

// Of the 400 paid, 300 settles the older debt and the remaining 100 lowers the newer one from 500
// to 400, which stays open without a settled_at. The empty shift_id belongs to the administrator's
// payment made outside a shift.
TEST_F(ClientDebtPaymentTest, TheOlderDebtIsPaidFirstAndTheNewerStaysOpen) {
    const std::string id = pay(paymentOf(400));
    EXPECT_EQ(debts(), "paid|0.0|1\nOpen|400.0|0");
    EXPECT_EQ(op(id, "kind"), "client_debt_payment");
    EXPECT_EQ(op(id, "amount"), "400.0");
    EXPECT_EQ(op(id, "depends_on_operation_id"), kClosingOperation);
    EXPECT_EQ(op(id, "shift_id"), "");
    EXPECT_EQ(count("entity_type = 'cash_operations'"), "1");
    EXPECT_EQ(outboxCount(), "1");
}

TEST_F(ClientDebtPaymentTest, TheWholeSumSettlesEveryDebtAndAKopeckMoreIsRefused) {
    // The debts add up to 300 + 500 = 800, so 800.01 is one kopeck too many. The outbox is checked
    // before the valid payment, while it must still be empty.
    EXPECT_EQ(refusal(paymentOf(800.01)), "Сумма оплаты больше текущего долга клиента.");
    EXPECT_EQ(outboxCount(), "0");
    pay(paymentOf(800));
    EXPECT_EQ(debts(), "paid|0.0|1\npaid|0.0|1");
}

TEST_F(ClientDebtPaymentTest, AStatusWithABlankIsNotOpenAndACashierNeedsAShift) {
    // The trailing blank takes the debt out of the open ones: case is ignored but blanks are not
    // trimmed. Only 300 is then owed, so 301 is refused, although it would fit if the 500 still
    // counted.
    seedDebt(kNewerDebt, 500, "open ", "2026-01-02T08:00:00Z");
    EXPECT_EQ(refusal(paymentOf(301)), "Сумма оплаты больше текущего долга клиента.");
    // 100 is within the open debt, so it is the missing shift that stops the cashier, not the
    // amount.
    ClientDebtPaymentInputs cashier = paymentOf(100);
    LoginRecord login;
    login.role = "cashier";
    cashier.login = &login;
    EXPECT_EQ(refusal(cashier), "Rental close without an active shift requires administrator permission.");
    ClientDebtPaymentInputs stranger = paymentOf(100);
    stranger.clientId = "not-a-uuid";
    EXPECT_EQ(refusal(stranger), "client must have a valid server UUID.");
    EXPECT_EQ(outboxCount(), "0");
}

}  // namespace
}  // namespace nurv
