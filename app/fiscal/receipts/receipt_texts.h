#pragma once
// What the cashier is told about a fiscal receipt: the outcome of one
// follow, the terminal-late notice and the reprint question.

#include "fiscal/api/kassa_operation.h"

#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

bool isKassaReceiptSettled(const KassaOperation& operation);
bool isReceiptTerminalTimeout(const KassaOperation& operation);

std::string receiptStatusText(const KassaOperation& operation);
// Without an operation "Чек не пробит: " + the failure; none when the
// cashier was told to free the terminal and the receipt then timed out.
std::optional<std::string> receiptStatusMessage(const std::optional<KassaOperation>& operation,
                                                const std::exception_ptr& failure, bool toldWaiting);
std::string receiptTerminalLateText(bool afterCardRefund);

// "1 чек", "2 чека", "5 чеков", "11 чеков", "21 чек".
std::string receiptCountText(std::int64_t count);

// The reprint question for the missing receipts.
std::string receiptReprintText(const std::vector<KassaOperation>& missing, bool mayDismiss);

}  // namespace nurv
