#include "shell/screens/quick_action_operations.h"

#include "core/base/text.h"
#include "shell/screens/tasks_dialog.h"
#include "shell/state/api_connection_check.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/section_opening.h"
#include "shell/state/server_health_requests.h"
#include "shell/state/stuck_front_way_out.h"
#include "shell/state/workspace_reload.h"
#include "sync/screens/stuck_front_event_card.h"
#include "ui/kit/empty_state_placeholder.h"

#include <QIcon>

#include <functional>
#include <memory>

namespace nurv {
namespace {

QWidget* placeholderView(const QString& title) {
    return new EmptyStatePlaceholder(QIcon(), title, QStringLiteral("Раздел появится в следующих версиях программы."));
}

// Fills the views that no part of the program has handed in.
QuickActionViews withPlaceholders(QuickActionViews views, AppShellState* shell) {
    if (!views.knowledgeBase) {
        views.knowledgeBase = [](const KnowledgeBaseBodyInputs&) {
            return placeholderView(QStringLiteral("База знаний"));
        };
    }
    if (!views.journalPanel) {
        views.journalPanel = [](OperationsJournalPanelInputs) {
            return placeholderView(QStringLiteral("Журнал действий"));
        };
    }
    PassportNoticesShell& notices = views.passportNotices;
    if (!notices.notices) notices.notices = [] { return std::vector<Json>{}; };
    if (!notices.mounted) notices.mounted = [shell] { return shell->mounted(); };
    if (!notices.removeNotice) notices.removeNotice = [](const std::string&) {};
    if (!notices.appendDebugLog)
        notices.appendDebugLog = [shell](const std::string& line) { shell->appendDebugLog(line); };
    if (!notices.panel) {
        notices.panel = [](std::vector<Json>, PassportNoticeAcknowledge) {
            return placeholderView(QStringLiteral("Изменения паспортов"));
        };
    }
    return views;
}

QCoro::Task<void> refreshThenShowPassportNotices(AppShellState* shell, QPointer<QWidget> context,
                                                 std::function<QCoro::Task<void>()> refresh,
                                                 PassportNoticesShell notices) {
    if (refresh) co_await refresh();
    if (context.isNull() || !shell->mounted()) co_return;
    co_await showPassportNoticesDialog(context, std::move(notices));
}

// "Инкассация" is the cash section's: the section opens, then its
// encashment starts as its "Ещё" starts it (with the right to record cash).
QCoro::Task<void> openCashSectionEncashment(AppShellRuntime* runtime) {
    AppShellState* state = &runtime->state;
    co_await openSection(state, AppSection::cash);
    if (state->selectedSection != AppSection::cash || !runtime->cashPrimaryActions) co_return;
    const CashPrimaryActions cash = runtime->cashPrimaryActions();
    if (cash.canCreateCash && cash.encash) cash.encash();
}

// "Взять аванс" opens the cash section's advance dialog where it is offered.
QCoro::Task<void> openCashSectionAdvance(AppShellRuntime* runtime, std::function<void(const std::string&)> notice,
                                         std::string label) {
    AppShellState* state = &runtime->state;
    const CashPrimaryActions cash = runtime->cashPrimaryActions ? runtime->cashPrimaryActions() : CashPrimaryActions();
    if (!cash.payrollAdvance) {
        notice(comingInLaterVersionNotice(label));
        co_return;
    }
    co_await openSection(state, AppSection::cash);
    if (state->selectedSection != AppSection::cash) co_return;
    cash.payrollAdvance();
}

}  // namespace

QCoro::Task<void> openNewRepairInItsSection(AppShellRuntime* runtime) {
    AppShellState* state = &runtime->state;
    co_await openSection(state, AppSection::repair);
    if (!state->mounted() || state->selectedSection != AppSection::repair || !runtime->repairEditorRoad) co_return;
    runtime->repairEditorRoad(std::nullopt);
}

std::string comingInLaterVersionNotice(const std::string& label) {
    return "«" + label + "» появится в следующих версиях программы.";
}

QuickActionsMenuHandlers quickActionMenuHandlers(AppShellRuntime* runtime, QPointer<QWidget> context,
                                                 QuickActionViews given) {
    AppShellState* state = &runtime->state;
    auto views = std::make_shared<const QuickActionViews>(withPlaceholders(std::move(given), state));
    QuickActionsMenuHandlers handlers;
    handlers.notice = [state](const std::string& text) {
        state->applyChange([state, &text] { state->postStatus(text); });
    };
    const auto later = [notice = handlers.notice](std::string label) {
        return [notice, label = std::move(label)] { notice(comingInLaterVersionNotice(label)); };
    };
    QuickActionOperations& actions = handlers.actions;
    // «Вечерний отчёт» runs the reports section's run where it is installed.
    actions[QuickActionId::eveningReport] =
        [runtime, notice = later(std::string(quickActionRow(QuickActionId::eveningReport).label))] {
            if (!runtime->runEveningReportOnce) {
                notice();
                return;
            }
            static_cast<void>(runtime->runEveningReportOnce());
        };
    // «Продажи» opens the sale of goods where the shop's dialogs are installed.
    actions[QuickActionId::sellPart] = [runtime,
                                        notice = later(std::string(quickActionRow(QuickActionId::sellPart).label))] {
        if (runtime->shopSaleRoad && runtime->shopSaleRoad()) return;
        notice();
    };
    const std::string advanceLabel(quickActionRow(QuickActionId::takeAdvance).label);
    actions[QuickActionId::takeAdvance] = [runtime, notice = handlers.notice, advanceLabel] {
        static_cast<void>(openCashSectionAdvance(runtime, notice, advanceLabel));
    };
    actions[QuickActionId::encashment] = [runtime] { static_cast<void>(openCashSectionEncashment(runtime)); };
    actions[QuickActionId::newRental] = [runtime, state] {
        if (runtime->quickActionRoad && runtime->quickActionRoad(QuickActionId::newRental)) return;
        static_cast<void>(openSection(state, AppSection::rental));
    };
    actions[QuickActionId::newRepair] = [runtime] { static_cast<void>(openNewRepairInItsSection(runtime)); };
    actions[QuickActionId::refreshLocal] = [state] { static_cast<void>(reloadLocalWorkspaceData(state)); };
    // Both run under the busy guard: nothing while another guarded action runs.
    actions[QuickActionId::loadData] = [runtime] { static_cast<void>(runtime->loadInitialWorkspace()); };
    actions[QuickActionId::checkApi] = [runtime, state] {
        if (!runtime->services.healthApi.isSet() || !runtime->services.legacyApi.isSet()) return;
        AppShellServices& services = runtime->services;
        static_cast<void>(checkApiConnectionGuarded(
            state, healthRequestFor(state->backend, &services.healthApi.get(), &services.legacyApi.get())));
    };
    actions[QuickActionId::checkUpdates] = [runtime] {
        if (AppUpdateService* updates = runtime->updates()) static_cast<void>(updates->manualUpdateCheck());
    };
    handlers.openTasks = [runtime, context] {
        static_cast<void>(openTasksDialog(context, runtime->state.clock(), shellTasksDialogOperations(runtime)));
    };
    handlers.openJournal = [runtime, state, context, views] {
        OperationsJournalDialogParts parts;
        parts.backend = state->backend;
        parts.serverLoader = views->journalPages;
        parts.openRecord = views->openRecord;
        parts.panel = views->journalPanel;
        parts.queueNotice = [runtime](QWidget* parent, std::function<void()> close) -> QWidget* {
            const std::optional<StuckFrontEvent> stuck = readShellStuckFrontEvent(*runtime);
            if (!stuck) return nullptr;
            // The journal closes first: the sync's notices and the refusal
            // report come over the workspace.
            return new StuckFrontEventCard(
                describeStuckFrontEvent(*stuck),
                [runtime, stuck = *stuck, close = std::move(close)] {
                    close();
                    static_cast<void>(runStuckFrontWayOut(runtime, stuck));
                },
                parent);
        };
        static_cast<void>(openOperationsJournalDialog(context, std::move(parts)));
    };
    handlers.openKnowledgeBase = [context, views] {
        static_cast<void>(showKnowledgeBaseDialog(context, views->knowledgeBase));
    };
    handlers.openFirstWithdrawal =
        views->openFirstWithdrawal ? views->openFirstWithdrawal : later("Заявки партнёров на выплату");
    handlers.showPassportNotices = [state, context, views] {
        static_cast<void>(
            refreshThenShowPassportNotices(state, context, views->refreshPassportNotices, views->passportNotices));
    };
    return handlers;
}

}  // namespace nurv
