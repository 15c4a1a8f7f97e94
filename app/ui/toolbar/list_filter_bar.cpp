#include "ui/toolbar/list_filter_bar.h"

#include "ui/kit/section_toolbar.h"
#include "ui/toolbar/toolbar_action_item.h"
#include "ui/toolbar/toolbar_caption.h"
#include "ui/toolbar/toolbar_date_field.h"
#include "ui/toolbar/toolbar_dropdown.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace nurv {

ListFilterBar buildListFilterBar(ListFilterBarOptions options, QWidget* owner, const Clock& clock) {
    ListFilterBar bar;
    bar.status = new ListFilterDropdown(options.status, options.statusOptions, std::move(options.onStatus), true,
                                        options.statusWidth);
    bar.status->setObjectName(options.statusName);
    bar.dateFrom = new QLineEdit(owner);
    bar.dateFrom->setObjectName(options.dateNamePrefix + QStringLiteral("_date_from"));
    bar.dateTo = new QLineEdit(owner);
    bar.dateTo->setObjectName(options.dateNamePrefix + QStringLiteral("_date_to"));
    const auto onDates = [from = bar.dateFrom, to = bar.dateTo, changed = std::move(options.onDates)] {
        changed(from->text(), to->text());
    };
    auto* from = new ToolbarDateField(bar.dateFrom, true, onDates, clock);
    auto* to = new ToolbarDateField(bar.dateTo, true, onDates, clock);
    std::vector<QWidget*> items = {new ToolbarLabeledItem(QStringLiteral("Статус"), bar.status),
                                   new ToolbarLabeledItem(QStringLiteral("Дата от"), from),
                                   new ToolbarLabeledItem(QStringLiteral("до"), to), new ToolbarDivider};
    bar.controls = {bar.status, from, to};
    for (ListQuickFilterButton& quick : options.quick) {
        auto* button = new ToolbarActionItem({quick.label, std::move(quick.onPressed), quick.icon});
        button->setObjectName(options.quickPrefix + quick.name);
        items.push_back(button);
        bar.controls.push_back(button);
    }
    bar.toolbar = new SectionToolbar(items, options.toolbarId);
    bar.toolbar->setObjectName(options.toolbarId);
    return bar;
}

QWidget* stackListToolbars(QWidget* first, QWidget* second) {
    auto* stack = new QWidget;
    auto* bars = new QVBoxLayout(stack);
    bars->setContentsMargins(0, 0, 0, 0);
    bars->setSpacing(6);
    bars->addWidget(first);
    bars->addWidget(second);
    return stack;
}

}  // namespace nurv
