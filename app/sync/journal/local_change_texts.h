#pragma once
// What the local change list shows of one entry: the texts of its row, the
// lines of its details dialog and the text its copy action puts on the
// clipboard. The views draw these; nothing here draws.

#include "sync/journal/local_change_entry.h"
#include "sync/journal/local_change_labels.h"

#include <string>
#include <string_view>
#include <vector>

namespace nurv {

// The row's context actions and the details dialog.
inline constexpr std::string_view kLocalChangeDetailsActionId = "details";
inline constexpr std::string_view kLocalChangeDetailsActionLabel = "Открыть детали";
inline constexpr std::string_view kLocalChangeCopyActionId = "copy";
inline constexpr std::string_view kLocalChangeCopyActionLabel = "Копировать";
inline constexpr std::string_view kLocalChangeDetailsTitle = "Подробности операции";
inline constexpr std::string_view kLocalChangeDetailsCloseLabel = "Закрыть";
// Shown for 4 s after a copy while the list is still on screen.
inline constexpr std::string_view kLocalChangeCopiedNotice = "Строка истории скопирована";
// The tooltip of a row's details column appears after this many ms.
inline constexpr int kLocalChangeTooltipDelayMs = 300;

struct LocalChangeRowTexts {
    LocalChangeIcon icon = LocalChangeIcon::inProgress;
    // First column: the action label above the section label.
    std::string actionLabel;
    std::string sectionLabel;
    // Second column: the summary above "Не принято: " + the rejection text,
    // or the data text when there is no rejection; the tooltip holds the
    // non-empty ones of summary, data text and "Почему не принято: " + the
    // rejection text, one per line.
    std::string summary;
    std::string secondLine;
    std::string tooltip;
    // Third column: the state label above the short local time.
    std::string stateLabel;
    std::string timeText;
};

// One line of the details dialog; `emphasized` marks the rejection reason.
struct DetailLine {
    std::string label;
    std::string value;
    bool emphasized = false;
};

LocalChangeRowTexts localChangeRowTexts(const LocalChangeEntry& entry);

// "Действие", "Что изменилось", "Данные" (when not empty), "Почему не
// принято" (when not empty, emphasised), "Состояние", "Время".
std::vector<DetailLine> localChangeDetailLines(const LocalChangeEntry& entry);

// The copy text: action · section, the summary and the data text when not
// empty, "Причина: " + the rejection text when not empty, "Состояние: " and
// "Время: ", one per line.
std::string localChangeCopyText(const LocalChangeEntry& entry);

}  // namespace nurv
