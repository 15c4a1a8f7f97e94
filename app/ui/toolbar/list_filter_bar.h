#pragma once
// The filter bar of a record list (the rentals and the repairs lists): the
// «Статус» drop-down, the «Дата от» and «до» fields, a divider and the
// quick filter buttons, in one `SectionToolbar`; and the stack of a list's
// two toolbars.

#include "core/base/clock.h"
#include "ui/kit/row_context_action.h"

#include <QIcon>
#include <QString>

#include <functional>
#include <vector>

class QLineEdit;
class QWidget;

namespace nurv {

class ListFilterDropdown;
class SectionToolbar;

struct ListQuickFilterButton {
    QString name;  // object name "<quickPrefix><name>"
    QString label;
    QIcon icon;
    std::function<void()> onPressed;
};

struct ListFilterBarOptions {
    QString toolbarId;  // the toolbar's id and object name
    QString status;     // the chosen value
    std::vector<ChoiceOption> statusOptions;
    std::function<void(const QString&)> onStatus;
    int statusWidth = 200;
    QString statusName;      // the drop-down's object name
    QString dateNamePrefix;  // the fields "<prefix>_date_from" and "<prefix>_date_to"
    // Either date field changed: both texts.
    std::function<void(const QString& from, const QString& to)> onDates;
    QString quickPrefix;
    std::vector<ListQuickFilterButton> quick;
};

struct ListFilterBar {
    SectionToolbar* toolbar = nullptr;
    ListFilterDropdown* status = nullptr;
    QLineEdit* dateFrom = nullptr;
    QLineEdit* dateTo = nullptr;
    // The controls a busy list disables: the drop-down, both date fields and
    // the quick buttons, in order.
    std::vector<QWidget*> controls;
};

// The drop-down and the date fields show and set a list state's
// `statusFilter`, `dateFrom` and `dateTo`, each change through `change`
// (which takes the edit of the state).
template <typename State, typename Change>
void bindListFilterState(ListFilterBarOptions& options, const State& state, Change change) {
    options.status = QString::fromStdString(state.statusFilter);
    options.onStatus = [change](const QString& value) {
        change([&](State& s) { s.statusFilter = value.toStdString(); });
    };
    options.onDates = [change](const QString& from, const QString& to) {
        change([&](State& s) {
            s.dateFrom = from.toStdString();
            s.dateTo = to.toStdString();
        });
    };
}

// The date texts are children of `owner`.
ListFilterBar buildListFilterBar(ListFilterBarOptions options, QWidget* owner, const Clock& clock);

// The list's action toolbar over its filter bar, 6 px apart.
QWidget* stackListToolbars(QWidget* first, QWidget* second);

}  // namespace nurv
