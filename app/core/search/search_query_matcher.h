#pragma once
// The one matcher behind every list search: a query prepared once, row texts
// prepared once, and the score that says whether and how well a row matches.

#include "core/search/search_text_normalization.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

struct SearchQueryMatcher {
    // The query's tokens first, then those of its layout conversion when
    // they differ.
    std::vector<std::vector<SearchToken>> variants;
    // The converted query's tokens alone (at most one list).
    std::vector<std::vector<SearchToken>> layoutVariants;
    std::string compactQuery;
    // A typed phone beginning with the domestic 8 ("8 (999) 123"): its
    // digits with the country code 7 instead, as stored phones hold them;
    // empty otherwise.
    std::string countryCodeQuery;
    bool isIdentifierLike = false;

    bool hasTokens() const;
};

SearchQueryMatcher buildSearchQueryMatcher(std::string_view query);

struct PreparedSearchText {
    std::vector<SearchToken> tokens;
    std::vector<std::string> compactFields;
};

PreparedSearchText prepareSearchText(const std::vector<std::optional<std::string>>& fields);

// Levenshtein distance over UTF-16 code units, k + 1 once it must exceed k.
int boundedEditDistance(std::string_view s, std::string_view t, int k);

// How well a row word answers a query word, 0 to 100.
int tokenSimilarity(const SearchToken& query, const SearchToken& row);

// Absent: no match. Any present score is a match; higher is better.
std::optional<int> scoreSearchMatch(const SearchQueryMatcher& matcher, const PreparedSearchText& row);

// True for a blank query; else whether the fields score.
bool matchesSearchQuery(std::string_view query, const std::vector<std::optional<std::string>>& fields);

}  // namespace nurv
