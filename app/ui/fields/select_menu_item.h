#pragma once
// The choices of a select menu and what the menu reports when it closes.

#include <QColor>
#include <QString>
#include <QVariant>

namespace nurv {

struct SelectMenuItem {
    QVariant value;
    QString label;  // the row's text
    bool enabled = true;
};

struct SelectMenuResult {
    bool selected = false;
    QVariant value;  // meaningful when selected
};

// The border of the panel; the default side is recoloured in the dark
// scheme (adaptSelectMenuBorder).
struct SelectMenuBorder {
    QColor color = QColor(0xD5, 0xDD, 0xE6);
    double width = 1;
    bool operator==(const SelectMenuBorder&) const = default;
};

struct SelectMenuStyle {
    SelectMenuBorder border;
    double cornerRadius = 10;
    double minimumWidth = 0;
};

}  // namespace nurv
