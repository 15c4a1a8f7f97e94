/*
 * Turns one runtime's workspace state into the inventory list widget and routes the list's
 * callbacks to dialogs and fleet actions. Registration only stores a factory; when it runs, it
 * makes one shared holder, captured both by the screen builder and by the runtime's editor for
 * search hits. The holder makes the bike cards on first demand, so ready() is checked before
 * cards() is reached. Lists built from one holder share its shownList slot, and the callbacks read
 * that slot when they run, not when they are bound.
 */
#include "inventory/screens/section/inventory_section_screen.h"

#include "core/base/text.h"
#include "inventory/screens/card/shell_bike_cards.h"
#include "inventory/screens/list/inventory_list_screen.h"
#include "inventory/screens/section/inventory_card_wiring.h"
#include "inventory/screens/transfer/shell_bike_identity_transfer.h"
#include "inventory/screens/transfer/shell_inventory_point_transfer.h"
#include "inventory/transfer/bike_identity_transfer_rules.h"
#include "navigation/frame/section_screen_switch.h"
#include "session/records/role_words.h"
#include "shell/screens/local_changes_dialog.h"
#include "shell/state/app_shell_runtime.h"

#include <memory>

namespace nurv {

namespace {

// The number and QR transfer is the section's own unless a test hands in
// its stand-in.
InventorySectionHooks withOwnTransfer(InventorySectionHooks hooks) {
    // A caller's hook is kept and only an empty one is filled, so both transfer hooks are callable
    // once this returns. The hook returns void, so the task is dropped; a QCoro task starts when
    // called and runs on without its handle.
    if (!hooks.startBikeIdentityTransfer) {
        hooks.startBikeIdentityTransfer = [](AppShellRuntime& runtime, QPointer<QWidget> context,
                                             InventoryItemRecord unit) {
            static_cast<void>(openBikeIdentityTransfer(std::move(context), &runtime, std::move(unit)));
        };
    }
    if (!hooks.isIdentityTransferTarget)
        hooks.isIdentityTransferTarget = [](const InventoryItemRecord& unit) { return isIdentityTransferTarget(unit); };
    return hooks;
}

// The section's shell side of one runtime, made at its first use.
class InventorySectionHolder {
public:
    InventorySectionHolder(AppShellRuntime& runtime, InventorySectionHooks hooks)
        : runtime_(runtime), hooks_(withOwnTransfer(std::move(hooks))) {}
    // Gate for cards(): the preferences, entity cache, outbox and sync transport must all be
    // present. Callers test it on each use, because the holder can be made before the runtime's
    // services are set.
    bool ready() const {
        return runtime_.session.preferences != nullptr && runtime_.services.entityCache.isSet() &&
               runtime_.services.outbox.isSet() && runtime_.services.syncTransport.isSet();
    }
    // The section's bike cards: the fleet actions of its rows and the
    // dialogs of a unit's card.
    ShellBikeCards& cards() {
        // Made once and never replaced, so a raw pointer to the cards stays good for as long as
        // the holder lives. The hooks are bound at the same moment, before anyone can use the
        // cards.
        if (!cards_) {
            cards_ = std::make_unique<ShellBikeCards>(runtime_);
            bindBikeCardHooks(*cards_, runtime_, hooks_);
        }
        return *cards_;
    }
    AppShellRuntime& runtime() { return runtime_; }
    const InventorySectionHooks& hooks() const { return hooks_; }
    // The section's newest list, for the dialogs its actions open: a row of
    // a list built before (its menu open through a rebuild) opens them over
    // the shown one.
    const std::shared_ptr<QPointer<QWidget>>& shownList() const { return shownList_; }

private:
    // Borrowed, not owned: the runtime must outlive the holder.
    AppShellRuntime& runtime_;
    InventorySectionHooks hooks_;
    // The slot itself is shared, not the widget. If list A is rebuilt as list B, a callback bound
    // for A finds B here, and finds null once B is destroyed.
    std::shared_ptr<QPointer<QWidget>> shownList_ = std::make_shared<QPointer<QWidget>>();
    std::unique_ptr<ShellBikeCards> cards_;
};

// A fresh snapshot on each read. The three counters are taken from the workspace as they stand and
// are not counted from the units.
InventoryListData inventorySectionData(AppShellRuntime& runtime, const InventorySectionHooks& hooks) {
    const AppShellState& state = runtime.state;
    const WorkspaceLists& lists = state.lists.workspace;
    InventoryListData data;
    data.units = lists.bikes;
    data.rentals = lists.rentalList;
    data.selected = state.selectedInventoryItem;
    data.totalCount = static_cast<long long>(lists.bikeCount);
    data.availableCount = static_cast<long long>(lists.freeBikeCount);
    data.unavailableCount = static_cast<long long>(lists.busyBikeCount);
    const std::optional<LoginRecord>& login = state.loginRecord();
    // Null stands for nobody logged in. The pointer is used only within this call, so a later
    // change of login cannot leave it stale.
    const LoginRecord* user = login ? &*login : nullptr;
    const bool next = state.backend == BackendKind::next;
    data.abilities.busy = state.busy;
    data.abilities.canMoveBetweenPoints = canMoveInventoryBetweenPoints(state);
    // Both conditions are needed: an administrator on the other backend is not offered the
    // transfer.
    data.abilities.canTransferIdentity = next && isAdministratorLogin(user);
    data.abilities.identityTransferTarget = hooks.isIdentityTransferTarget;
    return data;
}

// The database location, backend and time are read from the runtime before the dialog is awaited.
QCoro::Task<void> showInventoryLocalChanges(QPointer<QWidget> context, AppShellRuntime* runtime) {
    MainDatabase& database = runtime->services.syncTransport.get().database();
    co_await showRecordLocalChanges(std::move(context), database.location(), runtime->state.backend, "инвентарь",
                                    std::string(), "bikes", runtime->state.clock().now());
}

// The section's own point move, recorded in its cards' business operation
// store; the holder lives as long as the move.
QCoro::Task<void> moveUnitThroughHolder(std::shared_ptr<InventorySectionHolder> holder, QPointer<QWidget> context,
                                        InventoryItemRecord unit) {
    co_await startInventoryPointTransfer(std::move(context), &holder->runtime(),
                                         &holder->cards().businessOperationStore(), std::move(unit));
}

// Call only when the holder is ready, since it reaches cards() and the session's preferences. Each
// row action goes either to the caller's hook or to the section's own dialog, and the choice is
// made here, once per list.
InventoryListActions inventorySectionActions(std::shared_ptr<InventorySectionHolder> holder,
                                             std::shared_ptr<QPointer<QWidget>> view) {
    AppShellRuntime* runtime = &holder->runtime();
    // This reference serves only the choices below; the callbacks go back through the shared
    // holder, so none of them keeps a reference to a local.
    const InventorySectionHooks& hooks = holder->hooks();
    InventoryListActions actions;
    // Capturing the holder here also keeps the cards behind the raw fleet pointer alive while the
    // actions are held.
    actions.read = [holder] { return inventorySectionData(holder->runtime(), holder->hooks()); };
    actions.preferences = runtime->session.preferences;
    actions.clock = &runtime->state.clock();
    ShellBikeCards* fleet = &holder->cards();
    actions.onSelect = [fleet](const InventoryItemRecord& unit) { fleet->selectInventoryItemForEdit(unit); };
    InventoryRowHandlers& row = actions.row;
    if (hooks.openAddInventoryDialog) {
        row.onAdd = [holder, view] { holder->hooks().openAddInventoryDialog(holder->runtime(), *view); };
    } else {
        row.onAdd = [fleet] { static_cast<void>(fleet->openAddInventoryDialog()); };
    }
    // Builds a row callback from a pointer to a hook member. For openBikeEditDialog, a click on a
    // unit calls that hook with the runtime, the list shown at that moment and the unit. The
    // member must be set before binding, because calling an empty std::function throws.
    const auto unitHook = [holder, view](InventorySectionHooks::UnitAction InventorySectionHooks::*hook) {
        return [holder, view, hook](const InventoryItemRecord& unit) {
            (holder->hooks().*hook)(holder->runtime(), *view, unit);
        };
    };
    if (hooks.openBikeEditDialog) {
        row.onOpen = unitHook(&InventorySectionHooks::openBikeEditDialog);
    } else {
        row.onOpen = [fleet](const InventoryItemRecord& unit) { static_cast<void>(fleet->openBikeEditDialog(unit)); };
    }
    if (hooks.startInventoryTransfer) {
        row.onMoveToPoint = unitHook(&InventorySectionHooks::startInventoryTransfer);
    } else {
        row.onMoveToPoint = [holder, view](const InventoryItemRecord& unit) {
            static_cast<void>(moveUnitThroughHolder(holder, *view, unit));
        };
    }
    if (hooks.startBikeIdentityTransfer && hooks.isIdentityTransferTarget)
        row.onTransferIdentity = unitHook(&InventorySectionHooks::startBikeIdentityTransfer);
    row.onDelete = [fleet](const InventoryItemRecord& unit) {
        static_cast<void>(deleteBikeWithConfirmation(fleet, unit));
    };
    row.onStatus = [fleet](const InventoryItemRecord& unit, const std::string& status) {
        static_cast<void>(changeBikeStatus(fleet, unit, status));
    };
    row.onHistory = [runtime, view] { static_cast<void>(showInventoryLocalChanges(*view, runtime)); };
    // The workspace's refresh of the rental data from the server.
    row.onRefresh = [runtime] { static_cast<void>(runtime->refreshRentalsFromServer()); };
    return actions;
}

// The holder and record are taken by value so that they live in the coroutine frame across the
// wait, even if the runtime's editor callback is replaced meanwhile. A hit can arrive before the
// section was ever shown; cards() then makes the cards here.
QCoro::Task<void> openFoundBikeThroughHolder(std::shared_ptr<InventorySectionHolder> holder, FoundRecord record) {
    if (!holder->ready()) co_return;
    co_await holder->cards().openFoundBike(std::move(record));
}

SectionScreenBuilder inventorySectionScreenOver(AppShellRuntime& runtime, InventorySectionHooks hooks) {
    auto holder = std::make_shared<InventorySectionHolder>(runtime, std::move(hooks));
    // Installed when the factory runs, not when a list is built, so search hits have an editor
    // before the section is opened.
    runtime.foundInventoryEditor = [holder](FoundRecord record) {
        return openFoundBikeThroughHolder(holder, std::move(record));
    };
    return [holder](const WindowsSectionFrame&) -> QWidget* {
        if (!holder->ready()) return nullptr;
        // The newest list, set once it exists, for the dialogs the actions
        // open over it.
        InventoryListActions actions = inventorySectionActions(holder, holder->shownList());
        // The actions must exist before the view, so they hold the slot and not the widget; the
        // slot is filled right after construction, before any click can read it.
        auto* view = new InventoryListScreen(std::move(actions));
        *holder->shownList() = view;
        holder->cards().setDialogContext(view);
        // A guarded pointer, because the refresh callback may be called after the list was
        // destroyed.
        QPointer<InventoryListScreen> list(view);
        // Fresh workspace lists: the same view shows them, keeping its filters.
        setSectionScreenRefresh(view, [list] {
            if (!list.isNull()) list->refresh();
        });
        return view;
    };
}

}  // namespace

void registerInventorySectionScreens(SectionScreenRegistry& registry, InventorySectionHooks hooks) {
    // The hooks are copied into the factory, so each runtime it runs for gets its own holder with
    // the same hooks.
    registry.add(AppSection::inventory,
                 [hooks](AppShellRuntime& runtime) { return inventorySectionScreenOver(runtime, hooks); });
}

}  // namespace nurv
