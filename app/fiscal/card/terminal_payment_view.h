#pragma once
// What the terminal payment dialog shows for one state: title, indicator,
// headline, explanation and buttons. The first matching row of the dialog's
// table wins; the dialog never reads "paid" without a paid state.

#include "fiscal/card/terminal_payment.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

enum class TerminalButtonAction { cancelTerminalOperation, abandon, confirmOutside, takeByHand, again };

struct TerminalPaymentButton {
    std::string key;
    std::string label;
    TerminalButtonAction action = TerminalButtonAction::abandon;
    bool filled = false;
    bool enabled = true;
};

enum class TerminalIndicator { spinner, card, crossedCard };

struct TerminalPaymentView {
    std::string title;
    int row = 0;  // 1..14
    std::string headline;
    std::optional<std::string> details;  // trimmed, none when empty
    TerminalIndicator indicator = TerminalIndicator::spinner;
    std::vector<TerminalPaymentButton> buttons;
};

// True from the 21st consecutive "Pending" answer at 500 ms (10 s).
bool terminalNotTaken(const TerminalPaymentDialog& config, const TerminalPaymentDialogState& state);

TerminalPaymentView buildTerminalPaymentDialog(const TerminalPaymentDialog& config,
                                               const TerminalPaymentDialogState& state);

}  // namespace nurv
