#include "cache/records/cash_row_tests.h"

#include "core/base/text.h"
#include "core/words/cash_category_words.h"
#include "core/words/word_key.h"

namespace nurv {

namespace {

std::string recordText(const std::string& category, const std::string& comment) {
    return normaliseWordKey(category + " " + comment);
}

}  // namespace

bool isEncashmentOperation(const CashOperationRecord& expense) { return isEncashmentText(expense.category); }

bool isRentalDepositExpense(const CashOperationRecord& expense) {
    static const std::vector<std::string> words = {"rental deposit", "денежный залог", "возврат залога"};
    return containsAnyWordKey(recordText(expense.category, expense.comment), words);
}

bool isOrdinaryExpense(const CashOperationRecord& expense) {
    return !isEncashmentOperation(expense) && !isRentalDepositExpense(expense);
}

bool isDepositOperation(const CashIncomeRecord& income) {
    const std::string type = toLowerText(trimText(income.entity_type.value_or("")));
    if (type == "cash_deposit" || type == "rental_deposit") return true;
    return isDepositText(income.category + " " + income.comment);
}

}  // namespace nurv
