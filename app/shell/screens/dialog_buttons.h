#pragma once
// The buttons and message label of the shell's small dialogs, styled from
// the active colour set.

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QString>

#include <memory>

namespace nurv {

// A filled button in the palette's danger colour.
QPushButton* makeFilledDangerButton(const QString& text, const QString& objectName);
// A quiet outlined button in the primary colour (a dialog's "Закрыть").
QPushButton* makeOutlinedDialogButton(const QString& text, const QString& objectName);
// A plain shell dialog in the application's theme: the page background and
// the set's text colour for its labels.
std::unique_ptr<QDialog> makePlainDialog(const QString& objectName, const QString& title, QWidget* parent);
// The dialog's message text, wrapped, in the set's text colour.
QLabel* makeDialogMessage(const QString& text, const QString& objectName);

}  // namespace nurv
