#pragma once
// The settings-table side of the shell's category registry: storing a
// fetched or confirmed catalog with the contract rules of the same answer
// in one transaction, so that neither goes back to an older revision and an
// equal revision never changes its content, and reading both at start-up.

#include "cache/records/projections/inventory_category_registry.h"
#include "cache/records/projections/stored_inventory_category_catalog.h"
#include "rentals/operations/store/category_contract_rules.h"

#include <optional>
#include <string>

namespace nurv {

class StoredInventoryCategoryRegistry;

inline constexpr const char* kCategoryVersionChangedText = "Содержимое одной версии категорий изменилось.";
inline constexpr const char* kContractRulesVersionChangedText = "Содержимое одной версии правил договоров изменилось.";
inline constexpr const char* kPendingSaveChangedText =
    "Изменилась ожидающая операция. Проверка сохранения не завершена.";

// A confirmed save: its pending request under `pendingKey` must still carry
// `operationId`; it is deleted in the same transaction.
struct ConfirmedCategorySave {
    std::string pendingKey;
    std::string operationId;
};

// The catalog of a categories answer, read without its contract rules
// (FormatError or TariffValidationError when it does not read).
InventoryCategoryCatalog catalogOfCategoriesAnswer(const Json& answer);

// Stores the catalog under `registryKey` unless a newer one is stored there,
// and the rules (when given) under the contract rules key unless newer ones
// are stored; at an equal revision the contents must agree (FormatError
// otherwise, nothing written). Afterwards the kept catalog becomes current
// (when stored under the current key or no current-key registry exists) and
// the kept rules become the application's rules; listeners are told.
void storeInventoryCategoryRegistry(StoredInventoryCategoryRegistry& store, const InventoryCategoryCatalog& catalog,
                                    const std::optional<CategoryContractRules>& rules,
                                    const std::string& registryKey = kInventoryCategoryRegistryKeyV2,
                                    const std::optional<ConfirmedCategorySave>& confirmed = std::nullopt);

// The stored catalog and rules become current unless the held ones are
// newer; listeners are told when anything changed. A damaged catalog reaches
// the caller as FormatError; damaged rules are left alone.
void loadStoredInventoryCategoryRegistry(StoredInventoryCategoryRegistry& store);

}  // namespace nurv
