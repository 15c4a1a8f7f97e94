#include "cash/shifts/screens/dialogs/cash_view_parts.h"

#include <QLabel>
#include <QScrollArea>

namespace nurv {

QLabel* cashTextLabel(const QString& text, const QString& objectName, const QColor& color, int pixelSize, int weight) {
    auto* label = new QLabel(text);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    QString style = QStringLiteral("color: %1; background: transparent;").arg(color.name());
    if (pixelSize > 0) style += QStringLiteral(" font-size: %1px;").arg(pixelSize);
    if (weight > 0) style += QStringLiteral(" font-weight: %1;").arg(weight);
    label->setStyleSheet(style);
    return label;
}

QScrollArea* cashScrollArea(QWidget* content) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    scroll->setWidget(content);
    return scroll;
}

}  // namespace nurv
