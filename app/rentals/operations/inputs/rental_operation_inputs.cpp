/*
 * Holds the checks and small calculations that rental operations apply to their inputs. Item lines
 * and deposits become normalised JSON, payments are reduced to a status and a method, and stored
 * rows are compared with the point and revision a command expects. Amounts are compared in whole
 * kopecks. The functions keep no state of their own and write nothing; contractRulesForCategories
 * alone may read shared data, the current category rules. Most refusals are StateErrors, thrown
 * before a result is returned.
 */
#include "rentals/operations/inputs/rental_operation_inputs.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/digests.h"
#include "core/json/contract_readers.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "core/text/money_format.h"
#include "rentals/operations/inputs/normalise_sale_payment_method.h"
#include "rentals/operations/store/require_non_negative_money.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace nurv {

namespace {

std::string normalisedUuid(const std::string& value, const std::string& label) {
    const std::string text = toLowerText(trimText(value));
    if (!isLowercaseUuidText(text)) throw StateError(label + " must have a valid server UUID.");
    return text;
}

// A missing object or key counts as revision 0, below any valid revision.
std::int64_t revisionOf(const Json& object, const char* key) {
    const auto found = object.is_object() ? object.find(key) : object.end();
    if (!object.is_object() || found == object.end()) return 0;
    return toIntLenient(*found);
}

}  // namespace

Json validateRentalItems(const std::vector<RentalItemPriceLine>& lines) {
    if (lines.empty()) throw StateError("Выберите хотя бы один велосипед.");
    std::set<std::string> items;
    std::set<std::string> bikes;
    std::vector<Json> maps;
    for (const RentalItemPriceLine& line : lines) {
        const std::string itemId = normalisedUuid(line.item_id, "rental item");
        const std::string bikeId = normalisedUuid(line.bike_id, "bike");
        // The ids are trimmed and lower-cased before this test, so the same UUID in another letter
        // case is still found as a duplicate.
        if (!items.insert(itemId).second) throw StateError("The same rental item was selected twice.");
        if (!bikes.insert(bikeId).second) throw StateError("Один и тот же велосипед выбран дважды.");
        if (line.bike_revision && *line.bike_revision < 1) throw StateError("Expected revision must be positive.");
        if (line.price.isNegative()) throw StateError("rental item price must be finite and non-negative.");
        Json map = Json::object();
        map["item_id"] = itemId;
        map["bike_id"] = bikeId;
        // An absent revision leaves the key out instead of storing null.
        if (line.bike_revision) map["bike_revision"] = *line.bike_revision;
        if (line.equipment_parent_bike_id) map["_equipment_parent_bike_id"] = *line.equipment_parent_bike_id;
        if (line.equipment_ordinal) map["_equipment_ordinal"] = *line.equipment_ordinal;
        map["price"] = moneyJsonReal(line.price);
        maps.push_back(std::move(map));
    }
    // Sorting by item_id makes the result independent of the order of selection. The ids are
    // unique by now, so no ties can arise.
    std::sort(maps.begin(), maps.end(), [](const Json& a, const Json& b) {
        return a.at("item_id").get<std::string>() < b.at("item_id").get<std::string>();
    });
    return Json(maps);
}

Money sumItemPrices(const Json& items) {
    Money total;
    for (const Json& item : items) total += requireNonNegativeMoneyAmount(item.value("price", Json()), "item price");
    return total;
}

// No deposit is expressed by an absent input; a deposit of zero is an error and not another way to
// say none.
std::optional<Json> rentalDepositInput(const std::optional<RentalDepositInput>& deposit) {
    if (!deposit) return std::nullopt;
    const Money amount = requireNonNegativeRounded("rental deposit", deposit->amount);
    if (amount.isZero()) throw StateError("Залог должен быть больше нуля.");
    Json map = Json::object();
    map["amount"] = moneyJsonReal(amount);
    map["payment_method"] = requireRentalPaymentMethodCode(deposit->payment_method);
    return map;
}

// Adds earlier and new payments and names their status and method. With a total of 1000, 300 paid
// earlier in cash and 200 now by card, the paid amount is 500, the status "partial" and the method
// "mixed".
RentalPaymentSummary summarizeRentalPayments(const Json& cashEntries,
                                             const std::optional<std::string>& earlierPaymentMethod,
                                             Money earlierPaidAmount, Money rentalTotal) {
    const Money total = requireNonNegativeRounded("rental total", rentalTotal);
    const Money earlier = requireNonNegativeRounded("paid amount", earlierPaidAmount);
    std::int64_t paidKopecks = earlier.kopecks();
    std::vector<std::string> methods;
    for (const Json& entry : cashEntries) {
        paidKopecks = addKopecks(paidKopecks,
                                 requireNonNegativeMoneyAmount(entry.value("amount", Json()), "cash amount").kopecks());
    }
    const Money paid = Money::fromKopecks(paidKopecks);
    // Both sides are whole kopecks, so the half-kopeck tolerances become
    // exact comparisons.
    const std::int64_t totalKopecks = total.kopecks();
    if (paidKopecks > totalKopecks) throw StateError("Оплата не может быть больше суммы проката.");
    RentalPaymentSummary summary;
    summary.paid_amount = paid;
    // Equality is tested before zero, so a rental with a total of 0 and no payments is "paid" and
    // not "unpaid".
    if (paidKopecks == totalKopecks) {
        summary.payment_status = "paid";
    } else {
        summary.payment_status = paidKopecks == 0 ? "unpaid" : "partial";
    }
    for (const Json& entry : cashEntries) {
        const Json method = entry.value("payment_method", Json());
        // An entry without a method is read as an empty word, which resolves to "card".
        const std::string code =
            requireRentalPaymentMethodCode(method.is_null() ? std::string() : jsonTextForm(method));
        if (std::find(methods.begin(), methods.end(), code) == methods.end()) methods.push_back(code);
    }
    // The earlier method is only trimmed and lower-cased, not mapped to a code, so a stored
    // "mixed" survives. It joins the list only when earlier money was paid.
    const std::string earlierMethod = toLowerText(trimText(earlierPaymentMethod.value_or(std::string())));
    if (earlier.isPositive() && !earlierMethod.empty() &&
        std::find(methods.begin(), methods.end(), earlierMethod) == methods.end()) {
        methods.push_back(earlierMethod);
    }
    if (methods.size() == 1) {
        summary.payment_method = methods.front();
    } else if (methods.size() > 1) {
        // An earlier "mixed" plus a new "cash" are two entries and give "mixed" again. With no
        // methods collected, the earlier word is kept even if nothing was paid; without one the
        // field keeps its default.
        summary.payment_method = "mixed";
    } else if (!earlierMethod.empty()) {
        summary.payment_method = earlierMethod;
    }
    return summary;
}

// Only the payload side is trimmed and lower-cased, so pointId must already be in that form.
void requireSamePoint(const Json& payload, const std::string& pointId, const std::string& label) {
    const std::string own = toLowerText(trimText(jsonTextForm(payload.value("point_id", Json()))));
    if (own != pointId) throw StateError(label + " belongs to another point.");
}

// The row and its payload each carry a revision and may differ; the higher one counts. When both
// lack it the result is 0, and a caller that adds one starts at 1.
std::int64_t maxRevision(const Json& row, const Json& payload) {
    return std::max(revisionOf(row, "revision"), revisionOf(payload, "revision"));
}

void requireExpectedBikeRevision(const std::string& action, const std::string& bikeId, const Json& expectedRevision,
                                 const Json& bikePayload, const Json& bikeRow) {
    // The value must be a JSON integer: null, the text "3" and the fraction 3.0 are refused before
    // any comparison.
    if (!expectedRevision.is_number_integer() || expectedRevision.get<std::int64_t>() < 1) {
        throw StateError("Bike " + bikeId + " requires a synchronized revision before " + action + ".");
    }
    const std::int64_t expected = expectedRevision.get<std::int64_t>();
    const std::int64_t actual = maxRevision(bikeRow, bikePayload);
    // Any difference is refused, not only an older expectation: with row 4 and payload 5 the
    // actual revision is 5, so an expected 4 or 6 throws.
    if (expected != actual) {
        throw StateError("Bike " + bikeId + " revision changed before " + action + ": expected " +
                         std::to_string(expected) + ", actual " + std::to_string(actual) + ".");
    }
}

// The first 16 digest bytes give 32 hex digits, cut into groups of 8, 4, 4, 4 and 12. Equal text
// gives an equal id.
std::string uuidFromSha256(const std::string& text) {
    const Sha256Digest digest = sha256Digest(text);
    const std::string hex = lowerHex(digest.data(), 16);
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20, 12);
}

// Merges the rules of several categories so that the strictest wins: if one of three requires a
// signature, the result does too. Categories without a rule add nothing, and with no source of
// rules the default result is returned.
ContractCategoryRule contractRulesForCategories(const ContractRuleLookup* rules,
                                                const std::vector<std::string>& categoryIds) {
    ContractCategoryRule result;
    // A lookup that is passed in but empty counts as not given. The shared pointer taken next
    // keeps the current rules alive for the whole loop.
    const bool given = rules != nullptr && *rules;
    const std::shared_ptr<const CategoryContractRules> current = given ? nullptr : currentCategoryContractRules();
    if (!given && !current) return result;
    for (const std::string& id : categoryIds) {
        std::optional<ContractCategoryRule> rule;
        if (given) {
            rule = (*rules)(trimText(id));
        } else if (const auto found = current->rules.find(trimText(id)); found != current->rules.end()) {
            rule = found->second;
        }
        if (!rule) continue;
        result.requires_signature = result.requires_signature || rule->requires_signature;
        result.auto_show_qr = result.auto_show_qr || rule->auto_show_qr;
        result.block_handover_until_signed = result.block_handover_until_signed || rule->block_handover_until_signed;
        result.requires_passport_scan = result.requires_passport_scan || rule->requires_passport_scan;
    }
    return result;
}

}  // namespace nurv
