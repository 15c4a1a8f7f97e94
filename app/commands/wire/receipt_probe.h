#pragma once
// The receipt probe wire: the request that asks whether the server holds a
// receipt for an operation and request hash, built and checked before
// anything is sent, and the strict decoding of its answer.

#include "commands/wire/command_receipt.h"
#include "core/base/json.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace nurv {

inline constexpr const char* kReceiptProbePath = "api/v3/receipts/probe";

struct ReceiptProbeAnswer {
    bool found = false;
    std::optional<bool> identityMatch;
    bool retryAllowed = false;
    std::optional<CommandReceipt> receipt;
    std::int64_t schemaVersion = 1;
};

struct ReceiptProbeModes {
    bool wire2 = false;
    bool cashAdjudication = false;
    bool partialPreserve = false;
    bool finalPreserveNoDeposit = false;
    bool finalPreserveCashDepositReturn = false;
};

struct ReceiptProbeRequest {
    std::map<std::string, std::string> query;
    std::map<std::string, std::string> headers;
    Json body;
};

// Trimmed and lower-cased, 64 hex digits; else ArgumentError naming the
// argument and its value with "invalid SHA-256".
std::string requireSha256Argument(std::string_view value, std::string_view name);

ReceiptProbeRequest buildReceiptProbeRequest(const ReceiptProbeModes& modes, const std::string& deviceId,
                                             const std::string& deviceKey, const std::string& operationId,
                                             const std::string& requestHash);

ReceiptProbeAnswer decodeReceiptProbeAnswer(const Json& answer, bool wire2);

}  // namespace nurv
