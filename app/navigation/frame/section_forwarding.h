#pragma once
// The section callbacks that only hand their arguments on, unchanged, to an
// operation of the shell: the shell implements the operations, the frame
// record carries the callbacks to the screens.

#include "cache/records/client_record.h"
#include "cache/records/inventory_item_record.h"
#include "cache/store/rental_point.h"
#include "navigation/catalog/catalog_document.h"

#include <QCoroTask>

#include <functional>
#include <string>
#include <vector>

namespace nurv {

class SectionForwardingTargets {
public:
    virtual ~SectionForwardingTargets() = default;
    virtual void selectInventoryItemForEdit(const InventoryItemRecord& item) = 0;
    virtual void selectClientAndLoadPhotos(const ClientRecord& client) = 0;
    virtual void archiveRentalPoint(const RentalPoint& point) = 0;
    virtual void renameRentalPoint(const RentalPoint& point, const std::string& name) = 0;
    virtual void createRentalPoint(const std::string& name) = 0;
    virtual void openNewBikesStockDialog() = 0;
    virtual QCoro::Task<void> manualUpdateCheck() = 0;
    virtual void applyCatalogUpdate(const CatalogDocument& document) = 0;
    virtual QCoro::Task<void> refreshCatalogCategories() = 0;
    virtual QCoro::Task<std::string> sharedAccessTokenRequest() = 0;
    virtual QCoro::Task<void> saveExpenseCategories(const std::vector<std::string>& categories) = 0;
};

struct SectionForwardingCallbacks {
    std::function<void(const InventoryItemRecord&)> editInventoryCard;
    std::function<void(const ClientRecord&)> selectClient;
    std::function<void(const RentalPoint&)> archivePoint;
    std::function<void(const RentalPoint&, const std::string&)> renamePoint;
    std::function<void(const std::string&)> createPoint;
    std::function<void()> newBikesIntoStock;
    std::function<QCoro::Task<void>()> checkForUpdate;
    std::function<void(const CatalogDocument&)> applyCatalogDocument;
    std::function<QCoro::Task<void>()> refreshCatalogCategories;
    std::function<QCoro::Task<std::string>()> accessToken;
    std::function<QCoro::Task<void>(const std::vector<std::string>&)> saveExpenseCategories;
};

// Every callback bound to its operation of `targets`, which outlives them.
SectionForwardingCallbacks sectionForwardingCallbacks(SectionForwardingTargets& targets);

}  // namespace nurv
