#include "ui/kit/section_toolbar.h"

#include <QHBoxLayout>

namespace nurv {

SectionToolbar::SectionToolbar(std::vector<QWidget*> items, const QString& toolbarId, QWidget* parent)
    : QWidget(parent), items_(new QWidget(this)) {
    setObjectName(toolbarId);
    items_->setObjectName(toolbarId + QStringLiteral("_items"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(items_);
    auto* row = new QHBoxLayout(items_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (QWidget* item : items) row->addWidget(item, 0, Qt::AlignVCenter);
    row->addStretch(1);
    setFixedHeight(kToolbarItemHeight);
}

}  // namespace nurv
