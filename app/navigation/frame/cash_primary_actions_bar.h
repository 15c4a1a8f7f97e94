#pragma once
// The cash section's toolbar "cash_primary_actions": expense, income and
// cash-in buttons and the "Ещё" menu button with the shift, encashment, salary,
// advance and drawer adjustment entries, enabled by the user's rights and
// the shell's busy flag. Only actions whose operation is bound are offered.

#include "navigation/frame/windows_section_frame.h"

#include <QWidget>

namespace nurv {

class MoreMenuButton;

inline constexpr const char* kCashPrimaryActionsToolbarId = "cash_primary_actions";

struct CashMenuEntry {
    std::string key;  // "shift", "encash", "salary", "advance", "adjust"
    std::string label;
    bool enabled = false;
};
// The entries of "Ещё" in order ("adjust" only for a super-administrator),
// each only when its operation is bound.
std::vector<CashMenuEntry> cashMenuEntries(const CashPrimaryActions& actions);

class CashPrimaryActionsBar : public QWidget {
    Q_OBJECT  // found by its type (findChild)
        public : CashPrimaryActionsBar(CashPrimaryActions actions, bool busy, QWidget* parent = nullptr);
    // "Ещё": the kit's menu button (120 px, three dots) over the select menu;
    // none when no entry is offered.
    MoreMenuButton* moreButton() const { return more_; }
    // Runs the entry of "Ещё" with the key.
    void choose(const std::string& key);

private:
    CashPrimaryActions actions_;
    MoreMenuButton* more_ = nullptr;
};

}  // namespace nurv
