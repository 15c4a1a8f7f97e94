#include "core/screens/qt_window_manager.h"

#include <QPalette>
#include <stdexcept>

namespace nurv {

void QtWindowManager::initialize() {
    if (window_ == nullptr) throw std::runtime_error("The host window is gone.");
}

void QtWindowManager::setTitleBarHidden(bool windowButtonsVisible) {
    if (window_ == nullptr) return;
    Qt::WindowFlags flags = window_->windowFlags() | Qt::FramelessWindowHint;
    if (!windowButtonsVisible) {
        flags &= ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    }
    const bool visible = window_->isVisible();
    window_->setWindowFlags(flags);
    if (visible) window_->show();  // changing flags hides a shown window
}

void QtWindowManager::setBackgroundColor(const ArgbColor& color) {
    if (window_ == nullptr) return;
    QPalette palette = window_->palette();
    palette.setColor(QPalette::Window, QColor(color.red, color.green, color.blue, color.alpha));
    window_->setPalette(palette);
    window_->setAutoFillBackground(true);
}

void QtWindowManager::minimize() {
    if (window_ != nullptr) window_->showMinimized();
}

void QtWindowManager::maximize() {
    if (window_ != nullptr) window_->showMaximized();
}

void QtWindowManager::restore() {
    if (window_ != nullptr) window_->showNormal();
}

bool QtWindowManager::isMaximized() { return window_ != nullptr && window_->isMaximized(); }

void QtWindowManager::close() {
    if (window_ != nullptr) window_->close();
}

}  // namespace nurv
