#pragma once
// The cash section's toolbar "cash_primary_actions": expense, income and
// cash-in buttons and the "Ещё" menu with the shift, encashment, salary,
// advance and drawer adjustment entries, enabled by the user's rights and
// the shell's busy flag.

#include "navigation/frame/windows_section_frame.h"

#include <QWidget>

class QMenu;
class QToolButton;

namespace nurv {

inline constexpr const char* kCashPrimaryActionsToolbarId = "cash_primary_actions";

struct CashMenuEntry {
    std::string key;  // "shift", "encash", "salary", "advance", "adjust"
    std::string label;
    bool enabled = false;
};
// The entries of "Ещё" in order ("adjust" only for a super-administrator).
std::vector<CashMenuEntry> cashMenuEntries(const CashPrimaryActions& actions);

class CashPrimaryActionsBar : public QWidget {
public:
    CashPrimaryActionsBar(CashPrimaryActions actions, bool busy, QWidget* parent = nullptr);
    QMenu* moreMenu() const { return menu_; }

private:
    void choose(const std::string& key);

    CashPrimaryActions actions_;
    QMenu* menu_ = nullptr;
};

}  // namespace nurv
