#include "sync/journal/local_change_texts.h"

#include "core/base/text.h"
#include "core/text/flexible_date.h"
#include "sync/journal/local_change_reason.h"

namespace nurv {

namespace {

// The labels and texts every view of an entry uses.
struct EntryTexts {
    std::string action;
    std::string section;
    std::string state;
    std::string time;
    std::string rejection;
};

EntryTexts entryTexts(const LocalChangeEntry& entry) {
    return EntryTexts{localChangeActionLabel(entry.actionKey), localChangeSectionLabel(entry.sectionKey),
                      localChangeStateLabel(entry.status, entry.source), formatShortLocalDateTime(entry.time),
                      localChangeRejectionText(entry)};
}

}  // namespace

LocalChangeRowTexts localChangeRowTexts(const LocalChangeEntry& entry) {
    EntryTexts texts = entryTexts(entry);
    LocalChangeRowTexts row;
    row.icon = localChangeIcon(entry.status);
    row.actionLabel = std::move(texts.action);
    row.sectionLabel = std::move(texts.section);
    row.summary = entry.summary;
    row.secondLine = texts.rejection.empty() ? entry.dataText : "Не принято: " + texts.rejection;
    std::vector<std::string> tooltip;
    if (!entry.summary.empty()) tooltip.push_back(entry.summary);
    if (!entry.dataText.empty()) tooltip.push_back(entry.dataText);
    if (!texts.rejection.empty()) tooltip.push_back("Почему не принято: " + texts.rejection);
    row.tooltip = joinTexts(tooltip, "\n");
    row.stateLabel = std::move(texts.state);
    row.timeText = std::move(texts.time);
    return row;
}

std::vector<DetailLine> localChangeDetailLines(const LocalChangeEntry& entry) {
    const EntryTexts texts = entryTexts(entry);
    std::vector<DetailLine> lines;
    lines.push_back({"Действие", texts.action + " · " + texts.section});
    lines.push_back({"Что изменилось", entry.summary});
    if (!entry.dataText.empty()) lines.push_back({"Данные", entry.dataText});
    if (!texts.rejection.empty()) lines.push_back({"Почему не принято", texts.rejection, true});
    lines.push_back({"Состояние", texts.state});
    lines.push_back({"Время", texts.time});
    return lines;
}

std::string localChangeCopyText(const LocalChangeEntry& entry) {
    const EntryTexts texts = entryTexts(entry);
    std::vector<std::string> lines;
    lines.push_back(texts.action + " · " + texts.section);
    if (!entry.summary.empty()) lines.push_back(entry.summary);
    if (!entry.dataText.empty()) lines.push_back(entry.dataText);
    if (!texts.rejection.empty()) lines.push_back("Причина: " + texts.rejection);
    lines.push_back("Состояние: " + texts.state);
    lines.push_back("Время: " + texts.time);
    return joinTexts(lines, "\n");
}

}  // namespace nurv
