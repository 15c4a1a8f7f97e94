#pragma once
// Reading a signed contract intent's stored payload back into the inputs of
// the operation that first stored it: the value conversions and the entries
// of its lists and objects.

#include "core/base/instant.h"
#include "core/base/json.h"
#include "rentals/operations/bodies/validate_rental_admin_correction.h"
#include "rentals/operations/close/normalize_deposit_resolution.h"
#include "rentals/operations/inputs/build_rental_position_lines.h"
#include "rentals/operations/inputs/rental_operation_inputs.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The value under the key as text; absent or null gives "null".
std::string payloadText(const Json& payload, const char* key);
// The value as text when present and not null.
std::optional<std::string> payloadTextOrNone(const Json& payload, const char* key);
// FormatError for a missing or malformed time.
Instant payloadStrictTime(const Json& payload, const char* key);
std::optional<Instant> payloadTimeOrNone(const Json& payload, const char* key);
std::optional<double> payloadNumberOrNone(const Json& payload, const char* key);
// A number truncated; FormatError for anything else.
std::int64_t payloadInteger(const Json& payload, const char* key);
// An amount: what is no number reads as 0, as every amount of a signed
// intent always did; FormatError for an amount past kMaxMoneyKopecks.
Money payloadMoney(const Json& payload, const char* key);
std::optional<std::int64_t> payloadIntegerOrNone(const Json& payload, const char* key);
std::optional<bool> payloadFlagOrNone(const Json& payload, const char* key);
// The list under the key; FormatError when it is not a list, an absent one
// is empty when `absentIsEmpty`.
Json payloadList(const Json& payload, const char* key, bool absentIsEmpty = false);

// Each entry must be an object (FormatError "Некорректный ответ сервера").
CashEntryDraft cashEntryFromPayload(const Json& entry, const std::string& defaultCategory);
RentalItemPriceLine itemPriceLineFromPayload(const Json& entry);
RentalItemState itemStateFromPayload(const Json& entry);
PaymentMethodAmount paymentSplitFromPayload(const Json& entry);
RentalDepositState depositStateFromIntentEntry(const Json& entry);
RentalCloseDepositResolution depositResolutionFromPayload(const Json& entry);

std::vector<CashEntryDraft> cashEntriesFromPayload(const Json& payload, const std::string& defaultCategory,
                                                   bool absentIsEmpty);
std::vector<RentalItemPriceLine> itemPriceLinesFromPayload(const Json& payload);

}  // namespace nurv
