/*
 * Builds a label around a tintedIcon pixmap; the sheet that clears fill and border comes either
 * from the label itself or from its container.
 */
#include "ui/controls/drawn_icon_label.h"

#include "ui/controls/app_icons.h"

#include <QLabel>

namespace nurv {

QLabel* unsheetedDrawnIconLabel(const QIcon& icon, const QColor& color, int size, QWidget* parent,
                                const QString& objectName) {
    auto* label = new QLabel(parent);
    if (!objectName.isEmpty()) label->setObjectName(objectName);
    // An empty icon or a size of 0 gives a null pixmap: the label is still made, without a
    // picture.
    label->setPixmap(tintedIcon(icon, color, size).pixmap(size, size));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QLabel* drawnIconLabel(const QIcon& icon, const QColor& color, int size, QWidget* parent, const QString& objectName) {
    QLabel* label = unsheetedDrawnIconLabel(icon, color, size, parent, objectName);
    label->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    return label;
}

// The rule matches by objectName, so the label must have been given the same one.
QString drawnIconLabelSheet(const QString& objectName) {
    return QStringLiteral("QLabel#%1 { background: transparent; border: none; }").arg(objectName);
}

}  // namespace nurv
