/*
 * Classifies single cash rows and settles which side of the books their money counts on. Most
 * income tests reduce a row to its lower-cased entity type and its record text, then pass both to
 * the shared private tests, so the public tests agree with one another. Advances and encashments
 * are told by the category alone. The later functions work on amounts: what a rental earned, which
 * expenses its price already holds, and the correction rows that must change lists before incomes
 * and expenses are summed.
 */
#include "cache/records/cash_row_tests.h"

#include "core/base/text.h"
#include "core/text/money_format.h"
#include "core/words/cash_category_words.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace nurv {

namespace {

std::string recordText(const std::string& category, const std::string& comment) {
    return cashRecordWordKey(category, comment);
}

// A row without an entity type yields empty text, which equals none of the type names tested
// below, so its words decide.
std::string incomeEntityType(const CashIncomeRecord& income) {
    return income.entity_type ? toLowerText(trimmedView(*income.entity_type)) : std::string();
}

// By the trimmed, lower-cased entity type and the record text.
bool isDepositIncome(const std::string& type, const std::string& key) {
    // Either sign is enough: a row typed "rentals" whose text holds deposit words is still a
    // deposit. The deposit and rental tests can therefore both accept one row.
    return type == "cash_deposit" || type == "rental_deposit" || isDepositWordKey(key);
}

bool isRentalOrRepairIncome(const std::string& type, const std::string& key) {
    // The type settles the matter before the words are looked at, so a "repair_parts" row is
    // repair money even when its text reads like a part sale.
    if (type == "rentals" || type == "rental_items" || type == "repairs" || type == "repair_services" ||
        type == "repair_parts") {
        return true;
    }
    // A repair word is never a part sale; a rental word counts unless the
    // text is a part sale (a part or shop word without a bike sale). The
    // order keeps the common rental row to the fewest word searches.
    if (containsRepairWord(key)) return true;
    if (!containsRentalWord(key)) return false;
    return !containsPartAndShopWord(key) || isShopBikeSaleKey(key);
}

}  // namespace

bool isAdvanceExpense(const CashOperationRecord& expense) { return isAdvanceCategoryText(expense.category); }

bool isEncashmentOperation(const CashOperationRecord& expense) { return isEncashmentText(expense.category); }

bool isRentalDepositExpense(const CashOperationRecord& expense) {
    const std::string key = recordText(expense.category, expense.comment);
    // One phrase found anywhere in the record text is enough. The entity type is not consulted,
    // unlike in the deposit test for incomes.
    for (std::string_view word : {"rental deposit", "денежный залог", "возврат залога"}) {
        if (key.find(word) != std::string::npos) return true;
    }
    return false;
}

// Advances are not excluded here; a caller that wants them apart must also ask isAdvanceExpense.
bool isOrdinaryExpense(const CashOperationRecord& expense) {
    return !isEncashmentOperation(expense) && !isRentalDepositExpense(expense);
}

bool isDepositOperation(const CashIncomeRecord& income) {
    return isDepositIncome(incomeEntityType(income), recordText(income.category, income.comment));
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
    return isRentalOrRepairIncome(incomeEntityType(income), recordText(income.category, income.comment));
}

bool isManualIncome(const CashIncomeRecord& income) {
    // A client's debt paid with a rental, a repair or a sale is no part of
    // their prices: money of its own row, as the till counts it.
    if (isClientDebtPaymentText(income.category)) return true;
    // The record text is normalised once for both tests: this runs per cash
    // row in every rebuild and report.
    const std::string type = incomeEntityType(income);
    const std::string key = recordText(income.category, income.comment);
    return !isRentalOrRepairIncome(type, key) && !isDepositIncome(type, key);
}

bool isRentalMoneyEntityType(const std::optional<std::string>& type) {
    const std::string kind = toLowerText(trimText(type.value_or("")));
    // The first test is a prefix match: "rental_refund" passes, "rental_deposit" fails on its
    // second half, and "repairs" fails at once. A missing type becomes empty text and fails too.
    return kind.rfind("rental", 0) == 0 && kind.find("deposit") == std::string::npos;
}

bool isRentalOwnMoneyRow(const std::optional<std::string>& entityType, const std::optional<std::string>& entityId) {
    return isRentalMoneyEntityType(entityType) && !trimText(entityId.value_or("")).empty();
}

std::int64_t rentalEarnedKopecks(std::int64_t priceKopecks, std::int64_t refundedKopecks) {
    // The inner max keeps a negative refund from raising the result above the price, the outer one
    // stops at zero. A price of 50000 with 12000 refunded gives 38000; with 60000 refunded it
    // gives 0.
    return std::max<std::int64_t>(0, priceKopecks - std::max<std::int64_t>(0, refundedKopecks));
}

bool isBookingPrepaymentEntityType(const std::string& type) {
    return toLowerText(trimText(type)) == "booking_prepayment";
}

std::vector<CashOperationRecord> moneyGivenBackWithinRentalPrice(
    std::int64_t priceKopecks, const std::vector<CashIncomeRecord>& linkedIncomes,
    const std::vector<CashOperationRecord>& linkedExpenses) {
    Money net;
    for (const CashIncomeRecord& income : linkedIncomes) {
        if (!isDepositOperation(income)) net += income.amount;
    }
    std::vector<CashOperationRecord> givenBack;
    for (const CashOperationRecord& expense : linkedExpenses) {
        // A deposit's return leaves both the net and the result, matching the deposits skipped
        // among the incomes; counting one side alone would shift the net by the deposit.
        if (isRentalDepositExpense(expense)) continue;
        net -= expense.amount;
        givenBack.push_back(expense);
    }
    // The result is all or nothing, with one kopeck of tolerance for rounding. Incomes of 100000
    // and a refund of 20000 net to 80000: at a price of 80000 the refund is returned, at a price
    // of 100000 the gap is 20000 and the list is emptied.
    if (std::llabs(net.kopecks() - priceKopecks) > 1) givenBack.clear();
    return givenBack;
}

bool isCorrectionOfTheOtherSide(const std::optional<std::string>& entityType, bool incomeRow) {
    const std::string type = toLowerText(trimText(entityType.value_or("")));
    // The prefix looked for is the opposite of the row's own side: an income row typed
    // "cash_correction_expense_…" gives true, an expense row of the same type gives false. A moved
    // row therefore no longer matches, and running the move twice changes nothing more.
    return type.starts_with(incomeRow ? "cash_correction_expense_" : "cash_correction_income_");
}

void putCorrectionRowsOnTheirSide(std::vector<CashIncomeRecord>& incomes, std::vector<CashOperationRecord>& expenses) {
    std::vector<CashOperationRecord> lessExpense;
    std::vector<CashIncomeRecord> lessIncome;
    // The predicate also builds the moved row. That works because erase_if calls it once for each
    // element, so no row is added twice.
    std::erase_if(incomes, [&](const CashIncomeRecord& income) {
        if (!isCorrectionOfTheOtherSide(income.entity_type, true)) return false;
        // The two blocks mirror each other field by field. A field added to both record types must
        // be copied in both, or it is lost when a row changes sides.
        CashOperationRecord row;
        row.id = income.id;
        row.date = income.date;
        row.category = income.category;
        // Negation makes the moved row lower the sum: expenses of 2000 and an income row of 500
        // that reverses one of them end as expenses of 1500, with the 500 gone from the incomes.
        row.amount = -income.amount;
        row.comment = income.comment;
        row.payment_type = income.payment_type;
        row.point_name = income.point_name;
        row.employee_id = income.employee_id;
        row.actor_name = income.actor_name;
        row.local_expense_id = income.local_income_id;
        row.entity_type = income.entity_type;
        row.entity_id = income.entity_id;
        row.local_state = income.local_state;
        row.occurred_at = income.occurred_at;
        row.modified_by_name = income.modified_by_name;
        row.correction_note = income.correction_note;
        lessExpense.push_back(std::move(row));
        return true;
    });
    std::erase_if(expenses, [&](const CashOperationRecord& expense) {
        if (!isCorrectionOfTheOtherSide(expense.entity_type, false)) return false;
        CashIncomeRecord row;
        row.id = expense.id;
        row.date = expense.date;
        row.category = expense.category;
        row.amount = -expense.amount;
        row.payment_type = expense.payment_type;
        row.point_name = expense.point_name;
        row.employee_id = expense.employee_id;
        row.comment = expense.comment;
        row.actor_name = expense.actor_name;
        row.local_income_id = expense.local_expense_id;
        row.entity_type = expense.entity_type;
        row.entity_id = expense.entity_id;
        row.local_state = expense.local_state;
        row.occurred_at = expense.occurred_at;
        row.modified_by_name = expense.modified_by_name;
        row.correction_note = expense.correction_note;
        lessIncome.push_back(std::move(row));
        return true;
    });
    // Moved rows go to the end of the other list, while the rows that stay keep their order. A
    // caller that needs the lists by date must sort them afterwards.
    std::move(lessExpense.begin(), lessExpense.end(), std::back_inserter(expenses));
    std::move(lessIncome.begin(), lessIncome.end(), std::back_inserter(incomes));
}

}  // namespace nurv
