#include "sync/screens/manual_sync_key_handler.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace nurv {

ManualSyncKeyHandler::ManualSyncKeyHandler(std::function<bool()> canRun, std::function<void()> startManualSync,
                                           QObject* parent)
    : QObject(parent), canRun_(std::move(canRun)), startManualSync_(std::move(startManualSync)) {}

ManualSyncKeyHandler::~ManualSyncKeyHandler() { remove(); }

void ManualSyncKeyHandler::install() {
    if (installed_ || QCoreApplication::instance() == nullptr) return;
    QCoreApplication::instance()->installEventFilter(this);
    installed_ = true;
}

void ManualSyncKeyHandler::remove() {
    if (!installed_) return;
    if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeEventFilter(this);
    installed_ = false;
}

bool ManualSyncKeyHandler::eventFilter(QObject* watched, QEvent* event) {
    // Only the key press sent to a widget counts: the same event also passes
    // through its window and would otherwise start a second sync.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (key->key() != Qt::Key_F5 || key->isAutoRepeat()) return false;
    if (!canRun_ || !canRun_()) return false;
    if (startManualSync_) startManualSync_();
    return true;
}

}  // namespace nurv
