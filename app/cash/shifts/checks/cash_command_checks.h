#pragma once
// The identifier, drawer basis and reconciliation checks that every cash
// shift command runs, each refusing with its Russian state error.

#include "cache/lists/cash_drawer_snapshot.h"
#include "core/base/json.h"
#include "core/text/money.h"

#include <string>

namespace nurv {

inline constexpr const char* kNoServerDrawerBasisMessage =
    "Нет полного серверного основания кассы для безопасной офлайн-цепочки.";

// The value's text (empty when null), trimmed and lower-cased, when it is a
// hyphenated UUID; else the state error label + " должен быть серверным UUID.".
std::string requireServerUuidRu(const Json& value, const std::string& label);
std::string requireServerUuidRu(const std::string& value, const std::string& label);
inline std::string requireServerUuidRu(const char* value, const std::string& label) {
    return requireServerUuidRu(std::string(value), label);
}

// Point id, a version of at least 0, a 64-digit hexadecimal hash and an
// observation time; an optimistic operation id is allowed.
bool hasServerDrawerBasis(const CashDrawerSnapshot& snapshot);
void requireServerDrawerBasis(const CashDrawerSnapshot& snapshot, const std::string& pointId);
// The basis, then an initialised drawer whose open shift is `shiftId` at a
// revision above 0.
void requireOpenShiftInDrawerChain(const CashDrawerSnapshot& snapshot, const std::string& pointId,
                                   const std::string& shiftId);

inline constexpr const char* kNoFreshDrawerSnapshotMessage =
    "Нет полного актуального снимка кассы. Подключитесь к интернету и обновите кассу.";
// A complete (server-stored, not optimistic) snapshot of this point.
void requireFreshCashDrawerSnapshot(const CashDrawerSnapshot& snapshot, const std::string& pointId);

// "matches" or "discrepancy" (trimmed, lower-cased), returned in that form.
std::string requireExplicitDecision(const std::string& word);
// The counted amount, refused when it is below 0.
Money requireNonNegativeCount(Money counted);
// "matches" exactly when counted and expected are the same money.
void requireDecisionMatchesCount(const std::string& decision, Money counted, Money expected);

}  // namespace nurv
