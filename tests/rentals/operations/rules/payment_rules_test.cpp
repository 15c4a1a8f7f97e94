/*
 * Checks how payment words become labels and codes, how deposits are found among rental lines, and
 * how rental money is rounded, discounted and validated. The word functions range from lenient,
 * with a fallback, to strict, with an exception, and the same word can pass one and fail another.
 * Money tests turn doubles into Money through one helper, so values that are not finite or are
 * negative are stopped there; negative Money built directly from kopecks reaches the rule's own
 * check.
 */
#include "core/base/errors.h"
#include "rentals/operations/rules/payment_methods.h"
#include "rentals/operations/rules/rental_deposits.h"
#include "rentals/operations/rules/rental_money.h"

#include <gtest/gtest.h>

#include <cmath>

namespace nurv {
namespace {

TEST(PaymentMethods, MeaningfulChoice) {
    // Blank text, a lone dash and the placeholder words count as no choice, after trimming and
    // without case. "--" is not among them, so it counts as a choice.
    const std::pair<const char*, bool> rows[] = {{"", false},           {"  -  ", false},     {"—", false},
                                                 {"Не выбрано", false}, {"не указан", false}, {"NOT SELECTED", false},
                                                 {"Карта", true},       {"--", true}};
    for (const auto& [text, expected] : rows) EXPECT_EQ(isMeaningfulChoice(text), expected) << text;
}

TEST(PaymentMethods, Labels) {
    // A missing or empty method is labelled as cash. Text that mentions a card may still be a
    // transfer, as "перевод на карту" shows. An unknown word such as " QR " is only trimmed.
    const std::pair<std::optional<std::string>, const char*> rows[] = {
        {std::nullopt, "Наличные"},
        {std::string(""), "Наличные"},
        {std::string(" CASH "), "Наличные"},
        {std::string("наличными"), "Наличные"},
        {std::string("РќР°Р»РёС‡РЅС‹Рµ"), "Наличные"},
        {std::string("Р\u00A0СњР°Р»"), "Наличные"},
        {std::string("Картой"), "Карта"},
        {std::string("РљР°СЂС‚Р°"), "Карта"},
        {std::string("Р\u00A0С™"), "Карта"},
        {std::string("transfer"), "Перевод"},
        {std::string("РџРµСЂРµРІРѕРґ"), "Перевод"},
        {std::string("Р\u00A0Сџ"), "Перевод"},
        {std::string("перевод на карту"), "Перевод"},
        {std::string("Безнал"), "Перевод"},
        {std::string("безналичный расчёт"), "Перевод"},
        {std::string("client_balance"), "Баланс"},
        {std::string("С баланса"), "Баланс"},
        {std::string(" QR "), "QR"},
    };
    for (const auto& [text, expected] : rows) EXPECT_EQ(paymentMethodLabel(text), expected) << text.value_or("<none>");
}

TEST(PaymentMethods, Codes) {
    // The second argument is the fallback for text that is missing, empty or has no code here:
    // "Баланс" has a label but still gives the fallback, as "QR" does below.
    EXPECT_EQ(paymentMethodCode(std::string("Баланс"), "cash"), "cash");
    EXPECT_EQ(paymentMethodCode(std::string(""), "card"), "card");
    EXPECT_EQ(paymentMethodCode(std::nullopt, "transfer"), "transfer");
    // Transfer words are tested before card words.
    EXPECT_EQ(paymentMethodCode(std::string("перевод на карту"), "cash"), "transfer");
    EXPECT_EQ(paymentMethodCode(std::string("Картой"), "cash"), "card");
    EXPECT_EQ(paymentMethodCode(std::string("QR"), "cash"), "cash");
    EXPECT_EQ(normalizePaymentMethodCode("наличные"), "cash");
    EXPECT_EQ(normalizePaymentMethodCode("Онлайн"), "online");
    // There is no fallback here: an unknown word comes back as it is, and a blank one as empty, so
    // the result need not be a known code.
    EXPECT_EQ(normalizePaymentMethodCode("бонусы"), "бонусы");
    EXPECT_EQ(normalizePaymentMethodCode(" "), "");
    EXPECT_EQ(paymentMethodRussianLabel("card"), "Карта");
    // An unknown code is trimmed and its first letter capitalised, Cyrillic included.
    EXPECT_EQ(paymentMethodRussianLabel(" бонусы "), "Бонусы");
}

TEST(PaymentMethods, TheStrictRentalMethodTakesTheExactWordsOnly) {
    const std::pair<const char*, const char*> taken[] = {
        {" Карта ", "card"}, {"наличные", "cash"}, {"CASH", "cash"}, {"Перевод", "transfer"}, {"transfer", "transfer"}};
    for (const auto& [word, code] : taken) EXPECT_EQ(requireRentalPaymentMethod(word), code) << word;
    // "Картой" is read as a card by paymentMethodCode but refused here, where inflected forms do
    // not count.
    for (const char* refused : {"безнал", "Картой", "", "mixed", "client_balance"}) {
        try {
            requireRentalPaymentMethod(refused);
            // Without this line a call that returned normally would pass unnoticed. ADD_FAILURE
            // lets the loop go on to the remaining words.
            ADD_FAILURE() << refused << " was taken";
        } catch (const StateError& error) {
            EXPECT_STREQ(error.what(), "Для проката доступны только наличные, карта или перевод.") << refused;
        }
    }
}

TEST(PaymentMethods, UnpaidStatuses) {
    EXPECT_TRUE(isUnpaidPaymentStatus("Не оплачен"));
    EXPECT_FALSE(isUnpaidPaymentStatus("paid"));
    // A partly paid rental still counts as unpaid, while an empty status, below, does not.
    EXPECT_TRUE(isUnpaidPaymentStatus("PARTIAL "));
    EXPECT_TRUE(isUnpaidPaymentStatus("payment_pending"));
    EXPECT_FALSE(isUnpaidPaymentStatus(""));
}

// The defaults describe a line without a deposit, so a test names only the deposit fields it
// needs.
RentalRecord line(double price, const std::string& depositStatus = "none", double deposit = 0,
                  const std::string& method = "") {
    RentalRecord record;
    record.price = Money::fromRoubles(price);
    record.deposit_status = depositStatus;
    record.deposit_amount = Money::fromRoubles(deposit);
    record.deposit_method = method;
    return record;
}

TEST(RentalDeposits, StatusesLinesAndTotals) {
    EXPECT_EQ(normaliseDepositStatus("Held"), "held");
    EXPECT_EQ(normaliseDepositStatus(" forfeited "), "forfeited");
    // A status outside the known set becomes "none", so it is not treated as a held deposit.
    EXPECT_EQ(normaliseDepositStatus("refunded"), "none");
    // A held status with a zero amount is no held deposit.
    EXPECT_FALSE(heldDepositLine({line(100, "held", 0)}));
    // The first line's deposit is larger but already returned, so the second is found; its price
    // of 200 identifies it below.
    const auto held = heldDepositLine({line(100, "returned", 500), line(200, " HELD ", 300, "card")});
    ASSERT_TRUE(held);
    EXPECT_EQ(held->price, Money::fromRoubles(200));
    // The negative line adds nothing: 500 + 0 + 0.5 gives 500.5, not 480.5.
    EXPECT_DOUBLE_EQ(rentalLinesTotal({line(500), line(-20), line(0.5)}).roubles(), 500.5);
}

TEST(RentalDeposits, CloseAndPartialReturnDialogsOpenWith) {
    // 149950 kopecks open as "1499.5", without the trailing zero that formatEditAmount would keep.
    // The deposit is zero, so no held line supplies a return method and cash is used.
    CloseRentalDialogInitialValues values =
        closeRentalDialogInitialValues({line(100, "held", 0)}, Money::fromKopecks(149950), " Карта ");
    EXPECT_EQ(values.priceBasis, ClosePriceBasis::planned);
    EXPECT_EQ(values.paymentMethod, "Карта");
    EXPECT_EQ(values.customAmount, "1499.5");
    EXPECT_EQ(values.depositReturnMethod, "cash");
    EXPECT_TRUE(values.unpaidNote.empty());
    EXPECT_TRUE(values.depositWithheldNote.empty());
    // "Не выбрано" is not a meaningful choice, so the payment method opens empty. The deposit
    // method comes from the held line, normalised from " Transfer " to its code.
    values = closeRentalDialogInitialValues({line(100, "held", 500, " Transfer ")}, Money::fromKopecks(150000),
                                            "Не выбрано");
    EXPECT_EQ(values.paymentMethod, "");
    EXPECT_EQ(values.customAmount, "1500");
    EXPECT_EQ(values.depositReturnMethod, "transfer");
    values = closeRentalDialogInitialValues({line(100, "held", 500, "Наличные")}, Money(), "");
    EXPECT_EQ(values.depositReturnMethod, "cash");
    // These values come from the struct's own defaults, with no function filling them in.
    const PartialReturnDialogInitialValues partial;
    EXPECT_EQ(partial.reason, "");
    EXPECT_EQ(partial.amount, "0");
}

TEST(RentalMoney, FormatEditAmount) {
    // Amounts round to whole kopecks, halves away from zero: 1499.499 gives 1499.50 and -2.675
    // gives -2.68. Whole roubles are written without kopecks, and -0.001 becomes "0" with no minus
    // sign.
    const std::pair<double, const char*> rows[] = {{1499.499, "1499.50"}, {0.004, "0"},    {12, "12"},
                                                   {1500, "1500"},        {1.005, "1.01"}, {-2.675, "-2.68"},
                                                   {0.1, "0.10"},         {-0.001, "0"}};
    for (const auto& [x, expected] : rows) EXPECT_EQ(formatEditAmount(Money::fromRoubles(x)), expected) << x;
}

// A price and a discount given as doubles are read as the flows read them,
// by requireRentalMoney with the discount's words.
Money discountMoney(double roubles) { return requireRentalMoney(roubles, "Некорректный расчёт скидки проката."); }

// Both arguments pass through discountMoney first, so each is rounded to kopecks before the
// subtraction.
double subtractDiscount(double price, double discount) {
    return subtractRentalDiscount(discountMoney(price), discountMoney(discount)).roubles();
}

TEST(RentalMoney, SubtractRentalDiscount) {
    EXPECT_DOUBLE_EQ(subtractDiscount(10.125, 0), 10.13);
    // A discount above the price stops at zero and does not go negative.
    EXPECT_DOUBLE_EQ(subtractDiscount(10, 15), 0);
    // 150.555 is rounded to 150.56 first, and 1000 - 150.56 gives 849.44.
    EXPECT_DOUBLE_EQ(subtractDiscount(1000, 150.555), 849.44);
    for (const auto& [price, discount] :
         {std::pair{std::nan(""), 0.0}, std::pair{-1.0, 0.0}, std::pair{1.0, -0.01}, std::pair{1.0, HUGE_VAL}}) {
        try {
            subtractDiscount(price, discount);
            FAIL() << price << " " << discount;
        } catch (const StateError& error) {
            EXPECT_STREQ(error.what(), "Некорректный расчёт скидки проката.");
        }
    }
    // Negative Money, which no reader gives, is refused by the rule itself.
    EXPECT_THROW(subtractRentalDiscount(Money::fromKopecks(-1), Money()), StateError);
    EXPECT_THROW(subtractRentalDiscount(Money(), Money::fromKopecks(-1)), StateError);
}

// The discount on another length keeps the share of the planned price;
// kopecks round halves up; never beyond the discount; no discount or no
// planned price gives what was granted.
TEST(RentalMoney, PromotionDiscountForPrice) {
    // The full plan is discountedPlanned + discount, and the result is price * discount / plan.
    // For the first row: 300 * 600 / 1200 = 150. For 3000 the same sum gives 1500 and is cut to
    // the 600 granted. For 50.05: 50.05 * 10 / 100 = 5.005, which rounds to 5.01. The row with a
    // zero plan must not reach the division.
    const struct {
        double price, discountedPlanned, discount, expected;
    } rows[] = {
        {300, 600, 600, 150},           // half off a 1 200 plan, a quarter of it ridden
        {1200, 600, 600, 600},          // the plan itself
        {3000, 600, 600, 600},          // longer than planned: the discount granted
        {350.5, 315.45, 35.05, 35.05},  // 10 % of one hour, one hour ridden
        {50.01, 90, 10, 5},             // 5.001 rounds to 5.00
        {50.05, 90, 10, 5.01},          // 5.005 rounds up
        {500, 0, 0, 0},                 // no promotion
        {0, 0, 250, 0},                 // nothing ridden to discount
    };
    for (const auto& row : rows)
        EXPECT_EQ(promotionDiscountForPrice(discountMoney(row.price), discountMoney(row.discountedPlanned),
                                            discountMoney(row.discount))
                      .kopecks(),
                  Money::fromRoubles(row.expected).kopecks())
            << row.price << " " << row.discountedPlanned << " " << row.discount;
    const auto discounted = [](double price, double planned, double discount) {
        return promotionDiscountForPrice(discountMoney(price), discountMoney(planned), discountMoney(discount));
    };
    // Each bad value is tried in each position while the other two stay valid, so one unchecked
    // argument would show up.
    for (const double bad : {std::nan(""), -0.01, HUGE_VAL}) {
        EXPECT_THROW(discounted(bad, 600, 600), StateError);
        EXPECT_THROW(discounted(300, bad, 600), StateError);
        EXPECT_THROW(discounted(300, 600, bad), StateError);
    }
    // Made from kopecks, this value skips requireRentalMoney, so the exceptions below must come
    // from promotionDiscountForPrice.
    const Money minus = Money::fromKopecks(-1);
    const Money some = Money::fromKopecks(60000);
    EXPECT_THROW(promotionDiscountForPrice(minus, some, some), StateError);
    EXPECT_THROW(promotionDiscountForPrice(some, minus, some), StateError);
    EXPECT_THROW(promotionDiscountForPrice(some, some, minus), StateError);
}

TEST(RentalMoney, RequireCachedNonNegativeNumber) {
    // Numbers stored as text are accepted, with a comma as the decimal sign.
    EXPECT_DOUBLE_EQ(requireCachedNonNegativeNumber(Json("12,5"), "Сумма залога"), 12.5);
    EXPECT_DOUBLE_EQ(requireCachedNonNegativeNumber(Json(0), "Сумма залога"), 0);
    EXPECT_DOUBLE_EQ(requireCachedNonNegativeNumber(Json(10.125), "Сумма залога"), 10.125);  // not rounded
    // Empty or non-numeric text, negatives, "NaN", booleans and null are all refused, so a missing
    // value is not read as zero.
    for (const Json& bad : {Json(""), Json("abc"), Json(-1), Json("NaN"), Json(true), Json()}) {
        try {
            requireCachedNonNegativeNumber(bad, "Оплаченная сумма");
            FAIL() << bad.dump();
        } catch (const StateError& error) {
            // The message begins with the label passed in, which tells the user which cached
            // amount is bad.
            EXPECT_STREQ(error.what(), "Оплаченная сумма в кэше некорректна.");
        }
    }
    // The double nearest to 1.005 lies just below it, so rounding its binary value times 100 would
    // give 100; the expected 101 follows the decimal reading.
    EXPECT_EQ(Money::fromRoubles(1.005).kopecks(), 101);
}

}  // namespace
}  // namespace nurv
