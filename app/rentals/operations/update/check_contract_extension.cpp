#include "rentals/operations/update/check_contract_extension.h"

#include "core/base/errors.h"
#include "core/base/instant.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/text/money.h"

#include <optional>

namespace nurv {

namespace {

const char* const kTermsChanged = "Продление не меняет состав проката и не снижает цену.";

std::optional<Instant> checkContractExtensionTimeOf(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    return Instant::parseIso8601(trimText(value.get<std::string>()));
}

}  // namespace

void checkContractExtension(const Json& storedRental, const std::vector<Json>& activeRows, const Json& stagedPayload) {
    const std::optional<Instant> storedEnd =
        checkContractExtensionTimeOf(storedRental.value("planned_end_time", Json()));
    const std::optional<Instant> newEnd = checkContractExtensionTimeOf(stagedPayload.value("planned_end_time", Json()));
    if (!storedEnd || !newEnd || !(*storedEnd < *newEnd)) {
        throw StateError("Новое окончание проката должно быть позже прежнего.");
    }
    if (Money::fromRoubles(toDoubleLenient(stagedPayload.value("total_amount", Json()))) <
        Money::fromRoubles(toDoubleLenient(storedRental.value("total_amount", Json())))) {
        throw StateError(kTermsChanged);
    }
    const Json items = stagedPayload.value("items", Json::array());
    if (!items.is_array() || items.size() != activeRows.size()) throw StateError(kTermsChanged);
    for (const Json& item : items) {
        const std::string itemId = jsonTextForm(item.value("item_id", Json()));
        const Json* row = nullptr;
        for (const Json& active : activeRows) {
            if (jsonTextForm(active.value("id", Json())) == itemId) row = &active;
        }
        if (row == nullptr ||
            jsonTextForm(row->value("bike_id", Json())) != jsonTextForm(item.value("bike_id", Json())) ||
            Money::fromRoubles(toDoubleLenient(item.value("price", Json()))) <
                Money::fromRoubles(toDoubleLenient(row->value("price", Json())))) {
            throw StateError(kTermsChanged);
        }
    }
}

}  // namespace nurv
