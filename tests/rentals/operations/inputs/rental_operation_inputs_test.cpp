/*
 * Tests cover the functions that turn raw rental input into checked JSON: items, deposits, payment
 * summaries, bike revisions, contract rules, derived ids and cash rows. Amounts pass through
 * Money, which rounds to whole kopecks, so several cases sit just either side of a rounding edge.
 * Refusals are compared by their exact text, because some messages are shown to a person as they
 * are. Cash rows must also come out identical for reordered drafts and under a decimal-comma
 * locale, since their ids are derived from their contents.
 */
#include "rentals/operations/inputs/rental_operation_inputs.h"

#include "core/base/errors.h"
#include "core/errors/server_rejection.h"
#include "core/errors/state_refusal_text.h"
#include "core/text/money_format.h"
#include "core/text/stock_quantity.h"
#include "rentals/operations/inputs/build_rental_position_lines.h"
#include "rentals/operations/inputs/normalise_sale_payment_method.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "comma_locale.h"
#include "support/temp_dir.h"

namespace nurv {
namespace {

// Both pairs are lowercase and differ in the last digit, so the A ids sort before the B ids and
// stand as the expected normalised form.
const char* const kItemA = "aaaaaaaa-0000-4000-8000-000000000001";
const char* const kItemB = "aaaaaaaa-0000-4000-8000-000000000002";
const char* const kBikeA = "bbbbbbbb-0000-4000-8000-000000000001";
const char* const kBikeB = "bbbbbbbb-0000-4000-8000-000000000002";

// Returns the message of a StateError, or "none" when the action succeeds. An exception of another
// type is not caught here and fails the calling test.
std::string refusal(const std::function<void()>& action) {
    try {
        action();
    } catch (const StateError& error) {
        return error.what();
    }
    return "none";
}

// Passing nullopt as the revision builds a line without a known bike revision; the default of 3 is
// what the sorted result is later checked against.
RentalItemPriceLine line(const std::string& item, const std::string& bike, double price,
                         std::optional<std::int64_t> revision = 3) {
    RentalItemPriceLine l;
    l.item_id = item;
    l.bike_id = bike;
    l.price = Money::fromRoubles(price);
    l.bike_revision = revision;
    return l;
}

TEST(RentalOperationInputsTest, ItemsAreValidatedInOrderAndSorted) {
    // B is passed first and A second, with A in capitals and padded by spaces. The result has A in
    // front, trimmed and in lowercase.
    const Json items = validateRentalItems(
        {line(kItemB, kBikeB, 100.005), line(" AAAAAAAA-0000-4000-8000-000000000001 ", kBikeA, 200, std::nullopt)});
    ASSERT_EQ(items.size(), 2U);
    // Comparing the whole dump fixes the key order and shows that an absent revision leaves the
    // bike_revision key out instead of writing null.
    EXPECT_EQ(items[0].dump(),
              std::string(R"({"item_id":")") + kItemA + R"(","bike_id":")" + kBikeA + R"(","price":200.0})");
    // 100.005 is rounded to 100.01 when the price becomes Money, so the sum below is 200 + 100.01
    // = 300.01.
    EXPECT_EQ(items[1]["price"], 100.01);
    EXPECT_EQ(items[1]["bike_revision"], 3);
    EXPECT_EQ(sumItemPrices(items).roubles(), 300.01);

    // Apart from the empty list, a case breaks a rule in otherwise acceptable lines, and the text
    // shows which check fired. An id in braces is refused, and so is a revision of 0, as revisions
    // start at 1.
    const std::pair<std::vector<RentalItemPriceLine>, std::string> cases[] = {
        {{}, "Выберите хотя бы один велосипед."},
        {{line("x", kBikeA, 1)}, "rental item must have a valid server UUID."},
        {{line(kItemA, "{bike}", 1)}, "bike must have a valid server UUID."},
        {{line(kItemA, kBikeA, 1), line(kItemA, kBikeB, 1)}, "The same rental item was selected twice."},
        // The duplicate bike is found before the second item's bad price.
        {{line(kItemA, kBikeA, 1), line(kItemB, kBikeA, -1)}, "Один и тот же велосипед выбран дважды."},
        {{line(kItemA, kBikeA, 1, 0)}, "Expected revision must be positive."},
        // A price is Money, which holds no NaN: the negative one is the bad price left.
        {{line(kItemA, kBikeA, -0.01)}, "rental item price must be finite and non-negative."},
    };
    for (const auto& [lines, expected] : cases) EXPECT_EQ(refusal([&] { validateRentalItems(lines); }), expected);
}

// A refusal a person can act on is raised in Russian and reaches the screen
// in its own words, on both roads to a person, rather than as the general
// sentence of a program fault.
TEST(RentalOperationInputsTest, ARefusalAPersonCanActOnIsShownInItsOwnWords) {
    const auto entry = [](double amount) { return Json::object({{"amount", amount}, {"payment_method", "cash"}}); };
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[] { validateRentalItems({}); }, "Выберите хотя бы один велосипед."},
        {[] {
             validateRentalItems({line(kItemA, kBikeA, 1), line(kItemB, kBikeA, 1)});
         },
         "Один и тот же велосипед выбран дважды."},
        {[] {
             rentalDepositInput(RentalDepositInput{Money::fromRoubles(0), "cash"});
         },
         "Залог должен быть больше нуля."},
        {[&] {
             // 1000.01 against a total of 1000.00 is one kopeck too much, the smallest overpayment
             // there can be.
             summarizeRentalPayments(Json::array({entry(1000.01)}), std::nullopt, Money::fromRoubles(0),
                                     Money::fromRoubles(1000));
         },
         "Оплата не может быть больше суммы проката."},
    };
    for (const auto& [action, expected] : cases) {
        // Catching everything and keeping the exception_ptr preserves the exception's real type,
        // which both display functions need to tell a refusal from a fault. The pointer stays null
        // if nothing was thrown, and the assertion then stops the test before it is used.
        std::exception_ptr raised;
        try {
            action();
        } catch (...) {
            raised = std::current_exception();
        }
        ASSERT_TRUE(raised) << expected;
        std::vector<std::string> log;
        // The first road returns the text and also writes one log line, the given prefix followed
        // by the same text; the second only returns it.
        EXPECT_EQ(personRefusalShown(raised, "rental", [&log](const std::string& l) { log.push_back(l); }), expected);
        EXPECT_EQ(log, std::vector<std::string>{"rental " + expected});
        EXPECT_EQ(describeServerRejection(raised), expected);
    }
}

// No deposit at all is valid and yields nullopt, whereas a deposit that is present must be above
// zero once rounded to kopecks.
TEST(RentalOperationInputsTest, Deposits) {
    EXPECT_FALSE(rentalDepositInput(std::nullopt).has_value());
    // 1500.004 rounds down to 1500.00, and the padded Russian word for cash becomes the code
    // "cash".
    EXPECT_EQ(rentalDepositInput(RentalDepositInput{Money::fromRoubles(1500.004), " Наличные "})->dump(),
              R"({"amount":1500.0,"payment_method":"cash"})");
    EXPECT_EQ((*rentalDepositInput(RentalDepositInput{Money::fromRoubles(10), "terminal"}))["payment_method"], "card");
    EXPECT_EQ(refusal([] {
                  rentalDepositInput(RentalDepositInput{Money::fromRoubles(0), "cash"});
              }),
              "Залог должен быть больше нуля.");
    // 0.001 roubles rounds to zero kopecks, so it is refused with the same words as an exact zero.
    // A negative deposit gets a different message.
    EXPECT_EQ(refusal([] {
                  rentalDepositInput(RentalDepositInput{Money::fromRoubles(0.001), "cash"});
              }),
              "Залог должен быть больше нуля.");
    EXPECT_EQ(refusal([] {
                  rentalDepositInput(RentalDepositInput{Money::fromRoubles(-1), "cash"});
              }),
              "rental deposit must be finite and non-negative.");
    EXPECT_EQ(refusal([] {
                  rentalDepositInput(RentalDepositInput{Money::fromRoubles(10), "бонусы"});
              }),
              "Выберите способ оплаты: наличные, карта или перевод.");
}

TEST(RentalOperationInputsTest, PaymentSummaries) {
    const auto entry = [](const Json& amount, const Json& method) {
        return Json::object({{"amount", amount}, {"payment_method", method}});
    };
    // A rental that costs nothing counts as paid without any payment, and no payment method is
    // reported for it.
    const RentalPaymentSummary free =
        summarizeRentalPayments(Json::array(), std::nullopt, Money::fromRoubles(0), Money::fromRoubles(0));
    EXPECT_EQ(free.payment_status, "paid");
    EXPECT_FALSE(free.payment_method.has_value());
    // 1000.004 rounds to 1000.00 and so exactly covers the total; the overpayment check must work
    // on the rounded amount, or this case would be refused.
    EXPECT_EQ(summarizeRentalPayments(Json::array({entry(1000.004, "cash")}), std::nullopt, Money::fromRoubles(0),
                                      Money::fromRoubles(1000))
                  .payment_status,
              "paid");
    EXPECT_EQ(refusal([&] {
                  summarizeRentalPayments(Json::array({entry(1000.01, "cash")}), std::nullopt, Money::fromRoubles(0),
                                          Money::fromRoubles(1000));
              }),
              "Оплата не может быть больше суммы проката.");
    // An amount may also be text with a decimal comma: 100 + "200,5" gives 300.5 of 1000, hence
    // partial. Cash and card together are reported as mixed.
    const RentalPaymentSummary mixed =
        summarizeRentalPayments(Json::array({entry(100, "Наличные"), entry("200,5", "card")}), std::nullopt,
                                Money::fromRoubles(0), Money::fromRoubles(1000));
    EXPECT_EQ(mixed.payment_method, "mixed");
    EXPECT_EQ(mixed.payment_status, "partial");
    EXPECT_EQ(mixed.paid_amount.roubles(), 300.5);
    // A null method falls back to card, while an unknown word or one not allowed for rentals is
    // refused, as the balance case below shows.
    EXPECT_EQ(summarizeRentalPayments(Json::array({entry(100, nullptr)}), std::nullopt, Money::fromRoubles(0),
                                      Money::fromRoubles(1000))
                  .payment_method,
              "card");
    EXPECT_EQ(summarizeRentalPayments(Json::array({entry(100, "НАЛ")}), std::nullopt, Money::fromRoubles(0),
                                      Money::fromRoubles(1000))
                  .payment_method,
              "cash");
    EXPECT_EQ(refusal([&] {
                  summarizeRentalPayments(Json::array({entry(100, "balance")}), std::nullopt, Money::fromRoubles(0),
                                          Money::fromRoubles(1000));
              }),
              "Выберите способ оплаты: наличные, карта или перевод.");
    // The second and third arguments carry a payment outside the list, here 50 by card. It joins
    // the cash entry to make the method mixed, and on its own it makes it card.
    EXPECT_EQ(summarizeRentalPayments(Json::array({entry(100, "cash")}), " Card ", Money::fromRoubles(50),
                                      Money::fromRoubles(1000))
                  .payment_method,
              "mixed");
    EXPECT_EQ(summarizeRentalPayments(Json::array(), " Card ", Money::fromRoubles(50), Money::fromRoubles(1000))
                  .payment_method,
              "card");
    EXPECT_EQ(summarizeRentalPayments(Json::array(), std::nullopt, Money::fromRoubles(0), Money::fromRoubles(1000))
                  .payment_status,
              "unpaid");
}

TEST(RentalOperationInputsTest, BikeRowChecks) {
    // The point id is padded and in capitals, and the revision is a string, so the checks below
    // also cover trimming, letter case and numeric text.
    const Json bike = Json::parse(R"({"point_id":" POINT-1 ","revision":"4"})");
    EXPECT_NO_THROW(requireSamePoint(bike, "point-1", "bike x"));
    EXPECT_EQ(refusal([&] { requireSamePoint(bike, "point-2", "bike x"); }), "bike x belongs to another point.");
    const Json row = Json::object({{"revision", 5}});
    // The row has 5 and the bike "4", so the higher one, 5, is the actual revision. With no
    // readable revision on either side the result is 0.
    EXPECT_EQ(maxRevision(row, bike), 5);
    EXPECT_EQ(maxRevision(Json::object(), Json::parse(R"({"revision":"x"})")), 0);
    EXPECT_NO_THROW(requireExpectedBikeRevision("rental creation", "b1", 5, bike, row));
    // 4 matches the bike's own revision but not the higher one from the row, so it is refused as
    // out of date.
    EXPECT_EQ(refusal([&] { requireExpectedBikeRevision("rental creation", "b1", 4, bike, row); }),
              "Bike b1 revision changed before rental creation: expected 4, actual 5.");
    EXPECT_EQ(refusal([&] { requireExpectedBikeRevision("rental creation", "b1", nullptr, bike, row); }),
              "Bike b1 requires a synchronized revision before rental creation.");
    // The expected revision must be a JSON integer: 5.0 equals 5 in value, yet it is treated like
    // a missing revision.
    EXPECT_EQ(refusal([&] { requireExpectedBikeRevision("rental creation", "b1", 5.0, bike, row); }),
              "Bike b1 requires a synchronized revision before rental creation.");
}

// The expected id is worked out independently by python3, which must be on the path. It is the
// first 32 hex digits of the digest cut into groups of 8, 4, 4, 4 and 12, with no version or
// variant bits set, so 32 digits and 4 hyphens make 36 characters.
TEST(RentalOperationInputsTest, UuidFromSha256MatchesTheDigest) {
    const std::string id = uuidFromSha256("rental-create:abc");
    EXPECT_EQ(id, uuidFromSha256("rental-create:abc"));
    EXPECT_EQ(id.size(), 36U);
    std::FILE* pipe = ::popen(
        "python3 -c \"import hashlib; h=hashlib.sha256('rental-create:abc'.encode()).hexdigest()[:32]; "
        "print('-'.join([h[:8],h[8:12],h[12:16],h[16:20],h[20:]]))\"",
        "r");
    char buffer[64] = {};
    // Reading exactly 36 bytes leaves the newline printed by Python out of the comparison.
    const std::size_t n = std::fread(buffer, 1, 36, pipe);
    ::pclose(pipe);
    EXPECT_EQ(id, std::string(buffer, n));
}

TEST(RentalOperationInputsTest, ContractRulesOfCategories) {
    // Without a lookup no rules apply, so a signature is not required.
    EXPECT_FALSE(contractRulesForCategories(nullptr, {"adult"}).requires_signature);
    const ContractRuleLookup rules = [](const std::string& id) -> std::optional<ContractCategoryRule> {
        if (id == "adult") return ContractCategoryRule{true, false, true, false};
        if (id == "sup") return ContractCategoryRule{false, true, false, true};
        return std::nullopt;
    };
    // The two known categories set opposite pairs of flags, so all four can be true only if the
    // rules are combined with OR. The lookup compares exact names, so " adult " must be trimmed
    // before it is called, and the unknown "child" adds nothing.
    const ContractCategoryRule both = contractRulesForCategories(&rules, {" adult ", "sup", "child"});
    EXPECT_TRUE(both.requires_signature && both.auto_show_qr && both.block_handover_until_signed &&
                both.requires_passport_scan);
    EXPECT_FALSE(contractRulesForCategories(&rules, {"child"}).requires_signature);
}

// Sales accept bonus and balance, which the rental payment checks above refuse. "Безналичные"
// contains the word for cash but must still give transfer, and an empty word falls back to card.
TEST(PaymentWordsTest, SaleMethods) {
    const std::pair<const char*, const char*> cases[] = {
        {"Бонусы", "bonus"},           {"bonus", "bonus"},       {" Наличные ", "cash"},      {"CASH", "cash"},
        {"Перевод", "transfer"},       {"transfer", "transfer"}, {"Безналичные", "transfer"}, {"С баланса", "balance"},
        {"client_balance", "balance"}, {"Карта", "card"},        {"terminal", "card"},        {"", "card"},
    };
    for (const auto& [word, code] : cases) EXPECT_EQ(normaliseSalePaymentMethod(word), code) << word;
}

TEST(CashRowsTest, RowsAreReproducibleAndDatedByTheLocalDay) {
    RentalCommandScope scope;
    scope.point_id = "pppppppp-0000-4000-8000-000000000001";
    scope.shift_id = "ssssssss-0000-4000-8000-000000000001";
    scope.employee_id = "eeeeeeee-0000-4000-8000-000000000001";
    scope.employee.id = 7;
    scope.employee.name = "Анна";
    LoginRecord login;
    login.login = "anna";
    // The first two drafts are identical on purpose, to force a clash between derived ids. The
    // third brings its own id in capitals, and padded texts.
    const std::vector<CashEntryDraft> drafts = {
        {std::nullopt, Money::fromRoubles(100), "cash", "", ""},
        {std::nullopt, Money::fromRoubles(100), "cash", "", ""},
        {std::string("DDDDDDDD-0000-4000-8000-000000000001"), Money::fromRoubles(50.005), "Перевод", " Прокат ",
         " чек "},
    };
    // 22:30 UTC on 5 January is already 6 January in Moscow.
    const Instant at = *Instant::parseIso8601("2026-01-05T22:30:00Z");
    const Json rows = buildRentalPositionLines(&login, scope, drafts, "rental_create", at,
                                               "0a0b0c0d-0000-4000-8000-000000000001", "rental-1");
    // Building from the reversed drafts must give the same rows in the same order, so neither ids
    // nor positions may depend on the order of input.
    const std::vector<CashEntryDraft> reversed(drafts.rbegin(), drafts.rend());
    EXPECT_EQ(buildRentalPositionLines(&login, scope, reversed, "rental_create", at,
                                       "0a0b0c0d-0000-4000-8000-000000000001", "rental-1"),
              rows);
    ASSERT_EQ(rows.size(), 3U);
    // The line with a chosen id sorts first; the two equal lines get two ids.
    EXPECT_EQ(rows[0]["id"], "dddddddd-0000-4000-8000-000000000001");
    // Ids derived from contents alone would be equal here, and two real payments of 100 would then
    // share one id.
    EXPECT_NE(rows[1]["id"], rows[2]["id"]);
    Json provided;
    for (const Json& row : rows) {
        if (row["id"] == "dddddddd-0000-4000-8000-000000000001") provided = row;
    }
    ASSERT_TRUE(provided.is_object());
    EXPECT_EQ(provided["amount"], 50.01);
    EXPECT_EQ(provided["payment_method"], "transfer");
    EXPECT_EQ(provided["category"], "Прокат");
    EXPECT_EQ(provided["comment"], "чек");
    EXPECT_EQ(provided["date"], "2026-01-06");
    EXPECT_EQ(provided["occurred_at"], "2026-01-05T22:30:00.000Z");
    // The actor is the login "anna", not the employee's name "Анна", while the local id comes from
    // the employee in the scope.
    EXPECT_EQ(provided["actor_name"], "anna");
    EXPECT_EQ(provided["employee_local_id"], 7);
    // This draft left its category empty, so the default is filled in.
    EXPECT_EQ(rows[2]["category"], "Rental");
    EXPECT_EQ(rows[2]["entity_id"], "rental-1");

    // Builds rows from a single bad draft and returns the refusal text; the remaining arguments
    // are valid, so the draft alone decides the outcome.
    const auto refused = [&](CashEntryDraft draft) {
        return refusal([&] {
            buildRentalPositionLines(&login, scope, {draft}, "k", at, "0a0b0c0d-0000-4000-8000-000000000001", "e");
        });
    };
    // 0.004 becomes zero kopecks and is refused as not above zero, whereas -1 fails the separate
    // check for negative amounts.
    EXPECT_EQ(refused({std::nullopt, Money::fromRoubles(0.004), "cash", "", ""}),
              "Сумма оплаты должна быть больше нуля.");
    EXPECT_EQ(refused({std::nullopt, Money::fromRoubles(-1), "cash", "", ""}),
              "cash amount must be finite and non-negative.");
    EXPECT_EQ(refused({std::string("{dddddddd-0000-4000-8000-000000000001}"), Money::fromRoubles(1), "cash", "", ""}),
              "cash operation must have a valid server UUID.");
    EXPECT_EQ(refused({std::nullopt, Money::fromRoubles(1), "бонусы", "", ""}),
              "Выберите способ оплаты: наличные, карта или перевод.");
}

// The temporary directory of the base fixture is handed to the comma locale helper.
class MoneyTextLocaleTest : public testing::TempDirTest {};

// Under a decimal-comma locale the derived cash-row ids (whose key holds the
// amount with two decimals) and the money texts are the same as under C.
TEST_F(MoneyTextLocaleTest, CashRowIdsAndMoneyTextsIgnoreTheLocale) {
    RentalCommandScope scope;
    scope.point_id = "pppppppp-0000-4000-8000-000000000001";
    scope.employee_id = "eeeeeeee-0000-4000-8000-000000000001";
    const std::vector<CashEntryDraft> drafts = {{std::nullopt, Money::fromRoubles(1500.5), "cash", "Прокат", ""},
                                                {std::nullopt, Money::fromRoubles(99.99), "card", "Прокат", ""}};
    const Instant at = *Instant::parseIso8601("2026-01-05T10:00:00Z");
    // The same drafts are built once per locale; the login is null here, which the builder
    // accepts.
    const auto build = [&] {
        return buildRentalPositionLines(nullptr, scope, drafts, "rental_create", at,
                                        "0a0b0c0d-0000-4000-8000-000000000001", "rental-1");
    };
    // 2.675 is stored as a double slightly below that value, yet it must print as 2.68. The money
    // format uses a point, while quantities and rouble texts use a comma, so both separators are
    // checked against the locale.
    const auto texts = [] {
        return formatMoneyTwoDecimals(Money::fromKopecks(150050)) + "|" +
               formatMoneyTwoDecimals(Money::fromRoubles(2.675)) + "|" + formatQuantityHundredths(1500) + "|" +
               formatQuantityHundredths(1500.5) + "|" + formatRublesExact(Money::fromKopecks(123450));
    };
    // Results under the C locale have to be taken before the comma locale is switched on, as they
    // are the reference for the second run.
    const Json underC = build();
    const std::string textsUnderC = texts();
    EXPECT_EQ(textsUnderC, "1500.50|2.68|1500|1500,5|1\u00A0234,50\u00A0₽");
    testing::ScopedCommaLocale comma(tempDir());
    // If the locale could not be activated, both runs would use the same one and the comparison
    // would prove nothing, so the test stops here.
    ASSERT_TRUE(comma.active());
    EXPECT_EQ(build(), underC);
    EXPECT_EQ(texts(), textsUnderC);
}

}  // namespace
}  // namespace nurv
