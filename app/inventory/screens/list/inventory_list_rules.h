#pragma once
// The rules of the inventory list "Инвентарь склада": the status and
// category options, the filter with its ranked number search, the counter
// line, the texts of a row and its menu with the dispatch of a chosen entry.

#include "cache/records/client_record.h"
#include "cache/records/inventory_item_record.h"
#include "cache/records/rental_record.h"
#include "core/base/clock.h"
#include "rentals/operations/rules/bike_card_facts.h"
#include "rentals/screens/selection/inventory_status_choices.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nurv {

inline constexpr const char* kInventoryListTitle = "Инвентарь склада";
inline constexpr const char* kInventorySearchPreference = "inventory.search";
inline constexpr const char* kInventoryStatusPreference = "inventory.status";
inline constexpr const char* kInventoryCategoryPreference = "inventory.category";
// "Все", the six inventory statuses, then "pending" ("Очередь").
std::vector<StatusOption> inventoryStatusFilterOptions();
// The six inventory statuses of the row's "Статус" submenu.
std::vector<StatusOption> inventoryStatusChangeOptions();

// The unit's category display name, trimmed.
std::string inventoryUnitCategoryName(const InventoryItemRecord& unit);
// The distinct non-empty category display names, sorted by lower case.
std::vector<std::string> inventoryCategoryOptions(const std::vector<InventoryItemRecord>& units);

struct InventoryListFilters {
    std::string searchText;
    std::string statusFilter;    // empty: every status
    std::string categoryFilter;  // empty: every category
};

// The stored category when one of the units has it, else empty.
std::string effectiveInventoryCategoryFilter(const std::vector<InventoryItemRecord>& units,
                                             const std::string& categoryFilter);
// The shown rows in the units' order; an all-digit query sorts them by its
// rank, then by number (none last).
std::vector<InventoryItemRecord> filterInventoryRows(const std::vector<InventoryItemRecord>& units,
                                                     const InventoryListFilters& filters);

// "всего N · свободно A · занято U" when every unit is shown, else
// "строк S из N · свободно A".
std::string inventoryCounterLine(std::size_t shownRows, std::size_t unitCount, long long total, long long available,
                                 long long unavailable);

// "2 дн.", "3,5 ч.", "1 ч." or the empty text.
std::string lastRentalDurationText(const RentalRecord& rental);
bool isBikeInRepair(const InventoryItemRecord& unit);

// The client of a rental: by id among the clients, else by the phone's
// digits (one ending with the other), else a client made up of the rental.
ClientRecord clientOfRental(const RentalRecord& rental, const std::vector<ClientRecord>& clients);

// The texts of one row.
struct InventoryRowTexts {
    std::string title;       // the name, or "Без названия"
    std::string subtitle;    // category, size, рост, кресло, point, last client
    std::string nameDetail;  // size · ownership · "от 24 ч"
    std::string numberHint;  // "Инвентарный № 042" or the pending text
    std::string category;    // the display name or "-"
    std::string heightRange;
    std::string lastClient;  // or "Ещё не катался"
    std::string lastDuration;
    std::string point;  // or "-"
    std::string status;
    bool available = false;  // free and no local change
    bool repair = false;
};
InventoryRowTexts inventoryRowTexts(const InventoryItemRecord& unit, const std::vector<RentalRecord>& rentals,
                                    const Clock& clock = Clock::system());

// What the row menu and the toolbar may offer for the signed-in user.
struct InventoryListAbilities {
    bool busy = false;
    bool canMoveBetweenPoints = false;
    bool canTransferIdentity = false;
    // The unit may take another card's number and QR.
    std::function<bool(const InventoryItemRecord&)> identityTransferTarget;
};

// One entry of the row menu; `icon` names the kit's icon.
struct InventoryRowAction {
    std::string id;
    std::string label;
    std::string icon;
    bool enabled = true;
    bool destructive = false;
    bool dividerBefore = false;
    bool highlighted = false;
    std::vector<InventoryRowAction> nested;
};
std::vector<InventoryRowAction> inventoryRowActions(const InventoryItemRecord& unit,
                                                    const InventoryListAbilities& abilities);

// The list's operations the row menu reaches; an empty one does nothing.
struct InventoryRowHandlers {
    std::function<void()> onAdd;
    std::function<void(const InventoryItemRecord&)> onOpen;
    std::function<void(const InventoryItemRecord&)> onMoveToPoint;
    std::function<void(const InventoryItemRecord&)> onTransferIdentity;
    std::function<void(const InventoryItemRecord&)> onDelete;
    std::function<void(const InventoryItemRecord&, const std::string&)> onStatus;
    std::function<void()> onHistory;
    std::function<void()> onRefresh;
};
// Whether the entry's operation exists (a menu offers no dead entry).
bool inventoryRowActionOffered(const std::string& actionId, const InventoryRowHandlers& handlers);
void handleInventoryRowAction(const InventoryItemRecord& unit, const std::string& actionId,
                              const InventoryRowHandlers& handlers);

}  // namespace nurv
