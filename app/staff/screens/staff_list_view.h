#pragma once
// The list panel the employees and users sections share: the title with its
// counter, the toolbar (search, one filter, the section's actions), the
// column header and the rows or an empty-state placeholder. It owns only the
// search text and the filter value, stored per user under two view
// preference names; the section hands it the rows and actions on each
// rebuild.

#include "core/base/clock.h"
#include "core/database/ui_preference_store.h"
#include "ui/kit/data_list_row.h"
#include "ui/kit/windows_table_header.h"

#include <QIcon>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;

namespace nurv {

class DataListView;
class ListFilterDropdown;
class ToolbarActionItem;

// What a section shows for the current search and filter.
struct StaffListRows {
    std::vector<DataListRow> rows;
    std::vector<std::string> filterOptions;
    std::size_t total = 0;
    bool visibleSelection = false;
};

struct StaffToolbarAction {
    QString objectName;
    QString label;
    QIcon icon;
    bool destructive = false;
    bool primary = false;
    bool enabled = true;
    // Enabled only with a visible selection.
    bool needsSelection = false;
    std::function<void()> press;
};

struct StaffListConfig {
    std::function<StaffListRows(const std::string& search, const std::string& filter)> rows;
    std::vector<StaffToolbarAction> actions;
    bool busy = false;
};

// The stored search text and filter of one list; empty when not stored or
// nobody is signed in.
struct StaffListFilters {
    std::string search;
    std::string filter;
};
StaffListFilters restoreStaffListFilters(UiPreferenceStore& store, const std::string& searchName,
                                         const std::string& filterName);
// "employees.search" and "employees.point".
StaffListFilters restoreEmployeesListFilters(UiPreferenceStore& store);
// "users.search" and "users.role".
StaffListFilters restoreUsersListFilters(UiPreferenceStore& store);

// The fixed texts and names of one list.
struct StaffListDescription {
    QString prefix;  // object names start with it: "employees", "users"
    QString title;
    QString toolbarId;
    QString searchHint;
    QString filterCaption;
    std::string searchPreference;
    std::string filterPreference;
    StaffListFilters (*restore)(UiPreferenceStore&) = nullptr;
    std::vector<WindowsTableColumn> columns;
    QIcon emptyIcon;
    QString emptyTitle;
    QString emptyHint;
    QString noMatchHint;
};

class StaffListView : public QWidget {
    Q_OBJECT
public:
    StaffListView(StaffListDescription description, UiPreferenceStore& store, Clock& clock, QWidget* parent = nullptr);

    void setConfig(StaffListConfig config);
    const std::string& searchText() const { return search_; }
    const std::string& filter() const { return filter_; }
    DataListView* list() const { return list_; }

private:
    void change(std::string search, std::string filter);
    void refresh();

    StaffListDescription description_;
    UiPreferenceStore& store_;
    std::string search_;
    std::string filter_;
    StaffListConfig config_;
    bool visibleSelection_ = false;

    QLabel* count_ = nullptr;
    QLineEdit* searchEdit_ = nullptr;
    QWidget* searchField_ = nullptr;
    QVBoxLayout* filterSlot_ = nullptr;
    ListFilterDropdown* filterPicker_ = nullptr;
    std::vector<std::string> filterOptions_;
    ToolbarActionItem* reset_ = nullptr;
    QVBoxLayout* actionsSlot_ = nullptr;
    QWidget* actionsRow_ = nullptr;
    QStackedWidget* body_ = nullptr;
    DataListView* list_ = nullptr;
    QWidget* empty_ = nullptr;
    QWidget* noMatch_ = nullptr;
};

}  // namespace nurv
