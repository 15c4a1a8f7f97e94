#include "navigation/frame/cash_primary_actions_bar.h"

#include "ui/kit/section_toolbar.h"
#include "ui/toolbar/toolbar_action_item.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

namespace nurv {

std::vector<CashMenuEntry> cashMenuEntries(const CashPrimaryActions& actions) {
    std::vector<CashMenuEntry> entries = {
        {"shift", actions.shiftOpen ? "Закрыть смену" : "Открыть смену", true},
        {"encash", "Инкассация", actions.canCreateCash},
        {"salary", "Зарплата", actions.canManagePayroll},
        {"advance", "Взять аванс", actions.canPaySalaryFromCash},
    };
    if (actions.superAdminLogin) entries.push_back({"adjust", "Корректировать наличность", true});
    return entries;
}

CashPrimaryActionsBar::CashPrimaryActionsBar(CashPrimaryActions actions, bool busy, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
    const bool canCreate = !busy && actions_.canCreateCash;
    const auto button = [canCreate](const char* key, const char* label, const std::function<void()>& run) {
        ToolbarActionItemOptions options;
        options.label = QString::fromUtf8(label);
        if (canCreate && run) options.onPressed = run;
        auto* item = new ToolbarActionItem(std::move(options));
        item->setObjectName(QString::fromLatin1(key));
        return item;
    };
    std::vector<QWidget*> items = {
        button("cash_add_expense", "Добавить расход", actions_.addExpense),
        button("cash_add_income", "Добавить доход", actions_.addIncome),
        button("cash_deposit", "Внести наличные", actions_.depositCash),
    };
    auto* more = new QToolButton;
    more->setObjectName(QStringLiteral("cash_more_actions"));
    more->setText(QStringLiteral("⋯  Ещё"));
    more->setToolButtonStyle(Qt::ToolButtonTextOnly);
    more->setPopupMode(QToolButton::InstantPopup);
    more->setFixedWidth(120);
    more->setEnabled(!busy);
    menu_ = new QMenu(more);
    for (const CashMenuEntry& entry : cashMenuEntries(actions_)) {
        QAction* action = menu_->addAction(QString::fromStdString(entry.label));
        action->setObjectName(entry.key == "shift" ? QStringLiteral("cash-manual-shift")
                                                   : QString::fromStdString("cash-menu-" + entry.key));
        action->setEnabled(entry.enabled);
        const std::string key = entry.key;
        connect(action, &QAction::triggered, this, [this, key] { choose(key); });
    }
    more->setMenu(menu_);
    items.push_back(more);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new SectionToolbar(items, QString::fromLatin1(kCashPrimaryActionsToolbarId)));
}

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
