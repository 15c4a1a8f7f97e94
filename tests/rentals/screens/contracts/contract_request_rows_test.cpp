// The rows of the unfinished contract requests and the stale rule of the
// clean-up: kind labels, the two subtitle lines, signed rows first, and
// which old requests are cancelled.

#include "rentals/screens/contracts/contract_request_rows.h"

#include "rentals/operations/contracts/rental_contract_offer.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

// A fixed moment instead of the clock, so ages in the tests are exact down to the microsecond.
const Instant kRequestsNow = *Instant::parseIso8601("2026-03-01T12:00:00Z");

// Builds an intent that occurred at 11:30, half an hour before the fixed now. A null `offerState`
// leaves the offer out completely; otherwise the offer gets a receipt accepted at 11:45, a
// different time, so tests can tell which of the two was used.
RentalContractIntent intentOf(const std::string& id, const std::string& state, const char* offerState = nullptr) {
    RentalContractIntent intent;
    intent.intent_id = id;
    intent.kind = "rental_create";
    intent.state = state;
    intent.payload = Json{{"total_amount", 1500.4}};
    intent.occurred_at = kRequestsNow - std::chrono::minutes(30);
    if (offerState != nullptr) {
        RentalContractOffer offer;
        offer.state = offerState;
        offer.receipt = Json{{"id", "r-1"}, {"accepted_at", "2026-03-01T11:45:00Z"}};
        intent.offer = offer;
    }
    return intent;
}

TEST(ContractRequestRowsTest, KindLabels) {
    // Two kinds share one label, and an unknown kind falls back to the label of a new rental
    // instead of failing.
    const std::pair<const char*, const char*> cases[] = {{"booking_activate", "Выдача брони"},
                                                         {"rental_close", "Закрытие проката"},
                                                         {"rental_update", "Изменение условий проката"},
                                                         {"rental_admin_correction", "Изменение условий проката"},
                                                         {"rental_create", "Новый прокат"},
                                                         {"something", "Новый прокат"}};
    for (const auto& [kind, label] : cases) EXPECT_EQ(contractRequestKindLabel(kind), label) << kind;
}

TEST(ContractRequestRowsTest, SubtitleLinesPerRequest) {
    // The intent itself still says it awaits a signature; the state of the offer is what marks the
    // row as signed.
    const ContractRequestRow signedRow = contractRequestRowOf(intentOf("a", "awaiting_signature", "signed"), "Анна");
    EXPECT_TRUE(signedRow.signedByClient);
    // The receipt's time, not the intent's.
    EXPECT_EQ(signedRow.time, Instant::parseIso8601("2026-03-01T11:45:00Z"));
    // The expected text goes through the local time zone as well, so the test passes whatever zone
    // the machine is set to.
    const CalendarFields local = signedRow.time->toLocal().fields();
    char expected[32];
    std::snprintf(expected, sizeof expected, "%02d.%02d %02d:%02d", local.day, local.month, local.hour, local.minute);
    // The amount 1500.4 is shown with two decimals, a comma, and no-break spaces between thousands
    // and before the rouble sign. The escape takes exactly four hex digits, so the 500 after it is
    // ordinary text.
    EXPECT_EQ(contractRequestFirstLine(signedRow),
              std::string("Новый прокат · ") + expected + " · 1\u00A0500,40\u00A0₽");
    EXPECT_EQ(contractRequestStateLine(signedRow), "Клиент подписал · операция ещё не оформлена");

    RentalContractIntent bare = intentOf("b", "awaiting_signature");
    // With neither an amount nor a time, the first line must shrink to the kind label alone, with
    // no separators left hanging.
    bare.payload = Json::object();
    bare.occurred_at.reset();
    const ContractRequestRow bareRow = contractRequestRowOf(bare, "Клиент из сохранённой заявки");
    EXPECT_EQ(contractRequestFirstLine(bareRow), "Новый прокат");
    EXPECT_EQ(contractRequestStateLine(bareRow), "Ожидает подписания · операция ещё не оформлена");

    const ContractRequestRow pending = contractRequestRowOf(intentOf("c", "cancelled_release_pending"), "Пётр");
    EXPECT_TRUE(pending.releasePending);
    EXPECT_EQ(contractRequestStateLine(pending), "Договор отменён · освобождение промокода ожидает повтора");
    EXPECT_NE(contractRequestCancelText(signedRow), contractRequestCancelText(bareRow));
    // A search limited to position 0 is a "starts with" test: a signed request must open its
    // cancel text with the warning that the client has already signed.
    EXPECT_EQ(contractRequestCancelText(signedRow).rfind("Клиент уже подписал договор.", 0), 0U);
}

TEST(ContractRequestRowsTest, SignedRequestsComeFirstInTheirOrder) {
    // The signed rows are placed last on purpose. Moving them forward must keep the order inside
    // both groups, so new, mid, old, older becomes old, older, new, mid; an applied offer counts
    // as signed here.
    std::vector<ContractRequestRow> rows = {contractRequestRowOf(intentOf("new", "awaiting_signature"), ""),
                                            contractRequestRowOf(intentOf("mid", "awaiting_signature"), ""),
                                            contractRequestRowOf(intentOf("old", "signed", "signed"), ""),
                                            contractRequestRowOf(intentOf("older", "signed", "applied"), "")};
    std::vector<std::string> order;
    for (const ContractRequestRow& row : signedContractRequestsFirst(rows)) order.push_back(row.intentId);
    EXPECT_EQ(order, (std::vector<std::string>{"old", "older", "new", "mid"}));
}

TEST(ContractRequestRowsTest, StaleAfterTwoHoursUnlessSignedOrSettled) {
    struct Case {
        const char* name;
        const char* state;
        const char* offer;
        Duration occurredAgo;
        // Empty means the intent was never updated, and its age is then counted from when it
        // occurred.
        std::optional<Duration> updatedAgo;
        bool stale;
    };
    using std::chrono::hours;
    using std::chrono::minutes;
    // The limit is inclusive: exactly two hours is stale, one microsecond less is not. A later
    // update restarts the count, so a request from five hours ago updated one hour ago is kept.
    // Signed or applied offers and the queued, cancelled and release-pending states are not stale
    // even after a day.
    const Case cases[] = {
        {"1 h 59 min", "awaiting_signature", "awaiting_signature", hours(1) + minutes(59), std::nullopt, false},
        {"2 h", "awaiting_signature", "awaiting_signature", hours(2), std::nullopt, true},
        {"2 h less 1 µs", "awaiting_signature", "awaiting_signature", hours(2) - std::chrono::microseconds(1),
         std::nullopt, false},
        {"no offer, 3 h", "prepared", nullptr, hours(3), std::nullopt, true},
        {"updated 1 h ago", "awaiting_signature", nullptr, hours(5), hours(1), false},
        {"signed, a day", "awaiting_signature", "signed", hours(24), std::nullopt, false},
        {"applied, a day", "awaiting_signature", "applied", hours(24), std::nullopt, false},
        {"queued", "queued", nullptr, hours(24), std::nullopt, false},
        {"cancelled", "cancelled", nullptr, hours(24), std::nullopt, false},
        {"release pending", "cancelled_release_pending", nullptr, hours(24), std::nullopt, false},
    };
    for (const Case& c : cases) {
        RentalContractIntent intent = intentOf("i", c.state, c.offer);
        // Replaces the half-hour age set by the helper, which would make no row stale.
        intent.occurred_at = kRequestsNow - c.occurredAgo;
        if (c.updatedAgo) intent.updated_at = kRequestsNow - *c.updatedAgo;
        EXPECT_EQ(isStaleRentalContractIntent(intent, kRequestsNow), c.stale) << c.name;
    }
    RentalContractIntent timeless = intentOf("t", "awaiting_signature");
    // With no time to measure from, the request is kept: an unknown age must not lead to a cancel.
    timeless.occurred_at.reset();
    EXPECT_FALSE(isStaleRentalContractIntent(timeless, kRequestsNow));
}

}  // namespace
}  // namespace nurv
