// How the money already accepted for a rental was paid, from local records
// only: an earlier correction at the current revision, the ledger's payment
// and replacement transactions less the reversed ones, their debit postings,
// the stored method, and none when it cannot be confirmed.

#include "core/base/errors.h"
#include "rentals/changes/corrections/load_accepted_payment_composition.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "running_rental_fixture.h"

namespace nurv {
namespace {

using testing::kSeedRental;

const char* const kAcceptedTxA = "7a7a7a7a-0000-4000-8000-000000000001";
const char* const kAcceptedTxB = "7a7a7a7a-0000-4000-8000-000000000002";
const char* const kAcceptedReversal = "7a7a7a7a-0000-4000-8000-000000000003";

std::string describeAccepted(const std::optional<std::vector<PaymentMethodAmount>>& composition) {
    if (!composition) return "none";
    std::string text;
    for (const PaymentMethodAmount& part : *composition) {
        text += (text.empty() ? "" : "+") + part.payment_method + ":" + std::to_string(static_cast<int>(part.amount));
    }
    return text.empty() ? "empty" : text;
}

class AcceptedPaymentCompositionTest : public testing::RunningRentalTest {
protected:
    std::string load(const std::string& method, double paid = 1200, std::int64_t revision = 5) {
        return describeAccepted(loadAcceptedPaymentComposition(*store, revision, method, kSeedRental, paid));
    }
    void transaction(const char* id, const std::string& kind, const std::string& sourceType, const Json& splits,
                     const Json& extra = Json::object()) {
        Json payload = Json::object({{"id", id},
                                     {"command_kind", kind},
                                     {"source_type", sourceType},
                                     {"source_id", kSeedRental},
                                     {"metadata_json", Json::object({{"payment_splits", splits}}).dump()}});
        for (const auto& entry : extra.items()) payload[entry.key()] = entry.value();
        seedRow("financial_transactions", id, payload);
    }
    void posting(const std::string& id, const char* transaction, const std::string& account, const Json& amount,
                 const std::string& side = "debit") {
        seedRow("financial_postings", id,
                Json::object({{"id", id},
                              {"transaction_id", transaction},
                              {"side", side},
                              {"account_code", account},
                              {"amount", amount}}));
    }
    void correction(std::int64_t revision, const Json& splits) {
        seedRow("business_operations", "0c0c0c0c-0000-4000-8000-00000000000" + std::to_string(revision),
                Json::object(
                    {{"kind", "rental_admin_correction"},
                     {"rental_id", kSeedRental},
                     {"result_json",
                      Json::object({{"rental_id", kSeedRental}, {"revision", revision}, {"payment_splits", splits}})
                          .dump()}}));
    }
    static Json split(const std::string& method, double amount) {
        return Json::object({{"payment_method", method}, {"amount", amount}});
    }
};

TEST_F(AcceptedPaymentCompositionTest, TheSourcesAreTriedInTheirOrder) {
    EXPECT_EQ(load("cash"), "cash:1200");
    EXPECT_EQ(load("mixed"), "none");
    EXPECT_EQ(load("  "), "none");
    EXPECT_EQ(load("mixed", 0.004), "empty");

    // A payment transaction with its split comes before the stored method.
    transaction(kAcceptedTxA, "rental_payment", "rental", Json::array({split("cash", 700), split("card", 500)}));
    EXPECT_EQ(load("mixed"), "card:500+cash:700");

    // A correction confirmed at an older revision is no source; one at the
    // current revision is.
    correction(4, Json::array({split("transfer", 1200)}));
    EXPECT_EQ(load("mixed"), "card:500+cash:700");
    correction(5, Json::array({split("transfer", 1200)}));
    EXPECT_EQ(load("mixed"), "transfer:1200");
}

TEST_F(AcceptedPaymentCompositionTest, AReversedTransactionIsDroppedAndAReplacementCounts) {
    transaction(kAcceptedTxA, "rental_payment", "rental", Json::array({split("cash", 1200)}));
    seedRow("financial_transactions", kAcceptedReversal,
            Json::object({{"id", kAcceptedReversal},
                          {"command_kind", "financial_correction_reversal"},
                          {"reversal_of", kAcceptedTxA}}));
    EXPECT_EQ(load("mixed"), "none");
    transaction(kAcceptedTxB, "financial_correction_replacement", "rental_item_correction",
                Json::array({split("card", 1200)}));
    EXPECT_EQ(load("mixed"), "card:1200");
}

TEST_F(AcceptedPaymentCompositionTest, PostingsSumByAccountWhenNoSplitIsRecorded) {
    transaction(kAcceptedTxA, "rental_payment", "rental", Json::array());
    posting("90000000-0000-4000-8000-000000000001", kAcceptedTxA, "asset.cash_drawer:point-1", 700.0);
    posting("90000000-0000-4000-8000-000000000002", kAcceptedTxA, "asset.bank_card_clearing", "500,00");
    posting("90000000-0000-4000-8000-000000000003", kAcceptedTxA, "revenue.rental", 1200.0, "credit");
    EXPECT_EQ(load("mixed"), "card:500+cash:700");
    // A debit to an account of no method stops the postings.
    posting("90000000-0000-4000-8000-000000000004", kAcceptedTxA, "expense.other", 1.0);
    EXPECT_EQ(load("mixed"), "none");
    EXPECT_EQ(load("cash"), "cash:1200");
}

TEST_F(AcceptedPaymentCompositionTest, ABrokenCandidatePayloadIsAFormatError) {
    db().execute(
        "INSERT INTO next_entity_cache (entity_type, entity_id, payload_json, operation, revision, cached_at) VALUES "
        "('financial_transactions', ?, ?, 'upsert', 1, '2026-01-01T00:00:00Z')",
        {kAcceptedTxB, std::string("[\"") + kSeedRental + "\"]"});
    EXPECT_THROW(load("cash"), FormatError);
    EXPECT_THROW(loadAcceptedPaymentComposition(*store, 5, "cash", "not-a-uuid", 100), StateError);
}

}  // namespace
}  // namespace nurv
