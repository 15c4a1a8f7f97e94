#pragma once
// A child view that shows a popup beside itself when the pointer has rested
// on it for a while, and hides it when the pointer leaves.

#include "core/base/clock.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

namespace nurv {

struct HoverPreviewSettings {
    QString key;
    QSize popupSize;
    Duration delay = std::chrono::milliseconds(450);
    int gap = 12;
    // Builds the popup's content; called each time it opens.
    std::function<QWidget*(QWidget* parent)> buildPopup;
};

// The popup's place in the overlay: the size limited to the overlay (never
// below 1); right
// of the child at the gap (limited to 0..24), else left of it; vertically
// centred on the child; always inside the overlay.
QRect hoverPopupRect(const QRect& child, const QSize& overlay, const QSize& popup, int gap);

// Keyed by the settings' key; the open popup is keyed by the key + "-popup"
// unless the builder names it.
class HoverPreviewPopover : public QWidget {
    Q_OBJECT
public:
    HoverPreviewPopover(Clock& clock, QWidget* child, HoverPreviewSettings settings, QWidget* parent = nullptr);
    ~HoverPreviewPopover() override;

    QWidget* popup() const { return popup_.data(); }

protected:
    bool event(QEvent* event) override;

private:
    void open();
    void hideHoverPreview();

    Clock& clock_;
    HoverPreviewSettings settings_;
    ScheduledCall pending_;
    QPointer<QWidget> popup_;
};

}  // namespace nurv
