#pragma once
// The analytics section's screen: the toolbar (point, category, period,
// presets, refresh, exports), the status line and the blocks of the figures
// the shell loaded. A view of its inputs; its only own value is the
// inventory category filter of the efficiency panel.

#include "analytics/screens/panels/bank_accounts_panel.h"
#include "analytics/screens/values/drilldown_rows.h"
#include "cache/records/client_record.h"
#include "cache/records/inventory_item_record.h"
#include "core/base/clock.h"
#include "core/records/financial_workbook_rows.h"
#include "core/words/payment_method_catalog.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QDialog;
class QVBoxLayout;

namespace nurv {

// A bank link as the screen hands it to its panel.
struct AnalyticsBankLink {
    std::optional<BankAccountsState> state;
    bool busy = false;
    std::function<void()> connect;
    std::function<void()> refresh;
};

struct AnalyticsScreenInputs {
    std::optional<ReportSnapshot> current;
    std::optional<ReportSnapshot> previous;
    std::optional<FinancialWorkbookData> financial;
    std::vector<std::pair<RentalPoint, ReportSnapshot>> pointSnapshots;
    std::string notices;
    std::vector<CashOperationRecord> periodExpenses;
    std::vector<RentalRecord> rentals;
    std::vector<RepairRecord> repairs;
    std::vector<InventoryItemRecord> inventory;
    std::vector<ClientRecord> clients;
    std::vector<RentalPoint> points;
    std::optional<RentalPoint> selectedPoint;  // none: all points
    bool allPointsAllowed = true;
    std::optional<Instant> from;
    std::optional<Instant> to;
    bool busy = false;
    PaymentMethodCatalog paymentMethods = defaultPaymentMethodCatalog();
    std::function<void(std::optional<RentalPoint>)> pointChanged;
    std::function<void(std::optional<Instant>, std::optional<Instant>)> periodChanged;
    std::function<void()> refresh;
    std::function<QCoro::Task<void>(FinancialWorkbookData)> exportWorkbook;
    // The point snapshots, the current snapshot and the P&L when shown.
    std::function<QCoro::Task<void>(std::vector<std::pair<RentalPoint, ReportSnapshot>>, ReportSnapshot,
                                    std::optional<FinancialWorkbookData>)>
        exportPdf;
    AnalyticsBankLink sber;
    AnalyticsBankLink tbank;
};

struct AnalyticsScreenState {
    std::optional<std::string> category;
    // The period preset pressed last («Сегодня», «Неделя», «Месяц»).
    std::optional<std::string> pressedPreset;
};

// The block keys in the order the screen supplies them.
std::vector<std::string> analyticsBlockKeys(const AnalyticsScreenInputs& inputs);
// The status line under the toolbar.
std::string analyticsStatusLine(const AnalyticsScreenInputs& inputs);

class AnalyticsScreen : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsScreen(AnalyticsScreenInputs inputs, const Clock& clock = Clock::system(),
                             QWidget* parent = nullptr);
    void setInputs(AnalyticsScreenInputs inputs);
    const AnalyticsScreenInputs& inputs() const { return inputs_; }
    const AnalyticsScreenState& state() const { return state_; }
    void selectCategory(std::optional<std::string> category);
    // The preset's period to the period-changed handler.
    void selectAnalyticsPeriodPreset(const std::string& key);
    // The date pickers of the period chips ("analytics_date_picker").
    void openDatePicker(bool from);
    QDialog* datePicker() const { return picker_; }

private:
    void rebuild();
    QWidget* buildToolbar();
    QWidget* buildBlocks();

    AnalyticsScreenInputs inputs_;
    AnalyticsScreenState state_;
    const Clock& clock_;
    QVBoxLayout* layout_;
    QDialog* picker_ = nullptr;
};

}  // namespace nurv
