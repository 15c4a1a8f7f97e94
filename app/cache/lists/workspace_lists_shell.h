#pragma once
// The workspace lists that the scoped refreshes of the entity cache replace,
// and the small part of the application shell they work through: the scoped
// point, the lists themselves and the shell's own follow-ups. The shell owns
// both; tests use a recording fake.

#include "cache/lists/timeline_page.h"
#include "cache/records/booking_record.h"
#include "cache/records/income_record.h"
#include "cache/records/inventory_item_record.h"
#include "cache/records/part_stock_record.h"
#include "cache/records/rental_record.h"
#include "cache/records/repair_record.h"
#include "cache/records/service_record.h"
#include "cache/store/rental_point.h"
#include "core/base/shared_rows.h"
#include "core/errors/state_refusal_text.h"
#include "core/records/client_photo_outbox_row.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nurv {

struct WorkspaceLists {
    // Rentals and inventory of the scoped point.
    std::vector<InventoryItemRecord> bikes;
    std::size_t bikeCount = 0;
    std::size_t freeBikeCount = 0;
    std::size_t busyBikeCount = 0;
    std::vector<RentalRecord> openRentals;
    // The running rentals of every point (the legacy backend: of the scoped
    // point), one record per item: what the top bar's search finds rentals in.
    std::vector<RentalRecord> runningRentals;
    std::vector<RentalRecord> rentalList;  // the open rentals, then the loaded closed ones
    // The identity text of the point the rental list was read for; none
    // until a reload has read it.
    std::optional<std::string> rentalListPoint;
    std::optional<RentalTimelineCursor> rentalHistoryCursor;
    bool hasMoreRentalHistory = false;
    bool loadingMoreRentalHistory = false;
    // Shared by the rental and repair history: every reload of either list
    // raises it (restartHistoryPaging), so a page asked before is dropped.
    std::int64_t historyGeneration = 0;
    std::vector<BookingRecord> bookings;
    std::map<std::string, RentalPoint> rentalPointMap;
    std::vector<CashIncomeRecord> rentalIncomes;
    std::optional<InventoryItemRecord> selectedBike;
    std::optional<RentalRecord> selectedRental;
    std::optional<BookingRecord> selectedBooking;

    // Catalog.
    std::vector<PartStockRecord> parts;
    std::vector<ServiceRecord> services;
    std::size_t partCount = 0;
    std::size_t lowStockPartCount = 0;  // quantity of 1 or less

    // Repairs.
    // The open repairs, then the loaded finished ones; the repairs list keeps
    // them as they are without a copy (a change gives the lists new rows).
    SharedRows<RepairRecord> repairs;
    std::vector<RepairRecord> openRepairs;
    std::size_t openRepairCount = 0;
    std::optional<RepairTimelineCursor> repairHistoryCursor;
    bool hasMoreRepairHistory = false;
    bool loadingMoreRepairHistory = false;
    std::optional<RepairRecord> selectedRepair;

    // The client photo upload queue.
    std::vector<ClientPhotoOutboxRow> clientPhotoQueue;
};

class WorkspaceListsShell {
public:
    virtual ~WorkspaceListsShell() = default;

    // The selected point within the user's scope; none for all points.
    virtual std::optional<RentalPoint> scopedPointOfWorkspace() = 0;
    virtual WorkspaceLists& workspaceLists() = 0;
    // The cached rental incomes of the rentals with these group ids.
    virtual std::vector<CashIncomeRecord> listRentalIncomeOperations(
        const std::set<std::string>& groupIds, const std::map<std::string, RentalPoint>& points) = 0;
    // The newest rows of the client photo queue of the backend in use.
    virtual std::vector<ClientPhotoOutboxRow> listClientPhotoOutbox() = 0;
    // Collects the keys of the web-site requests among the loaded lists.
    virtual void collectOnlineRequestKeys() = 0;
    virtual void bumpWorkspaceRefreshGeneration() = 0;
    // True on the current backend; false in the legacy data mode.
    virtual bool usesNextBackend() = 0;
    // False once the shell view has been disposed: nothing is applied then.
    virtual bool isShellOpen() = 0;
    // Replaces the status notice of the top bar and raises its counter.
    virtual void showStatusNotice(const std::string& text) = 0;
    // One line to the debug log.
    virtual void appendDebugLog(const std::string& line) = 0;
};

// The shell's debug log as a log line writer.
inline FailureLogLine debugLogOf(WorkspaceListsShell& shell) {
    return [&shell](const std::string& line) { shell.appendDebugLog(line); };
}

// The point's external id, else its name, trimmed and lower-cased; empty for
// none. A scoped refresh compares it before and after its reads.
std::string nameOrCodeOfPoint(const std::optional<RentalPoint>& point);

// A rental or repair list is reloaded: the history generation rises, so a
// page of either history still being read is dropped when it ends, and
// neither history is loading a page any more.
void restartHistoryPaging(WorkspaceLists& lists);

}  // namespace nurv
