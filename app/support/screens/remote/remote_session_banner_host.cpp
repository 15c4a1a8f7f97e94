#include "support/screens/remote/remote_session_banner_host.h"

#include "support/host_requests/remote_support_host.h"
#include "support/screens/remote/remote_session_banner.h"

#include <QApplication>
#include <QBitmap>
#include <QEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace nurv {

namespace {

constexpr int kBannerCornerGap = 18;

// The state a banner is to show; none while no banner belongs in the window.
std::optional<RemoteSessionBannerState> shownBannerState(RemoteSupportHost& host) {
    const std::optional<RemoteSessionBannerState>& state = host.remoteSessionBannerState().value();
    if (!state || state->unattendedDesktop) return std::nullopt;
    return state;
}

}  // namespace

RemoteSessionBannerHost::RemoteSessionBannerHost(std::shared_ptr<RemoteSupportHost> host, QWidget* content)
    : QWidget(content), host_(std::move(host)), content_(content) {
    setObjectName(QStringLiteral("remote-session-banner-host"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content != nullptr) {
        content->installEventFilter(this);
        window_ = content->window();
        if (window_ != content) window_->installEventFilter(this);
    }
    listener_ = host_->remoteSessionBannerState().addListener([this](const auto&) { follow(); });
    hide();
    follow();
}

RemoteSessionBannerHost::~RemoteSessionBannerHost() {
    host_->remoteSessionBannerState().removeListener(listener_);
    if (!aboveDialog_.isNull()) aboveDialog_->disconnect(this);
    delete aboveDialog_.data();
}

RemoteSessionBanner* RemoteSessionBannerHost::banner() const {
    if (!aboveDialog_.isNull() && aboveDialog_->isVisible()) return aboveDialogBanner_.data();
    return banner_ != nullptr && isVisible() ? banner_ : nullptr;
}

void RemoteSessionBannerHost::follow() {
    const std::optional<RemoteSessionBannerState> state = shownBannerState(*host_);
    if (!state) {
        hide();
        delete aboveDialog_.data();
        return;
    }
    if (banner_ == nullptr) {
        banner_ = new RemoteSessionBanner(*state, this);
        layout()->addWidget(banner_);
    } else {
        banner_->showState(*state);
    }
    if (!aboveDialogBanner_.isNull()) aboveDialogBanner_->showState(*state);
    show();
    raise();
    place();
    followModalDialog();
}

void RemoteSessionBannerHost::place() {
    if (content_.isNull() || banner_ == nullptr) return;
    layout()->activate();
    const QSize wanted = sizeHint();
    const int width = std::min(wanted.width(), std::max(0, content_->width() - 2 * kBannerCornerGap));
    const int height = std::max(wanted.height(), banner_->minimumSizeHint().height());
    setGeometry(kBannerCornerGap, std::max(0, content_->height() - height - kBannerCornerGap), width, height);
    placeAboveDialog();
}

void RemoteSessionBannerHost::followModalDialog() {
    const std::optional<RemoteSessionBannerState> state = shownBannerState(*host_);
    QWidget* modal = QApplication::activeModalWidget();
    const bool blocked = state && modal != nullptr && modal->isVisible() && !window_.isNull() &&
                         modal->window() != window_.data() && !modal->window()->isAncestorOf(window_.data());
    if (!blocked) {
        delete aboveDialog_.data();
        return;
    }
    QWidget* dialog = modal->window();
    if (!aboveDialog_.isNull() && aboveDialog_->parentWidget() == dialog) {
        placeAboveDialog();
        return;
    }
    delete aboveDialog_.data();
    // A tool window of the dialog stays above it and is not blocked by it;
    // it never takes the focus from the dialog.
    auto* above = new QWidget(dialog, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    above->setObjectName(QStringLiteral("remote-session-banner-above-dialog"));
    above->setAttribute(Qt::WA_ShowWithoutActivating);
    auto* column = new QVBoxLayout(above);
    column->setContentsMargins(0, 0, 0, 0);
    aboveDialogBanner_ = new RemoteSessionBanner(*state, above);
    column->addWidget(aboveDialogBanner_);
    above->installEventFilter(this);
    // A question opened over the dialog blocks the dialog; once the dialog
    // (or the question) goes, the next one in front takes the banner.
    dialog->installEventFilter(this);
    connect(above, &QObject::destroyed, this, [this] { followLater(); });
    aboveDialog_ = above;
    placeAboveDialog();
    above->show();
}

void RemoteSessionBannerHost::placeAboveDialog() {
    if (aboveDialog_.isNull() || content_.isNull()) return;
    aboveDialog_->adjustSize();
    const QSize size = aboveDialog_->size();
    // The card's round corners cut from the window itself: a see-through
    // window shows black where the desktop composes no transparency.
    QBitmap shape(size);
    shape.fill(Qt::color0);
    QPainter painter(&shape);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::color1);
    painter.drawRoundedRect(QRect(QPoint(0, 0), size), kRemoteBannerCornerRadius, kRemoteBannerCornerRadius);
    painter.end();
    aboveDialog_->setMask(shape);
    const QPoint corner(kBannerCornerGap, std::max(0, content_->height() - size.height() - kBannerCornerGap));
    aboveDialog_->move(content_->mapToGlobal(corner));
}

void RemoteSessionBannerHost::followLater() {
    // The modal stack has settled once the event that changed it is handled.
    if (followQueued_) return;
    followQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        followQueued_ = false;
        followModalDialog();
    });
}

bool RemoteSessionBannerHost::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == content_.data() && (type == QEvent::Resize || type == QEvent::Show)) place();
    // The window (or the small window above a dialog, with its dialog) is
    // blocked or set free as a modal dialog opens or closes.
    const bool dialogInFront = !aboveDialog_.isNull() && watched == aboveDialog_->parentWidget();
    if ((watched == window_.data() || watched == aboveDialog_.data() || dialogInFront) &&
        (type == QEvent::WindowBlocked || type == QEvent::WindowUnblocked || type == QEvent::Hide))
        followLater();
    // Every dialog the banner was ever shown above is watched: it may come
    // to the front again once a question over it closes.
    if (watched != window_.data() && watched != content_.data() && watched != aboveDialog_.data() &&
        type == QEvent::WindowUnblocked)
        followLater();
    if (watched == window_.data() && (type == QEvent::Move || type == QEvent::Resize)) placeAboveDialog();
    return QWidget::eventFilter(watched, event);
}

}  // namespace nurv
