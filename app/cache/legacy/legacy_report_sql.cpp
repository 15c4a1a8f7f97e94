/*
 * Builds the conditions of the report queries as text with placeholders, and beside it the values
 * to bind, in the same order. The category filters append to lists the caller is filling, while
 * the payment type filter returns a condition of its own.
 */
#include "cache/legacy/legacy_report_sql.h"

namespace nurv {

namespace {

void addCategoryFilter(std::vector<std::string>& conditions, std::vector<Json>& arguments, const char* op) {
    const auto& words = encashmentCategoryWords();
    // COALESCE makes a NULL category '', which no word equals, so NOT IN keeps the row; NULL NOT
    // IN (...) would yield NULL and drop it.
    conditions.push_back(std::string("TRIM(COALESCE(category, '')) ") + op + " (" + sqlPlaceholders(words.size()) +
                         ")");
    for (const std::string& word : words) arguments.emplace_back(word);
}

}  // namespace

std::string wrapInParentheses(const std::string& condition) { return "(" + condition + ")"; }

SqlCondition paymentTypeOrFilter(const std::vector<std::string>& words) {
    SqlCondition condition;
    if (words.empty()) {
        // An empty list would otherwise give "()", which SQLite cannot parse.
        condition.sql = "(0)";
        return condition;
    }
    std::string terms;
    for (const std::string& word : words) {
        if (!terms.empty()) terms += " OR ";
        terms += "payment_type = ?";
        condition.arguments.emplace_back(word);
    }
    condition.sql = "(" + terms + ")";
    return condition;
}

const std::vector<std::string>& encashmentCategoryWords() {
    static const std::vector<std::string> words = {
        "Инкассация",      "инкассация",      "ИНКАССАЦИЯ", "Encashment", "encashment",
        "Cash withdrawal", "cash withdrawal", "Withdrawal", "withdrawal",
    };
    return words;
}

void addEncashmentCategoryFilter(std::vector<std::string>& conditions, std::vector<Json>& arguments) {
    addCategoryFilter(conditions, arguments, "IN");
}

void addNonEncashmentCategoryFilter(std::vector<std::string>& conditions, std::vector<Json>& arguments) {
    addCategoryFilter(conditions, arguments, "NOT IN");
}

}  // namespace nurv
