#pragma once
// The pieces the stock dialogs are built of: a label, a one-line input and
// a text input of a few lines, in the application's colours; and where a
// refusal stands.

#include <QColor>
#include <QString>

#include <string>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace nurv {

QLabel* stockDialogLabel(const QString& text, const QColor& color, int pixels, bool bold, QWidget* parent);
QLineEdit* stockDialogLine(const QString& key, const QString& hint, QWidget* parent);
// Between one and `lines` lines high.
QPlainTextEdit* stockDialogText(const QString& key, int lines, QWidget* parent);
// The dialog's refusal: the quantity's under the quantity field (its line
// keeps its room, so nothing below moves under the pointer), any other on
// the form's line; both hidden without one.
void showStockDialogRefusal(QLabel* underQuantity, QLabel* formLine, const std::string& refusal, bool quantityRefused);

}  // namespace nurv
