/*
 * Turns the cash operations handed over by the shell into a toolbar of direct buttons plus one
 * menu for the rest. A pure function derives the menu entries from the bound operations and the
 * user's rights; the constructor converts them to menu items, and a chosen key comes back to the
 * bar, which maps it to the operation again. Keys are therefore the contract between the two
 * halves: a new entry needs its key in both places.
 */
#include "navigation/frame/cash_primary_actions_bar.h"

#include "ui/kit/section_toolbar.h"
#include "ui/toolbar/toolbar_action_item.h"
#include "ui/toolbar/toolbar_item_kind.h"
#include "ui/window/top_bar_menus.h"

#include <QHBoxLayout>

namespace nurv {

// An entry whose operation is not bound is not offered; one the user has no
// right to is listed disabled.
std::vector<CashMenuEntry> cashMenuEntries(const CashPrimaryActions& actions) {
    std::vector<CashMenuEntry> entries;
    // Tests the operation first: an unbound one adds nothing, whatever the right says. The enabled
    // flag only decides how an entry that is offered appears.
    const auto offer = [&entries](const char* key, const char* label, bool enabled, const std::function<void()>& run) {
        if (run) entries.push_back({key, label, enabled});
    };
    // The shift state picks the label and the operation together. With an open shift and no
    // closeShift bound there is no shift entry, even if openShift is bound.
    offer("shift", actions.shiftOpen ? "Закрыть смену" : "Открыть смену", true,
          actions.shiftOpen ? actions.closeShift : actions.openShift);
    offer("encash", "Инкассация", actions.canCreateCash, actions.encash);
    offer("salary", "Зарплата", actions.canManagePayroll, actions.salaryPayout);
    offer("advance", "Взять аванс", actions.canPaySalaryFromCash, actions.payrollAdvance);
    if (actions.superAdminLogin) offer("adjust", "Корректировать наличность", true, actions.adjustDrawer);
    return entries;
}

// The parameter is moved into the member first, so the body must read actions_; the parameter no
// longer holds the operations.
CashPrimaryActionsBar::CashPrimaryActionsBar(CashPrimaryActions actions, bool busy, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
    const bool canCreate = !busy && actions_.canCreateCash;
    const auto button = [canCreate](const char* key, const char* label, const std::function<void()>& run) {
        ToolbarActionItemOptions options;
        options.label = QString::fromUtf8(label);
        // While busy, or without the right to create cash records, the button is still listed but
        // gets no press handler.
        if (canCreate && run) options.onPressed = run;
        auto* item = new ToolbarActionItem(std::move(options));
        item->setObjectName(QString::fromLatin1(key));
        return item;
    };
    // A button whose operation is not bound is not offered.
    std::vector<QWidget*> items;
    if (actions_.addExpense) items.push_back(button("cash_add_expense", "Добавить расход", actions_.addExpense));
    if (actions_.addIncome) items.push_back(button("cash_add_income", "Добавить доход", actions_.addIncome));
    if (actions_.depositCash) items.push_back(button("cash_deposit", "Внести наличные", actions_.depositCash));
    std::vector<SelectMenuItem> options;
    for (const CashMenuEntry& entry : cashMenuEntries(actions_))
        options.push_back({QString::fromStdString(entry.key), QString::fromStdString(entry.label), entry.enabled});
    // With no entries the menu button is not created and more_ stays null, so users of
    // moreButton() must check it.
    if (!options.empty()) {
        // The menu reports only the key. The operation is looked up in actions_ at the moment of
        // the choice, through the captured bar.
        more_ = new MoreMenuButton(std::move(options), busy, [this](const QString& key) { choose(key.toStdString()); });
        more_->setObjectName(QStringLiteral("cash_more_actions"));
        more_->setEnabled(!busy);
        setToolbarItemKind(more_, ToolbarItemKind::button, QStringLiteral("Ещё"));
        items.push_back(more_);
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new SectionToolbar(items, QString::fromLatin1(kCashPrimaryActionsToolbarId)));
}

// Repeats the mapping of cashMenuEntries from key to operation, including the open or close choice
// for "shift". An unknown key or an unbound operation leaves run empty, and nothing happens.
void CashPrimaryActionsBar::choose(const std::string& key) {
    std::function<void()> run;
    if (key == "shift")
        run = actions_.shiftOpen ? actions_.closeShift : actions_.openShift;
    else if (key == "encash")
        run = actions_.encash;
    else if (key == "salary")
        run = actions_.salaryPayout;
    else if (key == "advance")
        run = actions_.payrollAdvance;
    else if (key == "adjust")
        run = actions_.adjustDrawer;
    if (run) run();
}

}  // namespace nurv
