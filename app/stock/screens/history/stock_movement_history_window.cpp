/*
 * Loads the stock movements under the shell's busy action and shows them in a modal window with
 * filters, a summary and a table. The records stay whole in view_; the controls write only to
 * state_ and then call refresh(), which filters view_.records into shown_ and redraws the
 * captions, the summary, the rows and the empty page from it. openStockMovementHistory runs the
 * load first and makes the window only when a view came back and its parent is still there. The
 * window keeps a reference to the shell's clock, which the reset and the date pickers read.
 */
#include "stock/screens/history/stock_movement_history_window.h"

#include "core/base/clock.h"
#include "core/base/text.h"
#include "core/text/flexible_date.h"
#include "shell/state/app_shell_runtime.h"
#include "stock/screens/actions/shell_stock_actions.h"
#include "sync/screens/filter_choice_dropdown.h"
#include "sync/screens/stock_movement_row.h"
#include "ui/controls/app_icons.h"
#include "ui/fields/date_picker_dialog.h"
#include "ui/kit/data_list_model.h"
#include "ui/kit/data_list_view.h"
#include "ui/kit/windows_table_header.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <memory>

namespace nurv {

namespace {

QString dateText(QDate date) { return date.toString(QStringLiteral("dd.MM.yyyy")); }

QLabel* mutedLabel(const QString& text, const QString& name) {
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(currentAppColors().textMuted.name()));
    return label;
}

}  // namespace

// Builds the row from the shared movement row and adds the clipboard action and a key made of the
// record's id.
DataListRow StockMovementRow::of(const StockMovementRecord& record) {
    // The text is made now and copied into the action, so a click needs no access to the record,
    // which the next refresh() may have replaced in shown_.
    const std::string copy = stockMovementCopyText(record);
    DataListRow row = stockMovementRow(stockMovementOf(record), [copy](const QString& id) {
        if (id == QLatin1String("copy")) QApplication::clipboard()->setText(QString::fromStdString(copy));
    });
    row.key = QStringLiteral("stock-movement-") + QString::fromStdString(record.id);
    return row;
}

// `clock` is kept by reference and must outlive the window. The body builds the widgets first and
// ends with rebuildFilters() and refresh(), because refresh() uses the date buttons, the summary,
// the list and the pages without null checks.
StockMovementHistoryWindow::StockMovementHistoryWindow(StockMovementHistoryView view, const Clock& clock,
                                                       QWidget* parent)
    : QDialog(parent), view_(std::move(view)), clock_(clock), state_(initialStockMovementHistoryState(clock)) {
    setObjectName(QStringLiteral("stock-movement-history"));
    setWindowTitle(QStringLiteral("История движения запчастей"));
    setModal(true);
    resize(1120, 650);
    const AppColors& colors = currentAppColors();
    // A window of its own: the theme of the active mode (its buttons, fields
    // and labels read it, and it follows a switch of the mode).
    applyActiveTheme(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("История движения запчастей"));
    title->setObjectName(QStringLiteral("stock-history-title"));
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700;"));
    layout->addWidget(title);

    auto* banner = new QLabel;
    banner->setObjectName(QStringLiteral("stock-history-banner"));
    banner->setWordWrap(true);
    // A saved copy is marked by a warning colour and the time it was saved, so that old data is
    // not taken for the server's present answer.
    if (view_.savedCopy) {
        banner->setText(QStringLiteral("Сервер недоступен. Показана сохранённая история на ") +
                        QString::fromStdString(formatShortLocalDateTime(view_.savedAt)) + QStringLiteral("."));
        banner->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px; padding: 8px 12px;")
                                  .arg(colors.warningTint.name(), colors.text.name()));
    } else {
        banner->setText(
            QStringLiteral("Серверная история со всех компьютеров. Здесь отображаются реальные изменения остатка, а не "
                           "техническая очередь синхронизации."));
        banner->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px; padding: 8px 12px;")
                                  .arg(colors.primaryTint.name(), colors.text.name()));
    }
    layout->addWidget(banner);

    auto* filters = new QHBoxLayout;
    filters->setSpacing(8);
    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("stock-history-search"));
    search_->setPlaceholderText(QStringLiteral("Например: педали"));
    search_->setToolTip(QStringLiteral("Название, артикул или сотрудник"));
    search_->setFixedWidth(290);
    // The filter runs on every change of the text, including one made by setText() in the reset
    // below.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        state_.search = toStdString(text);
        refresh();
    });
    auto* searchBox = new QVBoxLayout;
    searchBox->setSpacing(2);
    searchBox->addWidget(mutedLabel(QStringLiteral("Название, артикул или сотрудник"), QString()));
    searchBox->addWidget(search_);
    filters->addLayout(searchBox);
    from_ = new QPushButton;
    from_->setObjectName(QStringLiteral("stock-history-from"));
    connect(from_, &QPushButton::clicked, this, [this] { openPicker(true); });
    to_ = new QPushButton;
    to_->setObjectName(QStringLiteral("stock-history-to"));
    connect(to_, &QPushButton::clicked, this, [this] { openPicker(false); });
    filters->addWidget(from_, 0, Qt::AlignBottom);
    filters->addWidget(to_, 0, Qt::AlignBottom);
    // The two slots are empty layouts that hold the place of the drop-downs in the filter line;
    // rebuildFilters() can then replace the widgets without touching their neighbours.
    pointSlot_ = new QVBoxLayout;
    kindSlot_ = new QVBoxLayout;
    filters->addLayout(pointSlot_);
    filters->addLayout(kindSlot_);
    auto* reset = new QPushButton(QStringLiteral("Сбросить"));
    reset->setObjectName(QStringLiteral("stock-history-reset"));
    connect(reset, &QPushButton::clicked, this, [this] {
        // The state goes first: clearing a non-empty search emits textChanged, whose handler
        // already calls refresh(), and that pass must see the initial dates, point and kind. With
        // an empty search no signal comes, so the refresh() at the end is still needed.
        state_ = initialStockMovementHistoryState(clock_);
        search_->setText(QString());
        rebuildFilters();
        refresh();
    });
    filters->addWidget(reset, 0, Qt::AlignBottom);
    filters->addStretch(1);
    layout->addLayout(filters);

    summary_ = new QLabel;
    summary_->setObjectName(QStringLiteral("stock-history-summary"));
    summary_->setStyleSheet(QStringLiteral("font-weight: 600;"));
    layout->addWidget(summary_);

    WindowsTableHeaderOptions header;
    // The row's own cell weights, so that the titles stand over their cells.
    header.columns = {{QStringLiteral("Дата и время"), 2},
                      {QStringLiteral("Запчасть"), 4},
                      {QStringLiteral("Изменение"), 3},
                      {QStringLiteral("Причина"), 4},
                      {QStringLiteral("Точка / сотрудник"), 3}};
    header.tableKey = std::string("stock_movements");
    auto* headerView = new WindowsTableHeader(header);
    headerView->setObjectName(QStringLiteral("stock-history-header"));
    body_ = new QStackedWidget;
    auto* listPage = new QWidget;
    auto* listLayout = new QVBoxLayout(listPage);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    listLayout->addWidget(headerView);
    list_ = new DataListView;
    list_->setObjectName(QStringLiteral("stock-history-list"));
    listLayout->addWidget(list_, 1);
    // The order of the pages matters: refresh() selects them by index, 0 for the table with its
    // header and 1 for the empty notice added below.
    body_->addWidget(listPage);
    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("stock-history-empty"));
    auto* emptyLayout = new QVBoxLayout(empty);
    auto* emptyTitle = new QLabel(QStringLiteral("Движений не найдено"));
    emptyTitle->setAlignment(Qt::AlignCenter);
    emptyTitle->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600;"));
    auto* emptyText = mutedLabel(QStringLiteral("Измените период или введите часть названия запчасти."), QString());
    emptyText->setAlignment(Qt::AlignCenter);
    emptyLayout->addStretch(1);
    emptyLayout->addWidget(emptyTitle);
    emptyLayout->addWidget(emptyText);
    emptyLayout->addStretch(1);
    body_->addWidget(empty);
    layout->addWidget(body_, 1);

    auto* close = new QPushButton(QStringLiteral("Закрыть"));
    close->setObjectName(QStringLiteral("stock-history-close"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    footer->addWidget(close);
    layout->addLayout(footer);
    rebuildFilters();
    refresh();
}

// Makes both drop-downs anew from state_. It runs once in the constructor, when point_ and kind_
// are still null, and again on a reset, since the drop-downs take their current value when they
// are made.
void StockMovementHistoryWindow::rebuildFilters() {
    // deleteLater() leaves the old widgets alive until control returns to the event loop, so a
    // handler of theirs that is still running does not lose its object.
    for (QWidget* old : {point_, kind_})
        if (old != nullptr) old->deleteLater();
    FilterChoiceSpec points;
    points.currentValue = state_.point;
    points.allLabel = "Все точки";
    // The points come from the whole view, not from shown_, so choosing one point does not remove
    // the others from the list.
    points.optionValues = stockMovementPointNames(view_.records);
    points.onChanged = [this](const std::string& value) {
        state_.point = value;
        refresh();
    };
    point_ = new FilterChoiceDropdown(points, 200);
    point_->setObjectName(QStringLiteral("stock-history-point"));
    pointSlot_->addWidget(point_);
    FilterChoiceSpec kinds;
    kinds.currentValue = state_.kind;
    kinds.allLabel = "Все движения";
    // These values are what lands in state_.kind and reaches the filter; the labels below are only
    // what the user reads, so a change of a value here must be matched in the filter.
    kinds.optionValues = {"writeoff", "receipt"};
    kinds.optionLabels = {{"writeoff", "Только списания"}, {"receipt", "Приход и увеличение"}};
    kinds.onChanged = [this](const std::string& value) {
        state_.kind = value;
        refresh();
    };
    kind_ = new FilterChoiceDropdown(kinds, 200);
    kind_->setObjectName(QStringLiteral("stock-history-kind"));
    kindSlot_->addWidget(kind_);
}

// The date goes through the state's setter rather than straight into the field; refresh() then
// rewrites both date buttons, so a change the setter makes to either end is seen.
void StockMovementHistoryWindow::pickStart(QDate date) {
    setStockMovementHistoryStart(state_, date);
    refresh();
}

void StockMovementHistoryWindow::pickEnd(QDate date) {
    setStockMovementHistoryEnd(state_, date);
    refresh();
}

// Opens the picker for one end of the period: true for the start, false for the end. The allowed
// range runs from 1 January 2020 to 365 days after the clock's local today, so on 10 May 2025 the
// last day offered is 10 May 2026.
void StockMovementHistoryWindow::openPicker(bool start) {
    const CalendarFields now = clock_.now().toLocal().fields();
    const QDate today(now.year, now.month, now.day);
    QDialog* picker = makeDatePickerDialog(
        start ? QStringLiteral("stock-history-from-picker") : QStringLiteral("stock-history-to-picker"),
        start ? QStringLiteral("С") : QStringLiteral("По"), QDate(2020, 1, 1), today.addDays(365),
        start ? state_.startDate : state_.endDate, this);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    // The date is read inside the accepted signal, while the picker and its calendar still exist;
    // the picker deletes itself once closed. A cancelled picker does not emit accepted, so the
    // period stays as it was.
    connect(picker, &QDialog::accepted, this, [this, picker, start] {
        auto* calendar = picker->findChild<QCalendarWidget*>();
        if (calendar == nullptr) return;
        if (start)
            pickStart(calendar->selectedDate());
        else
            pickEnd(calendar->selectedDate());
    });
    // open() returns at once, so the result can come only through the connection above.
    picker->open();
}

// The one way from state_ to the screen; a handler that changes state_ must call it afterwards.
// The summary and the rows are both made from the same shown_, so they agree with each other and
// with shownRecords().
void StockMovementHistoryWindow::refresh() {
    from_->setText(QStringLiteral("С ") + dateText(state_.startDate));
    to_->setText(QStringLiteral("По ") + dateText(state_.endDate));
    shown_ = filterStockMovements(view_.records, state_);
    summary_->setText(QString::fromStdString(stockMovementSummary(shown_)));
    std::vector<DataListRow> rows;
    rows.reserve(shown_.size());
    for (const StockMovementRecord& record : shown_) rows.push_back(StockMovementRow::of(record));
    list_->listModel()->setRows(std::move(rows));
    // The notice also covers a view with no records at all, not just a filter that matched
    // nothing.
    body_->setCurrentIndex(shown_.empty() ? 1 : 0);
}

namespace {

// The token is awaited before the request is built, so a failure to get one ends the load without
// calling the server.
QCoro::Task<std::vector<StockMovementRecord>> fetchWithSessionToken(AppShellRuntime* runtime) {
    std::string token = co_await runtime->session.sharedAccessToken();
    co_return co_await fetchStockMovements(&runtime->services.mainApi.get(), std::move(token));
}

// The guarded body: the server's records, or the saved copy.
QCoro::Task<void> loadStockMovementHistory(AppShellRuntime* runtime,
                                           std::shared_ptr<std::optional<StockMovementHistoryView>> result) {
    StockMovementHistorySources sources;
    sources.fetch = [runtime] { return fetchWithSessionToken(runtime); };
    sources.database = &stockActionsOf(*runtime)->database();
    sources.clock = &runtime->state.clock();
    sources.log = [runtime](const std::string& line) { runtime->state.appendDebugLog(line); };
    StockMovementHistoryView view = co_await loadStockMovementHistoryView(std::move(sources));
    // The status is posted before the view is moved into `result`. An exception earlier in this
    // function leaves `result` empty, which the caller reads as nothing to show.
    runtime->state.postStatus(view.status);
    *result = std::move(view);
}

}  // namespace

QCoro::Task<void> openStockMovementHistory(AppShellRuntime* runtime, QPointer<QWidget> context) {
    // The window outlives a section screen built anew while the load runs.
    const QPointer<QWidget> window(context.isNull() ? nullptr : context->window());
    // The holder is shared by this coroutine and the body it hands over, so the body writes to
    // living memory however long it is kept.
    auto loaded = std::make_shared<std::optional<StockMovementHistoryView>>();
    std::function<QCoro::Task<void>()> body = [runtime, loaded] { return loadStockMovementHistory(runtime, loaded); };
    co_await runtime->state.runExclusiveBusyAction(std::move(body));
    // The load may take long enough for the window to close or the workspace to go, so both are
    // checked again before a child window is made.
    if (!*loaded || window.isNull() || !runtime->state.mounted()) co_return;
    auto* history = new StockMovementHistoryWindow(std::move(**loaded), runtime->state.clock(), window.data());
    // The coroutine ends right after open(), while the history is still on the screen; from then
    // on the window owns itself and is freed on closing, or with its parent.
    history->setAttribute(Qt::WA_DeleteOnClose);
    history->open();
}

}  // namespace nurv
