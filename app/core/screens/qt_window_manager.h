#pragma once

#include "core/startup/window_manager.h"

#include <QPointer>
#include <QWidget>

namespace nurv {

// The window manager over a Qt top-level window: a frameless window (the
// application draws its own chrome) and the window's background colour.
class QtWindowManager final : public WindowManager {
public:
    explicit QtWindowManager(QWidget* window) : window_(window) {}

    void initialize() override;
    void setTitleBarHidden(bool windowButtonsVisible) override;
    void setBackgroundColor(const ArgbColor& color) override;
    void minimize() override;
    void maximize() override;
    void restore() override;
    bool isMaximized() override;
    void close() override;

private:
    QPointer<QWidget> window_;
};

}  // namespace nurv
