#pragma once
// The layer over the application's content that shows the banner of a
// running remote support session in the content's lower left corner: it
// follows the published banner state, shows nothing while there is none or
// while it marks an unattended desktop session (the host's indicator
// window shows those), and keeps to its corner when the content resizes.
// While a modal dialog blocks the window, the banner is shown at the same
// spot in a small window of that dialog's own, above it, so that
// «Завершить» stays within the employee's reach.

#include <QPointer>
#include <QWidget>

#include <memory>

namespace nurv {

class RemoteSessionBanner;
class RemoteSupportHost;

class RemoteSessionBannerHost final : public QWidget {
    Q_OBJECT
public:
    RemoteSessionBannerHost(std::shared_ptr<RemoteSupportHost> host, QWidget* content);
    ~RemoteSessionBannerHost() override;

    // The banner the employee can press while one is shown (the one above
    // a modal dialog while one is open); none otherwise.
    RemoteSessionBanner* banner() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    void place();
    // Puts the banner above the modal dialog in front, or back over the
    // content when none blocks the window.
    void followModalDialog();
    void placeAboveDialog();
    void followLater();

    std::shared_ptr<RemoteSupportHost> host_;
    QPointer<QWidget> content_;
    QPointer<QWidget> window_;
    RemoteSessionBanner* banner_ = nullptr;
    // The small window above a modal dialog, its child; gone with it.
    QPointer<QWidget> aboveDialog_;
    QPointer<RemoteSessionBanner> aboveDialogBanner_;
    bool followQueued_ = false;
    int listener_ = 0;
};

}  // namespace nurv
