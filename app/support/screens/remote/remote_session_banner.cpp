#include "support/screens/remote/remote_session_banner.h"

#include "core/base/text.h"
#include "support/screens/remote/remote_support_icons.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/elided_text.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace nurv {

namespace {

constexpr int kBannerDotSize = 10;

QCoro::Task<void> runBannerStop(std::function<QCoro::Task<void>()> stop) {
    if (stop) co_await stop();
}

}  // namespace

QString remoteBannerTitle(const RemoteSessionBannerState& state) {
    const std::string name = trimText(state.controllerName);
    return QStringLiteral("Удалённая поддержка: ") +
           (name.empty() ? QStringLiteral("Суперадминистратор") : QString::fromStdString(name));
}

QString remoteBannerStatus(const RemoteSessionBannerState& state) {
    return state.statusText.empty() ? QStringLiteral("Подключение…") : QString::fromStdString(state.statusText);
}

RemoteSessionBanner::RemoteSessionBanner(const RemoteSessionBannerState& state, QWidget* parent)
    : QFrame(parent), state_(state) {
    setObjectName(QStringLiteral("remote-session-banner"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 10, 10);
    row->setSpacing(12);
    auto* dot = new QLabel(this);
    dot->setObjectName(QStringLiteral("remote-session-banner-dot"));
    dot->setFixedSize(kBannerDotSize, kBannerDotSize);
    row->addWidget(dot, 0, Qt::AlignVCenter);
    auto* texts = new QWidget(this);
    texts->setMaximumWidth(kRemoteBannerTextWidth);
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    title_ = new ElidedLabel(remoteBannerTitle(state), texts);
    title_->setObjectName(QStringLiteral("remote-session-banner-title"));
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    status_ = new ElidedLabel(remoteBannerStatus(state), texts);
    status_->setObjectName(QStringLiteral("remote-session-banner-status"));
    column->addWidget(title_);
    column->addWidget(status_);
    row->addWidget(texts, 1);
    end_ = new QPushButton(QStringLiteral("Завершить"), this);
    end_->setObjectName(QStringLiteral("remote-support-target-end"));
    end_->setCursor(Qt::PointingHandCursor);
    row->addWidget(end_, 0, Qt::AlignVCenter);
    connect(end_, &QPushButton::clicked, this, [this] { static_cast<void>(runBannerStop(state_.stop)); });
    texts_ = texts;
    fitTexts();
    applyColours();
}

void RemoteSessionBanner::fitTexts() {
    // As wide as the longer line needs, 420 at most; the rest is cut.
    const int wanted = std::max(title_->fontMetrics().horizontalAdvance(title_->fullText()),
                                status_->fontMetrics().horizontalAdvance(status_->fullText()));
    texts_->setFixedWidth(std::min(kRemoteBannerTextWidth, wanted + 2));
}

void RemoteSessionBanner::showState(const RemoteSessionBannerState& state) {
    state_ = state;
    title_->setFullText(remoteBannerTitle(state));
    status_->setFullText(remoteBannerStatus(state));
    fitTexts();
    applyColours();
}

QString RemoteSessionBanner::title() const { return title_->fullText(); }
QString RemoteSessionBanner::status() const { return status_->fullText(); }

void RemoteSessionBanner::applyColours() {
    const AppColors& c = currentAppColors();
    // The card is red in both modes; its texts and the button are white on it.
    const QColor red = QColor(0xC4, 0x31, 0x2F);
    setStyleSheet(QStringLiteral("QFrame#remote-session-banner { background: %1; border-radius: %4px; }"
                                 "QFrame#remote-session-banner QLabel { color: white; background: transparent; }"
                                 "QFrame#remote-session-banner QLabel#remote-session-banner-dot { background: white;"
                                 " border-radius: %2px; }"
                                 "QPushButton#remote-support-target-end { color: %1; background: white; border: none;"
                                 " border-radius: 8px; padding: 6px 12px; font-weight: 600; }"
                                 "QPushButton#remote-support-target-end:hover { background: %3; }")
                      .arg(red.name())
                      .arg(kBannerDotSize / 2)
                      .arg(c.dangerTint.name())
                      .arg(kRemoteBannerCornerRadius));
    end_->setIcon(tintedIcon(remoteStopIcon(), red, 16));
}

}  // namespace nurv
