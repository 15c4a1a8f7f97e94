#pragma once
// What the window channel asks of the desktop about the main window: that
// it is this process's own live top-level window, its title, its client
// size, the mouse, the system beep and the primary screen's work area.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class QWidget;

namespace nurv::host {

struct OwnWindow {
    std::int64_t handle = 0;
    std::int64_t processId = 0;
};

class HostWindowSystem {
public:
    virtual ~HostWindowSystem() = default;

    // The main window when it exists, is its own top-level window and
    // belongs to this process; none otherwise.
    virtual std::optional<OwnWindow> ownWindow() = 0;
    virtual std::optional<QString> ReadWindowTitle() = 0;
    virtual bool writeTitle(const QString& title) = 0;
    // In physical pixels; 0 x 0 when it cannot be read.
    virtual QSize clientSize() = 0;
    virtual bool leftButtonDown() = 0;
    virtual std::optional<QPoint> cursorPosition() = 0;
    // Lets the system move the window with the mouse.
    virtual void startMove(QPoint cursor) = 0;
    virtual void beep() = 0;
    virtual QRect primaryWorkArea() = 0;
};

// Over `window` on this desktop.
std::unique_ptr<HostWindowSystem> desktopWindowSystem(QWidget* window);

// For tests: a window with a title that fails where it is told to.
class RecordingWindowSystem final : public HostWindowSystem {
public:
    bool windowAvailable = true;
    bool titleReadable = true;
    bool titleWritable = true;
    // The title reads back as this after every write, when set.
    std::optional<QString> titleAfterWrite;
    QString title = QStringLiteral("NURV");
    QSize client{1280, 720};
    bool buttonDown = false;
    std::optional<QPoint> cursor = QPoint(40, 50);
    QRect workArea{0, 0, 1920, 1040};

    int titleWrites = 0;
    int beeps = 0;
    std::vector<QPoint> moves;

    std::optional<OwnWindow> ownWindow() override;
    std::optional<QString> ReadWindowTitle() override;
    bool writeTitle(const QString& text) override;
    QSize clientSize() override { return client; }
    bool leftButtonDown() override { return buttonDown; }
    std::optional<QPoint> cursorPosition() override { return cursor; }
    void startMove(QPoint at) override { moves.push_back(at); }
    void beep() override { ++beeps; }
    QRect primaryWorkArea() override { return workArea; }
};

}  // namespace nurv::host
