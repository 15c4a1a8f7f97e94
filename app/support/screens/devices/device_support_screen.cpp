#include "support/screens/devices/device_support_screen.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/errors/state_refusal_text.h"
#include "settings/screens/control_centre/control_centre_pieces.h"
#include "support/devices/support_device_card.h"
#include "support/screens/devices/remote_support_journal_dialog.h"
#include "support/screens/devices/support_device_card_view.h"
#include "support/screens/devices/unattended_access_confirm.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/dialogs/system_save_file_dialog.h"
#include "ui/status/floating_snack_bar.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace nurv {
namespace device_support_screen_parts {

QCoro::Task<std::vector<SupportDevice>> noDevices() { co_return std::vector<SupportDevice>{}; }

// The refresh holds the page state for its whole run, so a page closed
// meanwhile leaves it nothing dangling.
QCoro::Task<void> runListRefresh(std::shared_ptr<DeviceSupportPageState> state) {
    co_await refreshPointComputersList(&state->list);
}

void armRefreshTimer(const std::shared_ptr<DeviceSupportPageState>& state, Clock& clock) {
    std::weak_ptr<DeviceSupportPageState> weak = state;
    Clock* source = &clock;
    state->list.timer = ScheduledCall(clock, kPointComputersRefreshInterval, [weak, source] {
        const std::shared_ptr<DeviceSupportPageState> held = weak.lock();
        if (!held) return;
        armRefreshTimer(held, *source);
        if (held->onScreen && !held->onScreen()) {
            held->tickMissed = true;
            return;
        }
        static_cast<void>(runListRefresh(held));
    });
}

QLabel* mutedLabel(const QString& text, const QString& name) {
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(currentAppColors().textSecondary.name()));
    return label;
}

}  // namespace device_support_screen_parts

using namespace device_support_screen_parts;

DeviceSupportScreen::DeviceSupportScreen(DeviceSupportScreenInputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)), state_(std::make_shared<DeviceSupportPageState>()) {
    setObjectName(QStringLiteral("support-devices-page"));
    if (inputs_.clock == nullptr) inputs_.clock = &Clock::system();
    if (!inputs_.saveDialog) inputs_.saveDialog = std::make_shared<SystemSaveFileDialog>(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* actions = new QWidget;
    auto* actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(8);
    QPushButton* journal = makeAppButton(QStringLiteral("Журнал удалённой поддержки"),
                                         QStringLiteral("remote-support-history"), AppButtonLook::outlined);
    setAppButtonIcon(journal, appClockIcon(), AppButtonLook::outlined);
    connect(journal, &QPushButton::clicked, this, &DeviceSupportScreen::openJournal);
    actionRow->addWidget(journal);
    refresh_ =
        makeAppButton(QStringLiteral("Обновить"), QStringLiteral("support-devices-refresh"), AppButtonLook::tonal);
    setAppButtonIcon(refresh_, appRefreshIcon(), AppButtonLook::tonal);
    connect(refresh_, &QPushButton::clicked, this, &DeviceSupportScreen::refresh);
    actionRow->addWidget(refresh_);
    auto* header = new ControlCentreCard(
        QStringLiteral("Устройства и поддержка"),
        QStringLiteral("Доступно только суперадминам. Обновление списка — каждые 20 секунд."), nullptr, actions);
    header->setLeadingIcon(appIconNamed(QStringLiteral("devices")));
    header->setObjectName(QStringLiteral("support-devices-header"));
    column->addWidget(header);

    banner_ = new QVBoxLayout;
    banner_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(banner_);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("support-devices-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The page's background shows through in both colour sets.
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    body_ = new QVBoxLayout(content);
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(10);
    scroll->setWidget(content);
    // setWidget turns the content's own fill on.
    content->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    notice_ = new FloatingSnackBar(*inputs_.clock, this);

    DeviceSupportScreenState<SupportDevice>& list = state_->list;
    list.loadDevices = inputs_.loadDevices ? inputs_.loadDevices : SupportDevicesLoader(noDevices);
    const SupportDevicePlaces places = inputs_.places;
    list.dedupe = [places](std::vector<SupportDevice> devices) {
        SupportDeviceSplit split = dedupeSupportDevices(devices, places);
        return SupportDeviceSplitOf<SupportDevice>{std::move(split.running), std::move(split.others)};
    };
    QPointer<DeviceSupportScreen> self(this);
    list.hooks.shown = [self] { return !self.isNull(); };
    list.hooks.log = inputs_.log;
    state_->onScreen = [self] { return !self.isNull() && self->isVisible(); };
    list.hooks.repaint = [self] {
        if (!self.isNull()) self->render();
    };
    initDeviceSupportScreen(this);
}

DeviceSupportScreen::~DeviceSupportScreen() { state_->list.timer.cancel(); }

void initDeviceSupportScreen(DeviceSupportScreen* screen) {
    const std::shared_ptr<DeviceSupportPageState>& state = screen->state_;
    if (!screen->inputs_.initialDevices.empty()) {
        SupportDeviceSplitOf<SupportDevice> split = state->list.dedupe(screen->inputs_.initialDevices);
        state->list.visibleDevices = std::move(split.visible);
        state->list.hiddenDuplicates = std::move(split.hiddenDuplicates);
        state->list.loading = false;
        screen->render();
    } else {
        screen->render();
        static_cast<void>(runListRefresh(state));
    }
    armRefreshTimer(state, *screen->inputs_.clock);
}

void DeviceSupportScreen::takeInitialDevices(const std::vector<SupportDevice>& devices) {
    if (devices.empty()) return;
    SupportDeviceSplitOf<SupportDevice> split = state_->list.dedupe(devices);
    state_->list.hooks.change([this, &split] {
        state_->list.visibleDevices = std::move(split.visible);
        state_->list.hiddenDuplicates = std::move(split.hiddenDuplicates);
        state_->list.loading = false;
        state_->list.failure.reset();
    });
}

void DeviceSupportScreen::refresh() { static_cast<void>(runListRefresh(state_)); }

void DeviceSupportScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!state_->tickMissed) return;
    state_->tickMissed = false;
    refresh();
}

std::string DeviceSupportScreen::displayName(const SupportDevice& device) const {
    return supportDeviceDisplayName(device, inputs_.places);
}

void DeviceSupportScreen::showNotice(const std::string& text) {
    SnackBarMessage message;
    message.key = "support-devices-notice";
    message.text = text;
    message.duration = std::chrono::seconds(4);
    notice_->showMessage(message);
}

QString DeviceSupportScreen::noticeText() const { return notice_->isVisible() ? notice_->text() : QString(); }

QCoro::Task<void> runSupportCommand(QPointer<DeviceSupportScreen> self, SupportDevice device, std::string command) {
    std::shared_ptr<DeviceSupportPageState> state = self->state_;
    const std::string key = supportCommandKey(device.id, command);
    if (state->commandsInFlight.contains(key)) co_return;
    state->list.hooks.change([&state, &key] { state->commandsInFlight.insert(key); });
    auto send = self->inputs_.sendCommand;
    const std::string name = self->displayName(device);
    std::optional<std::string> failure;
    try {
        if (!send) throw StateError("Команды недоступны");
        co_await send(device.id, command);
    } catch (...) {
        failure = personRefusalShown(std::current_exception(),
                                     "support command " + command + " failed:", state->list.hooks.log);
    }
    if (self.isNull()) co_return;
    if (failure) {
        self->showNotice(supportCommandFailedNotice(*failure));
    } else {
        self->showNotice(supportCommandSentNotice(name));
        co_await runListRefresh(state);
    }
    if (self.isNull()) co_return;
    state->list.hooks.change([&state, &key] { state->commandsInFlight.erase(key); });
}

QCoro::Task<void> runRemoteConnect(QPointer<DeviceSupportScreen> self, SupportDevice device) {
    std::shared_ptr<DeviceSupportPageState> state = self->state_;
    const std::string id = device.id;
    auto connect = self->inputs_.connect;
    if (!connect || state->connectsInFlight.contains(id)) co_return;
    state->list.hooks.change([&state, &id] { state->connectsInFlight.insert(id); });
    std::optional<std::string> failure;
    try {
        co_await connect(std::move(device));
    } catch (...) {
        failure = personRefusalShown(std::current_exception(), "remote connect failed:", state->list.hooks.log);
    }
    if (self.isNull()) co_return;
    if (failure) self->showNotice(remoteConnectFailedNotice(*failure));
    state->list.hooks.change([&state, &id] { state->connectsInFlight.erase(id); });
}

QCoro::Task<void> runUnattendedAccessChange(QPointer<DeviceSupportScreen> self, SupportDevice device) {
    std::shared_ptr<DeviceSupportPageState> state = self->state_;
    const std::string id = device.id;
    if (state->accessChangesInFlight.contains(id)) co_return;
    const bool enable = !device.remoteUnattendedEnabled;
    const bool agreed = co_await confirmUnattendedAccess(QPointer<QWidget>(self.data()), enable);
    if (!agreed || self.isNull() || state->accessChangesInFlight.contains(id)) co_return;
    state->list.hooks.change([&state, &id] { state->accessChangesInFlight.insert(id); });
    auto setAccess = self->inputs_.setUnattendedAccess;
    const std::string name = self->displayName(device);
    std::optional<std::string> failure;
    try {
        if (!setAccess) throw StateError("Изменение доступа недоступно");
        co_await setAccess(id, enable);
        co_await runListRefresh(state);
    } catch (...) {
        failure =
            personRefusalShown(std::current_exception(), "unattended access change failed:", state->list.hooks.log);
    }
    if (self.isNull()) co_return;
    self->showNotice(failure ? unattendedAccessFailedNotice(*failure) : unattendedAccessChangedNotice(enable, name));
    state->list.hooks.change([&state, &id] { state->accessChangesInFlight.erase(id); });
}

void DeviceSupportScreen::sendCommand(const SupportDevice& device, const std::string& command) {
    static_cast<void>(runSupportCommand(QPointer<DeviceSupportScreen>(this), device, command));
}

void DeviceSupportScreen::connectDevice(const SupportDevice& device) {
    static_cast<void>(runRemoteConnect(QPointer<DeviceSupportScreen>(this), device));
}

void DeviceSupportScreen::changeUnattendedAccess(const SupportDevice& device) {
    static_cast<void>(runUnattendedAccessChange(QPointer<DeviceSupportScreen>(this), device));
}

void DeviceSupportScreen::openJournal() {
    auto* dialog =
        new RemoteSupportJournalDialog(inputs_.loadSessions, inputs_.loadSessionDetail, window(), inputs_.log);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void DeviceSupportScreen::openDiagnosticsReports(const SupportDevice& device) {
    if (!inputs_.loadDiagnosticsReports) return;
    auto* dialog = new DiagnosticsReportsDialog(device.id, inputs_.loadDiagnosticsReports, *inputs_.saveDialog, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void DeviceSupportScreen::render() {
    const DeviceSupportPageState& s = *state_;
    const AppColors& colors = currentAppColors();
    refresh_->setEnabled(!s.list.loading);

    clearControlCentreLayout(banner_);
    if (s.list.failure) {
        auto* banner = new QFrame;
        banner->setObjectName(QStringLiteral("support-devices-error"));
        banner->setStyleSheet(QStringLiteral("QFrame#support-devices-error { background: %1; border-radius: 10px; }")
                                  .arg(colors.dangerTint.name()));
        auto* row = new QHBoxLayout(banner);
        row->setContentsMargins(12, 8, 12, 8);
        auto* text = new QLabel(QStringLiteral("Не удалось получить список устройств: ") + toQString(*s.list.failure));
        text->setObjectName(QStringLiteral("support-devices-error-text"));
        text->setWordWrap(true);
        text->setStyleSheet(QStringLiteral("color: %1;").arg(colors.danger.name()));
        row->addWidget(text, 1);
        QPushButton* retry =
            makeAppButton(QStringLiteral("Повторить"), QStringLiteral("support-devices-retry"), AppButtonLook::text);
        connect(retry, &QPushButton::clicked, this, &DeviceSupportScreen::refresh);
        row->addWidget(retry);
        banner_->addWidget(banner);
    }

    clearControlCentreLayout(body_);
    const std::vector<SupportDevice>& running = s.list.visibleDevices;
    const std::vector<SupportDevice>& others = s.list.hiddenDuplicates;
    if (s.list.loading && running.empty()) {
        body_->addWidget(controlCentreThinProgress(QStringLiteral("support-devices-progress")));
        body_->addStretch(1);
        return;
    }
    if (running.empty() && others.empty()) {
        auto* empty = new QWidget;
        empty->setObjectName(QStringLiteral("support-devices-empty"));
        auto* lines = new QVBoxLayout(empty);
        lines->setAlignment(Qt::AlignCenter);
        QLabel* icon = controlCentreIconLabel("devices", colors.textMuted, 36);
        icon->setMinimumHeight(36);
        lines->addWidget(icon);
        auto* title = new QLabel(QStringLiteral("Запущенных устройств пока нет"));
        title->setAlignment(Qt::AlignCenter);
        lines->addWidget(title);
        QLabel* hint = mutedLabel(QStringLiteral("Они появятся после установки нового обновления."), QString());
        hint->setAlignment(Qt::AlignCenter);
        lines->addWidget(hint);
        body_->addWidget(empty);
        body_->addStretch(1);
        return;
    }
    if (!others.empty()) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("support-devices-others-notice"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(mutedLabel(toQString(otherSupportDevicesNotice(s.showOthers, running.size())),
                                   QStringLiteral("support-devices-others-text")),
                        1);
        QPushButton* toggle = makeAppButton(toQString(otherSupportDevicesButton(s.showOthers, others.size())),
                                            QStringLiteral("toggle-other-support-devices"), AppButtonLook::text);
        setAppButtonIcon(toggle, s.showOthers ? appEyeIcon() : appClockIcon(), AppButtonLook::text);
        connect(toggle, &QPushButton::clicked, this,
                [this] { state_->list.hooks.change([this] { state_->showOthers = !state_->showOthers; }); });
        line->addWidget(toggle);
        body_->addWidget(row);
    }
    std::vector<SupportDevice> shown = running;
    if (s.showOthers) shown.insert(shown.end(), others.begin(), others.end());
    QPointer<DeviceSupportScreen> self(this);
    for (const SupportDevice& device : shown) {
        SupportDeviceCardInputs card;
        card.device = &device;
        card.displayName = displayName(device);
        card.connectOffered = static_cast<bool>(inputs_.connect);
        card.connectRunning = s.connectsInFlight.contains(device.id);
        card.accessRunning = s.accessChangesInFlight.contains(device.id);
        card.commandsInFlight = &s.commandsInFlight;
        card.commandsOffered = static_cast<bool>(inputs_.sendCommand);
        card.accessOffered = static_cast<bool>(inputs_.setUnattendedAccess);
        card.connect = [self, device] {
            if (!self.isNull()) self->connectDevice(device);
        };
        card.changeAccess = [self, device] {
            if (!self.isNull()) self->changeUnattendedAccess(device);
        };
        card.openReports = [self, device] {
            if (!self.isNull()) self->openDiagnosticsReports(device);
        };
        card.sendCommand = [self, device](std::string command) {
            if (!self.isNull()) self->sendCommand(device, command);
        };
        body_->addWidget(buildSupportDeviceCard(card));
    }
    body_->addStretch(1);
}

}  // namespace nurv
