#pragma once
// The layer over the application's content that shows the banner of a
// running remote support session in the content's lower left corner: it
// follows the published banner state, shows nothing while there is none or
// while it marks an unattended desktop session (the host's indicator
// window shows those), and keeps to its corner when the content resizes.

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

    // The banner while one is shown; none otherwise.
    RemoteSessionBanner* banner() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    void place();

    std::shared_ptr<RemoteSupportHost> host_;
    QPointer<QWidget> content_;
    RemoteSessionBanner* banner_ = nullptr;
    int listener_ = 0;
};

}  // namespace nurv
