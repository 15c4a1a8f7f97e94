#pragma once
// The fleet actions' shell over the application shell's runtime: the
// stores of both backends, the busy guard, the workspace reload and lists,
// the deletion question, the status line and the inventory card form that
// a selected unit fills.

#include "inventory/fleet/bike_actions.h"
#include "inventory/fleet/inventory_card_form.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace nurv {

class AppShellRuntime;

class ShellFleetActions final : public FleetActionShell {
public:
    explicit ShellFleetActions(AppShellRuntime& runtime);
    ~ShellFleetActions() override;

    AppShellRuntime& runtime() { return runtime_; }
    // The window the deletion question opens over.
    void setDialogContext(QPointer<QWidget> context) { context_ = std::move(context); }
    QPointer<QWidget> dialogContext() const { return context_; }
    // The workspace's inventory card form, filled by a selected unit.
    InventoryCardForm& cardForm() { return form_; }
    // Fills the card form with the unit, makes it the selected unit and
    // shows "Выбран инвентарь: " with its name.
    void selectInventoryItemForEdit(const InventoryItemRecord& unit);

    bool usesNextBackend() override;
    const LoginRecord* login() override;
    BikeEntityWrites& bikeEntityWrites() override;
    LegacyFleetWrites& legacyFleetWrites() override;
    const BikeRepairTaskPort& bikeRepairTasks() override;
    Clock& clock() override;
    QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> action) override;
    QCoro::Task<void> reloadWorkspaceData() override;
    std::vector<InventoryItemRecord> workspaceInventory() override;
    std::vector<EmployeeRecord> workspaceEmployees() override;
    std::optional<RentalPoint> findRecordRentalPoint(const InventoryItemRecord& item) override;
    std::string bikeStatusLabel(const InventoryItemRecord& item) override;
    void showStatusNotice(const std::string& text) override;
    void showOperationError(const std::string& title, const std::string& message) override;
    QCoro::Task<bool> confirmDeletion(std::string title, std::string message) override;
    std::optional<InventoryItemRecord> editedInventoryItem() override;
    void resetInventoryForm() override;
    void debugLog(const std::string& text) override;

private:
    AppShellRuntime& runtime_;
    QPointer<QWidget> context_;
    InventoryCardForm form_;
    std::unique_ptr<BikeEntityWrites> entityWrites_;
    std::unique_ptr<LegacyFleetWrites> legacyWrites_;
    BikeRepairTaskPort tasks_;
};

}  // namespace nurv
