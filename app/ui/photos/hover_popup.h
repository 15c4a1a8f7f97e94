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

struct HoverPopupSettings {
    QString key;
    QSize popupSize;
    Duration delay = std::chrono::milliseconds(450);
    int gap = 12;
    // Builds the popup's content; called each time it opens.
    std::function<QWidget*(QWidget* parent)> buildPopup;
};

// The popup's place in the overlay: the size limited to the overlay; right
// of the child at the gap (limited to 0..24), else left of it; vertically
// centred on the child; always inside the overlay.
QRect hoverPopupRect(const QRect& child, const QSize& overlay, const QSize& popup, int gap);

// Keyed by the settings' key; the open popup is keyed by the key + "-popup"
// unless the builder names it.
class HoverPopup : public QWidget {
    Q_OBJECT
public:
    HoverPopup(Clock& clock, QWidget* child, HoverPopupSettings settings, QWidget* parent = nullptr);
    ~HoverPopup() override;

    QWidget* popup() const { return popup_.data(); }

protected:
    bool event(QEvent* event) override;

private:
    void open();
    void close();

    Clock& clock_;
    HoverPopupSettings settings_;
    ScheduledCall pending_;
    QPointer<QWidget> popup_;
};

}  // namespace nurv
