#include "ui/controls/drawn_icon_label.h"

#include "ui/controls/app_icons.h"

#include <QLabel>

namespace nurv {

QLabel* drawnIconLabel(const QIcon& icon, const QColor& color, int size, QWidget* parent, const QString& objectName) {
    auto* label = new QLabel(parent);
    if (!objectName.isEmpty()) label->setObjectName(objectName);
    label->setPixmap(tintedIcon(icon, color, size).pixmap(size, size));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    return label;
}

}  // namespace nurv
