#include "cache/records/cash_row_tests.h"

#include "core/base/text.h"
#include "core/words/cash_category_words.h"
#include "core/words/word_key.h"

namespace nurv {

namespace {

std::string recordText(const std::string& category, const std::string& comment) {
    return cashRecordWordKey(category, comment);
}

std::string incomeEntityType(const CashIncomeRecord& income) {
    return toLowerText(trimText(income.entity_type.value_or("")));
}

}  // namespace

bool isAdvanceExpense(const CashOperationRecord& expense) { return isAdvanceCategoryText(expense.category); }

bool isEncashmentOperation(const CashOperationRecord& expense) { return isEncashmentText(expense.category); }

bool isRentalDepositExpense(const CashOperationRecord& expense) {
    static const std::vector<std::string> words = {"rental deposit", "денежный залог", "возврат залога"};
    return containsAnyWordKey(recordText(expense.category, expense.comment), words);
}

bool isOrdinaryExpense(const CashOperationRecord& expense) {
    return !isEncashmentOperation(expense) && !isRentalDepositExpense(expense);
}

bool isDepositOperation(const CashIncomeRecord& income) {
    const std::string type = incomeEntityType(income);
    if (type == "cash_deposit" || type == "rental_deposit") return true;
    return isDepositText(income.category + " " + income.comment);
}

bool isNewBikeSale(const CashIncomeRecord& income) {
    return isNewBikeSaleKey(recordText(income.category, income.comment));
}

bool isUsedBikeSale(const CashIncomeRecord& income) {
    return isUsedBikeSaleKey(recordText(income.category, income.comment));
}

bool isShopBikeSale(const CashIncomeRecord& income) {
    return isShopBikeSaleKey(recordText(income.category, income.comment));
}

bool isPartSale(const CashIncomeRecord& income) { return isPartSaleKey(recordText(income.category, income.comment)); }

bool isRentalOrRepairIncome(const CashIncomeRecord& income) {
    const std::string type = incomeEntityType(income);
    if (type == "rentals" || type == "rental_items" || type == "repairs" || type == "repair_services" ||
        type == "repair_parts") {
        return true;
    }
    const std::string key = recordText(income.category, income.comment);
    if (isPartSaleKey(key)) return false;
    return containsRentalWord(key) || containsRepairWord(key);
}

bool isManualIncome(const CashIncomeRecord& income) {
    return !isRentalOrRepairIncome(income) && !isDepositOperation(income);
}

}  // namespace nurv
