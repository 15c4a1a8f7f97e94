#pragma once
// The application's own window buttons (the host window has no system
// title bar): minimise, maximise-or-restore and close. Failures of the
// window-management interface are ignored.

#include "core/startup/window_manager.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

namespace nurv {

enum class WindowButtonIcon { minimize, maximize, close };

struct WindowButtonColors {
    QColor icon;
    QColor hoverBackground;
    QColor hoverIcon;
};

// Close: #E5484D with a white icon. Others: the palette's `textMuted`,
// `border` and `text` with the palette flag, light colours for a dark
// background without it.
WindowButtonColors windowButtonColors(bool closeButton, bool usePalette, const QWidget* context);

class WindowControlButton : public QAbstractButton {
    Q_OBJECT
public:
    WindowControlButton(const QString& text, WindowButtonIcon icon, std::function<void()> action, bool closeButton,
                        bool usePalette, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {46, 40}; }
    // The colours the button is drawn in now (hovered or not).
    QColor currentBackground() const;
    QColor currentIconColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    WindowButtonIcon icon_;
    bool close_;
    bool usePalette_;
    bool hovered_ = false;
};

class WindowControlButtons : public QWidget {
    Q_OBJECT
public:
    WindowControlButtons(WindowManager& windowManager, bool usePalette, QWidget* parent = nullptr);
};

// Restores a maximised window, maximises another; failures are ignored.
void toggleWindowMaximized(WindowManager& windowManager);

}  // namespace nurv
