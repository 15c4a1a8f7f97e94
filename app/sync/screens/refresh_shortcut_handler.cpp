/*
 * Watches the application's events for F5 in two steps: eventFilter narrows them to key presses
 * sent to widgets, and handleRefreshShortcutKey decides whether the press is consumed. registered_
 * keeps installing and removing the filter in pairs.
 */
#include "sync/screens/refresh_shortcut_handler.h"

#include "ui/theme/whole_keyboard.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace nurv {

RefreshShortcutHandler::RefreshShortcutHandler(std::function<bool()> enabled, std::function<void()> startManualSync,
                                               QObject* parent)
    : QObject(parent), enabled_(std::move(enabled)), startManualSync_(std::move(startManualSync)) {}

RefreshShortcutHandler::~RefreshShortcutHandler() { unregisterRefreshShortcut(); }

void RefreshShortcutHandler::registerRefreshShortcut() {
    // Without an application object the flag stays false, so a later call can still register.
    if (registered_ || QCoreApplication::instance() == nullptr) return;
    QCoreApplication::instance()->installEventFilter(this);
    registered_ = true;
}

void RefreshShortcutHandler::unregisterRefreshShortcut() {
    if (!registered_) return;
    // The application object may be gone before the handler; then just the flag is cleared.
    if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeEventFilter(this);
    registered_ = false;
}

bool RefreshShortcutHandler::handleRefreshShortcutKey(const QKeyEvent& key) {
    // Auto-repeat is left out so that holding F5 starts one sync. The enabled callback is asked
    // last, and an empty one counts as disabled. False lets the event travel on to its widget.
    if (key.type() != QEvent::KeyPress || key.isAutoRepeat()) return false;
    if (key.key() != Qt::Key_F5 || focusTakesWholeKeyboard()) return false;
    if (!enabled_ || !enabled_()) return false;
    if (startManualSync_) startManualSync_();
    return true;
}

bool RefreshShortcutHandler::eventFilter(QObject* watched, QEvent* event) {
    // Only the key press sent to a widget counts: the same event also passes
    // through its window and would otherwise start a second sync.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    return handleRefreshShortcutKey(*static_cast<const QKeyEvent*>(event));
}

}  // namespace nurv
