#pragma once
// Small pieces the rental change dialogs share: the scrolling content area,
// a wrapped plain-text line in the theme's colours and an amount in roubles
// to the kopeck.

#include "core/text/money.h"

#include <QString>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace nurv {

// A frameless area that scrolls vertically over the dialog's own
// background; `column` receives the layout of its content.
// With `growsWithContent` the area asks for its content's whole height, so
// the dialog grows to its content up to its own maximum height and only then
// scrolls (a plain scroll area asks for a box of about 24 lines).
QScrollArea* changeDialogScrollArea(const QString& name, QVBoxLayout*& column, bool growsWithContent = false);
QLabel* changeDialogTextLine(const QString& text, const QString& name, bool muted = false, bool bold = false);
// A non-finite amount is shown as 0.
QString changeDialogMoney(Money amount);

}  // namespace nurv
