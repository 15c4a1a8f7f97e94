#pragma once
// A cross-fade over a widget whose content is about to change: a picture of
// the present content is laid over the widget and fades out while the new
// content shows through. The cover goes when the fade ends, so nothing is
// left over the content (later paints and pictures of it are untouched).

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QPropertyAnimation;

namespace nurv {

class SnapshotCrossFade : public QWidget {
    Q_OBJECT
    // How far the new content shows: 0 at the start, 1 when done.
    Q_PROPERTY(double contentOpacity READ contentOpacity WRITE setContentOpacity)
public:
    // Call before changing the content of `target`. Returns the running
    // animation (named "cross-fade"), or none when `target` is not shown.
    // A fade still running over `target` is ended first.
    static QPropertyAnimation* start(QWidget* target, int durationMs);

    double contentOpacity() const { return contentOpacity_; }
    void setContentOpacity(double value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SnapshotCrossFade(QWidget* target, QPixmap picture);

    QPixmap picture_;
    double contentOpacity_ = 0.0;
};

}  // namespace nurv
