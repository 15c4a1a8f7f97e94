#pragma once
// «История движения запчастей»: the server's stock movements (or their
// saved copy, with its banner) with the search, the period, the point and
// kind filters, the summary and the table whose rows copy themselves.

#include "stock/history/stock_movement_history.h"
#include "sync/list_components/filter_choice.h"
#include "ui/kit/data_list_row.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace nurv {

class AppShellRuntime;
class Clock;
class DataListView;

// The description of one of the window's filter drop-downs.
using FilterChoiceSpec = FilterChoiceOptions;

// One movement's row: the movement rows' sign and cells, its one action
// "Копировать" putting the movement's copy text on the clipboard.
struct StockMovementRow {
    static DataListRow of(const StockMovementRecord& record);
};

class StockMovementHistoryWindow : public QDialog {
    Q_OBJECT
public:
    StockMovementHistoryWindow(StockMovementHistoryView view, const Clock& clock, QWidget* parent = nullptr);

    const StockMovementHistoryState& state() const { return state_; }
    const std::vector<StockMovementRecord>& shownRecords() const { return shown_; }
    DataListView* list() const { return list_; }
    // Sets a date as the pickers do.
    void pickStart(QDate date);
    void pickEnd(QDate date);

private:
    void refresh();
    void openPicker(bool start);
    void rebuildFilters();

    StockMovementHistoryView view_;
    const Clock& clock_;
    StockMovementHistoryState state_;
    std::vector<StockMovementRecord> shown_;
    QLineEdit* search_ = nullptr;
    QPushButton* from_ = nullptr;
    QPushButton* to_ = nullptr;
    QVBoxLayout* pointSlot_ = nullptr;
    QVBoxLayout* kindSlot_ = nullptr;
    QWidget* point_ = nullptr;
    QWidget* kind_ = nullptr;
    QLabel* summary_ = nullptr;
    QStackedWidget* body_ = nullptr;
    DataListView* list_ = nullptr;
};

// The history action of the parts list: the load as the shell's busy
// action, then, when it gave records and the workspace is still shown, the
// window.
QCoro::Task<void> openStockMovementHistory(AppShellRuntime* runtime, QPointer<QWidget> context);

}  // namespace nurv
