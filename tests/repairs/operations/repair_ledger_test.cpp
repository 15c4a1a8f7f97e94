/*
 * Checks two reads over cached rows in the local store: the prepayment still held for a repair,
 * and how a paid sum splits by payment method. Rows are seeded through the fixture, and the
 * results are compared in whole kopecks. The composition test is one sequence over a single
 * database, where each step outranks or cancels the source used before it, so its steps cannot be
 * reordered or run alone.
 */
#include "repairs/operations/store/repair_ledger.h"
#include "repair_fixture.h"

#include <gtest/gtest.h>

namespace nurv::testing {
namespace {

class RepairLedgerTest : public RepairDatabaseTest {
protected:
    // A missing result becomes "none" while a present but empty list becomes "", so the two
    // outcomes stay distinct. Lines are joined in the order returned, so the expected strings also
    // fix that order.
    std::string splits(std::int64_t revision, const char* method, double paid) {
        const auto lines = resolveRepairPaymentSplits(*store, revision, method, kRepairId, Money::fromRoubles(paid));
        if (!lines) return "none";
        std::string text;
        for (const PaymentMethodAmount& line : *lines) {
            text += line.payment_method + "=" + std::to_string(line.amount.kopecks()) + ";";
        }
        return text;
    }
    void transaction(const char* id, const Json& payload) { seedRow("financial_transactions", id, payload); }
};

TEST_F(RepairLedgerTest, HeldPrepaymentCountsLiveRowsOnly) {
    // A live row carries an empty deleted_at rather than lacking the field, so an empty string
    // must not count as deleted.
    const auto cash = [&](const char* id, const char* type, double amount, const char* deleted = "") {
        seedRow("cash_operations", id,
                Json::object({{"entity_type", "repair_prepayment"},
                              {"entity_id", kRepairId},
                              {"type", type},
                              {"amount", amount},
                              {"deleted_at", deleted}}));
    };
    cash("4d000000-0000-4000-8000-000000000001", "income", 700);
    // The capital letter checks that the type is matched in any case. Rounding each amount
    // matters: 700 - 200.005 leaves 499.995, which would round to 500.00 instead of 499.99.
    cash("4d000000-0000-4000-8000-000000000002", "Expense", 200.005);
    cash("4d000000-0000-4000-8000-000000000003", "income", 50, "2026-01-01");
    seedRow("cash_operations", "4d000000-0000-4000-8000-000000000004",
            Json::object({{"entity_type", "repair_issue_payment"}, {"entity_id", kRepairId}, {"amount", 10}}));
    forgetDerivedColumns({"cash_operations"});
    // Each stored amount is read to the kopeck: 700 - 200,01.
    EXPECT_EQ(loadHeldRepairPrepayment(*store, std::string(" ") + kRepairId), Money::fromKopecks(49999));
}

TEST_F(RepairLedgerTest, CompositionSources) {
    // With nothing seeded the method name alone decides. Zero paid gives an empty list, and a name
    // that stands for no single method gives no result at all.
    EXPECT_EQ(splits(1, "card", 0), "");
    EXPECT_EQ(splits(1, "Карта", 100), "card=10000;");
    EXPECT_EQ(splits(1, "mixed", 100), "none");
    EXPECT_EQ(splits(1, "бонусы", 100), "none");

    // Ledger postings of an unreversed payment transaction.
    transaction(
        "9f000000-0000-4000-8000-000000000001",
        Json::object({{"command_kind", "repair_payment"}, {"source_type", "repair"}, {"source_id", kRepairId}}));
    // The account code before the colon selects the method, so debits of 60 and 40 become 6000 and
    // 4000 kopecks.
    const auto posting = [&](const char* id, const char* account, double amount) {
        seedRow("financial_postings", id,
                Json::object({{"transaction_id", "9f000000-0000-4000-8000-000000000001"},
                              {"side", "debit"},
                              {"account_code", account},
                              {"amount", amount}}));
    };
    posting("9e000000-0000-4000-8000-000000000001", "asset.cash_drawer:point", 60);
    posting("9e000000-0000-4000-8000-000000000002", "liability.client_balance:c", 40);
    EXPECT_EQ(splits(1, "card", 100), "cash=6000;client_balance=4000;");
    // Its metadata splits win over the postings.
    transaction(
        "9f000000-0000-4000-8000-000000000001",
        Json::object({{"command_kind", "repair_payment"},
                      {"source_type", "repair"},
                      {"source_id", kRepairId},
                      {"metadata_json", R"({"payment_splits":[{"payment_method":"transfer","amount":100}]})"}}));
    EXPECT_EQ(splits(1, "card", 100), "transfer=10000;");
    // A reversed transaction counts no more.
    transaction("9f000000-0000-4000-8000-000000000002",
                Json::object({{"command_kind", "financial_correction_reversal"},
                              {"reversal_of", "9f000000-0000-4000-8000-000000000001"}}));
    EXPECT_EQ(splits(1, "card", 100), "card=10000;");
    // A confirmed financial correction at the revision wins.
    seedRow(
        "business_operations", "6b000000-0000-4000-8000-000000000001",
        Json::object(
            {{"kind", "repair_financial_correction"},
             {"repair_id", kRepairId},
             {"result_json",
              Json::object(
                  {{"repair_id", kRepairId},
                   {"revision", 4},
                   {"payment_splits",
                    Json::parse(R"([{"payment_method":"cash","amount":30},{"payment_method":"card","amount":70}])")}})
                  .dump()}}));
    // The correction applies only at the revision in its result: 4 matches, 5 falls back to the
    // method passed in.
    EXPECT_EQ(splits(4, "transfer", 100), "card=7000;cash=3000;");
    EXPECT_EQ(splits(5, "transfer", 100), "transfer=10000;");
}

}  // namespace
}  // namespace nurv::testing
