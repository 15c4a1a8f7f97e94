#pragma once
// Word tests of the rental rules: kinds, statuses and methods are compared
// trimmed and lower-cased against short word lists.

#include <initializer_list>
#include <string>
#include <string_view>

namespace nurv {

// The text trimmed and lower-cased (Cyrillic included).
std::string lowerTrim(std::string_view text);
// True when the text equals one of the words exactly.
bool isWordOf(std::string_view text, std::initializer_list<std::string_view> words);
// True when the text contains one of the words.
bool containsWordOf(std::string_view text, std::initializer_list<std::string_view> words);

}  // namespace nurv
