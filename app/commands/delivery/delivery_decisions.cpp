/*
 * Three decisions that share no state and touch neither database nor network: cleaning an error
 * code, recognising one exact shape of rental close, and judging whether a failed dependency holds
 * a command back. The close check turns false at the first condition that fails. The dependency
 * check walks the drain's map recursively and blocks only when a complete walk never meets the
 * command.
 */
#include "commands/delivery/delivery_decisions.h"

#include "core/base/text.h"

#include <algorithm>

namespace nurv {

namespace {

// Object keys are unique, so an equal count plus the presence of each listed key leaves no room
// for an extra one. The list itself must not repeat a key.
bool deliveryDecisionHasExactKeys(const Json& object, std::initializer_list<const char*> keys) {
    if (!object.is_object() || object.size() != keys.size()) return false;
    return std::all_of(keys.begin(), keys.end(), [&](const char* key) { return findMember(object, key) != nullptr; });
}

}  // namespace

std::string sanitizeDeliveryErrorCode(std::string_view code) {
    const std::string lowered = toLowerText(trimText(code));
    std::string text;
    for (std::size_t pos = 0; pos < lowered.size();) {
        const Utf8CodePoint point = decodeUtf8At(lowered, pos);
        const char32_t c = point.codePoint;
        const bool kept = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        // One code point gives one byte, so " HTTP 500 " becomes "http_500" and a two-byte letter
        // becomes a single "_". The result is pure ASCII, which lets the cut at 120 below never
        // split a character.
        text.push_back(kept ? static_cast<char>(c) : '_');
        pos += point.length;
    }
    if (text.empty()) return "delivery_failed";
    return text.substr(0, 120);
}

bool isFinalPreserveCashDepositReturn(const Json& payload) {
    if (!payload.is_object()) return false;
    const Json* scope = findMember(payload, "scope");
    const Json* basis = findMember(payload, "settlement_basis");
    if (!scope || *scope != "final" || !basis || *basis != "preserve" || findMember(payload, "refund")) return false;
    const Json* deposit = findMember(payload, "deposit_resolution");
    if (!deposit || !deliveryDecisionHasExactKeys(*deposit, {"action", "method", "expected_held_amount_kopecks"}))
        return false;
    const Json& held = deposit->at("expected_held_amount_kopecks");
    if (deposit->at("action") != "return" || deposit->at("method") != "cash" || !held.is_number_integer() ||
        held.get<std::int64_t>() < 1 || held.get<std::int64_t>() > 999999999999)
        return false;
    const Json* prices = findMember(payload, "price_assertions");
    if (!prices ||
        !deliveryDecisionHasExactKeys(*prices, {"previous_total_kopecks", "previous_paid_kopecks",
                                                "calculated_final_total_kopecks", "settlement_delta_kopecks"}))
        return false;
    const Json& total = prices->at("previous_total_kopecks");
    // Nothing may be left to settle: 150000 total, 150000 paid, 150000 final and delta 0 pass,
    // while 140000 paid fails.
    if (!total.is_number_integer() || prices->at("previous_paid_kopecks") != total ||
        prices->at("calculated_final_total_kopecks") != total || prices->at("settlement_delta_kopecks") != 0)
        return false;
    const Json* collection = findMember(payload, "collection");
    if (!collection || !deliveryDecisionHasExactKeys(*collection, {"payments"})) return false;
    const Json& payments = collection->at("payments");
    return payments.is_array() && payments.empty();
}

DependencySearchResult searchDependencyChain(const std::string& start, const std::string& target,
                                             const DrainDependencyMap& dependencies, std::vector<std::string> path) {
    if (start == target) return DependencySearchResult::found;
    const auto entry = dependencies.find(start);
    if (entry == dependencies.end()) return DependencySearchResult::incomplete;
    // The path is passed by value, so it holds only the ancestors of this node. Two branches that
    // meet in the same dependency are therefore not taken for a cycle.
    if (std::find(path.begin(), path.end(), start) != path.end()) return DependencySearchResult::incomplete;
    path.push_back(start);
    bool incomplete = false;
    for (const std::string& next : entry->second) {
        const DependencySearchResult result = searchDependencyChain(next, target, dependencies, path);
        if (result == DependencySearchResult::found) return result;
        // The loop goes on after an incomplete branch, because a later sibling may still reach the
        // target.
        incomplete = incomplete || result == DependencySearchResult::incomplete;
    }
    return incomplete ? DependencySearchResult::incomplete : DependencySearchResult::absent;
}

bool isDependencyBlocking(const std::string& dependency, const std::string& commandId,
                          const DrainDependencyMap& dependencies, const std::set<std::string>& failedEarlier) {
    // Only a proven absence blocks. If failed A depends on X and X is not in the map, the walk is
    // incomplete and the command is not held back.
    return failedEarlier.count(dependency) != 0 &&
           searchDependencyChain(dependency, commandId, dependencies) == DependencySearchResult::absent;
}

}  // namespace nurv
