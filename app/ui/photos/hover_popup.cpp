#include "ui/photos/hover_popup.h"

#include <QEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace nurv {

QRect hoverPopupRect(const QRect& child, const QSize& overlay, const QSize& popup, int gap) {
    const int width = std::max(1, std::min(popup.width(), overlay.width()));
    const int height = std::max(1, std::min(popup.height(), overlay.height()));
    const int spacing = std::clamp(gap, 0, 24);
    int left = child.right() + 1 + spacing;
    if (left + width > overlay.width()) left = child.left() - spacing - width;
    left = std::clamp(left, 0, std::max(0, overlay.width() - width));
    int top = static_cast<int>(std::lround(child.top() + child.height() / 2.0 - height / 2.0));
    top = std::clamp(top, 0, std::max(0, overlay.height() - height));
    return {left, top, width, height};
}

HoverPreviewPopover::HoverPreviewPopover(Clock& clock, QWidget* child, HoverPreviewSettings settings, QWidget* parent)
    : QWidget(parent), clock_(clock), settings_(std::move(settings)) {
    setObjectName(settings_.key);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    setAttribute(Qt::WA_Hover, true);
}

HoverPreviewPopover::~HoverPreviewPopover() { hideHoverPreview(); }

bool HoverPreviewPopover::event(QEvent* event) {
    if (event->type() == QEvent::Enter) {
        if (popup_.isNull() && !pending_.active()) {
            pending_ = ScheduledCall(clock_, settings_.delay, [this] { open(); });
        }
    } else if (event->type() == QEvent::Leave || event->type() == QEvent::Hide) {
        pending_.cancel();
        hideHoverPreview();
    }
    return QWidget::event(event);
}

void HoverPreviewPopover::open() {
    if (!popup_.isNull() || !settings_.buildPopup) return;
    QWidget* overlay = window();
    if (overlay == nullptr || overlay == this) return;
    QWidget* content = settings_.buildPopup(overlay);
    if (content == nullptr) return;
    if (content->objectName().isEmpty()) content->setObjectName(settings_.key + QStringLiteral("-popup"));
    content->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    const QRect child(mapTo(overlay, QPoint(0, 0)), size());
    content->setGeometry(hoverPopupRect(child, overlay->size(), settings_.popupSize, settings_.gap));
    content->show();
    content->raise();
    popup_ = content;
}

void HoverPreviewPopover::hideHoverPreview() {
    if (!popup_.isNull()) popup_->deleteLater();
    if (!popup_.isNull()) popup_->hide();
    popup_.clear();
}

}  // namespace nurv
