#pragma once
// One entry of a row's context menu; entries with nested actions open a
// submenu.

#include <QIcon>
#include <QString>

#include <vector>

namespace nurv {

struct RowContextAction {
    QString id;     // returned when chosen ("details", "copy")
    QString label;  // "Открыть детали"
    QString hint;   // hover hint; trimmed, none when empty
    QIcon icon;
    bool enabled = true;
    bool destructive = false;
    bool dividerBefore = false;
    bool emphasised = false;
    std::vector<RowContextAction> nested;
};

// A value with its shown label, as the filter dropdowns offer them.
struct ChoiceOption {
    QString value;
    QString label;
};

}  // namespace nurv
