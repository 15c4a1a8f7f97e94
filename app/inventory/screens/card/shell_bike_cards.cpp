/*
 * Joins the bike card's form and dialogs to the shell state, and answers the questions that the
 * save and fleet code ask through two interfaces. Opening fills the one shared form first and then
 * runs a dialog whose builders read that form back through this object. Each action started from
 * the card remembers its dialog, awaits the work and then closes or rebuilds that dialog if it is
 * still on screen. A wrapped rebuild hook watches the busy flag so that an open card follows it.
 * The backend writers are created on first use and kept until this object goes.
 */
#include "inventory/screens/card/shell_bike_cards.h"

#include "cache/lists/cached_rental_lists.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "inventory/card/bike_card_rules.h"
#include "inventory/screens/card/inventory_workspace_selection.h"
#include "inventory/screens/list/inventory_list_rules.h"
#include "rentals/operations/rules/bike_availability.h"
#include "rentals/operations/store/business_operation_store.h"
#include "session/records/role_words.h"
#include "shell/screens/deletion_confirmation.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/section_opening.h"
#include "shell/state/shell_business_operations.h"
#include "shell/state/workspace_reload.h"
#include "ui/dialogs/action_dialog.h"
#include "ui/dialogs/dialog_run.h"
#include "ui/status_labels.h"

#include <QApplication>
#include <QTimer>

#include <exception>
#include <utility>

namespace nurv {

ShellBikeCards::ShellBikeCards(AppShellRuntime& runtime) : runtime_(runtime) {
    // The task port's functions capture the runtime pointer, not this object, so they depend on
    // the runtime's lifetime alone.
    AppShellRuntime* shell = &runtime_;
    repairTasks_.listDashboardTasksOfPoint = [shell](const RentalPoint& point) {
        std::vector<BikeRepairTaskRef> refs;
        // Narrows each task to the fields of a repair reference: its id, whether it is completed,
        // and the type and id of the entity it came from.
        for (const DashboardTask& task : shell->dashboardTasks().listDashboardTasks(point))
            refs.push_back({task.id, task.is_completed, task.source_entity_type, task.source_entity_id});
        return refs;
    };
    repairTasks_.createDashboardTask = [shell](const Instant& due, const RentalPoint& point,
                                               const std::vector<EmployeeRecord>& employees, const std::string& type,
                                               const std::string& title, const std::string& sourceType,
                                               const std::string& sourceId) {
        return shell->dashboardTasks().saveDashboardTask(due, point, employees, type, title, std::nullopt, std::nullopt,
                                                         sourceType, sourceId);
    };
    // The open card disables its controls while a guarded action runs.
    // The hook outlives this object when the runtime does: it follows the
    // flag only while the cards exist.
    std::function<void(const std::function<void()>&)> previous = runtime_.state.requestRebuild;
    // A weak reference: a shared one held by the hook would keep the flag alive after the cards
    // are gone, and the expiry test below would not work.
    std::weak_ptr<bool> alive = alive_;
    // Wraps the hook installed before, so code that already listens for rebuilds keeps being
    // called.
    runtime_.state.requestRebuild = [this, previous, alive](const std::function<void()>& change) {
        if (previous) {
            previous(change);
        } else if (change) {
            // With no earlier hook the change must run here, or the state update it carries would
            // be lost.
            change();
        }
        // The flag is looked at after the change has been passed on; looking first would miss a
        // flip made by that very change.
        if (!alive.expired()) followBusyFlag();
    };
}

namespace {

// Whether the card is still on screen. A card closed meanwhile must not be
// finished a second time: each finish reaches its waiting opener again.
bool cardStillShown(const QPointer<ActionDialog>& dialog) { return !dialog.isNull() && dialog->isVisible(); }

}  // namespace

// Defined here, where `BusinessOperationStore` is a complete type: the header just
// forward-declares it, and its `unique_ptr` needs the full type to delete the store. Destroying
// `alive_` also ends the busy tracking in the rebuild hook.
ShellBikeCards::~ShellBikeCards() = default;

// Rebuilds the open card once per flip of the busy flag. If the flag goes from false to true and
// five more state changes follow while it stays true, one rebuild is scheduled, and the next comes
// when it returns to false.
void ShellBikeCards::followBusyFlag() {
    const bool busy = runtime_.state.busy;
    if (busy == shownBusy_) return;
    // Stored before the dialog test, so flips that happen with no card open are not mistaken for
    // new ones later.
    shownBusy_ = busy;
    if (dialog_.isNull()) return;
    QPointer<ActionDialog> dialog = dialog_;
    // Deferred to the next turn of the event loop: the flip can come from inside a handler of one
    // of the card's own controls, which an immediate rebuild would replace under it. With the
    // dialog as the timer's context, the call is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, dialog.data(), [dialog] {
        if (!dialog.isNull()) dialog->rebuild();
    });
}

void ShellBikeCards::setDialogContext(QWidget* context) { context_ = context; }

// Picks the parent of nested dialogs: the open card, then the context widget, then the active
// window. The result can still be null when the application has no active window.
QPointer<QWidget> ShellBikeCards::dialogParent() const {
    if (!dialog_.isNull()) return QPointer<QWidget>(dialog_.data());
    if (!context_.isNull()) return context_;
    return QPointer<QWidget>(QApplication::activeWindow());
}

ActionDialog* ShellBikeCards::openDialog() const { return dialog_.data(); }

void ShellBikeCards::rebuildOpenDialog() {
    if (!dialog_.isNull()) dialog_->rebuild();
}

void ShellBikeCards::selectInventoryItemForEdit(const InventoryItemRecord& unit) {
    AppShellState* state = &runtime_.state;
    // The point scope is read once and used to settle the unit's point, with the scoped point as
    // the alternative to the unit's own.
    const ShellPointScope scope = state->pointScope();
    const InventoryItemSelection selection = nurv::selectInventoryItemForEdit(
        form_, unit, QuickRentalPricing{}, resolvePointOrScoped(scope, unit.point_id, unit.point_name));
    // The form is already filled when the state changes, so a rebuild caused by this change sees
    // the new unit in both places. The lambda borrows `unit` and `selection`, which must live
    // until it has run.
    state->applyChange([state, &unit, &selection] {
        state->selectedInventoryItem = unit;
        state->postStatus(selection.notice);
    });
}

// The unit is taken by value because the coroutine can outlive the caller's record.
QCoro::Task<void> ShellBikeCards::openBikeEditDialog(InventoryItemRecord unit) {
    selectInventoryItemForEdit(unit);
    AppShellState* state = &runtime_.state;
    // The workspace's rentals are the starting value, and on the current backend a successful
    // cache read replaces them. If that read throws, the assignment below does not happen, so the
    // card still opens with the workspace list.
    cardRentals_ = state->lists.workspace.rentalList;
    if (usesNextBackend()) {
        try {
            const EntityCacheListReader& reader = runtime_.services.listReader.get();
            EntityQueryMemo memo = reader.newMemo();
            cardRentals_ = listCachedRentalsWithItems(reader, std::nullopt, &memo);
        } catch (const std::exception& error) {
            // A failed read is just logged, because the history is an addition to the card and not
            // a condition for opening it.
            debugLog(std::string("inventory_history:local_full_load_skipped error=") + error.what());
        }
    }
    co_await runCardDialog(QString::fromUtf8(kEditBikeTitle), false);
}

std::optional<InventoryItemRecord> ShellBikeCards::findFoundBike(const FoundRecord& record) {
    // The hit's own source decides how its id is compared, while the active backend decides
    // whether the cache is consulted. The two can differ.
    const bool next = record.source == "next";
    std::optional<InventoryItemRecord> item =
        findInventoryItemForFoundRecord(runtime_.state.lists.workspace.bikes, record.id, next);
    if (!item && usesNextBackend()) {
        const EntityCacheListReader& reader = runtime_.services.listReader.get();
        item = findInventoryItemForFoundRecord(reader.listCachedBikes(std::nullopt, nullptr), record.id, next);
    }
    // An older hit: the row of the legacy cache the search read again.
    if (!item && !next && record.row.is_object() && !record.row.empty()) item = inventoryItemRecordFromRow(record.row);
    return item;
}

QCoro::Task<void> ShellBikeCards::openFoundBike(FoundRecord record) {
    const std::optional<InventoryItemRecord> item = findFoundBike(record);
    // Thrown inside a coroutine, so the caller receives the error when it awaits the task.
    if (!item) throw StateError("Инвентарь больше не найден в локальных данных.");
    co_await openBikeEditDialog(*item);
}

QCoro::Task<void> ShellBikeCards::openAddInventoryDialog() {
    // The reset comes before the dialog is built, because the editor reads the shared form and
    // would otherwise show the unit edited last.
    nurv::resetInventoryForm(form_, currentScopedPoint());
    co_await runCardDialog(QString::fromUtf8(kAddInventoryTitle), true);
}

// Shows one card and waits for it to finish. The form must be filled beforehand, since the content
// builder reads it through `self`; this object therefore has to outlive the dialog.
QCoro::Task<void> ShellBikeCards::runCardDialog(QString title, bool addMode) {
    // Over the shell's window, never over a card still closing: its
    // deletion would take the new one with it.
    QPointer<QWidget> parent = context_;
    if (parent.isNull()) parent = QApplication::activeWindow();
    // If the chosen parent lies inside the current card, that card's own parent is taken instead.
    if (!parent.isNull() && parent->window() == dialog_.data()) parent = dialog_->parentWidget();
    // With no window to open over, the task completes at once and no dialog appears.
    if (parent.isNull()) co_return;
    ShellBikeCards* self = this;
    DialogContentBuilder content = [self, addMode](DialogRebuild) { return buildBikeCardEditor(*self, addMode); };
    ActionDialogOptions options;
    options.width = 560;
    // The add dialog gets no footer, as its save button sits in the editor panel.
    if (!addMode) {
        options.footerBuilder = [self](DialogRebuild, DialogClose close) {
            return buildBikeCardActionRow(*self, std::move(close));
        };
    }
    auto* dialog = new ActionDialog(parent->window(), std::move(content), title, options);
    dialog->setObjectName(addMode ? QStringLiteral("add-inventory-dialog") : QStringLiteral("bike-edit-dialog"));
    dialog_ = dialog;
    // Starts tracking from the flag's present value, so the first later flip is noticed and an
    // unchanged flag causes no needless rebuild.
    shownBusy_ = runtime_.state.busy;
    QPointer<QDialog> shown(dialog);
    co_await runDialogUntilFinished(shown);
    // A card opened meanwhile stays the shown one.
    if (dialog_.data() == dialog) dialog_.clear();
}

bool ShellBikeCards::busy() const { return runtime_.state.busy; }

std::vector<RentalPoint> ShellBikeCards::choosablePoints() const {
    return pointsInUserScope(runtime_.state.pointScope());
}

bool ShellBikeCards::canSave() const { return bikeCardCanSave(choosablePoints(), form_.point); }

// Prefers the workspace's copy, which a reload may have renewed since the form was filled. When
// the unit is not in that list, for example because it is filtered out or was found through the
// cache, the form's copy is returned.
std::optional<InventoryItemRecord> ShellBikeCards::shownItem() const {
    if (!form_.editedItem) return std::nullopt;
    for (const InventoryItemRecord& listed : runtime_.state.lists.workspace.bikes)
        if (isSameBike(listed, *form_.editedItem)) return listed;
    return form_.editedItem;
}

// Combines the current copy of the unit with the rentals gathered when the card was opened; a
// later workspace reload does not change `cardRentals_`.
std::optional<RentalRecord> ShellBikeCards::latestRental() const {
    const std::optional<InventoryItemRecord> item = shownItem();
    if (!item) return std::nullopt;
    return latestRentalOfBike(*item, cardRentals_, runtime_.state.clock());
}

bool ShellBikeCards::isNextAdministrator() const {
    const std::optional<LoginRecord>& login = runtime_.state.loginRecord();
    return runtime_.state.backend == BackendKind::next && isAdministratorLogin(login ? &*login : nullptr);
}

bool ShellBikeCards::isSuperAdministratorOnNext() const {
    const std::optional<LoginRecord>& login = runtime_.state.loginRecord();
    return runtime_.state.backend == BackendKind::next && login && isSuperAdminRole(login->role);
}

void ShellBikeCards::choosePoint(const std::string& value) {
    // The value is looked up among the points the user may choose, not among all points known to
    // the shell.
    form_.point = bikeCardPointOfValue(choosablePoints(), value);
    rebuildOpenDialog();
}

void ShellBikeCards::chooseCategory(const std::string& value) {
    form_.category = value;
    rebuildOpenDialog();
}

void ShellBikeCards::setChildSeat(bool on) {
    form_.hasChildSeat = on;
    rebuildOpenDialog();
}

QCoro::Task<void> ShellBikeCards::saveFromDialog(bool closeAfter) {
    // Held separately from `dialog_`, which can be cleared or point to another card by the time
    // the save completes.
    QPointer<ActionDialog> dialog = dialog_;
    const BikeCardSaveOutcome outcome = co_await saveBikeCardEdit(this);
    // The user may have closed the card during the save; then there is nothing to close or
    // rebuild.
    if (!cardStillShown(dialog)) co_return;
    // A refused form stays open with its texts: the notice says what to mend.
    if (closeAfter && outcome != BikeCardSaveOutcome::refused && runtime_.state.mounted()) {
        dialog->done(QDialog::Accepted);
        co_return;
    }
    // Reached after a refused save, and after a completed one when `closeAfter` is false, so the
    // controls show what the form holds now.
    dialog->rebuild();
}

void ShellBikeCards::openRentalFromCard(const RentalRecord& rental) {
    // The card is closed before the section changes, so it does not stay open over the rental it
    // led to.
    if (cardStillShown(dialog_)) dialog_->done(QDialog::Accepted);
    openRentalFromInventory(runtime_, rental);
}

void ShellBikeCards::openClientFromCard(const RentalRecord& rental) {
    // Checked before closing: without the hook the click leaves the card as it is.
    if (!hooks.openClientOfRental) return;
    if (cardStillShown(dialog_)) dialog_->done(QDialog::Accepted);
    hooks.openClientOfRental(rental);
}

QCoro::Task<void> ShellBikeCards::deleteFromCard() {
    // A copy is taken now, because the form's item can be reset while the deletion is awaited.
    const std::optional<InventoryItemRecord> item = shownItem();
    if (!item) co_return;
    QPointer<ActionDialog> dialog = dialog_;
    co_await deleteBikeWithConfirmation(this, *item);
    if (!cardStillShown(dialog)) co_return;
    // The deleted item's card has nothing left to show.
    if (!form_.editedItem) {
        dialog->done(QDialog::Accepted);
        co_return;
    }
    dialog->rebuild();
}

QCoro::Task<void> ShellBikeCards::changeOwnerFromCard() {
    const std::optional<InventoryItemRecord> item = shownItem();
    if (!item || !hooks.changeBikeOwner) co_return;
    AppShellState* state = &runtime_.state;
    // Remembers which point view the action began in. If the generation was 7 and is 8 after an
    // await, the lists belong to another view and the form must not be refreshed from them.
    const std::int64_t generation = state->pointGeneration;
    co_await hooks.changeBikeOwner(*item);
    if (!state->mounted() || generation != state->pointGeneration) co_return;
    co_await reloadWorkspaceData();
    // Tested again because the reload is another suspension during which the view can close or the
    // point can change.
    if (!state->mounted() || generation != state->pointGeneration) co_return;
    // The item is found again by its local reference in the reloaded list. Without a reference
    // nothing matches, and the form keeps its earlier copy.
    const std::optional<std::string> ref = bikeLocalRefOrNull(&*item);
    for (const InventoryItemRecord& listed : state->lists.workspace.bikes)
        if (ref && bikeLocalRefOrNull(&listed) == ref) form_.editedItem = listed;
    rebuildOpenDialog();
}

// --- BikeCardSaveShell ---

bool ShellBikeCards::usesNextBackend() { return runtime_.state.backend == BackendKind::next; }

std::optional<RentalPoint> ShellBikeCards::currentScopedPoint() {
    return nurv::currentScopedPoint(runtime_.state.pointScope());
}

std::optional<InventoryCategoryCatalog> ShellBikeCards::categoryRegistry() { return currentCategoryRegistry(); }

// Created on first use and then reused, so the operations of this card object go through one
// store.
BusinessOperationStore& ShellBikeCards::businessOperationStore() {
    if (!store_) {
        store_ = shellBusinessOperationStore(runtime_);
    }
    return *store_;
}

BikeCardRepository& ShellBikeCards::bikeEntityWrites() {
    if (!entityWrites_) {
        // The repository is built on the store's cache and outbox, so asking for it creates the
        // store too. `store_` is declared before `entityWrites_` and is thus destroyed after it;
        // keep that order.
        BusinessOperationStore& store = businessOperationStore();
        entityWrites_ = std::make_unique<BikeCardRepository>(BikeCardRepository{
            store.entityCache(), store.outbox(), runtime_.state.clock(), [] { return generateUuidV4(); }});
    }
    return *entityWrites_;
}

// The writer is kept between calls with an empty device id at creation; the id is filled in below
// on every call before the writer is handed out.
LegacyFleetWrites& ShellBikeCards::legacyFleetWrites() {
    if (!legacyWrites_) {
        legacyWrites_ = std::make_unique<LegacyFleetWrites>(
            LegacyFleetWrites{runtime_.services.syncTransport.get().database(), runtime_.state.clock(), std::string()});
    }
    // The device id is the signed-in one of the moment.
    legacyWrites_->deviceId = runtime_.state.legacyDeviceId;
    return *legacyWrites_;
}

std::string ShellBikeCards::newOperationId() { return generateUuidV4(); }

QCoro::Task<void> ShellBikeCards::runExclusiveBusyAction(std::function<QCoro::Task<void>()> action) {
    co_await runtime_.state.runExclusiveBusyAction(std::move(action));
}

QCoro::Task<void> ShellBikeCards::showInventorySection() {
    co_await openSection(&runtime_.state, AppSection::inventory);
}

QCoro::Task<void> ShellBikeCards::reloadWorkspaceData() { co_await nurv::reloadWorkspaceData(&runtime_.state); }

void ShellBikeCards::showStatusNotice(const std::string& text) {
    AppShellState* state = &runtime_.state;
    state->applyChange([state, &text] { state->postStatus(text); });
}

void ShellBikeCards::startBusinessAutoConfirmation(const std::string& operationId) {
    if (hooks.startBusinessAutoConfirmation) hooks.startBusinessAutoConfirmation(operationId);
}

// --- FleetActionShell ---

const LoginRecord* ShellBikeCards::login() {
    const std::optional<LoginRecord>& record = runtime_.state.loginRecord();
    return record ? &*record : nullptr;
}

const BikeRepairTaskPort& ShellBikeCards::bikeRepairTasks() { return repairTasks_; }

Clock& ShellBikeCards::clock() { return runtime_.state.clock(); }

std::vector<InventoryItemRecord> ShellBikeCards::workspaceInventory() { return runtime_.state.lists.workspace.bikes; }

std::vector<EmployeeRecord> ShellBikeCards::workspaceEmployees() { return runtime_.state.employees; }

std::optional<RentalPoint> ShellBikeCards::findRecordRentalPoint(const InventoryItemRecord& item) {
    return nurv::findRecordRentalPoint(runtime_.state.pointScope(), item.point_id, item.point_name);
}

std::string ShellBikeCards::bikeStatusLabel(const InventoryItemRecord& item) { return nurv::bikeStatusLabel(item); }

void ShellBikeCards::showOperationError(const std::string& title, const std::string& message) {
    // The plain message is wrapped in a `StateError` because the shell's error display takes an
    // exception.
    static_cast<void>(runtime_.state.showOperationError(title, std::make_exception_ptr(StateError(message))));
}

QCoro::Task<bool> ShellBikeCards::confirmDeletion(std::string title, std::string message) {
    // The parent is chosen at the moment of asking, so the question appears over the open card
    // when there is one.
    co_return co_await nurv::confirmDeletion(dialogParent(), std::move(title), std::move(message));
}

void ShellBikeCards::resetInventoryForm() {
    // The form is emptied before the selection is cleared, so a rebuild caused by the state change
    // does not find the old unit in it.
    nurv::resetInventoryForm(form_, currentScopedPoint());
    // An emptied form has no selected bike.
    AppShellState* state = &runtime_.state;
    state->applyChange([state] { state->selectedInventoryItem.reset(); });
}

void ShellBikeCards::debugLog(const std::string& text) { runtime_.state.appendDebugLog(text); }

}  // namespace nurv
