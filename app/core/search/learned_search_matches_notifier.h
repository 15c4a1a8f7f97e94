#pragma once
// The one published list of learned catalogue matches that the list search
// indexes read: a new unmodifiable list each time the learning store merges.

#include "core/base/value_notifier.h"
#include "core/search/catalog_search_learning.h"

namespace nurv {

// Process-wide; starts with an empty list.
ValueNotifier<LearnedSearchMatchList>& learnedSearchMatchesNotifier();

}  // namespace nurv
