#include "platform/host_window_system.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace nurv::host {

namespace {

class DesktopWindowSystem final : public HostWindowSystem {
public:
    explicit DesktopWindowSystem(QWidget* window) : window_(window) {}

    std::optional<OwnWindow> ownWindow() override {
        if (window_.isNull() || !window_->isWindow() || window_->window() != window_.data()) return std::nullopt;
        // Only a window the desktop has made has a handle; asking for one
        // here would make it, also while the window is going away.
        const WId handle = window_->internalWinId();
        if (handle == 0) return std::nullopt;
        return OwnWindow{static_cast<std::int64_t>(handle),
                         static_cast<std::int64_t>(QCoreApplication::applicationPid())};
    }

    std::optional<QString> ReadWindowTitle() override {
        if (window_.isNull()) return std::nullopt;
        return window_->windowTitle();
    }

    bool writeTitle(const QString& title) override {
        if (window_.isNull()) return false;
        window_->setWindowTitle(title);
        return true;
    }

    QSize clientSize() override {
        if (window_.isNull()) return {0, 0};
        const qreal ratio = window_->devicePixelRatioF();
        return {static_cast<int>(window_->width() * ratio), static_cast<int>(window_->height() * ratio)};
    }

    bool leftButtonDown() override { return (QApplication::mouseButtons() & Qt::LeftButton) != 0; }

    std::optional<QPoint> cursorPosition() override { return QCursor::pos(); }

    void startMove(QPoint) override {
        if (window_.isNull()) return;
        if (QWindow* handle = window_->windowHandle()) handle->startSystemMove();
    }

    void beep() override { QApplication::beep(); }

    QRect primaryWorkArea() override {
        QScreen* screen = QGuiApplication::primaryScreen();
        return screen != nullptr ? screen->availableGeometry() : QRect();
    }

private:
    QPointer<QWidget> window_;
};

}  // namespace

std::unique_ptr<HostWindowSystem> desktopWindowSystem(QWidget* window) {
    return std::make_unique<DesktopWindowSystem>(window);
}

std::optional<OwnWindow> RecordingWindowSystem::ownWindow() {
    if (!windowAvailable) return std::nullopt;
    return OwnWindow{0x1234, 4321};
}

std::optional<QString> RecordingWindowSystem::ReadWindowTitle() {
    if (!titleReadable) return std::nullopt;
    return title;
}

bool RecordingWindowSystem::writeTitle(const QString& text) {
    ++titleWrites;
    if (!titleWritable) return false;
    title = titleAfterWrite.value_or(text);
    return true;
}

}  // namespace nurv::host
