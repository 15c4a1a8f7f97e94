#include "ui/kit/section_toolbar.h"

#include <QHBoxLayout>

namespace nurv {

namespace {

SectionToolbarArranger& installedArranger() {
    static SectionToolbarArranger arranger;
    return arranger;
}

}  // namespace

void installSectionToolbarArranger(SectionToolbarArranger arranger) { installedArranger() = std::move(arranger); }

SectionToolbar::SectionToolbar(std::vector<QWidget*> items, const QString& toolbarId, QWidget* parent)
    : QWidget(parent), items_(nullptr) {
    setObjectName(toolbarId);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    const QString itemsKey = toolbarId + QStringLiteral("_items");
    if (const SectionToolbarArranger& arrange = installedArranger()) {
        QWidget* arranged = arrange(toolbarId, std::move(items), this);
        outer->addWidget(arranged);
        items_ = arranged->objectName() == itemsKey ? arranged : arranged->findChild<QWidget*>(itemsKey);
        if (items_ == nullptr) items_ = arranged;
        return;
    }
    items_ = new QWidget(this);
    items_->setObjectName(itemsKey);
    outer->addWidget(items_);
    auto* row = new QHBoxLayout(items_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (QWidget* item : items) row->addWidget(item, 0, Qt::AlignVCenter);
    row->addStretch(1);
    setFixedHeight(kToolbarItemHeight);
}

}  // namespace nurv
