/*
 * Lays out one row of icon, message, optional version chip and refresh button, coloured by a
 * single flag. That flag is set in the initialiser list, before the body picks the tint, icon and
 * icon colour from it. Nothing updates the row afterwards, so a changed status needs a new widget.
 */
#include "shell/settings/settings_server_status_head.h"

#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/drawn_icon_label.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace nurv {
// Either a version conflict or a copy that is not loaded raises attention: loaded with a conflict
// shows the danger colours and "cloud_off", and only loaded without one shows the primary colours
// and "cloud_done".
SettingsServerStatusHead::SettingsServerStatusHead(bool loaded, bool versionConflict, const QString& statusText,
                                                   std::optional<std::int64_t> version, std::function<void()> onRefresh,
                                                   QWidget* parent)
    : QFrame(parent), attention_(versionConflict || !loaded) {
    const AppColors& c = currentAppColors();
    setObjectName(QStringLiteral("nurv_settings_status"));
    // The selector names this one frame, so the labels inside do not inherit its background and
    // rounded corners.
    setStyleSheet(QStringLiteral("QFrame#nurv_settings_status { background: %1; border-radius: 12px; }")
                      .arg((attention_ ? c.dangerTint : c.primaryTint).name()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 8, 8);
    const QString iconName = attention_ ? QStringLiteral("cloud_off") : QStringLiteral("cloud_done");
    QLabel* icon = drawnIconLabel(appIconNamed(iconName), attention_ ? c.danger : c.primary, 20, nullptr,
                                  QStringLiteral("nurv_settings_status_icon"));
    // Keeps the icon's name readable from the label, which otherwise holds only the drawn picture.
    icon->setProperty("iconName", iconName);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    auto* text = new QLabel(statusText);
    text->setObjectName(QStringLiteral("nurv_settings_status_text"));
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(c.text.name()));
    // The only item with a stretch factor: the message takes the spare width and wraps, while the
    // chip and button stay at the right edge.
    row->addWidget(text, 1, Qt::AlignVCenter);
    // Without a version no chip is made, rather than an empty one. Version 0 is still a version
    // and is shown.
    if (version) {
        auto* chip = new QLabel(QStringLiteral("Версия ") + QString::number(*version));
        chip->setObjectName(QStringLiteral("nurv_settings_status_version"));
        chip->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; "
                                           "border-radius: 8px; padding: 3px 10px; }")
                                .arg(c.text.name(), c.surface.name(), c.border.name()));
        row->addWidget(chip, 0, Qt::AlignVCenter);
    }
    auto* refresh = new QToolButton;
    refresh->setObjectName(QStringLiteral("refresh_nurv_settings_head"));
    refresh->setText(QStringLiteral("⟳"));
    refresh->setProperty("iconName", QStringLiteral("refresh"));
    refresh->setToolTip(QStringLiteral("Обновить с сервера"));
    // Its own look in every state: under the frame's style sheet a plain tool
    // button is drawn as a black box.
    refresh->setStyleSheet(QStringLiteral("QToolButton { background: transparent; color: %1; border: none; "
                                          "border-radius: 8px; padding: 2px 8px; font-size: 16px; }"
                                          "QToolButton:hover { background: %2; }"
                                          "QToolButton:disabled { color: %3; }")
                               .arg(c.text.name(), c.surface.name(), c.textSecondary.name()));
    showGlyphAsDrawnIcon(refresh, c.text);
    // Must come before the connect below, which moves onRefresh into its lambda; read after that,
    // the function could test as empty and disable the button. Without a callback the button stays
    // visible but cannot be clicked.
    refresh->setEnabled(static_cast<bool>(onRefresh));
    connect(refresh, &QToolButton::clicked, this, [onRefresh = std::move(onRefresh)] {
        if (onRefresh) onRefresh();
    });
    row->addWidget(refresh, 0, Qt::AlignVCenter);
}

}  // namespace nurv
