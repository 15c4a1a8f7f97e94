#pragma once
// The cash shift flows of the shell: opening against the server's drawer
// (offline too, over the stored drawer and the undelivered chain), joining
// and leaving, adding colleagues, closing with the counted cash, the
// open-shift requirement before a money action and the close of a paid
// rental with its cash deposit handed back. Also what the shell shows of
// them: the cash section's actions, the account menu's shift card and the
// point's cash data the section screen reads.

#include "cache/lists/cash_list_records.h"
#include "cache/records/employee_record.h"
#include "cache/records/repair_record.h"
#include "cache/records/shift_record.h"
#include "cache/store/rental_point.h"
#include "cash/shifts/checks/cash_command_request.h"
#include "cash/shifts/corrections/cash_operation_correction.h"
#include "cash/shifts/corrections/shop_sale_correction.h"
#include "cash/shifts/deposits/deposit_return_candidates.h"
#include "cash/shifts/intents/cash_command_run.h"
#include "cash/shifts/intents/cash_shift_close_command.h"
#include "cash/shifts/screens/dialogs/expense_editor_rules.h"
#include "core/async/async_completion.h"
#include "core/async/timer_slot.h"
#include "core/text/money.h"
#include "navigation/frame/windows_section_frame.h"
#include "navigation/next_frame/main_window_top_bar.h"
#include "rentals/operations/store/business_operation_store.h"

#include <QCoroTask>
#include <QPointer>

#include <exception>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace nurv {

class AppShellRuntime;
class CashShiftShellServices;

// How often the shown cash section reads the server's drawer: the period of
// the connection's health check, one small read.
inline constexpr Duration kCashDrawerFollowPeriod = std::chrono::seconds(10);

inline constexpr const char* kShiftTransitionRunningMessage =
    "Предыдущая операция открытия или закрытия ещё выполняется.";

// Whether the role may open a shift: an administrator word or one of the
// staff words.
bool canOpenCashShiftRole(const LoginRecord* login);

// The confirmation of a staged business operation over the shell (the short
// push, the pull, the reconciliations and the reload, each best effort);
// true when the server applied it.
QCoro::Task<bool> confirmShellBusinessOperation(AppShellRuntime* runtime, std::string title, std::string operationId,
                                                std::string successText);
// "HH:MM" of the time's local clock.
std::string localTimeHHMM(const Instant& at);

// The point's cash data as the section screen shows it.
struct PointCashView {
    RentalPoint point;
    CashListBundle cash;
    // The stored server drawer with the undelivered cash operations
    // applied; the read drawer when there is no chain to apply.
    CashDrawerSnapshot drawer;
    // False when neither the server nor the stored drawer gave one: the
    // journals and the cached shifts are shown without a drawer.
    bool drawerKnown = true;
    // What the user reads when the drawer could not be read (the cause is
    // in the log).
    std::string failure;
    // The open shift's close count that differed from the drawer and waits
    // for the super administrator.
    std::optional<PendingShiftDiscrepancy> discrepancy;
};

class ShellCashShiftFlows {
public:
    explicit ShellCashShiftFlows(CashShiftShellServices& services);
    ~ShellCashShiftFlows();
    ShellCashShiftFlows(const ShellCashShiftFlows&) = delete;
    ShellCashShiftFlows& operator=(const ShellCashShiftFlows&) = delete;

    // The window the dialogs open over; none: the active window.
    void setDialogContext(QWidget* context) { context_ = context; }

    // --- what the shell shows ---
    CashPrimaryActions primaryActions();
    std::optional<ShellShiftState> shiftState();
    // The loaded cash data of the workspace point, if any.
    const std::optional<PointCashView>& pointCash() const { return pointCash_; }
    // Reads the workspace point's drawer and cash data again, then lets
    // the shell rebuild; a failure is kept in the view's text. Asked while
    // a read runs, it waits for that read and one more.
    QCoro::Task<void> reloadPointCash();
    // After a money row was stored and queued: the workspace and the point's
    // cash are read again, then the status line reads `doneText`. Started
    // without waiting by the dialogs that stored it, which close at once:
    // the reads may wait on the server's drawer, a dialog never does.
    QCoro::Task<void> reloadAfterCashWrite(std::string doneText);
    // Where money is counted or taken, the server's drawer of the point
    // (the workspace's when none) is read as the screen or the dialog opens
    // while online; when it moved, the changes are pulled and the point's
    // cash read again. Not waited for: the stored drawer serves meanwhile.
    void readServerDrawerOnOpen(std::optional<RentalPoint> point);
    // The same reading on opening the cash section `screen`, and then every
    // kCashDrawerFollowPeriod while it is shown and the desk is idle.
    void followServerDrawerWhileShown(QWidget* screen);
    // No data of the workspace point for this login, or the shell's cash
    // data moved on since they were read.
    bool needsPointCashReload();
    bool pointCashReloading() const { return reloading_; }
    bool cashShiftTransitionInProgress() const { return transition_; }
    // The signed-in user is the super administrator (who settles a drawer).
    bool isSuperAdmin() const;
    bool commandInFlight() const;

    // --- flows ---
    // Opens, joins or closes as the point's drawer says; with the
    // organisation's automatic window of that step switched off it only
    // says so and shows the cash section (the section's own actions still
    // open and close).
    QCoro::Task<void> openShiftCloseFlow();
    // "Автоматическое окно отключено. …" on the status line and the snack
    // bar, with the cash section shown.
    void showShiftWindowDisabledNotice(bool hasOpenShift);
    QCoro::Task<void> openCashShift(std::optional<RentalPoint> point = std::nullopt);
    QCoro::Task<void> closeCashShift();
    // The opening and the closing as the menu and the snack bar start them,
    // without waiting: a failure is shown as the shift action shows one.
    QCoro::Task<void> openCashShiftReported(std::optional<RentalPoint> point = std::nullopt);
    QCoro::Task<void> closeCashShiftReported();
    QCoro::Task<void> addEmployeesToShift(std::optional<EmployeeRecord> employee = std::nullopt);
    QCoro::Task<void> leaveCashShift();
    QCoro::Task<void> addColleagueToShift();
    QCoro::Task<void> offerColleaguesAfterOpening(RentalPoint point, EmployeeRecord opener);
    // True when the money action may go on; a refusal has been shown.
    QCoro::Task<bool> requireOpenShiftForAction(std::optional<RentalPoint> point, std::string actionWords);
    // The dialog of the point's rentals with a cash deposit; the chosen one
    // is closed with the deposit returned in cash.
    QCoro::Task<void> returnRentalDeposit();
    QCoro::Task<void> closeRentalReturningDeposit(RentalPoint point, DepositReturnCandidate candidate);
    // "Инкассация": the dialog, the shift requirement and the recording.
    QCoro::Task<void> openEncashmentDialog();
    // The cash the point's till holds as the stored server drawer with the
    // undelivered cash operations gives it; none without a stored drawer.
    std::optional<Money> tillOf(const RentalPoint& point);
    // True only when the encashment was recorded; an amount above the till
    // is refused.
    QCoro::Task<bool> runEncashmentWithShiftCheck(RentalPoint point, Money amount, EmployeeRecord conductor,
                                                  EmployeeRecord taker, std::string comment);
    // The recording as the exclusive busy action: a point without a server id
    // on the next backend is refused; then the cash section, and the reload
    // and the status text without waiting for them. True only when it was
    // recorded.
    QCoro::Task<bool> submitEncashment(EmployeeRecord taker, std::string comment, EmployeeRecord conductor,
                                       RentalPoint point, Money amount);

    // --- expenses ---
    // The expense editor: a row's edit, else a new expense, encashment or
    // salary payout.
    QCoro::Task<void> openExpenseDialog(std::optional<CashOperationRecord> row = std::nullopt, bool encashment = false,
                                        bool salary = false);
    // True when the expense was stored (the reload and the status line
    // follow without being waited for); a refusal is on the status line or
    // shown as an error.
    QCoro::Task<bool> saveExpenseFromEditor(std::optional<CashOperationRecord> row, ExpenseFormValues values);
    // Asks and deletes a stand-alone expense row, or says why not.
    QCoro::Task<void> deleteExpenseRow(CashOperationRecord row);
    // The guarded removal of one expense or encashment row, then the reload
    // and the status line.
    QCoro::Task<void> removeExpenseRow(CashOperationRecord row);
    // Whether the section offers the row's edit and its deletion.
    bool offersExpenseEdit(const CashOperationRecord& row);
    bool offersExpenseDeletion(const CashOperationRecord& row);
    // A super administrator of the next backend changes and cancels cash
    // rows through the audited correction instead of rewriting them.
    bool correctsThroughAudit();
    // A row's edit (cancel false) or cancellation: a stand-alone row goes to
    // its audited correction, a row of another operation to the router.
    QCoro::Task<void> openExpenseEditor(CashOperationRecord row, bool cancel = false);
    // The audited correction of a stand-alone cash row: load, dialog, audit
    // point, record, confirmation with the server, refresh.
    QCoro::Task<void> editStandaloneExpense(bool cancel, std::string cashOperationId, std::string label);
    // Says where a row owned by another operation is cancelled; a
    // correction's own row cancels the corrected operation.
    QCoro::Task<void> routeOwnedCashRowCancel(std::string entityId, std::string entityType, std::string label,
                                              std::optional<CashOperationRecord> row = std::nullopt);
    // --- incomes ---
    // An income row's edit (cancel false) or cancellation: a stand-alone row
    // goes to its audited correction, a row of another operation to the
    // router.
    QCoro::Task<void> openIncomeRow(CashIncomeRecord row, bool cancel = false);
    // Asks and deletes an income row, or says why not; a super administrator
    // of the next backend cancels it through the correction instead.
    QCoro::Task<void> deleteIncomeRow(CashIncomeRecord row);
    // The guarded removal of one income row, then the reload and the status
    // line.
    QCoro::Task<void> removeIncomeRow(CashIncomeRecord row);
    // The correcting edit of a journal row: an advance to its correction, a
    // salary payout to its split correction, any other row to its edit.
    QCoro::Task<void> openExpenseCorrection(CashOperationRecord row);
    // The amount and method of a confirmed payroll advance with its cash row.
    QCoro::Task<void> correctPayrollAdvance(CashOperationRecord row);
    // The cash/card split of a confirmed salary payout.
    QCoro::Task<void> correctSalaryPayoutMethod(CashOperationRecord row);
    // The correction or cancellation of a shop sale; the entry refusals are
    // thrown as StateError, the rest is shown.
    QCoro::Task<void> correctShopSale(ShopSaleJournalEntry sale, EmployeeRecord seller,
                                      std::vector<ShopSaleCorrectionLine> lines, std::string paymentMethod, Money total,
                                      std::string reason, bool cancel);
    // The follow-ups of the router's notices that other sections own; a
    // notice offers its action only when the callable is set.
    std::function<QCoro::Task<void>(std::string rentalId, std::string name)> annulRentalWithPreview;
    std::function<QCoro::Task<void>(RepairRecord repair)> openRepairEditor;
    // The editor's values as the last opening left them.
    const ExpenseFormValues& expenseForm() const { return expenseForm_; }

    // "Корректировать наличность": the super administrator books the
    // difference between the counted cash and the server's drawer.
    QCoro::Task<void> adjustCashDrawer();
    // The synced employees assigned to the point, by name.
    std::vector<EmployeeRecord> listDebtEmployeeCandidates(const RentalPoint& point);

    // The employees that may still join the shift at the point.
    std::vector<EmployeeRecord> listShiftColleagueCandidates(const RentalPoint& point,
                                                             const EmployeeShiftRecord& shift);

private:
    // Raises the transition flag for one flow and clears it on every way
    // out; a flow run inside another leaves it raised.
    // While it runs the shell's send of stored operations waits (the flow
    // confirms its own command); its end sends what is left.
    struct Run {
        Run(bool& flag, AppShellRuntime& runtime);
        ~Run();
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;
        bool& flag_;
        bool previous_;
        AppShellRuntime& runtime_;
    };
    QPointer<QWidget> dialogContext() const;
    BusinessOperationStore& store();
    void postStatus(const std::string& text);
    void reportError(const std::string& title, const std::string& text);
    // The shown text of a caught failure; its own text goes to the debug log
    // after `logContext`.
    std::string shownFailure(const std::exception_ptr& failure, std::string_view logContext);
    void rebuild();
    std::optional<RentalPoint> workspacePoint();
    // The point the encashment dialog starts on: the workspace's point; else,
    // for a login that is no administrator, the point of the open shift when
    // it is offered; else the first offered point.
    std::optional<RentalPoint> defaultEncashmentPoint(const std::vector<RentalPoint>& offered);
    // The workspace point with the trimmed name; none for a blank name.
    std::optional<RentalPoint> workspacePointNamed(const std::string& name);
    // Runs the removal under the busy guard; once it went through, shows the
    // cash section, reloads the workspace and the point's cash and posts the
    // text.
    QCoro::Task<void> runCashRowRemoval(std::function<void()> removal, std::string failureTitle, std::string doneText);
    std::optional<EmployeeRecord> currentEmployee();
    // The signed-in account's employee; an account bound to an employee
    // the lists miss has them read again once first.
    QCoro::Task<std::optional<EmployeeRecord>> resolveActingEmployee();
    std::optional<EmployeeShiftRecord> openShiftOfWorkspacePoint();
    // `drawerFailure`: see ScopedCashDataOptions.
    QCoro::Task<CashListBundle> loadCashOf(RentalPoint point, std::optional<std::int64_t> employeeId,
                                           std::exception_ptr* drawerFailure = nullptr);
    QCoro::Task<void> bestEffortDrawerRefresh(RentalPoint point);
    // Online on the next backend with a login and the entity cache.
    bool drawerReadable();
    // One reading of the point's drawer; one at a time.
    QCoro::Task<void> followServerDrawer(RentalPoint point);
    // The shown section's reading, unless one started within the period.
    void readShownSectionDrawer();
    // The changes pulled from the server before a close: a discrepancy
    // another desk recorded holds the shift and comes with its row. False
    // when the server could not be asked (offline, or no answer).
    QCoro::Task<bool> askServerAboutTheShift();
    // Stages the command with the in-flight mark and confirms it; true once
    // confirmed or queued.
    QCoro::Task<bool> runAndConfirmShiftCommand(CashCommandRequest request, CashCommandBuilder builder,
                                                std::string confirmedText, std::string pendingText);
    QCoro::Task<void> stageMembership(bool join, RentalPoint point, EmployeeShiftRecord shift, EmployeeRecord employee,
                                      bool oneself);
    std::string bindingMissingMessage();
    // The status line "Не удалось проверить состояние смены на точке «…»…"
    // and the error "Смена не изменена".
    QCoro::Task<void> reportShiftFailure(std::optional<RentalPoint> point, std::exception_ptr failure);
    // The router's cancel of a shop sale's cash row: the sale from the
    // journal, the refund method and reason, the cancellation.
    QCoro::Task<void> cancelShopSaleOfRow(std::string saleId, std::string label);
    // The point a correction is recorded under: the row's own point, else
    // the current or first point in scope that has a server id; none when
    // there is no such point in the user's scope.
    std::optional<RentalPoint> chooseCorrectionAuditPoint(const CashOperationCorrectionState& state);

    CashShiftShellServices& services_;
    QPointer<QWidget> context_;
    std::unique_ptr<BusinessOperationStore> store_;
    std::optional<PointCashView> pointCash_;
    // The opening cash of the last matching opening, the first
    // initialisation's suggestion.
    std::string openingCashText_;
    ExpenseFormValues expenseForm_;
    bool expenseSaved_ = false;
    bool transition_ = false;
    // One read of the point's cash into pointCash_.
    QCoro::Task<void> readPointCash();
    bool reloading_ = false;
    // The point's cash read in flight, and whether a caller asked meanwhile.
    std::optional<Completion<void>> pointCashRead_;
    bool pointCashReadAgain_ = false;
    std::int64_t loadedLogin_ = -1;
    std::int64_t loadedCashVersion_ = -1;
    TimerSlot drawerFollow_;
    QPointer<QWidget> followedScreen_;
    bool drawerFollowRunning_ = false;
    std::optional<Instant> lastSectionDrawerRead_;
};

}  // namespace nurv
