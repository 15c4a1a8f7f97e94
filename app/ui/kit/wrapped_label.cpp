/*
 * Builds a QLabel, owned by `parent`, with size and weight set through its font and colour through
 * its style sheet.
 */
#include "ui/kit/wrapped_label.h"

#include <QFont>
#include <QLabel>

namespace nurv {

QLabel* makeWrappedLabel(const QString& text, const QString& objectName, QWidget* parent, int pixels, bool bold,
                         const QColor& color) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    label->setFont(font);
    // name() gives #RRGGBB, so an alpha in `color` is dropped.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    return label;
}

}  // namespace nurv
