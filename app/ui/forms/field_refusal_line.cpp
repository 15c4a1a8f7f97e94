#include "ui/forms/field_refusal_line.h"

#include "ui/theme/app_colors.h"

#include <QLabel>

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

bool showFieldRefusal(QLabel* line, const std::optional<std::string>& refusal) {
    if (line != nullptr) {
        line->setText(refusal ? QString::fromStdString(*refusal) : QString());
        line->setVisible(refusal.has_value());
    }
    return !refusal;
}

}  // namespace nurv
