#pragma once
// The fleet actions of the inventory row menu and the bike card: a status
// change and a deletion, local first on both backends and run as the
// workspace's exclusive busy action, whose guard reports their failures.

#include "cache/records/employee_record.h"
#include "cache/records/inventory_item_record.h"
#include "cache/store/rental_point.h"
#include "inventory/fleet/bike_entity_writes.h"
#include "inventory/fleet/bike_repair_task.h"
#include "inventory/fleet/legacy_bike_writes.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct LoginRecord;

inline constexpr const char* kBikeNotDeletedTitle = "Велосипед не удалён";
inline constexpr const char* kNoInventoryDeleteRightText = "У пользователя нет права «Удаление» в разделе «Инвентарь».";
inline constexpr const char* kDeleteBikeQuestion = "Удалить велосипед?";
inline constexpr const char* kNextBikeStatusQueuedText = "Статус велосипеда поставлен в очередь нового API: ";
inline constexpr const char* kLegacyBikeStatusChangedText = "Статус велосипеда изменен: ";
inline constexpr const char* kNextBikeDeletedText =
    "Велосипед удален локально для нового API, синхронизация поставлена в очередь";
inline constexpr const char* kLegacyBikeDeletedText = "Велосипед удален локально, синхронизация поставлена в очередь";

// What the fleet actions need of the shell.
class FleetActionShell {
public:
    virtual ~FleetActionShell() = default;
    // True for the current backend, false for the legacy one.
    virtual bool usesNextBackend() = 0;
    virtual const LoginRecord* login() = 0;
    virtual BikeCardRepository& bikeEntityWrites() = 0;
    virtual LegacyFleetWrites& legacyFleetWrites() = 0;
    virtual const BikeRepairTaskPort& bikeRepairTasks() = 0;
    virtual Clock& clock() = 0;
    virtual QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> action) = 0;
    virtual QCoro::Task<void> reloadWorkspaceData() = 0;
    virtual std::vector<InventoryItemRecord> workspaceInventory() = 0;
    virtual std::vector<EmployeeRecord> workspaceEmployees() = 0;
    // By the item's point id in the workspace's points, else by its name.
    virtual std::optional<RentalPoint> findRecordRentalPoint(const InventoryItemRecord& item) = 0;
    virtual std::string bikeStatusLabel(const InventoryItemRecord& item) = 0;
    virtual void showStatusNotice(const std::string& text) = 0;
    virtual void showOperationError(const std::string& title, const std::string& message) = 0;
    virtual QCoro::Task<bool> confirmDeletion(std::string title, std::string message) = 0;
    // The item the inventory card form edits, none while adding.
    virtual std::optional<InventoryItemRecord> editedInventoryItem() = 0;
    virtual void resetInventoryForm() = 0;
    virtual void debugLog(const std::string& text) = 0;
};

// Writes the status (the server's word on the current backend, with one
// repair task for "repair"), reloads the workspace and shows the notice.
QCoro::Task<void> changeBikeStatus(FleetActionShell* shell, InventoryItemRecord item, std::string status);

// The repair task of the item, its failures only logged.
void createAutomaticBikeRepairTask(FleetActionShell& shell, const InventoryItemRecord& item);

// "велосипед #<id>" for an item without a name.
std::string bikeDisplayName(const InventoryItemRecord& item);

// Checks the delete right, asks, then deletes as the busy action.
QCoro::Task<void> deleteBikeWithConfirmation(FleetActionShell* shell, InventoryItemRecord item);
// The busy action's body.
QCoro::Task<void> deleteBikeAction(FleetActionShell* shell, InventoryItemRecord item);

}  // namespace nurv
