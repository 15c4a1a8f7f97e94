#include "ui/kit/section_toolbar.h"

#include "ui/controls/wrap_layout.h"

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
    // Elements keep their natural size and wrap onto another row when the
    // width runs out, so no label is cut.
    auto* rows = new WrapLayout(items_, 8);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setRowsCentred(true);
    for (QWidget* item : items) rows->addWidget(item);
    // Its height follows its width (a fixed policy would hold it to one row).
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    items_->setSizePolicy(policy);
}

}  // namespace nurv
