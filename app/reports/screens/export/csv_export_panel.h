#pragma once
// The export section «Экспорт»: one card per CSV list (clients, inventory,
// services, parts, expenses, incomes) with its row count and "Скачать CSV";
// the rows are built after the save dialog and encoded in the worker pool.

#include "cache/lists/cash_list_records.h"
#include "cache/records/client_record.h"
#include "cache/records/employee_record.h"
#include "cache/records/inventory_item_record.h"
#include "cache/records/part_stock_record.h"
#include "cache/records/service_record.h"
#include "ui/callbacks/screen_handlers.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class CsvExportCard;

inline constexpr const char* kExportHistoryIncompleteText = "Сначала догрузите всю историю в разделе «Касса».";

struct CsvExportPanelInputs {
    std::vector<ClientRecord> clients;
    std::vector<InventoryItemRecord> inventory;
    // Every point's items; empty when the shell offers no such loader.
    std::function<QCoro::Task<std::vector<InventoryItemRecord>>()> allPointsInventory;
    std::vector<ServiceRecord> services;
    std::vector<PartStockRecord> parts;
    std::vector<EmployeeRecord> employees;
    std::optional<CashListBundle> cash;
    bool historyIncomplete = false;
    bool busy = false;
    // The dialog, the encoder and the notices of every export.
    CsvExportHooks hooks;
    // A failed inventory loader (the shell's error report).
    std::function<void(std::exception_ptr)> reportFailure;
};

struct CsvExportCardRow {
    std::string key;
    std::string blockTitle;
    QString title;
    QString text;
    bool enabled = true;
};

// The six cards' keys, titles, texts and enabling, in their order.
std::vector<CsvExportCardRow> csvExportCardRows(const CsvExportPanelInputs& inputs);

// Cards per line: 3 from 1420, 2 from 760, else 1.
int csvExportCardsPerLine(int width);

class CsvExportPanel : public QWidget {
    Q_OBJECT
public:
    explicit CsvExportPanel(CsvExportPanelInputs inputs, QWidget* parent = nullptr);
    // New inputs: the cards take them in place (a running export keeps
    // "Подготовка…").
    void setInputs(CsvExportPanelInputs inputs);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    std::function<QCoro::Task<void>()> actionOf(const std::string& key);

    CsvExportPanelInputs inputs_;
    QWidget* cards_ = nullptr;
    std::vector<QPointer<CsvExportCard>> cardViews_;
    int builtPerLine_ = 0;
};

}  // namespace nurv
