#pragma once
// The sync buttons: the top bar's `ShellSyncButton` of the next frame and the
// title bar's `SyncQueueIndicator` with its queue badge. Both turn their
// arrows (one turn in 900 ms) while a sync runs and stop upright after it.

#include "ui/controls/frame_animations.h"

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QVariantAnimation>

#include <functional>

namespace nurv {

// "Синхронизация · очередь пуста" and the queue phrases of the title bar.
QString syncQueueTooltip(bool syncing, long long queueCount);
// The count below 100, else "99+"; empty for no waiting item.
QString syncQueueBadgeText(long long queueCount);

// The turning of the sync arrows: the shared 900 ms `SyncRotation`, fed
// with the elapsed time of the view's animation frames; it starts when busy
// turns on and stands upright at once when busy turns off.
class SyncRotationDriver {
public:
    SyncRotationDriver();
    void setBusy(bool busy);
    double angle() const { return rotation_.angle(); }
    bool turning() const { return rotation_.turning(); }
    QVariantAnimation& animation() { return frames_; }

private:
    SyncRotation rotation_{false};
    QVariantAnimation frames_;
    int framesTime_ = 0;  // ms of the frames run so far
};

class ShellSyncButton : public QAbstractButton {
    Q_OBJECT
public:
    ShellSyncButton(bool busy, QColor color, std::function<void()> onPressed, QWidget* parent = nullptr);
    // A new state of the same button (the frame's next rebuild).
    void setState(bool busy, std::function<void()> onPressed);
    const SyncRotationDriver& rotation() const { return rotation_; }
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SyncRotationDriver rotation_;
    QColor color_;
    std::function<void()> onPressed_;
};

class SyncQueueIndicator : public QAbstractButton {
    Q_OBJECT
public:
    SyncQueueIndicator(bool syncing, long long queueCount, bool busy, std::function<void()> onPressed,
                       QWidget* parent = nullptr);
    void setState(bool syncing, long long queueCount, bool busy, std::function<void()> onPressed);
    const SyncRotationDriver& rotation() const { return rotation_; }
    QString badgeText() const { return syncQueueBadgeText(queueCount_); }
    QSize sizeHint() const override { return {42, 42}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    SyncRotationDriver rotation_;
    long long queueCount_ = 0;
    bool hovered_ = false;
    std::function<void()> onPressed_;
};

// The sync arrows at `size`, turned by `angle` degrees around the centre.
void paintSyncArrows(QPainter& painter, QRectF box, QColor color, double angle);

}  // namespace nurv
