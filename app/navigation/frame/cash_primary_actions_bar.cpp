#include "navigation/frame/cash_primary_actions_bar.h"

#include "ui/kit/section_toolbar.h"
#include "ui/toolbar/toolbar_action_item.h"
#include "ui/toolbar/toolbar_item_kind.h"
#include "ui/window/top_bar_menus.h"

#include <QHBoxLayout>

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
    std::vector<SelectMenuItem> options;
    for (const CashMenuEntry& entry : cashMenuEntries(actions_))
        options.push_back({QString::fromStdString(entry.key), QString::fromStdString(entry.label), entry.enabled});
    more_ = new MoreMenuButton(std::move(options), busy, [this](const QString& key) { choose(key.toStdString()); });
    more_->setObjectName(QStringLiteral("cash_more_actions"));
    more_->setEnabled(!busy);
    setToolbarItemKind(more_, ToolbarItemKind::button, QStringLiteral("Ещё"));
    items.push_back(more_);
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
