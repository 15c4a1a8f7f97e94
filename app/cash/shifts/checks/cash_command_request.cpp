#include "cash/shifts/checks/cash_command_request.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"

#include <regex>

namespace nurv {

namespace {

bool isVersionedUuid(const std::string& text) {
    static const std::regex pattern("^[0-9a-f]{8}-[0-9a-f]{4}-[1-5][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    return std::regex_match(text, pattern);
}

bool isCashShiftCommandKind(const std::string& kind) {
    return kind == "cash_shift_open" || kind == "cash_shift_close" || kind == "cash_shift_reconciliation" ||
           kind == "cash_drawer_adjustment";
}

}  // namespace

CashCommandRequest newCashCommandRequest(const std::string& operationId, const std::string& kind, Instant occurredAt,
                                         const std::string& shiftId) {
    CashCommandRequest request;
    request.operationId = toLowerText(trimText(operationId));
    request.kind = toLowerText(trimText(kind));
    request.occurredAt = occurredAt.toUtc();
    request.shiftId = toLowerText(trimText(shiftId));
    if (!isVersionedUuid(request.operationId)) throw ArgumentError("operationId: Expected UUID");
    if (!isCashShiftCommandKind(request.kind)) throw ArgumentError("kind: Unsupported cash command");
    const bool shiftRequired = request.kind != "cash_drawer_adjustment";
    if ((shiftRequired || !request.shiftId.empty()) && !isVersionedUuid(request.shiftId)) {
        throw ArgumentError("shiftId: Expected shift UUID");
    }
    return request;
}

CashCommandRequest newShiftCloseRequest(const std::string& shiftId, Instant now) {
    return newCashCommandRequest(generateUuidV4(), "cash_shift_close", now, shiftId);
}

CashCommandRequest newShiftOpenRequest(Instant now) {
    CashCommandRequest request;
    request.operationId = generateUuidV4();
    request.kind = "cash_shift_open";
    request.occurredAt = now.toUtc();
    request.shiftId = generateUuidV4();
    return request;
}

NetworkBudget shortNetworkBudget(Instant now) {
    constexpr std::chrono::seconds kPerRequest{5};
    return NetworkBudget{now + kPerRequest, kPerRequest, 1};
}

}  // namespace nurv
