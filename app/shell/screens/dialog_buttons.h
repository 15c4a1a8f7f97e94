#pragma once
// The buttons and message label of the shell's small dialogs, styled from
// the active colour set.

#include <QLabel>
#include <QPushButton>
#include <QString>

namespace nurv {

// A filled button in the palette's danger colour.
QPushButton* makeFilledDangerButton(const QString& text, const QString& objectName);
// The dialog's message text, wrapped, in the set's text colour.
QLabel* makeDialogMessage(const QString& text, const QString& objectName);

}  // namespace nurv
