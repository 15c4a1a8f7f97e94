#pragma once
// The cash, payroll, shop sale, repair and stock contracts of the frozen
// contract set: each validator checks a normalised payload and returns it
// with its contract name; each envelope rule ties the envelope's
// dependencies and expected revision to it. Failures are format errors
// whose message is a snake_case code.

#include "commands/fields/contract_field_rules.h"
#include "core/base/json.h"

#include <string>
#include <string_view>

namespace nurv {

struct FamilyCheckedPayload {
    std::string contract;
    Json payload;
};

// True for the thirteen contracts of this family.
bool isFamilyContract(std::string_view contract);

FamilyCheckedPayload validateCashShiftPayload(const Json& payload, std::string_view contract);
FamilyCheckedPayload validateCashOperationRecordPayload(const Json& payload);
FamilyCheckedPayload validateCashOperationCorrectionPayload(const Json& payload);
FamilyCheckedPayload validatePayrollAdvancePayload(const Json& payload);
FamilyCheckedPayload validateSalaryPayoutPayload(const Json& payload);
FamilyCheckedPayload validateShopSalePayload(const Json& payload);
FamilyCheckedPayload validateRepairPayload(const Json& payload, std::string_view contract);
FamilyCheckedPayload validateRepairIssuePayload(const Json& payload);
FamilyCheckedPayload validateStockPayload(const Json& payload, std::string_view contract);

// The validator of the contract, then its envelope rule.
void checkFamilyContract(std::string_view contract, const Json& payload, const ContractEnvelopeFacts& envelope);

}  // namespace nurv
