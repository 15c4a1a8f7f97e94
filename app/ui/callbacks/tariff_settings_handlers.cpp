#include "ui/callbacks/tariff_settings_handlers.h"

#include "cache/records/projections/inventory_category_catalog.h"
#include "core/crypto/identifiers.h"
#include "core/errors/server_rejection.h"

#include <algorithm>

namespace nurv {

namespace {

// The set goes to `onChange` once it passes its check; a set without an
// active tariff shows the notice instead.
void handOnCheckedSet(std::vector<TariffDefinition> next,
                      const std::function<void(std::vector<TariffDefinition>)>& onChange,
                      const std::function<void(const std::string&)>& showNotice) {
    try {
        next = validateCategoryTariffs(next);
    } catch (const TariffDefinitionInvalid&) {
        if (showNotice) showNotice(kLastActiveTariffText);
        return;
    }
    if (onChange) onChange(std::move(next));
}

}  // namespace

void toggleTariffArchived(const std::vector<TariffDefinition>& tariffs, const std::string& tariffId,
                          const std::function<void(std::vector<TariffDefinition>)>& onChange,
                          const std::function<void(const std::string&)>& showNotice) {
    std::vector<TariffDefinition> next = tariffs;
    for (TariffDefinition& tariff : next) {
        if (tariff.id == tariffId) tariff.enabled = !tariff.enabled;
    }
    handOnCheckedSet(std::move(next), onChange, showNotice);
}

std::vector<TariffDefinition> tariffsWithResult(std::vector<TariffDefinition> tariffs, const TariffDefinition& result,
                                                bool replace) {
    if (replace) {
        tariffs.erase(std::remove_if(tariffs.begin(), tariffs.end(),
                                     [&result](const TariffDefinition& t) { return t.id == result.id; }),
                      tariffs.end());
    }
    tariffs.push_back(result);
    return tariffs;
}

InventoryCategory categoryForTariffResult(const std::optional<InventoryCategoryCatalog>& registry,
                                          const std::string& categoryId, const std::string& title,
                                          const TariffDefinition& result, bool replace,
                                          const std::function<std::string()>& newId) {
    std::optional<InventoryCategory> known;
    if (registry) known = findCategoryRegistryEntry(*registry, categoryId);
    if (known) {
        InventoryCategory copy = *known;
        copy.tariffs = validateCategoryTariffs(tariffsWithResult(copy.tariffs, result, replace));
        return copy;
    }
    InventoryCategoryFields fields;
    std::string digits = newId ? newId() : generateUuidV4();
    digits.erase(std::remove(digits.begin(), digits.end(), '-'), digits.end());
    fields.id = "ic_" + digits;
    fields.name = title;
    fields.enabled = true;
    fields.tariffs = {result};
    return constructInventoryCategory(std::move(fields));
}

void resetRentalTariffsAction(const ConfirmTariffDialog& confirm,
                              const std::function<std::vector<TariffDefinition>()>& defaultRentalTariffCatalog,
                              const std::function<void(std::vector<TariffDefinition>)>& onChange) {
    const bool confirmed =
        confirm && confirm("Вернуть стандартные тарифы?",
                           "Текущий тарифный черновик будет заменён заводским набором. Опубликованная версия не "
                           "изменится, пока вы не отправите новый черновик на проверку.",
                           "Отмена", "Вернуть стандартные", kConfirmResetRentalTariffsKey);
    if (confirmed && defaultRentalTariffCatalog && onChange) onChange(defaultRentalTariffCatalog());
}

void editSingleTariffAction(const std::vector<TariffDefinition>& tariffs, const TariffDefinition& tariff,
                            const std::function<std::optional<TariffDefinition>(const TariffDefinition&)>& openDialog,
                            const std::function<void(std::vector<TariffDefinition>)>& onChange,
                            const std::function<void(const std::string&)>& showNotice) {
    if (!openDialog) return;
    const std::optional<TariffDefinition> result = openDialog(tariff);
    if (!result) return;
    std::vector<TariffDefinition> next = tariffs;
    const auto same =
        std::find_if(next.begin(), next.end(), [&](const TariffDefinition& t) { return t.id == result->id; });
    if (same == next.end()) return;
    *same = *result;
    handOnCheckedSet(std::move(next), onChange, showNotice);
}

}  // namespace nurv
