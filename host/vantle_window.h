#pragma once
// The host's main window: the application's content, the window channel,
// the tray icon with close-to-tray, the launch-at-startup preference and
// the remote-desktop indicator. In probe mode (no host features) there is
// no tray, no close-to-tray and the window is never shown.

#include "host_edition.h"
#include "host_window_channel.h"
#include "platform/indicator_window.h"
#include "platform/startup_registry.h"
#include "platform/tray_host.h"

#include <QMainWindow>

#include <functional>
#include <memory>

namespace nurv::host {

struct VantleWindowSettings {
    HostEdition edition = HostEdition::stable;
    bool showWhenFirstFrameReady = true;
    bool hostFeatures = true;
    // The running executable, which the autostart entry starts.
    QString executablePath;
};

// The desktop pieces the window works through; empty ones are made for
// this desktop (the startup registry only outside the demo edition).
struct VantleWindowPlatform {
    std::unique_ptr<TrayHost> tray;
    std::unique_ptr<StartupRegistry> startup;
    std::unique_ptr<IndicatorWindow> indicator;
    std::unique_ptr<HostWindowSystem> system;
};

class VantleWindow final : public QMainWindow {
public:
    VantleWindow(VantleWindowSettings settings, VantleWindowPlatform platform);
    ~VantleWindow() override;

    HostWindowChannel& channel() { return *channel_; }

    // Titles the window, places it at `origin` with a client area of `size`
    // (logical pixels, which the desktop scales), adds the tray icon (host
    // features) and shows it unless told to start hidden.
    bool Open(const QString& title, QPoint origin, QSize size);
    // Ends the event loop once the window has closed for good.
    void EndLoopOnDestroy(std::function<void()> endLoop) { endLoop_ = std::move(endLoop); }
    void Reveal();
    // Restores, shows, raises and activates the window.
    void BringToFront();

    bool AddTrayIcon();
    void RemoveTrayIcon();
    enum class TrayEvent { open, exit };
    void HandleTrayMessage(TrayEvent event);
    // True when the close was taken over (window hidden or kept).
    bool HandleCloseRequest();

    bool ShowIndicator();
    void HideIndicator();

    bool quitting() const { return quitting_; }
    bool ended() const { return ended_; }
    TrayHost& tray() { return *platform_.tray; }
    IndicatorWindow& indicator() { return *platform_.indicator; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // After the window exists: the tray icon (host features) and the first show.
    bool OnOpened();
    void OnTornDown();

    VantleWindowSettings settings_;
    VantleWindowPlatform platform_;
    std::unique_ptr<HostWindowChannel> channel_;
    std::function<void()> endLoop_;
    bool quitting_ = false;
    bool balloonShown_ = false;
    bool ended_ = false;
};

}  // namespace nurv::host
