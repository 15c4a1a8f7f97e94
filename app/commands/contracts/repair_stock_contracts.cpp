/*
 * Validates the repair and stock contracts, each against a closed set of keys that depends on the
 * contract. Repair create and update rebuild their total from service and part lines, while repair
 * issue checks a stated total against the payment method. The stock contracts share one path,
 * which varies in the quantity key, the lowest quantity and whether a shift may be named. Text
 * lengths are measured on white-space-collapsed copies, and the payload itself is returned
 * unchanged.
 */
#include "commands/contracts/family_contracts.h"
#include "commands/fields/family_field_rules.h"
#include "core/base/text.h"

#include <set>

namespace nurv {

namespace {

// A repair text: null, or a text whose collapsed form is at most `limit`
// code units; an empty collapsed form counts as null. True when not null.
bool repairContractText(const Json& value, std::size_t limit) {
    if (value.is_null()) return false;
    FamilyFieldRules::require(value.is_string(), "repair_text_invalid");
    const std::string collapsed = collapseFamilyWhiteSpace(value.get_ref<const std::string&>());
    // Measured after collapsing, so white space that collapses away does not use up the limit.
    FamilyFieldRules::require(utf16Length(collapsed) <= limit, "repair_text_too_long");
    return !collapsed.empty();
}

// `idKey` names the identifying key of a line, so services and parts share these checks. An empty
// array passes and sums to 0.
__int128 repairContractLines(const FamilyFieldRules& rules, const Json& lines, const char* idKey) {
    FamilyFieldRules::require(lines.is_array() && lines.size() <= 50, "repair_lines_invalid");
    // Local to one call, so ids must be unique among the services and among the parts, but are not
    // compared across the two.
    std::set<std::string> ids;
    __int128 total = 0;
    for (const Json& line : lines) {
        rules.object(line, {idKey, "quantity_milli", "unit_price_kopecks", "line_total_kopecks"});
        const std::int64_t quantity = rules.integer(line.at("quantity_milli"));
        const std::int64_t price =
            rules.integerIn(line.at("unit_price_kopecks"), 0, kFamilyMaxKopecks, "repair_money_invalid");
        const std::int64_t lineTotal =
            rules.integerIn(line.at("line_total_kopecks"), 0, kFamilyMaxKopecks, "repair_money_invalid");
        FamilyFieldRules::require(ids.insert(rules.uuid(line.at(idKey))).second, "repair_line_invalid");
        // The quantity range is tested first, so familyLineTotal is called only with a quantity
        // from 1 to 1000000000. The stated line total must match the computed one exactly.
        FamilyFieldRules::require(
            quantity >= 1 && quantity <= 1000000000 && familyLineTotal(quantity, price) == lineTotal,
            "repair_line_invalid");
        total += lineTotal;
    }
    return total;
}

// Returns true whenever it returns; a bad reason leaves through `require`. Null is refused, unlike
// in the repair texts.
bool stockContractReason(const Json& reason) {
    FamilyFieldRules::require(reason.is_string(), "stock_reason_invalid");
    const std::size_t length = utf16Length(collapseFamilyWhiteSpace(reason.get_ref<const std::string&>()));
    FamilyFieldRules::require(length >= 3 && length <= 500, "stock_reason_length_invalid");
    return true;
}

}  // namespace

// Issue is handed over before anything else because it has no description or lines; create and
// update share the rest.
FamilyCheckedPayload validateRepairPayload(const Json& payload, std::string_view contract) {
    if (contract == "repair.issue.v3") return validateRepairIssuePayload(payload);
    const bool create = contract == "repair.create.v3";
    FamilyFieldRules::require(create || contract == "repair.update.v3", "repair_contract_unsupported");
    const FamilyFieldRules rules(kRepairFamilyCodes);
    if (create) {
        // Shift keys are accepted on create only; the update key set below leaves them out, so an
        // update that names a shift fails.
        rules.object(payload, {"client_id", "master_id", "bike_description", "services", "parts", "total_kopecks"},
                     {"problem_description", "shift_id", "expected_shift_revision"});
        rules.uuid(payload.at("client_id"));
        rules.uuid(payload.at("master_id"));
    } else {
        rules.object(
            payload,
            {"repair_id", "expected_revision", "status", "bike_description", "services", "parts", "total_kopecks"},
            {"problem_description", "work_description"});
        rules.uuid(payload.at("repair_id"));
        rules.integerIn(payload.at("expected_revision"), 1, kFamilyMaxRevision, "repair_revision_invalid");
        const Json& status = payload.at("status");
        // An update can move a repair only to these two states.
        FamilyFieldRules::require(status == "in_progress" || status == "ready", "repair_status_invalid");
    }
    // A description that is null or collapses to nothing gives false, so both end in the same
    // "required" code.
    FamilyFieldRules::require(repairContractText(payload.at("bike_description"), 255),
                              "repair_bike_description_required");
    // The result is dropped on purpose: this text is optional, and only its type and length
    // matter.
    repairContractText(familyMember(payload, "problem_description"), 2000);
    const __int128 lines = repairContractLines(rules, payload.at("services"), "service_id") +
                           repairContractLines(rules, payload.at("parts"), "product_id");
    const std::int64_t total =
        rules.integerIn(payload.at("total_kopecks"), 0, kFamilyMaxKopecks, "repair_money_invalid");
    // Services summing to 150000 and parts summing to 50000 need a total of 200000; with no lines
    // at all, the total must be 0.
    FamilyFieldRules::require(lines == total, "repair_total_mismatch");
    if (create) {
        rules.shiftBinding(payload, "repair_revision_invalid", "repair_shift_revision_without_shift");
    } else {
        repairContractText(familyMember(payload, "work_description"), 2000);
    }
    return {std::string(contract), payload};
}

FamilyCheckedPayload validateRepairIssuePayload(const Json& payload) {
    const FamilyFieldRules rules(kRepairFamilyCodes);
    rules.object(payload, {"repair_id", "expected_revision", "total_kopecks", "line_snapshot_hash"},
                 {"payment_method", "shift_id", "expected_shift_revision"});
    rules.uuid(payload.at("repair_id"));
    rules.integerIn(payload.at("expected_revision"), 1, kFamilyMaxRevision, "repair_revision_invalid");
    const std::int64_t total =
        rules.integerIn(payload.at("total_kopecks"), 0, kFamilyMaxKopecks, "repair_money_invalid");
    FamilyFieldRules::require(isFamilyDigest(payload.at("line_snapshot_hash")), "repair_line_snapshot_hash_invalid");
    static constexpr const char* kMismatch = "repair_issue_payment_method_mismatch";
    const Json& method = familyMember(payload, "payment_method");
    FamilyFieldRules::require(method.is_null() || method == "cash" || method == "card" || method == "transfer",
                              kMismatch);
    // A payment method is present exactly when there is something to pay. A total of 0 with "cash"
    // fails, and so does a total of 5000 without a method.
    FamilyFieldRules::require(method.is_null() == (total == 0), kMismatch);
    rules.shiftBinding(payload, "repair_revision_invalid", "repair_shift_revision_without_shift");
    return {"repair.issue.v3", payload};
}

// The flags `count` and `receive` steer the differences below; when both are false, the contract
// is a write-off.
FamilyCheckedPayload validateStockPayload(const Json& payload, std::string_view contract) {
    const bool count = contract == "stock.count.v3";
    const bool receive = contract == "stock.receive.v3";
    FamilyFieldRules::require(count || receive || contract == "stock.write_off.v3", "stock_contract_unsupported");
    const FamilyFieldRules rules(kStockFamilyCodes);
    if (receive) {
        // Receiving accepts no shift keys, which is why the shift binding at the end is skipped
        // for it.
        rules.object(payload, {"reason", "lines"});
    } else {
        rules.object(payload, {"reason", "lines"}, {"shift_id", "expected_shift_revision"});
    }
    stockContractReason(payload.at("reason"));
    const Json& lines = payload.at("lines");
    FamilyFieldRules::require(lines.is_array() && !lines.empty() && lines.size() <= 100, "stock_lines_invalid");
    static constexpr const char* kLine = "stock_line_invalid";
    std::set<std::string> products;
    for (const Json& line : lines) {
        // A count states its quantity under a key of its own, so a count line sent to another
        // stock contract fails the key check, and the other way round.
        const char* quantityKey = count ? "counted_quantity_milli" : "quantity_milli";
        if (count) {
            rules.object(line, {"product_id", quantityKey, "expected_stock_revision"});
        } else {
            rules.object(line, {"product_id", quantityKey});
        }
        const std::int64_t quantity = rules.integer(line.at(quantityKey));
        // A product may appear on one line only, so its quantities have to be summed before
        // sending.
        FamilyFieldRules::require(products.insert(rules.uuid(line.at("product_id"))).second, kLine);
        // A count may find 0 of a product, while a receipt or write-off must move at least 1. The
        // money limit serves as the upper bound for quantities too.
        FamilyFieldRules::require(quantity >= (count ? 0 : 1) && quantity <= kFamilyMaxKopecks, kLine);
        // Only a count carries the stock revision it was based on; 0 is accepted.
        if (count) FamilyFieldRules::require(rules.integer(line.at("expected_stock_revision")) >= 0, kLine);
    }
    // Both failure codes are the same here, so a bad revision and a revision without a shift look
    // alike to the caller, unlike in the repair contracts.
    if (!receive) rules.shiftBinding(payload, "stock_shift_revision_invalid", "stock_shift_revision_invalid");
    return {std::string(contract), payload};
}

}  // namespace nurv
