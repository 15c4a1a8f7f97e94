/*
 * Checks JSON payloads for cash shifts, cash operations and their corrections, payroll advances,
 * salary payouts and shop sales. Each validator first fixes the set of keys, then judges single
 * values and the rules that tie values together, and returns the payload paired with its contract
 * name. A failed check leaves with a text code, so the order of the checks decides which code a
 * payload with several faults reports. Amounts are compared only with other members of the same
 * payload, and no state is kept between calls.
 */
#include "commands/contracts/family_contracts.h"
#include "commands/fields/family_field_rules.h"
#include "core/base/text.h"

#include <algorithm>
#include <set>

namespace nurv {

namespace {

// Shared by operation records, corrections and shop sales. Payroll advances and salary payouts
// name shorter lists of their own, without "online".
const std::vector<std::string_view> kCashContractMethods = {"cash", "card", "transfer", "online"};

// A null or a number counts as not listed instead of throwing, so a caller can pass an optional
// member straight in and report its own code.
bool cashContractIsOneOf(const Json& value, const std::vector<std::string_view>& values) {
    if (!value.is_string()) return false;
    const std::string& text = value.get_ref<const std::string&>();
    return std::find(values.begin(), values.end(), text) != values.end();
}

// Used by both shift contracts and by payroll advances paid in cash. Both integers are read before
// any range is judged, so a malformed number is reported ahead of a bad version or hash.
void cashContractDrawer(const FamilyFieldRules& rules, const Json& drawer) {
    rules.object(drawer, {"drawer_version", "drawer_hash", "expected_amount_kopecks"});
    const std::int64_t version = rules.integer(drawer.at("drawer_version"));
    const std::int64_t amount = rules.integer(drawer.at("expected_amount_kopecks"));
    // A hash that is not a string has its own code, apart from the one for a string that is no
    // digest.
    FamilyFieldRules::require(drawer.at("drawer_hash").is_string(), "cash_shift_string_invalid");
    FamilyFieldRules::require(version >= 0 && version <= kFamilyMaxRevision, "cash_shift_drawer_version_invalid");
    FamilyFieldRules::require(isFamilyDigest(drawer.at("drawer_hash")), "cash_shift_drawer_hash_invalid");
    // The expected amount may be negative, unlike the observed amount of a shift, which starts at
    // 0.
    FamilyFieldRules::require(amount >= -kFamilyMaxKopecks && amount <= kFamilyMaxKopecks,
                              "cash_shift_drawer_amount_invalid");
}

}  // namespace

// Opening and closing share this validator and are told apart by the exact contract name; any
// other name is refused before the payload is looked at. Closing requires observed_actual_kopecks
// and expected_shift_revision, while opening takes the first as optional and does not list the
// second.
FamilyCheckedPayload validateCashShiftPayload(const Json& payload, std::string_view contract) {
    const bool close = contract == "cash_shift.close.v3";
    FamilyFieldRules::require(close || contract == "cash_shift.open.v3", "cash_shift_contract_unsupported");
    const FamilyFieldRules rules(kCashFamilyCodes);
    if (close) {
        rules.object(payload,
                     {"shift_id", "employee_id", "employee_decision", "drawer", "observed_actual_kopecks",
                      "expected_shift_revision"},
                     {"comment"});
    } else {
        rules.object(payload, {"shift_id", "employee_id", "employee_decision", "drawer"},
                     {"observed_actual_kopecks", "comment"});
    }
    rules.uuid(payload.at("shift_id"));
    rules.uuid(payload.at("employee_id"));
    const Json& decision = payload.at("employee_decision");
    FamilyFieldRules::require(cashContractIsOneOf(decision, {"matches", "discrepancy"}), "cash_shift_decision_invalid");
    cashContractDrawer(rules, payload.at("drawer"));
    // On closing the key must be present but may hold null; on opening it may also be left out.
    // Both read as null here, and only a given amount is range-checked.
    const Json& observed = familyMember(payload, "observed_actual_kopecks");
    if (!observed.is_null()) rules.integerIn(observed, 0, kFamilyMaxKopecks, "cash_shift_observed_amount_invalid");
    if (close) {
        rules.integerIn(payload.at("expected_shift_revision"), 1, kFamilyMaxRevision,
                        "cash_shift_expected_revision_invalid");
        // The decision has to agree with the figures: expected 150000 and observed 150000 demand
        // "matches", observed 149900 demands "discrepancy". A null observation is never equal, so
        // it needs "discrepancy" too, as does a negative expected amount, which no accepted
        // observation can reach. Opening makes no such comparison.
        const bool equal = !observed.is_null() && observed == payload.at("drawer").at("expected_amount_kopecks");
        FamilyFieldRules::require(equal == (decision == "matches"), "cash_shift_decision_amount_mismatch");
    }
    requireFamilyComment(payload, "cash_shift_comment_invalid");
    return {std::string(contract), payload};
}

FamilyCheckedPayload validateCashOperationRecordPayload(const Json& payload) {
    const FamilyFieldRules rules(kCashFamilyCodes);
    rules.object(payload, {"cash_operation_id", "type", "category", "amount_kopecks", "payment_method"},
                 {"shift_id", "employee_id", "expected_shift_revision", "comment"});
    rules.uuid(payload.at("cash_operation_id"));
    FamilyFieldRules::require(cashContractIsOneOf(payload.at("type"), {"income", "expense"}),
                              "cash_operation_type_invalid");
    FamilyFieldRules::require(cashContractIsOneOf(payload.at("payment_method"), kCashContractMethods),
                              "cash_operation_payment_method_invalid");
    const Json& category = payload.at("category");
    // The is_string test must come first, because get_ref throws on another type. Length is
    // counted in UTF-16 units, and text with outer white space, such as " rent", is refused rather
    // than trimmed.
    const bool categoryValid =
        category.is_string() && utf16Length(category.get_ref<const std::string&>()) >= 1 &&
        utf16Length(category.get_ref<const std::string&>()) <= 60 &&
        trimText(category.get_ref<const std::string&>()) == category.get_ref<const std::string&>();
    FamilyFieldRules::require(categoryValid, "cash_operation_category_invalid");
    rules.integerIn(payload.at("amount_kopecks"), 1, kFamilyMaxKopecks, "cash_operation_amount_invalid");
    // Shift and employee are both optional; absent and null mean the same, and the id format is
    // checked only for a given value.
    const Json& shift = familyMember(payload, "shift_id");
    if (!shift.is_null()) rules.uuid(shift);
    const Json& employee = familyMember(payload, "employee_id");
    if (!employee.is_null()) rules.uuid(employee);
    rules.shiftBinding(payload, "cash_operation_shift_revision_invalid", "cash_operation_shift_revision_invalid");
    requireFamilyComment(payload, "cash_operation_comment_invalid");
    return {"cash_operation.record.v3", payload};
}

// An update must carry both the amount and the payment method, even if only one of them changes. A
// cancel must carry neither, though explicit nulls pass.
FamilyCheckedPayload validateCashOperationCorrectionPayload(const Json& payload) {
    const FamilyFieldRules rules(kCashFamilyCodes);
    rules.object(payload, {"cash_operation_id", "expected_correction_revision", "action", "audit_reason"},
                 {"amount_kopecks", "payment_method"});
    rules.uuid(payload.at("cash_operation_id"));
    rules.integerIn(payload.at("expected_correction_revision"), 1, kFamilyMaxRevision,
                    "cash_operation_correct_revision_invalid");
    const Json& action = payload.at("action");
    FamilyFieldRules::require(cashContractIsOneOf(action, {"update", "cancel"}),
                              "cash_operation_correct_action_invalid");
    // One code covers each conflict between action and values, including an update whose amount is
    // out of range or whose method is unknown.
    static constexpr const char* kMismatch = "cash_operation_correct_action_values_mismatch";
    const Json& amount = familyMember(payload, "amount_kopecks");
    const Json& method = familyMember(payload, "payment_method");
    if (action == "update") {
        FamilyFieldRules::require(!amount.is_null(), kMismatch);
        rules.integerIn(amount, 1, kFamilyMaxKopecks, kMismatch);
        FamilyFieldRules::require(cashContractIsOneOf(method, kCashContractMethods), kMismatch);
    } else {
        FamilyFieldRules::require(amount.is_null() && method.is_null(), kMismatch);
    }
    static constexpr const char* kReason = "cash_operation_correct_reason_invalid";
    const Json& reason = payload.at("audit_reason");
    FamilyFieldRules::require(reason.is_string(), kReason);
    const std::string& text = reason.get_ref<const std::string&>();
    FamilyFieldRules::require(utf16Length(text) >= 3 && utf16Length(text) <= 500, kReason);
    // White space is not normalised for the sender: a reason that collapsing would change, for
    // example one with a run of spaces, is refused, so the text passed on is the text that was
    // checked.
    FamilyFieldRules::require(collapseFamilyWhiteSpace(text) == text, kReason);
    return {"cash_operation.correct.v3", payload};
}

FamilyCheckedPayload validatePayrollAdvancePayload(const Json& payload) {
    const FamilyFieldRules rules(kCashFamilyCodes);
    rules.object(payload, {"recipient_employee_id", "amount_kopecks", "payment_method"}, {"drawer", "comment"});
    rules.uuid(payload.at("recipient_employee_id"));
    rules.integerIn(payload.at("amount_kopecks"), 1, kFamilyMaxKopecks, "payroll_advance_amount_invalid");
    const Json& method = payload.at("payment_method");
    FamilyFieldRules::require(cashContractIsOneOf(method, {"cash", "card", "transfer"}),
                              "payroll_advance_payment_method_invalid");
    const Json& drawer = familyMember(payload, "drawer");
    // Holds when exactly one side is true: cash needs a drawer, card and transfer must come
    // without one. Cash with a null drawer gives true != true and is refused; card with a drawer
    // gives false != false and is refused as well.
    FamilyFieldRules::require(drawer.is_null() != (method == "cash"), "payroll_advance_drawer_funding_mismatch");
    if (!drawer.is_null()) cashContractDrawer(rules, drawer);
    requireFamilyComment(payload, "payroll_advance_comment_invalid");
    return {"payroll_advance.record.v3", payload};
}

// Ties three things together: a real payroll month, the digest of the calculation being paid, and
// splits that add up to the requested amount.
FamilyCheckedPayload validateSalaryPayoutPayload(const Json& payload) {
    const FamilyFieldRules rules(kCashFamilyCodes);
    rules.object(
        payload,
        {"employee_id", "payroll_period", "expected_calculation_hash", "requested_amount_kopecks", "payment_splits"},
        {"shift_id", "expected_shift_revision"});
    rules.uuid(payload.at("employee_id"));
    const Json& period = payload.at("payroll_period");
    // Seven characters are exactly four digits, a dash and two digits, so the reads below stay
    // inside the text and leave nothing unread.
    bool periodValid = period.is_string() && period.get_ref<const std::string&>().size() == 7;
    if (periodValid) {
        const std::string& text = period.get_ref<const std::string&>();
        int year = 0;
        int month = 0;
        std::size_t pos = 0;
        // The && order matters, since each step moves pos for the next one: "2026-07" is read as
        // year 2026, dash, month 7. "2026-13" has the right shape but fails the month range.
        periodValid = readFixedDigits(text, pos, 4, year) && text[pos++] == '-' &&
                      readFixedDigits(text, pos, 2, month) && month >= 1 && month <= 12;
    }
    FamilyFieldRules::require(periodValid, "salary_payout_period_invalid");
    FamilyFieldRules::require(isFamilyDigest(payload.at("expected_calculation_hash")),
                              "salary_payout_calculation_hash_invalid");
    const std::int64_t requested =
        rules.integerIn(payload.at("requested_amount_kopecks"), 1, kFamilyMaxKopecks, "salary_payout_amount_invalid");
    static constexpr const char* kSplits = "salary_payout_splits_invalid";
    const Json& splits = payload.at("payment_splits");
    FamilyFieldRules::require(splits.is_array() && !splits.empty() && splits.size() <= 2, kSplits);
    std::set<std::string> methods;
    // Wider than the amounts, so adding them cannot overflow before the comparison with the
    // requested sum.
    __int128 total = 0;
    for (const Json& split : splits) {
        rules.object(split, {"payment_method", "amount_kopecks"});
        const std::int64_t amount = rules.integer(split.at("amount_kopecks"));
        const Json& method = split.at("payment_method");
        FamilyFieldRules::require(method.is_string(), kSplits);
        FamilyFieldRules::require(method == "cash" || method == "card", kSplits);
        // insert reports false for a method already seen, so two cash splits are refused; a payout
        // has at most one cash and one card part.
        FamilyFieldRules::require(methods.insert(method.get<std::string>()).second, kSplits);
        FamilyFieldRules::require(amount >= 1 && amount <= kFamilyMaxKopecks, kSplits);
        total += amount;
    }
    // A request of 50000 passes with 20000 in cash and 30000 by card; one kopeck more or less in
    // either part is refused.
    FamilyFieldRules::require(total == requested, "salary_payout_split_total_mismatch");
    rules.shiftBinding(payload, "salary_payout_shift_revision_invalid", "salary_payout_shift_revision_invalid");
    return {"salary_payout.record.v3", payload};
}

// Prices are checked twice: each line total against its quantity and unit price, then the sum of
// the lines against the sale total. Nearly all value faults inside a line share one code, which
// does not tell which line failed.
FamilyCheckedPayload validateShopSalePayload(const Json& payload) {
    const FamilyFieldRules rules(kCashFamilyCodes);
    rules.object(payload, {"lines", "total_kopecks", "payment_method"}, {"shift_id", "expected_shift_revision"});
    const Json& lines = payload.at("lines");
    FamilyFieldRules::require(lines.is_array() && !lines.empty() && lines.size() <= 100, "shop_sale_lines_invalid");
    static constexpr const char* kLine = "shop_sale_line_invalid";
    std::set<std::string> products;
    __int128 total = 0;
    for (const Json& line : lines) {
        rules.object(line, {"product_id", "quantity_milli", "unit_price_kopecks", "line_total_kopecks", "category_code",
                            "expected_entity_revision", "expected_stock_revision", "commercial_revision",
                            "commercial_snapshot_id", "commercial_snapshot_hash"});
        const std::int64_t quantity = rules.integer(line.at("quantity_milli"));
        const std::int64_t price = rules.integer(line.at("unit_price_kopecks"));
        const std::int64_t lineTotal = rules.integer(line.at("line_total_kopecks"));
        rules.uuid(line.at("commercial_snapshot_id"));
        // A product may appear on one line only; a repeated id is refused even if its price or
        // quantity differs.
        FamilyFieldRules::require(products.insert(rules.uuid(line.at("product_id"))).second, kLine);
        FamilyFieldRules::require(quantity >= 1 && quantity <= 1000000000, kLine);
        FamilyFieldRules::require(price >= 1 && price <= kFamilyMaxKopecks, kLine);
        FamilyFieldRules::require(lineTotal >= 1 && lineTotal <= kFamilyMaxKopecks, kLine);
        // Runs after the range checks, so familyLineTotal gets only a bounded, positive quantity
        // and price. The sent line total must equal its result exactly.
        FamilyFieldRules::require(familyLineTotal(quantity, price) == lineTotal, kLine);
        FamilyFieldRules::require(
            cashContractIsOneOf(line.at("category_code"), {"shop.part", "shop.accessory", "shop.bicycle_new"}), kLine);
        FamilyFieldRules::require(rules.integer(line.at("expected_entity_revision")) >= 1, kLine);
        // The stock revision may be 0, while the entity and commercial revisions start at 1.
        FamilyFieldRules::require(rules.integer(line.at("expected_stock_revision")) >= 0, kLine);
        FamilyFieldRules::require(rules.integer(line.at("commercial_revision")) >= 1, kLine);
        FamilyFieldRules::require(isFamilyDigest(line.at("commercial_snapshot_hash")), kLine);
        total += lineTotal;
    }
    const std::int64_t saleTotal = rules.integer(payload.at("total_kopecks"));
    // Lines of 1500 and 2500 need a total of 4000. The upper limit applies to the whole sale too,
    // so lines that each pass can still add up to too much.
    FamilyFieldRules::require(saleTotal >= 1 && saleTotal <= kFamilyMaxKopecks && total == saleTotal,
                              "shop_sale_total_mismatch");
    FamilyFieldRules::require(cashContractIsOneOf(payload.at("payment_method"), kCashContractMethods),
                              "shop_sale_payment_method_invalid");
    rules.shiftBinding(payload, "shop_sale_shift_revision_invalid", "shop_sale_shift_revision_invalid");
    return {"shop_sale.create.v3", payload};
}

}  // namespace nurv
