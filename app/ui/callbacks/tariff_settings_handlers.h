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

inline constexpr const char* kConfirmResetRentalTariffsKey = "confirm_reset_rental_tariffs";

// Title, text, cancel and confirm buttons and the confirm button's view key
// → true only for an explicit confirmation.
using ConfirmTariffDialog = std::function<bool(const std::string&, const std::string&, const std::string&,
                                               const std::string&, const std::string&)>;

// Asks "Вернуть стандартные тарифы?"; a confirmation hands the standard set
// to `onChange`.
void resetRentalTariffsAction(const ConfirmTariffDialog& confirm,
                              const std::function<std::vector<TariffDefinition>()>& defaultRentalTariffCatalog,
                              const std::function<void(std::vector<TariffDefinition>)>& onChange);

// The single-tariff dialog on `tariff`; its result replaces the tariff of
// the same id and the checked set goes to `onChange`. No result, or no
// tariff of that id, changes nothing; a set without an active tariff shows
// the notice instead.
void editSingleTariffAction(const std::vector<TariffDefinition>& tariffs, const TariffDefinition& tariff,
                            const std::function<std::optional<TariffDefinition>(const TariffDefinition&)>& openDialog,
                            const std::function<void(std::vector<TariffDefinition>)>& onChange,
                            const std::function<void(const std::string&)>& showNotice);

}  // namespace nurv
