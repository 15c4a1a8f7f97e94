// The club card switch of a running rental (1200 ₽ on two items): the money
// rule with its cash row (a surcharge income, a refund expense, nothing for
// a partly paid or an unpaid rental), the rows it rewrites, the local day of
// the cash row, and the refusals that leave the file as it was.

#include "core/base/errors.h"
#include "rentals/changes/corrections/build_rental_amount_correction_operation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "running_rental_fixture.h"

namespace nurv {
namespace {

using testing::kSeedBikeA;
using testing::kSeedBikeB;
using testing::kSeedItemA;
using testing::kSeedItemB;
using testing::kSeedRental;
using testing::runTask;
using testing::sqlite3Output;

// The LIKE pattern holds a stem that the surcharge and the refund categories have in common, so
// one query finds either. In SQLite a NULL makes a whole || chain NULL, so a row that lacks one of
// the fields cannot match an expected line.
const char* const kClubCardCashSql =
    "SELECT json_extract(payload_json,'$.type') || '|' || json_extract(payload_json,'$.category') || '|' || "
    "json_extract(payload_json,'$.amount') || '|' || json_extract(payload_json,'$.entity_type') || '|' || "
    "json_extract(payload_json,'$.payment_method') || '|' || json_extract(payload_json,'$.original_amount') || '|' || "
    "json_extract(payload_json,'$.final_amount') FROM next_entity_cache WHERE entity_type='cash_operations' AND "
    "json_extract(payload_json,'$.category') LIKE '%клубн%'";

// The base fixture seeds the running rental. A test builds inputs(), passes them to correct() or
// refusal(), and reads the rewritten rows from the file.
class RentalClubCardCorrectionTest : public testing::RunningRentalTest {
protected:
    void SetUp() override {
        RunningRentalTest::SetUp();
        clock.setNow(*Instant::parseIso8601("2026-01-01T10:30:00Z"));
    }
    // Both items get the same price, so the new total is twice the argument: 700 gives 1400 and
    // 500 gives 1000. expectedRevision has to equal the revision of the seeded rental, which is 5.
    RentalAmountCorrectionInputs inputs(bool on, double price) {
        RentalAmountCorrectionInputs in;
        // A pointer to the fixture's record: the inputs do not own the login, so it must live
        // until the operation has run.
        in.login = &admin;
        in.adjustmentPaymentMethod = "cash";
        in.clubCardApplied = on;
        in.expectedRevision = 5;
        in.lines = {RentalItemPriceLine{kSeedItemA, kSeedBikeA, Money::fromRoubles(price), std::nullopt, std::nullopt,
                                        std::nullopt},
                    RentalItemPriceLine{kSeedItemB, kSeedBikeB, Money::fromRoubles(price), std::nullopt, std::nullopt,
                                        std::nullopt}};
        in.employee = employee;
        in.point = point;
        in.reason = "Клиент показал карту";
        in.rentalId = kSeedRental;
        return in;
    }
    // Runs the task to its end. A correction that went through returns a non-empty string.
    std::string correct(RentalAmountCorrectionInputs in) {
        return runTask(buildRentalAmountCorrectionOperation(store.get(), std::move(in)));
    }
    std::string refusal(RentalAmountCorrectionInputs in) {
        return refusalOf([&] { correct(std::move(in)); });
    }
    std::string rental(const std::string& path) { return field("rentals", kSeedRental, path); }
};

// Each case re-seeds the rental with its club card state and paid amount.
TEST_F(RentalClubCardCorrectionTest, TheNewTotalIsSettledByTheMoneyRule) {
    struct Case {
        const char* name;
        bool storedOn;
        double paid;
        double price;  // per item for the new state
        const char* cash;
        const char* paidAfter;
        const char* status;
        const char* method;
    };
    // The stored total is 1200. Fully paid and raised to 1400, the rental takes 200 more; with 500
    // paid, the same rise records no money and the rental stays partial. Lowered to 1000 with 1200
    // paid, it gives 200 back. With nothing paid there is nothing to settle.
    const std::vector<Case> cases = {
        {"switching off a fully paid rental takes the difference", true, 1200, 700,
         "income|Доплата после отмены клубной карты|200.0|rental|cash|1200.0|1400.0", "1400.0", "paid", "cash"},
        {"switching off a partly paid rental records nothing", true, 500, 700, "", "500.0", "partial", "cash"},
        {"switching on below the paid amount refunds it", false, 1200, 500,
         "expense|Возврат по клубной карте|200.0|rental_refund|cash|1200.0|1000.0", "1000.0", "paid", "cash"},
        {"an unpaid rental gets no cash row and no method", false, 0, 500, "", "0.0", "unpaid", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The revisions and the outbox count checked below are absolute, so the rows of the
        // previous case have to go before the rental is seeded again.
        db().execute(
            "DELETE FROM next_entity_cache WHERE entity_type IN ('rentals','rental_items','cash_operations',"
            "'business_operations')");
        db().execute("DELETE FROM next_outbox_events");
        seedRunningRental(Json::object({{"club_card_applied", c.storedOn}}), c.paid);
        ASSERT_NE(correct(inputs(!c.storedOn, c.price)), "");
        EXPECT_EQ(sqlite3Output(file(), kClubCardCashSql), c.cash);
        EXPECT_EQ(rental("paid_amount"), c.paidAfter);
        EXPECT_EQ(rental("payment_status"), c.status);
        EXPECT_EQ(rental("payment_method"), c.paid > 0 ? std::string(c.method) : std::string());
        // SQLite's json_extract returns JSON true and false as 1 and 0.
        EXPECT_EQ(rental("club_card_applied"), c.storedOn ? "0" : "1");
        // One correction raises the rental's revision by one, from 5 to 6, whether or not money
        // moves.
        EXPECT_EQ(revisionOf("rentals", kSeedRental), "6");
        EXPECT_EQ(revisionOf("rental_items", kSeedItemA), "3");
        EXPECT_EQ(field("rental_items", kSeedItemB, "payment_status"), c.status);
        EXPECT_EQ(sqlite3Output(file(),
                                "SELECT json_extract(payload_json,'$.kind') FROM next_entity_cache WHERE "
                                "entity_type='business_operations'"),
                  "rental_club_card_correction");
        // The rental, its items and the cash row, if there is one, leave as a single event.
        EXPECT_EQ(outboxCount(), "1");
    }
}

TEST_F(RentalClubCardCorrectionTest, ATotalWithinTolerancePaysNothingAndStatusFollowsThePaidAmount) {
    struct Rule {
        double total, stored, paid;
        double amount;
        bool refund;
        const char* status;
    };
    // A total off by 0.003 counts as unchanged. A surcharge is due only if the stored total was
    // fully paid, so 500 of 1200 gives none. A refund is measured from the paid amount: a new
    // total of 300 with 500 paid returns 200, not the 900 by which the total fell.
    for (const Rule& r : {Rule{1200.003, 1200, 1200, 0, false, "paid"}, Rule{1400, 1200, 1200, 200, false, "paid"},
                          Rule{1400, 1200, 500, 0, false, "partial"}, Rule{1000, 1200, 1200, 200, true, "paid"},
                          Rule{300, 1200, 500, 200, true, "paid"}, Rule{1000, 1200, 0, 0, false, "unpaid"}}) {
        const RentalAmountAdjustment a = rentalAmountAdjustment(
            Money::fromRoubles(r.total), Money::fromRoubles(r.stored), Money::fromRoubles(r.paid));
        EXPECT_DOUBLE_EQ(a.amount.roubles(), r.amount) << r.total << " " << r.paid;
        EXPECT_EQ(a.refund, r.refund) << r.total << " " << r.paid;
        EXPECT_EQ(a.paymentStatus, r.status) << r.total << " " << r.paid;
    }
}

TEST_F(RentalClubCardCorrectionTest, TheCashRowIsDatedByTheLocalDay) {
    // Copied into a string before setenv, which may invalidate the pointer that getenv returned.
    const std::string zoneBefore = std::getenv("TZ") != nullptr ? std::getenv("TZ") : "";
    setenv("TZ", "Europe/Moscow", 1);
    tzset();
    // 22:30 UTC is 01:30 of the next day in Moscow (UTC+3), so the local date is 2 January while
    // the UTC date is still the 1st.
    clock.setNow(*Instant::parseIso8601("2026-01-01T22:30:00Z"));
    // The new total of 1000 is below the 1200 paid, which makes the correction write the refund
    // row whose date is read next.
    correct(inputs(true, 500));
    const std::string day = sqlite3Output(
        file(),
        "SELECT json_extract(payload_json,'$.date') FROM next_entity_cache WHERE entity_type='cash_operations' "
        "AND json_extract(payload_json,'$.category') = 'Возврат по клубной карте'");
    // TZ belongs to the whole process, so it is put back before the check to keep the zone from
    // reaching other tests.
    setenv("TZ", zoneBefore.c_str(), 1);
    tzset();
    EXPECT_EQ(day, "2026-01-02");
}

TEST_F(RentalClubCardCorrectionTest, RefusalsLeaveTheFileAsItWas) {
    struct Refusal {
        const char* name;
        void (*change)(RentalAmountCorrectionInputs&, LoginRecord&);
        const char* text;
    };
    // Each row breaks one rule of otherwise valid inputs. The short reason is padded with spaces
    // to show that they do not count towards its length.
    const std::vector<Refusal> refusals = {
        {"an administrator",
         [](RentalAmountCorrectionInputs& in, LoginRecord& other) {
             other.role = "admin";
             in.login = &other;
         },
         "Включать или выключать клубную карту в прокате может только суперадминистратор."},
        {"the state it has", [](RentalAmountCorrectionInputs& in, LoginRecord&) { in.clubCardApplied = false; },
         "В прокате уже установлен выбранный статус карты."},
        {"an item left out", [](RentalAmountCorrectionInputs& in, LoginRecord&) { in.lines.pop_back(); },
         "Не удалось сопоставить все позиции проката для пересчёта."},
        {"another bike",
         [](RentalAmountCorrectionInputs& in, LoginRecord&) { in.lines[0].bike_id = testing::kSeedBikeC; },
         "Корректировка карты не может заменить инвентарь."},
        {"an older revision", [](RentalAmountCorrectionInputs& in, LoginRecord&) { in.expectedRevision = 4; },
         "Прокат изменился: ожидалась ревизия 4, текущая — 5."},
        {"a reason of two characters", [](RentalAmountCorrectionInputs& in, LoginRecord&) { in.reason = "  ок  "; },
         "Укажите причину изменения клубной карты."},
        {"a reason of 501 characters",
         [](RentalAmountCorrectionInputs& in, LoginRecord&) { in.reason = std::string(501, 'x'); },
         "Причина не должна превышать 500 символов."},
        {"a balance adjustment",
         [](RentalAmountCorrectionInputs& in, LoginRecord&) { in.adjustmentPaymentMethod = "client_balance"; },
         "Выберите способ оплаты: наличные, карта или перевод."},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        // A fresh copy for each row, so that a changed role does not carry over. It is declared
        // outside the call because the inputs may point to it while the operation runs.
        LoginRecord other = admin;
        RentalAmountCorrectionInputs in = inputs(true, 500);
        r.change(in, other);
        EXPECT_EQ(refusal(std::move(in)), r.text);
        // As a refusal writes nothing, the next row can start from the same file without seeding
        // it again.
        expectUnchanged();
        EXPECT_EQ(sqlite3Output(file(), kClubCardCashSql), "");
    }
    // The accepted side of the limit: 500 characters pass where 501 were refused. It comes last
    // because it does change the rental.
    RentalAmountCorrectionInputs longest = inputs(true, 500);
    longest.reason = std::string(500, 'x');
    EXPECT_NE(correct(std::move(longest)), "");
}

TEST_F(RentalClubCardCorrectionTest, ACancelledItemStillCountsAsAnItemOfTheRental) {
    // The rental now has three items, the third cancelled at price 0, while the inputs still list
    // two. That is refused just like an active item left out, so the caller must send a line for
    // cancelled items too.
    seedItem("11111111-0000-4000-8000-0000000000c1", testing::kSeedBikeC, 0, "cancelled");
    EXPECT_EQ(refusal(inputs(true, 500)), "Не удалось сопоставить все позиции проката для пересчёта.");
}

}  // namespace
}  // namespace nurv
