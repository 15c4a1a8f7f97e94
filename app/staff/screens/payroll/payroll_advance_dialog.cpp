/*
 * Builds the dialog for taking a payroll advance and a second one that asks for a reason when the
 * advance is larger than what is payable, and runs both as coroutines. The first keeps its inputs,
 * widgets and loaded texts in one shared state, held by its signal handlers and by the coroutines
 * still waiting. Changing the employee, point, date or payment type ends in a redraw, which shows
 * texts from two caches and starts a load for a key seen for the first time. A finished load
 * stores its text and redraws again. Submitting checks the fields in turn, awaits the confirmation
 * and closes the dialog only if the advance was recorded.
 */
#include "staff/screens/payroll/payroll_advance_dialog.h"

#include "cash/shifts/screens/dialogs/cash_view_parts.h"
#include "cash/shifts/screens/dialogs/shift_dialogs.h"
#include "core/base/text.h"
#include "core/text/typed_decimal.h"
#include "core/words/payment_method_catalog.h"
#include "core/words/payment_type.h"
#include "staff/payroll/payroll_calculation.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/dialogs/branded_dialog.h"
#include "ui/theme/app_colors.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <map>
#include <utility>
#include <vector>

namespace nurv {

namespace {

QString advanceText(const std::string& text) { return QString::fromStdString(text); }

// What the dialog holds while it is open.
struct AdvanceDialogState {
    PayrollAdvanceDialogInputs inputs;
    std::map<std::string, std::string> payable;    // employee id ":" month
    std::map<std::string, std::string> pointCash;  // point server id
    // Becomes null when the dialog is destroyed, while a waiting coroutine may still hold the
    // state. The widget pointers below do not do that, so code that resumes after a wait tests
    // this one before using them. It must not own the dialog: the dialog's handlers own the state,
    // and the two would keep each other alive.
    QPointer<QDialog> dialog;
    QComboBox* employee = nullptr;
    QComboBox* point = nullptr;
    QDateEdit* date = nullptr;
    QLineEdit* amount = nullptr;
    QComboBox* payment = nullptr;
    QLabel* payableLine = nullptr;
    QLabel* cashLine = nullptr;
    QLabel* error = nullptr;
    QPushButton* submit = nullptr;
};

// Row 0 is the prompt to choose someone, so only a later row counts as a choice. The index is
// tested besides the id, which keeps the prompt's 0 from ever matching a record.
std::optional<EmployeeRecord> selectedEmployee(const AdvanceDialogState& s) {
    const qlonglong id = s.employee->currentData().toLongLong();
    for (const EmployeeRecord& e : s.inputs.employees) {
        if (s.employee->currentIndex() > 0 && e.id == id) return e;
    }
    return std::nullopt;
}

// This list has no prompt row, so with points present one of them is always current. An empty list
// gives nothing, and the submit then refuses.
std::optional<RentalPoint> selectedPoint(const AdvanceDialogState& s) {
    const qlonglong id = s.point->currentData().toLongLong();
    for (const RentalPoint& p : s.inputs.points) {
        if (p.id == id) return p;
    }
    return std::nullopt;
}

// Turns the picked calendar day into an instant in local time, and uses the inputs' `today` if
// those fields do not give one.
Instant dialogDate(const AdvanceDialogState& s) {
    const QDate d = s.date->date();
    const std::optional<Instant> local = Instant::fromLocalFields(CalendarFields{d.year(), d.month(), d.day()});
    return local ? *local : s.inputs.today;
}

// Declared ahead because redraw starts these loads and they call redraw when they finish.
QCoro::Task<void> loadPayableLine(std::shared_ptr<AdvanceDialogState> s, EmployeeRecord employee, Instant date,
                                  std::string key);
QCoro::Task<void> loadPointCashLine(std::shared_ptr<AdvanceDialogState> s, RentalPoint point, std::string key);

// Brings what is shown in line with the current choices. It may be called at any time: once the
// dialog is gone it does nothing.
void redraw(const std::shared_ptr<AdvanceDialogState>& s) {
    if (!s->dialog) return;
    const std::optional<EmployeeRecord> employee = selectedEmployee(*s);
    s->payableLine->setVisible(s->inputs.nextBackend && employee.has_value());
    if (s->inputs.nextBackend && employee) {
        const Instant date = dialogDate(*s);
        // The text is cached per employee and month, so moving the date within one month loads
        // nothing new, while another month or employee does.
        const std::string key = std::to_string(employee->id) + ":" + payrollMonthKey(date);
        const auto found = s->payable.find(key);
        if (found == s->payable.end()) {
            // The waiting text has to be in the map before the load starts. The task begins
            // running at once and may redraw before it returns; finding no entry, that redraw
            // would start the same load again.
            s->payable[key] = "Проверяем «К выплате»…";
            // The task is dropped on purpose: it runs on by itself and reports through the cache.
            // Its arguments are taken by value because this function's locals are gone by the time
            // it resumes.
            static_cast<void>(loadPayableLine(s, *employee, date, key));
        }
        // Read from the map again instead of reusing the waiting text, since a load that finished
        // immediately has already replaced it.
        s->payableLine->setText(advanceText(s->payable[key]));
    }
    const std::optional<RentalPoint> point = selectedPoint(*s);
    const std::string serverId = point ? trimText(point->external_id.value_or("")) : std::string();
    const bool cash = classifyPaymentType(s->payment->currentData().toString().toStdString()) == "cash";
    s->cashLine->setVisible(s->inputs.nextBackend && cash && !serverId.empty());
    // The cash line matters only for a cash payment and needs the point's server id. A point whose
    // id is missing or blank shows no line and starts no load.
    if (s->inputs.nextBackend && cash && !serverId.empty()) {
        if (!s->pointCash.contains(serverId)) {
            s->pointCash[serverId] = "Касса точки «" + point->name + "»: проверяю на сервере…";
            static_cast<void>(loadPointCashLine(s, *point, serverId));
        }
        s->cashLine->setText(advanceText(s->pointCash[serverId]));
    }
    // An empty error line is hidden. Code that sets a text must therefore redraw afterwards for it
    // to appear.
    s->error->setVisible(!s->error->text().isEmpty());
    // The running action is asked about only at this moment, so the button follows it from one
    // redraw to the next. Without that callback the button stays enabled.
    s->submit->setEnabled(!s->inputs.guardedActionRunning || !s->inputs.guardedActionRunning());
    // Lines appear, vanish and wrap differently above, so the dialog is fitted to its content
    // last.
    s->dialog->adjustSize();
}

QCoro::Task<void> loadPayableLine(std::shared_ptr<AdvanceDialogState> s, EmployeeRecord employee, Instant date,
                                  std::string key) {
    if (!s->inputs.payableLine) co_return;
    std::string line = co_await s->inputs.payableLine(std::move(employee), date);
    // Stored under the key the load was started with, not under the current choice. If the user
    // has moved on from employee 7 to 9 meanwhile, the answer for 7 waits in its own entry and the
    // redraw still shows 9.
    s->payable[key] = std::move(line);
    redraw(s);
}

// The same pattern as the payable line, keyed by the point's server id: each point is asked about
// once while the dialog is open, and coming back to it shows the stored text.
QCoro::Task<void> loadPointCashLine(std::shared_ptr<AdvanceDialogState> s, RentalPoint point, std::string key) {
    if (!s->inputs.pointCashLine) co_return;
    std::string line = co_await s->inputs.pointCashLine(std::move(point));
    s->pointCash[key] = std::move(line);
    redraw(s);
}

// The date picker: years 2024 to 2100, starting at the dialog's date; a
// chosen date redraws.
QDateEdit* pickAdvanceDate(Instant today) {
    auto* date = new QDateEdit;
    date->setObjectName(QStringLiteral("advance-date"));
    date->setCalendarPopup(true);
    date->setDisplayFormat(QStringLiteral("'Дата: 'dd.MM.yyyy"));
    date->setDateRange(QDate(2024, 1, 1), QDate(2100, 1, 1));
    // The day is taken from the local fields, matching dialogDate, which reads the picked day as
    // local too.
    const CalendarFields fields = today.toLocal().fields();
    date->setDate(QDate(fields.year, fields.month, fields.day));
    return date;
}

// "Отмена" and "Взять аванс" with a check mark.
std::vector<QWidget*> advanceDialogActions(QPushButton*& cancel, QPushButton*& submit) {
    cancel = makeAppButton(QStringLiteral("Отмена"), QStringLiteral("advance-cancel"), AppButtonLook::text);
    submit = makeAppButton(QStringLiteral("Взять аванс"), QStringLiteral("advance-submit"), AppButtonLook::filled);
    setAppButtonIcon(submit, appDoneIcon(), AppButtonLook::filled);
    // The same two buttons go out twice: as a row for the dialog frame and through the references
    // for connecting their signals.
    return {cancel, submit};
}

// Stops at the first field that fails, so one message is shown at a time. Each refusal leaves the
// dialog open with its entries untouched.
QCoro::Task<void> confirmAdvance(std::shared_ptr<AdvanceDialogState> s) {
    const std::optional<EmployeeRecord> employee = selectedEmployee(*s);
    if (!employee) {
        s->error->setText(QStringLiteral("Выберите сотрудника для аванса."));
        redraw(s);
        co_return;
    }
    const std::optional<RentalPoint> point = selectedPoint(*s);
    if (!point) {
        s->error->setText(QStringLiteral("Выберите точку выдачи аванса."));
        redraw(s);
        co_return;
    }
    const std::string typed = s->amount->text().toStdString();
    const std::optional<Money> amount = readTypedAmount(typed);
    if (!amount) {
        // Dereferenced without a test, so the two helpers must agree: whatever readTypedAmount
        // rejects, typedMoneyRefusal has to have a message for.
        s->error->setText(advanceText(*typedMoneyRefusal(typed)));
        redraw(s);
        co_return;
    }
    s->error->clear();
    // Taken before the wait, so that after a failure the earlier status can be compared with the
    // one the attempt left behind.
    const std::string before = s->inputs.statusText ? s->inputs.statusText() : std::string();
    // The request holds copies of all the choices. Nothing in it refers to the widgets, which may
    // be gone before the confirmation ends.
    PayrollAdvanceRequest request{dialogDate(*s), *employee, s->payment->currentData().toString().toStdString(), *point,
                                  *amount};
    const bool recorded = co_await s->inputs.confirm(std::move(request));
    // The dialog can be closed during the wait. Its widgets no longer exist then, so neither
    // closing it nor showing an error may be tried.
    if (!s->dialog) co_return;
    if (recorded) {
        s->dialog->accept();
        co_return;
    }
    const std::string now = s->inputs.statusText ? s->inputs.statusText() : std::string();
    s->error->setText(advanceText(advanceSubmitFailureText(now, before)));
    redraw(s);
}

}  // namespace

// Creates and fills all the widgets first, then connects the signals, then redraws once. Filling a
// box already changes its current row, and a handler connected earlier would redraw while later
// widgets are still null. The caller owns the returned dialog.
std::unique_ptr<QDialog> buildPayrollAdvanceDialog(PayrollAdvanceDialogInputs inputs, QWidget* parent) {
    const AppColors& colors = currentAppColors();
    auto s = std::make_shared<AdvanceDialogState>();
    s->inputs = std::move(inputs);
    QVBoxLayout* layout = nullptr;
    QWidget* body = cashDialogColumn(layout);
    body->setFixedWidth(392);
    const auto caption = [&](const char* text, const char* key) {
        layout->addWidget(
            cashTextLabel(QString::fromUtf8(text), QString::fromUtf8(key), colors.textSecondary, 12, 600));
    };
    caption("Сотрудник", "advance-employee-caption");
    s->employee = new QComboBox;
    s->employee->setObjectName(QStringLiteral("advance-employee"));
    s->employee->addItem(QStringLiteral("Выберите сотрудника"), QVariant::fromValue<qlonglong>(0));
    for (const EmployeeRecord& e : s->inputs.employees) {
        // An employee with a blank name is still selectable, shown for example as "ID 42".
        const std::string name = trimText(e.name).empty() ? "ID " + std::to_string(e.id) : e.name;
        s->employee->addItem(advanceText(name), QVariant::fromValue<qlonglong>(e.id));
    }
    layout->addWidget(s->employee);
    s->payableLine = cashTextLabel(QString(), QStringLiteral("advance-payable"), colors.text);
    s->payableLine->setWordWrap(true);
    layout->addWidget(s->payableLine);
    caption("Точка выдачи", "advance-point-caption");
    s->point = new QComboBox;
    s->point->setObjectName(QStringLiteral("advance-point"));
    // The row of the preselected point, found by id: for ids 4, 9, 12 and a preselected 9 it
    // becomes 1. Without a match the first point stays current.
    int preselected = 0;
    for (std::size_t i = 0; i < s->inputs.points.size(); ++i) {
        s->point->addItem(advanceText(s->inputs.points[i].name),
                          QVariant::fromValue<qlonglong>(s->inputs.points[i].id));
        if (s->inputs.preselected && s->inputs.preselected->id == s->inputs.points[i].id)
            preselected = static_cast<int>(i);
    }
    s->point->setCurrentIndex(preselected);
    // With a single point there is nothing to choose, so the box only displays it.
    s->point->setEnabled(s->inputs.points.size() > 1);
    layout->addWidget(s->point);
    s->cashLine = cashTextLabel(QString(), QStringLiteral("advance-point-cash"), colors.textSecondary);
    s->cashLine->setWordWrap(true);
    layout->addWidget(s->cashLine);
    s->date = pickAdvanceDate(s->inputs.today);
    layout->addWidget(s->date);
    caption("Сумма", "advance-amount-caption");
    s->amount = new QLineEdit(QStringLiteral("0"));
    s->amount->setObjectName(QStringLiteral("advance-amount"));
    // Only a hint for on-screen keyboards. It does not restrict the text, which is checked on
    // submit.
    s->amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    layout->addWidget(s->amount);
    caption("Тип оплаты", "advance-payment-caption");
    s->payment = new QComboBox;
    s->payment->setObjectName(QStringLiteral("advance-payment"));
    // Keyed by the stored words, shown by the organisation's names.
    for (const char* word : {"Наличные", "Карта", "Перевод"})
        s->payment->addItem(QString::fromStdString(paymentMethodName(word)), QString::fromUtf8(word));
    layout->addWidget(s->payment);
    s->error = cashTextLabel(QString(), QStringLiteral("advance-error"), colors.danger);
    s->error->setWordWrap(true);
    layout->addWidget(s->error);

    QPushButton* cancel = nullptr;
    std::vector<QWidget*> actions = advanceDialogActions(cancel, s->submit);
    std::unique_ptr<QDialog> dialog = cashBrandedDialog(
        BrandedDialogParts{QStringLiteral("Взять аванс"), QString(), appDrawnIconFor(QStyle::SP_DialogApplyButton),
                           body, std::move(actions), std::nullopt},
        QStringLiteral("advance-dialog"), parent);
    // Must be set before the redraw at the end, which returns at once while this pointer is null.
    s->dialog = dialog.get();
    QObject::connect(cancel, &QPushButton::clicked, dialog.get(), &QDialog::reject);
    // The dialog is the context of these connections, so they end with it and release their hold
    // on the state.
    QObject::connect(s->submit, &QPushButton::clicked, dialog.get(), [s] { static_cast<void>(confirmAdvance(s)); });
    QObject::connect(s->employee, &QComboBox::currentIndexChanged, dialog.get(), [s] { redraw(s); });
    // A refusal may concern the old point, so it is cleared before the redraw, which then hides
    // the line. The payment type below does the same.
    QObject::connect(s->point, &QComboBox::currentIndexChanged, dialog.get(), [s] {
        s->error->clear();
        redraw(s);
    });
    QObject::connect(s->payment, &QComboBox::currentIndexChanged, dialog.get(), [s] {
        s->error->clear();
        redraw(s);
    });
    QObject::connect(s->date, &QDateEdit::dateChanged, dialog.get(), [s] { redraw(s); });
    redraw(s);
    return dialog;
}

// Hands the dialog over to the runner and finishes when that does. The result is not needed,
// because the advance was already recorded through the `confirm` input.
QCoro::Task<void> showPayrollAdvanceDialog(QPointer<QWidget> context, PayrollAdvanceDialogInputs inputs) {
    std::unique_ptr<QDialog> dialog = buildPayrollAdvanceDialog(std::move(inputs));
    co_await runShiftDialog(context, std::move(dialog));
}

AdvanceOverrideDialogParts buildAdvanceOverrideDialog(const std::string& prompt, QWidget* parent) {
    const AppColors& colors = currentAppColors();
    QVBoxLayout* layout = nullptr;
    QWidget* body = cashDialogColumn(layout);
    body->setFixedWidth(392);
    QLabel* text = cashTextLabel(advanceText(prompt), QStringLiteral("advance-override-prompt"), colors.text);
    text->setWordWrap(true);
    // Reserves the height that the wrapped prompt needs at the body's width of 392, so that a long
    // prompt is not cut off.
    text->setMinimumHeight(text->heightForWidth(392));
    layout->addWidget(text);
    layout->addWidget(cashTextLabel(QStringLiteral("Причина"), QStringLiteral("advance-override-caption"),
                                    colors.textSecondary, 12, 600));
    auto* reason = new QLineEdit;
    reason->setObjectName(QStringLiteral("advance-override-reason"));
    reason->setMaxLength(500);
    layout->addWidget(reason);
    QPushButton* cancel =
        makeAppButton(QStringLiteral("Отмена"), QStringLiteral("advance-override-cancel"), AppButtonLook::text);
    QPushButton* submit = makeAppButton(QStringLiteral("Выдать с этой причиной"),
                                        QStringLiteral("advance-override-submit"), AppButtonLook::filled);
    submit->setEnabled(false);
    AdvanceOverrideDialogParts parts;
    // The answer lives in a shared box and not in the dialog, so that it can still be read after
    // the dialog has been handed over and closed.
    parts.reason = std::make_shared<std::optional<std::string>>();
    parts.dialog = cashBrandedDialog(BrandedDialogParts{QStringLiteral("Аванс больше «К выплате»"),
                                                        QString(),
                                                        appDrawnIconFor(QStyle::SP_MessageBoxWarning),
                                                        body,
                                                        {cancel, submit},
                                                        std::nullopt},
                                     QStringLiteral("advance-override-dialog"), parent);
    QDialog* raw = parts.dialog.get();
    std::shared_ptr<std::optional<std::string>> answer = parts.reason;
    // Counts UTF-16 units after trimming, so spaces do not help and a Cyrillic letter counts once
    // and not as its two UTF-8 bytes: "ок" leaves the button off, "акт" turns it on.
    QObject::connect(reason, &QLineEdit::textChanged, submit, [reason, submit] {
        submit->setEnabled(utf16Length(trimText(reason->text().toStdString())) >= 3);
    });
    QObject::connect(cancel, &QPushButton::clicked, raw, &QDialog::reject);
    QObject::connect(submit, &QPushButton::clicked, raw, [raw, answer, reason] {
        const std::string trimmed = trimText(reason->text().toStdString());
        if (utf16Length(trimmed) < 3) return;
        *answer = trimmed;
        // The answer is stored before accepting, since accepting ends the wait of the caller that
        // reads it.
        raw->accept();
    });
    return parts;
}

// Gives the trimmed reason, or nothing if the dialog ended in any way other than accepting. The
// box is taken out of the parts first because the dialog itself is moved into the runner.
QCoro::Task<std::optional<std::string>> askAdvanceOverrideReason(QPointer<QWidget> context, std::string prompt) {
    AdvanceOverrideDialogParts parts = buildAdvanceOverrideDialog(prompt);
    const std::shared_ptr<std::optional<std::string>> reason = parts.reason;
    const int result = co_await runShiftDialog(context, std::move(parts.dialog));
    if (result != QDialog::Accepted) co_return std::nullopt;
    std::optional<std::string> answer = *reason;
    co_return answer;
}

}  // namespace nurv
