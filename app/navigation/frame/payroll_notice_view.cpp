#include "navigation/frame/payroll_notice_view.h"

#include "ui/controls/app_icons.h"
#include "ui/controls/drawn_icon_label.h"
#include "ui/theme/app_colors.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace nurv {

namespace {

QProgressBar* busyIndicator(int height) {
    auto* progress = new QProgressBar;
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedHeight(height);
    return progress;
}

}  // namespace

PayrollNoticeView::PayrollNoticeView(const PayrollNoticeCard& card, std::function<void()> retry, QWidget* parent)
    : QWidget(parent) {
    const AppColors& c = currentAppColors();
    auto* outer = new QVBoxLayout(this);
    outer->addStretch(1);
    auto* box = new QFrame;
    box->setObjectName(QString::fromStdString(card.key));
    box->setMaximumWidth(520);
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
                           .arg(QString::fromStdString(card.key), c.surface.name(), c.border.name()));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(24, 22, 24, 22);
    column->setSpacing(10);
    if (card.icon == PayrollNoticeIcon::progress) {
        column->addWidget(busyIndicator(6));
    } else {
        const bool error = card.icon == PayrollNoticeIcon::error;
        QLabel* icon = drawnIconLabel(error ? appWarningIcon() : appAssetIcon(QStringLiteral("banknotes")),
                                      error ? c.danger : c.primary, 38, nullptr, QStringLiteral("payroll-notice-icon"));
        column->addWidget(icon);
    }
    auto* title = new QLabel(QString::fromStdString(card.title));
    title->setObjectName(QStringLiteral("payroll-notice-title"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    QFont titleFont = title->font();
    titleFont.setPixelSize(16);
    titleFont.setWeight(QFont::Bold);
    title->setFont(titleFont);
    title->setStyleSheet(QStringLiteral("color: %1;").arg(c.text.name()));
    column->addWidget(title);
    auto* body = new QLabel(QString::fromUtf8(kPayrollNoticeBody));
    body->setAlignment(Qt::AlignCenter);
    body->setWordWrap(true);
    body->setStyleSheet(QStringLiteral("color: %1;").arg(c.textMuted.name()));
    column->addWidget(body);
    if (card.retryShown) {
        auto* button = new QPushButton(QStringLiteral("Повторить"));
        button->setIcon(tintedIcon(appRefreshIcon(), c.onPrimary, 16));
        button->setObjectName(QStringLiteral("payroll-notice-retry"));
        button->setEnabled(card.retryEnabled && static_cast<bool>(retry));
        connect(button, &QPushButton::clicked, this, [retry] { retry(); });
        column->addWidget(button, 0, Qt::AlignHCenter);
    }
    auto* centre = new QHBoxLayout;
    centre->addStretch(1);
    centre->addWidget(box, 1);
    centre->addStretch(1);
    outer->addLayout(centre);
    outer->addStretch(1);
}

QWidget* withPayrollOverlays(QWidget* screen, const PayrollScreenOverlays& overlays) {
    if (!overlays.refreshing && !overlays.banner) return screen;
    const AppColors& c = currentAppColors();
    auto* holder = new QWidget;
    auto* grid = new QGridLayout(holder);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(screen, 0, 0);
    if (overlays.refreshing) {
        QProgressBar* strip = busyIndicator(3);
        strip->setObjectName(QString::fromLatin1(kPayrollDataRefreshingKey));
        grid->addWidget(strip, 0, 0, Qt::AlignTop);
    }
    if (overlays.banner) {
        auto* banner = new QLabel(QString::fromStdString(*overlays.banner));
        banner->setObjectName(QStringLiteral("payroll-data-banner"));
        banner->setWordWrap(true);
        banner->setAlignment(Qt::AlignCenter);
        QColor fill = c.warning;
        fill.setAlphaF(0.94);
        banner->setStyleSheet(QStringLiteral("background: %1; color: %2; font-weight: 700; border-radius: 10px;"
                                             " padding: 8px 12px; margin: 8px 12px 0 12px;")
                                  .arg(fill.name(QColor::HexArgb), c.onPrimary.name()));
        grid->addWidget(banner, 0, 0, Qt::AlignTop);
    }
    return holder;
}

}  // namespace nurv
