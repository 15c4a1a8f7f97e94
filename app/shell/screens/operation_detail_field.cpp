/*
 * Stacks a caption over a selectable, wrapping value, styled from the theme colours current at
 * construction, so a later theme change needs a new field.
 */
#include "shell/screens/operation_detail_field.h"

#include "ui/theme/app_colors.h"

#include <QLabel>
#include <QVBoxLayout>

namespace nurv {

OperationDetailField::OperationDetailField(const QString& label, const QString& value, bool highlighted,
                                           QWidget* parent)
    : QWidget(parent) {
    const AppColors& colors = currentAppColors();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* caption = new QLabel(label);
    caption->setObjectName(QStringLiteral("operationDetailLabel"));
    caption->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 11px; }").arg(colors.textMuted.name()));
    // Only the test trims: a value of spaces alone becomes the dash, while " 12 " is shown with
    // its spaces.
    auto* shown = new QLabel(value.trimmed().isEmpty() ? QStringLiteral("—") : value);
    shown->setObjectName(QStringLiteral("operationDetailValue"));
    shown->setWordWrap(true);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    shown->setProperty("highlighted", highlighted);
    // Highlighting changes both arguments together: danger colour with weight 800, otherwise text
    // colour with 600.
    shown->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 13px; font-weight: %2; }")
                             .arg((highlighted ? colors.danger : colors.text).name(), highlighted ? "800" : "600"));
    layout->addWidget(caption);
    layout->addWidget(shown);
}

}  // namespace nurv
