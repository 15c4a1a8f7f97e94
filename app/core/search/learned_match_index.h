#pragma once
// The learned catalogue matches as the list searches use them: per catalogue
// kind, per target key, the prepared texts of the queries learned for it.
// A process-wide cache rebuilt only when a new list is published.

#include "core/search/catalog_search_learning.h"
#include "core/search/search_query_matcher.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace nurv {

struct LearnedMatchIndex {
    std::map<std::string, std::map<std::string, std::vector<PreparedSearchText>>> targetsByKind;
};

LearnedMatchIndex buildLearnedMatchIndex(const std::vector<LearnedSearchMatch>& matches);

// Built from the list published at the moment of the call.
std::shared_ptr<const LearnedMatchIndex> learnedMatchIndex();

// The targets of the kind with a learned query the matcher matches; empty
// for an empty kind or a matcher without tokens.
std::set<std::string> learnedMatchTargets(const LearnedMatchIndex& index, const SearchQueryMatcher& matcher,
                                          const std::string& kind);

}  // namespace nurv
