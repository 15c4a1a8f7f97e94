/*
 * Writes the colour and the given size and weight into one style sheet; a size or weight of 0 or
 * less adds no rule.
 */
#include "navigation/next_frame/frame_label.h"

namespace nurv {

QLabel* frameLabel(const QString& text, const QColor& color, QWidget* parent, int pixelSize, int weight) {
    auto* label = new QLabel(text, parent);
    QString style = QStringLiteral("color: %1;").arg(color.name());
    if (pixelSize > 0) style += QStringLiteral(" font-size: %1px;").arg(pixelSize);
    if (weight > 0) style += QStringLiteral(" font-weight: %1;").arg(weight);
    label->setStyleSheet(style);
    return label;
}

}  // namespace nurv
