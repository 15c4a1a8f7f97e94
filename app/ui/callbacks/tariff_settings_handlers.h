#pragma once
// The decisions of the tariff settings panel: archiving a tariff of the
// working set, and the category that a tariff dialog's result is saved in.

#include "cache/records/projections/inventory_category_registry.h"
#include "cache/records/projections/tariff_definition.h"

#include "core/base/json.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kLastActiveTariffText = "Нельзя отправить в архив последний активный тариф.";

// The list with the tariff's archived flag flipped, handed to `onChange`
// once the set passes its check; a refused set (the last active tariff)
// shows the notice and changes nothing.
void toggleTariffArchived(const std::vector<TariffDefinition>& tariffs, const std::string& tariffId,
                          const std::function<void(std::vector<TariffDefinition>)>& onChange,
                          const std::function<void(const std::string&)>& showNotice);

// The tariff list after a dialog's result: without the tariff of the same
// id when replacing, then the result.
std::vector<TariffDefinition> tariffsWithResult(std::vector<TariffDefinition> tariffs, const TariffDefinition& result,
                                                bool replace);

// The category to save: the registry's one with its tariffs replaced, or a
// new active one "ic_" + 32 hexadecimal digits with the dialog's title and
// the one tariff. `newId` gives the digits (dashes dropped); empty: a fresh
// version 4 UUID.
InventoryCategory categoryForTariffResult(const std::optional<InventoryCategoryCatalog>& registry,
                                          const std::string& categoryId, const std::string& title,
                                          const TariffDefinition& result, bool replace,
                                          const std::function<std::string()>& newId);

// The category registry view of the panel.
class CategoryRegistryViewStore {
public:
    virtual ~CategoryRegistryViewStore() = default;
    virtual bool busy() const = 0;
    virtual void setBusy(bool busy) = 0;
    virtual void advanceRevision() = 0;
    virtual void notifyListeners() = 0;
    virtual std::string searchText() const = 0;
    // None when the server has no registry for us.
    virtual QCoro::Task<std::optional<Json>> fetchInventoryCategoryRegistry() = 0;
    virtual void applyInventoryCategoryRegistry(const Json& registry, const std::string& searchText) = 0;
};

// Unless a refresh runs already: busy, a new revision and a notice to the
// listeners; the registry fetched and, with a search text, applied; busy
// cleared and the listeners told again in every case, a failure passed on
// after that.
QCoro::Task<void> refreshInventoryCategoryRegistryView(CategoryRegistryViewStore& store);

}  // namespace nurv
