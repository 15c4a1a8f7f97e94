#include "clients/screens/common/client_screen_parts.h"

namespace nurv {

QLabel* makeClientScreenText(const QString& text, const QString& objectName, QWidget* parent, const QString& style,
                             bool selectable) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    if (selectable) label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (!style.isEmpty()) label->setStyleSheet(style);
    return label;
}

QProgressBar* makeClientBusyBar(const QString& objectName, QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(objectName);
    bar->setRange(0, 0);
    bar->setFixedHeight(4);
    bar->setTextVisible(false);
    return bar;
}

QScrollArea* makeClientScrollBody(QWidget* content, const QString& objectName, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(objectName);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    content->setObjectName(objectName + QStringLiteral("-content"));
    content->setAutoFillBackground(false);
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea#%1, QWidget#%1-content { background: transparent; }").arg(objectName));
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

}  // namespace nurv
