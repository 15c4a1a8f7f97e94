#pragma once
// Checks and normal forms of a rental operation's inputs before the
// database is touched: the chosen items, the deposit, the payment summary of
// the cash entries, and the shared checks on cached bike rows.

#include "core/base/json.h"
#include "core/text/money.h"
#include "rentals/operations/store/category_contract_rules.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct RentalItemPriceLine {
    std::string item_id;
    std::string bike_id;
    Money price;
    std::optional<std::int64_t> bike_revision;
    std::optional<std::string> equipment_parent_bike_id;
    std::optional<std::int64_t> equipment_ordinal;
};

struct RentalDepositInput {
    Money amount;
    std::string payment_method;
};

struct RentalPaymentSummary {
    Money paid_amount;
    std::string payment_status;                 // "paid", "partial" or "unpaid"
    std::optional<std::string> payment_method;  // none when nothing was paid
};

// Item maps sorted by item_id; the first bad input raises its StateError.
Json validateRentalItems(const std::vector<RentalItemPriceLine>& lines);
// The rounded sum of the items' prices.
Money sumItemPrices(const Json& items);
// The deposit map {amount, payment_method}, or none without a deposit.
std::optional<Json> rentalDepositInput(const std::optional<RentalDepositInput>& deposit);
RentalPaymentSummary summarizeRentalPayments(const Json& cashEntries,
                                             const std::optional<std::string>& earlierPaymentMethod,
                                             Money earlierPaidAmount, Money rentalTotal);
// StateError "<label> belongs to another point." unless the payload's
// point_id, trimmed and lower-cased, is the point id.
void requireSamePoint(const Json& payload, const std::string& pointId, const std::string& label);
// The larger of the row's revision column and the payload's revision, each
// read as an integer (unreadable as 0).
std::int64_t maxRevision(const Json& row, const Json& payload);
// Refuses a stale or missing expected bike revision.
void requireExpectedBikeRevision(const std::string& action, const std::string& bikeId, const Json& expectedRevision,
                                 const Json& bikePayload, const Json& bikeRow);
// The first 16 bytes of the SHA-256 of the text as a hyphenated hex id (no
// version or variant bits).
std::string uuidFromSha256(const std::string& text);

// A category's contract rule in the rental document rules.
using ContractRuleLookup = std::function<std::optional<ContractCategoryRule>(const std::string& categoryId)>;
// Each flag true when some found rule has it. Without a lookup of the
// caller the application's current category contract rules answer; all
// false while none are loaded.
ContractCategoryRule contractRulesForCategories(const ContractRuleLookup* rules,
                                                const std::vector<std::string>& categoryIds);

}  // namespace nurv
