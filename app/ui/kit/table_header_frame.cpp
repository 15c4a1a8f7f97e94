/*
 * Keeps a header aligned with a separate scrolling list by copying the list's sideways scroll
 * value into its own hidden scroll bar. Changes of the list's scroll ranges run follow, which also
 * sets the right margin. The list is a plain pointer, so it must be alive whenever a header is
 * shown.
 */
#include "ui/kit/table_header_frame.h"

#include <QScrollBar>
#include <QStyle>

namespace nurv {

TableHeaderFrame::TableHeaderFrame(QAbstractScrollArea* list, QWidget* parent) : QScrollArea(parent), list_(list) {
    setObjectName(QStringLiteral("table_header_frame"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    QScrollBar* sideways = list->horizontalScrollBar();
    connect(sideways, &QScrollBar::valueChanged, this, [this](int value) { horizontalScrollBar()->setValue(value); });
    connect(sideways, &QScrollBar::rangeChanged, this, &TableHeaderFrame::follow);
    connect(list->verticalScrollBar(), &QScrollBar::rangeChanged, this, &TableHeaderFrame::follow);
    follow();
}

void TableHeaderFrame::showHeader(QWidget* header) {
    if (QWidget* shown = takeWidget()) {
        shown->hide();
        shown->deleteLater();
    }
    setFixedHeight(header->minimumHeight());
    setWidget(header);
    header->setAutoFillBackground(false);
    follow();
}

void TableHeaderFrame::follow() {
    // The rows end where the list's vertical scroll bar begins; the header
    // ends there too.
    const QScrollBar* upDown = list_->verticalScrollBar();
    // A transient scroll bar floats over the rows and takes no width from them, so it gets no
    // margin.
    const bool beside = upDown->maximum() > upDown->minimum() &&
                        list_->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff &&
                        !upDown->style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, upDown);
    setViewportMargins(0, 0, beside ? upDown->sizeHint().width() : 0, 0);
    // Copied again because a new header or margin changes this frame's own scroll range, which may
    // have clamped the value.
    horizontalScrollBar()->setValue(list_->horizontalScrollBar()->value());
}

}  // namespace nurv
