#pragma once
// Word keys: the normalised form in which category and payment texts are
// compared with word lists, and the mis-decoded forms of Russian words that
// older stored rows still carry.

#include <string>
#include <string_view>
#include <vector>

namespace nurv {

// Trimmed, lower-cased, every inner run of white space replaced by one blank.
std::string normaliseWordKey(std::string_view text);

// True when normaliseWordKey of some word equals the key.
bool matchesAnyWordKey(std::string_view key, const std::vector<std::string>& words);
// True when the key contains normaliseWordKey of some word.
bool containsAnyWordKey(std::string_view key, const std::vector<std::string>& words);

// The UTF-8 bytes of the text read back as Windows-1251 characters (0x98,
// undefined there, as U+0098), repeated `times` times: the damaged forms of
// Cyrillic words that an older system stored.
std::string misdecodeUtf8AsCp1251(std::string_view text, int times = 1);

}  // namespace nurv
