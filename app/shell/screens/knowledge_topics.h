#pragma once
// The topics of the built-in knowledge base: the editions each is offered
// in, the catalogue assembled from the main list and the settings guide, the
// topics of the build's edition that the knowledge base lists and opens, and
// the search filter over them.

#include "core/enums/enums_navigation.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

enum class KnowledgeEdition { karisto, demo, cloud };
using KnowledgeCategory = NurvKnowledgeCategory;

// This module is built for the demo edition (the NURV_Demo host).
inline constexpr KnowledgeEdition kBuildKnowledgeEdition = KnowledgeEdition::demo;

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
    std::vector<std::string> related;  // ids of related topics, in display order
};

// An entry of the settings guide's shorter list.
struct SettingsGuideTopic {
    std::string id;
    std::string title;
    std::string summary;
    std::string body;
    std::vector<std::string> steps;
    std::vector<std::string> keywords;
};

// The 51 topics of the main list and the 11 of the settings guide, in their
// built-in order.
std::vector<KnowledgeTopic> mainKnowledgeTopics();
std::vector<SettingsGuideTopic> settingsGuideTopics();
// The main list, then every settings guide entry whose id the main list does
// not hold, as a topic of every edition without related ids.
std::vector<KnowledgeTopic> assembleKnowledgeTopics(std::vector<KnowledgeTopic> main,
                                                    const std::vector<SettingsGuideTopic>& guide);

// The category's label, such as "Прокат и брони".
std::string_view knowledgeCategoryLabel(NurvKnowledgeCategory category);

// Every topic of the knowledge base in catalogue order (60), built on first
// use from the two built-in lists.
const std::vector<KnowledgeTopic>& allKnowledgeTopics();

// The topics of `all` offered in the edition, in the order of `all`.
std::vector<KnowledgeTopic> knowledgeTopicsForEdition(const std::vector<KnowledgeTopic>& all, KnowledgeEdition edition);
// `knowledgeTopicsForEdition(allKnowledgeTopics(), kBuildKnowledgeEdition)`,
// built by its first reader; every later reader gets the same list.
const std::vector<KnowledgeTopic>& visibleKnowledgeTopics();
// The topic of `topics` with the id, or null.
const KnowledgeTopic* findKnowledgeTopic(const std::vector<KnowledgeTopic>& topics, std::string_view id);

// Trimmed, lower case, "ё" as "е", every run of other characters than a-z,
// а-я and 0-9 as one blank.
std::string normalizeKnowledgeText(std::string_view text);
// The topic's title, summary, body, audience and category label, then the
// items of its four lists, joined with blanks.
std::string knowledgeTopicSearchText(const KnowledgeTopic& topic);
// The topics of `topics` in their order whose category is the given one (any
// without one) and whose search text holds every term of `search`.
std::vector<KnowledgeTopic> filterKnowledgeTopics(std::string_view search,
                                                  std::optional<NurvKnowledgeCategory> category,
                                                  const std::vector<KnowledgeTopic>& topics);

}  // namespace nurv
