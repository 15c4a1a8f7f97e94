#pragma once
// The pieces the stock dialogs are built of: a label, a one-line input and
// a text input of a few lines, in the application's colours.

#include <QColor>
#include <QString>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace nurv {

QLabel* stockDialogLabel(const QString& text, const QColor& color, int pixels, bool bold, QWidget* parent);
QLineEdit* stockDialogLine(const QString& key, const QString& hint, QWidget* parent);
// Between one and `lines` lines high.
QPlainTextEdit* stockDialogText(const QString& key, int lines, QWidget* parent);

}  // namespace nurv
