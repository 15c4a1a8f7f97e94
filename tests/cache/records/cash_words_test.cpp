/*
 * Checks how free text on cash rows is sorted into payment types, advances, encashments, deposits,
 * sales and rental or repair incomes. Labels may be typed by hand or damaged by wrong decoding, so
 * plain words and their damaged forms go through the same functions and must give the same
 * answers. The small builders make records that hold nothing but words, and the tables list what
 * each classifier says about them. The last tests read the same kind of words out of cached
 * payloads, where a member may be missing or of another type.
 */
#include "cache/records/cash_row_tests.h"
#include "core/base/text.h"
#include "core/base/value_text_form.h"
#include "core/words/cash_category_words.h"
#include "core/words/cash_payload_words.h"
#include "core/words/payment_type.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace nurv {
namespace {

// Damaged forms written by an independent oracle: the UTF-8 bytes of the
// word read as Windows-1251 (0x98 as U+0098), once or more, then written out
// as UTF-8 bytes.
constexpr const char* kCashOnce =
    "\xd0\xa0\xd1\x9c\xd0\xa0\xc2\xb0\xd0\xa0\xc2\xbb\xd0\xa0\xd1\x91\xd0\xa1\xe2\x80\xa1\xd0\xa0\xd0\x85\xd0\xa1\xe2"
    "\x80\xb9\xd0\xa0\xc2\xb5";
// Each pass turns every non-ASCII byte into a character of two or three bytes. A two-byte letter
// therefore takes at least four bytes after one pass and at least eight after two, and each depth
// of damage needs a sample of its own.
constexpr const char* kCashTwice =
    "\xd0\xa0\xc2\xa0\xd0\xa0\xe2\x80\xa6\xd0\xa0\xc2\xa0\xd0\x92\xc2\xb0\xd0\xa0\xc2\xa0\xd0\x92\xc2\xbb\xd0\xa0\xc2"
    "\xa0\xd0\xa1\xe2\x80\x98\xd0\xa0\xd0\x8e\xd0\xb2\xd0\x82\xd0\x8e\xd0\xa0\xc2\xa0\xd0\xa0\xe2\x80\xa6\xd0\xa0\xd0"
    "\x8e\xd0\xb2\xd0\x82\xe2\x84\x96\xd0\xa0\xc2\xa0\xd0\x92\xc2\xb5";
// The capitalised word is a separate sample because its damaged form differs from the one above in
// more than letter case. Ignoring case after the damage would not make the two equal.
constexpr const char* kCashCapitalTwice =
    "\xd0\xa0\xc2\xa0\xd0\xa1\xd1\x9a\xd0\xa0\xc2\xa0\xd0\x92\xc2\xb0\xd0\xa0\xc2\xa0\xd0\x92\xc2\xbb\xd0\xa0\xc2\xa0"
    "\xd0\xa1\xe2\x80\x98\xd0\xa0\xd0\x8e\xd0\xb2\xd0\x82\xd0\x8e\xd0\xa0\xc2\xa0\xd0\xa0\xe2\x80\xa6\xd0\xa0\xd0\x8e"
    "\xd0\xb2\xd0\x82\xe2\x84\x96\xd0\xa0\xc2\xa0\xd0\x92\xc2\xb5";
constexpr const char* kCardOnce =
    "\xd0\xa0\xd1\x99\xd0\xa0\xc2\xb0\xd0\xa1\xd0\x82\xd0\xa1\xe2\x80\x9a\xd0\xa0\xc2\xb0";
constexpr const char* kCardTwice =
    "\xd0\xa0\xc2\xa0\xd0\xa1\xe2\x80\x9d\xd0\xa0\xc2\xa0\xd0\x92\xc2\xb0\xd0\xa0\xd0\x8e\xd0\xa0\xe2\x80\x9a\xd0\xa0"
    "\xd0\x8e\xd0\xb2\xd0\x82\xd1\x99\xd0\xa0\xc2\xa0\xd0\x92\xc2\xb0";
constexpr const char* kTransferOnce =
    "\xd0\xa0\xd1\x9f\xd0\xa0\xc2\xb5\xd0\xa1\xd0\x82\xd0\xa0\xc2\xb5\xd0\xa0\xd0\x86\xd0\xa0\xd1\x95\xd0\xa0\xd2\x91";
constexpr const char* kTransferTwice =
    "\xd0\xa0\xc2\xa0\xd0\xa1\xe2\x80\x94\xd0\xa0\xc2\xa0\xd0\x92\xc2\xb5\xd0\xa0\xd0\x8e\xd0\xa0\xe2\x80\x9a\xd0\xa0"
    "\xc2\xa0\xd0\x92\xc2\xb5\xd0\xa0\xc2\xa0\xd0\xa0\xe2\x80\xa0\xd0\xa0\xc2\xa0\xd0\xa1\xe2\x80\xa2\xd0\xa0\xc2\xa0"
    "\xd0\xa2\xe2\x80\x98";
constexpr const char* kOnlineOnce =
    "\xd0\xa0\xd1\x95\xd0\xa0\xd0\x85\xd0\xa0\xc2\xbb\xd0\xa0\xc2\xb0\xd0\xa0\xe2\x84\x96\xd0\xa0\xd0\x85";
constexpr const char* kOnlineTwice =
    "\xd0\xa0\xc2\xa0\xd0\xa1\xe2\x80\xa2\xd0\xa0\xc2\xa0\xd0\xa0\xe2\x80\xa6\xd0\xa0\xc2\xa0\xd0\x92\xc2\xbb\xd0\xa0"
    "\xc2\xa0\xd0\x92\xc2\xb0\xd0\xa0\xc2\xa0\xd0\xb2\xe2\x80\x9e\xe2\x80\x93\xd0\xa0\xc2\xa0\xd0\xa0\xe2\x80\xa6";
constexpr const char* kAdvanceOnce = "\xd0\xa0\xd1\x92\xd0\xa0\xd0\x86\xd0\xa0\xc2\xb0\xd0\xa0\xd0\x85\xd0\xa1\xd0\x83";
// Tested behind an undamaged word, so a text that is only partly damaged has to be recognised as
// well.
constexpr const char* kAdvanceTwice =
    "\xd0\xa0\xc2\xa0\xd0\xa1\xe2\x80\x99\xd0\xa0\xc2\xa0\xd0\xa0\xe2\x80\xa0\xd0\xa0\xc2\xa0\xd0\x92\xc2\xb0\xd0\xa0"
    "\xc2\xa0\xd0\xa0\xe2\x80\xa6\xd0\xa0\xd0\x8e\xd0\xa0\xd1\x93";
constexpr const char* kRepairOnce =
    "\xd0\xa1\xd0\x82\xd0\xa0\xc2\xb5\xd0\xa0\xd1\x98\xd0\xa0\xd1\x95\xd0\xa0\xd0\x85\xd0\xa1\xe2\x80\x9a";
// Only the end of a word: the test puts an undamaged capital letter before it, so the damage
// starts in the middle of the word.
constexpr const char* kRepairTailTwice =
    "\xd0\xa0\xc2\xa0\xd0\x92\xc2\xb5\xd0\xa0\xc2\xa0\xd0\xa1\xc2\x98\xd0\xa0\xc2\xa0\xd0\xa1\xe2\x80\xa2\xd0\xa0\xc2"
    "\xa0\xd0\xa0\xe2\x80\xa6\xd0\xa0\xd0\x8e\xd0\xb2\xd0\x82\xd1\x99";
constexpr const char* kPartsOnce =
    "\xd0\xa0\xe2\x80\x94\xd0\xa0\xc2\xb0\xd0\xa0\xd1\x97\xd0\xa1\xe2\x80\xa1\xd0\xa0\xc2\xb0\xd0\xa1\xd0\x83\xd0\xa1"
    "\xe2\x80\x9a\xd0\xa0\xd1\x91";
constexpr const char* kPartTwice =
    "\xd0\xa0\xc2\xa0\xd0\x92\xc2\xb7\xd0\xa0\xc2\xa0\xd0\x92\xc2\xb0\xd0\xa0\xc2\xa0\xd0\xa1\xe2\x80\x94\xd0\xa0\xd0"
    "\x8e\xd0\xb2\xd0\x82\xd0\x8e\xd0\xa0\xc2\xa0\xd0\x92\xc2\xb0\xd0\xa0\xd0\x8e\xd0\xa0\xd1\x93\xd0\xa0\xd0\x8e\xd0"
    "\xb2\xd0\x82\xd1\x99";
constexpr const char* kShopTwice =
    "\xd0\xa0\xc2\xa0\xd0\xa1\xc2\x98\xd0\xa0\xc2\xa0\xd0\x92\xc2\xb0\xd0\xa0\xc2\xa0\xd0\xa1\xe2\x80\x93\xd0\xa0\xc2"
    "\xa0\xd0\x92\xc2\xb0\xd0\xa0\xc2\xa0\xd0\x92\xc2\xb7\xd0\xa0\xc2\xa0\xd0\xa1\xe2\x80\x98\xd0\xa0\xc2\xa0\xd0\xa0"
    "\xe2\x80\xa6";
constexpr const char* kSaleTwice =
    "\xd0\xa0\xc2\xa0\xd0\xa1\xe2\x80\x94\xd0\xa0\xd0\x8e\xd0\xa0\xe2\x80\x9a\xd0\xa0\xc2\xa0\xd0\xa1\xe2\x80\xa2\xd0"
    "\xa0\xc2\xa0\xd0\xa2\xe2\x80\x98\xd0\xa0\xc2\xa0\xd0\x92\xc2\xb0\xd0\xa0\xc2\xa0\xd0\x92\xc2\xb6";
constexpr const char* kRentalOnce =
    "\xd0\xa0\xd1\x9f\xd0\xa1\xd0\x82\xd0\xa0\xd1\x95\xd0\xa0\xd1\x94\xd0\xa0\xc2\xb0\xd0\xa1\xe2\x80\x9a";
// The deepest damage among the samples, three passes, which must still be recognised as the single
// pass above is.
constexpr const char* kRentalThrice =
    "\xd0\xa0\xc2\xa0\xd0\x92\xc2\xa0\xd0\xa0\xd0\x8e\xd0\xb2\xd0\x82\xe2\x80\x9d\xd0\xa0\xc2\xa0\xd0\xa0\xd0\x8b\xd0"
    "\xa0\xc2\xa0\xd0\xb2\xd0\x82\xd1\x99\xd0\xa0\xc2\xa0\xd0\x92\xc2\xa0\xd0\xa0\xd0\x8e\xd0\xb2\xd0\x82\xd1\x9e\xd0"
    "\xa0\xc2\xa0\xd0\x92\xc2\xa0\xd0\xa0\xd0\x8e\xd0\xb2\xd0\x82\xd1\x9c\xd0\xa0\xc2\xa0\xd0\x92\xc2\xa0\xd0\xa0\xe2"
    "\x80\x99\xd0\x92\xc2\xb0\xd0\xa0\xc2\xa0\xd0\xa0\xd0\x8b\xd0\xa0\xd0\x86\xd0\xa0\xe2\x80\x9a\xd0\xa1\xe2\x84\xa2";

// Leaving out the entity type keeps it absent, so the record is judged by its category and comment
// alone.
CashIncomeRecord income(std::string category, std::string comment = "", std::optional<std::string> entityType = {}) {
    CashIncomeRecord record;
    record.category = std::move(category);
    record.comment = std::move(comment);
    record.entity_type = std::move(entityType);
    return record;
}

// No amount or payment type is set, because the expense tests depend on the words only.
CashOperationRecord expense(std::string category, std::string comment = "") {
    CashOperationRecord record;
    record.category = std::move(category);
    record.comment = std::move(comment);
    return record;
}

TEST(CashWords, PaymentTypesOfLabelsAndTheirDamagedForms) {
    // An empty or blank label counts as cash. A label that fits no known type becomes its own
    // type, in lower case and with runs of blanks made one, as "Наличные  (касса 2)" shows:
    // containing the word for cash is not enough to be cash.
    const struct {
        std::string label;
        const char* type;
    } cases[] = {
        {"", "cash"},
        {"   ", "cash"},
        {" Наличные ", "cash"},
        {kCashOnce, "cash"},
        {kCashTwice, "cash"},
        {kCashCapitalTwice, "cash"},
        {"КАРТА", "card"},
        {kCardOnce, "card"},
        {kCardTwice, "card"},
        {kTransferOnce, "transfer"},
        {kTransferTwice, "transfer"},
        {"Online", "online"},
        {kOnlineOnce, "online"},
        {kOnlineTwice, "online"},
        {"Бонусы", "bonus"},
        {"СБП", "сбп"},  // its own type, not a card or a transfer
        {"Наличные  (касса 2)", "наличные (касса 2)"},
    };
    for (const auto& c : cases) EXPECT_EQ(classifyPaymentType(c.label), c.type) << c.label;
    // Follows the classification above: a blank method is cash, and a method with a type of its
    // own is not.
    EXPECT_TRUE(isCashPaymentMethod(" "));
    EXPECT_FALSE(isCashPaymentMethod("СБП"));
}

TEST(CashWords, PaymentTypeIncomeAddsToItsFactOnly) {
    std::map<std::string, std::int64_t> facts;
    // None of these four calls may leave an entry: online and "СБП" have no fact here, the bonus
    // is switched off by the last argument, and an amount of 0 does not create a fact holding
    // zero.
    addPaymentTypeIncome(facts, "онлайн", 700);
    addPaymentTypeIncome(facts, "Бонусы", 300, false);
    addPaymentTypeIncome(facts, "СБП", 100);
    addPaymentTypeIncome(facts, "Карта", 0);
    EXPECT_TRUE(facts.empty());
    addPaymentTypeIncome(facts, "card", 500);
    // A negative amount is taken off the same fact, whichever form of the label it came with: 500
    // - 200 = 300.
    addPaymentTypeIncome(facts, kCardOnce, -200);
    addPaymentTypeIncome(facts, "", 150);
    addPaymentTypeIncome(facts, "Перевод", 40);
    // Without the last argument bonuses are counted, unlike the call with false above.
    addPaymentTypeIncome(facts, "bonuses", 9);
    // The whole map is compared, so an unexpected extra fact fails the test too.
    EXPECT_EQ(facts, (std::map<std::string, std::int64_t>{{"bonus_income_minor", 9},
                                                          {"card_income_minor", 300},
                                                          {"cash_income_minor", 150},
                                                          {"transfer_income_minor", 40}}));
}

TEST(CashWords, EncashmentIsTheWholeTextAndAdvancesAreFoundInside) {
    // Case, outer blanks and repeated blanks do not matter, but added text does: with a date
    // behind it the word is no longer an encashment.
    EXPECT_TRUE(isEncashmentText("  ИНКАССАЦИЯ "));
    EXPECT_TRUE(isEncashmentText("Cash   withdrawal"));
    EXPECT_FALSE(isEncashmentText("Инкассация 01.05.2026"));
    // An advance, by contrast, is found anywhere in the text, and a cash debt counts as one even
    // though the word itself is missing.
    EXPECT_TRUE(isAdvanceCategoryText("Аванс сотруднику"));
    EXPECT_TRUE(isAdvanceCategoryText("Кассовый долг"));
    EXPECT_TRUE(isAdvanceCategoryText(kAdvanceOnce));
    EXPECT_TRUE(isAdvanceCategoryText(std::string("Выдан ") + kAdvanceTwice));
    EXPECT_FALSE(isAdvanceCategoryText("Аренда"));
}

TEST(CashWords, ExpensesByCategoryAndComment) {
    // The category says nothing here; the comment alone makes this a returned deposit, and that
    // takes it out of the ordinary expenses.
    EXPECT_TRUE(isRentalDepositExpense(expense("Прочее", "возврат залога клиенту")));
    EXPECT_FALSE(isOrdinaryExpense(expense("Прочее", "возврат залога клиенту")));
    EXPECT_FALSE(isOrdinaryExpense(expense("ИНКАССАЦИЯ")));
    EXPECT_TRUE(isOrdinaryExpense(expense("Хозтовары", "инкассация")));  // only the category counts
    EXPECT_TRUE(isAdvanceExpense(expense("Аванс")));
    // Advances are looked for in the category only, so the same word in a comment has no effect.
    EXPECT_FALSE(isAdvanceExpense(expense("Прочее", "аванс")));
}

TEST(CashWords, IncomesOfShopsRentalsRepairsAndDeposits) {
    // The flags are listed in the order of the checks below. A repair word in the category keeps
    // "запчасти" from counting as a part sale, while a sale category with the entity type
    // "repair_parts" is both a part sale and a repair income. The words for a bike may be split
    // between category and comment. A deposit can be known by its entity type or by its category.
    const struct {
        CashIncomeRecord record;
        bool newBike, usedBike, part, rentalOrRepair, deposit, manual;
    } cases[] = {
        {income("Магазин: новый велосипед"), true, false, false, false, false, true},
        {income("Продажа", "старый  велосипед Stels"), false, true, false, false, false, true},
        {income("Sale", "used bike"), false, true, false, false, false, true},
        {income("Продажа запчастей"), false, false, true, false, false, true},
        {income("Ремонт: запчасти"), false, false, false, true, false, false},
        {income("Прокат", "велосипед"), false, false, false, true, false, false},
        {income("Прочее", "", " Rentals "), false, false, false, true, false, false},
        {income("Продажа запчастей", "", "repair_parts"), false, false, true, true, false, false},
        {income("Внесение", "", "rental_deposit"), false, false, false, false, true, false},
        {income("Пополнение кассы"), false, false, false, false, true, false},
        {income(kRentalOnce), false, false, false, true, false, false},
        {income(kRentalThrice), false, false, false, true, false, false},
        {income(kRepairOnce), false, false, false, true, false, false},
        {income(std::string("Р") + kRepairTailTwice), false, false, false, true, false, false},
        {income(kPartsOnce), false, false, true, false, false, true},
        {income(kPartTwice), false, false, true, false, false, true},
        {income(kShopTwice), false, false, true, false, false, true},
        {income(kSaleTwice), false, false, true, false, false, true},
        {income("Подарочный сертификат"), false, false, false, false, false, true},
        {income("Старт сезона", "велосипед"), false, true, false, false, false, true},  // стар inside старт
        // A client's debt paid with a rental or a repair: an income of its
        // own, whatever its comment names.
        {income("Погашение долга клиента", "Автоматически при следующем прокате", "rental"), false, false, false, true,
         false, true},
        {income("Погашение долга клиента", "Погашение долга при выдаче ремонта", "rental"), false, false, false, true,
         false, true},
    };
    for (const auto& c : cases) {
        // Names the row in a failure, since all rows share the same checks.
        SCOPED_TRACE(c.record.category + " / " + c.record.comment);
        EXPECT_EQ(isNewBikeSale(c.record), c.newBike);
        EXPECT_EQ(isUsedBikeSale(c.record), c.usedBike);
        // A shop bike sale is exactly one of the two kinds above, so it needs no column of its
        // own.
        EXPECT_EQ(isShopBikeSale(c.record), c.newBike || c.usedBike);
        EXPECT_EQ(isPartSale(c.record), c.part);
        EXPECT_EQ(isRentalOrRepairIncome(c.record), c.rentalOrRepair);
        EXPECT_EQ(isDepositOperation(c.record), c.deposit);
        // Manual is not simply the opposite of rental or repair: deposits are neither, and a
        // client's paid debt is both. An income that fits no other kind, such as a gift
        // certificate, is manual.
        EXPECT_EQ(isManualIncome(c.record), c.manual);
    }
}

TEST(CashWords, DirectionAndLabelOfCachedPayloads) {
    // The type is compared without regard to case and outer blanks, and short or longer names lead
    // to the same two directions.
    EXPECT_EQ(cashDirectionOfPayload(Json{{"type", " IN "}}), "income");
    EXPECT_EQ(cashDirectionOfPayload(Json{{"type", "rental_deposit_return"}}), "expense");
    // An unknown type gives no direction instead of a guess, and so do a missing type and a
    // payload that is not an object.
    EXPECT_EQ(cashDirectionOfPayload(Json{{"type", "refund"}}), std::nullopt);
    EXPECT_EQ(cashDirectionOfPayload(Json::object()), std::nullopt);
    EXPECT_EQ(cashDirectionOfPayload(Json("income")), std::nullopt);
    // A cancelled payment (an annulled rental's) moved no money.
    for (const char* status : {"cancelled", " Canceled ", "void"})
        EXPECT_EQ(cashDirectionOfPayload(Json{{"type", "income"}, {"status", status}}), std::nullopt) << status;
    // A status by itself does not stop the payment from counting; a completed one keeps its
    // direction.
    EXPECT_EQ(cashDirectionOfPayload(Json{{"type", "income"}, {"status", "completed"}}), "income");
    // The display text goes first, but a blank one counts as missing and the payment method is
    // used. When both are filled, the display text wins even if they disagree.
    EXPECT_EQ(paymentLabelOfPayload(Json{{"payment_type_display", "  "}, {"payment_method", " card "}}), "card");
    EXPECT_EQ(paymentLabelOfPayload(Json{{"payment_type_display", " Карта "}, {"payment_method", "cash"}}), "Карта");
    EXPECT_EQ(paymentLabelOfPayload(Json::object()), "");
}

// A string member is read in place; every member gives the trimmed text form
// the plain reading gives, a string of blanks of any kind as a number does.
TEST(CashWords, LabelsOfEveryMemberKindAsTheirTrimmedTextForm) {
    // The no-break space stands in a literal of its own because a hex escape takes in every hex
    // digit after it: written together, the "ca" of "card" would become part of the escape.
    const std::vector<Json> values = {Json(" Наличные "),
                                      Json("\xC2\xA0"
                                           "card\t"),
                                      Json("   "),
                                      Json(""),
                                      Json(12),
                                      Json(2.5),
                                      Json(true),
                                      Json(nullptr),
                                      Json::array({"cash"})};
    for (const Json& value : values) {
        SCOPED_TRACE(value.dump());
        // The expected label is built with the plain helpers, so any shortcut for strings has to
        // agree with them for numbers, booleans, null and arrays too.
        const std::string plain = trimText(valueTextForm(value));
        EXPECT_EQ(paymentLabelOfPayload(Json{{"payment_method", value}}), plain);
        // None of these values is a direction word, so whatever their kind they give no direction
        // and raise no error.
        EXPECT_EQ(cashDirectionOfPayload(Json{{"type", value}}).has_value(), false);
    }
    // The no-break space before the word and the line break after it are both trimmed, and case is
    // ignored, so the type is still recognised.
    EXPECT_EQ(cashDirectionOfPayload(Json{{"type",
                                           "\xC2\xA0"
                                           "Expense\n"}}),
              "expense");
    CashIncomeRecord spaced;
    // This category is manual by itself. The padded entity type is what makes the record a rental,
    // and once it is removed the same record counts as manual.
    spaced.category = "Прочее";
    spaced.entity_type = "  Rentals\t";
    EXPECT_FALSE(isManualIncome(spaced));
    spaced.entity_type = std::nullopt;
    EXPECT_TRUE(isManualIncome(spaced));
}

}  // namespace
}  // namespace nurv
