#include "core/search/search_query_matcher.h"

#include "core/base/text.h"
#include "core/search/search_match_score.h"
#include "core/text/russian_phone.h"

#include <QString>

#include <algorithm>

namespace nurv {
namespace {

bool sameTexts(const std::vector<SearchToken>& a, const std::vector<SearchToken>& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) { return x.text == y.text; });
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::u16string utf16Units(std::string_view text) {
    const QString value = toQString(text);
    return std::u16string(reinterpret_cast<const char16_t*>(value.utf16()), static_cast<std::size_t>(value.size()));
}

}  // namespace

bool SearchQueryMatcher::hasTokens() const {
    return std::any_of(variants.begin(), variants.end(), [](const auto& list) { return !list.empty(); });
}

SearchQueryMatcher buildSearchQueryMatcher(std::string_view query) {
    SearchQueryMatcher matcher;
    matcher.compactQuery = compactSearchText(stripIdentifierPrefix(query));
    matcher.isIdentifierLike = isIdentifierLikeQuery(query);
    const std::vector<std::string> phoneForms = typedPhoneDigitForms(stripIdentifierPrefix(query));
    if (phoneForms.size() > 1) matcher.countryCodeQuery = phoneForms.back();
    const std::string converted = convertKeyboardLayout(query);
    if (converted != query) {
        std::vector<SearchToken> convertedTokens = tokenizeSearchText(converted);
        if (!convertedTokens.empty()) matcher.layoutVariants.push_back(std::move(convertedTokens));
    }
    matcher.variants.push_back(tokenizeSearchText(query));
    for (const auto& list : matcher.layoutVariants) {
        if (!sameTexts(list, matcher.variants.front())) matcher.variants.push_back(list);
    }
    return matcher;
}

PreparedSearchText prepareSearchText(const std::vector<std::optional<std::string>>& fields) {
    // One reading per field: the blank between joined fields always ends a
    // word, so the tokens of the fields joined are those of each field in
    // turn, and a field's compact form is its word text without blanks.
    PreparedSearchText prepared;
    for (const auto& field : fields) {
        if (!field) continue;
        std::string words = searchWordText(*field);
        appendWordTextTokens(prepared.tokens, words);
        words.erase(std::remove(words.begin(), words.end(), ' '), words.end());
        if (!words.empty()) prepared.compactFields.push_back(std::move(words));
    }
    return prepared;
}

int boundedEditDistance(std::string_view s, std::string_view t, int k) {
    if (s == t) return 0;
    const std::u16string a = utf16Units(s);
    const std::u16string b = utf16Units(t);
    std::vector<int> previous(b.size() + 1);
    std::vector<int> current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = static_cast<int>(i);
        int rowMinimum = current[0];
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const int substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
            rowMinimum = std::min(rowMinimum, current[j]);
        }
        if (rowMinimum > k) return k + 1;
        std::swap(previous, current);
    }
    return previous[b.size()];
}

int tokenSimilarity(const SearchToken& query, const SearchToken& row) {
    if (query.text == row.text) return 100;
    if (query.conceptName == row.conceptName) return 90;
    if (query.hasDigit || row.hasDigit) return 0;
    const std::size_t queryLength = query.length;
    const std::size_t rowLength = row.length;
    if (queryLength >= 3) {
        if (startsWith(row.text, query.text)) return 70;
        if (startsWith(query.text, row.text)) return 60;
    }
    if (queryLength >= 5 && rowLength >= 5) {
        const std::size_t longer = std::max(queryLength, rowLength);
        const int allowed = longer <= 8 ? 1 : 2;
        const std::size_t difference = longer - std::min(queryLength, rowLength);
        if (difference > static_cast<std::size_t>(allowed)) return 0;
        return boundedEditDistance(query.text, row.text, allowed) <= allowed ? 40 : 0;
    }
    return 0;
}

std::optional<int> scoreSearchMatch(const SearchQueryMatcher& matcher, const PreparedSearchText& row) {
    return search_detail::scoreRowWords(matcher, search_detail::queryFacts(matcher), row, row.tokens.size(),
                                        [&](std::size_t list, std::size_t q) {
                                            const SearchToken& query = search_detail::queryWordList(matcher, list)[q];
                                            int best = 0;
                                            for (const SearchToken& word : row.tokens) {
                                                best = std::max(best, tokenSimilarity(query, word));
                                                if (best == 100) break;
                                            }
                                            return best;
                                        });
}

bool matchesSearchQuery(std::string_view query, const std::vector<std::optional<std::string>>& fields) {
    if (isBlank(query)) return true;
    return scoreSearchMatch(buildSearchQueryMatcher(query), prepareSearchText(fields)).has_value();
}

}  // namespace nurv
