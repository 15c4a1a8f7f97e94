#include "support/screens/remote/remote_session_banner_host.h"

#include "support/host_requests/remote_support_host.h"
#include "support/screens/remote/remote_session_banner.h"

#include <QEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace nurv {

namespace {

constexpr int kBannerCornerGap = 18;

}  // namespace

RemoteSessionBannerHost::RemoteSessionBannerHost(std::shared_ptr<RemoteSupportHost> host, QWidget* content)
    : QWidget(content), host_(std::move(host)), content_(content) {
    setObjectName(QStringLiteral("remote-session-banner-host"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content != nullptr) content->installEventFilter(this);
    listener_ = host_->remoteSessionBannerState().addListener([this](const auto&) { follow(); });
    hide();
    follow();
}

RemoteSessionBannerHost::~RemoteSessionBannerHost() { host_->remoteSessionBannerState().removeListener(listener_); }

RemoteSessionBanner* RemoteSessionBannerHost::banner() const {
    return banner_ != nullptr && isVisible() ? banner_ : nullptr;
}

void RemoteSessionBannerHost::follow() {
    const std::optional<RemoteSessionBannerState>& state = host_->remoteSessionBannerState().value();
    if (!state || state->unattendedDesktop) {
        hide();
        return;
    }
    if (banner_ == nullptr) {
        banner_ = new RemoteSessionBanner(*state, this);
        layout()->addWidget(banner_);
    } else {
        banner_->showState(*state);
    }
    show();
    raise();
    place();
}

void RemoteSessionBannerHost::place() {
    if (content_.isNull() || banner_ == nullptr) return;
    layout()->activate();
    const QSize wanted = sizeHint();
    const int width = std::min(wanted.width(), std::max(0, content_->width() - 2 * kBannerCornerGap));
    const int height = std::max(wanted.height(), banner_->minimumSizeHint().height());
    setGeometry(kBannerCornerGap, std::max(0, content_->height() - height - kBannerCornerGap), width, height);
}

bool RemoteSessionBannerHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_.data() && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) place();
    return QWidget::eventFilter(watched, event);
}

}  // namespace nurv
