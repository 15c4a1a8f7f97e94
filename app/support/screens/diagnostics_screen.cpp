#include "support/screens/diagnostics_screen.h"

#include "core/base/russian_count.h"
#include "core/base/text.h"
#include "rentals/screens/list/rental_list_icons.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/workspace_reload.h"
#include "ui/controls/app_icons.h"
#include "ui/kit/inline_notice.h"
#include "ui/kit/metric_tile_group.h"
#include "ui/kit/section_header_card.h"
#include "ui/kit/section_panel.h"
#include "ui/kit/section_toolbar.h"
#include "ui/theme/app_colors.h"
#include "ui/toolbar/toolbar_action_item.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <string_view>

namespace nurv {

namespace {

std::size_t pendingAmong(const std::vector<std::string>& statuses) {
    return static_cast<std::size_t>(std::count(statuses.begin(), statuses.end(), std::string("Pending")));
}

QString count(std::size_t value) { return QString::number(static_cast<qulonglong>(value)); }

// The first load of the base (points, clients, bookings, repairs, services)
// as the shell's one guarded load.
QCoro::Task<void> loadBaseFromServer(AppShellRuntime* runtime) { return runtime->loadInitialWorkspace(); }

}  // namespace

QString buildDiagnosticsDetailsText(const DiagnosticsReportPanel& panel) {
    QStringList lines;
    lines << QStringLiteral("Устройство: ") + QString::fromStdString(panel.deviceId)
          << QStringLiteral("API: ") + QString::fromStdString(panel.api)
          << QStringLiteral("Ожидает синхронизации: ") + QString::number(panel.pendingCount) << QString()
          << QStringLiteral("Локальный кэш:") << QStringLiteral("- точки: ") + count(panel.points)
          << QStringLiteral("- пользователи: ") + count(panel.users)
          << QStringLiteral("- клиенты: ") + count(panel.clients)
          << QStringLiteral("- велосипеды: ") + count(panel.bikes)
          << QStringLiteral("- прокаты: ") + count(panel.rentals) << QStringLiteral("- брони: ") + count(panel.bookings)
          << QStringLiteral("- ремонты: ") + count(panel.repairs)
          << QStringLiteral("- услуги: ") + count(panel.services) << QStringLiteral("- запчасти: ") + count(panel.parts)
          << QString() << QStringLiteral("Очередь операций:")
          << QStringLiteral("- всего последних операций: ") + count(panel.recentOperationStatuses.size())
          << QStringLiteral("- ожидает: ") + count(pendingAmong(panel.recentOperationStatuses)) << QString()
          << QStringLiteral("Фото клиентов:")
          << QStringLiteral("- всего последних фото: ") + count(panel.recentPhotoStatuses.size())
          << QStringLiteral("- ожидает: ") + count(pendingAmong(panel.recentPhotoStatuses));
    return lines.join(QLatin1Char('\n'));
}

QString diagnosticsQueueNoticeText(std::int64_t pendingCount) {
    if (pendingCount == 0) return QStringLiteral("Локальная очередь пуста. Все изменения переданы.");
    return QString::fromStdString(russianCount(pendingCount, "операция сохранена локально и ожидает отправки.",
                                               "операции сохранены локально и ожидают отправки.",
                                               "операций сохранены локально и ожидают отправки."));
}

namespace {

// What the screen shows of a panel; a change rebuilds it.
QString panelSignature(const DiagnosticsReportPanel& panel) {
    return buildDiagnosticsDetailsText(panel) + (panel.busy ? QStringLiteral("|busy") : QString()) +
           (panel.syncing ? QStringLiteral("|syncing") : QString());
}

}  // namespace

DiagnosticsScreen::DiagnosticsScreen(PanelSource source, std::shared_ptr<bool> expanded, QWidget* parent)
    : QWidget(parent),
      source_(std::move(source)),
      expanded_(expanded ? std::move(expanded) : std::make_shared<bool>(false)) {
    setObjectName(QStringLiteral("diagnostics_screen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    follow_ = new QTimer(this);
    follow_->setInterval(250);
    connect(follow_, &QTimer::timeout, this, [this] { refreshFromSource(); });
    const DiagnosticsReportPanel panel = source_ ? source_() : DiagnosticsReportPanel{};
    shownSignature_ = panelSignature(panel);
    buildBody(panel);
}

void DiagnosticsScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    follow_->start();
}

void DiagnosticsScreen::hideEvent(QHideEvent* event) {
    follow_->stop();
    QWidget::hideEvent(event);
}

void DiagnosticsScreen::refreshFromSource() {
    if (!source_) return;
    const DiagnosticsReportPanel panel = source_();
    const QString signature = panelSignature(panel);
    if (signature == shownSignature_) return;
    shownSignature_ = signature;
    buildBody(panel);
}

void DiagnosticsScreen::buildBody(const DiagnosticsReportPanel& panel) {
    // The old body may be inside its own button's handler: it goes later.
    if (body_ != nullptr) {
        body_->hide();
        body_->setParent(nullptr);
        body_->deleteLater();
    }
    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("diagnostics_body"));
    layout()->addWidget(body_);
    const AppColors& colors = currentAppColors();
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(20, 12, 20, 12);
    column->setSpacing(12);

    auto* header = new SectionHeaderCard(QStringLiteral("Диагностика"),
                                         QStringLiteral("Очередь отправки и локальный кэш."), body_);
    header->setObjectName(QStringLiteral("diagnostics_header"));
    column->addWidget(header);

    const auto action = [&](const char* name, const QString& label, std::function<void()> press, QIcon icon,
                            bool busyLook) {
        // The busy shell offers none of them: no press, no action.
        ToolbarActionItemOptions options{label, panel.busy ? std::function<void()>() : std::move(press),
                                         std::move(icon), busyLook};
        // The full sync is the screen's main action and keeps its whole label.
        options.primary = std::string_view(name) == "full_sync";
        auto* button = new ToolbarActionItem(std::move(options));
        button->setObjectName(QStringLiteral("diagnostics_") + QLatin1String(name));
        if (panel.busy) button->setEnabled(false);
        return button;
    };
    auto* sync = action("full_sync", QStringLiteral("Полная синхронизация"), panel.fullSync,
                        rentalGlyphIcon(RentalGlyph::swapArrows, colors.onPrimary), panel.syncing);
    auto* load = action("load_base", QStringLiteral("Загрузить базу"), panel.loadBase, appDownloadIcon(), false);
    auto* refresh = action("refresh", QStringLiteral("Обновить"), panel.refresh, appRefreshIcon(), false);
    auto* toolbar = new SectionToolbar({sync, load, refresh}, QStringLiteral("diagnostics_toolbar"), body_);
    toolbar->setObjectName(QStringLiteral("diagnostics_toolbar"));
    column->addWidget(toolbar);

    auto* metrics = new MetricTileGroup(QStringLiteral("diagnostics_metrics"),
                                        {{QStringLiteral("В очереди"), QString::number(panel.pendingCount)},
                                         {QStringLiteral("Операций"), count(panel.recentOperationStatuses.size())},
                                         {QStringLiteral("Фото"), count(panel.recentPhotoStatuses.size())},
                                         {QStringLiteral("Клиентов"), count(panel.clients)}},
                                        body_);
    column->addWidget(metrics);

    const bool empty = panel.pendingCount == 0;
    auto* notice = new InlineNotice(empty ? InlineNoticeTone::positive : InlineNoticeTone::neutral,
                                    rentalGlyphIcon(empty ? RentalGlyph::checkCircle : RentalGlyph::clock,
                                                    empty ? colors.success : colors.textMuted),
                                    diagnosticsQueueNoticeText(panel.pendingCount), body_);
    notice->setObjectName(QStringLiteral("diagnostics_queue_notice"));
    column->addWidget(notice);

    auto* block = new QWidget;
    auto* blockColumn = new QVBoxLayout(block);
    blockColumn->setContentsMargins(0, 0, 0, 0);
    blockColumn->setSpacing(8);
    detailsToggle_ = new QToolButton(block);
    detailsToggle_->setObjectName(QStringLiteral("diagnostics_details_toggle"));
    detailsToggle_->setCheckable(true);
    detailsToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    detailsToggle_->setAutoRaise(true);
    detailsToggle_->setText(QStringLiteral("Показать служебные сведения"));
    auto* hint = new QLabel(QStringLiteral("ID устройства, API, размеры кэша и очередей"), block);
    hint->setObjectName(QStringLiteral("diagnostics_details_subtitle"));
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(colors.textMuted.name()));
    details_ = new QPlainTextEdit(buildDiagnosticsDetailsText(panel), block);
    details_->setObjectName(QStringLiteral("diagnostics_details_text"));
    details_->setReadOnly(true);
    details_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    details_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    details_->setMinimumHeight(380);
    blockColumn->addWidget(detailsToggle_);
    blockColumn->addWidget(hint);
    blockColumn->addWidget(details_);
    connect(detailsToggle_, &QToolButton::toggled, this, [this](bool on) { setDetailsExpanded(on); });
    auto* card = new SectionPanel({QStringLiteral("Подробные технические данные"), block}, body_);
    card->setObjectName(QStringLiteral("diagnostics_details_card"));
    column->addWidget(card);
    column->addStretch(1);
    setDetailsExpanded(*expanded_);
}

void DiagnosticsScreen::setDetailsExpanded(bool expanded) {
    *expanded_ = expanded;
    if (detailsToggle_->isChecked() != expanded) detailsToggle_->setChecked(expanded);
    detailsToggle_->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    details_->setVisible(expanded);
}

DiagnosticsReportPanel diagnosticsReportPanelOf(AppShellRuntime& runtime) {
    AppShellState& state = runtime.state;
    const WorkspaceLists& lists = state.lists.workspace;
    DiagnosticsReportPanel panel;
    for (const OutboxJournalEntry& entry : state.outboxJournal) panel.recentOperationStatuses.push_back(entry.status);
    for (const ClientPhotoOutboxRow& photo : lists.clientPhotoQueue) panel.recentPhotoStatuses.push_back(photo.status);
    panel.points = state.points.size();
    panel.users = state.lists.users.size();
    panel.clients = state.lists.clients.size();
    panel.bikes = lists.bikes.size();
    panel.rentals = lists.rentalList.size();
    panel.bookings = lists.bookings.size();
    panel.repairs = lists.repairs.size();
    panel.services = lists.services.size();
    panel.parts = lists.parts.size();
    panel.pendingCount = state.pendingOperationsCount;
    panel.deviceId = state.legacyDeviceId;
    panel.api = runtime.serverBaseAddress();
    panel.busy = state.busy;
    panel.syncing = state.syncRunning || runtime.sync.syncFields().manualSyncInProgress;
    AppShellRuntime* shell = &runtime;
    panel.fullSync = [shell] { static_cast<void>(shell->triggers.runManualSync(false)); };
    panel.loadBase = [shell] { static_cast<void>(loadBaseFromServer(shell)); };
    panel.refresh = [shell] { static_cast<void>(reloadLocalWorkspaceData(&shell->state)); };
    return panel;
}

}  // namespace nurv
