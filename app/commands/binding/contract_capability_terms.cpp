/*
 * Decides which contract lists and which grant command kinds this client can work with. Both
 * public checks answer with true or false instead of throwing, and both draw on the same two
 * contract families, so a change to a family affects the two at once. The first check looks at
 * what the server accepts; the second looks at what a grant allows, given flags that the caller
 * has already worked out.
 */
#include "commands/binding/contract_capabilities.h"

#include <algorithm>
#include <array>
#include <set>
#include <string_view>

namespace nurv {

namespace {

// Each name here is both required in the server's list and permitted in a grant without any flag.
// Adding one therefore makes acceptedContractsSupported refuse a server that does not list it yet.
constexpr std::array<std::string_view, 7> kCapabilityTermsClientFamily = {
    "client.create.v3",      "client.update.v3",        "club_card.issue.v2",       "consent.record.v2",
    "club_card.activate.v2", "client.blacklist.set.v1", "client.blacklist.clear.v1"};

// These names count only as a complete set: a server that accepts 12 of the 13 is refused, while
// one that accepts none of them is fine.
constexpr std::array<std::string_view, 13> kCapabilityTermsBackOfficeFamily = {"cash_shift.open.v3",
                                                                               "cash_shift.close.v3",
                                                                               "cash_operation.record.v3",
                                                                               "cash_operation.correct.v3",
                                                                               "payroll_advance.record.v3",
                                                                               "salary_payout.record.v3",
                                                                               "shop_sale.create.v3",
                                                                               "repair.create.v3",
                                                                               "repair.update.v3",
                                                                               "repair.issue.v3",
                                                                               "stock.receive.v3",
                                                                               "stock.write_off.v3",
                                                                               "stock.count.v3"};

// N is deduced, so one linear search serves both families despite their different sizes.
template <std::size_t N>
bool capabilityTermsIn(const std::array<std::string_view, N>& family, std::string_view contract) {
    return std::find(family.begin(), family.end(), contract) != family.end();
}

bool capabilityTermsKindPermitted(std::string_view kind, const AllowedKindFlags& flags) {
    if (capabilityTermsIn(kCapabilityTermsClientFamily, kind)) return true;
    // One flag answers for the whole family, in line with the rule that the family is accepted
    // entirely or not at all.
    if (capabilityTermsIn(kCapabilityTermsBackOfficeFamily, kind)) return flags.cashShiftOpenAccepted;
    if (kind == "consent.record.v3") return flags.profileConsentCapability;
    if (kind == "rental.create.v3") return flags.rentalCreateAccepted;
    if (kind == "rental.cash_payout_adjudicate.v3") return flags.cashPayoutAdjudicateAccepted;
    // The bare kind passes with any one of the three modes, while a kind with a suffix needs its
    // own mode. With only closeModePartialPreserve set, "rental.close.v3" and
    // "rental.close.v3:partial_preserve" pass and the other two suffixes fail.
    if (kind == "rental.close.v3") {
        return flags.closeModePartialPreserve || flags.closeModeFinalPreserveNoDeposit ||
               flags.closeModeFinalPreserveCashDepositReturn;
    }
    if (kind == "rental.close.v3:partial_preserve") return flags.closeModePartialPreserve;
    if (kind == "rental.close.v3:final_preserve_no_deposit") return flags.closeModeFinalPreserveNoDeposit;
    if (kind == "rental.close.v3:final_preserve_cash_deposit_return") {
        return flags.closeModeFinalPreserveCashDepositReturn;
    }
    // A kind that no rule names is refused, so a new kind stays blocked until it gets a rule here.
    return false;
}

}  // namespace

bool acceptedContractsSupported(const std::vector<std::string>& acceptedContracts) {
    // The views point into the caller's strings, which outlive this call. They compare by content,
    // so equal names collapse and the size shows a repeat.
    const std::set<std::string_view> accepted(acceptedContracts.begin(), acceptedContracts.end());
    if (accepted.size() != acceptedContracts.size()) return false;
    for (const std::string_view contract : kCapabilityTermsClientFamily) {
        if (!accepted.contains(contract)) return false;
    }
    const auto backOffice =
        std::count_if(kCapabilityTermsBackOfficeFamily.begin(), kCapabilityTermsBackOfficeFamily.end(),
                      [&](std::string_view contract) { return accepted.contains(contract); });
    // Zero or the full count passes; anything between means a partial family.
    if (backOffice != 0 && backOffice != static_cast<long>(kCapabilityTermsBackOfficeFamily.size())) return false;
    // Refuses names outside the known set. "consent.record.v3" is one of them: it may be a grant
    // kind under its own flag, but it is not an accepted contract.
    return std::all_of(accepted.begin(), accepted.end(), [](std::string_view contract) {
        return capabilityTermsIn(kCapabilityTermsClientFamily, contract) ||
               capabilityTermsIn(kCapabilityTermsBackOfficeFamily, contract) || contract == "rental.create.v3" ||
               contract == "rental.close.v3" || contract == "rental.cash_payout_adjudicate.v3";
    });
}

bool allowedKindsCompatible(const std::vector<std::string>& allowedCommandKinds, const AllowedKindFlags& flags) {
    // Needs its own test, because all_of is true for an empty list.
    if (allowedCommandKinds.empty()) return false;
    const std::set<std::string_view> distinct(allowedCommandKinds.begin(), allowedCommandKinds.end());
    if (distinct.size() != allowedCommandKinds.size()) return false;
    return std::all_of(allowedCommandKinds.begin(), allowedCommandKinds.end(),
                       [&](const std::string& kind) { return capabilityTermsKindPermitted(kind, flags); });
}

}  // namespace nurv
