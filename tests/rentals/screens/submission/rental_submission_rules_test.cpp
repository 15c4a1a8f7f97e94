// The pure rules of a new rental: item ids a retry reproduces, the payment
// plan and its cash entry, paid hours, the legacy group id, the duration
// field, the signed contract offer's text and the responsible candidates.

#include "rentals/screens/submission/rental_submission.h"

#include "core/base/errors.h"
#include "core/crypto/digests.h"
#include "rentals/operations/rules/rental_money.h"
#include "rentals/screens/submission/create_rental_from_form.h"
#include "rentals/screens/submission/submit_new_rental.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/failure_text.h"

namespace nurv {
namespace {

// Calls the rule functions of a new rental with literal inputs and compares their results, mostly
// as text, so that a changed wording, rounding or check order shows up as a failed comparison.
// Refusals are compared as messages just like results: the payment table catches them itself, and
// the duration check goes through a helper. Most checks keep no state between calls. The signature
// test is the exception, because it sets the application's current category rules and has to reset
// them before it ends.
TEST(RentalSubmissionRulesTest, ItemIdsAreVersionFiveShapedAndStablePerRentalAndBike) {
    const std::string id = deriveRentalItemId("rental-1", "bike-1");
    // The third group must start with 5, the version, and the fourth with 8, 9, a or b, which are
    // the hex digits whose top two bits are 10, the variant.
    EXPECT_TRUE(
        std::regex_match(id, std::regex("^[0-9a-f]{8}-[0-9a-f]{4}-5[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")))
        << id;
    // A retry of the same rental has to arrive at the same item id, so the id may depend on
    // nothing but the two arguments. The next two lines show that both arguments count.
    EXPECT_EQ(id, deriveRentalItemId("rental-1", "bike-1"));
    EXPECT_NE(id, deriveRentalItemId("rental-1", "bike-2"));
    EXPECT_NE(id, deriveRentalItemId("rental-2", "bike-1"));
    // The digest's bytes outside the version and variant bits are kept.
    const std::string hex = sha256HexOfText("rental-promo-item:rental-1:bike-1");
    // The id is cut from the first 32 of the digest's 64 hex digits. The hashed text, prefix
    // included, is part of the rule: with another prefix a retry would no longer reproduce ids
    // that were derived before.
    EXPECT_EQ(id.substr(0, 8), hex.substr(0, 8));
    // Four dashes shift the last group: it starts at 24 in the id but at 20 in the digest.
    EXPECT_EQ(id.substr(24, 12), hex.substr(20, 12));
}

TEST(RentalSubmissionRulesTest, PaymentPlans) {
    // One payment change: what is stored already (previous method, accepted sum) against what the
    // form now asks for (method, paid, total).
    struct Case {
        const char* name;
        std::optional<std::string> previous;
        std::string method;
        bool paid;
        double accepted;
        double total;
        bool allowDropping;
        // A missing method is written as "-", so a plan that takes no new money reads "0|-|1" when
        // paid and "0|-|0" when unpaid.
        std::string expected;  // "amount|method|paid" or the refusal
    };
    // A paid plan charges the difference between total and accepted: with 200 of 500 accepted it
    // asks for 300, and that rest may come by another method. Once nothing is left to pay, the
    // method must match the earlier one, unless that was "mixed". The zero total row shows that
    // the method is checked although there is nothing to charge, while the unpaid row lets "bonus"
    // through.
    const Case cases[] = {
        {"paid new rental", std::nullopt, " Card ", true, 0, 500, false, "500|card|1"},
        {"rounded to kopecks", std::nullopt, "cash", true, 0, 100.005, false, "100.01|cash|1"},
        {"unpaid", std::nullopt, "bonus", false, 0, 500, false, "0|-|0"},
        {"zero total still checks the method", std::nullopt, "bonus", true, 0, 0, false,
         "Выберите способ оплаты: наличные, карта или перевод."},
        {"mixed earlier skips the method check", "mixed", "bonus", true, 500, 500, false, "0|-|1"},
        {"paid in full by the same method", "cash", "cash", true, 500, 500, false, "0|-|1"},
        {"paid in full by another method", "cash", "card", true, 500, 500, false,
         "Прокат уже оплачен другим способом. Нужна аудируемая корректировка администратором."},
        {"rest of a partial payment", "cash", "card", true, 200, 500, false, "300|card|1"},
        {"more accepted than the new total", std::nullopt, "cash", true, 600, 500, false,
         "Сумма уже принятой оплаты больше новой суммы. Оформите возврат, а не переписывайте оплату."},
        {"accepted payment cannot be dropped", "cash", "cash", false, 100, 500, false,
         "Уже принятую оплату нельзя отменить редактированием проката."},
        {"unless allowed", "cash", "cash", false, 100, 500, true, "0|-|0"},
        {"negative total", std::nullopt, "cash", true, 0, -1, false, "Сумма проката некорректна."},
        {"infinite accepted", std::nullopt, "cash", true, 1.0 / 0.0, 1, false, "Сохранённая сумма оплаты некорректна."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Holds either the plan's text or the refusal's message, so one comparison serves both
        // outcomes.
        std::string got;
        try {
            // Both money checks run inside the try block, so their messages land in the table too.
            // C++ leaves the order in which arguments are evaluated open, so a row with two bad
            // sums could give either message.
            const RentalPaymentPlan plan = planRentalPaymentChange(
                c.previous, c.method, c.paid, requireRentalMoney(c.accepted, "Сохранённая сумма оплаты некорректна."),
                requireRentalMoney(c.total, "Сумма проката некорректна."), c.allowDropping);
            char amount[32];
            // %g keeps six significant digits and drops trailing zeros: 500 prints as "500" and
            // 100.01 as "100.01", but 123456.78 would print as "123457". New rows need amounts
            // that fit.
            std::snprintf(amount, sizeof amount, "%g", plan.amount.roubles());
            got = std::string(amount) + "|" + plan.method.value_or("-") + "|" + (plan.paid ? "1" : "0");
        } catch (const StateError& error) {
            // A StateError counts as a refusal. An exception of an unrelated type leaves the loop
            // and fails the test.
            got = error.what();
        }
        EXPECT_EQ(got, c.expected);
    }
}

TEST(RentalSubmissionRulesTest, CashEntriesHoursAndFieldTexts) {
    // 50000 kopecks are 500 roubles. The category is set by the function, while the comment is
    // passed through from the caller.
    const std::vector<CashEntryDraft> entries =
        rentalPaymentCashEntries({Money::fromKopecks(50000), "card", true}, "Оплата проката");
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries[0].category, "Прокат");
    EXPECT_EQ(entries[0].comment, "Оплата проката");
    EXPECT_EQ(entries[0].payment_method, "card");
    // 0.004 roubles is less than half a kopeck, so there is no money to book and no cash entry. A
    // plan without a method gives none either, even when it is marked paid.
    EXPECT_TRUE(rentalPaymentCashEntries({Money::fromRoubles(0.004), "card", true}, "").empty());
    EXPECT_TRUE(rentalPaymentCashEntries({Money::fromKopecks(50000), std::nullopt, true}, "").empty());

    EXPECT_DOUBLE_EQ(rentalDurationHours(90), 1.5);
    // Zero minutes is refused with a message instead of giving zero hours.
    EXPECT_EQ(testing::failureText([] { rentalDurationHours(0); }), "Длительность проката должна быть больше нуля.");

    // The flag adds half an hour to the whole hours, so 0 with it gives "0.5". Without it 0
    // becomes "1", since the field must not offer an empty duration.
    EXPECT_EQ(rentalDurationFieldText(0, true), "0.5");
    EXPECT_EQ(rentalDurationFieldText(2, true), "2.5");
    EXPECT_EQ(rentalDurationFieldText(0, false), "1");
    EXPECT_EQ(rentalDurationFieldText(3, false), "3");

    const std::string group = legacyRentalGroupId(Instant::fromMillisSinceEpoch(1748768400123), 2, "dev-1");
    // The pattern fixes the milliseconds and the number 2 but leaves the last number open. The
    // second call then shows that this number is repeatable for equal inputs.
    EXPECT_TRUE(std::regex_match(group, std::regex("^vantle_1748768400123_2_[0-9]+$"))) << group;
    EXPECT_EQ(group, legacyRentalGroupId(Instant::fromMillisSinceEpoch(1748768400123), 2, "dev-1"));

    // An unpaid rental accepts a method that a paid one refuses. For a paid one the method is
    // compared without outer spaces and letter case.
    EXPECT_TRUE(isRentalPaymentChoiceValid("unpaid", "bonus"));
    EXPECT_TRUE(isRentalPaymentChoiceValid("paid", " Transfer "));
    EXPECT_FALSE(isRentalPaymentChoiceValid("paid", "bonus"));
}

TEST(RentalSubmissionRulesTest, PaidStatusWords) {
    // Case and outer spaces do not matter, for Cyrillic words as well as Latin ones.
    for (const char* paid : {"paid", " PAID ", "closed", "Completed", "оплачен", "Оплачено"}) {
        EXPECT_TRUE(isPaidPaymentStatus(paid)) << paid;
    }
    // The whole word has to match: "unpaid" contains "paid" and "не оплачено" contains "оплачено",
    // so a substring search would take both for paid.
    for (const char* open : {"", "unpaid", "partial", "payment_pending", "не оплачено", "complete"}) {
        EXPECT_FALSE(isPaidPaymentStatus(open)) << open;
    }
    // A closed payment is paid: only cash, card or transfer go with it.
    EXPECT_FALSE(isRentalPaymentChoiceValid("closed", "bonus"));
}

TEST(RentalSubmissionRulesTest, SignatureRulesOfTheChosenCategories) {
    // A lookup that answers nothing for a category means no signature is needed, which is how the
    // "adult" bike passes.
    const ContractRuleLookup rules = [](const std::string& category) -> std::optional<ContractCategoryRule> {
        if (category != "sup") return std::nullopt;
        ContractCategoryRule rule;
        rule.requires_signature = true;
        return rule;
    };
    InventoryItemRecord bike;
    bike.category = "adult";
    InventoryItemRecord board;
    // The lookup compares with "sup" exactly, so the padded category is found only if it is
    // trimmed before the lookup is called.
    board.category = " sup ";
    EXPECT_FALSE(requiresSignatureForItems(&rules, {bike}));
    // One item that needs a signature is enough for the whole rental.
    EXPECT_TRUE(requiresSignatureForItems(&rules, {bike, board}));
    // A null lookup falls back to the application's current rules, which hold nothing for "sup" at
    // this point.
    EXPECT_FALSE(requiresSignatureForItems(nullptr, {board}));
    // Without a lookup of the caller the application's current rules answer.
    CategoryContractRules current;
    current.revision = 3;
    current.rules["sup"] = ContractCategoryRule{true, false, false, false};
    setCurrentCategoryContractRules(current);
    EXPECT_TRUE(requiresSignatureForItems(nullptr, {board}));
    EXPECT_FALSE(requiresSignatureForItems(nullptr, {bike}));
    // The current rules outlive the test body, so without this reset later tests in the same
    // process would see "sup" as needing a signature. The last check confirms that the fallback is
    // empty again.
    resetCurrentCategoryContractRules();
    EXPECT_FALSE(requiresSignatureForItems(nullptr, {board}));
}

TEST(RentalSubmissionRulesTest, TheSignedContractOfferNamesTimeAndAmount) {
    RentalContractIntent intent;
    // 06:30 UTC is 09:30 in Moscow, three hours ahead.
    intent.occurred_at = *Instant::parseIso8601("2026-07-05T06:30:00Z");
    intent.payload = Json::object({{"total_amount", 1500}});
    const SignedContractOfferContent content = signedContractOfferContent(intent);
    EXPECT_EQ(content.title, "Клиент уже подписал договор");
    // Moscow time, the test main's zone.
    EXPECT_EQ(content.text.substr(0, content.text.find(',')),
              "Договор подписан (05.07 09:30 · 1\u00a0500\u00a0₽)");
    EXPECT_EQ(content.useSignedLabel, "Оформить по подписанному");
    EXPECT_EQ(content.newContractLabel, "Новый договор");
    // With neither an amount nor a time the bracketed part disappears altogether instead of
    // showing blanks.
    intent.payload = Json::object();
    intent.occurred_at.reset();
    // Searching backwards from position 0 can match only at the start, so this is a "starts with"
    // check.
    EXPECT_EQ(signedContractOfferContent(intent).text.rfind("Договор подписан, а прокат по нему ещё не оформлен.", 0),
              0U);
}

TEST(RentalSubmissionRulesTest, ResponsibleCandidatesHaveServerIdsWorkAtThePointAndAreSortedByName) {
    // The point is known by its local number 1 and by its external id "p-1"; an employee may be
    // tied to it through either.
    const RentalPoint point{1, "Набережная", std::string("p-1")};
    auto employee = [](std::int64_t id, const char* name, std::optional<std::string> ref, std::int64_t pointId) {
        EmployeeRecord e;
        e.id = id;
        e.name = name;
        e.local_ref = std::move(ref);
        e.point_id = pointId;
        return e;
    };
    // "Борис" has no server id and "Вера" works at point 2, so both drop out. "Яна" stands before
    // "Алла" here, so the expected order can come only from sorting.
    const std::vector<EmployeeRecord> employees = {employee(1, "Яна", "e-1", 1), employee(2, "Борис", std::nullopt, 1),
                                                   employee(3, "Алла", "e-3", 1), employee(4, "Вера", "e-4", 2)};
    std::string names;
    for (const EmployeeRecord& e : responsibleEmployeeCandidates(employees, point, true)) names += e.name + ",";
    EXPECT_EQ(names, "Алла,Яна,");
    EmployeeRecord listed = employee(5, "Гоша", "e-5", 9);
    // Neither the employee's own point 9 nor the listed 7 is the point's number 1, so the match
    // rests on the external id alone. Clearing that list takes the match away.
    listed.point_ids = {7};
    listed.point_external_ids = {"p-1"};
    EXPECT_TRUE(employeeMatchesPoint(listed, point));
    listed.point_external_ids.clear();
    EXPECT_FALSE(employeeMatchesPoint(listed, point));
}

}  // namespace
}  // namespace nurv
