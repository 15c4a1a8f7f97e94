#pragma once
// The ordered rule table behind the Russian messages for the server's
// refusals: the first rule whose match terms occur in a failure's text
// decides the message (a fixed text or one of the payload builders).

#include <string_view>
#include <vector>

namespace nurv {

enum class RejectionOutcome {
    fixedMessage,
    depositCashShortage,
    cashRefundShortage,
    payrollOverpaid,
    bikeConflict,
    clientBalanceShortage,
    partStockShortage,
};

// One lower-case text, or a pair of texts that must both occur (`alsoText`
// is empty for a single text).
struct RejectionTerm {
    std::string_view text;
    std::string_view alsoText = {};

    bool matches(std::string_view haystack) const;
};

struct RejectionRule {
    int number = 0;
    std::vector<RejectionTerm> terms;
    RejectionOutcome outcome = RejectionOutcome::fixedMessage;
    // The fixed message; the label for cashRefundShortage; empty otherwise.
    std::string_view text;

    bool matches(std::string_view haystack) const;
};

// All rules in their order, numbered 1 to 234.
const std::vector<RejectionRule>& serverRejectionRules();

// The three stretches of the table: command pipeline, offline actors,
// confirmations, client identity, deletions, transfers, deposits, receipts,
// advances and the drawer (1-66); repairs and bookings (67-138); rentals,
// salary payouts and stock transfers (139-234).
std::vector<RejectionRule> operationRejectionRules();
std::vector<RejectionRule> repairAndBookingRejectionRules();
std::vector<RejectionRule> rentalPayoutAndStockRejectionRules();

// The first rule that matches the lower-cased haystack, or nullptr.
const RejectionRule* findRejectionRule(std::string_view haystack);

}  // namespace nurv
