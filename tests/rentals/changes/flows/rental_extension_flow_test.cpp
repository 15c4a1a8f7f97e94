// "Продлить" through its flow against the seeded file: the running rental
// (two items of 600 ₽ by the hourly tariff fixed at issue, 1200 ₽ paid) is
// extended by whole half hours as one rental_update with its contract
// extension, the cash entry and the register's receipt of a cash payment;
// the selection's refusals, the closed shift, and a rental that changed
// while the dialog was open store nothing.

#include "rentals/changes/screens/extension/rental_extension_flow.h"
#include "rentals/operations/pricing/pricing_snapshot.h"

#include <functional>

#include "rental_change_flow_fixture.h"

namespace nurv::testing {
namespace {

// The text must be a valid ISO 8601 time, because the parse result is dereferenced without a
// check.
Instant extensionFlowTime(const char* text) { return *Instant::parseIso8601(text); }

// Adds the extension's hooks to the shared fixture: the dialog is played by answerDialog from the
// fields periods, method, basis and whileOpen, and what the flow told it is kept in the vectors
// beside them.
class RentalExtensionFlowTest : public RentalChangeFlowTest {
protected:
    void SetUp() override {
        RentalChangeFlowTest::SetUp();
        // Has to follow the base set-up, as it seeds the items of the rental created there again,
        // now with a pricing snapshot.
        seedPricedItems();
    }
    // The running rental's items as issued: priced by the hourly tariff.
    void seedPricedItems() {
        for (const auto& [item, bike] : {std::pair{kSeedItemA, kSeedBikeA}, std::pair{kSeedItemB, kSeedBikeB}}) {
            // The snapshot fixes the tariff for the hour from 10:00 to 11:00, and the prices
            // expected of an extension build on it: 600 for that hour, then 150 for a further half
            // hour.
            const Json snapshot =
                buildPricingSnapshot(bike, "adult", false, item, extensionFlowTime("2026-01-01T11:00:00Z"),
                                     sampleRegistry(), extensionFlowTime("2026-01-01T10:00:00Z"), "ct_adult_hourly");
            seedItem(item, bike, 600, "active", kSeedRental, Json::object({{"pricing_snapshot", snapshot}}));
        }
    }
    void extend(std::vector<RentalRecord> rows) {
        RentalExtensionHooks hooks;
        // The hooks capture the fixture, which is sound because runTask finishes the flow before
        // extend returns.
        hooks.askExtension = [this](RentalExtensionQuoteOperation quote, int maxPeriods,
                                    std::string rentalPaymentType) {
            dialogPaymentTypes.push_back(rentalPaymentType);
            return answerDialog(std::move(quote), maxPeriods);
        };
        hooks.selectRental = [this](const RentalRecord& row) { selected.push_back(row.id); };
        runTask(extendSelectedRental(this, std::move(hooks), std::move(rows), &applied));
    }
    // The dialog asks the quote for the chosen periods, and closes with it
    // unless `method` is "cancel".
    QCoro::Task<std::optional<RentalExtensionChoice>> answerDialog(RentalExtensionQuoteOperation quote,
                                                                   int maxPeriods) {
        // Recorded before a cancellation is considered, so the size of dialogLimits is the number
        // of dialogs opened, cancelled ones included.
        dialogLimits.push_back(maxPeriods);
        // An empty method is not a cancellation: it goes on to the choice and means that the
        // client pays later.
        if (method && *method == "cancel") co_return std::nullopt;
        RentalExtensionQuote shown = co_await quote(periods);
        // Runs after the quote was taken and before the choice is returned, so a change made here
        // leaves the flow holding a quote for the rental as it was.
        if (whileOpen) whileOpen();
        co_return RentalExtensionChoice{std::move(shown), method, basis};
    }
    // Takes a JSON path such as "$.kind" and returns text, which is why numbers are compared as
    // "900.0". The query does not pick an operation, so a test must have just one staged.
    std::string staged(const std::string& path) {
        return sqlite3Output(file(), "SELECT json_extract(payload_json,'" + path +
                                         "') FROM next_entity_cache WHERE entity_type='business_operations'");
    }
    std::string stagedCount() { return count("entity_type='business_operations'"); }

    int periods = 2;
    // Three cases share this field: a payment method, empty for paying later, and the word
    // "cancel" for closing the dialog.
    std::optional<std::string> method = std::string("cash");
    std::string basis = "Клиент оплатил продление наличными";
    std::function<void()> whileOpen;
    std::vector<int> dialogLimits;
    std::vector<std::string> dialogPaymentTypes;
    std::vector<std::int64_t> selected;
};

TEST_F(RentalExtensionFlowTest, CashForTwoPeriodsStagesTheExtensionWithItsCashEntryAndReceipt) {
    kassa.binding = KassaBinding{"kassa-1"};
    // Both rows of the rental: one rental, one dialog.
    const std::vector<RentalRecord> rows = listRows();
    ASSERT_EQ(rows.size(), 2U);
    extend(rows);
    ASSERT_TRUE(errors.empty()) << errorTitles() << ": " << errorText();
    EXPECT_EQ(dialogLimits, std::vector<int>{12});
    // The dialog is told how the rental itself was paid.
    EXPECT_EQ(dialogPaymentTypes, std::vector<std::string>{rows.front().payment_type});
    EXPECT_EQ(shiftChecks, std::vector<std::string>{"продлить прокат"});
    EXPECT_EQ(stagedCount(), "1");
    EXPECT_EQ(staged("$.kind"), "rental_update");
    EXPECT_EQ(staged("$.contract_extension.reason"), basis);
    EXPECT_EQ(staged("$.audit_reason"), "Продление по условиям договора: " + basis);
    // Two periods of 30 minutes from the planned end at 11:00 give 12:00; counted from the start
    // at 10:00, that makes the 2.0 paid hours below.
    EXPECT_EQ(staged("$.planned_end_time"), "2026-01-01T12:00:00.000Z");
    EXPECT_EQ(staged("$.paid_hours"), "2.0");
    // The revision of the rental as seeded, sent along so that the operation names the state it
    // was based on.
    EXPECT_EQ(staged("$.expected_revision"), "5");
    // Each item: 600 ₽ for the hour and 150 ₽ for each of the two half hours.
    EXPECT_EQ(staged("$.items[0].price"), "900.0");
    EXPECT_EQ(staged("$.items[1].price"), "900.0");
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT json_array_length(payload_json,'$.cash_entries') FROM next_entity_cache "
                            "WHERE entity_type='business_operations'"),
              "1");
    // Two items times two half hours at 150 make 600, the sum taken now and not the new total.
    EXPECT_EQ(staged("$.cash_entries[0].amount"), "600.0");
    EXPECT_EQ(staged("$.cash_entries[0].payment_method"), "cash");
    EXPECT_EQ(staged("$.cash_entries[0].category"), "Прокат");
    EXPECT_EQ(staged("$.cash_entries[0].comment"), "Продление проката");
    // The cached rental changes at once, before the server has confirmed anything: 1200 + 600
    // gives 1800 both due and paid.
    EXPECT_EQ(field("rentals", kSeedRental, "planned_end_time"), "2026-01-01T12:00:00.000Z");
    EXPECT_EQ(field("rentals", kSeedRental, "total_amount"), "1800.0");
    EXPECT_EQ(field("rentals", kSeedRental, "paid_amount"), "1800.0");
    EXPECT_EQ(outboxCount(), "1");
    // The register's receipt of the cash taken now.
    ASSERT_EQ(kassa.cashReceipts.size(), 1U);
    EXPECT_EQ(kassa.cashReceipts[0].method, "cash");
    EXPECT_EQ(kassa.cashReceipts[0].purpose, "rental");
    EXPECT_EQ(kassa.cashReceipts[0].subjectKind, "rental");
    EXPECT_EQ(kassa.cashReceipts[0].subjectId, kSeedRental);
    EXPECT_EQ(kassa.cashReceipts[0].amount, Money::fromRoubles(600));
    EXPECT_EQ(kassa.shown, std::vector<std::string>{"receipt-1"});
    EXPECT_TRUE(applied.applied());
    EXPECT_EQ(selected, std::vector<std::int64_t>{rows.front().id});
    EXPECT_EQ(reloads, 1);
    // 12:00 UTC is 15:00 in the tests' Moscow time.
    EXPECT_EQ(lastStatus(), "Прокат продлён до 01.01 15:00 и ожидает синхронизации.");
    // The operation id is generated during the flow, so it is read back from the stored row to
    // build the expected confirmation.
    const std::string operationId =
        sqlite3Output(file(), "SELECT entity_id FROM next_entity_cache WHERE entity_type='business_operations'");
    EXPECT_EQ(confirmations,
              std::vector<std::string>{"Продление проката|" + operationId + "|Продление подтверждено сервером"});
}

TEST_F(RentalExtensionFlowTest, LaterOrWithoutARegisterTakesNoReceipt) {
    struct Case {
        const char* name;
        std::optional<std::string> method;
        bool bound;
        std::string cashEntries;
        std::string paid;
    };
    // The first two cases have a register bound, so the missing receipt follows from the payment
    // method. The third pays in cash, so there it follows from the missing register.
    const std::vector<Case> cases = {
        {"later", std::nullopt, true, "0", "1200.0"},
        {"transfer", std::string("transfer"), true, "1", "1800.0"},
        {"cash without a register", std::string("cash"), false, "1", "1800.0"},
    };
    for (const Case& c : cases) {
        // The cases share one database, and staged operations are read without a filter, so the
        // previous one has to go. Seeding again returns the rental to 1200 paid and its first
        // planned end.
        db().execute("DELETE FROM next_entity_cache WHERE entity_type='business_operations'");
        db().execute("DELETE FROM next_outbox_events");
        seedRunningRental();
        seedPricedItems();
        // A new register drops the earlier records and the binding too, which leaves the last case
        // without one.
        kassa = RecordingChangeRegister();
        if (c.bound) kassa.binding = KassaBinding{"kassa-1"};
        method = c.method;
        errors.clear();
        extend(listRows());
        ASSERT_TRUE(errors.empty()) << c.name << ": " << errorText();
        EXPECT_EQ(sqlite3Output(file(),
                                "SELECT json_array_length(payload_json,'$.cash_entries') FROM "
                                "next_entity_cache WHERE entity_type='business_operations'"),
                  c.cashEntries)
            << c.name;
        // Paying later still raises the total to 1800 while 1200 stays paid, so the rental owes
        // 600; the other two cases are paid in full.
        EXPECT_EQ(field("rentals", kSeedRental, "paid_amount"), c.paid) << c.name;
        EXPECT_EQ(field("rentals", kSeedRental, "total_amount"), "1800.0") << c.name;
        EXPECT_TRUE(kassa.cashReceipts.empty()) << c.name;
        EXPECT_TRUE(kassa.shown.empty()) << c.name;
    }
}

TEST_F(RentalExtensionFlowTest, TheSelectionMustBeOneRunningRentalWithItsServerId) {
    seedOtherRentalOn(kSeedBikeC);
    std::vector<RentalRecord> twoRentals = listRows();
    const std::vector<RentalRecord> other = listRows(kOtherRental);
    ASSERT_FALSE(other.empty());
    // Two rows of the first rental and one of the second: what must be refused is the second
    // rental, since several rows of one rental are accepted.
    twoRentals.push_back(other.front());
    std::vector<RentalRecord> closed = listRows();
    // Changes just the rows passed in; the cached rental is still running, so the refusal comes
    // from the selection itself.
    for (RentalRecord& row : closed) row.status = "closed";
    std::vector<RentalRecord> withoutId = listRows();
    // An id made of spaces must count as missing, and one such row is enough although the other
    // row keeps its id.
    withoutId.front().group_id = std::string("  ");
    struct Case {
        const char* name;
        std::vector<RentalRecord> rows;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"two rentals", twoRentals, "Выберите один действующий прокат."},
        {"only closed rows", closed, "Выберите один действующий прокат."},
        {"nothing", {}, "Выберите один действующий прокат."},
        {"no server id", withoutId, "Прокат не имеет UUID нового API"},
    };
    // Taken after the second rental is seeded, and valid for the whole loop because no case may
    // write.
    const std::string before = dump();
    for (const Case& c : cases) {
        errors.clear();
        extend(c.rows);
        EXPECT_EQ(errorTitles(), "Прокат не продлён") << c.name;
        EXPECT_EQ(errorText(), c.text) << c.name;
        // dialogLimits is not cleared between cases, so this also shows that no earlier case
        // opened the dialog.
        EXPECT_TRUE(dialogLimits.empty()) << c.name;
        EXPECT_EQ(dump(), before) << c.name;
    }
    // A closed row beside a running one of the same rental is left out.
    std::vector<RentalRecord> mixed = listRows();
    mixed.front().status = "returned";
    errors.clear();
    // Cancelling keeps this part to the selection check: the opened dialog proves that the rows
    // were accepted, and nothing is stored.
    method = std::string("cancel");
    extend(mixed);
    EXPECT_TRUE(errors.empty()) << errorText();
    EXPECT_EQ(dialogLimits.size(), 1U);
}

TEST_F(RentalExtensionFlowTest, AClosedShiftOrACancelledDialogStoresNothing) {
    const std::string before = dump();
    shiftOpen = false;
    extend(listRows());
    EXPECT_TRUE(dialogLimits.empty());
    // A closed shift ends the flow without an error report of its own; the shell's shift check has
    // the say on what the person is told.
    EXPECT_TRUE(errors.empty());
    shiftOpen = true;
    method = std::string("cancel");
    extend(listRows());
    // The one opening belongs to the second attempt, as the first stopped at the shift check.
    EXPECT_EQ(dialogLimits.size(), 1U);
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(confirmations.empty());
    EXPECT_EQ(dump(), before);
}

TEST_F(RentalExtensionFlowTest, ARentalChangedWhileTheDialogWasOpenIsNotExtended) {
    // With a register bound, the empty cashReceipts below shows that the flow stopped before the
    // receipt, not that there was nowhere to print it.
    kassa.binding = KassaBinding{"kassa-1"};
    // Someone else moved the planned end while the dialog was open.
    std::string before;
    // The dump is captured by reference and filled while extend runs, so it must be declared
    // outside the hook to be compared afterwards.
    whileOpen = [this, &before] {
        Json rental = payloadOf("rentals", kSeedRental);
        rental["planned_end_time"] = "2026-01-01T11:30:00.000Z";
        // The revision stays at 5, the value the rental already had, so the change shows in the
        // planned end and not in the revision number.
        seedRow("rentals", kSeedRental, rental, 5);
        // Taken after the other person's edit, so the later comparison accepts that edit and
        // catches whatever the flow itself would write.
        before = dump();
    };
    extend(listRows());
    EXPECT_EQ(errorTitles(), "Прокат не продлён");
    EXPECT_EQ(errorText(), "Прокат изменился, пока открывалось окно. Откройте «Продлить» заново.");
    EXPECT_EQ(dump(), before);
    EXPECT_FALSE(applied.applied());
    EXPECT_TRUE(kassa.cashReceipts.empty());
    EXPECT_TRUE(confirmations.empty());
}

}  // namespace
}  // namespace nurv::testing
