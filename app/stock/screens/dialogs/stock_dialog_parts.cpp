/*
 * Builds the labels and inputs of the stock dialogs in the current theme's colours and places a
 * dialog's refusal text. fieldStyle gives both kinds of input one look, with the colours read at
 * the moment a widget is made. showStockDialogRefusal picks one of two places for the text, and
 * followStockQuantityRefusal calls it again on edits, working through pointers to the dialog's own
 * state.
 */
#include "stock/screens/dialogs/stock_dialog_parts.h"

#include "ui/forms/field_refusal_line.h"
#include "ui/theme/app_colors.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace nurv {

namespace {

QString fieldStyle(const char* widgetClass) {
    const AppColors& colors = currentAppColors();
    return QStringLiteral(
               "%1 { background: %2; color: %3; border: 1px solid %4; border-radius: 10px; padding: 0 12px; }")
        .arg(QLatin1String(widgetClass), colors.fieldFill.name(), colors.text.name(), colors.borderStrong.name());
}

}  // namespace

QLabel* stockDialogLabel(const QString& text, const QColor& color, int pixels, bool bold, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: %2px; font-weight: %3; }")
                             .arg(color.name())
                             .arg(pixels)
                             .arg(bold ? 600 : 400));
    return label;
}

QLineEdit* stockDialogLine(const QString& key, const QString& hint, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(key);
    field->setPlaceholderText(hint);
    field->setMinimumHeight(40);
    field->setStyleSheet(fieldStyle("QLineEdit"));
    return field;
}

QPlainTextEdit* stockDialogText(const QString& key, int lines, QWidget* parent) {
    auto* field = new QPlainTextEdit(parent);
    field->setObjectName(key);
    field->setStyleSheet(fieldStyle("QPlainTextEdit"));
    field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int line = field->fontMetrics().lineSpacing();
    field->setMinimumHeight(line + 20);
    // With a line spacing of 16 and `lines` of 4 the field may be 36 to 84 pixels high; the 20 is
    // added to both bounds.
    field->setMaximumHeight(lines * line + 20);
    return field;
}

void showStockDialogRefusal(QLabel* underQuantity, QLabel* formLine, const std::string& refusal, bool quantityRefused) {
    // An empty refusal counts as none even when quantityRefused is set, so both places are
    // cleared.
    const bool underField = quantityRefused && !refusal.empty();
    showFieldRefusal(underQuantity, underField ? std::optional<std::string>(refusal) : std::nullopt);
    formLine->setText(underField ? QString() : QString::fromStdString(refusal));
    formLine->setVisible(!underField && !refusal.empty());
}

void followStockQuantityRefusal(QLineEdit* field, QLabel* underQuantity, QLabel* formLine, StockDialogRefusal refusal,
                                std::function<std::optional<std::string>()> again) {
    // The lambda copies the two pointers in `refusal`, so the string and the flag behind them must
    // live as long as the connection, which ends with `field` or `underQuantity`.
    QObject::connect(field, &QLineEdit::textChanged, underQuantity, [=] {
        if (!*refusal.quantityRefused) return;
        const std::optional<std::string> answer = again();
        *refusal.text = answer.value_or(std::string());
        *refusal.quantityRefused = answer.has_value();
        showStockDialogRefusal(underQuantity, formLine, *refusal.text, *refusal.quantityRefused);
    });
}

}  // namespace nurv
