#include "core/search/learned_match_index.h"

#include "core/base/text.h"
#include "core/search/learned_search_matches_notifier.h"

#include <algorithm>

namespace nurv {

LearnedMatchIndex buildLearnedMatchIndex(const std::vector<LearnedSearchMatch>& matches) {
    LearnedMatchIndex index;
    for (const LearnedSearchMatch& match : matches) {
        const std::string kind = normalizedKey(match.catalogType);
        const std::string target = trimText(match.targetKey);
        if (!match.isActive || kind.empty() || target.empty()) continue;
        index.targetsByKind[kind][target].push_back(prepareSearchText({match.query}));
    }
    return index;
}

std::shared_ptr<const LearnedMatchIndex> learnedMatchIndex() {
    static LearnedSearchMatchList builtFrom;
    static std::shared_ptr<const LearnedMatchIndex> cached;
    const LearnedSearchMatchList& current = learnedSearchMatchesNotifier().value();
    if (!cached || builtFrom != current) {
        cached = std::make_shared<const LearnedMatchIndex>(
            buildLearnedMatchIndex(current ? *current : std::vector<LearnedSearchMatch>()));
        builtFrom = current;
    }
    return cached;
}

std::set<std::string> learnedMatchTargets(const LearnedMatchIndex& index, const SearchQueryMatcher& matcher,
                                          const std::string& kind) {
    std::set<std::string> targets;
    if (kind.empty() || !matcher.hasTokens()) return targets;
    const auto found = index.targetsByKind.find(kind);
    if (found == index.targetsByKind.end()) return targets;
    for (const auto& [target, queries] : found->second) {
        const bool matched = std::any_of(queries.begin(), queries.end(), [&](const PreparedSearchText& query) {
            return scoreSearchMatch(matcher, query).has_value();
        });
        if (matched) targets.insert(target);
    }
    return targets;
}

}  // namespace nurv
