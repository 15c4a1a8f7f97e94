#pragma once
// The start of the deposit payout dialog: which of its input's rows it
// offers, which one it preselects, and its own copy of the values shared
// per row, kept current while the dialog listens to them.

#include "cash/shifts/deposits/deposit_return_candidates.h"
#include "core/base/value_notifier.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// Values per row, keyed by the row's rental id.
using DepositPayoutValues = std::map<std::string, std::string>;

struct DepositPayoutDialogInput {
    std::vector<DepositReturnCandidate> rows;
    // Only the row of this rental is offered; every row without one.
    std::optional<std::string> filterId;
    // Shared with whoever opened the dialog; none when nothing is shared.
    std::shared_ptr<ValueNotifier<DepositPayoutValues>> values;
};

// What the dialog shows. It stops listening to the shared values when it
// is destroyed.
class DepositPayoutSelection {
public:
    DepositPayoutSelection() = default;
    DepositPayoutSelection(const DepositPayoutSelection&) = delete;
    DepositPayoutSelection& operator=(const DepositPayoutSelection&) = delete;
    ~DepositPayoutSelection();

    std::vector<DepositReturnCandidate> offered;
    // The first offered row's rental id; none when nothing is offered.
    std::optional<std::string> preselectedId;
    // The dialog's own copy of the shared values.
    DepositPayoutValues values;
    // Told after the copy was taken again.
    std::function<void()> onValuesChanged;

private:
    friend std::shared_ptr<DepositPayoutSelection> initDepositPayoutSelection(const DepositPayoutDialogInput& input);
    friend void refreshDepositPayoutValues(DepositPayoutSelection& selection);
    std::weak_ptr<ValueNotifier<DepositPayoutValues>> source_;
    int listenerId_ = 0;
};

std::shared_ptr<DepositPayoutSelection> initDepositPayoutSelection(const DepositPayoutDialogInput& input);
// Empties the dialog's copy and copies the shared values again.
void refreshDepositPayoutValues(DepositPayoutSelection& selection);

}  // namespace nurv
