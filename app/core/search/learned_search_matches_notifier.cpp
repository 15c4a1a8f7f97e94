#include "core/search/learned_search_matches_notifier.h"

#include <memory>
#include <vector>

namespace nurv {

ValueNotifier<LearnedSearchMatchList>& learnedSearchMatchesNotifier() {
    static ValueNotifier<LearnedSearchMatchList> notifier(std::make_shared<const std::vector<LearnedSearchMatch>>());
    return notifier;
}

}  // namespace nurv
