#pragma once
// The payroll section's screen: one month at a time, a row per employee
// (local records, on the next backend overlaid by the server's verified
// month snapshot, with a pending view until that snapshot is shown), the
// month's totals as tiles, and the selected employee's card, from which a
// salary is paid or a penalty charged. "Автоштрафы" edits a point's
// late-opening rule. The screen writes nothing locally.

#include "cache/records/employee_record.h"
#include "cache/store/rental_point.h"
#include "core/base/clock.h"
#include "core/base/json.h"
#include "core/errors/state_refusal_text.h"
#include "core/text/money.h"
#include "staff/payroll/payroll_month_load.h"
#include "staff/payroll/payroll_rows.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class FloatingSnackBar;

inline constexpr int kPayrollWideLayoutWidth = 1060;
inline constexpr int kPayrollCardWidth = 316;

// What the workspace hands the screen; the shell owns it, the screen reads.
struct PayrollScreen {
    PayrollList<EmployeeRecord> employees;
    PayrollList<RepairRecord> repairs;
    PayrollList<PartStockRecord> partCatalogue;
    PayrollList<CashIncomeRecord> incomeRows;
    PayrollList<CashOperationRecord> expenseRows;
    PayrollList<EmployeeShiftRecord> shiftRows;
    std::optional<EmployeeRecord> defaultEmployee;
    bool busy = false;
    bool canManagePayroll = false;
    std::function<void(EmployeeRecord)> selectEmployeeIntoForm;
    std::function<void()> reloadLocalData;
    std::function<QCoro::Task<void>(EmployeeRecord, Money, Instant)> openSalaryPayout;
    // Next backend only: (month key, cache fallback allowed) → snapshot.
    std::function<QCoro::Task<PayrollCalculationsSnapshot>(std::string, bool)> loadServerSnapshot;
    // The server ids of the employees the snapshot must cover.
    std::function<std::vector<std::string>()> deviceEmployeeServerIds;
    std::vector<RentalPoint> points;
    bool lateRulesAllowed = false;
    std::function<QCoro::Task<void>(EmployeeRecord, Money, std::string, Instant)> chargePenalty;
    std::function<QCoro::Task<std::vector<Json>>()> listLateRules;
    std::function<QCoro::Task<void>(RentalPoint, bool, int, int, Money, std::string)> saveLateRule;
    // The rows the section already computed, shared by its screens; none:
    // the screen's own.
    std::shared_ptr<PayrollComputationCache> rowCache;
    // Where a failure shown on the screen leaves its own text.
    FailureLogLine log;
};

class PayrollScreenView : public QWidget {
    Q_OBJECT
public:
    // `inputs` is read again on every refresh.
    PayrollScreenView(std::function<PayrollScreen()> inputs, Clock& clock, QWidget* parent = nullptr);

    // Reads the inputs again and rebuilds on the next turn of the loop.
    void refresh();
    // Rebuilds now (tests and screenshots).
    void rebuildNow();
    PayrollScreenState& state() { return *state_; }
    const PayrollScreen& inputs() const { return screen_; }
    Clock& clock() const { return clock_; }
    PayrollMonthLoad monthLoad();
    // A notice of 4 seconds at the screen's bottom ("payroll-notice").
    void showNotice(const std::string& text);
    FloatingSnackBar* snackBar() const { return snack_; }
    bool wideLayout() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::function<PayrollScreen()> read_;
    Clock& clock_;
    PayrollScreen screen_;
    std::shared_ptr<PayrollScreenState> state_;
    QWidget* content_ = nullptr;
    FloatingSnackBar* snack_ = nullptr;
    bool refreshQueued_ = false;
    bool builtWide_ = false;
};

// The row the card shows: the selected employee's, else the default
// employee's, else the first; none without rows.
std::optional<PayrollEmployeeRow> selectedPayrollRow(const PayrollScreenState& state, const PayrollScreen& screen,
                                                     const std::vector<PayrollEmployeeRow>& rows);
void selectPayrollRow(PayrollScreenState& state, const PayrollScreen& screen, const PayrollEmployeeRow& row);
void changePayrollMonth(PayrollScreenView* view, const Instant& date);
void refreshPayroll(PayrollScreenView* view);
void resetPayrollFilters(PayrollScreenView* view);
void setPayrollEmployeeFilter(PayrollScreenState& state, std::string filter);
void toggleEmployeeCard(PayrollScreenState& state);
// The pending view or the normal view of the state.
QWidget* buildPayrollScreen(PayrollScreenView* view);

// The card's and the toolbar's handlers.
QCoro::Task<void> openPenaltyDialog(QPointer<PayrollScreenView> view, PayrollEmployeeRow row);
QCoro::Task<void> openLateShiftRuleDialog(QPointer<PayrollScreenView> view);
QCoro::Task<void> openPayrollCardDialog(QPointer<PayrollScreenView> view, PayrollEmployeeRow row);
// The same handlers under the names the shell's staff actions use.
inline QCoro::Task<void> assignEmployeePenalty(QPointer<PayrollScreenView> view, PayrollEmployeeRow row) {
    return openPenaltyDialog(std::move(view), std::move(row));
}
inline QCoro::Task<void> editLateOpeningRule(QPointer<PayrollScreenView> view) {
    return openLateShiftRuleDialog(std::move(view));
}
inline QCoro::Task<void> openEmployeePayrollCard(QPointer<PayrollScreenView> view, PayrollEmployeeRow row) {
    return openPayrollCardDialog(std::move(view), std::move(row));
}
QCoro::Task<void> payEmployeeSalary(QPointer<PayrollScreenView> view, EmployeeRecord employee, Money amount,
                                    Instant month);

}  // namespace nurv
