/*
 * Shows the state of the server link, the last synchronization and the local queue in a card, with
 * buttons to read the state again and to start a synchronization. The card shares a panel object
 * with the coroutine that reads into it; the panel calls back to repaint, and the card then
 * rebuilds its whole body from the panel's flags and last snapshot. Because a read can outlast the
 * card, the callbacks test a weak liveness token before they touch it.
 */
#include "settings/screens/sections/sync_status_card.h"

#include "settings/screens/sections/settings_cards.h"
#include "ui/controls/app_buttons.h"
#include "ui/theme/app_colors.h"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <map>

namespace nurv {

// A status not in the table keeps its raw name in the text, so a new one still shows up:
// "Archived" becomes "Требует проверки: Archived".
std::string syncStatusLabel(const std::string& status) {
    static const std::map<std::string, std::string> labels = {
        {"Pending", "Ожидают отправки"},
        {"ReceiptVerifiedAbsent", "Подтверждено отсутствие на сервере, ожидают повтора"},
        {"Sending", "Отправляются"},
        {"Applied", "Подтверждены сервером"},
        {"Rejected", "Отклонены сервером"},
        {"Superseded", "Заменены последующим действием"},
        {"DeadLetter", "Требуют внимания"},
    };
    const auto found = labels.find(status);
    return found != labels.end() ? found->second : "Требует проверки: " + status;
}

// Shown in the computer's time zone with milliseconds: at UTC+3 an instant of 21:30:05.007 UTC
// reads 00:30:05.007 on the next day.
std::string lastSuccessfulSyncText(const std::optional<Instant>& at) {
    if (!at) return "Ещё не зафиксирована";
    const QDateTime local = at->toQDateTime().toLocalTime();
    return local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toStdString();
}

SyncStatusCard::SyncStatusCard(SyncStatusCardInputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)), panel_(std::make_shared<SystemStatusPanel>()) {
    setObjectName(QStringLiteral("settings_sync_status_card"));
    // A QWidget subclass does not paint a style sheet background or border without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    const AppColors& c = currentAppColors();
    // The selector names this one object, because a style sheet also reaches child widgets and the
    // border would otherwise appear on them too.
    setStyleSheet(QStringLiteral("QWidget#settings_sync_status_card { background: %1; border: 1px solid %2; "
                                 "border-radius: 12px; }")
                      .arg(c.surface.name(), c.border.name()));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(16, 14, 16, 16);
    // Taken from the member, since the parameter was moved from in the initializer list.
    panel_->snapshotSource = inputs_.loadSnapshot;
    // The callbacks hold only a weak reference. A shared one would keep the token alive inside the
    // panel, and the destructor's reset would no longer mark the card as gone.
    std::weak_ptr<bool> alive = alive_;
    panel_->shown = [alive] { return !alive.expired(); };
    // `this` is a raw pointer that may dangle once the card is destroyed, so the token has to be
    // tested before render is called.
    panel_->repaint = [this, alive] {
        if (!alive.expired()) render();
    };
    // Drawn once before the first read, so the card has its note and buttons even when there is no
    // snapshot source and refresh returns at once.
    render();
    refresh();
}

namespace {

// Keeps the panel alive while its read runs.
QCoro::Task<void> readPanel(std::shared_ptr<SystemStatusPanel> panel) { co_await loadSystemStatusPanel(panel.get()); }

// The names of the two labels derive from the row's: "sync_status_api" gives
// "sync_status_api_title" and "sync_status_api_value". The row has no parent yet; adding it to a
// layout gives it one.
QWidget* statusRow(const QString& title, const QString& value, const QString& name) {
    auto* row = new QWidget;
    row->setObjectName(name);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(settingsText(title, name + QStringLiteral("_title"), 12, 400, true));
    column->addWidget(settingsText(value, name + QStringLiteral("_value"), 14, 600));
    return row;
}

}  // namespace

// A read still running finds the card gone and changes nothing.
SyncStatusCard::~SyncStatusCard() { alive_.reset(); }

void SyncStatusCard::refresh() {
    // While a read is running another request is dropped, not queued, so two reads do not write to
    // the same panel.
    if (!panel_->snapshotSource || panel_->flags.busy) return;
    // A QCoro task starts at once and runs on after its handle is dropped. The coroutine holds its
    // own shared pointer to the panel, so the panel outlives the card if needed.
    static_cast<void>(readPanel(panel_));
}

// Builds a complete new body and swaps it in at the end; no widget of the old body is updated.
// What must survive a repaint therefore belongs in the panel, not in these widgets.
void SyncStatusCard::render() {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const SystemStatusPanelState& flags = panel_->flags;
    if (flags.busy) {
        auto* progress = new QProgressBar;
        progress->setObjectName(QStringLiteral("sync_status_progress"));
        // Equal minimum and maximum make Qt show a moving busy bar instead of a percentage.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setFixedHeight(4);
        column->addWidget(progress);
    }
    // Independent of the snapshot below: after a failed read, an earlier snapshot still held by
    // the panel stays visible under this warning.
    if (flags.error)
        column->addWidget(
            settingsText(QStringLiteral("Не удалось прочитать состояние. Последние показанные данные могут "
                                        "быть устаревшими. Повтори проверку."),
                         QStringLiteral("sync_status_read_failed"), 13, 600));
    // The condition tests whether the optional holds a value. Before the first successful read
    // these rows are left out, while the note and the buttons still appear.
    if (const std::optional<SystemStatusSnapshot>& s = panel_->snapshot) {
        column->addWidget(
            statusRow(QStringLiteral("API"), settingsQText(s->apiLine), QStringLiteral("sync_status_api")));
        column->addWidget(statusRow(QStringLiteral("Обновления приложения"), settingsQText(s->updateLine),
                                    QStringLiteral("sync_status_update")));
        column->addWidget(
            statusRow(QStringLiteral("Синхронизация"),
                      s->syncInProgress ? QStringLiteral("Выполняется") : QStringLiteral("Сейчас не выполняется"),
                      QStringLiteral("sync_status_sync")));
        column->addWidget(statusRow(QStringLiteral("Последняя успешная синхронизация в этой сессии"),
                                    settingsQText(lastSuccessfulSyncText(s->lastSuccessfulSync)),
                                    QStringLiteral("sync_status_last_sync")));
        column->addWidget(statusRow(QStringLiteral("Фотографии ожидают отправки"), QString::number(s->pendingPhotos),
                                    QStringLiteral("sync_status_photos")));
        column->addWidget(settingsText(
            QStringLiteral("Количество фотографий — состояние локальной очереди, не проверка доступности фотосервера."),
            {}, 12, 400, true));
        auto* divider = new QFrame;
        divider->setFrameShape(QFrame::HLine);
        divider->setStyleSheet(QStringLiteral("color: %1;").arg(currentAppColors().border.name()));
        column->addWidget(divider);
        if (s->queueCounts.empty()) {
            column->addWidget(settingsText(QStringLiteral("Локальная очередь действий пуста"),
                                           QStringLiteral("sync_status_queue_empty")));
        } else {
            for (const auto& [status, count] : s->queueCounts) {
                auto* row = new QWidget;
                // Named after the raw status and not its label, so "DeadLetter" gives
                // "sync_status_queue_DeadLetter" whatever the wording shown.
                row->setObjectName(QStringLiteral("sync_status_queue_") + settingsQText(status));
                auto* line = new QHBoxLayout(row);
                line->setContentsMargins(0, 0, 0, 0);
                // The stretch of 1 gives the label the spare width and pushes the count to the
                // right edge.
                line->addWidget(
                    settingsText(settingsQText(syncStatusLabel(status)), row->objectName() + QStringLiteral("_label")),
                    1);
                line->addWidget(
                    settingsText(QString::number(count), row->objectName() + QStringLiteral("_count"), 14, 700));
                column->addWidget(row);
            }
        }
    }
    column->addWidget(settingsText(
        QStringLiteral(
            "Сохранённые локально действия остаются на этом ПК до подтверждения сервера. Не удаляй базу и не "
            "переустанавливай приложение для исправления очереди. Повтор синхронизации использует штатные "
            "проверки и идентификаторы действий."),
        QStringLiteral("sync_status_note"), 12, 400, true));
    auto* buttons = new QHBoxLayout;
    const AppColors& c = currentAppColors();
    QPushButton* check = makeAppButton(QStringLiteral("Проверить состояние"), QStringLiteral("sync_status_check"),
                                       AppButtonLook::outlined);
    check->setIcon(settingsGlyph(SettingsGlyph::refresh, c.primary));
    check->setEnabled(!flags.busy);
    connect(check, &QPushButton::clicked, this, [this] { refresh(); });
    QPushButton* retry = makeAppButton(QStringLiteral("Повторить синхронизацию"), QStringLiteral("sync_status_retry"),
                                       AppButtonLook::filled);
    setAppButtonIcon(retry, settingsGlyph(SettingsGlyph::sync, c.onPrimary), AppButtonLook::filled);
    // Known only from the last snapshot, so the button keeps its state until the next render, even
    // if the synchronization ends earlier.
    const bool syncRunning = panel_->snapshot && panel_->snapshot->syncInProgress;
    // Three conditions must hold: no read is running, the last snapshot shows no synchronization,
    // and a callback for starting one was supplied.
    retry->setEnabled(!flags.busy && !syncRunning && static_cast<bool>(inputs_.runManualSync));
    connect(retry, &QPushButton::clicked, this, [this] {
        if (inputs_.runManualSync) inputs_.runManualSync();
    });
    buttons->addWidget(check);
    buttons->addWidget(retry);
    buttons->addStretch(1);
    column->addLayout(buttons);
    // This may run inside a click on the check button of the old body, by way of refresh, the read
    // and the panel's repaint. The swap must go through this helper, which delays the deletion;
    // deleting the old body directly would destroy the button during its own signal.
    replaceSettingsBody(column_, body_, body);
}

}  // namespace nurv
