/*
 * Shows a section's content at a share of this widget's own size and, in editing mode, puts a
 * border, a badge, a reset button and three resize strips over it. A drag does not change the
 * frame: it computes a new size and offers it through onResize_. The frame changes when the owner
 * calls setPanelSize, which runs place() again. Painting and placing derive the same pixel size
 * from size_, so the border stays on the content's edge.
 */
#include "navigation/frame/section_size_frame.h"

#include "ui/controls/app_buttons.h"
#include "ui/kit/resize_strip.h"
#include "ui/theme/app_colors.h"

#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace nurv {

int draggedSectionSize(double displayed, double available, double drag, int currentBasisPoints) {
    if (!(available > 0)) return currentBasisPoints;
    // A section shown 800 wide out of 1000 and dragged by -100 gives 7000. Dragged by -600 it
    // would give 2000, which is raised to 3000.
    const long value = std::lround((displayed + drag) / available * 10000.0);
    return static_cast<int>(std::clamp(value, long(kMinSectionSizeBasisPoints), 10000L));
}

SectionSizeFrame::SectionSizeFrame(bool editing, PanelSize size, std::function<void(PanelSize)> onResize,
                                   QWidget* content, QWidget* parent)
    : QWidget(parent), editing_(editing), size_(size), onResize_(std::move(onResize)), content_(content) {
    // Reparenting makes the frame the owner of the content, which is then deleted with it.
    if (content_ != nullptr) content_->setParent(this);
    // The handles exist only in an editing frame. Their pointers stay null otherwise, so code that
    // touches them must test editing_ first.
    if (editing_) {
        const AppColors& c = currentAppColors();
        auto* badge = new QLabel(QStringLiteral("РАЗМЕР РАЗДЕЛА"), this);
        badge->setObjectName(QStringLiteral("windows_section_size_badge"));
        badge->setStyleSheet(QStringLiteral("background: %1; color: %2; font-weight: 800; font-size: 10px;"
                                            " padding: 3px 8px; border-radius: 6px;")
                                 .arg(c.primary.name(), c.onPrimary.name()));
        badge_ = badge;
        QToolButton* reset =
            makeAppIconButton(QStringLiteral("⟲"), QStringLiteral("Вернуть размер этого раздела"),
                              QStringLiteral("reset_windows_section_size"), AppButtonLook::tonal, this);
        connect(reset, &QToolButton::clicked, this, [this] {
            // Reset takes the same route as a drag, offering the full size rather than writing
            // size_.
            if (onResize_) onResize_({10000, 10000});
        });
        reset_ = reset;
        ResizeStripOptions width;
        width.onDrag = [this](double dx, double dy) { drag(dx, dy, true, false); };
        width.caption = QStringLiteral("ШИРИНА");
        width.verticalCaption = true;
        width.captionArrows = true;
        widthStrip_ = new ResizeStrip(std::move(width), this);
        widthStrip_->setObjectName(QStringLiteral("resize_windows_section_width"));
        ResizeStripOptions height;
        height.onDrag = [this](double dx, double dy) { drag(dx, dy, false, true); };
        height.cursor = Qt::SizeVerCursor;
        height.caption = QStringLiteral("ВЫСОТА");
        height.captionArrows = true;
        heightStrip_ = new ResizeStrip(std::move(height), this);
        heightStrip_->setObjectName(QStringLiteral("resize_windows_section_height"));
        ResizeStripOptions corner;
        corner.onDrag = [this](double dx, double dy) { drag(dx, dy, true, true); };
        corner.cursor = Qt::SizeFDiagCursor;
        corner.alpha = 0.45;
        corner_ = new ResizeStrip(std::move(corner), this);
        corner_->setObjectName(QStringLiteral("resize_windows_section_corner"));
    }
}

// This does not call onResize_, so an accepted size cannot come back as a fresh offer.
void SectionSizeFrame::setPanelSize(PanelSize size) {
    size_ = size;
    place();
}

void SectionSizeFrame::drag(double dx, double dy, bool width, bool height) {
    // The drag starts from the unrounded size that size_ stands for, since the widget itself spans
    // the full available area and not the shown share.
    const double shownWidth = this->width() * size_.widthBasisPoints / 10000.0;
    const double shownHeight = this->height() * size_.heightBasisPoints / 10000.0;
    // Starting from a copy keeps the axis that is not being dragged. The width strip ignores dy,
    // the height strip ignores dx, and the corner uses both.
    PanelSize next = size_;
    if (width) next.widthBasisPoints = draggedSectionSize(shownWidth, this->width(), dx, size_.widthBasisPoints);
    if (height) next.heightBasisPoints = draggedSectionSize(shownHeight, this->height(), dy, size_.heightBasisPoints);
    if (onResize_) onResize_(next);
}

void SectionSizeFrame::place() {
    const int w = static_cast<int>(std::lround(width() * size_.widthBasisPoints / 10000.0));
    const int h = static_cast<int>(std::lround(height() * size_.heightBasisPoints / 10000.0));
    // While editing, the content is inset by 3 pixels on each side to leave the border visible.
    // The max with 0 prevents a negative size in a very small frame.
    if (content_ != nullptr)
        content_->setGeometry(editing_ ? QRect(3, 3, std::max(0, w - 6), std::max(0, h - 6)) : QRect(0, 0, w, h));
    if (!editing_) return;
    badge_->adjustSize();
    badge_->move(10, 8);
    reset_->adjustSize();
    // The button's right edge ends at w - 34, which is 10 pixels clear of the 24-pixel width
    // strip.
    reset_->move(w - reset_->width() - 34, 6);
    widthStrip_->setGeometry(w - 24, 0, 24, std::max(0, h - 12));
    heightStrip_->setGeometry(0, h - 24, std::max(0, w - 12), 24);
    corner_->setGeometry(w - 30, h - 30, 30, 30);
    // Raising puts the handles above the content. The corner comes last because it overlaps the
    // ends of both strips and must receive the mouse there.
    for (QWidget* handle : {badge_, reset_, widthStrip_, heightStrip_, corner_}) handle->raise();
    update();
}

void SectionSizeFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void SectionSizeFrame::paintEvent(QPaintEvent*) {
    if (!editing_) return;
    QPainter p(this);
    const int w = static_cast<int>(std::lround(width() * size_.widthBasisPoints / 10000.0));
    const int h = static_cast<int>(std::lround(height() * size_.heightBasisPoints / 10000.0));
    p.setPen(QPen(currentAppColors().primary, 3));
    // A 3-pixel pen is centred on its path, so an offset of 1.5 keeps the whole stroke inside the
    // shown area.
    p.drawRect(QRectF(1.5, 1.5, w - 3, h - 3));
}

}  // namespace nurv
