#include "shell/screens/knowledge_topics.h"

#include "core/base/text.h"

#include <QString>

#include <algorithm>

namespace nurv {

std::string_view knowledgeCategoryLabel(NurvKnowledgeCategory category) {
    switch (category) {
        case NurvKnowledgeCategory::gettingStarted:
            return "Начало работы";
        case NurvKnowledgeCategory::clients:
            return "Клиенты";
        case NurvKnowledgeCategory::rental:
            return "Прокат и брони";
        case NurvKnowledgeCategory::repairs:
            return "Ремонты";
        case NurvKnowledgeCategory::stockAndCatalogs:
            return "Склад, услуги и списки";
        case NurvKnowledgeCategory::salesAndCash:
            return "Магазин и касса";
        case NurvKnowledgeCategory::team:
            return "Сотрудники и точки";
        case NurvKnowledgeCategory::reports:
            return "Отчёты и аналитика";
        case NurvKnowledgeCategory::administration:
            return "Администрирование";
        case NurvKnowledgeCategory::settingsAndSync:
            return "Настройки и работа без связи";
    }
    return {};
}

const std::vector<KnowledgeTopic>& allKnowledgeTopics() {
    // The articles are added to this list together with their texts.
    static const std::vector<KnowledgeTopic> topics;
    return topics;
}

std::vector<KnowledgeTopic> knowledgeTopicsForEdition(const std::vector<KnowledgeTopic>& all,
                                                      KnowledgeEdition edition) {
    std::vector<KnowledgeTopic> offered;
    std::copy_if(all.begin(), all.end(), std::back_inserter(offered),
                 [edition](const KnowledgeTopic& topic) { return topic.editions.contains(edition); });
    return offered;
}

const std::vector<KnowledgeTopic>& demoEditionTopics() {
    static const std::vector<KnowledgeTopic> topics =
        knowledgeTopicsForEdition(allKnowledgeTopics(), KnowledgeEdition::demo);
    return topics;
}

std::string normalizeKnowledgeSearchText(std::string_view text) {
    const QString lower = QString::fromStdString(foldYo(toLowerText(trimText(text))));
    QString out;
    bool gap = false;
    for (const QChar c : lower) {
        const char16_t u = c.unicode();
        const bool kept = (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || (u >= u'а' && u <= u'я');
        if (!kept) {
            gap = true;
            continue;
        }
        if (gap && !out.isEmpty()) out.append(QLatin1Char(' '));
        gap = false;
        out.append(c);
    }
    return out.toStdString();
}

std::string knowledgeTopicSearchText(const KnowledgeTopic& topic) {
    std::vector<std::string> parts{topic.title, topic.summary, topic.body, topic.audience,
                                   std::string(knowledgeCategoryLabel(topic.category))};
    for (const auto* list : {&topic.steps, &topic.keywords, &topic.prerequisites, &topic.importantNotes})
        parts.insert(parts.end(), list->begin(), list->end());
    return joinTexts(parts, " ");
}

std::vector<KnowledgeTopic> filterKnowledgeTopics(std::string_view search,
                                                  std::optional<NurvKnowledgeCategory> category,
                                                  const std::vector<KnowledgeTopic>& topics) {
    const std::vector<std::string> terms = splitAtWhiteSpace(normalizeKnowledgeSearchText(search));
    std::vector<KnowledgeTopic> found;
    for (const KnowledgeTopic& topic : topics) {
        if (category && topic.category != *category) continue;
        if (!terms.empty()) {
            const std::string text = normalizeKnowledgeSearchText(knowledgeTopicSearchText(topic));
            const bool all = std::all_of(terms.begin(), terms.end(),
                                         [&text](const std::string& term) { return text.find(term) != text.npos; });
            if (!all) continue;
        }
        found.push_back(topic);
    }
    return found;
}

}  // namespace nurv
