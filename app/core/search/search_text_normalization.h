#pragma once
// The word and compact forms of search texts that every list search shares:
// tokens with their synonym concepts, the separator-free compact form, the
// Latin-to-Russian keyboard layout conversion and the identifier test.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

struct SearchToken {
    std::string text;
    std::string conceptName;  // "concept" is a C++ keyword
    // Kept with the token: the matcher compares many tokens per keystroke.
    std::size_t length = 0;  // characters (token characters are all in the BMP)
    bool hasDigit = false;
};

// The ten words that never take part in a match.
const std::vector<std::string>& searchStopWords();

// Trimmed, lower-cased, "ё" folded, every run of characters outside a-z,
// а-я and 0-9 one blank between the words (none at the ends).
std::string searchWordText(std::string_view text);

// The words of searchWordText with their concepts, stop words dropped.
std::vector<SearchToken> tokenizeSearchText(std::string_view text);
// The same tokens of a text searchWordText gave, appended to `tokens`.
void appendWordTextTokens(std::vector<SearchToken>& tokens, std::string_view words);

// Lower-cased, "ё" folded, everything outside 0-9, a-z and а-я deleted.
std::string compactSearchText(std::string_view text);

// The text without one leading identifier word ("id", "тел.", "код", ...)
// and the sign after it.
std::string stripIdentifierPrefix(std::string_view text);

// What the same keys give on the Russian layout; texts without a Latin
// letter come back unchanged.
std::string convertKeyboardLayout(std::string_view text);

// The concept of the first synonym stem the word starts with, else the word.
std::string searchTokenConcept(std::string_view word);

// Digits only, or Latin letters with digits and no Russian letter, once the
// identifier prefix is gone.
bool isIdentifierLikeQuery(std::string_view query);

}  // namespace nurv
