/*
 * Matching is byte for byte, so callers pass text through lowerTrim first; an empty text equals no
 * non-empty word, while an empty word in a list would make containsWordOf true for any text.
 */
#include "rentals/operations/rules/rule_words.h"

#include "core/base/text.h"

namespace nurv {

std::string lowerTrim(std::string_view text) { return toLowerText(trimText(text)); }

bool isWordOf(std::string_view text, std::initializer_list<std::string_view> words) {
    for (std::string_view word : words) {
        if (text == word) return true;
    }
    return false;
}

bool containsWordOf(std::string_view text, std::initializer_list<std::string_view> words) {
    for (std::string_view word : words) {
        if (text.find(word) != std::string_view::npos) return true;
    }
    return false;
}

}  // namespace nurv
