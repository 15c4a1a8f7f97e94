#pragma once
// The topics of the built-in knowledge base: the editions each is offered
// in, the topics of the demo edition that the knowledge base lists and
// opens, and the search filter over them.

#include "core/enums/enums_navigation.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

enum class KnowledgeEdition { karisto, demo, cloud };

// One step-by-step instruction.
struct KnowledgeTopic {
    std::string id;  // such as "layout_editor"
    std::string title;
    std::string summary;
    std::string body;
    std::string audience;
    NurvKnowledgeCategory category = NurvKnowledgeCategory::gettingStarted;
    std::set<KnowledgeEdition> editions;
    std::vector<std::string> steps;
    std::vector<std::string> keywords;
    std::vector<std::string> prerequisites;
    std::vector<std::string> importantNotes;
};

// The category's label, such as "Прокат и брони".
std::string_view knowledgeCategoryLabel(NurvKnowledgeCategory category);

// Every topic of the knowledge base in catalogue order, built on first use.
const std::vector<KnowledgeTopic>& allKnowledgeTopics();

// The topics of `all` offered in the edition, in the order of `all`.
std::vector<KnowledgeTopic> knowledgeTopicsForEdition(const std::vector<KnowledgeTopic>& all, KnowledgeEdition edition);
// `knowledgeTopicsForEdition(allKnowledgeTopics(), demo)`, built by its first
// reader; every later reader gets the same list.
const std::vector<KnowledgeTopic>& demoEditionTopics();

// Trimmed, lower case, "ё" as "е", every run of other characters than a-z,
// а-я and 0-9 as one blank.
std::string normalizeKnowledgeSearchText(std::string_view text);
// The topic's title, summary, body, audience and category label, then the
// items of its four lists, joined with blanks.
std::string knowledgeTopicSearchText(const KnowledgeTopic& topic);
// The topics of `topics` in their order whose category is the given one (any
// without one) and whose search text holds every term of `search`.
std::vector<KnowledgeTopic> filterKnowledgeTopics(std::string_view search,
                                                  std::optional<NurvKnowledgeCategory> category,
                                                  const std::vector<KnowledgeTopic>& topics);

}  // namespace nurv
