/*
 * Joins the decimal count to russianPlural's form: -1 gives "-1", a blank and `one`.
 */
#include "core/base/russian_count.h"

#include "core/base/text.h"

namespace nurv {

std::string russianCount(long long count, const std::string& one, const std::string& few, const std::string& many) {
    return std::to_string(count) + " " + russianPlural(count, one, few, many);
}

}  // namespace nurv
