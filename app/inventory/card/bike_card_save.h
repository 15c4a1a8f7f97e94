#pragma once
// The inventory save action of the card form: the form's checks first
// (nothing written, the notice in the status line), then as the exclusive
// busy action a new bike or the edit of one, on either backend; after it the
// form is emptied, the inventory section shown and the workspace reloaded.
// An edit on the current backend is the bike details operation, confirmed in
// the background once the busy action has ended.

#include "cache/records/projections/inventory_category_registry.h"
#include "cache/store/rental_point.h"
#include "inventory/fleet/bike_entity_writes.h"
#include "inventory/fleet/inventory_card_form.h"
#include "inventory/fleet/legacy_bike_writes.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>

namespace nurv {

class BusinessOperationStore;

inline constexpr const char* kInventoryPointNeededText = "Выберите точку для инвентаря.";
inline constexpr const char* kNextInventoryCreatedText = "Инвентарь создан в очереди нового API";
inline constexpr const char* kNextInventorySavedText = "Инвентарь сохранен в очереди нового API";
inline constexpr const char* kLegacyInventoryCreatedText = "Инвентарь создан локально и поставлен в очередь";
inline constexpr const char* kLegacyInventorySavedText = "Инвентарь сохранен локально и поставлен в очередь";

// What the save needs of the shell.
class BikeCardSaveShell {
public:
    virtual ~BikeCardSaveShell() = default;
    virtual bool usesNextBackend() = 0;
    virtual InventoryCardForm& inventoryCardForm() = 0;
    virtual std::optional<RentalPoint> currentScopedPoint() = 0;
    virtual std::optional<InventoryCategoryCatalog> categoryRegistry() = 0;
    virtual BusinessOperationStore& businessOperationStore() = 0;
    virtual BikeCardRepository& bikeEntityWrites() = 0;
    virtual LegacyFleetWrites& legacyFleetWrites() = 0;
    // A new lower-case version-4 UUID for the operation.
    virtual std::string newOperationId() = 0;
    // Reports the action's failure itself; the call never throws it.
    virtual QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> action) = 0;
    virtual QCoro::Task<void> showInventorySection() = 0;
    virtual QCoro::Task<void> reloadWorkspaceData() = 0;
    virtual void showStatusNotice(const std::string& text) = 0;
    // Starts the sync that confirms the operation, not waited for.
    virtual void startBusinessAutoConfirmation(const std::string& operationId) = 0;
};

enum class BikeCardSaveOutcome { refused, saved, failed };

// The save; `refused` when a check of the form stopped it, `failed` when the
// busy action did not complete it (its failure is shown by the busy action).
QCoro::Task<BikeCardSaveOutcome> saveBikeCardEdit(BikeCardSaveShell* shell);

}  // namespace nurv
