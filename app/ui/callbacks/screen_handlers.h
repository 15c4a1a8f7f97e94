#pragma once
// Handlers of the export, partner, analytics and points screens: saving an
// export as a CSV file or a signed contract where the person chooses, the
// drill-down title, and creating, renaming and taking a rental point out of
// work.

#include "cache/records/inventory_item_record.h"
#include "core/base/json.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct CsvExportHooks {
    // The save-file dialog: title, suggested name, allowed extension; none
    // when cancelled.
    std::function<std::optional<std::string>(const std::string&, const std::string&, const std::string&)> choosePath;
    // The file bytes of the rows (row 0 the column names), encoded in the
    // worker pool.
    std::function<QCoro::Task<std::string>(Json rows)> encodeCsvRows;
    std::function<void(const std::string&)> showNotice;
    std::function<void(const std::string&)> debugLog;
    // False once the view that asked has gone away: nothing is shown then.
    std::function<bool()> isMounted;
};

// "nurv_" + name + ".csv" suggested; after the path is chosen the rows are
// built, encoded and written flushed; "CSV сохранен: " + path, or the
// failure notice with the error in the debug log. Cancelling writes and
// shows nothing.
QCoro::Task<void> saveCsvExport(CsvExportHooks hooks, std::string exportName, std::function<Json()> rows);

struct InventoryExportSource {
    // The fresh list of every point's items; none: the shown list is saved.
    std::function<QCoro::Task<std::vector<InventoryItemRecord>>()> loadInventory;
    std::vector<InventoryItemRecord> shown;
    // The export's rows with their header.
    std::function<Json(const std::vector<InventoryItemRecord>&)> inventoryCsvRows;
};

// The loader's items are awaited first (a failing loader fails the action
// before any dialog opens), else the shown ones are taken; then, while the
// view is still there, `saveCsvExport` of "inventory".
QCoro::Task<void> exportInventoryCsv(CsvExportHooks hooks, InventoryExportSource source);

struct ContractSaveHooks {
    // The save-file dialog as for the CSV export.
    std::function<std::optional<std::string>(const std::string&, const std::string&, const std::string&)> choosePath;
    // Title, text and button of the failure dialog.
    std::function<void(const std::string&, const std::string&, const std::string&)> showFailure;
    // The notice of the file written, with its path.
    std::function<void(const std::string&)> showSaved;
};

// "Договор_партнёра_v" + version + ".txt" suggested; the signed text
// written to the chosen path and "Договор сохранён: " and the path told; a
// failure shows its dialog.
void saveSignedPartnerContract(const ContractSaveHooks& hooks, const std::string& version,
                               const std::string& signedText);

struct RentalPointEntry {
    std::int64_t id = 0;
    std::string name;
};

struct PointsAdminHooks {
    // Title, button, hint, prefilled name → the entered name, none when
    // cancelled.
    std::function<QCoro::Task<std::optional<std::string>>(std::string, std::string, std::string, std::string)>
        askPointName;
    // Title, text, cancel and confirm buttons → true only for an explicit
    // confirmation.
    std::function<QCoro::Task<bool>(std::string, std::string, std::string, std::string)> confirm;
    std::function<QCoro::Task<void>(std::int64_t)> archiveRentalPoint;
    std::function<QCoro::Task<void>(std::int64_t, std::string)> renameRentalPoint;
    std::function<QCoro::Task<void>(std::string)> createRentalPoint;
};

// Each completes when its dialog and the change it started are done.
QCoro::Task<void> deleteRentalPointAction(RentalPointEntry point, PointsAdminHooks hooks);
QCoro::Task<void> renameRentalPointAction(RentalPointEntry point, PointsAdminHooks hooks);
QCoro::Task<void> createRentalPointAction(PointsAdminHooks hooks);

}  // namespace nurv
