#pragma once
// Delivery views of the presentation tests: a stored command with or
// without a receipt, made by name so each table row reads as its case.

#include "commands/presentation/command_delivery_view.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv::testing {

inline V3CommandDeliveryView storedCommandView(CommandDeliveryStatus status,
                                               std::optional<std::string> lastErrorCode = std::nullopt) {
    V3CommandDeliveryView view;
    view.operationId = "6a1f0c2e-3b4d-4e5f-8a6b-7c8d9e0f1a2b";
    view.contract = "client.update.v3";
    view.localSequence = 1;
    view.status = status;
    view.lastErrorCode = std::move(lastErrorCode);
    return view;
}

// The command with its latest receipt.
inline V3CommandDeliveryView receiptCommandView(CommandDeliveryStatus status, std::string receiptStatus,
                                                std::optional<bool> retryable = std::nullopt,
                                                std::optional<std::string> reason = std::nullopt,
                                                bool feedReconciled = false, std::int64_t sequence = 1) {
    V3CommandDeliveryView view = storedCommandView(status);
    view.receiptSequence = sequence;
    view.receiptStatus = std::move(receiptStatus);
    view.receiptRetryable = retryable;
    view.receiptReasonCode = std::move(reason);
    view.latestServerChangeCursor = 40;
    view.feedReconciled = feedReconciled;
    return view;
}

}  // namespace nurv::testing
