#include "ui/forms/field_refusal_line.h"

#include "ui/theme/app_colors.h"

#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace nurv {

QLabel* makeFieldRefusalLine(const QString& objectName, QWidget* parent) {
    auto* line = new QLabel(parent);
    line->setObjectName(objectName);
    line->setWordWrap(true);
    line->setStyleSheet(
        QStringLiteral("color: %1; background: transparent; font-size: 12px;").arg(currentAppColors().danger.name()));
    line->setVisible(false);
    return line;
}

void keepFieldRefusalRoom(QLabel* line) {
    if (line == nullptr) return;
    QSizePolicy policy = line->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    line->setSizePolicy(policy);
    line->setMinimumHeight(line->fontMetrics().lineSpacing());
}

bool showFieldRefusal(QLabel* line, const std::optional<std::string>& refusal) {
    if (line != nullptr) {
        line->setText(refusal ? QString::fromStdString(*refusal) : QString());
        // A kept room grows to the lines the refusal wraps to in the line's
        // laid-out width (a window does not size to a wrapped label by
        // itself), and stays so: what stands below does not move back.
        const bool kept = line->sizePolicy().retainSizeWhenHidden();
        if (refusal && kept && line->wordWrap() && line->window()->isVisible())
            line->setMinimumHeight(std::max(line->minimumHeight(), line->heightForWidth(line->width())));
        line->setVisible(refusal.has_value());
    }
    return !refusal;
}

void followFieldRefusal(QLineEdit* field, QLabel* line, FieldRefusalRule rule) {
    if (field == nullptr || line == nullptr || !rule) return;
    QObject::connect(field, &QLineEdit::textEdited, line, [line, rule = std::move(rule)](const QString& text) {
        if (line->isHidden()) return;
        showFieldRefusal(line, rule(text.toStdString()));
    });
}

}  // namespace nurv
