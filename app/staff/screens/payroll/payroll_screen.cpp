/*
 * Shows a month's payroll and runs its actions: payout, penalty, late-opening rule and the
 * employee card. User actions and month loads change the shared PayrollScreenState, then ask for
 * refresh(), which queues a single rebuild. The rebuild reads the inputs afresh and makes the
 * whole page anew, either a waiting card or the rows with toolbar, tiles and card. Widgets
 * therefore keep no state worth saving, and callbacks reach the view through a QPointer. The
 * dialogs are coroutines that outlast rebuilds, so they check the view again after each wait.
 */
#include "staff/screens/payroll/payroll_screen.h"

#include "cash/shifts/screens/dialogs/shift_dialogs.h"
#include "core/base/errors.h"
#include "core/base/russian_count.h"
#include "core/base/text.h"
#include "core/errors/state_refusal_text.h"
#include "core/text/flexible_date.h"
#include "core/text/money_format.h"
#include "staff/employees/staff_shared.h"
#include "staff/payroll/payroll_rules_client.h"
#include "staff/screens/payroll/payroll_month_view.h"
#include "staff/screens/payroll/payroll_penalty_dialogs.h"
#include "staff/screens/payroll/payroll_row_list.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/drawn_icon_label.h"
#include "ui/kit/empty_state_placeholder.h"
#include "ui/kit/metric_tile_group.h"
#include "ui/kit/row_context_action.h"
#include "ui/kit/section_toolbar.h"
#include "ui/status/floating_snack_bar.h"
#include "ui/theme/app_colors.h"
#include "ui/toolbar/toolbar_action_item.h"
#include "ui/toolbar/toolbar_caption.h"
#include "ui/toolbar/toolbar_card_toggle.h"
#include "ui/toolbar/toolbar_date_field.h"
#include "ui/toolbar/toolbar_dropdown.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace nurv {

namespace {

QString screenText(const std::string& text) { return toQString(text); }

Instant firstDayOfMonth(const Instant& date) { return payrollMonthWindowOf(date).monthStart; }

// Counts from the 1st, so a short month can't clip the day, and the year follows: one month back
// from January 2025 is December 2024. If the fields give no instant, the month stays as it was.
Instant shiftedMonth(const Instant& month, int by) {
    const CalendarFields fields = month.toLocal().fields();
    const QDate day = QDate(fields.year, fields.month, 1).addMonths(by);
    CalendarFields shifted;
    shifted.year = day.year();
    shifted.month = day.month();
    shifted.day = 1;
    return firstDayOfMonth(Instant::fromLocalFields(shifted).value_or(month));
}

// Weight and size go into the sheet only when they differ from the defaults, so a plain label
// keeps the font it inherits.
QLabel* screenLabel(const QString& text, const QString& key, const QColor& color, int weight = 400, int size = 0) {
    auto* label = new QLabel(text);
    label->setObjectName(key);
    QString style = QStringLiteral("color: %1;").arg(color.name());
    if (weight != 400) style += QStringLiteral(" font-weight: %1;").arg(weight);
    if (size > 0) style += QStringLiteral(" font-size: %1px;").arg(size);
    label->setStyleSheet(style);
    label->setWordWrap(true);
    return label;
}

QWidget* screenBanner(const QString& key, const QString& text, const QColor& tint, const QColor& color) {
    auto* banner = new QFrame;
    banner->setObjectName(key);
    // The rule names the frame by its key, which keeps the background and the rounded corners off
    // the label inside it.
    banner->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 8px; }").arg(key, tint.name()));
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(12, 8, 12, 8);
    row->addWidget(screenLabel(text, key + QStringLiteral("-text"), color, 600), 1);
    return banner;
}

// Nobody waits for the load: the task is dropped and the coroutine runs on by itself, reporting
// through the callbacks that monthLoad() gives it. With `allowCacheFallback` false, a cached month
// is not accepted in place of the server's answer.
void startMonthLoad(PayrollScreenView* view, bool allowCacheFallback) {
    static_cast<void>(loadPayrollMonth(view->monthLoad(), allowCacheFallback));
}

// The card in the middle of the page while no snapshot of the month is
// shown, or when the rows could not be computed.
QWidget* pendingCard(PayrollScreenView* view, const std::string& error, bool refreshing) {
    // The two arguments work independently. `error` picks the card's key, colour and headline,
    // while `refreshing` picks between a progress bar and an icon with a retry button. An error
    // thus stays readable while another attempt runs.
    const AppColors& colors = currentAppColors();
    // Made in the view: its widgets take the view's sheet as they are added,
    // not all again when the page is put in place.
    auto* page = new QWidget(view);
    auto* outer = new QVBoxLayout(page);
    outer->addStretch(1);
    auto* card = new QFrame;
    // The name must be set before the sheet below, which takes it from the card to build its
    // selector.
    card->setObjectName(error.empty() ? QStringLiteral("payroll-server-snapshot-loading")
                                      : QStringLiteral("payroll-server-snapshot-error"));
    card->setMaximumWidth(560);
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
                            .arg(card->objectName(), colors.surface.name(), colors.border.name()));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(10);
    if (refreshing) {
        auto* progress = new QProgressBar;
        progress->setObjectName(QStringLiteral("payroll-snapshot-progress"));
        // An empty range makes Qt show a busy bar without a percentage, as the length of the load
        // isn't known.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setFixedHeight(6);
        column->addWidget(progress);
    } else {
        column->addWidget(
            error.empty()
                ? drawnIconLabel(appDoneIcon(), colors.success, 32, nullptr, QStringLiteral("payroll-snapshot-icon"))
                : drawnIconLabel(appWarningIcon(), colors.danger, 32, nullptr, QStringLiteral("payroll-snapshot-icon")),
            0, Qt::AlignHCenter);
    }
    QLabel* headline =
        screenLabel(error.empty() ? QStringLiteral("Загружаем единый расчёт зарплаты с сервера…") : screenText(error),
                    QStringLiteral("payroll-snapshot-headline"), error.empty() ? colors.text : colors.danger, 700, 16);
    headline->setAlignment(Qt::AlignHCenter);
    column->addWidget(headline);
    QLabel* line = screenLabel(QStringLiteral("Локальные неполные данные не будут показаны как итоговая зарплата."),
                               QStringLiteral("payroll-snapshot-note"), colors.textSecondary);
    line->setAlignment(Qt::AlignHCenter);
    column->addWidget(line);
    if (!refreshing) {
        QPushButton* retry =
            makeAppButton(QStringLiteral("Повторить"), QStringLiteral("payroll-snapshot-retry"), AppButtonLook::filled);
        QPointer<PayrollScreenView> shown(view);
        QObject::connect(retry, &QPushButton::clicked, retry, [shown] {
            // A retry asks for the server's figures, without falling back on the cache.
            if (!shown.isNull()) startMonthLoad(shown.data(), false);
        });
        column->addWidget(retry, 0, Qt::AlignHCenter);
    }
    auto* centred = new QHBoxLayout;
    centred->addStretch(1);
    centred->addWidget(card, 4);
    centred->addStretch(1);
    outer->addLayout(centred);
    outer->addStretch(2);
    return page;
}

ToolbarActionItem* toolbarButton(const char* key, const char* label, bool enabled, std::function<void()> press) {
    auto* button = new ToolbarActionItem({QString::fromUtf8(label), std::move(press), QIcon(), false, false});
    button->setObjectName(QString::fromUtf8(key));
    button->setEnabled(enabled);
    return button;
}

QWidget* payrollToolbar(PayrollScreenView* view) {
    PayrollScreenState& state = view->state();
    const PayrollScreen& screen = view->inputs();
    // While the screen is busy the filter, the month and the action buttons are disabled. The card
    // toggle stays usable, since it changes nothing but the layout.
    const bool enabled = !screen.busy;
    QPointer<PayrollScreenView> shown(view);
    // The empty value stands for all employees, the same value resetPayrollFilters() leaves in the
    // state.
    std::vector<ChoiceOption> options = {{QString(), QStringLiteral("Все сотрудники")}};
    if (screen.employees)
        for (const EmployeeRecord& employee : *screen.employees) {
            // A name of nothing but spaces counts as missing, and an employee with id 12 is then
            // listed as "Сотрудник #12".
            const std::string name = trimText(employee.name);
            options.push_back({QString::number(employee.id),
                               screenText(name.empty() ? "Сотрудник #" + std::to_string(employee.id) : name)});
        }
    auto* filter = new ListFilterDropdown(
        screenText(state.employeeFilter), options,
        [shown](const QString& value) {
            if (shown.isNull()) return;
            // The setter only changes the state; without the refresh after it the rows would still
            // show the former filter.
            setPayrollEmployeeFilter(shown->state(), toStdString(value));
            shown->refresh();
        },
        enabled, 220);
    filter->setObjectName(QStringLiteral("payroll_employee_filter"));
    auto* month = new QLineEdit(screenText(state.monthText));
    month->setObjectName(QStringLiteral("payroll_month"));
    // Serves both the date field and the end of editing. Any day of a month selects that month, as
    // changePayrollMonth() goes back to its first day.
    const auto submitMonth = [shown, month] {
        if (shown.isNull()) return;
        const std::string typed = toStdString(month->text());
        // An untouched field ends here, so merely leaving it starts no load and keeps the selected
        // employee.
        if (typed == shown->state().monthText) return;
        const std::optional<Instant> parsed = parseFlexibleDate(typed, shown->clock());
        // Unreadable text selects the current month again. This isn't idle: it writes the proper
        // date text back into the state, and the rebuild puts that in place of what was typed.
        changePayrollMonth(shown.data(), parsed ? *parsed : shown->state().month);
    };
    auto* monthField = new ToolbarDateField(month, enabled, submitMonth, view->clock());
    QObject::connect(month, &QLineEdit::editingFinished, month, submitMonth);
    std::vector<QWidget*> items = {new ToolbarLabeledItem(QStringLiteral("Сотрудник"), filter),
                                   new ToolbarLabeledItem(QStringLiteral("Месяц"), monthField)};
    // The month is read when the button is pressed, not when the toolbar is built. Two quick
    // presses before the next rebuild therefore move two months.
    const auto toMonth = [shown](int by) {
        return [shown, by] {
            if (!shown.isNull()) changePayrollMonth(shown.data(), shiftedMonth(shown->state().month, by));
        };
    };
    items.push_back(toolbarButton("payroll_previous_month", "Предыдущий месяц", enabled, toMonth(-1)));
    items.push_back(toolbarButton("payroll_current_month", "Текущий месяц", enabled, [shown] {
        if (!shown.isNull()) changePayrollMonth(shown.data(), shown->clock().now().toLocal());
    }));
    items.push_back(toolbarButton("payroll_next_month", "Следующий месяц", enabled, toMonth(1)));
    items.push_back(toolbarButton("payroll_reset_filters", "Сброс фильтров", enabled, [shown] {
        if (!shown.isNull()) resetPayrollFilters(shown.data());
    }));
    items.push_back(toolbarButton("payroll_refresh", "Обновить расчет", enabled, [shown] {
        if (!shown.isNull()) refreshPayroll(shown.data());
    }));
    if (screen.lateRulesAllowed)
        items.push_back(toolbarButton("payroll_late_rules", "Автоштрафы", enabled,
                                      [shown] { static_cast<void>(openLateShiftRuleDialog(shown)); }));
    // Showing or hiding the card can also switch between the wide and the narrow layout, so the
    // page is rebuilt.
    auto* card = new ToolbarCardToggle(state.showEmployeeCard, [shown] {
        if (shown.isNull()) return;
        toggleEmployeeCard(shown->state());
        shown->refresh();
    });
    card->setObjectName(QStringLiteral("payroll_card_toggle"));
    items.push_back(card);
    auto* bar = new SectionToolbar(std::move(items), QStringLiteral("payroll_toolbar"));
    bar->setObjectName(QStringLiteral("payroll_toolbar"));
    return bar;
}

// Gives nine tiles, or ten with the earlier debts. A positive debt is shown even while more is
// loading; a debt still at zero shows "…" during the load and is left out afterwards, so a missing
// tile means that no debt was found.
std::vector<MetricTile> payrollTiles(const PayrollScreenState& state, const PayrollTotals& totals) {
    const auto rub = [](Money amount) { return screenText(formatRublesExact(amount)); };
    const CalendarFields month = state.month.toLocal().fields();
    std::vector<MetricTile> tiles = {
        {QStringLiteral("Месяц"), screenText(monthNameAndYear(QDate(month.year, month.month, 1)))},
        {QStringLiteral("За смены"), rub(totals.shiftsTotal)},
        {QStringLiteral("За ремонты"), rub(totals.repairBonusTotal)},
        {QStringLiteral("За запчасти"), rub(totals.partsBonusTotal)},
        {QStringLiteral("За велосипеды"), rub(totals.bikeBonusTotal)},
        {QStringLiteral("Авансы"), rub(totals.advancesTotal)},
        {QStringLiteral("Штрафы"), rub(totals.penaltiesTotal)},
        {QStringLiteral("Уже выплачено"), rub(totals.paidOutTotal)},
    };
    if (totals.earlierDebtsTotal.isPositive())
        tiles.push_back({QStringLiteral("Долг прошлых месяцев"), rub(totals.earlierDebtsTotal)});
    else if (state.earlierDebtsLoading)
        tiles.push_back({QStringLiteral("Долг прошлых месяцев"), QStringLiteral("…")});
    tiles.push_back({QStringLiteral("К выплате"), rub(totals.toPayTotal)});
    return tiles;
}

// Wires the card's buttons to the coroutines below, for the card beside the list as well as for
// the one in a dialog. Penalties depend on the same permission as the late-opening rules, payouts
// on one of their own.
PayrollEmployeeCardInputs cardInputsOf(PayrollScreenView* view, const std::optional<PayrollEmployeeRow>& row) {
    const PayrollScreen& screen = view->inputs();
    QPointer<PayrollScreenView> shown(view);
    PayrollEmployeeCardInputs inputs;
    inputs.row = row;
    inputs.busy = screen.busy;
    inputs.mayPay = screen.canManagePayroll;
    inputs.mayChargePenalties = screen.lateRulesAllowed;
    inputs.pay = [shown](const EmployeeRecord& employee, Money amount, Instant month) {
        static_cast<void>(payEmployeeSalary(shown, employee, amount, month));
    };
    inputs.chargePenalty = [shown](const PayrollEmployeeRow& chosen) {
        static_cast<void>(openPenaltyDialog(shown, chosen));
    };
    return inputs;
}

// Gathers what the computation reads from the inputs and the state. The snapshots are passed as
// pointers into the view's state, so the result has to be used before that state changes;
// buildPayrollScreen() uses it at once.
PayrollRowInputs rowInputsOf(PayrollScreenView* view) {
    const PayrollScreen& screen = view->inputs();
    const PayrollScreenState& state = view->state();
    PayrollRowInputs inputs;
    inputs.employees = screen.employees;
    inputs.repairs = screen.repairs;
    inputs.partCatalogue = screen.partCatalogue;
    inputs.incomeRows = screen.incomeRows;
    inputs.expenseRows = screen.expenseRows;
    inputs.shiftRows = screen.shiftRows;
    inputs.month = state.month;
    inputs.employeeFilter = state.employeeFilter;
    inputs.serverLoader = static_cast<bool>(screen.loadServerSnapshot);
    inputs.serverSnapshot = state.serverSnapshot ? &*state.serverSnapshot : nullptr;
    inputs.earlierSnapshots = &state.earlierSnapshots;
    inputs.earlierDebtsMonthKey = state.earlierDebtsMonthKey;
    return inputs;
}

QWidget* normalView(PayrollScreenView* view, const std::vector<PayrollEmployeeRow>& rows) {
    const AppColors& colors = currentAppColors();
    PayrollScreenState& state = view->state();
    const PayrollScreen& screen = view->inputs();
    const std::string monthKey = selectedPayrollMonthKey(state);
    // Made in the view: its widgets take the view's sheet as they are added,
    // not all again when the page is put in place.
    auto* page = new QWidget(view);
    page->setObjectName(QStringLiteral("payroll_screen"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(10);
    auto* head = new QHBoxLayout;
    head->addWidget(screenLabel(QStringLiteral("Зарплата"), QStringLiteral("payroll_title"), colors.text, 800, 22), 0);
    head->addSpacing(10);
    head->addWidget(screenLabel(QString::fromStdString(russianCount(static_cast<long long>(rows.size()), "сотрудник",
                                                                    "сотрудника", "сотрудников")),
                                QStringLiteral("payroll_subtitle"), colors.textSecondary),
                    1);
    layout->addLayout(head);
    // Without a server loader there is no snapshot to report on. A running check takes precedence
    // over the notice about cached figures, so at most one of these two banners is up.
    if (screen.loadServerSnapshot) {
        if (state.snapshotRefreshing)
            layout->addWidget(screenBanner(QStringLiteral("payroll-server-snapshot-refreshing"),
                                           QStringLiteral("Проверяем свежий полный расчёт на сервере…"),
                                           colors.primaryTint, colors.text));
        else if (state.serverSnapshot && state.serverSnapshot->fromCache)
            layout->addWidget(screenBanner(
                QStringLiteral("payroll-server-snapshot-stale"),
                QStringLiteral("Показан последний проверенный полный расчёт. Связь с сервером временно недоступна."),
                colors.warningTint, colors.text));
    }
    // The month is compared because the error belongs to the month it arose in: after a move to
    // another month the old text must not appear above that month's figures.
    if (!state.earlierDebtsError.empty() && state.earlierDebtsMonthKey == monthKey)
        layout->addWidget(screenBanner(QStringLiteral("payroll-earlier-debt-error"),
                                       screenText(state.earlierDebtsError), colors.warningTint, colors.text));
    layout->addWidget(payrollToolbar(view));
    const PayrollTotals totals = sumPayrollRows(rows);
    // Ten tiles outgrow a narrow window: they scroll sideways there.
    auto* tiles = new MetricTileGroup(QStringLiteral("payroll_metrics"), payrollTiles(state, totals));
    // Each part is put in the page before it is measured, so that it is
    // polished in the view's sheet once.
    auto* tileStrip = new QScrollArea;
    tileStrip->setObjectName(QStringLiteral("payroll_metrics_strip"));
    tileStrip->viewport()->setObjectName(QStringLiteral("payroll_metrics_viewport"));
    layout->addWidget(tileStrip);
    tileStrip->setFrameShape(QFrame::NoFrame);
    tileStrip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tileStrip->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tileStrip->setWidgetResizable(true);
    // setWidget() turns the filled background on, so switching it off has to come after this call.
    tileStrip->setWidget(tiles);
    // The scroll area fills its widget; the tiles stand on the page.
    tiles->setAutoFillBackground(false);
    // The strip never scrolls vertically, so tiles cut off at the bottom could not be reached. The
    // 14 extra pixels give the sideways scroll bar room of its own below them.
    tileStrip->setFixedHeight(tiles->sizeHint().height() + 14);
    tileStrip->viewport()->setAutoFillBackground(false);
    // The toolbar is already in the page at this point, so a filter or month that leaves no rows
    // can still be changed.
    if (rows.empty()) {
        auto* empty = new EmptyStatePlaceholder(
            QIcon(), QStringLiteral("Расчет зарплаты пуст"),
            QStringLiteral("Загрузите сотрудников, смены и закрытые оплаченные ремонты за выбранный месяц."));
        empty->setObjectName(QStringLiteral("payroll_empty"));
        layout->addWidget(empty, 1);
        return page;
    }
    const std::optional<PayrollEmployeeRow> selected = selectedPayrollRow(state, screen, rows);
    const bool wide = view->wideLayout();
    QPointer<PayrollScreenView> shown(view);
    const bool cardOn = state.showEmployeeCard;
    auto* list = new PayrollRowList(rows, selected ? std::optional<std::int64_t>(selected->employee.id) : std::nullopt,
                                    [shown, wide, cardOn](const PayrollEmployeeRow& row) {
                                        if (shown.isNull()) return;
                                        // Without the card, or with room for it beside the list, a
                                        // click only moves the selection. With the card on in a
                                        // narrow window it opens the card as a dialog. Both flags
                                        // are those of this build; crossing the width limit
                                        // rebuilds the page and with it this callback.
                                        if (!cardOn || wide) {
                                            selectPayrollRow(shown->state(), shown->inputs(), row);
                                            shown->refresh();
                                            return;
                                        }
                                        static_cast<void>(openPayrollCardDialog(shown, row));
                                    });
    auto* body = new QHBoxLayout;
    body->setSpacing(12);
    layout->addLayout(body, 1);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("payroll_rows_area"));
    scroll->viewport()->setObjectName(QStringLiteral("payroll_rows_viewport"));
    body->addWidget(scroll, 1);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(list);
    // The rows stand on the page, in either mode: the area and its viewport
    // are see-through (the view's sheet; filled, the viewport kept the
    // default palette's grey).
    scroll->viewport()->setAutoFillBackground(false);
    // The card gets a fixed width, so the list takes up the rest and all further changes of the
    // window's width.
    if (cardOn && wide) {
        auto* card = new PayrollEmployeeCard(cardInputsOf(view, selected));
        card->setFixedWidth(kPayrollCardWidth);
        body->addWidget(card, 0);
    }
    return page;
}

// Writes the failure to the screen's log and returns the text fit for the user.
QString dialogError(const PayrollScreenView& view, const std::exception_ptr& failure) {
    return screenText(personRefusalShown(failure, "payroll dialog failed:", view.inputs().log));
}

}  // namespace

PayrollScreenView::PayrollScreenView(std::function<PayrollScreen()> inputs, Clock& clock, QWidget* parent)
    : QWidget(parent), read_(std::move(inputs)), clock_(clock), state_(std::make_shared<PayrollScreenState>()) {
    setObjectName(QStringLiteral("payroll_section_screen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const Instant today = clock_.now().toLocal();
    state_->month = firstDayOfMonth(today);
    state_->monthText = formatDateDayMonthYear(state_->month.toLocal());
    screen_ = read_ ? read_() : PayrollScreen();
    // Set before the first build, so that the page opens with the progress bar instead of an idle
    // card with a retry button, although the load starts only later.
    state_->snapshotRefreshing = static_cast<bool>(screen_.loadServerSnapshot);
    // Must exist before rebuildNow(), which raises it above the page. Being a child of the view
    // and not of the page, it survives the rebuilds.
    snack_ = new FloatingSnackBar(clock_, this);
    snack_->setObjectName(QStringLiteral("payroll-notice"));
    rebuildNow();
    if (screen_.loadServerSnapshot) {
        // The first load starts after the first frame, while the screen is shown.
        QPointer<PayrollScreenView> shown(this);
        QTimer::singleShot(0, this, [shown] {
            if (!shown.isNull()) startMonthLoad(shown.data(), true);
        });
    }
}

// Packs everything a load needs, so that it can run on after the view is closed: copies of the
// input functions and callbacks that do nothing once the view is gone.
PayrollMonthLoad PayrollScreenView::monthLoad() {
    PayrollMonthLoad load;
    // A bare pointer. What keeps its target alive is the shared pointer held in `screenShown`, so
    // the load must not drop that callback while it still uses the state.
    load.state = state_.get();
    load.snapshotLoader = screen_.loadServerSnapshot;
    QPointer<PayrollScreenView> shown(this);
    std::shared_ptr<PayrollScreenState> kept = state_;
    const std::function<std::vector<std::string>()> ids = screen_.deviceEmployeeServerIds;
    // Calls a copy of the input function instead of going through the view; without such a
    // function the list is empty.
    load.deviceEmployeeServerIds = [ids] { return ids ? ids() : std::vector<std::string>(); };
    // The state outlives the view while a load still refers to it.
    load.screenShown = [shown, kept] { return !shown.isNull(); };
    load.changed = [shown] {
        if (!shown.isNull()) shown->refresh();
    };
    return load;
}

// Joins any number of requests made before control returns to the event loop into one rebuild: a
// month change and the load it starts may both ask. The delay also lets a button's own handler
// finish before the button is replaced.
void PayrollScreenView::refresh() {
    if (refreshQueued_) return;
    refreshQueued_ = true;
    QPointer<PayrollScreenView> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self.isNull()) return;
        // Cleared before the rebuild, so a request made during it queues another one instead of
        // being lost.
        self->refreshQueued_ = false;
        self->rebuildNow();
    });
}

void PayrollScreenView::rebuildNow() {
    // Replaces the whole set of inputs, callbacks included. Code that awaits one of them needs its
    // own copy first, as the coroutines below take.
    if (read_) screen_ = read_();
    // The rows' looks are the view's sheet, set before the page is made: a
    // sheet on the list or its area would polish every row again at each
    // move of the page into its place. A theme switch gives a new sheet.
    if (const QString sheet = payrollViewStyleSheet(); styleSheet() != sheet) setStyleSheet(sheet);
    // An employee who is gone from the fresh list can't stay selected. While there is no list
    // nothing can be compared, and the selection is kept.
    if (state_->selectedEmployee && screen_.employees) {
        const bool present = std::any_of(screen_.employees->begin(), screen_.employees->end(),
                                         [&](const EmployeeRecord& e) { return e.id == state_->selectedEmployee->id; });
        if (!present) state_->selectedEmployee.reset();
    }
    QWidget* built = buildPayrollScreen(this);
    // Remembers which layout the page was made for; resizeEvent() compares against it.
    builtWide_ = wideLayout();
    if (content_ != nullptr) {
        layout()->removeWidget(content_);
        content_->hide();
        // Out of the tree at once (a search by key finds the new page), gone
        // once the event that may have started this rebuild is over.
        content_->setParent(nullptr);
        content_->deleteLater();
    }
    content_ = built;
    layout()->addWidget(content_);
    // A child made under a view that is already visible stays hidden until it is shown explicitly.
    content_->show();
    // The new page was created after the notice bar and would cover it.
    snack_->raise();
}

// True only with the card switched on, so resizing a page without the card causes no rebuild.
bool PayrollScreenView::wideLayout() const { return state_->showEmployeeCard && width() >= kPayrollWideLayoutWidth; }

void PayrollScreenView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Rebuilds only when the width limit is crossed. Other size changes are left to the layouts,
    // so dragging the window's edge doesn't remake the page at each step.
    if (wideLayout() != builtWide_) refresh();
}

void PayrollScreenView::showNotice(const std::string& text) {
    // The former notice is taken down first, so the new one doesn't have to wait behind it.
    snack_->dismiss();
    snack_->showMessage({"payroll-notice", text, std::chrono::seconds(4), std::nullopt, false, {}});
}

// Picks the row for the card: the employee chosen here, else the default one from the inputs, else
// the first row. Each is looked up among the rows by id, so a choice without a row this month
// falls through to the next, and only an empty list gives none.
std::optional<PayrollEmployeeRow> selectedPayrollRow(const PayrollScreenState& state, const PayrollScreen& screen,
                                                     const std::vector<PayrollEmployeeRow>& rows) {
    if (rows.empty()) return std::nullopt;
    for (const std::optional<EmployeeRecord>* wanted : {&state.selectedEmployee, &screen.defaultEmployee})
        if (*wanted)
            for (const PayrollEmployeeRow& row : rows)
                if (row.employee.id == (*wanted)->id) return row;
    return rows.front();
}

// Doesn't redraw anything by itself; both callers follow it with refresh().
void selectPayrollRow(PayrollScreenState& state, const PayrollScreen& screen, const PayrollEmployeeRow& row) {
    state.selectedEmployee = row.employee;
    if (screen.selectEmployeeIntoForm) screen.selectEmployeeIntoForm(row.employee);
}

// The new month is stored before the load starts, because the load reads it from the state. The
// old snapshot stays there: its period no longer matches, which makes buildPayrollScreen() show
// the waiting card until the right one arrives.
void changePayrollMonth(PayrollScreenView* view, const Instant& date) {
    PayrollScreenState& state = view->state();
    state.month = firstDayOfMonth(date.toLocal());
    state.monthText = formatDateDayMonthYear(state.month.toLocal());
    state.selectedEmployee.reset();
    // Otherwise the waiting card of the new month would open with the former month's error.
    state.snapshotError.clear();
    if (view->inputs().loadServerSnapshot) startMonthLoad(view, true);
    view->refresh();
}

// Local data is asked for first, then the server's month, with no fallback on the cache: a cached
// answer would not be a refresh.
void refreshPayroll(PayrollScreenView* view) {
    if (view->inputs().reloadLocalData) view->inputs().reloadLocalData();
    if (view->inputs().loadServerSnapshot) startMonthLoad(view, false);
}

void resetPayrollFilters(PayrollScreenView* view) {
    // Cleared before the month changes, so the one rebuild and the reset of the selection done
    // there cover the filter too. The card toggle keeps its setting.
    view->state().employeeFilter.clear();
    changePayrollMonth(view, view->clock().now().toLocal());
}

// The selection goes as well, so the card starts from the default employee or the first row of the
// new filter.
void setPayrollEmployeeFilter(PayrollScreenState& state, std::string filter) {
    state.employeeFilter = std::move(filter);
    state.selectedEmployee.reset();
}

void toggleEmployeeCard(PayrollScreenState& state) { state.showEmployeeCard = !state.showEmployeeCard; }

QWidget* buildPayrollScreen(PayrollScreenView* view) {
    PayrollScreenState& state = view->state();
    const PayrollScreen& screen = view->inputs();
    // Where a server loader exists, rows are computed only from a snapshot of the selected month.
    // After a move from March to April the March snapshot is still held, but its period differs
    // from April's key and the waiting card is shown. Without a loader the local records are used
    // directly.
    if (screen.loadServerSnapshot &&
        (!state.serverSnapshot || state.serverSnapshot->payroll_period != selectedPayrollMonthKey(state)))
        return pendingCard(view, state.snapshotError, state.snapshotRefreshing);
    try {
        // A cache supplied with the inputs outlives this view; the state's own one goes with it.
        PayrollComputationCache& cache = screen.rowCache ? *screen.rowCache : state.rows;
        const PayrollRows rows = computePayrollRows(rowInputsOf(view), cache, view->clock());
        return normalView(view, *rows);
    } catch (const std::exception& error) {
        // Logged once, when it first arises; the card is drawn on every rebuild.
        const FailureLogLine once = [&state, &screen](const std::string& line) {
            // Only the last line is remembered: the same failure on the next rebuild is silent, a
            // different one is logged again.
            if (line == state.loggedRowsFailure) return;
            state.loggedRowsFailure = line;
            if (screen.log) screen.log(line);
        };
        // Passed as not refreshing, since no load is behind this failure: the card shows the error
        // with a retry button.
        return pendingCard(view, personRefusalShown(error, "payroll rows failed:", once), false);
    }
}

// The arguments are taken by value because the coroutine goes on after its caller has returned. If
// the payout throws, the month is not loaded again.
QCoro::Task<void> payEmployeeSalary(QPointer<PayrollScreenView> view, EmployeeRecord employee, Money amount,
                                    Instant month) {
    if (view.isNull() || !view->inputs().openSalaryPayout) co_return;
    // Copied before waiting: a rebuild during the payout replaces the inputs, and the function
    // being run would be destroyed with them.
    const std::function<QCoro::Task<void>(EmployeeRecord, Money, Instant)> pay = view->inputs().openSalaryPayout;
    co_await pay(std::move(employee), amount, month);
    // The server's month now counts the payout: the card shows it paid and
    // offers no second payout of the same salary.
    if (view.isNull() || !view->inputs().loadServerSnapshot) co_return;
    // Without the cache fallback, as a cached month may date from before the payout.
    startMonthLoad(view.data(), false);
}

QCoro::Task<void> openPenaltyDialog(QPointer<PayrollScreenView> view, PayrollEmployeeRow row) {
    if (view.isNull()) co_return;
    const QPointer<QWidget> context(view.data());
    const std::optional<PenaltyDialogTexts> texts = co_await showPenaltyDialog(context, row.employee);
    // A cancelled dialog ends without a notice, and so does a view closed in the meantime.
    if (!texts || view.isNull()) co_return;
    // The dialog vouches for the amount alone. The texts are read again here as a whole, and
    // nothing is sent if they don't make a valid penalty.
    const std::optional<PenaltyInput> input = readPenaltyInput(texts->amount, texts->reason);
    if (!input) {
        view->showNotice(kPenaltyInputRefused);
        co_return;
    }
    std::exception_ptr failure;
    try {
        const std::function<QCoro::Task<void>(EmployeeRecord, Money, std::string, Instant)> charge =
            view->inputs().chargePenalty;
        // Thrown inside the block so that a missing function is reported in the same way as a
        // failed charge.
        if (!charge) throw StateError("Начисление штрафа недоступно.");
        // Taken after the dialog is closed: the penalty carries the moment it was confirmed, not
        // the month shown on the page.
        const Instant now = view->clock().now();
        co_await charge(row.employee, input->amount, input->reason, now);
        if (view.isNull()) co_return;
        PayrollMonthLoad load = view->monthLoad();
        // Awaited, unlike the other loads, so the notice about the penalty comes up when the page
        // already has the new figures.
        co_await loadPayrollMonth(std::move(load), false);
    } catch (...) {
        failure = std::current_exception();
    }
    if (view.isNull()) co_return;
    if (failure) {
        // A lost answer is no refusal: the penalty may be booked already.
        bool unconfirmed = false;
        // Rethrown only to learn its type. The difference matters to the user: after a plain
        // failure the penalty can be charged again, while after an unconfirmed one a second try
        // might book it twice.
        try {
            std::rethrow_exception(failure);
        } catch (const PenaltyUnconfirmedError&) {
            unconfirmed = true;
        } catch (...) {
        }
        view->showNotice(unconfirmed ? std::string(kPenaltyUnconfirmedText)
                                     : "Не удалось начислить штраф: " + toStdString(dialogError(*view, failure)));
        co_return;
    }
    view->showNotice("Штраф " + formatRublesExact(input->amount) + " начислен.");
}

QCoro::Task<void> openLateShiftRuleDialog(QPointer<PayrollScreenView> view) {
    // A rule belongs to a rental point, so without points the button has no effect.
    if (view.isNull() || view->inputs().points.empty()) co_return;
    std::vector<Json> rules;
    if (const auto list = view->inputs().listLateRules) {
        try {
            rules = co_await list();
        } catch (const std::exception&) {
            // A failed listing doesn't stop the dialog; it opens with no stored rules to fill its
            // fields from.
            rules.clear();
        }
    }
    if (view.isNull()) co_return;
    // A copy, because a rebuild while the dialog is open replaces the inputs. The dialog offers
    // the points as they were when it opened.
    const std::vector<RentalPoint> points = view->inputs().points;
    LateShiftRuleDialogState state;
    state.point = points.front();
    // Follows the choice of the point, since the values to fill in are those stored for it. The
    // rules also go to the dialog, where another point can be picked.
    prefillLateShiftRule(state, rules);
    const QPointer<QWidget> context(view.data());
    const std::optional<LateShiftRuleDialogState> chosen =
        co_await showLateShiftRuleDialog(context, state, points, rules);
    if (!chosen || view.isNull()) co_return;
    // The user may have closed the dialog with a time or a grace period that can't be read; the
    // notice says so and nothing is saved.
    const std::optional<LateShiftRuleInput> input =
        readLateShiftRuleInput(chosen->cutoff, chosen->grace, chosen->amount, chosen->reason);
    if (!input) {
        view->showNotice(kLateRuleInputRefused);
        co_return;
    }
    std::exception_ptr failure;
    try {
        // Held as a copy for the time of the save, like the functions of the other coroutines.
        const auto save = view->inputs().saveLateRule;
        if (!save) throw StateError("Сохранение правила недоступно.");
        co_await save(chosen->point, chosen->enabled, input->cutoffMinute, input->graceMinutes, input->amount,
                      input->reason);
    } catch (...) {
        failure = std::current_exception();
    }
    if (view.isNull()) co_return;
    if (failure) {
        view->showNotice("Не удалось сохранить правило: " + toStdString(dialogError(*view, failure)));
        co_return;
    }
    view->showNotice(kLateRuleSaved);
}

QCoro::Task<void> openPayrollCardDialog(QPointer<PayrollScreenView> view, PayrollEmployeeRow row) {
    if (view.isNull()) co_return;
    // Selected before the dialog opens, so the list behind it already marks this employee and
    // still does when it closes.
    selectPayrollRow(view->state(), view->inputs(), row);
    view->refresh();
    auto dialog = std::make_unique<QDialog>();
    dialog->setObjectName(QStringLiteral("payroll-card-dialog"));
    dialog->setWindowTitle(toQString(employeeDisplayName(row.employee)));
    const int windowHeight = view->window() != nullptr ? view->window()->height() : 680;
    dialog->setFixedSize(360, std::min(windowHeight - 80, 600));
    auto* layout = new QVBoxLayout(dialog.get());
    // Each action closes the dialog first, then runs.
    auto after = std::make_shared<std::function<void()>>();
    // Ownership moves to runShiftDialog() below, so the callbacks keep a plain pointer. They
    // belong to the card inside the dialog and don't outlive it.
    QDialog* raw = dialog.get();
    PayrollEmployeeCardInputs inputs = cardInputsOf(view.data(), row);
    // The original actions are taken out before the fields are overwritten with wrappers that call
    // them.
    const auto pay = inputs.pay;
    const auto charge = inputs.chargePenalty;
    inputs.pay = [after, raw, pay](const EmployeeRecord& employee, Money amount, Instant month) {
        *after = [pay, employee, amount, month] { pay(employee, amount, month); };
        raw->accept();
    };
    inputs.chargePenalty = [after, raw, charge](const PayrollEmployeeRow& chosen) {
        *after = [charge, chosen] { charge(chosen); };
        raw->accept();
    };
    layout->addWidget(new PayrollEmployeeCard(std::move(inputs)));
    const QPointer<QWidget> context(view.data());
    co_await runShiftDialog(context, std::move(dialog));
    // By now the card's dialog is closed, so the payout or penalty dialog doesn't open on top of
    // it. Nothing runs if the view went away meanwhile.
    if (*after && !view.isNull()) (*after)();
}

}  // namespace nurv
