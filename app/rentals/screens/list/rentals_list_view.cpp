/*
 * Runs the rentals screen, which shows the same filtered rental groups either as a table or as a
 * schedule board. User edits mostly go through change(), which edits state_, stores it and calls
 * refresh(); a new config and shell requests end in refresh() too. refresh() has listBody_ select
 * the groups, then brings the toolbars, header, rows or board, and paging in line with state_ and
 * the config. It does nothing until the stored values have been read at the first show. Callbacks
 * hold the shared config while they run, since a call may replace it.
 */
#include "rentals/screens/list/rentals_list_view.h"

#include "core/base/text.h"
#include "rentals/operations/rules/rental_row_predicates.h"
#include "rentals/screens/list/rental_filter_options.h"
#include "rentals/screens/list/rental_list_icons.h"
#include "rentals/screens/list/rental_list_rows.h"
#include "rentals/screens/list/rental_row_actions.h"
#include "rentals/screens/list/rental_schedule_board.h"
#include "ui/controls/app_buttons.h"
#include "ui/kit/data_list_view.h"
#include "ui/kit/empty_state_placeholder.h"
#include "ui/kit/list_screen_frame.h"
#include "ui/kit/page_loading_line.h"
#include "ui/kit/row_context_menu.h"
#include "ui/kit/section_toolbar.h"
#include "ui/kit/windows_table_header.h"
#include "ui/theme/app_colors.h"
#include "ui/toolbar/list_filter_bar.h"
#include "ui/toolbar/toolbar_action_item.h"
#include "ui/toolbar/toolbar_caption.h"
#include "ui/toolbar/toolbar_date_field.h"
#include "ui/toolbar/toolbar_dropdown.h"
#include "ui/toolbar/toolbar_search_field.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace nurv {
namespace {

// The screen's texts take their colours from the theme's own label rules
// (a muted one by the `muted` property) and parse no style sheet: a sheet on
// the screen would be matched by every widget built in it.
void markMuted(QLabel* label) { label->setProperty("muted", true); }

}  // namespace

RentalsScreen::RentalsScreen(UiPreferenceStore& store, Clock& clock, const std::string& initialStatus, bool offersBoard,
                             QWidget* parent)
    : QWidget(parent),
      store_(store),
      clock_(clock),
      offersBoard_(offersBoard),
      state_(openingRentalsScreenState(clock, initialStatus, store)),
      paging_(clock) {
    // The opening state may ask for the board; this corrects it before anything reads the view.
    keepShowableView();
    setObjectName(QStringLiteral("rentals_list_screen"));
    const AppColors& colors = currentAppColors();
    const ListScreenFrame frame = buildListScreenFrame(this, QStringLiteral("Прокат"), QStringLiteral("rentals"),
                                                       QStringLiteral("rentals_summary"));
    QVBoxLayout* layout = frame.column;
    summary_ = frame.summary;
    // On the theme's filled button: the icon in its text's colour.
    contracts_ = new QPushButton(QStringLiteral("Незавершённые договоры"));
    setAppButtonIcon(contracts_, rentalGlyphIcon(RentalGlyph::document, colors.onPrimary), AppButtonLook::filled);
    contracts_->setObjectName(QStringLiteral("rentals_unfinished_contracts"));
    connect(contracts_, &QPushButton::clicked, this, [this] {
        // Kept alive: the call may hand the view its next config.
        const auto config = listBody_.sharedConfig();
        if (config->openUnfinishedContracts && !config->busy) config->openUnfinishedContracts();
    });
    frame.titleRow->addWidget(contracts_);

    // The list's toolbars are built when the list is first shown: the board
    // has its own.
    toolbarSlot_ = new QVBoxLayout;
    layout->addLayout(toolbarSlot_);

    body_ = new QStackedWidget;
    body_->setObjectName(QStringLiteral("rentals_body"));
    const ListTablePage table = buildListTablePage(QStringLiteral("rentals_list"));
    QWidget* listPageWidget = table.page;
    listPageWidget->setObjectName(QStringLiteral("rentals_list_page"));
    QVBoxLayout* listLayout = table.layout;
    headerSlot_ = table.headerSlot;
    list_ = table.list;
    // The delegate asks the screen about each row through these callbacks, so the contract button
    // and the tall rows follow the current config and selection. Rows of busy bikes are not in
    // listBody_ and are never tall.
    list_->setItemDelegate(new RentalListDelegate(
        *list_, [this](int row) { return rowExtras(row); },
        [this](int row) { return !bikeRows_ && row >= 0 && listBody_.shownRowIsTall(static_cast<std::size_t>(row)); }));
    // Mouse events of a scroll area arrive at its viewport, so the filter for the contract button
    // has to sit there and not on the list.
    list_->viewport()->installEventFilter(this);
    listLayout->addWidget(list_, 1);
    listLayout_ = listLayout;
    listPage_ = listPageWidget;
    body_->addWidget(listPageWidget);
    // An empty host for now: showBoard() puts the board in when the board view is first needed.
    boardHost_ = new QWidget;
    boardHost_->setObjectName(QStringLiteral("rental_board_host"));
    auto* boardLayout = new QVBoxLayout(boardHost_);
    boardLayout->setContentsMargins(0, 0, 0, 0);
    body_->addWidget(boardHost_);
    layout->addWidget(body_, 1);

    // The flag tells a scroll from a mere change of the range, which also comes when rows are
    // replaced or the list is resized. Both can bring the end of the list near and call for more
    // closed rentals.
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { checkPaging(true); });
    connect(list_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { checkPaging(false); });

    // The stored values (the view, the filters) come in when the view is
    // first shown, before its first frame; only then are the rows and the
    // parts of the stored view built, once.
    ticker_ = ScheduledCall(clock_, kRentalBoardTick, [this] { tick(); });
    // Returns at once while the stored values are not in yet; showEvent() brings them in and
    // refreshes again.
    refresh();
}

// The pages and the loading line a list may never need are built at their
// first use.
QWidget* RentalsScreen::emptyPage() {
    // Built once and then kept in the stack, which becomes its parent and deletes it.
    if (emptyPage_ == nullptr) {
        emptyPage_ = new EmptyStatePlaceholder(rentalGlyphIcon(RentalGlyph::bike, currentAppColors().textMuted, 34),
                                               QStringLiteral("Прокатов пока нет"),
                                               QStringLiteral("Выберите клиента и свободный велосипед для выдачи."));
        emptyPage_->setObjectName(QStringLiteral("rentals_empty"));
        body_->addWidget(emptyPage_);
    }
    return emptyPage_;
}

QWidget* RentalsScreen::noMatchPage() {
    if (noMatchPage_ == nullptr) {
        auto* noMatch = new QLabel(QStringLiteral("По фильтрам ничего не найдено"));
        noMatch->setObjectName(QStringLiteral("rentals_no_match"));
        noMatch->setAlignment(Qt::AlignCenter);
        markMuted(noMatch);
        noMatchPage_ = noMatch;
        body_->addWidget(noMatchPage_);
    }
    return noMatchPage_;
}

void RentalsScreen::showPageLoading(bool loading) {
    if (pageLoading_ == nullptr) {
        // Hiding a line that was never built needs no work, so a list that never pages does not
        // build one.
        if (!loading) return;
        pageLoading_ = newPageLoadingLine(QStringLiteral("rentals_page_loading"));
        listLayout_->addWidget(pageLoading_);
    }
    pageLoading_->setVisible(loading);
}

// Builds both toolbars once, from refresh(). Setting toolbars_ marks the search, date, status and
// view controls as present, and refresh() touches them only behind that check.
void RentalsScreen::buildToolbars(QVBoxLayout* layout) {
    const AppColors& colors = currentAppColors();
    auto* add = newRental_ =
        new ToolbarActionItem({QStringLiteral("Новый прокат"),
                               [this] {
                                   const auto config = listBody_.sharedConfig();
                                   if (config->newRental) config->newRental(std::nullopt);
                               },
                               rentalGlyphIcon(RentalGlyph::add, colors.onPrimary), false, false, true});
    add->setObjectName(QStringLiteral("rentals_new_rental"));
    viewPicker_ = new ListFilterDropdown(
        toQString(state_.viewMode), rentalViewOptions(offersBoard_),
        [this](const QString& value) {
            // The key is dropped before change(), so the board gets its next inputs without the
            // scroll key it kept from its last showing.
            if (board_ != nullptr) board_->clearAutoScrollKey();
            change([&](RentalsScreenState& s) {
                s.viewMode = toStdString(value);
                if (s.viewMode == "board") {
                    // Choosing the board starts it afresh: now is read again, and the day is taken
                    // from a newly opened state, of which nothing else is used, so filters and
                    // sort stay as they are.
                    s.now = clock_.now().toLocal();
                    s.boardDay = openingRentalsScreenState(clock_, {}, store_).boardDay;
                }
            });
        },
        true, 168);
    viewPicker_->setObjectName(QStringLiteral("rentals_view_picker"));
    // Not a stop of the keyboard's way in: the section's first field keeps
    // the focus it gets when the workspace shows.
    viewPicker_->setFocusPolicy(Qt::ClickFocus);
    occupancy_ = new ToolbarActionItem({QStringLiteral("Занятость"),
                                        [this] {
                                            const auto config = listBody_.sharedConfig();
                                            // The count needs both the selected rental and the
                                            // full list to compare it with. refresh() disables the
                                            // button while the selected rental is not among the
                                            // shown rows.
                                            if (!config->selectedRental || !config->rentals) return;
                                            const int count =
                                                countBikeRentalOverlaps(*config->selectedRental, *config->rentals);
                                            if (config->showNotice)
                                                config->showNotice(selectedBikeOverlapNotice(count), 4);
                                        },
                                        rentalGlyphIcon(RentalGlyph::busyCalendar, colors.primary)});
    occupancy_->setObjectName(QStringLiteral("rentals_occupancy"));
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("rentals_search"));
    auto* searchField =
        new ToolbarSearchField({search_, QStringLiteral("Клиент или велосипед"), true, 260,
                                [this](const QString& text) {
                                    // Runs the full path of storing and refreshing, unlike the
                                    // textChanged handler below, which only keeps state_ level
                                    // with the field.
                                    change([&](RentalsScreenState& s) { setRentalSearch(s, toStdString(text)); });
                                }},
                               clock_);
    // What is typed is the shown text at once (the list follows it after the
    // debounce), so that a refresh meanwhile keeps it instead of putting back
    // the text before it and dropping the pending search.
    connect(search_, &QLineEdit::textChanged, this,
            [this](const QString& text) { state_.searchText = toStdString(text); });
    auto* view = new ToolbarLabeledItem(QStringLiteral("Вид"), viewPicker_);
    view->setObjectName(QStringLiteral("rentals_view_item"));
    // With the list alone there is nothing to switch to. Only hidden, never
    // shown here: shown before the toolbar takes it in, the item would open
    // as a window of its own and take the activation from the main window.
    if (!offersBoard_) view->hide();
    auto* first = new SectionToolbar(
        {add, view, occupancy_, new ToolbarDivider, new ToolbarLabeledItem(QStringLiteral("Поиск"), searchField)},
        QStringLiteral("active_rentals_actions_toolbar"));
    first->setObjectName(QStringLiteral("active_rentals_actions_toolbar"));

    ListFilterBarOptions filters;
    filters.toolbarId = QStringLiteral("active_rentals_filters_toolbar");
    filters.statusOptions = rentalStatusFilterOptions();
    filters.statusWidth = 170;
    filters.statusName = QStringLiteral("rental-board-status-filter");
    filters.dateNamePrefix = QStringLiteral("rentals");
    // Edits made in the filter bar go through change(), so they are stored and shown like those of
    // the other controls.
    bindListFilterState(filters, state_, [this](const auto& edit) { change(edit); });
    filters.quickPrefix = QStringLiteral("rentals_quick_");
    struct Quick {
        const char* name;
        const char* label;
        RentalQuickFilter button;
        std::optional<RentalGlyph> glyph;
    };
    const Quick quick[] = {{"all", "Все", RentalQuickFilter::all, std::nullopt},
                           {"today", "Сегодня", RentalQuickFilter::today, std::nullopt},
                           {"active", "Активные", RentalQuickFilter::active, std::nullopt},
                           {"late", "Просрочены", RentalQuickFilter::late, std::nullopt},
                           {"unpaid", "Не оплачены", RentalQuickFilter::unpaid, std::nullopt},
                           {"closed", "Закрытые", RentalQuickFilter::closed, std::nullopt},
                           {"reset", "Сброс фильтров", RentalQuickFilter::reset, RentalGlyph::filterOff},
                           {"history", "История", RentalQuickFilter::history, RentalGlyph::history}};
    // The button's value is copied into the callback, because q refers to a local array that is
    // gone when the button is pressed. The time is read at the press, so "today" is right on a
    // screen left open overnight.
    for (const Quick& q : quick)
        filters.quick.push_back({QString::fromLatin1(q.name), QString::fromUtf8(q.label),
                                 q.glyph ? rentalGlyphIcon(*q.glyph, colors.primary) : QIcon(), [this, b = q.button] {
                                     change([&](RentalsScreenState& s) { applyQuickStatusFilter(s, b, clock_.now()); });
                                 }});
    ListFilterBar bar = buildListFilterBar(std::move(filters), this, clock_);
    statusPicker_ = bar.status;
    dateFrom_ = bar.dateFrom;
    dateTo_ = bar.dateTo;
    toolbars_ = stackListToolbars(first, bar.toolbar);
    layout->addWidget(toolbars_);
    // The controls that refresh() disables while the config is busy. The occupancy button is left
    // out because it also depends on the selection and is set on its own.
    controls_ = {add, viewPicker_, searchField};
    controls_.insert(controls_.end(), bar.controls.begin(), bar.controls.end());
}

void RentalsScreen::restoreStoredValues() {
    // Set before refresh(), which would otherwise return without building anything.
    storedValuesIn_ = true;
    applyStoredRentalListValues(state_, loadStoredRentalListValues(store_));
    // Needed a second time: the stored view may be the board even where this screen does not offer
    // it.
    keepShowableView();
    refresh();
}

void RentalsScreen::keepShowableView() {
    if (!offersBoard_ && state_.viewMode == "board") state_.viewMode = "list";
}

void RentalsScreen::setConfig(RentalsScreenConfig config) {
    // Before the first show the config is only kept, and the refresh() below returns early; the
    // first show then works from the latest one.
    listBody_.setConfig(std::move(config));
    refresh();
}

void RentalsScreen::applyShellRequests(const RentalListRequests& before, const RentalListRequests& after) {
    // The filters are lifted out of state_, changed by the difference between the two requests,
    // and put back. They are put back in either case, but stored, and counted as a person's choice
    // for paging, only when applyRentalListRequests says so.
    RentalListFilters filters = rentalListFiltersOf(state_);
    const bool save = applyRentalListRequests(filters, before, after);
    // A filter asked for by a person's choice elsewhere (a shell action).
    if (save) fillingForFilter_ = true;
    takeRentalListFilters(state_, filters);
    if (save) storeRentalListState(state_, store_);
    refresh();
}

// The common path for edits by a person. The state is stored before refresh(), and
// fillingForFilter_ lets checkPaging() know that the rows are being filled for a choice just made.
void RentalsScreen::change(const std::function<void(RentalsScreenState&)>& edit) {
    edit(state_);
    fillingForFilter_ = true;
    storeRentalListState(state_, store_);
    refresh();
}

void RentalsScreen::refresh() {
    // Without this check the default view would be built first and then replaced by the stored
    // one.
    if (!storedValuesIn_) return;
    // A config without a list is treated as an empty one; static, because the reference below
    // outlives the expression.
    static const RentalRecordList noRecords;
    const RentalRecordList& rentals = config().rentals ? *config().rentals : noRecords;
    const RentalListFilter filter = state_.filter();
    // Has to come before everything below: the summary, the rows, the board and the selection
    // check all read the groups and shown positions that this call leaves in listBody_. The values
    // in shown are indexes into groups.
    listBody_.select(filter, state_.sortKey, state_.ascending, clock_);
    const std::vector<RentalGroup>& groups = listBody_.groups();
    const std::vector<std::size_t>& shown = listBody_.shown();
    const Instant now = clock_.now();

    summary_->setText(toQString(rentalListSummary(rentals.size(), config().busyBikes.size(), groups.size(),
                                                  listBody_.activeGroupCount(), shown.size())));
    contracts_->setVisible(static_cast<bool>(config().openUnfinishedContracts));
    contracts_->setEnabled(!config().busy);

    const bool listMode = state_.viewMode != "board";
    // On a screen that opens on the board, the toolbars wait for the first switch to the list.
    if (listMode && toolbars_ == nullptr) buildToolbars(toolbarSlot_);
    if (toolbars_ != nullptr) {
        // The controls follow the state (a restore or a quick button changed
        // it).
        if (search_->text() != toQString(state_.searchText)) search_->setText(toQString(state_.searchText));
        if (dateFrom_->text() != toQString(state_.dateFrom)) dateFrom_->setText(toQString(state_.dateFrom));
        if (dateTo_->text() != toQString(state_.dateTo)) dateTo_->setText(toQString(state_.dateTo));
        statusPicker_->setValue(QVariant(toQString(state_.statusFilter)));
        viewPicker_->setValue(QVariant(toQString(state_.viewMode)));
        for (QWidget* control : controls_) control->setEnabled(!config().busy);
        // Without the shell's new-rental road the button would do nothing.
        newRental_->setVisible(static_cast<bool>(config().newRental));
        // A rental can stay selected while the filters hide it; the occupancy button works only
        // when its group is among the shown rows.
        bool selectedShown = false;
        if (config().selectedRental) {
            for (const std::size_t i : shown)
                selectedShown = selectedShown || isRentalGroupSelected(&*config().selectedRental, groups[i]);
        }
        occupancy_->setEnabled(!config().busy && selectedShown);
        // The board shows its own toolbar in their place.
        toolbars_->setVisible(listMode);
    }

    // The rows of occupied bikes have no menu, so the header keeps no place
    // for its button above them. The board has no header.
    const bool bikeRows = listMode && rentals.empty() && !config().busyBikes.empty();
    // Everything the header depends on. An equal shape keeps the present header through the many
    // refreshes that leave sorting alone.
    const HeaderShape shape{state_.sortKey, state_.ascending, bikeRows};
    if (listMode && (header_ == nullptr || shape != headerShape_)) {
        // The header shows the sort; it is built again only when that changes.
        if (header_ != nullptr) {
            headerSlot_->removeWidget(header_);
            // Deleted later, not at once: a click on the header runs onSort, change() and this
            // refresh, so the old header may still be in the middle of its own callback.
            header_->deleteLater();
        }
        headerShape_ = shape;
        WindowsTableHeaderOptions header;
        header.actionsColumn = !bikeRows;
        header.columns = rentalTableColumns();
        header.tableKey = kRentalTableId;
        header.sortKey = toQString(state_.sortKey);
        header.ascending = state_.ascending;
        header.onSort = [this](const QString& key) {
            change([&](RentalsScreenState& s) { sortRentalListBy(s, toStdString(key)); });
        };
        header_ = new WindowsTableHeader(header);
        header_->setObjectName(QStringLiteral("rentals_table_header"));
        headerSlot_->addWidget(header_);
        // Placed on a shown screen it shows (and builds its cells) now, not
        // after the next turn of the event loop.
        header_->show();
    }

    std::vector<DataListRow> rows;
    bool rentalRows = false;
    // Cleared before the pages are chosen, since rowExtras() and the delegate's height callback
    // read it; only the branch for busy bikes sets it again.
    bikeRows_ = false;
    // Dropped in list mode, and tick() checks for it before it touches the board.
    boardHandOver_.reset();
    if (!listMode) {
        body_->setCurrentWidget(boardHost_);
        static const std::vector<BookingRecord> noBookings;
        // The groups are copied into an immutable hand-over shared with the board, so it does not
        // depend on listBody_, which the next refresh selects anew.
        boardHandOver_ = std::make_shared<const RentalBoardHandOver>(
            openRentalBoardView(shownGroups(), config().bikes, config().bookings ? *config().bookings : noBookings));
        showBoard();
    } else if (rentals.empty() && config().busyBikes.empty()) {
        body_->setCurrentWidget(emptyPage());
    } else if (!rentals.empty() && shown.empty()) {
        body_->setCurrentWidget(noMatchPage());
    } else {
        body_->setCurrentWidget(listPage_);
        if (!rentals.empty()) {
            // The rows of the first frame are built now, the others when
            // the list scrolls to them.
            listBody_.prepareShownRows(now, kRentalRowsBuiltAhead);
            rentalRows = true;
        } else {
            bikeRows_ = true;
            for (const InventoryItemRecord& bike : config().busyBikes) rows.push_back(buildBusyBikeRow(bike));
        }
    }
    if (rentalRows) {
        // Rows are fetched by position from listBody_ on request, so a long list does not have to
        // be built in full.
        list_->listModel()->setRowSource(static_cast<int>(shown.size()),
                                         [this](int row) { return listBody_.shownRow(static_cast<std::size_t>(row)); });
    } else {
        // Serves the busy bikes, and for the board and the two message pages it empties the model,
        // so no rows of an earlier list remain.
        list_->listModel()->setRows(std::move(rows));
    }

    showPageLoading(config().hasMoreClosedRentals && config().loadingClosedRentals);
    // More may be loaded only while closed rentals remain and the config is not busy. The key
    // combines search, status, dates and sort, so a change in any of these can be told from a
    // refresh that merely brings more rows.
    paging_.update(config().hasMoreClosedRentals && !config().busy, config().loadingClosedRentals,
                   rentalPagingResetKey(filter.appliedSearch, filter.status, filter.dateFrom, filter.dateTo,
                                        state_.sortKey, state_.ascending),
                   config().loadMoreClosedRentals);
    // Checked after the rows are set, because a short list may leave room for more without any
    // scrolling.
    checkPaging(false);
}

RentalRowExtras RentalsScreen::rowExtras(int row) const {
    RentalRowExtras extras;
    // A row outside the model gets the default extras, with tableRow not set by this function.
    if (row < 0 || row >= list_->listModel()->rowCount()) return extras;
    extras.tableRow = true;
    extras.busyBikeRow = bikeRows_;
    // Busy-bike rows have no rental group to ask. The second test keeps shownGroup() within the
    // shown rows.
    if (bikeRows_ || static_cast<std::size_t>(row) >= listBody_.shown().size()) return extras;
    const RentalRecord& primary = primaryRentalRecord(listBody_.shownGroup(static_cast<std::size_t>(row)));
    extras.hasCard = primary.has_card;
    // The button appears only if the config can open a contract and this one still needs a
    // signature; while busy it stays visible but disabled.
    if (config().openContract && rentalContractNeedsSignature(primary)) {
        extras.contract = config().busy ? RentalContractButton::disabled : RentalContractButton::enabled;
    }
    return extras;
}

// Returns the row whose contract button lies under the point, or -1. A disabled button counts as a
// hit, so eventFilter() can swallow clicks on it as well.
int RentalsScreen::contractButtonRowAt(QPoint point) const {
    // Below the last row the index is invalid and its row is -1, which the next check catches.
    const int row = list_->indexAt(point).row();
    if (row < 0 || rowExtras(row).contract == RentalContractButton::none) return -1;
    return rentalContractButtonRect(list_->cellRect(row, kRentalStatusCell)).contains(point) ? row : -1;
}

bool RentalsScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched != list_->viewport()) return QWidget::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    // Presses pass through untouched. The release opens the contract, and the double click is
    // taken only so that the list does not act on it.
    if (type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick) return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    const int row = contractButtonRowAt(mouse->position().toPoint());
    if (row < 0) return false;
    // The button takes the click: the row is neither selected nor opened.
    if (type == QEvent::MouseButtonRelease && rowExtras(row).contract == RentalContractButton::enabled) {
        const auto config = listBody_.sharedConfig();
        // A copy, because openContract may bring a new config and a refresh, which would replace
        // the groups a reference points into.
        const RentalRecord primary = primaryRentalRecord(listBody_.shownGroup(static_cast<std::size_t>(row)));
        config->openContract(primary);
    }
    return true;
}

// Searches all groups, not just the shown ones, and returns a copy that stays valid after the next
// refresh.
std::optional<RentalGroup> RentalsScreen::findRentalGroupOf(const RentalRecord& rental) const {
    for (const RentalGroup& group : listBody_.groups()) {
        for (const RentalRecord& record : group.records) {
            // An id of 0 cannot tell records apart, so such rentals are matched by comparing the
            // whole record.
            if (rental.id != 0 ? record.id == rental.id : record == rental) return group;
        }
    }
    return std::nullopt;
}

// Builds the board and its actions on the first call, then hands it fresh inputs on every call.
// Both refresh() and tick() come through here.
void RentalsScreen::showBoard() {
    if (board_ == nullptr) {
        RentalScheduleBoardActions actions;
        // Each action reads the config of the moment, kept alive while it runs.
        actions.newRental = [this] {
            const auto config = listBody_.sharedConfig();
            if (config->newRental) config->newRental(std::nullopt);
        };
        // Left unset when the config offers no such action, so the board can tell. The check
        // inside covers a later config that has dropped it.
        if (config().newRentalFromSlot) {
            actions.newRentalFromSlot = [this](const NewRentalSlot& slot) {
                const auto config = listBody_.sharedConfig();
                if (config->newRentalFromSlot) config->newRentalFromSlot(slot);
            };
        }
        if (config().newBookingFromSlot) {
            actions.newBookingFromSlot = [this](const NewBookingSlot& slot) {
                const auto config = listBody_.sharedConfig();
                if (config->newBookingFromSlot) config->newBookingFromSlot(slot);
            };
        }
        actions.selectRental = [this](const RentalRecord& rental) {
            const auto config = listBody_.sharedConfig();
            if (config->selectRental) config->selectRental(rental);
            if (config->showNotice) config->showNotice("Выбран прокат: " + rental.inventory_name, 4);
        };
        actions.selectBooking = [this](const BookingRecord& booking) {
            const auto config = listBody_.sharedConfig();
            // Without a handler nothing gets selected, so the notice is skipped too.
            if (!config->selectBooking) return;
            config->selectBooking(booking);
            if (config->showNotice) config->showNotice("Выбрана бронь: " + booking.inventory_name, 4);
        };
        actions.openRowMenu = [this](const RentalRecord& rental, QPoint at) {
            const std::optional<RentalGroup> group = findRentalGroupOf(rental);
            if (!group) return;
            const auto config = listBody_.sharedConfig();
            showRowContextMenu(
                buildRentalRowActions(*config, *group), this,
                [config, group = *group](const QString& id) { dispatchRentalRowAction(*config, group, id); }, at);
        };
        actions.openRental = [this](const RentalRecord& rental) {
            const std::optional<RentalGroup> group = findRentalGroupOf(rental);
            const auto config = listBody_.sharedConfig();
            if (group) dispatchRentalRowAction(*config, *group, QStringLiteral("open"));
        };
        if (config().openBike) {
            actions.openBike = [this](const InventoryItemRecord& bike) {
                const auto config = listBody_.sharedConfig();
                if (config->openBike) config->openBike(bike);
            };
        }
        actions.showNotice = [this](const std::string& text) {
            const auto config = listBody_.sharedConfig();
            if (config->showNotice) config->showNotice(text, 4);
        };
        actions.setZoom = [this](double zoom) { change([&](RentalsScreenState& s) { s.zoom = zoom; }); };
        // Moves the day without change(): the day is not stored and does not count as a filter
        // choice for paging.
        actions.setBoardDay = [this](const Instant& day) {
            state_.boardDay = day;
            state_.now = clock_.now().toLocal();
            refresh();
        };
        actions.setView = [this](const std::string& view) {
            change([&](RentalsScreenState& s) {
                s.viewMode = view;
                s.now = clock_.now().toLocal();
            });
            if (board_ != nullptr) board_->clearAutoScrollKey();
        };
        actions.setSearch = [this](const std::string& text) {
            change([&](RentalsScreenState& s) { setRentalSearch(s, text); });
        };
        actions.setStatusFilter = [this](const std::string& status) {
            // Set directly, so a status picked on the board lasts for this screen but is not
            // stored by this action; it still counts as a filter choice.
            state_.statusFilter = status;
            fillingForFilter_ = true;
            refresh();
        };
        board_ = new RentalScheduleBoard(std::move(actions), clock_);
        boardHost_->layout()->addWidget(board_);
    }
    RentalScheduleBoardInputs inputs;
    inputs.handOver = boardHandOver_;
    inputs.rentals = config().rentals;
    inputs.bookings = config().bookings;
    inputs.busy = config().busy;
    inputs.zoom = state_.zoom;
    inputs.boardDay = state_.boardDay;
    inputs.now = state_.now;
    inputs.searchText = state_.searchText;
    inputs.statusFilter = state_.statusFilter;
    board_->setInputs(std::move(inputs));
}

// Copies the groups behind the shown positions, in shown order, so the board follows the list's
// filters and sort.
std::vector<RentalGroup> RentalsScreen::shownGroups() const {
    std::vector<RentalGroup> groups;
    groups.reserve(listBody_.shown().size());
    for (const std::size_t i : listBody_.shown()) groups.push_back(listBody_.groups()[i]);
    return groups;
}

// Closed rentals are paged in by recency, whatever the dates, while the list
// opens on today's: see `historyPagingDistance`.
void RentalsScreen::checkPaging(bool scrolled) {
    // Loads nothing while another page is in front or the screen is hidden, which is why
    // showEvent() asks again.
    if (body_->currentWidget() != listPage_ || !isVisible()) return;
    if (const std::optional<int> distance =
            historyPagingDistance(*list_->verticalScrollBar(), scrolled, fillingForFilter_))
        paging_.onScrolled(*distance);
}

void RentalsScreen::tick() {
    // A scheduled call runs once, so the next is set first; the early returns below would
    // otherwise stop the clock for good.
    ticker_ = ScheduledCall(clock_, kRentalBoardTick, [this] { tick(); });
    // A hidden screen, the list view and a board turned to another day have nothing to move with
    // the time.
    if (!shown_on_screen_ || state_.viewMode != "board" || !boardDayIsCurrent(state_)) return;
    state_.now = clock_.now().toLocal();
    // Only the board follows the clock: its now line and overdue bars.
    if (board_ != nullptr && boardHandOver_) showBoard();
}

void RentalsScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    shown_on_screen_ = true;
    // Only the first show reads the store; later ones keep the state the screen already has.
    if (!storedValuesIn_) restoreStoredValues();
    checkPaging(false);
}

void RentalsScreen::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // From here tick() keeps rescheduling itself but leaves the board alone until the next show.
    shown_on_screen_ = false;
}

}  // namespace nurv
