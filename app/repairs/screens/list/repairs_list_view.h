#pragma once
// «Мастерская»: the repairs list of the workshop sections. Title and
// counters, the main and the filter toolbar, the sortable table with its
// empty states and the paging of older repairs. It owns only its filter
// state; the shell hands it everything else as a `RepairsListConfig`.

#include "core/base/clock.h"
#include "core/database/ui_preference_store.h"
#include "rentals/screens/list/rental_list_paging.h"
#include "repairs/screens/list/repairs_list_config.h"
#include "repairs/screens/list/repairs_list_rules.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;

namespace nurv {

struct DataListRow;
class DataListView;
class ListFilterDropdown;
class TableHeaderFrame;
class ToolbarActionItem;

class RepairsListScreen : public QWidget {
    Q_OBJECT
public:
    RepairsListScreen(UiPreferenceStore& store, Clock& clock, const std::string& initialStatus = {},
                      QWidget* parent = nullptr);
    ~RepairsListScreen() override;

    void setConfig(RepairsListConfig config);
    const RepairsListScreenState& state() const { return state_; }
    // The shown repairs in their order.
    std::vector<RepairRecord> shownRepairs() const;
    DataListView* list() const { return list_; }

private:
    void buildToolbars(QVBoxLayout* layout);
    void change(const std::function<void(RepairsListScreenState&)>& edit);
    void refresh();
    // `scrolled`: the list's scroll position moved (the person scrolled);
    // otherwise it was laid out or given rows.
    void checkPaging(bool scrolled);
    const DataListRow* shownRow(int row);

    UiPreferenceStore& store_;
    Clock& clock_;
    RepairsListScreenState state_;
    std::shared_ptr<const RepairsListConfig> config_;
    RepairCataloguePrices prices_;
    std::vector<std::size_t> shown_;
    std::vector<std::unique_ptr<DataListRow>> rows_;
    PagedScrollList paging_;
    // The person changed the filter: a list its rows do not fill pages on.
    bool fillingForFilter_ = false;

    QLabel* subtitle_ = nullptr;
    std::vector<QWidget*> controls_;
    ToolbarActionItem* newRepair_ = nullptr;
    QLineEdit* search_ = nullptr;
    // Made at the first config (none before it), again when its options change.
    ListFilterDropdown* employeePicker_ = nullptr;
    bool configured_ = false;
    std::vector<RepairEmployeeOption> employeeOptions_;
    QWidget* employeeItem_ = nullptr;
    QVBoxLayout* employeeSlot_ = nullptr;
    ListFilterDropdown* statusPicker_ = nullptr;
    QLineEdit* dateFrom_ = nullptr;
    QLineEdit* dateTo_ = nullptr;
    QWidget* header_ = nullptr;
    std::string headerKey_;
    bool headerAscending_ = true;
    QVBoxLayout* headerSlot_ = nullptr;
    TableHeaderFrame* headerFrame_ = nullptr;
    QStackedWidget* body_ = nullptr;
    DataListView* list_ = nullptr;
    QWidget* pageLoading_ = nullptr;
};

}  // namespace nurv
