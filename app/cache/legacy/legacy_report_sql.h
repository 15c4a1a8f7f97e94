#pragma once
// SQL condition builders shared by the legacy report queries. Every word
// reaches SQL as a bound parameter.

#include "cache/store/entity_cache_store.h"
#include "core/base/json.h"

#include <cstddef>
#include <string>
#include <vector>

namespace nurv {

// A condition text with the values of its placeholders, in order.
struct SqlCondition {
    std::string sql;
    std::vector<Json> arguments;
};

// "(" + condition + ")"; the queries wrap each condition before joining them
// with " AND ".
std::string wrapInParentheses(const std::string& condition);

// "(payment_type = ? OR payment_type = ? ...)" with the words as arguments;
// "(0)" (no row) for an empty list.
SqlCondition paymentTypeOrFilter(const std::vector<std::string>& words);

// The encashment category words, in order; compared case-sensitively with
// the trimmed stored category.
const std::vector<std::string>& encashmentCategoryWords();

// Append TRIM(COALESCE(category, '')) IN (?, ...) (NOT IN) to the
// conditions and the encashment words to the arguments.
void addEncashmentCategoryFilter(std::vector<std::string>& conditions, std::vector<Json>& arguments);
void addNonEncashmentCategoryFilter(std::vector<std::string>& conditions, std::vector<Json>& arguments);

}  // namespace nurv
