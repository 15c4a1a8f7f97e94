#pragma once
// The pieces the stock dialogs are built of: a label, a one-line input and
// a text input of a few lines, in the application's colours; and where a
// refusal stands.

#include <QColor>
#include <QString>

#include <functional>
#include <optional>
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
// The dialog state's refusal and whether it is the quantity's.
struct StockDialogRefusal {
    std::string* text = nullptr;
    bool* quantityRefused = nullptr;
};
// While the quantity's refusal stands, each edit of the field (made after
// the state took the typed text) asks `again` and shows its answer: the
// refusal follows what is typed and goes once the field is corrected.
void followStockQuantityRefusal(QLineEdit* field, QLabel* underQuantity, QLabel* formLine, StockDialogRefusal refusal,
                                std::function<std::optional<std::string>()> again);

}  // namespace nurv
