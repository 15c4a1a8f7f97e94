#pragma once
// The remote screen's input surface: the point computer's latest video
// frame scaled to fit with its aspect ratio kept on black, and the mouse,
// wheel and keys over it handed to the screen's input while the video is
// usable for input. While it has the focus it takes the whole keyboard:
// none of this window's shortcuts gets a key.

#include <QWidget>

#include <memory>

namespace nurv {

class RemoteScreenViewerState;
struct RemoteScreenGeometry;

class RemoteVideoSurface final : public QWidget {
    Q_OBJECT
public:
    explicit RemoteVideoSurface(std::shared_ptr<RemoteScreenViewerState> state, QWidget* parent = nullptr);

    // Where the picture stands inside the surface; empty without video.
    QRectF pictureRect() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    // Tab and Backtab go to the remote side, not to the next local field.
    bool focusNextPrevChild(bool next) override;

private:
    bool usable() const;
    RemoteScreenGeometry geometryNow() const;
    void forwardKey(QKeyEvent* event, bool press);

    std::shared_ptr<RemoteScreenViewerState> state_;
};

}  // namespace nurv
