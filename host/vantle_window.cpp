#include "vantle_window.h"

#include "first_frame_probe.h"

#include <QCloseEvent>

namespace nurv::host {

VantleWindow::VantleWindow(VantleWindowSettings settings, VantleWindowPlatform platform)
    : settings_(std::move(settings)), platform_(std::move(platform)) {
    // The application recognises its main window by this class.
    setObjectName(QString::fromLatin1(kMainWindowClassName));
    if (!platform_.tray) platform_.tray = systemTrayHost();
    if (!platform_.indicator) platform_.indicator = desktopIndicatorWindow();
    if (!platform_.system) platform_.system = desktopWindowSystem(this);
    if (!platform_.startup) platform_.startup = editionStartupRegistry(settings_.edition);

    HostChannelServices services;
    services.window = platform_.system.get();
    const HostEdition edition = settings_.edition;
    StartupRegistry* startup = platform_.startup.get();
    const QString executable = settings_.executablePath;
    services.readLaunchAtStartup = [edition, startup] { return ReadLaunchAtStartup(edition, startup); };
    services.writeLaunchAtStartup = [edition, startup, executable](bool on) {
        return WriteLaunchAtStartup(edition, startup, on, executable);
    };
    services.configureLaunchAtStartup = [edition, startup, executable] {
        return ConfigureLaunchAtStartup(edition, startup, executable);
    };
    services.showIndicator = [this] { return ShowIndicator(); };
    services.hideIndicator = [this] { HideIndicator(); };
    channel_ = std::make_unique<HostWindowChannel>(this, std::move(services));

    platform_.tray->onOpen = [this] { HandleTrayMessage(TrayEvent::open); };
    platform_.tray->onExit = [this] { HandleTrayMessage(TrayEvent::exit); };
    // A click on the indicator asks the application to stop; no reply is awaited.
    platform_.indicator->onClicked = [this] { channel_->callApplication("remoteDesktopStopRequested", "null", {}); };
}

VantleWindow::~VantleWindow() { OnTornDown(); }

void VantleWindow::OnTornDown() {
    RemoveTrayIcon();
    HideIndicator();
}

bool VantleWindow::Open(const QString& title, QPoint origin, QSize size) {
    setWindowTitle(title);
    move(origin);
    resize(size);
    return OnOpened();
}

bool VantleWindow::OnOpened() {
    // A tray icon that cannot be added now is tried again at the first close.
    if (settings_.hostFeatures) AddTrayIcon();
    if (settings_.showWhenFirstFrameReady) Reveal();
    return true;
}

void VantleWindow::Reveal() { showNormal(); }

void VantleWindow::BringToFront() {
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
    markHostEvent(isVisible() ? "brought-to-front" : "bring-to-front-failed");
}

bool VantleWindow::AddTrayIcon() {
    if (!settings_.hostFeatures) return false;
    return platform_.tray->add();
}

void VantleWindow::RemoveTrayIcon() {
    if (platform_.tray && platform_.tray->present()) platform_.tray->remove();
}

void VantleWindow::HandleTrayMessage(TrayEvent event) {
    if (event == TrayEvent::open) {
        BringToFront();
        return;
    }
    quitting_ = true;
    RemoveTrayIcon();
    close();
}

bool VantleWindow::HandleCloseRequest() {
    if (!settings_.hostFeatures || quitting_) return false;
    if (settings_.edition == HostEdition::demo) {
        quitting_ = true;
        RemoveTrayIcon();
        return false;
    }
    // Without an icon to come back through, the window stays open.
    if (!platform_.tray->present() && !AddTrayIcon()) return true;
    hide();
    if (!balloonShown_) {
        platform_.tray->showBalloon(QString::fromUtf8(kTrayBalloonTitle), QString::fromUtf8(kTrayBalloonText));
        balloonShown_ = true;
    }
    return true;
}

void VantleWindow::closeEvent(QCloseEvent* event) {
    if (HandleCloseRequest()) {
        event->ignore();
        return;
    }
    event->accept();
    ended_ = true;
    OnTornDown();
    if (endLoop_) endLoop_();
}

bool VantleWindow::ShowIndicator() {
    const QRect area = platform_.system->primaryWorkArea();
    return platform_.indicator->showAt(area.topLeft() + QPoint(12, 10));
}

void VantleWindow::HideIndicator() {
    if (platform_.indicator && platform_.indicator->exists()) platform_.indicator->destroy();
}

}  // namespace nurv::host
