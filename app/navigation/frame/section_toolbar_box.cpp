/*
 * Draws a toolbar's box and sizes it from the panel override that the layout scope holds under the
 * toolbar's id. boxFor() computes the rectangle for both the height reported to Qt and the real
 * placement, so the two agree. Showing, resizing, dragging and resetting all end in refresh(),
 * which stores the rectangle in box_ and moves the scroll area and strips to it. Edits are written
 * to the scope first, because refresh() reads them back from there.
 */
#include "navigation/frame/section_toolbar_box.h"

#include "navigation/frame/toolbar_layout.h"
#include "ui/kit/resize_strip.h"
#include "ui/kit/section_toolbar_size.h"
#include "ui/theme/app_colors.h"

#include <QPainter>
#include <QScrollArea>

#include <algorithm>
#include <cmath>

namespace nurv {

namespace {

// Empty space under the box. It counts in the widget's height but lies outside box_, so it is
// neither painted nor used by the content.
constexpr int kGapBelow = 12;

}  // namespace

SectionToolbarBox::SectionToolbarBox(std::string toolbarId, QWidget* content, QWidget* parent)
    : QWidget(parent), toolbarId_(std::move(toolbarId)), content_(content) {
    const QString key = QString::fromStdString(toolbarId_);
    setObjectName(QStringLiteral("section_toolbar_box_") + key);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("section_toolbar_scroll_") + key);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The content is resized to the viewport's width, so its elements wrap instead of scrolling
    // sideways, and only vertical scrolling remains.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll_->viewport()->setAutoFillBackground(false);
    if (content_ != nullptr) {
        scroll_->setWidget(content_);
        content_->setAutoFillBackground(false);  // setWidget turns it on
    }
    ResizeStripOptions width;
    width.onDrag = [this](double dx, double) { drag(dx, 0, true); };
    width.onDoubleClick = [this] { reset(); };
    width.caption = QStringLiteral("ШИРИНА");
    width.verticalCaption = true;
    width.captionArrows = true;
    width.toolTip = QStringLiteral("Потяните для изменения ширины блока. Двойной щелчок — по умолчанию.");
    widthStrip_ = new ResizeStrip(std::move(width), this);
    widthStrip_->setObjectName(QStringLiteral("resize_windows_toolbar_") + key);
    ResizeStripOptions height;
    height.onDrag = [this](double, double dy) { drag(0, dy, false); };
    height.onDoubleClick = [this] { reset(); };
    height.cursor = Qt::SizeVerCursor;
    height.toolTip = QStringLiteral("Потяните для изменения высоты блока. Двойной щелчок — по умолчанию.");
    heightStrip_ = new ResizeStrip(std::move(height), this);
    heightStrip_->setObjectName(QStringLiteral("resize_windows_toolbar_height_") + key);
    // Both strips stay hidden until refresh() finds a scope that is being edited.
    widthStrip_->hide();
    heightStrip_->hide();
}

double SectionToolbarBox::windowHeight() const {
    // A preset height replaces the real window's, which makes height shares independent of the
    // actual window.
    if (windowHeight_) return *windowHeight_;
    return window() != nullptr ? window()->height() : height();
}

QMargins SectionToolbarBox::padding(bool editing) const {
    // The larger right and bottom margins keep the elements clear of the 22-pixel width strip and
    // the 12-pixel height strip.
    return editing ? QMargins(10, 10, 28, 24) : QMargins(10, 10, 10, 10);
}

QRect SectionToolbarBox::boxFor(int width) const {
    const WorkspaceLayoutScope* scope = layoutScopeOf(this);
    const bool editing = scope != nullptr && scope->editing();
    const std::optional<PanelOverride> panel = scope ? scope->findPanelOverride(toolbarId_) : std::nullopt;
    std::optional<PanelBasisPoints> factors;
    // Without an override the factors stay empty, which sectionToolbarSize receives as a different
    // input from an explicit 10000 by 10000.
    if (panel) factors = PanelBasisPoints{panel->widthBasisPoints, panel->heightBasisPoints};
    const SectionToolbarSize size = sectionToolbarSize(factors, width, windowHeight());
    const int shownWidth = static_cast<int>(std::lround(size.width));
    int shownHeight = 0;
    if (size.height) {
        shownHeight = static_cast<int>(std::lround(*size.height));
    } else {
        // With no height given, the box fits its content. For a shown width of 600 outside
        // editing, the content gets 580; if it needs 40 there, the box is 60 high and
        // heightForWidth returns 72.
        const QMargins pad = padding(editing);
        const int inner = std::max(0, shownWidth - pad.left() - pad.right());
        const int natural = content_ == nullptr             ? 0
                            : content_->hasHeightForWidth() ? content_->heightForWidth(inner)
                                                            : content_->sizeHint().height();
        shownHeight = natural + pad.top() + pad.bottom();
    }
    return QRect(0, 0, shownWidth, shownHeight);
}

int SectionToolbarBox::heightForWidth(int width) const { return boxFor(width).height() + kGapBelow; }

QSize SectionToolbarBox::sizeHint() const {
    // Before the first layout the width is 0, so 640 serves as a provisional width to measure the
    // height.
    const int w = width() > 0 ? width() : 640;
    return QSize(w, heightForWidth(w));
}

void SectionToolbarBox::refresh() {
    const WorkspaceLayoutScope* scope = layoutScopeOf(this);
    const bool editing = scope != nullptr && scope->editing();
    // box_ must be updated before anything else, since the scroll area, both strips, the minimum
    // height and the painting all use it.
    box_ = boxFor(width());
    scroll_->setGeometry(box_.marginsRemoved(padding(editing)));
    widthStrip_->setVisible(editing);
    heightStrip_->setVisible(editing);
    if (editing) {
        // QRect::right() is the last pixel inside the rectangle, so the + 1 gives the true edge.
        // Both strips stop 32 pixels short of the far corner and do not meet there.
        widthStrip_->setGeometry(box_.right() + 1 - 22, 0, 22, std::max(0, box_.height() - 32));
        heightStrip_->setGeometry(0, box_.bottom() + 1 - 12, std::max(0, box_.width() - 32), 12);
        widthStrip_->raise();
        heightStrip_->raise();
    }
    // The minimum height makes the parent layout reserve the box and the gap even when the box has
    // grown through an override.
    setMinimumHeight(box_.height() + kGapBelow);
    updateGeometry();
    update();
}

void SectionToolbarBox::drag(double dx, double dy, bool width) {
    WorkspaceLayoutScope* scope = layoutScopeOf(this);
    if (scope == nullptr || !scope->editing()) return;
    const std::optional<PanelOverride> panel = scope->findPanelOverride(toolbarId_);
    // One axis changes per drag. The other keeps its stored value, or 10000 when nothing is
    // stored, because an override is saved with both.
    const int w =
        width ? draggedToolbarWidth(box_.width(), dx, this->width()) : (panel ? panel->widthBasisPoints : 10000);
    // A box that has no height yet is treated as 100 pixels high, so the drag has a starting
    // point.
    const int h = width ? (panel ? panel->heightBasisPoints : 10000)
                        : draggedToolbarHeight(box_.height() > 0 ? box_.height() : 100, dy, windowHeight());
    scope->savePanelOverride(toolbarId_, 100, w, h);
    refresh();
}

void SectionToolbarBox::reset() {
    WorkspaceLayoutScope* scope = layoutScopeOf(this);
    if (scope == nullptr || !scope->editing()) return;
    resetPanelSize(*scope, toolbarId_, 100);
    refresh();
}

void SectionToolbarBox::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

void SectionToolbarBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refresh();
}

void SectionToolbarBox::paintEvent(QPaintEvent*) {
    const AppColors& c = currentAppColors();
    const WorkspaceLayoutScope* scope = layoutScopeOf(this);
    const bool editing = scope != nullptr && scope->editing();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(editing ? c.primary : c.border, editing ? 2 : 1));
    p.setBrush(c.surface);
    // The outline is moved in by 1 pixel so that the 2-pixel editing pen is not cut off at the
    // widget's edge.
    p.drawRoundedRect(QRectF(box_).adjusted(1, 1, -1, -1), 12, 12);
}

}  // namespace nurv
