/*
 * Accepts or refuses the JSON form as a whole, so a wrong shape gives the same error whichever
 * part is wrong.
 */
#include "commands/binding/cash_payout_checkpoint_reader.h"

#include "core/json/contract_readers.h"

#include <cstdint>

namespace nurv {

CashPayoutCheckpoint readCashPayoutCheckpoint(const Json& value) {
    const Json* format = findMember(value, "format");
    const Json* count = findMember(value, "count");
    const Json* sha256 = findMember(value, "sha256");
    // Order matters: the pointers are tested before they are dereferenced. The integer test also
    // admits unsigned values, so 9223372036854775808 is stopped here instead of turning negative
    // in the signed read below.
    const bool valid = value.is_object() && value.size() == 3 && format && count && sha256 && format->is_string() &&
                       format->get_ref<const std::string&>() == kCashPayoutCheckpointFormat &&
                       count->is_number_integer() &&
                       !(count->is_number_unsigned() && count->get<std::uint64_t>() > INT64_MAX) && sha256->is_string();
    if (!valid) throwContractFormatError(kCashPayoutCheckpointInvalid);
    return CashPayoutCheckpoint(count->get<std::int64_t>(), sha256->get<std::string>());
}

bool operator==(const CashPayoutCheckpoint& a, const CashPayoutCheckpoint& b) {
    return cashPayoutCheckpointEquals(a, b);
}

}  // namespace nurv
