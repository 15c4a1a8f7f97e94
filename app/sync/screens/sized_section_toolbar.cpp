/*
 * Wraps a section toolbar and sets its geometry by hand, without a layout. applySize runs once in
 * the constructor and again after each resize, working from the panel override, the wrapper's
 * current width and the screen height.
 */
#include "sync/screens/sized_section_toolbar.h"

#include "core/base/text.h"
#include "ui/kit/section_toolbar.h"

#include <QResizeEvent>

#include <cmath>

namespace nurv {

SizedSectionToolbar::SizedSectionToolbar(std::vector<QWidget*> items, const QString& toolbarId,
                                         PanelOverrideLookup layoutScope, std::function<int()> screenHeight,
                                         QWidget* parent)
    : QWidget(parent),
      toolbar_(new SectionToolbar(std::move(items), toolbarId, this)),
      toolbarId_(toStdString(toolbarId)),
      layoutScope_(std::move(layoutScope)),
      screenHeight_(std::move(screenHeight)) {
    setObjectName(toolbarId + QStringLiteral("_sized"));
    applySize();
}

void SizedSectionToolbar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applySize();
}

void SizedSectionToolbar::applySize() {
    const std::optional<PanelBasisPoints> override = layoutScope_ ? layoutScope_(toolbarId_) : std::nullopt;
    const double screen = screenHeight_ ? screenHeight_() : 0;
    const SectionToolbarSize size = sectionToolbarSize(override, width(), screen);
    // A computed height is rounded, 47.6 to 48; without one the standard item height applies.
    const int height = size.height ? static_cast<int>(std::lround(*size.height)) : kToolbarItemHeight;
    // Setting a fixed height can cause another resize event, which leads back here; the check
    // skips the call once the height is already in place.
    if (minimumHeight() != height || maximumHeight() != height) setFixedHeight(height);
    toolbar_->setFixedHeight(height);
    toolbar_->setGeometry(0, 0, static_cast<int>(std::lround(size.width)), height);
}

}  // namespace nurv
