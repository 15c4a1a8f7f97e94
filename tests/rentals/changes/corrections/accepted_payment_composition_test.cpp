// How the money already accepted for a rental was paid, from local records
// only: an earlier correction at the current revision, the ledger's payment
// and replacement transactions less the reversed ones, their debit postings,
// the stored method, and none when it cannot be confirmed.

#include "core/base/errors.h"
#include "rentals/changes/corrections/load_accepted_payment_composition.h"

#include <gtest/gtest.h>

#include <cctype>

#include <string>
#include <vector>

#include "running_rental_fixture.h"

namespace nurv {
namespace {

using testing::kSeedRental;

// The ids contain letters, so their capital form differs from the lower-case one; a test below
// relies on that.
const char* const kAcceptedTxA = "7a7a7a7a-0000-4000-8000-000000000001";
const char* const kAcceptedTxB = "7a7a7a7a-0000-4000-8000-000000000002";
const char* const kAcceptedReversal = "7a7a7a7a-0000-4000-8000-000000000003";

// Keeps two answers apart that are easy to mix up: "none" when the composition cannot be told, and
// "empty" when it is known and has no parts. Amounts are cut to whole roubles, so 700.50 would
// read as 700.
std::string describeAccepted(const std::optional<std::vector<PaymentMethodAmount>>& composition) {
    if (!composition) return "none";
    std::string text;
    // Parts are written in the order they were returned, so the expected strings check that order
    // as well as the amounts.
    for (const PaymentMethodAmount& part : *composition) {
        text += (text.empty() ? "" : "+") + part.payment_method + ":" +
                std::to_string(static_cast<int>(part.amount.roubles()));
    }
    return text.empty() ? "empty" : text;
}

class AcceptedPaymentCompositionTest : public testing::RunningRentalTest {
protected:
    // The defaults of 1200 roubles and revision 5 are what the seeded splits, postings and
    // corrections are made to match. A correction seeded at another revision therefore counts as
    // outdated.
    std::string load(const std::string& method, double paid = 1200, std::int64_t revision = 5) {
        return describeAccepted(
            loadAcceptedPaymentComposition(*store, revision, method, kSeedRental, Money::fromRoubles(paid)));
    }
    void transaction(const char* id, const std::string& kind, const std::string& sourceType, const Json& splits,
                     const Json& extra = Json::object()) {
        // The splits sit in metadata_json as JSON text inside the JSON payload, so the loader has
        // to parse them a second time.
        Json payload = Json::object({{"id", id},
                                     {"command_kind", kind},
                                     {"source_type", sourceType},
                                     {"source_id", kSeedRental},
                                     {"metadata_json", Json::object({{"payment_splits", splits}}).dump()}});
        // Extra entries are written last and so replace a base field of the same name, which lets
        // a test change source_id without a helper of its own.
        for (const auto& entry : extra.items()) payload[entry.key()] = entry.value();
        seedRow("financial_transactions", id, payload);
    }
    // The amount is a Json value because the ledger may hold it as a number or as text; both forms
    // are used below.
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
        // The revision becomes the last digit of the id, which is well formed only for revisions 0
        // to 9. Revision 5 gives the id that the test on derived rows names as its correction.
        seedRow("business_operations", "0c0c0c0c-0000-4000-8000-00000000000" + std::to_string(revision),
                Json::object(
                    {{"kind", "rental_admin_correction"},
                     {"rental_id", kSeedRental},
                     {"result_json",
                      Json::object({{"rental_id", kSeedRental}, {"revision", revision}, {"payment_splits", splits}})
                          .dump()}}));
    }
    // One row as an older build left it: no derived parent yet.
    void forgetDerived(const std::string& id) {
        // The row is matched by id alone, so this serves transactions, postings and corrections
        // alike. An id that is not seeded yet changes nothing.
        db().execute(
            "UPDATE next_entity_cache SET parent_id = NULL, timeline_projection_version = 0 WHERE entity_id = ?", {id});
    }
    static Json split(const std::string& method, double amount) {
        return Json::object({{"payment_method", method}, {"amount", amount}});
    }
};

TEST_F(AcceptedPaymentCompositionTest, TheSourcesAreTriedInTheirOrder) {
    // With no ledger rows and no correction, the stored method takes the whole sum paid.
    EXPECT_EQ(load("cash"), "cash:1200");
    // "mixed" names no single method, so by itself it cannot say how 1200 was divided; a blank
    // method tells nothing either.
    EXPECT_EQ(load("mixed"), "none");
    EXPECT_EQ(load("  "), "none");
    // 0.004 roubles is less than a kopeck and counts as nothing paid. There is then nothing to
    // divide, so even "mixed" gets a known composition without parts.
    EXPECT_EQ(load("mixed", 0.004), "empty");

    // A payment transaction with its split comes before the stored method.
    transaction(kAcceptedTxA, "rental_payment", "rental", Json::array({split("cash", 700), split("card", 500)}));
    // 700 and 500 add up to the 1200 paid. Card comes first although the split lists cash first,
    // so the order does not follow the input.
    EXPECT_EQ(load("mixed"), "card:500+cash:700");

    // A correction confirmed at an older revision is no source; one at the
    // current revision is.
    correction(4, Json::array({split("transfer", 1200)}));
    EXPECT_EQ(load("mixed"), "card:500+cash:700");
    correction(5, Json::array({split("transfer", 1200)}));
    // The payment transaction is still in place, which shows that the correction goes ahead of it.
    EXPECT_EQ(load("mixed"), "transfer:1200");
}

TEST_F(AcceptedPaymentCompositionTest, AReversedTransactionIsDroppedAndAReplacementCounts) {
    transaction(kAcceptedTxA, "rental_payment", "rental", Json::array({split("cash", 1200)}));
    // A reversal names only the transaction it cancels, not the rental or any splits, so it has to
    // be found through that transaction. That is why the row is seeded without the helper.
    seedRow("financial_transactions", kAcceptedReversal,
            Json::object({{"id", kAcceptedReversal},
                          {"command_kind", "financial_correction_reversal"},
                          {"reversal_of", kAcceptedTxA}}));
    // With its only payment reversed, the ledger offers nothing, and "mixed" cannot answer in its
    // place.
    EXPECT_EQ(load("mixed"), "none");
    // The replacement has a source type of its own but the same rental as its source, and that is
    // enough for it to count.
    transaction(kAcceptedTxB, "financial_correction_replacement", "rental_item_correction",
                Json::array({split("card", 1200)}));
    EXPECT_EQ(load("mixed"), "card:1200");
}

TEST_F(AcceptedPaymentCompositionTest, PostingsSumByAccountWhenNoSplitIsRecorded) {
    // The empty list of splits is what sends the loader on to the postings.
    transaction(kAcceptedTxA, "rental_payment", "rental", Json::array());
    // The account goes on after a colon with a point, and it still has to be read as cash.
    posting("90000000-0000-4000-8000-000000000001", kAcceptedTxA, "asset.cash_drawer:point-1", 700.0);
    // An amount stored as text with a decimal comma has to read as 500, which brings the debits to
    // the 1200 paid.
    posting("90000000-0000-4000-8000-000000000002", kAcceptedTxA, "asset.bank_card_clearing", "500,00");
    // The credit side of the same payment must be left out: it repeats the 1200 on an account that
    // stands for no payment method.
    posting("90000000-0000-4000-8000-000000000003", kAcceptedTxA, "revenue.rental", 1200.0, "credit");
    EXPECT_EQ(load("mixed"), "card:500+cash:700");
    // A debit to an account of no method stops the postings.
    posting("90000000-0000-4000-8000-000000000004", kAcceptedTxA, "expense.other", 1.0);
    // One debit of a single rouble to an unknown account drops the cash and card postings with it,
    // so no partial composition is returned.
    EXPECT_EQ(load("mixed"), "none");
    // The stored method still answers after the postings are given up, because it is tried after
    // them.
    EXPECT_EQ(load("cash"), "cash:1200");
}

// The ledger's rows are found by their derived parent, and those an older
// build left underived by their text, each once, whichever of the rows are
// derived. Ids in capitals match as in lower case.
TEST_F(AcceptedPaymentCompositionTest, DerivedAndUnderivedRowsCountAlike) {
    const char* const postingCash = "90000000-0000-4000-8000-000000000001";
    const char* const postingCard = "90000000-0000-4000-8000-000000000002";
    const std::string correctionId = "0c0c0c0c-0000-4000-8000-000000000005";
    // Each case lists the ids whose rows lose their derived parent. The expected answers are the
    // same for every case.
    const struct {
        const char* name;
        std::vector<std::string> underived;
    } cases[] = {
        {"all derived", {}},
        {"the payment underived", {kAcceptedTxA}},
        {"the reversal underived", {kAcceptedReversal}},
        {"one posting underived", {postingCard}},
        {"the correction underived", {correctionId}},
        {"all underived", {kAcceptedTxA, kAcceptedTxB, kAcceptedReversal, postingCash, postingCard, correctionId}},
    };
    std::string upper = kSeedRental;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is rebuilt by hand for each case, since all cases run in one test and the
        // rows of the previous one would otherwise still be in the store.
        TearDown();
        SetUp();
        // A payment by postings only, named in capitals.
        transaction(kAcceptedTxA, "rental_payment", "rental", Json::array(), {{"source_id", upper}});
        posting(postingCash, kAcceptedTxA, "asset.cash_drawer:point-1", 700.0);
        // The posting names its transaction in capitals while the transaction's own id is in lower
        // case, so matching the exact text would lose the card part.
        posting(postingCard, "7A7A7A7A-0000-4000-8000-000000000001", "asset.bank_card_clearing", 500.0);
        // The same list is applied after every seeding step, because ids whose rows come later
        // match nothing yet.
        for (const std::string& id : c.underived) forgetDerived(id);
        EXPECT_EQ(load("mixed"), "card:500+cash:700");
        // Reversed, then replaced.
        seedRow("financial_transactions", kAcceptedReversal,
                Json::object({{"id", kAcceptedReversal},
                              {"command_kind", "financial_correction_reversal"},
                              {"reversal_of", kAcceptedTxA}}));
        for (const std::string& id : c.underived) forgetDerived(id);
        // The postings of the reversed payment must go with it, or 700 and 500 would still be
        // returned here.
        EXPECT_EQ(load("mixed"), "none");
        transaction(kAcceptedTxB, "financial_correction_replacement", "rental_item_correction",
                    Json::array({split("card", 1200)}));
        for (const std::string& id : c.underived) forgetDerived(id);
        EXPECT_EQ(load("mixed"), "card:1200");
        // A correction at the current revision comes first.
        correction(5, Json::array({split("transfer", 1200)}));
        for (const std::string& id : c.underived) forgetDerived(id);
        EXPECT_EQ(load("mixed"), "transfer:1200");
    }
}

// Another rental's ledger rows never count, derived or not.
TEST_F(AcceptedPaymentCompositionTest, AnotherRentalsLedgerIsNoSource) {
    for (const bool derived : {true, false}) {
        SCOPED_TRACE(derived ? "derived" : "underived");
        TearDown();
        SetUp();
        // This rental's id stands in the comment of another rental's payment, so a search of the
        // text finds the row. It must then be dropped by its source_id.
        transaction(kAcceptedTxA, "rental_payment", "rental", Json::array({split("card", 1200)}),
                    {{"source_id", testing::kOtherRental}, {"comment", kSeedRental}});
        // The correction is at the current revision and mentions this rental in a note, so only
        // its rental_id rules it out.
        seedRow("business_operations", "0c0c0c0c-0000-4000-8000-000000000009",
                Json::object({{"kind", "rental_admin_correction"},
                              {"rental_id", testing::kOtherRental},
                              {"note", kSeedRental},
                              {"result_json", Json::object({{"rental_id", testing::kOtherRental},
                                                            {"revision", 5},
                                                            {"payment_splits", Json::array({split("transfer", 1200)})}})
                                                  .dump()}}));
        if (!derived) forgetDerivedColumns({"financial_transactions", "business_operations"});
        EXPECT_EQ(load("mixed"), "none");
        // The stored method is this rental's own and still answers.
        EXPECT_EQ(load("cash"), "cash:1200");
    }
}

TEST_F(AcceptedPaymentCompositionTest, ABrokenCandidatePayloadIsAFormatError) {
    // The payload is valid JSON but an array instead of an object. It holds the rental's id, so a
    // search of the text takes it for a candidate. It is inserted by SQL directly, with no derived
    // columns set.
    db().execute(
        "INSERT INTO next_entity_cache (entity_type, entity_id, payload_json, operation, revision, cached_at) VALUES "
        "('financial_transactions', ?, ?, 'upsert', 1, '2026-01-01T00:00:00Z')",
        {kAcceptedTxB, std::string("[\"") + kSeedRental + "\"]"});
    // The stored method "cash" could have answered, yet the unreadable candidate is reported and
    // not skipped.
    EXPECT_THROW(load("cash"), FormatError);
    // A rental id that is no UUID is an error of its own kind, so callers can tell a bad argument
    // from a bad record.
    EXPECT_THROW(loadAcceptedPaymentComposition(*store, 5, "cash", "not-a-uuid", Money::fromRoubles(100)), StateError);
}

}  // namespace
}  // namespace nurv
