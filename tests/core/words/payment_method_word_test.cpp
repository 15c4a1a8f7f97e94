// Every payment method code the program stores reads as a Russian word,
// whichever list or sheet shows it.

#include "core/words/cash_source_words.h"
#include "core/words/payment_method_catalog.h"

#include "support/scoped_payment_methods.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace nurv {
namespace {

// Looking at single bytes is enough: in UTF-8 every byte of a Cyrillic letter is above the ASCII
// range and cannot be taken for a Latin one. An empty text has no Latin letter.
bool hasLatinLetter(const std::string& text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

TEST(PaymentMethodWord, EveryStoredCodeReadsAsAWord) {
    // Codes match without regard to case or outer spaces. Two codes may share one word, as
    // "balance" and "client_balance" do. A Russian word in lower case comes back in its display
    // form, and a blank code gives an empty word instead of a fallback.
    const std::pair<const char*, const char*> words[] = {
        {"cash", "Наличные"},
        {" CARD ", "Карта"},
        {"transfer", "Перевод"},
        {"online", "Онлайн"},
        {"client_balance", "Баланс клиента"},
        {"balance", "Баланс клиента"},
        {"bonus", "Бонусы"},
        {"mixed", "Несколько способов"},
        {"наличные", "Наличные"},
        {"карта", "Карта"},
        {"СБП", "СБП"},
        {"  ", ""},
    };
    for (const auto& [code, word] : words) {
        EXPECT_EQ(paymentMethodWord(code), word) << code;
        // Finds what the comparison above cannot: a Latin look-alike, such as "C" for the Cyrillic
        // "С", typed both in the table and in the catalogue.
        EXPECT_FALSE(hasLatinLetter(paymentMethodWord(code))) << code;
    }
}

// The name shown follows the organisation's catalogue for a code or a default
// word; a word no method has is shown as it is.
TEST(PaymentMethodName, ARenamedMethodReadsItsNewNameByCodeAndByWord) {
    // `before` is the name shown under the default catalogue, and `after` the one shown while the
    // rename is in force.
    struct Name {
        const char* text;
        const char* before;
        const char* after;
    };
    // With "transfer" renamed, the code and its default word, in either case and with outer
    // spaces, all lead to the new name. "СБП" stays as it is although the new name contains it,
    // because the whole text has to name a method. The "cash" and "mixed" rows show that a rename
    // does not touch other names.
    const Name names[] = {
        {"transfer", "Перевод", "Перевод СБП"},
        {" Перевод ", "Перевод", "Перевод СБП"},
        {"перевод", "Перевод", "Перевод СБП"},
        {"cash", "Наличные", "Наличные"},
        {"СБП", "СБП", "СБП"},
        {"mixed", "Несколько способов", "Несколько способов"},
    };
    for (const Name& name : names) EXPECT_EQ(paymentMethodName(name.text), name.before) << name.text;
    {
        // The rename lasts until the closing brace of this block. It has to end there, because the
        // loop after the block expects the default names again.
        const testing::ScopedPaymentMethodNames renamed("transfer", "Перевод СБП");
        for (const Name& name : names) EXPECT_EQ(paymentMethodName(name.text), name.after) << name.text;
        // What is stored and classified keeps the default word.
        EXPECT_EQ(paymentMethodWord("transfer"), "Перевод");
    }
    // The same table runs a third time to show that the catalogue was put back; a rename left in
    // force would change the names seen by later tests in the same process.
    for (const Name& name : names) EXPECT_EQ(paymentMethodName(name.text), name.before) << name.text;
}

// The source codes the desk and the server write on cash operations.
TEST(CashSourceTypeWord, EverySourceTheProgramWritesReadsAsAWord) {
    // Only the form of the word is checked here, not its exact wording, so a word can be reworded
    // without touching this list. A new source code has to be added to it by hand.
    for (const char* code : {"rental",
                             "rentals",
                             "rental_payment",
                             "rental_deposit",
                             "rental_refund",
                             "rental_financial_split",
                             "booking_prepayment",
                             "repair",
                             "repair_prepayment",
                             "repair_refund",
                             "repair_issue_payment",
                             "repair_aggregate_payment",
                             "repair_financial_split",
                             "repair_financial_reclassification",
                             "rental_financial_reclassification",
                             "rental_admin_correction",
                             "salary_payout",
                             "salary_payment",
                             "payroll_payout",
                             "payroll_advance",
                             "salary_advance",
                             "employee_advance",
                             "cash_employee_debt",
                             "cash_deposit",
                             "cash_adjustment",
                             "business_operation",
                             "business_operations",
                             "shop_sale",
                             "partner_payout",
                             "operational_deletion",
                             "cash_operations",
                             "cash/operations"}) {
        const std::string word = cashSourceTypeWord(code);
        // Needed beside the letter check, because an empty word has no Latin letters and would
        // pass that one.
        EXPECT_FALSE(word.empty()) << code;
        EXPECT_FALSE(hasLatinLetter(word)) << code << " → " << word;
    }
    // Pins one exact word, and shows that the code is matched without regard to case or outer
    // spaces.
    EXPECT_EQ(cashSourceTypeWord(" Repair_Prepayment "), "Предоплата ремонта");
    // Text typed by a person is not a code and comes back as written, with only the outer spaces
    // removed.
    EXPECT_EQ(cashSourceTypeWord(" Ручная запись "), "Ручная запись");
}

}  // namespace
}  // namespace nurv
