#pragma once
// The one state of the application shell for the life of the main window:
// the session, the workspace selection, the status line, the busy flag of
// the guarded user action and the queue of error dialogs. Every field is
// held once: the session seam's fields (mounted view, login, device state,
// status notice) in `session`, the workspace lists with their selections,
// the journal and the report marks in `lists`; the names below that refer
// into them are views. The point scope is a view built from the fields held
// here.

#include "cache/lists/analytics_load_figures.h"
#include "cache/lists/cash_list_records.h"
#include "cache/lists/point_comparison_entry.h"
#include "cache/lists/report_snapshot.h"
#include "cache/records/booking_record.h"
#include "cache/records/client_record.h"
#include "cache/records/employee_record.h"
#include "cache/records/expense_record.h"
#include "cache/records/inventory_item_record.h"
#include "cache/records/outbox_journal_entry.h"
#include "cache/records/part_stock_record.h"
#include "cache/records/rental_record.h"
#include "cache/records/repair_record.h"
#include "cache/records/shift_record.h"
#include "cache/store/rental_point.h"
#include "core/async/keyed_serializer.h"
#include "core/base/clock.h"
#include "core/enums/enums_core.h"
#include "core/enums/enums_navigation.h"
#include "core/records/bank_accounts_state.h"
#include "navigation/workspace/workspace_state.h"
#include "rentals/operations/rules/rental_edit_lock.h"
#include "session/access/quick_actions.h"
#include "session/scope/history_restore.h"
#include "session/scope/point_scope.h"
#include "session/scope/session_shell_state.h"
#include "session/workspace/full_workspace_refresh.h"
#include "session/workspace/sign_in_sequence.h"
#include "shell/lists/shell_list_state.h"
#include "shell/state/analytics_view_callbacks.h"
#include "shell/state/api_health_probe.h"
#include "shell/state/catalog_delivery_refresh.h"
#include "shell/state/leave_guard_registry.h"
#include "shell/state/online_request_alert.h"
#include "shell/state/rule_runtime_start.h"
#include "shell/state/section_opening.h"
#include "shell/state/shell_lifecycle.h"
#include "shell/state/shell_pilot.h"
#include "shell/state/shell_timer_slot.h"
#include "shell/state/workspace_periods.h"
#include "shell/state/workspace_point_switch.h"
#include "shell/state/workspace_reload.h"
#include "support/host_requests/remote_support_poll_pacing.h"
#include "sync/refresh/scoped_refresh_scheduler.h"

#include <QCoroTask>

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace nurv {

class AppWindowChannel;
struct FinancialWorkbookData;
class RemoteSupportHost;
class RemoteControllerShell;
class RootLayerStack;
class WindowChannelHandler;

inline constexpr const char* kInitialStatusMessage = "Запуск";
inline constexpr const char* kInitialApiStatusText = "API еще не проверялся";

using ShellPointScope = PointScopeState<RentalPoint, EmployeeRecord>;

// Shows one modal error dialog (message, title) and completes once closed.
using ErrorDialogPresenter = std::function<QCoro::Task<void>(std::string message, std::string title)>;

// The legacy backend's loaded lists that have no home among the shell's
// workspace lists: the client search with what it shows, the cash bundles
// and the shift list.
struct LegacyWorkspaceLists {
    // The client list's search input; blank shows every client.
    std::string clientSearchInput;
    std::vector<ClientRecord> shownClients;
    std::int64_t clientCount = 0;
    CashListBundle pointCash;      // of the working point (all points without one)
    CashListBundle allPointsCash;  // of all points; the point's bundle unless read apart
    bool workingPointNamed = false;
    std::vector<EmployeeShiftRecord> shifts;

    // The point's bundle at a working point, else the all-points bundle.
    const CashListBundle& effectiveCash() const { return workingPointNamed ? pointCash : allPointsCash; }
};

class AppShellState {
public:
    explicit AppShellState(Clock& clock = Clock::system());

    AppShellState(const AppShellState&) = delete;
    AppShellState& operator=(const AppShellState&) = delete;

    // --- seams and hooks ---
    SessionShellState session;
    // The lists the refreshes and history pages apply (rentals, repairs,
    // catalog, reports, cash history, journal) with the selections in them;
    // the shell's bookings, repairs, selections, journal and report marks
    // below are views over it.
    ShellListState lists;
    // Runs the change and redraws the shell's view.
    std::function<void(const std::function<void()>& change)> requestRebuild;
    // Runs once each exclusive busy action has ended (the runtime sends
    // what it stored).
    std::function<void()> afterGuardedAction;
    // Flows that send and confirm the command they stored themselves (the
    // cash commands); the shell's send of stored operations waits for them,
    // so a refusal is told once, by the flow.
    int flowsConfirmingTheirOwn = 0;
    ErrorDialogPresenter showErrorDialog;

    // --- status line ---
    const std::string& statusMessage() const { return session.statusNotice; }
    std::int64_t statusChangeCount() const { return session.statusNoticeCounter; }
    // Sets the text and moves the counter in the same change.
    void postStatus(std::string message) { session.showStatusNotice(std::move(message)); }
    bool mounted() const { return session.mounted; }
    // The view mounts and unmounts the state; both holders of the flag follow.
    void setMounted(bool value) {
        session.mounted = value;
        refreshState.mounted = value;
    }

    // --- storage and start-up ---
    bool databaseReady = false;
    std::string legacyDeviceId;
    // The sign-in form's inputs.
    std::string loginInput;
    std::string passwordInput;
    bool loginRemembered = false;

    // --- session ---
    BackendKind backend = BackendKind::next;
    // The legacy backend's API key of the configuration, trimmed.
    std::string legacyApiKey;
    const std::optional<LoginRecord>& loginRecord() const { return session.loginRecord; }
    std::optional<std::string> actorUserId;  // the signed-in server user id
    // The signed-in user's id trimmed, none while nobody is signed in: the
    // outbox's provider of the acting user.
    std::optional<std::string> currentUserIdText() const;
    // The same, empty while nobody is signed in: the actor id of the
    // category registry and the contract services.
    std::string currentUserIdOrEmpty() const;
    std::int64_t loginGeneration() const { return session.loginGeneration; }
    std::int64_t pointGeneration = 0;
    // The flags the sync triggers and the scoped refresh read and set: the
    // busy flag, the end of the last guarded action, the sync running flag
    // and the cash drawer mark; its report mark points at the report cache's.
    // Mounted follows `session`.
    WorkspaceRefreshState refreshState;
    bool& syncRunning = refreshState.syncRunning;
    // The signed-in user's employee server id; empty when none.
    std::string sessionEmployeeText;
    // The actor id, ":" and the login generation; empty without a user.
    std::string sessionIdentityKey() const;
    // The pull after login, the last sync outcome and the prompts' mark.
    SignInState signIn;
    // The release notes the login view shows; none at the start.
    std::optional<std::string> releaseNotes;
    std::vector<QuickActionId> quickActions;

    // --- workspace selection ---
    // The section, layouts and catalogue holdings that the navigation's
    // operations change; the selected section is held there.
    WorkspaceState workspace;
    WorkspaceShellHooks workspaceHooks;
    AppSection& selectedSection = workspace.currentSection;
    std::optional<RentalPoint> selectedPoint;  // none: all points, or not chosen yet
    std::optional<RentalPoint> previousPoint;  // the one before the last choice
    // The chosen point's external id as stored, "*" for all points.
    const std::string& selectedPointKey() const { return session.selectedPointExternalId; }
    void setSelectedPointKey(std::string key) { session.selectedPointExternalId = std::move(key); }
    std::optional<RentalPoint> inventoryPoint;
    std::optional<RentalPoint> repairPoint;
    std::optional<RentalPoint> stockPoint;
    std::optional<InventoryItemRecord>& selectedInventoryItem = lists.workspace.selectedBike;
    std::optional<BookingRecord>& selectedBooking = lists.workspace.selectedBooking;
    std::optional<RentalRecord>& selectedRental = lists.workspace.selectedRental;
    std::optional<RepairRecord>& selectedRepair = lists.workspace.selectedRepair;
    std::optional<PartStockRecord> selectedPart;
    std::vector<RentalPoint> points;
    std::vector<BookingRecord>& bookings = lists.workspace.bookings;
    SharedRows<RepairRecord>& repairs = lists.workspace.repairs;
    std::vector<EmployeeRecord> employees;
    LegacyWorkspaceLists legacyLists;
    // Unsent operations plus unsent photos.
    std::int64_t& pendingOperationsCount = lists.journal.pendingCount;
    // The operations journal's recent outbox events.
    std::vector<OutboxJournalEntry>& outboxJournal = lists.journal.journal;
    // The report cache's stale mark: the home and report data must be
    // rebuilt before they are shown. The sync sets it through refreshState.
    bool& homeDataStale = lists.reports.todayReportStale;
    // The full refresh's counters and the cash data generation.
    FullRefreshState fullRefresh;
    std::int64_t& reportCacheGeneration = lists.reports.reportLoadGeneration;
    std::int64_t analyticsLoadGeneration = 0;

    // --- analytics section ---
    // What the last current analytics load found, read by the analytics
    // screens; a failed load keeps the snapshots and the comparison.
    bool analyticsLoading = false;
    std::optional<ReportSnapshot> analyticsCurrentSnapshot;
    std::optional<ReportSnapshot> analyticsPreviousSnapshot;
    // Shared and read-only; none when the load did not read it.
    std::shared_ptr<const FinancialWorkbookData> analyticsWorkbook;
    // Sorted by income descending, then by point name.
    std::vector<PointComparisonEntry> analyticsPointComparison;
    std::string analyticsNotice;  // the load's notices joined by ". "
    std::vector<CashOperationRecord> analyticsPeriodExpenses;
    // The rows behind the drill-down lists and the fleet load of the loaded
    // snapshot; none: the workspace lists serve.
    std::shared_ptr<const AnalyticsPeriodRows> analyticsPeriodRows;
    // The analytics and report periods (whole days; none: an open bound),
    // held with the workspace's stored dates.
    std::optional<QDate>& analyticsPeriodFrom = workspace.analyticsDateFrom;
    std::optional<QDate>& analyticsPeriodTo = workspace.analyticsDateTo;
    // The point of the analytics report, chosen in the report's own select
    // apart from the window's working point (none inside: all points);
    // until one is chosen the report is of the working point.
    std::optional<std::optional<RentalPoint>> analyticsPointChoice;
    std::optional<RentalPoint> analyticsPoint() const {
        return analyticsPointChoice ? *analyticsPointChoice : selectedPoint;
    }
    std::optional<QDate>& reportPeriodFrom = workspace.reportsDateFrom;
    std::optional<QDate>& reportPeriodTo = workspace.reportsDateTo;
    // The reports show a chosen period rather than today.
    bool reportPeriodChosen = false;
    WorkspacePeriodHooks periodHooks;
    AnalyticsViewCallbacks analyticsView;
    // The company's bank accounts: none before the first answer and after
    // sign-out; a bank's busy flag is set while its refresh or connect runs.
    std::optional<BankAccountsState> tbankAccounts;
    std::optional<BankAccountsState> sberAccounts;
    bool tbankAccountsBusy = false;
    bool sberAccountsBusy = false;
    // The signed-rule controller, while one runs.
    ShellRuleRuntime ruleRuntime;
    // The command pipeline's pilot: host, coordinator and readiness gate.
    ShellPilot pilot;
    // The shadow evaluation's switch and share, from the signed common
    // settings in force; nothing is sampled until they are applied.
    ShadowSamplingSettings shadowSampling;
    // Moves on whenever the lists above are applied to the shell, so that the
    // open section takes the fresh data.
    std::int64_t workspaceListsGeneration = 0;
    LeaveGuardRegistry leaveGuards;
    // The rental edits in progress, one set for the life of the window.
    RentalEditLocks rentalEditLocks;
    SectionOpeningHooks sectionHooks;
    PointSwitchHooks pointSwitch;

    // The point scope rules' inputs, read from the fields above and the
    // session's device state at the time of the call.
    ShellPointScope pointScope() const;

    // --- protected history restore ---
    // The restore in progress; a new one replaces it.
    std::shared_ptr<HistoryRestoreToken> historyRestoreToken;
    // Moves on whenever the rental workspace is invalidated.
    std::int64_t rentalWorkspaceEpoch = 0;
    bool rentalRouteOpen = false;
    // The values a restore is compared with, read now.
    HistoryRestoreShell historyRestoreView() const;
    // Starts a restore: a fresh token becomes the shell's current one, the
    // login, section and rental epoch are captured.
    HistoryRestore beginHistoryRestore();

    // --- API connection ---
    ApiConnectionStatus apiStatus = ApiConnectionStatus::unknown;
    std::string apiStatusText = kInitialApiStatusText;
    bool healthProbeRunning = false;
    HealthFailureCounter healthFailures;

    // --- remote screen of a point computer ---
    // The super-administrator's opening in progress, the remote screen's
    // layer entry and the signal the opening waits on; none until the
    // remote screen is installed.
    std::shared_ptr<RemoteControllerShell> remoteController;
    // The layers over the whole application view, which the remote screen
    // is shown on; none without a view.
    RootLayerStack* rootLayers = nullptr;

    // --- reloads ---
    WorkspaceReloadSteps reloadSteps;
    // When the throttled inventory category refresh last started.
    std::optional<Instant> inventoryCategoryRefreshStartedAt;
    NextWorkspaceLoadState nextLoad;
    // Serialises the workspace load and the scoped background refresh.
    KeyedSerializer workspaceDataLock;

    // --- web-site requests ---
    AppWindowChannel* windowChannel = nullptr;  // the host window's channel
    // The application's handler of the host's calls, attached to the channel
    // while this shell lives; none: the shell serves no host calls.
    WindowChannelHandler* hostCalls = nullptr;
    OnlineRequestKeys onlineRequestKeys;
    // The online repair requests and bookings whose alert was dismissed;
    // kept for the life of the shell.
    std::set<std::int64_t> dismissedOnlineRepairRequests;
    std::set<std::int64_t> dismissedOnlineBookings;
    // After each load of the bookings and repairs: a web-site request not
    // seen since sign-in asks the host for the notification sound.
    void collectOnlineRequestKeys();

    // --- catalogue deliveries ---
    std::function<CatalogDeliverySource*()> catalogDeliverySource;
    // The catalogue engine client of the signed-in user, or none.
    std::function<CatalogEngineClientPtr()> catalogEngineClient;
    bool catalogDeliveryRunning = false;

    // --- timer slots ---
    ShellTimerSlot shiftAutoCloseTimer;
    ShellTimerSlot updateCheckTimer;
    ShellTimerSlot workspaceTimer;
    ShellTimerSlot healthTimer;
    ShellTimerSlot scopeRefreshTimer;
    ShellTimerSlot bankAccountsTimer;
    ShellTimerSlot heartbeatTimer;
    ShellTimerSlot remoteSupportPollTimer;
    void cancelTimers();

    // --- remote support poll pacing ---
    RemoteSupportPollPacing remoteSupportPollPacing;
    // After every answered poll: 3 s after activity, idle polls 10 → 20 → 30 s.
    void adjustRemotePollInterval(bool activity) {
        nurv::adjustRemotePollInterval(remoteSupportPollPacing, activity, clock_.now());
    }
    // False while the next allowed poll lies ahead; the poll then does nothing.
    bool remoteSupportPollDue() const { return remoteSupportPollAllowed(remoteSupportPollPacing, clock_.now()); }
    // The point computer's remote support: the request poll's flags, the
    // current request, signalling client and host session, and the banner
    // state; none until the poll is started.
    std::shared_ptr<RemoteSupportHost> remoteSupport;

    // --- busy guard ---
    bool& busy = refreshState.busy;
    std::optional<Instant>& lastGuardedActionEndedAt = refreshState.lastGuardedActionEndedAt;  // local time
    std::deque<std::pair<std::string, std::exception_ptr>> errorDialogQueue;
    bool errorDialogShowing = false;

    // One guarded action at a time: a second one while the first runs is
    // dropped. A failure goes to the status line and the log, or with a
    // title to showOperationError; it never reaches the caller, but a failed
    // report does, after the busy flag is cleared.
    QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> action,
                                             std::optional<std::string> errorTitle = std::nullopt);

    // Status line, the log line "operation:error title=…", and while the view
    // is mounted one modal dialog per report, one at a time, in order.
    QCoro::Task<void> showOperationError(std::string title, std::exception_ptr error);

    void appendDebugLog(const std::string& line);
    Clock& clock() { return clock_; }

    // Runs the change inside a rebuild of the shell's view.
    void applyChange(const std::function<void()>& change) { rebuild(change); }

    // The application's state changes reach the shell's lifecycle hook from
    // construction until disposal; declared after what the hook reads, so it
    // goes first.
    ShellLifecycleObserver lifecycle;

private:
    void rebuild(const std::function<void()>& change);

    Clock& clock_;
};

// The failure's own text (what()), empty for a failure of no known type.
std::string failureText(const std::exception_ptr& error);

}  // namespace nurv
