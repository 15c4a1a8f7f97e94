/*
 * Shows the activity journal as a filtered, sortable list that grows page by page, with render()
 * redrawing the widgets from one state object. A changed filter loads from offset 0, reaching the
 * end of the scroll loads the next page and appends it, and sorting only redraws the entries
 * already loaded. Loads and date picks are coroutines that hold the panel by QPointer and test it
 * after waiting, because it may be destroyed meanwhile. Each load takes a new request generation,
 * and an answer from an older generation is dropped, so the latest request decides what is shown.
 */
#include "settings/screens/control_centre/activity_journal_panel.h"

#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "settings/screens/control_centre/control_centre_pieces.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/wrap_layout.h"
#include "ui/dialogs/dialog_run.h"
#include "ui/kit/page_scroll_area.h"
#include "ui/theme/app_colors.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace nurv {
namespace activity_journal_panel_parts {

// First line of the failure notice; the text made from the caught exception follows on the next
// line.
constexpr const char* kJournalUnavailableText = "Журнал сервера сейчас недоступен. Проверьте интернет или сессию.";

// HexArgb keeps the alpha channel, which the plain name() would drop from a translucent theme
// colour.
QString panelCss(const QColor& color) { return color.name(QColor::HexArgb); }

// The day on the local calendar, not the UTC one: at UTC+3 the moment 22:30 UTC on 4 May gives 5
// May.
QDate localDate(const Instant& moment) {
    const CalendarFields f = moment.toLocal().fields();
    return QDate(f.year, f.month, f.day);
}

// Takes local noon, well away from midnight, where a clock change can skip or repeat an hour and
// push the moment onto a neighbouring day. If the fields give no moment, the result is a default
// Instant.
Instant instantOfDate(const QDate& date) {
    CalendarFields fields;
    fields.year = date.year();
    fields.month = date.month();
    fields.day = date.day();
    fields.hour = 12;
    const std::optional<Instant> moment = Instant::fromLocalFields(fields);
    return moment ? *moment : Instant();
}

// Asks for a day without blocking the caller: the coroutine is suspended until the dialog
// finishes. Cancelling or closing it gives nullopt.
QCoro::Task<std::optional<QDate>> pickDateInCalendar(QPointer<QWidget> context, QDate initial, QDate first,
                                                     QDate last) {
    auto* dialog = new QDialog(context ? context->window() : nullptr);
    dialog->setObjectName(QStringLiteral("activity-journal-date-picker"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(dialog);
    auto* calendar = new QCalendarWidget;
    calendar->setMinimumDate(first);
    calendar->setMaximumDate(last);
    calendar->setSelectedDate(initial);
    column->addWidget(calendar);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    column->addWidget(buttons);
    // The dialog deletes itself on closing, so its calendar must not be read after the wait. The
    // accepted handler copies the date into this holder, which the coroutine and the handler
    // share.
    auto chosen = std::make_shared<QDate>();
    QObject::connect(dialog, &QDialog::accepted, dialog, [chosen, calendar] { *chosen = calendar->selectedDate(); });
    const int result = co_await runDialogUntilFinished(QPointer<QDialog>(dialog));
    // The holder starts as an invalid QDate, so an acceptance that stored nothing also counts as
    // no choice.
    if (result != QDialog::Accepted || !chosen->isValid()) co_return std::nullopt;
    co_return *chosen;
}

}  // namespace activity_journal_panel_parts

using namespace activity_journal_panel_parts;

// Fetches one page and puts the answer or the failure into the panel's state. The panel must exist
// on entry, as it is read before the first wait.
QCoro::Task<void> runActivityJournalLoad(QPointer<ActivityJournalPanel> self, int generation,
                                         ActivityJournalQuery query, bool append) {
    // Copied before the wait: the panel may be destroyed while the request runs, and its inputs
    // with it, but the loader and the log are still needed then.
    ActivityJournalPages load = self->inputs_.loadPage;
    FailureLogLine log = self->inputs_.log;
    std::optional<ActivityJournalPage> answer;
    std::string failure;
    try {
        answer = co_await load(std::move(query));
    } catch (const std::exception& error) {
        failure = personRefusalShown(error, "activity journal load failed:", log);
    }
    // Drops the answer if the panel is gone or a newer request has started. If request 5 answers
    // after request 6 was sent, it must not touch the state, not even the loading flag, which now
    // belongs to request 6.
    if (self.isNull() || self->state_.requestGeneration != generation) co_return;
    ActivityJournalState& state = self->state_;
    if (answer) {
        state.page = mergeActivityJournalPage(state.page, std::move(*answer), append);
    } else {
        // Only the error text is set; the page stays as it was, so rows loaded earlier remain
        // visible under the notice.
        state.errorText = std::string(kJournalUnavailableText) + "\n" + failure;
    }
    state.loading = false;
    self->render();
}

// Lets the person choose one end of the range, starting from its present day. The panel must exist
// on entry and is tested again after the wait.
QCoro::Task<void> runActivityJournalDatePick(QPointer<ActivityJournalPanel> self, bool isFrom) {
    const ActivityJournalRange range = self->state_.range;
    const QDate initial = localDate(isFrom ? range.from : range.to);
    const Instant now = self->inputs_.clock->now();
    // The last day on offer lies 366 days after today: on 1 March 2025 that is 2 March 2026.
    const QDate last = localDate(now).addDays(366);
    std::optional<QDate> picked;
    // A picker supplied in the inputs replaces the built-in calendar and gets the same start day
    // and limits.
    if (self->inputs_.pickDate) {
        picked = co_await self->inputs_.pickDate(initial, QDate(2020, 1, 1), last);
    } else {
        picked = co_await pickDateInCalendar(QPointer<QWidget>(self.data()), initial, QDate(2020, 1, 1), last);
    }
    // A cancelled choice leaves the range alone and starts no load.
    if (self.isNull() || !picked) co_return;
    self->applyPickedDate(*picked, isFrom);
}

// Builds the fixed widgets once; later changes go through render(), which fills them and rebuilds
// the header, notice and rows. The range is restored before the first render because the date
// buttons and the first query read it, and render() may run only when all the widgets it touches
// exist.
ActivityJournalPanel::ActivityJournalPanel(ActivityJournalPanelInputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)) {
    setObjectName(QStringLiteral("activity-journal-panel"));
    // From here on the clock is never null, so later code dereferences it without a test.
    if (inputs_.clock == nullptr) inputs_.clock = &Clock::system();
    const AppColors& c = currentAppColors();
    const Instant now = inputs_.clock->now();
    // Without a preference reader each key counts as not stored.
    const auto stored = [this](const char* key) -> std::optional<std::string> {
        return inputs_.readPreference ? inputs_.readPreference(key) : std::nullopt;
    };
    // The flag names the bound: false for the start of the range, true for its end.
    state_.range.from = storedJournalDay(stored(kJournalDateFromKey), now, false);
    state_.range.to = storedJournalDay(stored(kJournalDateToKey), now, true);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("activity-journal-search"));
    search_->setPlaceholderText(QStringLiteral("Поиск по всему журналу"));
    search_->addAction(tintedIcon(appSearchIcon(), c.textSecondary, 16), QLineEdit::LeadingPosition);
    // textEdited fires for the person's typing only, so clearing the field in a reset does not
    // schedule another search.
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) { applyActivityJournalSearch(text); });
    column->addWidget(search_);

    filterBar_ = new QWidget;
    auto* filters = new WrapLayout(filterBar_, 10);
    filters->setContentsMargins(0, 0, 0, 0);
    from_ = makeAppButton(QString(), QStringLiteral("activity-journal-from"), AppButtonLook::outlined);
    to_ = makeAppButton(QString(), QStringLiteral("activity-journal-to"), AppButtonLook::outlined);
    for (QPushButton* day : {from_, to_}) setAppButtonIcon(day, appCalendarIcon(), AppButtonLook::outlined);
    connect(from_, &QPushButton::clicked, this, [this] { pickActivityJournalDate(true); });
    connect(to_, &QPushButton::clicked, this, [this] { pickActivityJournalDate(false); });
    point_ = new QComboBox;
    point_->setToolTip(QStringLiteral("Выберите точку"));
    employee_ = new QComboBox;
    employee_->setToolTip(QStringLiteral("Кто изменил"));
    // The item's data holds the point's id, empty for the entry that stands for all points.
    // Choices arriving while render() refills the box are ignored.
    connect(point_, &QComboBox::activated, this, [this](int index) {
        if (!rendering_) choosePoint(toStdString(point_->itemData(index).toString()));
    });
    connect(employee_, &QComboBox::activated, this, [this](int index) {
        if (!rendering_) chooseEmployee(toStdString(employee_->itemData(index).toString()));
    });
    reset_ = makeAppButton(QStringLiteral("Сбросить"), QStringLiteral("activity-journal-reset"), AppButtonLook::text);
    setAppButtonIcon(reset_, appIconNamed(QStringLiteral("filter_off")), AppButtonLook::text);
    connect(reset_, &QPushButton::clicked, this, [this] { resetActivityJournalFilters(); });
    // One row: the selects as high as the date buttons beside them.
    for (QComboBox* select : {point_, employee_}) select->setFixedHeight(from_->sizeHint().height());
    for (QWidget* control : {static_cast<QWidget*>(from_), static_cast<QWidget*>(to_), static_cast<QWidget*>(point_),
                             static_cast<QWidget*>(employee_), static_cast<QWidget*>(reset_)})
        filters->addWidget(control);
    // The controls' widths depend on the bar's width, which is known only after layout, so its
    // resize events are watched.
    filterBar_->installEventFilter(this);
    column->addWidget(filterBar_);

    headerSlot_ = new QWidget;
    auto* headerColumn = new QVBoxLayout(headerSlot_);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    column->addWidget(headerSlot_);
    progress_ = controlCentreThinProgress(QStringLiteral("activity-journal-progress"));
    column->addWidget(progress_);
    noticeSlot_ = new QWidget;
    auto* noticeColumn = new QVBoxLayout(noticeSlot_);
    noticeColumn->setContentsMargins(0, 0, 0, 0);
    column->addWidget(noticeSlot_);
    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("activity-journal-scroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The rows lie on the card's own surface in both colour sets.
    scroll_->viewport()->setAutoFillBackground(false);
    rows_ = new QWidget;
    auto* rowsColumn = new QVBoxLayout(rows_);
    rowsColumn->setContentsMargins(0, 0, 0, 0);
    rowsColumn->setSpacing(0);
    scroll_->setWidget(rows_);
    rows_->setAutoFillBackground(false);
    // Handles the list's own bar only. With that bar switched off the enclosing page scrolls, and
    // followEnclosingPage() listens there instead.
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (scroll_->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) onScrolled();
    });
    // Inside the control centre's scrolled page the list takes its rows'
    // height and the page scrolls: one scroll bar, whose end asks for the
    // next page.
    scrollWithEnclosingPage(scroll_);
    column->addWidget(scroll_, 1);
    auto* footerRow = new QHBoxLayout;
    footer_ = new QLabel;
    footer_->setObjectName(QStringLiteral("activity-journal-footer"));
    footer_->setStyleSheet(QStringLiteral("color: %1;").arg(panelCss(c.textSecondary)));
    footerRow->addWidget(footer_);
    spinner_ = controlCentreIconLabel("sync", c.textSecondary, 16);
    spinner_->setObjectName(QStringLiteral("activity-journal-spinner"));
    footerRow->addWidget(spinner_);
    footerRow->addStretch(1);
    column->addLayout(footerRow);

    refresh_ = makeAppIconButton(controlCentreGlyph("sync"), QStringLiteral("Обновить журнал"),
                                 QStringLiteral("activity-journal-refresh"), AppButtonLook::text);
    connect(refresh_, &QToolButton::clicked, this, [this] { loadActivityAuditPage(0, false); });
    auto* card = new ControlCentreCard(QStringLiteral("Журнал действий"),
                                       QStringLiteral("Кто, где и что изменял сегодня"), content, refresh_, true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
    // Needed although the load below also renders: without a loader that call returns at once, and
    // this render is what shows the offline notice.
    render();
    loadActivityAuditPage(0, false);
}

ActivityJournalPanel::~ActivityJournalPanel() = default;

// Lets the owner ask for a reload by passing a different number. The same number does nothing, so
// it may be passed repeatedly.
void ActivityJournalPanel::setRefreshGeneration(int generation) {
    if (generation == inputs_.refreshGeneration) return;
    inputs_.refreshGeneration = generation;
    loadActivityAuditPage(0, false);
}

// Starts a request for the entries from offset on, with the current filters. With append the
// answer extends the present page; otherwise it begins the list anew. Does nothing without a
// loader.
void ActivityJournalPanel::loadActivityAuditPage(int offset, bool append) {
    if (!inputs_.loadPage) return;
    // Only appending waits its turn, since repeated scroll signals would otherwise ask for the
    // same offset again. A load from the start goes ahead and outdates the running one; the search
    // field stays enabled during a load, so this does happen.
    if (append && state_.loading) return;
    // Raised before the coroutine starts, which makes answers to earlier requests stale from this
    // moment.
    const int generation = ++state_.requestGeneration;
    state_.loading = true;
    state_.errorText.clear();
    ActivityJournalQuery query;
    query.offset = offset;
    query.from = state_.range.from;
    query.to = state_.range.to;
    query.search = state_.searchText;
    query.pointId = state_.pointId;
    query.actorUserId = state_.employeeUserId;
    // Drawn before the request starts: a loader that answers at once renders the result itself,
    // and that must come last.
    render();
    // The task is not kept; the coroutine runs on and reports through the panel's state.
    static_cast<void>(
        runActivityJournalLoad(QPointer<ActivityJournalPanel>(this), generation, std::move(query), append));
}

// The text enters the state at once, but the load waits 300 ms. A load started meanwhile for
// another reason already carries the new text. If the panel is hidden when the time is up, no
// request is made and the text stays for the next one.
void ActivityJournalPanel::applyActivityJournalSearch(const QString& text) {
    state_.searchText = toStdString(text);
    searchTimer_ = ScheduledCall(*inputs_.clock, std::chrono::milliseconds(300), [self = QPointer(this)] {
        if (!self.isNull() && self->isVisible()) self->loadActivityAuditPage(0, false);
    });
}

// Stores both ends as local year-month-day text. The time of day is lost, so the constructor turns
// each day back into a start or an end bound. Point, employee and search text are not stored.
void ActivityJournalPanel::persistActivityJournalDates() {
    if (!inputs_.storePreference) return;
    inputs_.storePreference(kJournalDateFromKey, formatDateYmd(state_.range.from.toLocal()));
    inputs_.storePreference(kJournalDateToKey, formatDateYmd(state_.range.to.toLocal()));
}

// Returns the search, point, employee and dates to their defaults with a single load at the end.
// The sort order is kept.
void ActivityJournalPanel::resetActivityJournalFilters() {
    // A search still waiting would otherwise start a second load after the reset.
    searchTimer_.cancel();
    state_.searchText.clear();
    search_->clear();
    state_.pointId.clear();
    state_.employeeUserId.clear();
    const Instant now = inputs_.clock->now();
    // Both bounds come from one reading of the clock, so they cannot fall on different days around
    // midnight.
    state_.range = {journalDayBound(now, false), journalDayBound(now, true)};
    render();
    persistActivityJournalDates();
    loadActivityAuditPage(0, false);
}

void ActivityJournalPanel::pickActivityJournalDate(bool isFrom) {
    static_cast<void>(runActivityJournalDatePick(QPointer<ActivityJournalPanel>(this), isFrom));
}

// Moves one end of the range to the picked day, stores the dates and reloads. The new range is
// taken whole from applyPickedJournalDate, which sees both ends. The render here updates the date
// buttons even without a loader, when the load would return before drawing.
void ActivityJournalPanel::applyPickedDate(const QDate& picked, bool isFrom) {
    state_.range = nurv::applyPickedJournalDate(state_.range, instantOfDate(picked), isFrom);
    render();
    persistActivityJournalDates();
    loadActivityAuditPage(0, false);
}

// Reorders what is already loaded and sends no request, so the order covers the loaded entries,
// not the whole journal on the server.
void ActivityJournalPanel::chooseSort(const std::string& column) {
    state_.sort = setActivityJournalSort(state_.sort, column);
    render();
}

// Reloads from offset 0, because an offset counted under the old filter means nothing in the new
// result. An empty id lifts the filter.
void ActivityJournalPanel::choosePoint(const std::string& pointId) {
    state_.pointId = pointId;
    loadActivityAuditPage(0, false);
}

// Works as choosePoint() does, for the person who made the change.
void ActivityJournalPanel::chooseEmployee(const std::string& userId) {
    state_.employeeUserId = userId;
    loadActivityAuditPage(0, false);
}

// Brings the widgets in line with the state. While it runs, rendering_ is set, so that signals
// caused by refilling the selects or rebuilding the rows are not taken for the person's actions
// and cannot start a load.
void ActivityJournalPanel::render() {
    rendering_ = true;
    refresh_->setEnabled(!state_.loading);
    renderFilters();
    clearControlCentreLayout(headerSlot_->layout());
    headerSlot_->layout()->addWidget(new ActivityAuditHeader(state_.sort, [self = QPointer(this)](std::string column) {
        if (!self.isNull()) self->chooseSort(column);
    }));
    progress_->setVisible(state_.loading);
    clearControlCentreLayout(noticeSlot_->layout());
    if (!state_.errorText.empty())
        noticeSlot_->layout()->addWidget(
            new ControlCentreNotice("cloud_off", toQString(state_.errorText), ControlCentreTone::warning));
    renderRows();
    // Three cases: no page was ever received, the page is empty, or it has entries. With 50 loaded
    // of 230 the last one reads "Показаны 1–50 из 230".
    if (!state_.page) {
        footer_->setText(QStringLiteral("Нет данных"));
    } else if (state_.page->entries.empty()) {
        footer_->setText(QStringLiteral("Записей нет"));
    } else {
        footer_->setText(QStringLiteral("Показаны 1–%1 из %2")
                             .arg(static_cast<qlonglong>(state_.page->entries.size()))
                             .arg(static_cast<qlonglong>(state_.page->total)));
    }
    // Shown only when a load runs over a page already there; during the first load the progress
    // bar alone shows the work.
    spinner_->setVisible(state_.loading && state_.page.has_value());
    rendering_ = false;
}

// Shows the range, refills both selects from the options of the loaded page and disables the
// filter controls during a load. The search field is left out, so typing is not interrupted.
void ActivityJournalPanel::renderFilters() {
    const bool enabled = !state_.loading;
    from_->setText(QStringLiteral("С ") + toQString(formatDayMonthYear(state_.range.from.toLocal())));
    to_->setText(QStringLiteral("По ") + toQString(formatDayMonthYear(state_.range.to.toLocal())));
    const auto fill = [this](QComboBox* box, const QString& all, const std::vector<JournalFilterOption>* options,
                             const std::string& chosen, const QString& prefix) {
        // Clearing the box also loses its selection, so the chosen entry is looked up again by id.
        // findData gives -1 for an id not among the options, and the first entry is shown then.
        box->clear();
        box->addItem(all, QString());
        if (options != nullptr)
            for (const JournalFilterOption& option : *options)
                box->addItem(toQString(option.label), toQString(option.id));
        const int index = box->findData(toQString(chosen));
        box->setCurrentIndex(index < 0 ? 0 : index);
        // The object name carries the chosen id: point "p7" makes it "audit-point-p7". Code that
        // finds the box by name has to follow the selection.
        box->setObjectName(prefix + toQString(chosen));
    };
    fill(point_, QStringLiteral("Все точки"), state_.page ? &state_.page->pointOptions : nullptr, state_.pointId,
         QStringLiteral("audit-point-"));
    fill(employee_, QStringLiteral("Все сотрудники"), state_.page ? &state_.page->employeeOptions : nullptr,
         state_.employeeUserId, QStringLiteral("audit-employee-"));
    for (QWidget* control : {static_cast<QWidget*>(from_), static_cast<QWidget*>(to_), static_cast<QWidget*>(point_),
                             static_cast<QWidget*>(employee_), static_cast<QWidget*>(reset_)})
        control->setEnabled(enabled);
    placeFilters();
}

// Rebuilds the list from nothing. Without a loader it shows the offline notice, and during a first
// load it stays blank, so the text for an empty journal does not appear before an answer has come.
void ActivityJournalPanel::renderRows() {
    QLayout* layout = rows_->layout();
    clearControlCentreLayout(layout);
    const AppColors& c = currentAppColors();
    const auto notice = [layout, &c](const QString& text, const QString& key) {
        auto* label = new QLabel(text);
        label->setObjectName(key);
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("color: %1; padding: 24px;").arg(panelCss(c.textSecondary)));
        layout->addWidget(label);
    };
    if (!inputs_.loadPage) {
        notice(QStringLiteral("Журнал доступен только при входе онлайн"), QStringLiteral("activity-journal-offline"));
    } else if (state_.page || !state_.loading) {
        // The sorted rows go into a separate vector and are not written back to the page, whose
        // entry count serves as the offset of the next load.
        const std::vector<ActivityJournalEntry> rows = state_.page
                                                           ? sortActivityJournalRows(state_.page->entries, state_.sort)
                                                           : std::vector<ActivityJournalEntry>{};
        for (const ActivityJournalEntry& entry : rows) {
            layout->addWidget(new ActivityAuditRow(entry, inputs_.openEntry));
            auto* divider = new QFrame;
            divider->setFrameShape(QFrame::HLine);
            divider->setStyleSheet(QStringLiteral("color: %1;").arg(panelCss(c.border)));
            layout->addWidget(divider);
        }
        // The text is trimmed first, so a search of spaces alone gets the message for the period,
        // not the one for a search.
        if (rows.empty())
            notice(trimText(state_.searchText).empty() ? QStringLiteral("За выбранный период действий нет")
                                                       : QStringLiteral("По этому запросу ничего не найдено"),
                   QStringLiteral("activity-journal-empty"));
    }
    // The cast holds because the constructor gives rows_ a QVBoxLayout. The stretch keeps a short
    // list at the top of a taller viewport.
    static_cast<QVBoxLayout*>(layout)->addStretch(1);
    // Shown now rather than on the next turn, so that the list never lays
    // out empty for a moment and jumps back to its top.
    for (int i = 0; i < layout->count(); ++i)
        if (QWidget* widget = layout->itemAt(i)->widget()) widget->setVisible(true);
}

// Gives the five filter controls one common width worked out from the bar's. Before the first
// layout the bar may have no width; the resize event then brings the call back here.
void ActivityJournalPanel::placeFilters() {
    if (filterBar_->width() <= 0) return;
    const int width = activityJournalFilterWidth(filterBar_->width());
    for (QWidget* control : {static_cast<QWidget*>(from_), static_cast<QWidget*>(to_), static_cast<QWidget*>(point_),
                             static_cast<QWidget*>(employee_), static_cast<QWidget*>(reset_)})
        control->setFixedWidth(width);
}

// Only watches: the event goes on to the base class, so the bar still handles its own resize.
bool ActivityJournalPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == filterBar_ && event->type() == QEvent::Resize) placeFilters();
    return QWidget::eventFilter(watched, event);
}

// The search for an enclosing page happens here because the constructor runs before the panel is
// placed in one. Repeating it at each show also covers a panel that was moved.
void ActivityJournalPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    followEnclosingPage();
}

// Finds the nearest scroll area around the panel and listens to its vertical bar. The walk goes up
// through the parents, stops at the window, and accepts a scroll area only if the path leads
// through its viewport, that is, through the scrolled content.
void ActivityJournalPanel::followEnclosingPage() {
    QScrollBar* found = nullptr;
    for (QWidget* up = this; up != nullptr && !up->isWindow(); up = up->parentWidget())
        if (auto* outer = qobject_cast<QScrollArea*>(up->parentWidget()); outer != nullptr && up == outer->viewport()) {
            found = outer->verticalScrollBar();
            break;
        }
    // Connecting to the same bar again would run onScrolled() twice for each movement.
    if (found == pageBar_) return;
    // Removes only the connections from the old bar to this panel; the page's other listeners
    // stay.
    if (!pageBar_.isNull()) disconnect(pageBar_, nullptr, this, nullptr);
    pageBar_ = found;
    if (found != nullptr)
        connect(found, &QScrollBar::valueChanged, this, [this] {
            // Tested at each signal, not when connecting, so exactly one of the two bars drives
            // the paging even if the policy changes later.
            if (scroll_->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) onScrolled();
        });
}

// Asks for the next page when the bar in use has come near its end.
void ActivityJournalPanel::onScrolled() {
    // The list moving under a rebuild is no scrolling of the person's.
    if (rendering_) return;
    // The list's own bar, or the page's while the list scrolls with the page.
    const bool withPage = scroll_->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff;
    // The list scrolls with a page, but no enclosing bar is known, so there is no position to
    // judge by.
    if (withPage && pageBar_.isNull()) return;
    const QScrollBar* bar = withPage ? pageBar_.data() : scroll_->verticalScrollBar();
    // What is left to scroll: a maximum of 1200 with the bar at 1100 leaves 100.
    const int distance = bar->maximum() - bar->value();
    if (!activityJournalNextPageDue(distance, state_.loading, state_.page)) return;
    // The number of loaded entries is the next offset: with 50 loaded, the request starts at 50.
    // The page is dereferenced here, so activityJournalNextPageDue has to answer false when there
    // is none.
    loadActivityAuditPage(static_cast<int>(state_.page->entries.size()), true);
}

}  // namespace nurv
