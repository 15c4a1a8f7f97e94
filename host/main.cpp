#include "app_module_loader.h"
#include "first_frame_probe.h"
#include "host_edition.h"
#include "platform/instance_lock.h"
#include "vantle_window.h"
#include "webrtc/native_webrtc_stack.h"

#include <QApplication>

#include <cstdio>
#include <memory>
#include <vector>

int main(int argc, char** argv) {
    using namespace nurv::host;
    QApplication application(argc, argv);
    // The window hides into the tray on close; the program ends only when
    // the window says so.
    QApplication::setQuitOnLastWindowClosed(false);

    const HostSwitches switches = readHostSwitches(ReadCommandLineArguments());
    const HostEdition edition = currentHostEdition();
    const QString lockName = ScopedInstanceName(QString::fromLatin1(kInstanceLockBase));
    const QString showName = ScopedInstanceName(QString::fromLatin1(kShowExistingWindowBase));

    // The probe instance runs beside the normal one: no lock, no tray, no
    // window shown.
    std::unique_ptr<InstanceLock> lock;
    if (!switches.probe) {
        lock = localInstanceLock(lockName, showName);
        switch (lock->acquire()) {
            case InstanceLock::Outcome::acquired:
                break;
            case InstanceLock::Outcome::heldElsewhere:
                // The running instance shows its window; this start ends.
                lock->sendShowRequest();
                return 0;
            case InstanceLock::Outcome::failed:
                std::fprintf(stderr, "Cannot take the single-instance lock.\n");
                return 1;
        }
    }

    // The WebRTC stack of remote support, handed over before the entry; it
    // outlives the window and the module's sessions. Its library starts with
    // the first session, so the sign-in does not carry it. The probe
    // instance has a stack of its own, so that it opens the desktop capture
    // the way a session does. The demo's stand-in and both its windows may
    // live on one computer with no network but loopback.
    NativeWebRtcOptions webrtcOptions;
    webrtcOptions.includeLoopback = edition == HostEdition::demo;
    auto webrtc = std::make_unique<NativeWebRtcStack>(webrtcOptions);

    VantleWindowSettings settings;
    settings.edition = edition;
    settings.hostFeatures = !switches.probe;
    settings.showWhenFirstFrameReady = !switches.probe && !switches.background;
    settings.executablePath = QCoreApplication::applicationFilePath();
    VantleWindow window(settings, {});
    window.EndLoopOnDestroy([] { QCoreApplication::quit(); });
    if (lock && lock->listen([&window] { window.BringToFront(); })) markHostEvent("listening");
    // The probe reads the main window's identity although the window never
    // shows: its native window is made here, hidden.
    if (switches.probe) window.winId();

    AppModuleLoader loader(QCoreApplication::applicationDirPath());
    NurvAppMainFn entry = loader.load();
    if (entry == nullptr) {
        std::fprintf(stderr, "Cannot load the application module %s: %s\n", qPrintable(loader.modulePath()),
                     qPrintable(loader.errorText()));
        return 1;
    }

    if (NurvAppInstallWebRtcFn install = loader.webRtcInstaller(); install != nullptr) install(webrtc.get());

    // The whole command line goes to the application unchanged.
    std::vector<const char*> arguments(argv, argv + argc);
    const int started = entry(argc, arguments.data(), &window.channel());
    if (started != 0) return started;
    watchFirstFrame(&window);
    if (!window.Open(mainWindowTitle(edition), QPoint(10, 10), QSize(1280, 720))) return 1;
    return application.exec();
}
