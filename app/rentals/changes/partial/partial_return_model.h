#pragma once
// The partial return dialog without its widgets: the open items of one
// rental, what the employee has ticked, the refund proposed for the returned
// items or typed by hand, when the return may be submitted and what the
// dialog closes with.

#include "cache/records/rental_record.h"
#include "core/text/money.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nurv {

struct PartialReturnDialogInput {
    std::vector<RentalRecord> rows;  // one per item key, in selection order
    bool isPaid = false;
    std::map<std::string, Money> paidByKey;
    std::map<std::string, Money> priceNowByKey;
};

struct PartialReturnDialogState {
    std::set<std::string> selectedKeys;
    std::string refundText = "0";
    bool refundEditedByHand = false;
    std::string refundMethod;
    std::string reasonText;
};

struct PartialReturnResult {
    std::set<std::string> returnedItemKeys;
    std::string reason;
    Money refundAmount;
    std::optional<std::string> refundMethod;
    bool operator==(const PartialReturnResult&) const = default;
};

// The row's item key: its rental item's server id, trimmed.
std::string partialReturnItemKey(const RentalRecord& row);
// The rows with a key, each key once; `priceNow` is the item's price for
// the time ridden until the moment the flow took.
PartialReturnDialogInput preparePartialReturnDialog(const std::vector<RentalRecord>& rows,
                                                    const std::function<Money(const RentalRecord&)>& priceNow);

Money paidForSelected(const PartialReturnDialogInput& input, const PartialReturnDialogState& state);
Money refundDueByTime(const PartialReturnDialogInput& input, const PartialReturnDialogState& state);
// 0 for an unpaid rental; the field read as a decimal ("," as "."), or -1.
Money enteredPartialRefund(const PartialReturnDialogInput& input, const PartialReturnDialogState& state);

bool anyPartialRowReopened(const PartialReturnDialogInput& input);
// Ticks or unticks the row; the proposal follows unless edited by hand.
void togglePartialReturnItem(const PartialReturnDialogInput& input, PartialReturnDialogState& state,
                             const std::string& key);
void typePartialRefund(PartialReturnDialogState& state, const std::string& text);

// The refund field shows its error: below 0, no number, or above the paid
// amount of the ticked rows (compared in kopecks).
bool partialRefundOutOfRange(const PartialReturnDialogInput& input, const PartialReturnDialogState& state);
// A refund of a kopeck or more asks how to refund it.
bool partialRefundNeedsMethod(const PartialReturnDialogInput& input, const PartialReturnDialogState& state);
bool isPartialRefundValid(const PartialReturnDialogInput& input, const PartialReturnDialogState& state);
// What keeps the return button disabled, the first failing check; empty
// when the return can be made.
std::string partialReturnMissingText(const PartialReturnDialogInput& input, const PartialReturnDialogState& state);
bool canSubmitPartialReturn(const PartialReturnDialogInput& input, const PartialReturnDialogState& state);
std::optional<PartialReturnResult> submitPartialReturn(const PartialReturnDialogInput& input,
                                                       const PartialReturnDialogState& state);

// "Вернётся: 1 · продолжит кататься: 2", or the whole-inventory hint.
std::string partialReturnCountLine(const PartialReturnDialogInput& input, const PartialReturnDialogState& state);
std::string partialReturnSubmitLabel(const PartialReturnDialogState& state);
std::string partialReturnRowTitle(const RentalRecord& row);
std::string partialReturnRowSubtitle(const RentalRecord& row, bool ticked);

}  // namespace nurv
