/*
 * Connects the hooks of the bike cards to the shell: photos, rental history, refreshing, owner
 * change and the optional flows the section supplies. bindBikeCardHooks only stores closures; the
 * work happens when a card calls them, and they look up the open dialog, photo store and clients
 * at that moment. Hooks that depend on an optional callback stay unset when it is missing.
 */
#include "inventory/screens/section/inventory_card_wiring.h"

#include "inventory/screens/card/bike_owner_change_host.h"
#include "inventory/screens/card/inventory_workspace_selection.h"
#include "inventory/screens/card/shell_bike_cards.h"
#include "inventory/screens/list/inventory_list_rules.h"
#include "inventory/screens/list/inventory_unit_rental_history.h"
#include "inventory/screens/photos/bike_card_photo_strip.h"
#include "inventory/screens/photos/bike_photo_gallery_host.h"
#include "inventory/screens/section/inventory_section_screen.h"
#include "shell/state/app_shell_runtime.h"

#include <QPointer>

namespace nurv {

namespace {

// The gallery's host as the shell stands now (the photo store comes with
// the client screens), redrawing the open card after a change.
BikePhotoGalleryHost cardGalleryHost(AppShellRuntime& runtime, ShellBikeCards* cards,
                                     const InventorySectionHooks::ImagePicker& chooseImages) {
    // The photo store hook may be unset, in which case the host is built with a null store.
    BikePhotoGalleryHost host = bikePhotoGalleryHostOf(runtime, runtime.photoStore ? runtime.photoStore() : nullptr);
    host.repaint = [cards] { cards->rebuildOpenDialog(); };
    host.chooseImages = chooseImages;
    return host;
}

// Takes the picker and the bike by value, as a coroutine should. The task ends as soon as the
// gallery has been opened and does not wait for it to close.
QCoro::Task<void> openCardGallery(AppShellRuntime* runtime, ShellBikeCards* cards,
                                  InventorySectionHooks::ImagePicker chooseImages, InventoryItemRecord bike) {
    QPointer<QWidget> parent(cards->openDialog());
    openBikePhotoGalleryDialog(cardGalleryHost(*runtime, cards, chooseImages), std::move(bike), parent.data());
    co_return;
}

}  // namespace

// The closures keep plain pointers to cards and runtime, so both must outlive every use of these
// hooks. The callbacks taken from hooks are copied, so that object may go away after the call.
void bindBikeCardHooks(ShellBikeCards& cards, AppShellRuntime& runtime, const InventorySectionHooks& hooks) {
    AppShellRuntime* shell = &runtime;
    ShellBikeCards* owner = &cards;
    BikeCardHooks& card = cards.hooks;
    // The host is built anew at each call, so a photo store set after binding is still picked up.
    card.photoStrip = [shell, owner, pick = hooks.chooseBikePhotos](const InventoryItemRecord& bike, QWidget* parent) {
        return makeBikeCardPhotoStrip(cardGalleryHost(*shell, owner, pick), bike, parent);
    };
    card.openPhotoGallery = [shell, owner, pick = hooks.chooseBikePhotos](InventoryItemRecord bike) {
        return openCardGallery(shell, owner, pick, std::move(bike));
    };
    card.rentalHistory = [shell](const InventoryItemRecord& bike, std::function<void(RentalRecord)> openRental,
                                 QWidget* parent) -> QWidget* {
        InventoryUnitRentalHistory history;
        // A bike without a local_ref gets an empty server id here.
        history.serverId = bike.local_ref.value_or(std::string());
        history.loader = inventoryUnitRentalLoader(*shell);
        history.onOpen = [openRental = std::move(openRental)](const RentalRecord& rental) { openRental(rental); };
        history.revision = bike.revision;
        return new InventoryUnitRentalHistoryView(std::move(history), &shell->state.clock(), parent);
    };
    // Tested at binding to decide whether the card gets the hook, and again at the call in case it
    // has been cleared since. A callback set only after binding is not picked up.
    if (runtime.openClientInSection) {
        card.openClientOfRental = [shell](RentalRecord rental) {
            if (shell->openClientInSection)
                shell->openClientInSection(clientOfRental(rental, shell->state.lists.clients));
        };
    }
    // "Обновить": the workspace's refresh, as the list's own button runs it.
    card.refreshRentals = [shell] { return shell->refreshRentalsFromServer(); };
    // Offered by the card only to a super-administrator on the current
    // backend.
    card.changeBikeOwner = [shell, owner](InventoryItemRecord bike) {
        // The dialog is passed as a QPointer, so its closing during the owner change can be
        // noticed.
        return openBikeOwnerChange(shell, QPointer<QWidget>(owner->openDialog()), std::move(bike));
    };
    if (hooks.startBikeIdentityTransfer) {
        // Wraps a plain call in a coroutine, because the card expects a task; the task completes
        // right after start returns.
        card.startIdentityTransfer =
            [shell, owner, start = hooks.startBikeIdentityTransfer](InventoryItemRecord target) -> QCoro::Task<void> {
            start(*shell, QPointer<QWidget>(owner->openDialog()), std::move(target));
            co_return;
        };
    }
    if (hooks.startBusinessAutoConfirmation) {
        card.startBusinessAutoConfirmation = [shell, confirm = hooks.startBusinessAutoConfirmation](
                                                 std::string operationId) { confirm(*shell, std::move(operationId)); };
    }
}

}  // namespace nurv
