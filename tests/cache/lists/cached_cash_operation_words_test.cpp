// The payment text of a cash row: its display text, a method's code shown by
// its word, else the payment method's word.

#include "cache/lists/cached_cash_operation_words.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

TEST(CashOperationPaymentText, ShowsTheDisplayTextAndAMethodCodeByItsWord) {
    struct Case {
        Json payload;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {{{"payment_type_display", "Наличные"}, {"payment_method", "cash"}}, "Наличные"},
        {{{"payment_type_display", "cash"}, {"payment_method", "cash"}}, "Наличные"},
        {{{"payment_type_display", "card"}}, "Карта"},
        {{{"payment_type_display", "СБП"}, {"payment_method", "transfer"}}, "СБП"},
        {{{"payment_type_display", " "}, {"payment_method", "transfer"}}, "Перевод"},
        {{{"payment_method", "bonus"}}, "Бонусы"},
        {{{"payment_method", "barter"}}, "barter"},
        {Json::object(), ""},
    };
    for (const Case& c : cases) {
        CachedEntityRecord row;
        row.entity_type = "cash_operations";
        row.payload = c.payload;
        EXPECT_EQ(cashOperationPaymentText(row), c.shown) << c.payload.dump();
    }
}

}  // namespace
}  // namespace nurv
