#pragma once
// The shell's side of the bike card over the runtime of the shell's view:
// the workspace's one inventory card form, the writers of both backends, the
// add-inventory and bike edit dialogs, and the fleet actions (status change,
// deletion) that the card and the inventory rows run. Made once per runtime
// by whoever offers the dialogs; the neighbouring features (photos, number
// and QR transfer, rental history, client and owner links) come in through
// `BikeCardHooks` and an empty hook leaves its control out.

#include "cache/records/rental_record.h"
#include "inventory/card/bike_card_save.h"
#include "inventory/fleet/bike_actions.h"
#include "shell/state/found_record_opening.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace nurv {

class ActionDialog;
class AppShellRuntime;
class BusinessOperationStore;

struct BikeCardHooks {
    // The card's photo strip of the bike; none: no strip.
    std::function<QWidget*(const InventoryItemRecord& bike, QWidget* parent)> photoStrip;
    // "Фото": the bike's photo gallery; none: not offered.
    std::function<QCoro::Task<void>(InventoryItemRecord bike)> openPhotoGallery;
    // "Номер и QR": the transfer of a number and QR to this card; none: not
    // offered.
    std::function<QCoro::Task<void>(InventoryItemRecord target)> startIdentityTransfer;
    // The rental history section of the bike (current backend only); the
    // callback closes the card and opens the chosen rental. None: no section.
    std::function<QWidget*(const InventoryItemRecord& bike, std::function<void(RentalRecord)> openRental,
                           QWidget* parent)>
        rentalHistory;
    // "Открыть клиента": selects the rental's client and shows the clients
    // section; none: not offered.
    std::function<void(RentalRecord rental)> openClientOfRental;
    // "Изменить владельца" for a super-administrator on the current
    // backend; none: not offered.
    std::function<QCoro::Task<void>(InventoryItemRecord bike)> changeBikeOwner;
    // "Обновить": pulls the rentals from the server again; none: not offered.
    std::function<QCoro::Task<void>()> refreshRentals;
    // The background confirmation of a recorded operation; none: it leaves
    // with the next sync.
    std::function<void(std::string operationId)> startBusinessAutoConfirmation;
};

class ShellBikeCards final : public BikeCardSaveShell, public FleetActionShell {
public:
    explicit ShellBikeCards(AppShellRuntime& runtime);
    ~ShellBikeCards() override;

    BikeCardHooks hooks;
    AppShellRuntime& runtime() { return runtime_; }
    // The window the dialogs open over; none: the active window.
    void setDialogContext(QWidget* context);

    // Fills the card form with the unit, makes it the workspace's selected
    // unit and shows "Выбран инвентарь: " with its name.
    void selectInventoryItemForEdit(const InventoryItemRecord& unit);
    // "Редактирование велосипеда": fills the form from the unit, on the
    // current backend reads the cached rentals for the card, then opens the
    // dialog; completes once it has closed.
    QCoro::Task<void> openBikeEditDialog(InventoryItemRecord unit);
    // "Добавить инвентарь": an empty form in a dialog that stays open after
    // each save; completes once it has closed.
    QCoro::Task<void> openAddInventoryDialog();
    // The bike a search hit names: the workspace's items first, then on the
    // current backend the cached bikes, then a legacy hit's own row.
    std::optional<InventoryItemRecord> findFoundBike(const FoundRecord& record);
    // Its card; a bike no longer found fails with a StateError.
    QCoro::Task<void> openFoundBike(FoundRecord record);
    // The card dialog shown now, if any.
    ActionDialog* openDialog() const;
    void rebuildOpenDialog();

    // --- what the views read ---
    bool busy() const;
    bool editing() const { return form_.editedItem.has_value(); }
    // The points the user may choose.
    std::vector<RentalPoint> choosablePoints() const;
    bool canSave() const;
    // The edited item as the workspace holds it now (its copy in the form
    // otherwise).
    std::optional<InventoryItemRecord> shownItem() const;
    std::optional<RentalRecord> latestRental() const;
    bool isNextAdministrator() const;
    bool isSuperAdministratorOnNext() const;
    // Point, category and child seat choices: written at once, dialog rebuilt.
    void choosePoint(const std::string& value);
    void chooseCategory(const std::string& value);
    void setChildSeat(bool on);
    // The save of the panel's button or the size's submit key; the edit
    // dialog closes after it.
    QCoro::Task<void> saveFromDialog(bool closeAfter);
    // Closes the card and opens the rental in the rentals section.
    void openRentalFromCard(const RentalRecord& rental);
    void openClientFromCard(const RentalRecord& rental);
    QCoro::Task<void> deleteFromCard();
    QCoro::Task<void> changeOwnerFromCard();

    // --- BikeCardSaveShell ---
    bool usesNextBackend() override;
    InventoryCardForm& inventoryCardForm() override { return form_; }
    std::optional<RentalPoint> currentScopedPoint() override;
    std::optional<InventoryCategoryCatalog> categoryRegistry() override;
    BusinessOperationStore& businessOperationStore() override;
    BikeCardRepository& bikeEntityWrites() override;
    LegacyFleetWrites& legacyFleetWrites() override;
    std::string newOperationId() override;
    QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> action) override;
    QCoro::Task<void> showInventorySection() override;
    QCoro::Task<void> reloadWorkspaceData() override;
    void showStatusNotice(const std::string& text) override;
    void startBusinessAutoConfirmation(const std::string& operationId) override;

    // --- FleetActionShell ---
    const LoginRecord* login() override;
    const BikeRepairTaskPort& bikeRepairTasks() override;
    Clock& clock() override;
    std::vector<InventoryItemRecord> workspaceInventory() override;
    std::vector<EmployeeRecord> workspaceEmployees() override;
    std::optional<RentalPoint> findRecordRentalPoint(const InventoryItemRecord& item) override;
    std::string bikeStatusLabel(const InventoryItemRecord& item) override;
    void showOperationError(const std::string& title, const std::string& message) override;
    QCoro::Task<bool> confirmDeletion(std::string title, std::string message) override;
    std::optional<InventoryItemRecord> editedInventoryItem() override { return form_.editedItem; }
    void resetInventoryForm() override;
    void debugLog(const std::string& text) override;

private:
    QPointer<QWidget> dialogParent() const;
    QCoro::Task<void> runCardDialog(QString title, bool addMode);
    void followBusyFlag();

    AppShellRuntime& runtime_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    InventoryCardForm form_;
    QPointer<QWidget> context_;
    QPointer<ActionDialog> dialog_;
    bool shownBusy_ = false;
    // The rentals the card reads its last rental from.
    std::vector<RentalRecord> cardRentals_;
    std::unique_ptr<BusinessOperationStore> store_;
    std::unique_ptr<BikeCardRepository> entityWrites_;
    std::unique_ptr<LegacyFleetWrites> legacyWrites_;
    BikeRepairTaskPort repairTasks_;
};

// The dialog's body: the card (edit only) and the editor panel; the save
// button inside the panel in the add dialog.
QWidget* buildBikeCardEditor(ShellBikeCards& cards, bool addMode, QWidget* parent = nullptr);
// The edit dialog's action row: the hint, "Отмена" and "Сохранить изменения".
QWidget* buildBikeCardActionRow(ShellBikeCards& cards, std::function<void()> close, QWidget* parent = nullptr);

}  // namespace nurv
