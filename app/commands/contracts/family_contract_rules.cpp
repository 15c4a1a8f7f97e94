/*
 * Routes a payload of the cash, payroll, shop sale, repair or stock contracts to its validator,
 * then ties the command envelope to the result. One static table answers both which contracts
 * belong here and which envelope rule applies to them. checkFamilyContract finds the row, runs the
 * validator, and only then compares expected revision and dependencies, so a payload error is
 * reported ahead of an envelope error. The table and the routing chain must be kept in step: a
 * contract added to the table alone ends up in the stock validator.
 */
#include "commands/contracts/family_contracts.h"
#include "commands/fields/family_field_rules.h"

#include <algorithm>

namespace nurv {

namespace {

// The string views do not own their text; they point at the string literals of the table, which
// live as long as the program.
struct FamilyEnvelopeRule {
    std::string_view contract;
    // The payload key the envelope's revision must equal, or "" when the
    // revision must be null.
    std::string_view revisionKey;
    const char* revisionCode;
    const char* dependenciesCode;
    // The dependency rule is checked before the revision rule.
    bool dependenciesFirst;
};

// Built on the first call and constant afterwards, so pointers to its rows stay valid after a
// lookup.
const std::vector<FamilyEnvelopeRule>& familyEnvelopeRules() {
    static const std::vector<FamilyEnvelopeRule> kRules = {
        {"cash_shift.open.v3", "", "cash_shift_open_expected_revision_must_be_null",
         "cash_shift_dependencies_must_be_empty", true},
        {"cash_shift.close.v3", "expected_shift_revision", "cash_shift_close_expected_revision_mismatch",
         "cash_shift_dependencies_must_be_empty", true},
        {"cash_operation.record.v3", "", "cash_operation_record_expected_revision_must_be_null",
         "cash_operation_dependencies_must_be_empty", false},
        {"cash_operation.correct.v3", "expected_correction_revision",
         "cash_operation_correct_expected_revision_mismatch", "cash_operation_correct_dependencies_must_be_empty",
         false},
        {"payroll_advance.record.v3", "", "payroll_advance_record_expected_revision_must_be_null",
         "payroll_advance_dependencies_must_be_empty", false},
        {"salary_payout.record.v3", "", "salary_payout_record_expected_revision_must_be_null",
         "salary_payout_dependencies_must_be_empty", false},
        {"shop_sale.create.v3", "", "shop_sale_create_expected_revision_must_be_null",
         "shop_sale_dependencies_must_be_empty", false},
        {"repair.create.v3", "", "repair_create_expected_revision_must_be_null", "repair_dependencies_must_be_empty",
         false},
        {"repair.update.v3", "expected_revision", "repair_expected_revision_mismatch",
         "repair_dependencies_must_be_empty", false},
        {"repair.issue.v3", "expected_revision", "repair_expected_revision_mismatch",
         "repair_dependencies_must_be_empty", false},
        {"stock.receive.v3", "", "stock_expected_revision_must_be_null", "stock_dependencies_must_be_empty", false},
        {"stock.write_off.v3", "", "stock_expected_revision_must_be_null", "stock_dependencies_must_be_empty", false},
        {"stock.count.v3", "", "stock_expected_revision_must_be_null", "stock_dependencies_must_be_empty", false},
    };
    return kRules;
}

// The whole name has to match, version suffix included; an unknown contract gives nullptr, which
// callers must test.
const FamilyEnvelopeRule* familyEnvelopeRule(std::string_view contract) {
    const std::vector<FamilyEnvelopeRule>& rules = familyEnvelopeRules();
    const auto found = std::find_if(rules.begin(), rules.end(),
                                    [&](const FamilyEnvelopeRule& rule) { return rule.contract == contract; });
    return found == rules.end() ? nullptr : &*found;
}

// Expects a contract already found in the table, because the last line takes whatever the tests
// above it did not claim.
FamilyCheckedPayload familyValidate(std::string_view contract, const Json& payload) {
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // The contract is passed on because open and close share one validator.
    if (contract.rfind("cash_shift.", 0) == 0) return validateCashShiftPayload(payload, contract);
    if (contract == "cash_operation.record.v3") return validateCashOperationRecordPayload(payload);
    if (contract == "cash_operation.correct.v3") return validateCashOperationCorrectionPayload(payload);
    if (contract == "payroll_advance.record.v3") return validatePayrollAdvancePayload(payload);
    if (contract == "salary_payout.record.v3") return validateSalaryPayoutPayload(payload);
    if (contract == "shop_sale.create.v3") return validateShopSalePayload(payload);
    if (contract.rfind("repair.", 0) == 0) return validateRepairPayload(payload, contract);
    return validateStockPayload(payload, contract);
}

}  // namespace

bool isFamilyContract(std::string_view contract) { return familyEnvelopeRule(contract) != nullptr; }

void checkFamilyContract(std::string_view contract, const Json& payload, const ContractEnvelopeFacts& envelope) {
    const FamilyEnvelopeRule* rule = familyEnvelopeRule(contract);
    // Must stay ahead of the first use of `rule`. Any contract outside the table gets this code,
    // whatever its prefix.
    FamilyFieldRules::require(rule != nullptr, "cash_shift_contract_unsupported");
    const FamilyCheckedPayload checked = familyValidate(contract, payload);
    // The payload's revision, or null when the contract compares none.
    const Json expected = rule->revisionKey.empty() ? Json() : familyMember(checked.payload, rule->revisionKey);
    // An absent envelope revision becomes JSON null, so one comparison serves both kinds of row.
    // With no revision key, null equals null and a revision of 4 fails; with a payload revision of
    // 4, only an envelope revision of 4 passes.
    const Json actual = envelope.expectedRevision ? Json(*envelope.expectedRevision) : Json();
    const bool revisionMatches = actual == expected;
    // The order matters only when both checks fail, since the first one decides the code the
    // caller sees: the dependency code for cash shifts, the revision code for the rest.
    if (rule->dependenciesFirst) {
        FamilyFieldRules::require(envelope.dependencies.empty(), rule->dependenciesCode);
        FamilyFieldRules::require(revisionMatches, rule->revisionCode);
    } else {
        FamilyFieldRules::require(revisionMatches, rule->revisionCode);
        FamilyFieldRules::require(envelope.dependencies.empty(), rule->dependenciesCode);
    }
}

}  // namespace nurv
