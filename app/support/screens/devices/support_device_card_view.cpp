#include "support/screens/devices/support_device_card_view.h"

#include "core/base/text.h"
#include "support/devices/support_device_card.h"
#include "support/devices/support_device_health.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/wrap_layout.h"
#include "ui/theme/app_colors.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace nurv {
namespace support_device_card_parts {

QLabel* lineLabel(const std::string& text, const QColor& color, const QString& name) {
    auto* label = new QLabel(toQString(text));
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    return label;
}

QPushButton* actionButton(const QString& label, const QString& name, bool running, bool enabled,
                          std::function<void()> press) {
    QPushButton* button = makeAppButton(label, name, AppButtonLook::outlined);
    // A running command shows the drawn busy icon, not a font sign.
    if (running) setAppButtonIcon(button, appRefreshIcon(), AppButtonLook::outlined);
    button->setEnabled(enabled && !running);
    if (press) QObject::connect(button, &QPushButton::clicked, button, [press] { press(); });
    return button;
}

}  // namespace support_device_card_parts

using namespace support_device_card_parts;

QWidget* deviceCardCell(const QString& label, const QString& value, bool sentence) {
    constexpr int kCellWidth = 170;
    constexpr int kCellGap = 14;
    auto* cell = new QWidget;
    cell->setObjectName(QStringLiteral("support-device-cell"));
    cell->setFixedWidth(sentence ? 2 * kCellWidth + kCellGap : kCellWidth);
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    const AppColors& colors = currentAppColors();
    auto* caption = new QLabel(label);
    caption->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(colors.textMuted.name()));
    column->addWidget(caption);
    const QString shown = value.trimmed().isEmpty() ? QStringLiteral("-") : value;
    auto* text = new QLabel;
    text->setObjectName(QStringLiteral("support-device-cell-value"));
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(colors.text.name()));
    column->addWidget(text);
    if (sentence) {
        text->setText(shown);
        return cell;
    }
    // Two lines at most: the rest is cut with an ellipsis.
    const QFontMetrics metrics(text->font());
    text->setText(metrics.elidedText(shown, Qt::ElideRight, 2 * (kCellWidth - 4)));
    text->setToolTip(shown);
    text->setMaximumHeight(metrics.lineSpacing() * 2 + 2);
    return cell;
}

QPushButton* supportCommandButton(const std::string& deviceId, const std::string& command, const QString& label,
                                  const std::set<std::string>& commandsInFlight, std::function<void()> press) {
    const bool running = commandsInFlight.contains(supportCommandKey(deviceId, command));
    return actionButton(label, toQString("support-command-" + command + "-" + deviceId), running, true,
                        std::move(press));
}

QWidget* buildSupportDeviceCard(const SupportDeviceCardInputs& in) {
    const SupportDevice& device = *in.device;
    const AppColors& colors = currentAppColors();
    const SupportDeviceHealth health = supportDeviceHealth(device);
    auto* card = new QFrame;
    card->setObjectName(toQString("support-device-card-" + device.id));
    const bool attention = DeviceCardAttention(device);
    card->setProperty("attention", attention);
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: %3px solid %4; border-radius: 12px; }")
                            .arg(card->objectName(), colors.surface.name(), attention ? "2" : "1",
                                 (attention ? colors.warning : colors.border).name()));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);

    auto* title = new QWidget;
    title->setObjectName(toQString("support-device-title-" + device.id));
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(8);
    const QColor dot = device.online ? colors.success : colors.textMuted;
    auto* mark = new QLabel;
    mark->setFixedSize(10, 10);
    mark->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;").arg(dot.name()));
    titleRow->addWidget(mark);
    auto* name = new QLabel(toQString(in.displayName));
    name->setObjectName(QStringLiteral("support-device-name"));
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    titleRow->addWidget(name);
    titleRow->addWidget(lineLabel(supportDeviceStatusText(device), dot, QStringLiteral("support-device-status")));
    titleRow->addStretch(1);
    column->addWidget(title);

    auto* cells = new QWidget;
    auto* cellFlow = new WrapLayout(cells, 14);
    cellFlow->setContentsMargins(0, 0, 0, 0);
    for (const DeviceCardCellText& cell : deviceCardCellTexts(device))
        cellFlow->addWidget(deviceCardCell(toQString(cell.label), toQString(cell.value), cell.sentence));
    column->addWidget(cells);

    if (const std::optional<std::string> error = deviceCardErrorLine(device))
        column->addWidget(lineLabel(*error, colors.danger, QStringLiteral("support-device-error")));
    if (const std::optional<std::string> reason = deviceCardReasonLine(device))
        column->addWidget(lineLabel(*reason, health.watchdogAlarm ? colors.warning : colors.textSecondary,
                                    QStringLiteral("support-device-reason")));

    auto* actions = new QWidget;
    auto* actionFlow = new WrapLayout(actions, 8);
    actionFlow->setContentsMargins(0, 0, 0, 0);
    const std::string& id = device.id;
    if (in.connectOffered && offersRemoteConnect(device))
        actionFlow->addWidget(actionButton(toQString(remoteConnectLabel(device)),
                                           toQString("support-device-connect-" + id), in.connectRunning,
                                           !remoteConnectWaitsForUpdate(device), in.connect));
    if (in.accessOffered && offersUnattendedAccess(device))
        actionFlow->addWidget(actionButton(toQString(unattendedAccessLabel(device)),
                                           toQString("support-device-access-" + id), in.accessRunning, true,
                                           in.changeAccess));
    const auto commandButton = [&](const SupportCommandEntry& entry) {
        const std::string command = entry.command;
        std::function<void(std::string)> send = in.sendCommand;
        actionFlow->addWidget(supportCommandButton(id, command, QString::fromUtf8(entry.label), *in.commandsInFlight,
                                                   [send, command] { send(command); }));
    };
    for (const SupportCommandEntry& entry : kSupportCommandButtons) {
        if (std::string_view(entry.command) == "check_update")
            actionFlow->addWidget(actionButton(QStringLiteral("Отчёты диагностики"),
                                               toQString("support-device-reports-" + id), false, true, in.openReports));
        if (in.commandsOffered) commandButton(entry);
    }
    column->addWidget(actions);
    return card;
}

}  // namespace nurv
