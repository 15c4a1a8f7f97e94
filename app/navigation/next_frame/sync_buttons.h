#pragma once
// The sync buttons: the top bar's `ShellSyncButton` of the next frame and the
// title bar's `SyncQueueIndicator` with its queue badge. Both turn their
// arrows (one turn in 900 ms) while a sync runs and stop upright after it.

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QVariantAnimation>

#include <functional>

namespace nurv {

inline constexpr int kSyncRotationPeriodMs = 900;

// "Синхронизация · очередь пуста" and the queue phrases of the title bar.
QString syncQueueTooltip(bool syncing, long long queueCount);
// The count below 100, else "99+"; empty for no waiting item.
QString syncQueueBadgeText(long long queueCount);

// The turning of the sync arrows: starts repeating when busy turns on and
// stops at its start when busy turns off.
class SyncRotation {
public:
    SyncRotation();
    void setBusy(bool busy);
    double angle() const;
    bool turning() const { return animation_.state() == QAbstractAnimation::Running; }
    QVariantAnimation& animation() { return animation_; }

private:
    QVariantAnimation animation_;
};

class ShellSyncButton : public QAbstractButton {
    Q_OBJECT
public:
    ShellSyncButton(bool busy, QColor color, std::function<void()> onPressed, QWidget* parent = nullptr);
    // A new state of the same button (the frame's next rebuild).
    void setState(bool busy, std::function<void()> onPressed);
    const SyncRotation& rotation() const { return rotation_; }
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SyncRotation rotation_;
    QColor color_;
    std::function<void()> onPressed_;
};

class SyncQueueIndicator : public QAbstractButton {
    Q_OBJECT
public:
    SyncQueueIndicator(bool syncing, long long queueCount, bool busy, std::function<void()> onPressed,
                       QWidget* parent = nullptr);
    void setState(bool syncing, long long queueCount, bool busy, std::function<void()> onPressed);
    const SyncRotation& rotation() const { return rotation_; }
    QString badgeText() const { return syncQueueBadgeText(queueCount_); }
    QSize sizeHint() const override { return {42, 42}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    SyncRotation rotation_;
    long long queueCount_ = 0;
    bool hovered_ = false;
    std::function<void()> onPressed_;
};

// The sync arrows at `size`, turned by `angle` degrees around the centre.
void paintSyncArrows(QPainter& painter, QRectF box, QColor color, double angle);

}  // namespace nurv
