#include "support/screens/remote_screen/remote_screen_key_handler.h"

#include "support/controller/remote_screen_viewer_state.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace nurv {

RemoteScreenKeyHandler::RemoteScreenKeyHandler(std::weak_ptr<RemoteScreenViewerState> state, QObject* parent)
    : QObject(parent), state_(std::move(state)) {
    if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->installEventFilter(this);
}

RemoteScreenKeyHandler::~RemoteScreenKeyHandler() {
    if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeEventFilter(this);
}

bool RemoteScreenKeyHandler::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // The same event also passes through its window on its way to the
    // widget: only the widget's delivery counts, so one press switches once.
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !watched->isWidgetType()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F11) return false;
    std::shared_ptr<RemoteScreenViewerState> state = state_.lock();
    if (!state || !state->handleFullscreenKey(key->key(), type == QEvent::KeyPress, key->isAutoRepeat())) return false;
    // Taken: the key goes to no parent either.
    key->accept();
    return true;
}

}  // namespace nurv
