/*
 * Guards that cash commands call before they act: each returns normally or throws a StateError
 * with the text for the user. The drawer checks build on one another, from a complete server
 * basis, through the matching point, to the matching open shift. Text is trimmed, and mostly
 * lower-cased, before it is compared.
 */
#include "cash/shifts/checks/cash_command_checks.h"

#include "cache/lists/cash_drawer_snapshot_store.h"
#include "cash/shifts/checks/cash_money_format.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/text/money_format.h"

#include <cctype>
#include <cmath>
#include <regex>

namespace nurv {

namespace {

constexpr const char* kNegativeCountMessage = "остаток кассы должен быть неотрицательной суммой.";

// Accepts lower-case digits only, so the caller lower-cases the text first.
bool isHyphenatedUuid(const std::string& text) {
    static const std::regex pattern("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");
    return std::regex_match(text, pattern);
}

bool isDrawerHash(const std::string& text) {
    if (text.size() != 64) return false;
    for (char c : text) {
        // The cast is needed because isxdigit is undefined for negative values, which a plain char
        // can hold.
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

}  // namespace

std::string requireServerUuidRu(const std::string& value, const std::string& label) {
    const std::string text = toLowerText(trimText(value));
    if (!isHyphenatedUuid(text)) throw StateError(label + " должен быть серверным UUID.");
    return text;
}

std::string requireServerUuidRu(const Json& value, const std::string& label) {
    // Null becomes empty text, which fails the pattern and is refused like any other malformed id.
    return requireServerUuidRu(value.is_null() ? std::string() : jsonTextForm(value), label);
}

bool hasServerDrawerBasis(const CashDrawerSnapshot& snapshot) {
    // Each optional is tested before it is read, so the order within a pair matters; version 0
    // passes.
    return !trimText(snapshot.point_id).empty() && snapshot.drawer_version && *snapshot.drawer_version >= 0 &&
           snapshot.drawer_hash && isDrawerHash(trimText(*snapshot.drawer_hash)) && snapshot.observed_at;
}

void requireFreshCashDrawerSnapshot(const CashDrawerSnapshot& snapshot, const std::string& pointId) {
    if (!isCashDrawerSnapshotComplete(snapshot) ||
        toLowerText(trimText(snapshot.point_id)) != toLowerText(trimText(pointId))) {
        throw StateError(kNoFreshDrawerSnapshotMessage);
    }
}

void requireServerDrawerBasis(const CashDrawerSnapshot& snapshot, const std::string& pointId) {
    // Unlike the fresh snapshot check, this comparison of point ids respects case.
    if (!hasServerDrawerBasis(snapshot) || trimText(snapshot.point_id) != trimText(pointId)) {
        throw StateError(kNoServerDrawerBasisMessage);
    }
}

void requireOpenShiftInDrawerChain(const CashDrawerSnapshot& snapshot, const std::string& pointId,
                                   const std::string& shiftId) {
    requireServerDrawerBasis(snapshot, pointId);
    // Only the given id is trimmed and lower-cased; the snapshot's id must already have that form
    // to match.
    const bool sameShift = snapshot.open_shift_id && *snapshot.open_shift_id == toLowerText(trimText(shiftId));
    if (!snapshot.initialized || !sameShift || !snapshot.open_shift_revision || *snapshot.open_shift_revision <= 0) {
        throw StateError("Локальная открытая смена не совпадает с кассовой цепочкой.");
    }
}

std::string requireExplicitDecision(const std::string& word) {
    const std::string decision = toLowerText(trimText(word));
    if (decision != "matches" && decision != "discrepancy") {
        throw StateError("Решение по сверке должно быть подтверждено явно.");
    }
    return decision;
}

Money requireNonNegativeCount(Money counted) {
    // Zero passes, so an empty drawer can be counted.
    if (counted.isNegative()) throw StateError(kNegativeCountMessage);
    return counted;
}

void requireDecisionMatchesCount(const std::string& decision, Money counted, Money expected) {
    const bool matches = counted == expected;
    // Both directions are refused: "discrepancy" with 500 counted and 500 expected, and "matches"
    // with 480 against 500. Any other word counts as a discrepancy here, so
    // requireExplicitDecision has to rule it out.
    if (matches != (toLowerText(trimText(decision)) == "matches")) {
        throw StateError("Решение по сверке не совпадает с фактическим остатком.");
    }
}

}  // namespace nurv
