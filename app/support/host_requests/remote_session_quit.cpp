#include "support/host_requests/remote_session_quit.h"

#include "support/host_requests/remote_support_host.h"
#include "support/remote_session_notifier.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

namespace nurv {

namespace {

QCoro::Task<void> revokeThenQuitLoop(std::shared_ptr<RemoteSupportHost> host, std::shared_ptr<bool> done,
                                     QPointer<QEventLoop> loop) {
    try {
        co_await host->revokeRemoteSupportConsent();
    } catch (...) {
        // The end procedure reports through the session and the log.
    }
    *done = true;
    if (!loop.isNull()) loop->quit();
}

}  // namespace

bool endLiveSessionBeforeQuit(const std::shared_ptr<RemoteSupportHost>& host, std::chrono::milliseconds bound) {
    if (!host || !host->currentHostSession()) return true;
    QEventLoop loop;
    auto done = std::make_shared<bool>(false);
    static_cast<void>(revokeThenQuitLoop(host, done, &loop));
    if (*done) return true;
    QTimer::singleShot(bound, &loop, &QEventLoop::quit);
    loop.exec();
    return *done;
}

void endLiveSessionOnQuit(std::weak_ptr<RemoteSupportHost> host) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) return;
    QObject::connect(application, &QCoreApplication::aboutToQuit, application, [host] {
        if (std::shared_ptr<RemoteSupportHost> alive = host.lock()) endLiveSessionBeforeQuit(alive);
    });
}

}  // namespace nurv
