#include "navigation/frame/online_request_alert_view.h"

#include "core/base/text.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace nurv {

namespace {

// The non-empty parts joined with " · ", else the note (trimmed).
std::string requestLine(std::initializer_list<std::string> parts, const std::string& note) {
    std::string line;
    for (const std::string& part : parts) {
        const std::string trimmed = trimText(part);
        if (trimmed.empty()) continue;
        if (!line.empty()) line += " · ";
        line += trimmed;
    }
    return line.empty() ? trimText(note) : line;
}

}  // namespace

OnlineRequestAlertCard repairRequestAlertCard(const OnlineRequestAlert<RepairRecord>& alert) {
    return {"online_repair_request_alert", "Онлайн-заявка на ремонт",
            requestLine({alert.first.client_name, alert.first.bike_name}, alert.first.description), alert.more};
}

OnlineRequestAlertCard onlineBookingAlertCard(const OnlineRequestAlert<BookingRecord>& alert) {
    return {"online_booking_alert", "Онлайн-бронь",
            requestLine({alert.first.client_name, alert.first.inventory_name}, alert.first.comment), alert.more};
}

OnlineRequestAlertView::OnlineRequestAlertView(const OnlineRequestAlertCard& card, std::function<void()> open,
                                               std::function<void()> dismiss, QWidget* parent)
    : QFrame(parent) {
    const AppColors& c = currentAppColors();
    const QString name = QString::fromStdString(card.objectName);
    setObjectName(name);
    setFixedWidth(330);
    setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                      .arg(name, c.surface.name(), c.borderStrong.name()));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(6);

    auto* head = new QHBoxLayout;
    auto* title = new QLabel(QString::fromStdString(card.title));
    title->setObjectName(QStringLiteral("online_request_alert_title"));
    title->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: 700;").arg(c.text.name()));
    head->addWidget(title, 1);
    if (card.more > 0) {
        auto* more = new QLabel(QStringLiteral("ещё %1").arg(card.more));
        more->setObjectName(QStringLiteral("online_request_alert_more"));
        more->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 1px 7px;")
                                .arg(c.primary.name(), c.primaryTint.name()));
        head->addWidget(more);
    }
    column->addLayout(head);

    auto* line = new QLabel(QString::fromStdString(card.line));
    line->setObjectName(QStringLiteral("online_request_alert_line"));
    line->setWordWrap(true);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(c.textSecondary.name()));
    column->addWidget(line);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* hide = new QPushButton(QStringLiteral("Скрыть"));
    hide->setObjectName(QStringLiteral("online_request_alert_dismiss"));
    hide->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2; border-radius: 8px;"
                       " padding: 4px 12px; min-width: 0px; min-height: 0px; }")
            .arg(c.textSecondary.name(), c.border.name()));
    auto* show = new QPushButton(QStringLiteral("Открыть"));
    show->setObjectName(QStringLiteral("online_request_alert_open"));
    show->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 8px;"
                                       " padding: 5px 14px; font-weight: 600; min-width: 0px; min-height: 0px; }")
                            .arg(c.onPrimary.name(), c.primary.name()));
    connect(hide, &QPushButton::clicked, this, [dismiss = std::move(dismiss)] {
        if (dismiss) dismiss();
    });
    connect(show, &QPushButton::clicked, this, [open = std::move(open)] {
        if (open) open();
    });
    // Compact whatever the application's button style asks for.
    for (QPushButton* button : {hide, show}) {
        button->setFixedHeight(30);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        button->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(button);
    }
    column->addLayout(buttons);
}

}  // namespace nurv
