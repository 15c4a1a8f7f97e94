/*
 * Builds a list of distinct numbers from a JSON array, searching the numbers kept so far for each
 * element; unparsable texts count as 0, so ["a", "b", 3] gives 0 and 3.
 */
#include "cache/coerce_row_integer_list.h"

#include "cache/coerce_row_integer.h"

#include <algorithm>

namespace nurv {

std::vector<std::int64_t> coerceRowIntegerList(const Json& value) {
    std::vector<std::int64_t> numbers;
    if (!value.is_array()) return numbers;
    for (const Json& element : value) {
        const auto number = coerceRowIntegerOrNullLenient(element);
        if (number && std::find(numbers.begin(), numbers.end(), *number) == numbers.end()) {
            numbers.push_back(*number);
        }
    }
    return numbers;
}

}  // namespace nurv
