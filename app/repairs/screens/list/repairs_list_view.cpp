/*
 * Shows the workshop's repairs as a filtered, sorted table with toolbars, empty states and paging
 * of older repairs. Two inputs drive it: the filter state, edited through change(), and the
 * config, replaced whole by setConfig(). Both end in refresh(), which recomputes the shown indexes
 * and brings the controls, header, rows and paging into line with them. Rows are built on demand
 * by shownRow() from those indexes, so indexes, row cache and config must stay in step. User
 * actions reach the state or the config's callbacks and do not alter repairs here.
 */
#include "repairs/screens/list/repairs_list_view.h"

#include "core/base/text.h"
#include "rentals/screens/list/rental_list_icons.h"
#include "repairs/screens/list/repairs_list_rows.h"
#include "ui/kit/data_list_model.h"
#include "ui/kit/data_list_view.h"
#include "ui/kit/empty_state_placeholder.h"
#include "ui/kit/list_screen_frame.h"
#include "ui/kit/page_loading_line.h"
#include "ui/kit/section_toolbar.h"
#include "ui/kit/table_header_frame.h"
#include "ui/kit/windows_table_header.h"
#include "ui/theme/app_colors.h"
#include "ui/toolbar/list_filter_bar.h"
#include "ui/toolbar/toolbar_action_item.h"
#include "ui/toolbar/toolbar_caption.h"
#include "ui/toolbar/toolbar_date_field.h"
#include "ui/toolbar/toolbar_dropdown.h"
#include "ui/toolbar/toolbar_search_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace nurv {

namespace {

// The values are page indexes of body_, so they must match the order in which the constructor adds
// the three pages.
enum RepairsBodyPage { repairsListPage = 0, repairsEmptyPage = 1, repairsNoMatchPage = 2 };

// Rows built ahead of the first frame; the others when the list reaches them.
constexpr int kRepairRowsBuiltAhead = 40;

// The keys are what the status filter holds in the state; the quick buttons in buildToolbars() use
// the same spellings, so a key changed here has to change there too.
const std::vector<ChoiceOption>& repairStatusOptions() {
    static const std::vector<ChoiceOption> options = {
        {QString(), QStringLiteral("Все")},
        {QStringLiteral("active"), QStringLiteral("Активные")},
        {QStringLiteral("overdue"), QStringLiteral("Просрочены (> 3 дней)")},
        {QStringLiteral("unpaid"), QStringLiteral("Не оплачены")},
        {QStringLiteral("in_progress"), QStringLiteral("В работе")},
        {QStringLiteral("repair_ready"), QStringLiteral("Готов")},
        {QStringLiteral("issued"), QStringLiteral("Выданы")},
        {QStringLiteral("cancelled"), QStringLiteral("Отменены")}};
    return options;
}

// Keeps the order of the given options and converts both strings from UTF-8.
std::vector<ChoiceOption> employeeChoiceOptions(const std::vector<RepairEmployeeOption>& options) {
    std::vector<ChoiceOption> out;
    out.reserve(options.size());
    for (const RepairEmployeeOption& option : options)
        out.push_back({QString::fromStdString(option.key), QString::fromStdString(option.label)});
    return out;
}

}  // namespace

// config_ starts as a default config rather than null, because refresh() and the button callbacks
// dereference it without a check, even before the first setConfig().
RepairsListScreen::RepairsListScreen(UiPreferenceStore& store, Clock& clock, const std::string& initialStatus,
                                     QWidget* parent)
    : QWidget(parent),
      store_(store),
      clock_(clock),
      state_(openingRepairsListState(clock, initialStatus, store)),
      config_(std::make_shared<const RepairsListConfig>()),
      paging_(clock) {
    // Runs before any control is made, so the toolbars and the first refresh() start from the
    // restored state.
    restoreRepairListPreferences(state_, store_);
    setObjectName(QStringLiteral("repairs_list_screen"));
    const AppColors& colors = currentAppColors();
    const ListScreenFrame frame = buildListScreenFrame(this, QStringLiteral("Мастерская"), QStringLiteral("repairs"),
                                                       QStringLiteral("repairs_subtitle"));
    QVBoxLayout* layout = frame.column;
    subtitle_ = frame.summary;

    // Has to come before refresh(), which uses the search, date and status controls without null
    // checks.
    buildToolbars(layout);

    body_ = new QStackedWidget;
    body_->setObjectName(QStringLiteral("repairs_body"));
    const ListTablePage table = buildListTablePage(QStringLiteral("repairs_list"));
    QWidget* listPageWidget = table.page;
    QVBoxLayout* listLayout = table.layout;
    headerSlot_ = table.headerSlot;
    list_ = table.list;
    // A window narrower than the columns' minimums scrolls the table sideways.
    list_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    headerFrame_ = new TableHeaderFrame(list_);
    headerSlot_->addWidget(headerFrame_);
    listLayout->addWidget(list_, 1);
    pageLoading_ = newPageLoadingLine(QStringLiteral("repairs_page_loading"));
    listLayout->addWidget(pageLoading_);
    // The first page added gets index 0, the list page; the placeholder and the no-match label
    // follow as 1 and 2.
    body_->addWidget(listPageWidget);
    auto* empty = new EmptyStatePlaceholder(rentalGlyphIcon(RentalGlyph::pencil, colors.textMuted, 34),
                                            QStringLiteral("Ремонтов пока нет"),
                                            QStringLiteral("Новая заявка создается в панели справа."));
    empty->setObjectName(QStringLiteral("repairs_empty"));
    body_->addWidget(empty);
    auto* noMatch = new QLabel(QStringLiteral("По фильтрам ничего не найдено"));
    noMatch->setObjectName(QStringLiteral("repairs_no_match"));
    noMatch->setAlignment(Qt::AlignCenter);
    noMatch->setStyleSheet(QStringLiteral("color: %1;").arg(colors.textMuted.name()));
    body_->addWidget(noMatch);
    layout->addWidget(body_, 1);

    // A moved position counts as scrolling, while a changed range only means new rows or a new
    // layout. checkPaging() passes the difference on, so that layout alone is not taken for the
    // person scrolling.
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { checkPaging(true); });
    connect(list_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { checkPaging(false); });
    // With the default config this shows the empty page and leaves the employee dropdown unmade,
    // as configured_ is still false.
    refresh();
}

// Defined here because the header only forward-declares DataListRow, and destroying the unique_ptr
// rows needs the complete type.
RepairsListScreen::~RepairsListScreen() = default;

// Makes the controls and wires their edits to change(). The employee item is only an empty slot at
// this point; refresh() fills it once a config has arrived.
void RepairsListScreen::buildToolbars(QVBoxLayout* layout) {
    const AppColors& colors = currentAppColors();
    newRepair_ = new ToolbarActionItem({QStringLiteral("Новый ремонт"),
                                        [this] {
                                            // The local shared_ptr keeps this config, and the
                                            // callback running inside it, alive even if the
                                            // callback leads to setConfig() and config_ is
                                            // replaced meanwhile.
                                            const auto config = config_;
                                            if (config->startNewRepair && !config->busy) config->startNewRepair();
                                        },
                                        rentalGlyphIcon(RentalGlyph::add, colors.onPrimary), false, false, true});
    newRepair_->setObjectName(QStringLiteral("repairs_new_repair"));
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("repairs_search"));
    auto* searchField = new ToolbarSearchField({search_, QStringLiteral("Клиент, велосипед или работа"), true, 260,
                                                [this](const QString& text) {
                                                    const std::string typed = toStdString(text);
                                                    // refresh() writes the state's text back into the
                                                    // field. Text equal to the state stops here, so such
                                                    // a write cannot start another store and refresh.
                                                    if (typed == state_.searchText) return;
                                                    change([&](RepairsListScreenState& s) { s.searchText = typed; });
                                                }},
                                               clock_);
    // The employee options follow the repairs: the dropdown is made again
    // in its place when they change.
    employeeItem_ = new QWidget;
    employeeItem_->setObjectName(QStringLiteral("repairs_employee_item"));
    employeeSlot_ = new QVBoxLayout(employeeItem_);
    employeeSlot_->setContentsMargins(0, 0, 0, 0);
    auto* first = new SectionToolbar(
        {newRepair_, new ToolbarDivider, new ToolbarLabeledItem(QStringLiteral("Поиск"), searchField),
         new ToolbarLabeledItem(QStringLiteral("Сотрудник"), employeeItem_)},
        QStringLiteral("open_repairs_toolbar"));
    first->setObjectName(QStringLiteral("open_repairs_toolbar"));

    ListFilterBarOptions filters;
    filters.toolbarId = QStringLiteral("open_repairs_filters_toolbar");
    filters.statusOptions = repairStatusOptions();
    filters.statusName = QStringLiteral("repair-status-filter");
    filters.dateNamePrefix = QStringLiteral("repairs");
    bindListFilterState(filters, state_, [this](const auto& edit) { change(edit); });
    filters.quickPrefix = QStringLiteral("repairs_quick_");
    // An entry without a glyph gets an empty icon; the glyph is optional because only some of the
    // buttons have one.
    struct Quick {
        const char* name;
        const char* label;
        const char* status;
        bool today;
        std::optional<RentalGlyph> glyph;
    };
    // A button is just a status and a today flag for applyRepairQuickFilter(). "all" and "reset"
    // pass the same pair, as do "issued" and "history"; those differ only in name, label and icon.
    const Quick quick[] = {{"all", "Все", "", false, std::nullopt},
                           {"today", "Сегодня", "", true, std::nullopt},
                           {"active", "Активные", "active", false, std::nullopt},
                           {"overdue", "Просрочены", "overdue", false, std::nullopt},
                           {"repair_ready", "Готовы", "repair_ready", false, std::nullopt},
                           {"unpaid", "Не оплачены", "unpaid", false, std::nullopt},
                           {"issued", "Выданы", "issued", false, std::nullopt},
                           {"reset", "Сброс фильтров", "", false, RentalGlyph::filterOff},
                           {"history", "История", "issued", false, RentalGlyph::history}};
    // Labels are decoded as UTF-8 because they are Cyrillic. Each callback copies its status and
    // today flag, since the entries of this local array are gone by the time a button is pressed.
    for (const Quick& entry : quick)
        filters.quick.push_back(
            {QString::fromLatin1(entry.name), QString::fromUtf8(entry.label),
             entry.glyph ? rentalGlyphIcon(*entry.glyph, colors.primary) : QIcon(),
             [this, status = std::string(entry.status), today = entry.today] {
                 // Reads config_ at the moment of the press, so the latest busy flag counts and
                 // not the one from when the toolbar was built.
                 if (config_->busy) return;
                 change([&](RepairsListScreenState& s) { applyRepairQuickFilter(s, status, today, clock_.now()); });
             }});
    ListFilterBar bar = buildListFilterBar(std::move(filters), this, clock_);
    statusPicker_ = bar.status;
    dateFrom_ = bar.dateFrom;
    dateTo_ = bar.dateTo;
    layout->addWidget(stackListToolbars(first, bar.toolbar));
    // refresh() enables and disables everything in this list. The employee dropdown is left out
    // because it is replaced from time to time, which would leave a dangling pointer here;
    // refresh() handles it separately.
    controls_ = {newRepair_, searchField};
    controls_.insert(controls_.end(), bar.controls.begin(), bar.controls.end());
}

// The old config is not modified, so a callback still holding it keeps a consistent view.
// configured_ must be set before refresh(), or the employee dropdown would not be made.
void RepairsListScreen::setConfig(RepairsListConfig config) {
    config_ = std::make_shared<const RepairsListConfig>(std::move(config));
    configured_ = true;
    refresh();
}

// The single way for the controls to edit the state. The edit comes first, so that both the stored
// preferences and the refresh see the new values. Sort clicks pass through here too, and nothing
// sets fillingForFilter_ back to false afterwards.
void RepairsListScreen::change(const std::function<void(RepairsListScreenState&)>& edit) {
    edit(state_);
    fillingForFilter_ = true;
    storeRepairListPreferences(state_, store_);
    refresh();
}

// Gives the row at a table position, building it on first request and caching it. Positions
// outside the shown rows give null. The pointer holds only until the next refresh(), which drops
// the cache.
const DataListRow* RepairsListScreen::shownRow(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= shown_.size()) return nullptr;
    std::unique_ptr<DataListRow>& built = rows_[static_cast<std::size_t>(row)];
    if (!built) {
        // The row gets a getter instead of a config, so its actions see the config current when
        // they run. The QPointer makes the getter return null once the screen is destroyed.
        const QPointer<RepairsListScreen> self(this);
        const RepairsListConfigSource current = [self]() -> std::shared_ptr<const RepairsListConfig> {
            return self.isNull() ? nullptr : self->config_;
        };
        // shown_ translates a table position into an index of the config's repairs: with shown_ =
        // {4, 0}, row 1 is built from repair 0. The repairs pointer is not checked, because
        // without repairs shown_ is empty and the range check above has already returned.
        built = std::make_unique<DataListRow>(
            buildRepairListRow(*config_, (*config_->repairs)[shown_[static_cast<std::size_t>(row)]], prices_, current));
    }
    return built.get();
}

// Recomputes everything visible from state_ and *config_. The order matters: prices feed the
// choice of shown rows, the shown rows size the row cache, and paging is checked last, when the
// page and the rows are in place.
void RepairsListScreen::refresh() {
    // Static empties stand in for null pointers in the config; being static, they outlive the
    // references bound to them below.
    static const std::vector<RepairRecord> noRepairs;
    static const std::vector<ServiceRecord> noServices;
    static const std::vector<PartStockRecord> noParts;
    const RepairsListConfig& config = *config_;
    const std::vector<RepairRecord>& repairs = config.repairs ? *config.repairs : noRepairs;
    prices_ =
        repairCataloguePrices(config.services ? *config.services : noServices, config.parts ? *config.parts : noParts);
    // Read once, so that all rows are filtered against the same moment.
    const Instant now = clock_.now();
    // Holds indexes, not copies, so it is valid only for this config's repairs and must be
    // recomputed whenever the config is replaced.
    shown_ = shownRepairIndexes(repairs, state_, prices_, now, clock_);
    // The counts over every row once for each state of the rows.
    const std::shared_ptr<const RepairRowsSummary> summary =
        repairRowsSummary(repairs, config.repairs ? config.repairsStamp : 0);
    subtitle_->setText(QString::fromStdString(repairsListSubtitle(repairs.size(), summary->open, shown_.size())));

    // The controls follow the state (a restore or a quick button changed it).
    if (search_->text() != QString::fromStdString(state_.searchText))
        search_->setText(QString::fromStdString(state_.searchText));
    // Fields are written only when they differ, because QLineEdit::setText() moves the cursor to
    // the end and drops the undo history, which would disturb someone typing.
    if (dateFrom_->text() != QString::fromStdString(state_.dateFrom))
        dateFrom_->setText(QString::fromStdString(state_.dateFrom));
    if (dateTo_->text() != QString::fromStdString(state_.dateTo))
        dateTo_->setText(QString::fromStdString(state_.dateTo));
    statusPicker_->setValue(QVariant(QString::fromStdString(state_.statusFilter)));
    const std::vector<RepairEmployeeOption>& employees = summary->employees;
    if (!configured_) {
        // Built before its first config: the employees come with it, and the
        // dropdown is made once, then.
    } else if (employeePicker_ == nullptr || employees != employeeOptions_) {
        // refresh() can be running inside this dropdown's own callback, by way of change(), so the
        // old widget is taken out of the layout now and deleted later from the event loop.
        if (employeePicker_ != nullptr) {
            employeeSlot_->removeWidget(employeePicker_);
            employeePicker_->deleteLater();
        }
        employeeOptions_ = employees;
        // The new dropdown opens on the filter from the state, so replacing the options does not
        // lose the selection.
        employeePicker_ = new ListFilterDropdown(
            QString::fromStdString(state_.employeeFilter), employeeChoiceOptions(employeeOptions_),
            [this](const QString& value) {
                change([&](RepairsListScreenState& s) { s.employeeFilter = toStdString(value); });
            },
            true, 200);
        employeePicker_->setObjectName(QStringLiteral("repairs_employee_filter"));
        employeeSlot_->addWidget(employeePicker_);
    } else {
        employeePicker_->setValue(QVariant(QString::fromStdString(state_.employeeFilter)));
    }
    for (QWidget* control : controls_) control->setEnabled(!config.busy);
    if (employeePicker_ != nullptr) employeePicker_->setEnabled(!config.busy);
    newRepair_->setVisible(static_cast<bool>(config.startNewRepair));

    // The header is remade only when the sort key or direction differs from the one it was built
    // with; a mere filter edit keeps the existing widget.
    if (header_ == nullptr || headerKey_ != state_.sortKey || headerAscending_ != state_.ascending) {
        headerKey_ = state_.sortKey;
        headerAscending_ = state_.ascending;
        WindowsTableHeaderOptions header;
        header.columns = repairTableColumns();
        header.tableKey = kRepairTableId;
        header.sortKey = QString::fromStdString(state_.sortKey);
        header.ascending = state_.ascending;
        header.onSort = [this](const QString& key) {
            change([&](RepairsListScreenState& s) { applyRepairSortClick(s, toStdString(key)); });
        };
        header_ = new WindowsTableHeader(header);
        header_->setObjectName(QStringLiteral("repairs_table_header"));
        headerFrame_->showHeader(header_);
    }

    // Cached rows were built from the previous config, prices and order, so all are dropped. The
    // cache must be as long as shown_, since shownRow() checks its range against shown_ alone.
    rows_.clear();
    rows_.resize(shown_.size());
    // No repairs at all and no repairs left by the filters are different pages: 12 repairs of
    // which none match show the no-match label.
    if (repairs.empty()) {
        body_->setCurrentIndex(repairsEmptyPage);
    } else if (shown_.empty()) {
        body_->setCurrentIndex(repairsNoMatchPage);
    } else {
        body_->setCurrentIndex(repairsListPage);
    }
    // With 100 shown repairs this builds rows 0 to 39; with 12 it builds all 12.
    for (int i = 0; i < kRepairRowsBuiltAhead && static_cast<std::size_t>(i) < shown_.size(); ++i) shownRow(i);
    list_->listModel()->setRowSource(static_cast<int>(shown_.size()), [this](int row) { return shownRow(row); });

    pageLoading_->setVisible(config.hasMoreHistory && config.historyLoading);
    // Paging is off while the config is busy. The key joins every filter and the sorting, so
    // "unpaid" with employee "7" contributes "unpaid|7", and changing either part gives a
    // different key.
    paging_.update(config.hasMoreHistory && !config.busy, config.historyLoading,
                   rentalPagingResetKey(state_.searchText, state_.statusFilter + "|" + state_.employeeFilter,
                                        state_.dateFrom, state_.dateTo, state_.sortKey, state_.ascending),
                   config.loadMoreRepairHistory);
    // Needed even if the scroll bar does not change, as a short result may leave its range as it
    // was and so emit no signal.
    checkPaging(false);
}

// Returns copies, so the result stays valid after the config is replaced. Without repairs in the
// config it is empty.
std::vector<RepairRecord> RepairsListScreen::shownRepairs() const {
    std::vector<RepairRecord> out;
    if (!config_->repairs) return out;
    out.reserve(shown_.size());
    for (const std::size_t i : shown_) out.push_back((*config_->repairs)[i]);
    return out;
}

// Older repairs are paged in as the person scrolls near the list's end, or
// while the rows of a filter the person chose do not fill the list. The list
// the workshop opens with (today's repairs) asks for none when it is laid
// out or given rows, whether it fits or ends a little past the list's
// bottom: the history pages hold older repairs, which would never reach
// today's rows, so it would page through the whole history on its own.
void RepairsListScreen::checkPaging(bool scrolled) {
    // Nothing is paged behind a placeholder page or while the screen is hidden. Otherwise
    // historyPagingDistance() decides, and an empty result asks for nothing.
    if (body_->currentIndex() != repairsListPage || !isVisible()) return;
    if (const std::optional<int> distance =
            historyPagingDistance(*list_->verticalScrollBar(), scrolled, fillingForFilter_))
        paging_.onScrolled(*distance);
}

}  // namespace nurv
