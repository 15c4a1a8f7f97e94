/*
 * Assembles the knowledge base's catalogue and searches it. Two built-in lists are merged into
 * allKnowledgeTopics and narrowed to the build's edition in visibleKnowledgeTopics; both results
 * sit in function-local statics, so references to them stay good until the program ends. A search
 * puts the typed text and each topic's joined text through the same normalisation and then looks
 * for every typed word as a plain substring. The matches are returned as copies, independent of
 * the list they came from.
 */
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
    // Reached only by a value outside the enumerators. Leaving out a default branch lets the
    // compiler warn when a new category has no label.
    return {};
}

std::vector<KnowledgeTopic> assembleKnowledgeTopics(std::vector<KnowledgeTopic> main,
                                                    const std::vector<SettingsGuideTopic>& guide) {
    std::vector<KnowledgeTopic> topics = std::move(main);
    // Fixes the end of the main list before anything is appended. Ids are compared with that part
    // alone, so a guide entry gives way to a main topic of the same id but is not compared with
    // other guide entries.
    const std::size_t mainCount = topics.size();
    for (const SettingsGuideTopic& entry : guide) {
        // Worked out anew on each turn, because push_back may move the vector's storage and
        // invalidate earlier iterators.
        const auto end = topics.begin() + static_cast<std::ptrdiff_t>(mainCount);
        if (std::any_of(topics.begin(), end, [&entry](const KnowledgeTopic& t) { return t.id == entry.id; })) continue;
        KnowledgeTopic topic;
        topic.id = entry.id;
        topic.title = entry.title;
        topic.summary = entry.summary;
        topic.body = entry.body;
        topic.steps = entry.steps;
        topic.keywords = entry.keywords;
        topic.editions = {KnowledgeEdition::karisto, KnowledgeEdition::demo, KnowledgeEdition::cloud};
        const bool diagnostics = entry.id == "technical_diagnostics";
        topic.category = diagnostics ? KnowledgeCategory::administration : KnowledgeCategory::settingsAndSync;
        if (entry.id == "layout_editor" || entry.id == "registered_actions")
            topic.audience = "Все сотрудники; общий вид для всех — суперадминистратор";
        else if (diagnostics)
            topic.audience = "Администратор или суперадминистратор";
        else
            topic.audience = "Суперадминистратор";
        topics.push_back(std::move(topic));
    }
    return topics;
}

const std::vector<KnowledgeTopic>& allKnowledgeTopics() {
    // A local static is initialised once, on the first call, even when several threads arrive
    // together.
    static const std::vector<KnowledgeTopic> topics =
        assembleKnowledgeTopics(mainKnowledgeTopics(), settingsGuideTopics());
    return topics;
}

std::vector<KnowledgeTopic> knowledgeTopicsForEdition(const std::vector<KnowledgeTopic>& all,
                                                      KnowledgeEdition edition) {
    std::vector<KnowledgeTopic> offered;
    std::copy_if(all.begin(), all.end(), std::back_inserter(offered),
                 [edition](const KnowledgeTopic& topic) { return topic.editions.contains(edition); });
    return offered;
}

const std::vector<KnowledgeTopic>& visibleKnowledgeTopics() {
    static const std::vector<KnowledgeTopic> topics =
        knowledgeTopicsForEdition(allKnowledgeTopics(), kBuildKnowledgeEdition);
    return topics;
}

// The pointer leads into the caller's vector and is good only until that vector changes or goes
// away. If an id occurs twice, the first topic wins.
const KnowledgeTopic* findKnowledgeTopic(const std::vector<KnowledgeTopic>& topics, std::string_view id) {
    const auto found =
        std::find_if(topics.begin(), topics.end(), [id](const KnowledgeTopic& topic) { return topic.id == id; });
    return found == topics.end() ? nullptr : &*found;
}

std::string normalizeKnowledgeText(std::string_view text) {
    // Lower case and the folding of "ё" have to come before the loop: capitals and "ё" lie outside
    // the ranges tested there and would be taken for gaps, splitting words.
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
        // A gap is only remembered and written before the next kept character, so none is left at
        // the start or the end. "Касса №5!" becomes "касса 5": the blank and "№" make one gap, and
        // the one after 5 is never written.
        if (gap && !out.isEmpty()) out.append(QLatin1Char(' '));
        gap = false;
        out.append(c);
    }
    return out.toStdString();
}

std::string knowledgeTopicSearchText(const KnowledgeTopic& topic) {
    std::vector<std::string> parts{topic.title, topic.summary, topic.body, topic.audience,
                                   std::string(knowledgeCategoryLabel(topic.category))};
    // The topic's id and its related ids stay out of the text, so a search cannot match them.
    for (const auto* list : {&topic.prerequisites, &topic.steps, &topic.importantNotes, &topic.keywords})
        parts.insert(parts.end(), list->begin(), list->end());
    return joinTexts(parts, " ");
}

std::vector<KnowledgeTopic> filterKnowledgeTopics(std::string_view search,
                                                  std::optional<NurvKnowledgeCategory> category,
                                                  const std::vector<KnowledgeTopic>& topics) {
    // A search of punctuation alone, such as "?!", normalises to nothing and filters by category
    // only, like an empty one.
    const std::vector<std::string> terms = splitAtWhiteSpace(normalizeKnowledgeText(search));
    std::vector<KnowledgeTopic> found;
    for (const KnowledgeTopic& topic : topics) {
        if (category && topic.category != *category) continue;
        if (!terms.empty()) {
            const std::string text = normalizeKnowledgeText(knowledgeTopicSearchText(topic));
            // Words may match in any order, in different fields and inside longer words: "рем
            // касс" finds a topic with "ремонт" in its title and "касса" in a step.
            const bool all = std::all_of(terms.begin(), terms.end(),
                                         [&text](const std::string& term) { return text.find(term) != text.npos; });
            if (!all) continue;
        }
        found.push_back(topic);
    }
    return found;
}

}  // namespace nurv
