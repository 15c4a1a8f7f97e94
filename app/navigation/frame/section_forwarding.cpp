#include "navigation/frame/section_forwarding.h"

namespace nurv {

SectionForwardingCallbacks sectionForwardingCallbacks(SectionForwardingTargets& targets) {
    SectionForwardingTargets* t = &targets;
    SectionForwardingCallbacks callbacks;
    callbacks.editInventoryCard = [t](const InventoryItemRecord& item) { t->selectInventoryItemForEdit(item); };
    callbacks.selectClient = [t](const ClientRecord& client) { t->selectClientAndLoadPhotos(client); };
    callbacks.archivePoint = [t](const RentalPoint& point) { t->archiveRentalPoint(point); };
    callbacks.renamePoint = [t](const RentalPoint& point, const std::string& name) {
        t->renameRentalPoint(point, name);
    };
    callbacks.createPoint = [t](const std::string& name) { t->createRentalPoint(name); };
    callbacks.newBikesIntoStock = [t] { t->openNewBikesStockDialog(); };
    callbacks.checkForUpdate = [t] { return t->manualUpdateCheck(); };
    callbacks.applyCatalogDocument = [t](const CatalogDocument& document) { t->applyCatalogUpdate(document); };
    callbacks.refreshCatalogCategories = [t] { return t->refreshCatalogCategories(); };
    callbacks.accessToken = [t] { return t->sharedAccessTokenRequest(); };
    callbacks.saveExpenseCategories = [t](const std::vector<std::string>& categories) {
        return t->saveExpenseCategories(categories);
    };
    return callbacks;
}

}  // namespace nurv
