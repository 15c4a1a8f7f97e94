/*
 * Draws one searchable, filterable list panel from a fixed description and a replaceable config.
 * The constructor builds the widgets once and restores the search and filter. From then on
 * setConfig swaps in new rows and actions, while change takes new search or filter values and
 * saves them when a user is bound. Both end in refresh, which calls the config's rows function
 * with the current search and filter and brings the counter, dropdown, enabled states and visible
 * page in line with the answer.
 */
#include "staff/screens/staff_list_view.h"

#include "core/base/text.h"
#include "rentals/screens/list/rental_list_icons.h"
#include "shell/lists/list_filter_preferences.h"
#include "staff/screens/staff_list_rules.h"
#include "ui/kit/data_list_model.h"
#include "ui/kit/data_list_view.h"
#include "ui/kit/empty_state_placeholder.h"
#include "ui/kit/section_toolbar.h"
#include "ui/theme/app_colors.h"
#include "ui/toolbar/toolbar_action_item.h"
#include "ui/toolbar/toolbar_caption.h"
#include "ui/toolbar/toolbar_dropdown.h"
#include "ui/toolbar/toolbar_search_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace nurv {

namespace {

// The values are page indexes of body_, so they must follow the order in which the constructor
// adds the three pages.
enum StaffBodyPage { staffListPage = 0, staffEmptyPage = 1, staffNoMatchPage = 2 };

}  // namespace

StaffListFilters restoreStaffListFilters(UiPreferenceStore& store, const std::string& searchName,
                                         const std::string& filterName) {
    StaffListFilters filters;
    if (!store.boundUser()) return filters;
    // Both names are loaded in one call before either is read. A name without a stored value then
    // falls back to an empty string on its own, so a saved search survives a missing filter.
    store.loadUserViewPreferences({searchName, filterName});
    filters.search = store.readUserViewPreference(searchName).value_or(std::string());
    filters.filter = store.readUserViewPreference(filterName).value_or(std::string());
    return filters;
}

// A plain function with this signature fits the restore pointer of StaffListDescription, which
// cannot hold a capturing lambda.
StaffListFilters restoreEmployeesListFilters(UiPreferenceStore& store) {
    return restoreStaffListFilters(store, list_filters::kEmployeesSearch, list_filters::kEmployeesPoint);
}

StaffListFilters restoreUsersListFilters(UiPreferenceStore& store) {
    return restoreStaffListFilters(store, list_filters::kUsersSearch, list_filters::kUsersRole);
}

StaffListView::StaffListView(StaffListDescription description, UiPreferenceStore& store, Clock& clock, QWidget* parent)
    : QWidget(parent), description_(std::move(description)), store_(store) {
    // The parameter has been moved from by now, so the whole body reads description_ and not
    // description.
    setObjectName(description_.prefix + QStringLiteral("_list_screen"));
    const StaffListFilters stored =
        description_.restore
            ? description_.restore(store_)
            : restoreStaffListFilters(store_, description_.searchPreference, description_.filterPreference);
    search_ = stored.search;
    filter_ = stored.filter;
    const AppColors& colors = currentAppColors();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(8);
    auto* titleRow = new QHBoxLayout;
    auto* title = new QLabel(description_.title);
    title->setObjectName(description_.prefix + QStringLiteral("_title"));
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700; color: %1;").arg(colors.text.name()));
    count_ = new QLabel;
    count_->setObjectName(description_.prefix + QStringLiteral("_count"));
    count_->setStyleSheet(QStringLiteral("color: %1;").arg(colors.textMuted.name()));
    titleRow->addWidget(title);
    titleRow->addSpacing(12);
    titleRow->addWidget(count_, 1);
    layout->addLayout(titleRow);

    searchEdit_ = new QLineEdit(this);
    searchEdit_->setObjectName(description_.prefix + QStringLiteral("_search"));
    // The text is set before the search field and its callback exist, so restoring a stored search
    // does not count as typing and saves nothing.
    searchEdit_->setText(QString::fromStdString(search_));
    searchField_ = new ToolbarSearchField({searchEdit_, description_.searchHint, true, 260,
                                           [this](const QString& text) {
                                               const std::string typed = text.toStdString();
                                               // The comparison ends the loop with refresh, which
                                               // writes search_ back into the edit. On a reset
                                               // search_ is already empty when the edit is cleared,
                                               // so the echoed empty text changes nothing.
                                               if (typed != search_) change(typed, filter_);
                                           }},
                                          clock);
    // The toolbar keeps this holder for good, while the dropdown inside it is replaced by refresh
    // whenever its options change.
    auto* filterItem = new QWidget;
    filterSlot_ = new QVBoxLayout(filterItem);
    filterSlot_->setContentsMargins(0, 0, 0, 0);
    reset_ = new ToolbarActionItem({QStringLiteral("Сброс фильтров"),
                                    [this] {
                                        if (!config_.busy) change(std::string(), std::string());
                                    },
                                    rentalGlyphIcon(RentalGlyph::filterOff, colors.primary)});
    reset_->setObjectName(description_.prefix + QStringLiteral("_reset"));
    actionsRow_ = new QWidget;
    actionsSlot_ = new QVBoxLayout(actionsRow_);
    actionsSlot_->setContentsMargins(0, 0, 0, 0);
    auto* toolbar = new SectionToolbar(
        {new ToolbarLabeledItem(QStringLiteral("Поиск"), searchField_),
         new ToolbarLabeledItem(description_.filterCaption, filterItem), reset_, new ToolbarDivider, actionsRow_},
        description_.toolbarId);
    toolbar->setObjectName(description_.toolbarId);
    layout->addWidget(toolbar);

    body_ = new QStackedWidget;
    auto* listPage = new QWidget;
    auto* listLayout = new QVBoxLayout(listPage);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    WindowsTableHeaderOptions header;
    header.columns = description_.columns;
    header.tableKey = description_.prefix.toStdString() + "-list";
    auto* headerView = new WindowsTableHeader(header);
    headerView->setObjectName(description_.prefix + QStringLiteral("_table_header"));
    listLayout->addWidget(headerView);
    list_ = new DataListView;
    list_->setObjectName(description_.prefix + QStringLiteral("_list"));
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    listLayout->addWidget(list_, 1);
    body_->addWidget(listPage);
    empty_ = new EmptyStatePlaceholder(description_.emptyIcon, description_.emptyTitle, description_.emptyHint);
    empty_->setObjectName(description_.prefix + QStringLiteral("_empty"));
    body_->addWidget(empty_);
    noMatch_ = new EmptyStatePlaceholder(description_.emptyIcon, QStringLiteral("По фильтрам ничего не найдено"),
                                         description_.noMatchHint);
    noMatch_->setObjectName(description_.prefix + QStringLiteral("_no_match"));
    body_->addWidget(noMatch_);
    layout->addWidget(body_, 1);
    // No config is set yet, so there is no rows function: the total is 0, the empty page shows and
    // the dropdown offers only "Все". A restored filter_ is kept for the first real config.
    refresh();
}

void StaffListView::setConfig(StaffListConfig config) {
    config_ = std::move(config);
    // The actions are made afresh: which ones there are follows the rights.
    // The old ones go after the current event (one of them may be the
    // sender); until then they are hidden and nameless.
    for (ToolbarActionItem* old : actionsRow_->findChildren<ToolbarActionItem*>()) {
        old->hide();
        old->setObjectName(QString());
        // Without a parent the old item is no longer found by findChildren in refresh, which then
        // sets the state of the new items only.
        old->setParent(nullptr);
        old->deleteLater();
    }
    while (QLayoutItem* item = actionsSlot_->takeAt(0)) delete item;
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (const StaffToolbarAction& action : config_.actions) {
        auto* item =
            new ToolbarActionItem({action.label, action.press, action.icon, false, action.destructive, action.primary});
        item->setObjectName(action.objectName);
        // The two conditions travel with the item as properties, so refresh can work out its
        // enabled state again after each search without rebuilding the buttons.
        item->setProperty("staffNeedsSelection", action.needsSelection);
        item->setProperty("staffEnabled", action.enabled);
        row->addWidget(item);
    }
    actionsSlot_->addLayout(row);
    refresh();
}

// The arguments are taken by value because callers pass search_ or filter_ itself for the half
// that stays the same. With no bound user the new values still apply, but only in memory.
void StaffListView::change(std::string search, std::string filter) {
    search_ = std::move(search);
    filter_ = std::move(filter);
    if (store_.boundUser())
        store_.saveUserViewPreferences(
            {{description_.searchPreference, search_}, {description_.filterPreference, filter_}});
    refresh();
}

void StaffListView::refresh() {
    StaffListRows shown;
    if (config_.rows) shown = config_.rows(search_, filter_);
    // Set before the action loop below, which enables the buttons that need a selection by it.
    visibleSelection_ = shown.visibleSelection;
    count_->setText(QString::fromStdString(staffListCountText(shown.rows.size(), shown.total)));
    // Writing only on a difference keeps the cursor in place while the user types, since setText
    // moves it to the end.
    if (searchEdit_->text() != QString::fromStdString(search_)) searchEdit_->setText(QString::fromStdString(search_));
    // A filter that is not among the options shows as "Все" in the dropdown, while filter_ keeps
    // its value and can show again when the option returns.
    const std::string effective = effectiveListFilter(filter_, shown.filterOptions);
    if (filterPicker_ == nullptr || filterOptions_ != shown.filterOptions) {
        if (filterPicker_ != nullptr) {
            filterSlot_->removeWidget(filterPicker_);
            // This may run inside the dropdown's own callback, by way of change, so the widget is
            // deleted later and not at once.
            filterPicker_->deleteLater();
        }
        filterOptions_ = shown.filterOptions;
        // The empty value stands for no filter and comes first, so two options give three entries.
        std::vector<ChoiceOption> options = {{QString(), QStringLiteral("Все")}};
        for (const std::string& option : filterOptions_)
            options.push_back({QString::fromStdString(option), QString::fromStdString(option)});
        filterPicker_ = new ListFilterDropdown(
            QString::fromStdString(effective), options,
            [this](const QString& value) { change(search_, value.toStdString()); }, true, 200);
        filterPicker_->setObjectName(description_.prefix + QStringLiteral("_filter"));
        filterSlot_->addWidget(filterPicker_);
    } else {
        filterPicker_->setValue(QVariant(QString::fromStdString(effective)));
    }
    const bool idle = !config_.busy;
    for (QWidget* control : std::vector<QWidget*>{searchField_, filterPicker_, reset_}) control->setEnabled(idle);
    for (ToolbarActionItem* item : actionsRow_->findChildren<ToolbarActionItem*>()) {
        const bool needsSelection = item->property("staffNeedsSelection").toBool();
        // All conditions must hold: with a delete button allowed and the list idle, the button
        // still stays disabled while the selected record is filtered out.
        item->setEnabled(idle && item->property("staffEnabled").toBool() && (!needsSelection || visibleSelection_));
    }
    // Both flags are read before the rows are moved into the model, as shown.rows can't be relied
    // on after that.
    const bool anyRecord = shown.total > 0;
    const bool anyRow = !shown.rows.empty();
    list_->listModel()->setRows(std::move(shown.rows));
    // With 12 records and 3 rows the list shows, with 12 records and no rows the no-match page,
    // and with no records at all the empty page.
    body_->setCurrentIndex(!anyRecord ? staffEmptyPage : (anyRow ? staffListPage : staffNoMatchPage));
}

}  // namespace nurv
