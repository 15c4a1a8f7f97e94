/*
 * Builds the dialog's state from its input, subscribes it to the shared values and refreshes its
 * copy on each notification until it is destroyed.
 */
#include "cash/shifts/deposits/deposit_payout_selection.h"

namespace nurv {

// The notifier may be gone first, hence the lock; id 0 means no listener was registered.
DepositPayoutSelection::~DepositPayoutSelection() {
    if (const auto source = source_.lock(); source && listenerId_ != 0) source->removeListener(listenerId_);
}

std::shared_ptr<DepositPayoutSelection> initDepositPayoutSelection(const DepositPayoutDialogInput& input) {
    auto selection = std::make_shared<DepositPayoutSelection>();
    for (const DepositReturnCandidate& row : input.rows)
        if (!input.filterId || row.rentalId == *input.filterId) selection->offered.push_back(row);
    if (!selection->offered.empty()) selection->preselectedId = selection->offered.front().rentalId;
    if (input.values) {
        selection->values = input.values->value();
        selection->source_ = input.values;
        // A weak pointer keeps the listener from holding the selection alive, so its destructor
        // can run and unsubscribe.
        const std::weak_ptr<DepositPayoutSelection> weak = selection;
        selection->listenerId_ = input.values->addListener([weak](const DepositPayoutValues&) {
            if (const auto alive = weak.lock()) refreshDepositPayoutValues(*alive);
        });
    }
    return selection;
}

void refreshDepositPayoutValues(DepositPayoutSelection& selection) {
    // Cleared first, so the copy ends up empty when the notifier no longer exists.
    selection.values.clear();
    if (const auto source = selection.source_.lock()) selection.values = source->value();
    if (selection.onValuesChanged) selection.onValuesChanged();
}

}  // namespace nurv
