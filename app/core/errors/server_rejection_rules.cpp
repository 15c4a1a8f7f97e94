#include "core/errors/server_rejection_rules.h"

namespace nurv {

bool RejectionTerm::matches(std::string_view haystack) const {
    if (haystack.find(text) == std::string_view::npos) return false;
    return alsoText.empty() || haystack.find(alsoText) != std::string_view::npos;
}

bool RejectionRule::matches(std::string_view haystack) const {
    for (const RejectionTerm& term : terms) {
        if (term.matches(haystack)) return true;
    }
    return false;
}

const std::vector<RejectionRule>& serverRejectionRules() {
    static const std::vector<RejectionRule> rules = [] {
        std::vector<RejectionRule> all = operationRejectionRules();
        for (auto part : {repairAndBookingRejectionRules(), rentalPayoutAndStockRejectionRules()}) {
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    }();
    return rules;
}

const RejectionRule* findRejectionRule(std::string_view haystack) {
    for (const RejectionRule& rule : serverRejectionRules()) {
        if (rule.matches(haystack)) return &rule;
    }
    return nullptr;
}

}  // namespace nurv
