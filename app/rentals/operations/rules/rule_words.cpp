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

std::string digitsOnly(std::string_view text) {
    std::string digits;
    for (char c : text) {
        if (c >= '0' && c <= '9') digits += c;
    }
    return digits;
}

}  // namespace nurv
