/*
 * Shows the bookings as a filtered, selectable list under metric tiles and a toolbar. The shell
 * hands in a config of data, a busy flag and callbacks; the screen keeps the filter and a local
 * selection, and reports actions back through those callbacks. Changes to the config, the filter
 * or the selection all end in refresh(), which filters the loaded bookings, updates tiles and
 * toolbar and, if the visible content differs, rebuilds the rows. Rows are built lazily in pages
 * as the list scrolls. Work started from a row or a filter control is posted to the next event
 * loop turn, because it may replace the very rows it came from.
 */
#include "bookings/screens/bookings_screen.h"

#include "bookings/rules/booking_words.h"
#include "cache/lists/booking_projection.h"
#include "core/base/text.h"
#include "core/database/ui_preference_store.h"
#include "core/text/flexible_date.h"
#include "core/text/money_format.h"
#include "core/words/payment_method_catalog.h"
#include "rentals/operations/rules/payment_methods.h"
#include "rentals/screens/list/rental_list_icons.h"
#include "rentals/screens/payment_status_label.h"
#include "ui/controls/app_buttons.h"
#include "ui/kit/empty_state_placeholder.h"
#include "ui/kit/metric_tile_group.h"
#include "ui/kit/row_context_menu.h"
#include "ui/kit/section_toolbar.h"
#include "ui/theme/app_colors.h"
#include "ui/toolbar/toolbar_action_item.h"
#include "ui/toolbar/toolbar_caption.h"
#include "ui/toolbar/toolbar_date_field.h"
#include "ui/toolbar/toolbar_dropdown.h"
#include "ui/toolbar/toolbar_search_field.h"
#include "ui/user_view_preference.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace nurv {

namespace {

// The names under which the filter is saved: a renamed key no longer finds the value stored
// before, and the constructor falls back to its default.
constexpr const char* kSearchKey = "bookings.search";
constexpr const char* kStatusKey = "bookings.status";
constexpr const char* kPaymentKey = "bookings.payment";
// The two dates go through the list filter calls of the preference store, the three keys above
// through the user view ones. Reading in the constructor and writing in storeFilter() must stay
// paired this way.
constexpr const char* kDateFromKey = "bookings.date.from";
constexpr const char* kDateToKey = "bookings.date.to";
// The rows built at a time: more than a tall list area shows.
constexpr std::size_t kBookingRowsPage = 30;

// A row: a tap selects it, a right click opens its menu.
class BookingRowFrame : public QFrame {
public:
    // Either callback may be empty; the handlers test before they call.
    BookingRowFrame(std::function<void()> tap, std::function<void(QPoint)> menu, QWidget* parent = nullptr)
        : QFrame(parent), tap_(std::move(tap)), menu_(std::move(menu)) {}

protected:
    // The tap runs before the base handler, so it must not delete this frame on the spot. The
    // callback from buildRow() only posts the selection, which keeps the frame alive until this
    // method returns.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && tap_) tap_();
        QFrame::mouseReleaseEvent(event);
    }
    // The position is passed on in global coordinates. The base handler is not called: it would
    // ignore the event and let it travel on to the parent widgets.
    void contextMenuEvent(QContextMenuEvent* event) override {
        if (menu_) menu_(event->globalPos());
    }

private:
    std::function<void()> tap_;
    std::function<void(QPoint)> menu_;
};

// The screen's texts, rows and chips take their look from the one sheet the
// screen sets (bookingsScreenStyleSheet): each names its part by a
// property, where a sheet of its own would be parsed and polished for each.
constexpr const char* kBookingPart = "bookingPart";

// The nine colours are filled in by one arg() call, so the order of its arguments is the
// numbering: the seventh, primaryTint, is %7 and serves both the selected row and the strong chip.
// Nine is also the most this overload takes, so a tenth colour needs a second call.
QString bookingsScreenStyleSheet(const AppColors& c) {
    // The strong primary on the chips: the plain one on its tint falls just
    // short of 4.5:1.
    return QStringLiteral(
               "QLabel#bookings_title { font-size: 22px; font-weight: 800; color: %1; } "
               "QLabel#bookings_count_badge { background: %2; color: %3; border-radius: 9px; padding: 1px 8px; "
               "font-weight: 700; } "
               "QLabel#bookings_summary { color: %4; } "
               "QLabel[bookingPart=\"column\"] { font-weight: 700; color: %4; } "
               "QScrollArea#bookings_rows_area, QWidget#bookings_rows_host { background: transparent; } "
               "QFrame[bookingPart=\"row\"] { background: %5; border-bottom: 1px solid %6; } "
               "QFrame[bookingPart=\"selectedRow\"] { background: %7; border-bottom: 1px solid %6; } "
               "QLabel[bookingPart=\"title\"] { font-weight: 700; color: %1; } "
               "QLabel[bookingPart=\"subtitle\"] { color: %4; } "
               "QLabel[bookingPart=\"chip\"] { background: %8; color: %4; border-radius: 8px; padding: 4px 10px; "
               "font-weight: 700; } "
               "QLabel[bookingPart=\"strongChip\"] { background: %7; color: %9; border-radius: 8px; "
               "padding: 4px 10px; font-weight: 700; }")
        .arg(c.text.name(), c.primary.name(), c.onPrimary.name(), c.textSecondary.name(), c.surface.name(),
             c.border.name(), c.primaryTint.name(), c.surfaceMuted.name(), c.primaryStrong.name());
}

// The part property is set before the label is first polished. A property selector is matched at
// polishing, so changing it on a visible label would not restyle it by itself.
QLabel* chip(const QString& text, bool emphasised, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setToolTip(text);
    label->setProperty(kBookingPart, emphasised ? QStringLiteral("strongChip") : QStringLiteral("chip"));
    return label;
}

}  // namespace

// Starts with an empty config: no list and no callbacks. Every use of the config tests for that,
// so the screen works as an empty list until setConfig() is called.
BookingsScreen::BookingsScreen(UiPreferenceStore* preferences, Clock& clock, QWidget* parent)
    : BookingsScreen(preferences, clock, BookingsScreenConfig{}, parent) {}

// Restores the filter first, then builds the widgets, then calls refresh(). The toolbar controls
// take their first values from filter_, and refresh() writes to nearly every widget made here, so
// neither step can move up. A null preference store is allowed and means nothing is restored or
// saved.
BookingsScreen::BookingsScreen(UiPreferenceStore* preferences, Clock& clock, BookingsScreenConfig config,
                               QWidget* parent)
    : QWidget(parent), preferences_(preferences), clock_(clock), config_(std::move(config)) {
    setObjectName(QStringLiteral("bookings_screen"));
    // With nothing stored, both dates are today, so a first visit lists a single day rather than
    // every booking.
    const std::string today = formatDateDayMonthYear(clock_.now());
    filter_.dateFrom = today;
    filter_.dateTo = today;
    if (preferences_ != nullptr) {
        filter_.dateFrom = preferences_->readListFilterValue(kDateFromKey).value_or(today);
        filter_.dateTo = preferences_->readListFilterValue(kDateToKey).value_or(today);
        filter_.search = preferences_->readUserViewPreference(kSearchKey).value_or("");
        filter_.status = preferences_->readUserViewPreference(kStatusKey).value_or("");
        filter_.payment = preferences_->readUserViewPreference(kPaymentKey).value_or("");
    }
    setStyleSheet(bookingsScreenStyleSheet(currentAppColors()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(10);

    auto* head = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Брони"), this);
    title->setObjectName(QStringLiteral("bookings_title"));
    badge_ = new QLabel(this);
    badge_->setObjectName(QStringLiteral("bookings_count_badge"));
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("bookings_summary"));
    head->addWidget(title);
    head->addSpacing(10);
    head->addWidget(badge_);
    head->addWidget(summary_);
    head->addStretch(1);
    layout->addLayout(head);

    metrics_ = new MetricTileGroup(QStringLiteral("bookings_metrics"), {}, this);
    layout->addWidget(metrics_);
    buildToolbar(layout);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("bookings_table_header"));
    header->setFixedHeight(40);
    auto* headerRow = new QHBoxLayout(header);
    // The left margin puts the first caption above the row titles: a row has a margin of 12, an
    // icon 32 wide and a spacing of 10, and 12 + 32 + 10 = 54. Change it together with those
    // values in buildRow().
    headerRow->setContentsMargins(54, 0, 12, 0);
    // The stretch factors 4, 4 and 2 repeat those buildRow() gives its three columns; they must
    // change together to keep captions and cells in line.
    const std::pair<const char*, int> columns[] = {{"Бронь", 4}, {"Клиент / время", 4}, {"Действия", 2}};
    for (const auto& [text, flex] : columns) {
        auto* label = new QLabel(QString::fromUtf8(text), header);
        label->setProperty(kBookingPart, QStringLiteral("column"));
        headerRow->addWidget(label, flex);
    }
    layout->addWidget(header);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("bookings_rows_area"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    // Created without a parent because the scroll area takes ownership in setWidget().
    rowsHost_ = new QWidget;
    rowsHost_->setObjectName(QStringLiteral("bookings_rows_host"));
    rowsHost_->setAutoFillBackground(false);
    // Below the last row the list shows the page, not the default window
    // (the screen's sheet).
    rowsLayout_ = new QVBoxLayout(rowsHost_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    // The host needs its layout before it is handed over; Qt does not show a scroll area's widget
    // whose layout is added later.
    scroll->setWidget(rowsHost_);
    layout->addWidget(scroll, 1);
    // Set before the connections below, since their handler reads the scroll bar through it.
    rowsArea_ = scroll;
    // Rows are built a page at a time: the next page when the list is
    // scrolled near its end or does not fill its area.
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { appendRowsWhenNearEnd(); });
    // Appending rows changes the range, which calls the handler again, so pages keep coming until
    // the area is filled or the bookings run out. Resizing the window takes the same path.
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { appendRowsWhenNearEnd(); });
    refresh();
}

// Expects filter_ to be restored already. It also fills the control lists and action pointers by
// which refresh() enables and disables the toolbar.
void BookingsScreen::buildToolbar(QVBoxLayout* layout) {
    const AppColors& colors = currentAppColors();
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("bookings_search"));
    search_->setText(toQString(filter_.search));
    auto* searchField = new ToolbarSearchField(
        {search_, QStringLiteral("Клиент или велосипед"), true, 240,
         [this](const QString& text) { changeFilter([&](BookingsFilter& f) { f.search = toStdString(text); }); }},
        clock_);
    status_ = new ListFilterDropdown(
        toQString(filter_.status), bookingStatusOptions(),
        [this](const QString& value) { changeFilter([&](BookingsFilter& f) { f.status = toStdString(value); }); }, true,
        170);
    status_->setObjectName(QStringLiteral("bookings_status_filter"));
    payment_ = new ListFilterDropdown(
        toQString(filter_.payment), bookingPaymentOptions(),
        [this](const QString& value) { changeFilter([&](BookingsFilter& f) { f.payment = toStdString(value); }); },
        true, 170);
    payment_->setObjectName(QStringLiteral("bookings_payment_filter"));
    dateFrom_ = new QLineEdit(this);
    dateFrom_->setObjectName(QStringLiteral("bookings_date_from"));
    dateFrom_->setText(toQString(filter_.dateFrom));
    dateTo_ = new QLineEdit(this);
    dateTo_->setObjectName(QStringLiteral("bookings_date_to"));
    dateTo_->setText(toQString(filter_.dateTo));
    // Takes both dates from the fields whichever of them changed, so the filter always holds the
    // pair as it is displayed.
    const auto onDates = [this] {
        changeFilter([&](BookingsFilter& f) {
            f.dateFrom = toStdString(dateFrom_->text());
            f.dateTo = toStdString(dateTo_->text());
        });
    };
    auto* from = new ToolbarDateField(dateFrom_, true, onDates, clock_);
    auto* to = new ToolbarDateField(dateTo_, true, onDates, clock_);
    // editingFinished also comes when the field merely loses focus. The filter is then stored
    // again unchanged, and refresh() finds equal rows and keeps them.
    connect(dateFrom_, &QLineEdit::editingFinished, this, onDates);
    connect(dateTo_, &QLineEdit::editingFinished, this, onDates);

    // Makes one toolbar action. The name becomes part of the object name, so "issue" gives
    // bookings_issue; a missing glyph gives an empty icon, and a destructive action gets the
    // danger colour.
    const auto action = [&](const char* name, const char* label, std::function<void()> press,
                            std::optional<RentalGlyph> glyph, bool destructive = false) {
        auto* button = new ToolbarActionItem(
            {QString::fromUtf8(label), std::move(press),
             glyph ? rentalGlyphIcon(*glyph, destructive ? colors.danger : colors.primary) : QIcon(), false,
             destructive});
        button->setObjectName(QStringLiteral("bookings_") + QLatin1String(name));
        return button;
    };
    // Clears the dates as well, which opens the list to all days. This differs from the defaults
    // of a first start, where both dates are today.
    const auto clearAll = [this] { changeFilter([](BookingsFilter& f) { f = BookingsFilter{}; }); };
    auto* all = action("all", "Все", clearAll, std::nullopt);
    // Drops search, status and payment too, so the result is the whole day and not the day within
    // the former filter. The day is read from the clock at the press, which stays right when the
    // screen is left open past midnight.
    auto* today = action(
        "today", "Сегодня",
        [this] {
            const std::string day = formatDateDayMonthYear(clock_.now());
            changeFilter([&](BookingsFilter& f) { f = BookingsFilter{"", "", "", day, day}; });
        },
        std::nullopt);
    auto* reset = action("reset", "Сброс фильтров", clearAll, RentalGlyph::filterOff);
    // Takes a pointer to a config member instead of the callback itself, because setConfig()
    // replaces the whole config later. Selection and callback are both looked up at the press, so
    // a button acts on the current state.
    const auto withSelection = [this](BookingAction BookingsScreenConfig::*member) {
        return [this, member] {
            // A selected booking that the filters hide yields nothing here, so a toolbar action
            // cannot touch a booking the user does not see.
            const std::optional<BookingRecord> chosen = visibleSelection();
            const BookingAction& run = config_.*member;
            if (chosen && run) run(*chosen);
        };
    };
    auto* add = action(
        "new", "Новая бронь",
        [this] {
            if (config_.newBooking) config_.newBooking();
        },
        RentalGlyph::add);
    issueAction_ = action("issue", "Выдать бронь", withSelection(&BookingsScreenConfig::issue), RentalGlyph::bike);
    openAction_ = action("open", "Открыть бронь", withSelection(&BookingsScreenConfig::open), RentalGlyph::openInNew);
    cancelAction_ = action("cancel", "Отменить бронь", withSelection(&BookingsScreenConfig::cancel),
                           RentalGlyph::busyCalendar, true);
    deleteAction_ = action("delete", "Удалить бронь", withSelection(&BookingsScreenConfig::remove),
                           RentalGlyph::deleteForever, true);
    auto* history = action(
        "history", "История",
        [this] {
            if (config_.history) config_.history();
        },
        RentalGlyph::history);
    auto* update = action(
        "refresh", "Обновить",
        [this] {
            if (config_.refresh) config_.refresh();
        },
        RentalGlyph::refresh);
    auto* bar =
        new SectionToolbar({new ToolbarLabeledItem(QStringLiteral("Поиск"), searchField),
                            new ToolbarLabeledItem(QStringLiteral("Статус"), status_),
                            new ToolbarLabeledItem(QStringLiteral("Оплата"), payment_),
                            new ToolbarLabeledItem(QStringLiteral("Дата от"), from),
                            new ToolbarLabeledItem(QStringLiteral("до"), to), all, today, reset, new ToolbarDivider,
                            add, issueAction_, openAction_, cancelAction_, deleteAction_, history, update},
                           QStringLiteral("bookings_toolbar"));
    bar->setObjectName(QStringLiteral("bookings_toolbar"));
    layout->addWidget(bar);
    // Two groups that refresh() switches off while the shell is busy. The four selection actions
    // are in neither, because they also depend on which booking is selected.
    filterControls_ = {searchField, status_, payment_, from, to, all, today, reset};
    busyControls_ = {add, history, update};
}

void BookingsScreen::setConfig(BookingsScreenConfig config) {
    config_ = std::move(config);
    refresh();
}

// Applies the change, brings the controls in line, saves, and leaves the rows to a later turn. The
// text fields are written only when they differ: setText() moves the cursor to the end, which
// would disturb someone typing in the middle of the search text.
void BookingsScreen::changeFilter(const std::function<void(BookingsFilter&)>& change) {
    change(filter_);
    // The controls show the new values (a field's own change leaves it as is).
    if (toStdString(search_->text()) != filter_.search) search_->setText(toQString(filter_.search));
    if (toStdString(dateFrom_->text()) != filter_.dateFrom) dateFrom_->setText(toQString(filter_.dateFrom));
    if (toStdString(dateTo_->text()) != filter_.dateTo) dateTo_->setText(toQString(filter_.dateTo));
    status_->setValue(QVariant(toQString(filter_.status)));
    payment_->setValue(QVariant(toQString(filter_.payment)));
    storeFilter();
    // Rows are rebuilt on the next turn, outside the control's own signal.
    QPointer<BookingsScreen> self(this);
    // The timer is bound to this screen, so a pending refresh is dropped if the screen is
    // destroyed first.
    QTimer::singleShot(0, this, [self] {
        if (!self.isNull()) self->refresh();
    });
}

// Writes all five values on each change, empty ones included, so that a cleared filter replaces
// the saved one. Without a store the filter lasts as long as the screen.
void BookingsScreen::storeFilter() {
    if (preferences_ == nullptr) return;
    saveUserViewPreference(*preferences_, kSearchKey, filter_.search);
    saveUserViewPreference(*preferences_, kStatusKey, filter_.status);
    saveUserViewPreference(*preferences_, kPaymentKey, filter_.payment);
    preferences_->persistListFilterValue(kDateFromKey, filter_.dateFrom);
    preferences_->persistListFilterValue(kDateToKey, filter_.dateTo);
}

// The shell's selection goes first and the local id serves only when there is none; the result is
// then looked up among the shown rows. It reads shown_, so within refresh() it must come after the
// filtering.
std::optional<BookingRecord> BookingsScreen::visibleSelection() const {
    const std::vector<BookingRecord> none;
    // A missing list is treated as an empty one; the local vector gives the reference something to
    // bind to for the length of the call.
    const std::vector<BookingRecord>& loaded = config_.bookings ? *config_.bookings : none;
    return visibleBookingSelection(shown_, resolvedBookingSelection(loaded, config_.selectedBooking, localSelection_));
}

// The bike is part of the name because a booking of several bikes has one row for each. Example:
// id -7 with bike 12 gives booking_row_7_12, and a row without a bike ends in 0.
QString BookingsScreen::rowName(const BookingRecord& booking) {
    return QStringLiteral("booking_row_%1_%2").arg(std::llabs(booking.id)).arg(booking.inventory_id.value_or(0));
}

// The booking must not be a reference into shown_, because refresh() assigns that list anew. The
// row callbacks pass copies they captured.
void BookingsScreen::selectRow(const BookingRecord& booking) {
    localSelection_ = booking.id;
    if (config_.select) config_.select(booking);
    // The row shows as selected and the toolbar follows the selection.
    refresh();
}

// The order here is the order in the menu, and showRowMenu() places its dividers by these ids.
// While busy, only opening and refreshing remain enabled; issuing, no-show and cancelling also
// need an open booking.
std::vector<std::pair<std::string, bool>> BookingsScreen::rowMenuEntries(const BookingRecord& booking) const {
    const bool idle = !config_.busy;
    const bool open = isOpenBookingStatus(booking) && idle;
    return {{"open", true},         {"activate", open},         {"no_show", open},        {"payment_cash", idle},
            {"payment_card", idle}, {"payment_transfer", idle}, {"payment_online", idle}, {"payment_unpaid", idle},
            {"cancel", open},       {"delete", idle},           {"refresh", true}};
}

// Selects the row first, so that the shell and the toolbar already point at this booking when the
// action runs. The booking is used again after that refresh, so callers must pass a copy that
// outlives it. An unknown id only selects.
void BookingsScreen::runRowAction(const BookingRecord& booking, const std::string& id) {
    selectRow(booking);
    const auto run = [&booking](const BookingAction& action) {
        if (action) action(booking);
    };
    const auto pay = [&](const std::string& method, const std::string& status) {
        if (config_.payment) config_.payment(booking, method, status);
    };
    if (id == "open") run(config_.open);
    if (id == "activate") run(config_.issue);
    if (id == "no_show") run(config_.noShow);
    if (id == "payment_cash") pay("Наличные", "paid");
    if (id == "payment_card") pay("Карта", "paid");
    if (id == "payment_transfer") pay("Перевод", "paid");
    if (id == "payment_online") pay("Онлайн", "paid");
    // Marking as unpaid keeps the booking's own payment method and changes the status alone; the
    // four entries above set both.
    if (id == "payment_unpaid") pay(booking.payment_type, "unpaid");
    if (id == "cancel") run(config_.cancel);
    if (id == "delete") run(config_.remove);
    if (id == "refresh" && config_.refresh) config_.refresh();
}

void BookingsScreen::showRowMenu(const BookingRecord& booking, QWidget* row, const QPoint& at) {
    // Holds a label for each menu id except the payment methods. An id added to rowMenuEntries()
    // needs an entry here, since at() throws for a missing one.
    static const std::map<std::string, const char*> labels = {
        {"open", "Открыть бронь"},    {"activate", "Выдать бронь"},
        {"no_show", "Не явился"},     {"payment_unpaid", "Оплата: Не оплачено"},
        {"cancel", "Отменить бронь"}, {"delete", "Удалить бронь"},
        {"refresh", "Обновить"}};
    // The kit's row menu draws a disabled entry as disabled.
    std::vector<RowContextAction> actions;
    // The prefix "payment_" has 8 characters, so "payment_cash" is cut to the code "cash" for the
    // name lookup. "payment_unpaid" shares the prefix but names no method, hence its exclusion and
    // its fixed label.
    for (const auto& [id, enabled] : rowMenuEntries(booking)) {
        RowContextAction action;
        action.id = toQString(id);
        // The payment entries read the organisation's names of the methods.
        action.label = id.starts_with("payment_") && id != "payment_unpaid"
                           ? QStringLiteral("Оплата: ") + toQString(paymentMethodName(id.substr(8)))
                           : QString::fromUtf8(labels.at(id));
        action.enabled = enabled;
        action.destructive = id == "cancel" || id == "delete";
        action.dividerBefore = id == "payment_cash" || id == "cancel" || id == "refresh";
        actions.push_back(std::move(action));
    }
    // The menu may outlive the screen, so its callback holds a guarded pointer and its own copy of
    // the booking.
    QPointer<BookingsScreen> self(this);
    showRowContextMenu(
        actions, row,
        [self, booking](const QString& id) {
            // Runs after the menu has closed, so the rows may be rebuilt.
            if (!self.isNull()) self->runRowAction(booking, toStdString(id));
        },
        at);
}

// Builds one row for one booking record. The callbacks capture the record by value, since shown_
// may be replaced while the row still exists; they stay current because refresh() rebuilds the
// rows whenever a shown record differs.
QWidget* BookingsScreen::buildRow(const BookingRecord& b, bool selected) {
    const AppColors& colors = currentAppColors();
    QPointer<BookingsScreen> self(this);
    auto* row = new BookingRowFrame(
        [self, b] {
            // Selecting may replace all rows, so it waits until the mouse event of this row has
            // been handled.
            QTimer::singleShot(0, self.data(), [self, b] {
                if (!self.isNull()) self->selectRow(b);
            });
        },
        [self, b](QPoint at) {
            if (self.isNull()) return;
            // The row is looked up by name at the time of the click, and the screen itself stands
            // in as the menu's owner if none is found.
            QWidget* shown = self->rowsHost_->findChild<QWidget*>(rowName(b));
            self->showRowMenu(b, shown != nullptr ? shown : self.data(), at);
        });
    row->setObjectName(rowName(b));
    row->setProperty("selected", selected);
    // The look is fixed when the row is built; a change of selection rebuilds the rows instead of
    // switching this property.
    row->setProperty(kBookingPart, selected ? QStringLiteral("selectedRow") : QStringLiteral("row"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 8, 12, 8);
    line->setSpacing(10);

    const bool cancelled = isCancelledLikeBooking(b);
    const QColor iconColor =
        cancelled ? pickLightOrDarkColor(QColor(239, 108, 0), QColor(239, 108, 0)) : colors.textSecondary;
    // The first match wins: a cancelled booking with a change still pending shows the clock, not
    // the cancel sign.
    const RentalGlyph glyph = hasPendingLocalChange(b) ? RentalGlyph::clock
                              : cancelled              ? RentalGlyph::cancel
                              : isIssuedBooking(b)     ? RentalGlyph::bike
                                                       : RentalGlyph::busyCalendar;
    auto* icon = new QLabel(row);
    icon->setPixmap(rentalGlyphIcon(glyph, iconColor, 22).pixmap(22, 22));
    icon->setFixedWidth(32);
    line->addWidget(icon);

    const auto column = [&](const QString& title, const QString& subtitle, const QString& name) {
        auto* box = new QWidget(row);
        auto* col = new QVBoxLayout(box);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(2);
        auto* top = new QLabel(title, box);
        top->setObjectName(name + QStringLiteral("_title"));
        top->setProperty(kBookingPart, QStringLiteral("title"));
        auto* bottom = new QLabel(subtitle, box);
        bottom->setObjectName(name + QStringLiteral("_subtitle"));
        bottom->setProperty(kBookingPart, QStringLiteral("subtitle"));
        // A label guesses by default whether its text is rich text, so a client or point name
        // containing tags would be drawn as markup; both lines are fixed to plain text.
        bottom->setTextFormat(Qt::PlainText);
        top->setTextFormat(Qt::PlainText);
        col->addWidget(top);
        col->addWidget(bottom);
        return box;
    };
    const std::string client = bookingClientName(b);
    line->addWidget(column(toQString(bookingTitle(b)), toQString(b.point_name), QStringLiteral("booking")), 4);
    // The amount is this row's share, so rowCounts_ must be current before rows are built.
    // Example: a total of 900 over three loaded rows without a price of their own shows 300 on
    // each.
    line->addWidget(
        column(toQString(client.empty() ? std::string("-") : client),
               toQString(bookingTimeDetails(b, bookingRowAmount(b, rowCounts_))), QStringLiteral("booking_client")),
        4);
    auto* actions = new QWidget(row);
    auto* actionsRow = new QHBoxLayout(actions);
    actionsRow->setContentsMargins(0, 0, 0, 0);
    actionsRow->setSpacing(6);
    QLabel* status =
        chip(toQString(bookingStatusChipText(b)), isOpenBookingStatus(b) || hasPendingLocalChange(b), actions);
    status->setObjectName(QStringLiteral("booking_status_chip"));
    QLabel* payment =
        chip(toQString(paymentStatusLabel(b.payment_status)), isPaidPaymentStatus(b.payment_status), actions);
    payment->setObjectName(QStringLiteral("booking_payment_chip"));
    // On the theme's filled button: the icon in its text's colour, muted when
    // disabled.
    auto* issue = new QPushButton(QStringLiteral("Выдать"), actions);
    setAppButtonIcon(issue, rentalGlyphIcon(RentalGlyph::bike, colors.onPrimary), AppButtonLook::filled);
    issue->setObjectName(QStringLiteral("booking_issue_button"));
    // The state is fixed at building, which is why the busy flag is among the values refresh()
    // compares before keeping the rows.
    issue->setEnabled(isOpenBookingStatus(b) && !config_.busy);
    // Issues the row's own booking and leaves the selection as it is, unlike the menu entry, which
    // selects first.
    connect(issue, &QPushButton::clicked, this, [self, b] {
        QTimer::singleShot(0, self.data(), [self, b] {
            if (!self.isNull() && self->config_.issue) self->config_.issue(b);
        });
    });
    actionsRow->addWidget(status);
    actionsRow->addWidget(payment);
    actionsRow->addWidget(issue);
    actionsRow->addStretch(1);
    line->addWidget(actions, 2);
    return row;
}

// Brings everything on the screen in line with config_, filter_ and the selection. Filtering comes
// first because the summary, the toolbar and the rows all read shown_. Tiles and toolbar are
// updated on every call; only the rows can be skipped.
void BookingsScreen::refresh() {
    const std::vector<BookingRecord> none;
    const std::vector<BookingRecord>& loaded = config_.bookings ? *config_.bookings : none;
    shown_ = filterBookings(loaded, filter_, clock_);
    // Counted over the loaded list, so that hiding one bike of a booking by a filter does not
    // raise the share shown on its other rows.
    rowCounts_ = bookingRowCounts(loaded);

    const BookingsMetrics m = bookingsMetrics(loaded, clock_);
    const auto number = [](std::int64_t value) { return QString::number(value); };
    metrics_->setTiles({{QStringLiteral("Всего броней"), number(m.total)},
                        {QStringLiteral("Сегодня"), number(m.today)},
                        {QStringLiteral("Активные"), number(m.open)},
                        {QStringLiteral("Опаздывают"), number(m.late)},
                        {QStringLiteral("Выданы"), number(m.issued)},
                        {QStringLiteral("Отменены"), number(m.cancelled)},
                        {QStringLiteral("Сумма"), toQString(formatRublesExact(m.amount))}});
    summary_->setText(toQString(bookingsSummaryText(loaded, shown_)));
    // The badge counts open bookings among all loaded ones, whatever the filters hide, and
    // disappears at zero.
    badge_->setText(number(m.open));
    badge_->setVisible(m.open > 0);

    const bool idle = !config_.busy;
    for (QWidget* control : filterControls_) control->setEnabled(idle);
    for (QWidget* control : busyControls_) control->setEnabled(idle);
    const std::optional<BookingRecord> visible = visibleSelection();
    // Issuing and cancelling need an open booking; opening and deleting accept any visible
    // selection.
    const bool openSelected = visible && isOpenBookingStatus(*visible);
    issueAction_->setEnabled(idle && openSelected);
    cancelAction_->setEnabled(idle && openSelected);
    openAction_->setEnabled(idle && visible.has_value());
    deleteAction_->setEnabled(idle && visible.has_value());

    // The rows are built again only when what they show changed: the same
    // bookings handed again (a refresh of the shell's lists) keep them.
    BookingRowsShown rowsShown{shown_,       rowCounts_,    localSelection_, config_.selectedBooking,
                               config_.busy, loaded.empty()};
    // Whether the loaded list is empty is compared too: with no rows shown in either case, it
    // decides which of the two placeholders appears.
    if (rows_ != nullptr && rowsShown == rowsShown_) return;
    rowsShown_ = std::move(rowsShown);
    // Cleared before the old rows go, so that a scroll bar signal during the rebuild makes
    // appendRowsWhenNearEnd() return instead of adding to the outgoing list.
    rowsList_ = nullptr;
    if (rows_ != nullptr) {
        rowsLayout_->removeWidget(rows_);
        // Hidden at once, because deleteLater() keeps the old rows alive until the event loop runs
        // again, and they would lie beside the new ones meanwhile.
        rows_->hide();
        rows_->deleteLater();
    }
    rows_ = new QWidget(rowsHost_);
    rows_->setObjectName(QStringLiteral("bookings_rows"));
    auto* list = new QVBoxLayout(rows_);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    // An empty loaded list gets the invitation to create a booking; otherwise the filters are
    // named as the cause. No rows follow in either case, as shown_ is empty.
    if (loaded.empty() || shown_.empty()) {
        auto* empty =
            loaded.empty()
                ? new EmptyStatePlaceholder(rentalGlyphIcon(RentalGlyph::busyCalendar, currentAppColors().primary),
                                            QStringLiteral("Броней пока нет"),
                                            QStringLiteral("Выберите клиента и велосипед, затем создайте бронь."))
                : new EmptyStatePlaceholder(QIcon(), QStringLiteral("По фильтрам ничего не найдено"), QString());
        empty->setObjectName(QStringLiteral("bookings_empty"));
        list->addWidget(empty);
    }
    // Keeps the rows at the top and must stay the last item, since appendRows() inserts just
    // before it.
    list->addStretch(1);
    rowsList_ = list;
    // As many rows as before, so that a tap or a menu deep in the list
    // leaves it where it was.
    const std::size_t wanted = std::max(builtRows_, kBookingRowsPage);
    // Reset after the old count was read above. Example: 60 rows were built and 45 bookings
    // remain, so 45 are built; after only 5 rows, a full page of 30 is asked for.
    builtRows_ = 0;
    appendRows(wanted);
    rowsLayout_->addWidget(rows_);
}

// Keeps the rule that the first builtRows_ entries of shown_ have rows, in the same order.
// Example: with 70 shown, 60 built and 30 asked for, the end is min(70, 90) = 70 and 10 rows are
// added.
void BookingsScreen::appendRows(std::size_t count) {
    const std::size_t end = std::min(shown_.size(), builtRows_ + count);
    for (; builtRows_ < end; ++builtRows_) {
        const BookingRecord& b = shown_[builtRows_];
        // Either selection marks a row. The local one compares the id alone, so all rows sharing
        // that id are highlighted together.
        const bool selected = (localSelection_ && *localSelection_ == b.id) ||
                              (config_.selectedBooking && isSameBooking(*config_.selectedBooking, b));
        // Before the closing stretch.
        rowsList_->insertWidget(rowsList_->count() - 1, buildRow(b, selected));
    }
}

// Serves both scroll bar signals and adds at most one page per call. Example: with a maximum of
// 1200 and a page step of 400, the next page is built from position 800 on.
void BookingsScreen::appendRowsWhenNearEnd() {
    if (rowsList_ == nullptr || builtRows_ >= shown_.size()) return;
    const QScrollBar* bar = rowsArea_->verticalScrollBar();
    // The rows do not fill the list yet, or the last page is in view.
    if (bar->maximum() == 0 || bar->value() >= bar->maximum() - bar->pageStep()) appendRows(kBookingRowsPage);
}

}  // namespace nurv
