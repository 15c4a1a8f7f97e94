#pragma once
// Small pieces the rental change dialogs share: the scrolling content area,
// a wrapped plain-text line in the theme's colours and an amount in roubles
// to the kopeck.

#include <QString>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace nurv {

// A frameless area that scrolls vertically over the dialog's own
// background; `column` receives the layout of its content.
QScrollArea* changeDialogScrollArea(const QString& name, QVBoxLayout*& column);
QLabel* changeDialogTextLine(const QString& text, const QString& name, bool muted = false, bool bold = false);
// A non-finite amount is shown as 0.
QString changeDialogMoney(double amount);

}  // namespace nurv
