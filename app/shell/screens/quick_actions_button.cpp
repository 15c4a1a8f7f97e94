#include "shell/screens/quick_actions_button.h"

#include "ui/controls/app_icons.h"
#include "ui/theme/app_colors.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMenu>

#include <optional>

namespace nurv {

QIcon quickActionIcon(QuickActionId id) {
    const auto asset = [](QuickActionId action) {
        switch (action) {
            case QuickActionId::eveningReport:
                return QStringLiteral("receipt");
            case QuickActionId::newRental:
                return QStringLiteral("plus_circle");
            case QuickActionId::newRepair:
                return QStringLiteral("spanner_circle");
            case QuickActionId::sellPart:
                return QStringLiteral("cash_register");
            case QuickActionId::takeAdvance:
                return QStringLiteral("banknotes");
            case QuickActionId::encashment:
                return QStringLiteral("cash_machine");
            case QuickActionId::refreshLocal:
                return QStringLiteral("refresh");
            case QuickActionId::checkApi:
                return QStringLiteral("cloud_tick");
            case QuickActionId::checkUpdates:
                return QStringLiteral("download_screen");
            case QuickActionId::loadData:
                return QStringLiteral("download");
        }
        return QStringLiteral("bolt");
    };
    return appAssetIcon(asset(id));
}

QuickActionsButton::QuickActionsButton(const QuickActionsMenuModel& model, std::function<void(const QString&)> choose,
                                       QWidget* parent)
    : QToolButton(parent) {
    setObjectName(QStringLiteral("nurv3-quick-actions"));
    setAccessibleName(QStringLiteral("Быстрые действия"));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(18, 18));
    setToolTip(QStringLiteral("Быстрые действия"));
    setPopupMode(QToolButton::InstantPopup);
    setEnabled(model.enabled);
    // In the colours of the active set, as the top bar's other controls.
    const AppColors& colors = currentAppColors();
    setStyleSheet(QStringLiteral("QToolButton#nurv3-quick-actions { background: %1; color: %2; border: 1px solid %3; "
                                 "border-radius: 10px; font-size: 15px; padding: 0 6px; }"
                                 "QToolButton#nurv3-quick-actions:hover { background: %4; }"
                                 "QToolButton#nurv3-quick-actions:disabled { color: %5; }")
                      .arg(colors.surface.name(), colors.text.name(), colors.border.name(), colors.primaryTint.name(),
                           colors.textMuted.name()));
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("nurv3-quick-actions-menu"));
    for (const QuickActionsMenuEntry& entry : model.entries) {
        if (entry.dividerBefore) menu->addSeparator();
        QAction* action = menu->addAction(entry.label);
        action->setObjectName(entry.key.isEmpty() ? QStringLiteral("quick-action-") + entry.value : entry.key);
        action->setData(entry.value);
        connect(action, &QAction::triggered, this, [choose, value = entry.value] {
            if (choose) choose(value);
        });
    }
    setMenu(menu);
    if (model.badge > 0) {
        badge_ = new QLabel(QString::number(model.badge), this);
        badge_->setObjectName(QStringLiteral("nurv3-quick-actions-badge"));
        badge_->setAlignment(Qt::AlignCenter);
        badge_->setStyleSheet(QStringLiteral(
            "background:#E5484D;color:white;border-radius:8px;font-size:10px;font-weight:600;padding:0 4px;"));
        badge_->setMinimumSize(16, 16);
        badge_->adjustSize();
    }
    setMinimumSize(36, 36);
    drawBolt();
}

void QuickActionsButton::drawBolt() {
    const AppColors& colors = currentAppColors();
    // The disabled form drawn too: the one the style makes of it greys the
    // muted bolt below 3:1 on the bar.
    const int size = iconSize().width();
    QIcon bolt;
    bolt.addPixmap(tintedIcon(appBoltIcon(), colors.text, size).pixmap(size, size), QIcon::Normal);
    bolt.addPixmap(tintedIcon(appBoltIcon(), colors.textMuted, size).pixmap(size, size), QIcon::Disabled);
    setIcon(bolt);
    if (menu() == nullptr) return;
    for (QAction* action : menu()->actions()) {
        if (const std::optional<QuickActionId> id = parseQuickActionKey(action->data().toString().toStdString()))
            action->setIcon(tintedIcon(quickActionIcon(*id), colors.text, iconSize().width()));
    }
}

void QuickActionsButton::changeEvent(QEvent* event) {
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::EnabledChange) drawBolt();
}

void QuickActionsButton::resizeEvent(QResizeEvent* event) {
    QToolButton::resizeEvent(event);
    if (badge_) badge_->move(width() - badge_->width(), 0);
}

}  // namespace nurv
