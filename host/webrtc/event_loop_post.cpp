#include "webrtc/event_loop_post.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace nurv::host {

void postToEventLoop(std::function<void()> work) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || !work) return;
    QMetaObject::invokeMethod(application, std::move(work), Qt::QueuedConnection);
}

}  // namespace nurv::host
