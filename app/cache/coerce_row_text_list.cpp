/*
 * Collects the trimmed texts of a JSON array without removing repetitions, so [" a ", "", "a"]
 * gives "a" twice.
 */
#include "cache/coerce_row_text_list.h"

#include "cache/row_text_form.h"
#include "core/text.h"

namespace nurv {

std::vector<std::string> coerceRowTextList(const Json& value) {
    std::vector<std::string> texts;
    if (!value.is_array()) return texts;
    for (const Json& element : value) {
        std::string text = trimText(rowTextForm(element));
        if (!text.empty()) texts.push_back(std::move(text));
    }
    return texts;
}

}  // namespace nurv
