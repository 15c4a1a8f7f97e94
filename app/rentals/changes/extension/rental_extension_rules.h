#pragma once
// The rules of extending a rental on its contract's terms that need no
// cache: the tariff's step, its label, the number of periods, and the
// default basis that follows the payment method.

#include "core/base/instant.h"
#include "core/base/json.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

inline constexpr int kExtensionDialogMaxPeriods = 12;
inline constexpr int kExtensionQuoteMaxPeriods = 52;

// "15 мин", "2 ч", "1 сут.", "7 суток", "14 суток".
std::string extensionStepLabel(std::int64_t minutes);

// The tariff's extension_duration_minutes, else (missing or below 1) its
// base_duration_minutes; StateError "У тарифа проката не задан шаг
// продления." below 30.
std::int64_t extensionStepMinutes(const Json& tariff);

// StateError "Продлить можно на 1–52 периода." outside 1 to 52.
void requireExtensionPeriods(int periods);

// The default basis of a method: "transfer", "cash", or none for later.
std::string defaultExtensionBasis(const std::optional<std::string>& method);
// The basis after a change of method: the new default when the basis is
// blank or still the old method's default, else the user's text.
std::string extensionBasisAfterMethodChange(const std::string& basis, const std::optional<std::string>& oldMethod,
                                            const std::optional<std::string>& newMethod);

// The moment in local time as "dd.MM HH:mm", as the dialog and the status
// line show the planned ends.
std::string formatDateTimeShort(const Instant& moment);

}  // namespace nurv
