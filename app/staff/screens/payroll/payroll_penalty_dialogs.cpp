/*
 * Builds and runs two dialogs: one charges an employee a penalty, the other edits a point's
 * automatic penalty for a late shift opening. In both, the fields write each edit into a shared
 * answer object, which therefore outlives the widgets. The confirming button checks typed text and
 * leaves the dialog open with the refusal shown when it is not accepted. The coroutines run the
 * built dialog and return a copy of the answer, or nothing unless the dialog was accepted.
 */
#include "staff/screens/payroll/payroll_penalty_dialogs.h"

#include "cash/shifts/screens/dialogs/cash_view_parts.h"
#include "cash/shifts/screens/dialogs/shift_dialogs.h"
#include "core/base/text.h"
#include "staff/employees/staff_shared.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/dialogs/branded_dialog.h"
#include "ui/forms/field_refusal_line.h"
#include "ui/theme/app_colors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace nurv {

namespace {

// Stacks the caption, the field with its optional suffix and the optional refusal line. The field
// must have its object name before this call, because the caption's key is made from it:
// "penalty-amount" gives "penalty-amount-caption".
QWidget* penaltyFieldBox(const QString& caption, QWidget* field, const QString& suffix = QString(),
                         QLabel* refusal = nullptr) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(cashTextLabel(caption, field->objectName() + QStringLiteral("-caption"),
                                    currentAppColors().textSecondary, 12, 600));
    // This inner layout has no parent yet. addLayout below ties it to the box, and only then do
    // the field and the suffix become the box's children.
    auto* row = new QHBoxLayout;
    row->addWidget(field, 1);
    if (!suffix.isEmpty()) row->addWidget(new QLabel(suffix));
    column->addLayout(row);
    if (refusal != nullptr) column->addWidget(refusal);
    return box;
}

QLineEdit* penaltyLineField(const QString& key, const QString& text) {
    auto* field = new QLineEdit(text);
    field->setObjectName(key);
    return field;
}

// A money field: what a person types is read (or refused) by the one reader.
QLineEdit* penaltyAmountField(const QString& key) {
    QLineEdit* field = penaltyLineField(key, QString());
    // The hint only suggests a keyboard to the input method and filters nothing, so text such as
    // "12a" can be entered and has to be caught by the check on submit.
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return field;
}

// Accepts the dialog unless the amount is refused, which shows under it.
void acceptUnlessAmountRefused(QDialog* dialog, QLineEdit* amount, QLabel* refusal) {
    // Reads the field at the moment of the press. showFieldRefusal returns true when there is
    // nothing to refuse, and that result alone lets the dialog accept; otherwise the dialog stays
    // open for a correction.
    if (showFieldRefusal(refusal, penaltyAmountRefusal(toStdString(amount->text())))) dialog->accept();
}

}  // namespace

// The amount, the reason and the refusal line come from the caller, which keeps their pointers to
// connect them; here they are only placed. The refusal line may be null, in which case no space is
// made for it.
QWidget* buildPenaltyDialogContent(QLineEdit* amount, QPlainTextEdit* reason, const EmployeeRecord& employee,
                                   QLabel* amountRefusal) {
    // cashDialogColumn fills this pointer through its reference parameter and returns the widget
    // that holds the layout, so layout may be used only after that call.
    QVBoxLayout* layout = nullptr;
    QWidget* body = cashDialogColumn(layout);
    body->setFixedWidth(420);
    layout->addWidget(cashTextLabel(toQString(employeeDisplayName(employee)), QStringLiteral("penalty-employee"),
                                    currentAppColors().text, 0, 700));
    layout->addWidget(penaltyFieldBox(QStringLiteral("Сумма штрафа"), amount, QStringLiteral("₽"), amountRefusal));
    layout->addWidget(penaltyFieldBox(QStringLiteral("Причина"), reason));
    return body;
}

// Returns the dialog together with the texts its fields write to. Both fields start empty, like
// the texts, so nothing has to be copied over before the first edit. Focus is set through a zero
// timer, which fires once control returns to the event loop; the field is the timer's context, so
// a dialog destroyed earlier cancels it.
PenaltyDialogParts buildPenaltyDialog(const EmployeeRecord& employee, QWidget* parent) {
    PenaltyDialogParts parts;
    parts.texts = std::make_shared<PenaltyDialogTexts>();
    QLineEdit* amount = penaltyAmountField(QStringLiteral("penalty-amount"));
    QLabel* amountRefusal = makeFieldRefusalLine(QStringLiteral("penalty-amount-error"));
    auto* reason = new QPlainTextEdit;
    reason->setObjectName(QStringLiteral("penalty-reason"));
    // Up to three lines of text.
    reason->setFixedHeight(reason->fontMetrics().lineSpacing() * 3 + 16);
    QWidget* body = buildPenaltyDialogContent(amount, reason, employee, amountRefusal);
    // The lambdas hold their own shared pointer, so the texts stay valid for the fields even if
    // the returned parts are dropped, and for the caller once the dialog is gone.
    const std::shared_ptr<PenaltyDialogTexts> texts = parts.texts;
    QObject::connect(amount, &QLineEdit::textChanged, amount,
                     [texts](const QString& text) { texts->amount = toStdString(text); });
    QObject::connect(reason, &QPlainTextEdit::textChanged, reason,
                     [texts, reason] { texts->reason = toStdString(reason->toPlainText()); });
    QPushButton* cancel =
        makeAppButton(QStringLiteral("Отмена"), QStringLiteral("penalty-cancel"), AppButtonLook::text);
    QPushButton* submit =
        makeAppButton(QStringLiteral("Начислить штраф"), QStringLiteral("penalty-submit"), AppButtonLook::danger);
    parts.dialog = cashBrandedDialog(BrandedDialogParts{toQString("Штраф: " + employeeDisplayName(employee)),
                                                        QString(),
                                                        appDrawnIconFor(QStyle::SP_MessageBoxWarning),
                                                        body,
                                                        {cancel, submit},
                                                        std::nullopt},
                                     QStringLiteral("penalty-dialog"), parent);
    // The unique_ptr moves on to the caller, but the dialog's address stays the same, so the
    // connections can use the raw pointer. The dialog is also their context object, so they end
    // with it.
    QDialog* raw = parts.dialog.get();
    QObject::connect(cancel, &QPushButton::clicked, raw, &QDialog::reject);
    // Only the amount is checked here, so an accepted answer can carry an empty reason.
    QObject::connect(submit, &QPushButton::clicked, raw,
                     [raw, amount, amountRefusal] { acceptUnlessAmountRefused(raw, amount, amountRefusal); });
    // The amount has the focus once the dialog shows.
    QTimer::singleShot(0, amount, [amount] { amount->setFocus(); });
    return parts;
}

// The arguments are taken by value because the coroutine suspends while the dialog is open, and
// references could outlive what they refer to. The QPointer turns null by itself if the context
// widget is destroyed in the meantime.
QCoro::Task<std::optional<PenaltyDialogTexts>> showPenaltyDialog(QPointer<QWidget> context, EmployeeRecord employee) {
    PenaltyDialogParts parts = buildPenaltyDialog(employee);
    // Taken before the dialog is moved away: after the wait the fields may no longer exist, and
    // the typed texts are read from here instead.
    const std::shared_ptr<PenaltyDialogTexts> texts = parts.texts;
    const int result = co_await runShiftDialog(context, std::move(parts.dialog));
    // Every result other than Accepted gives no answer, whatever was typed before.
    if (result != QDialog::Accepted) co_return std::nullopt;
    std::optional<PenaltyDialogTexts> answer = *texts;
    co_return answer;
}

// The state is the one source for the fields, and each edit goes straight back into it. Choosing
// another point prefills the state from the rules and then redraws the fields from it. The object
// names given here are also how buildLateShiftRuleDialog finds the fields again, so a name changed
// here must be changed there.
QWidget* buildLateShiftRuleDialogContent(std::shared_ptr<LateShiftRuleDialogState> state,
                                         const std::vector<RentalPoint>& points, const std::vector<Json>& rules) {
    QVBoxLayout* layout = nullptr;
    QWidget* body = cashDialogColumn(layout);
    body->setFixedWidth(460);
    auto* point = new QComboBox;
    point->setObjectName(QStringLiteral("late-rule-point"));
    int selected = 0;
    // Each point gets an item in the same order, so a combo box index is also an index into
    // points. The index handler below relies on that; sorting or skipping items would make it pick
    // the wrong point.
    for (std::size_t i = 0; i < points.size(); ++i) {
        point->addItem(toQString(points[i].name));
        if (points[i].id == state->point.id) selected = static_cast<int>(i);
    }
    // Set before the index handler is connected, so opening the dialog does not prefill and the
    // state handed in is shown as it is.
    point->setCurrentIndex(selected);
    auto* enabled = new QCheckBox(QStringLiteral("Правило включено"));
    enabled->setObjectName(QStringLiteral("late-rule-enabled"));
    QLineEdit* cutoff = penaltyLineField(QStringLiteral("late-rule-cutoff"), QString());
    cutoff->setPlaceholderText(QStringLiteral("09:00"));
    // No validator: a minus or a letter stays and is refused under the field.
    QLineEdit* grace = penaltyLineField(QStringLiteral("late-rule-grace"), QString());
    grace->setInputMethodHints(Qt::ImhDigitsOnly);
    QLabel* graceRefusal = makeFieldRefusalLine(QStringLiteral("late-rule-grace-error"));
    QLineEdit* amount = penaltyAmountField(QStringLiteral("late-rule-amount"));
    QLabel* amountRefusal = makeFieldRefusalLine(QStringLiteral("late-rule-amount-error"));
    QLineEdit* reason = penaltyLineField(QStringLiteral("late-rule-reason"), QString());
    // Copies the whole state into the controls. Once they are connected, each changed control
    // writes back the value it was just given, which leaves the state as it was, so the redraw
    // causes no loop.
    const auto show = [state, enabled, cutoff, grace, amount, reason] {
        enabled->setChecked(state->enabled);
        cutoff->setText(toQString(state->cutoff));
        grace->setText(toQString(state->grace));
        amount->setText(toQString(state->amount));
        reason->setText(toQString(state->reason));
    };
    show();
    // points and rules are captured by value because the parameters are references that may end
    // long before the combo box does. The check covers index -1, which Qt reports when nothing is
    // selected. The prefill must come before show(), or the fields would display the previous
    // point's rule.
    QObject::connect(point, &QComboBox::currentIndexChanged, point, [state, points, rules, show](int index) {
        if (index < 0 || static_cast<std::size_t>(index) >= points.size()) return;
        state->point = points[static_cast<std::size_t>(index)];
        prefillLateShiftRule(*state, rules);
        show();
    });
    // From here on each control keeps its own part of the state current. The control is the
    // context of its connection, and the captured shared pointer keeps the state alive as long as
    // the connection exists.
    QObject::connect(enabled, &QCheckBox::toggled, enabled, [state](bool on) { state->enabled = on; });
    QObject::connect(cutoff, &QLineEdit::textChanged, cutoff,
                     [state](const QString& t) { state->cutoff = toStdString(t); });
    QObject::connect(grace, &QLineEdit::textChanged, grace,
                     [state](const QString& t) { state->grace = toStdString(t); });
    QObject::connect(amount, &QLineEdit::textChanged, amount,
                     [state](const QString& t) { state->amount = toStdString(t); });
    QObject::connect(reason, &QLineEdit::textChanged, reason,
                     [state](const QString& t) { state->reason = toStdString(t); });
    // The controls had no parent until now; adding them to the column hands them to the body. The
    // check box goes in without a caption box, since it carries its own text.
    layout->addWidget(penaltyFieldBox(QStringLiteral("Точка"), point));
    layout->addWidget(enabled);
    layout->addWidget(penaltyFieldBox(QStringLiteral("Смена должна быть открыта до"), cutoff));
    layout->addWidget(
        penaltyFieldBox(QStringLiteral("Допустимая задержка"), grace, QStringLiteral("мин."), graceRefusal));
    layout->addWidget(penaltyFieldBox(QStringLiteral("Сумма штрафа"), amount, QStringLiteral("₽"), amountRefusal));
    layout->addWidget(penaltyFieldBox(QStringLiteral("Причина"), reason));
    return body;
}

LateShiftRuleDialogParts buildLateShiftRuleDialog(LateShiftRuleDialogState state, std::vector<RentalPoint> points,
                                                  std::vector<Json> rules, QWidget* parent) {
    LateShiftRuleDialogParts parts;
    // The state moves into shared ownership here. The dialog edits this object and not the
    // caller's, so a cancelled dialog leaves the caller's values unchanged.
    parts.state = std::make_shared<LateShiftRuleDialogState>(std::move(state));
    QWidget* body = buildLateShiftRuleDialogContent(parts.state, points, rules);
    QPushButton* cancel =
        makeAppButton(QStringLiteral("Отмена"), QStringLiteral("late-rule-cancel"), AppButtonLook::text);
    QPushButton* save =
        makeAppButton(QStringLiteral("Сохранить"), QStringLiteral("late-rule-save"), AppButtonLook::filled);
    parts.dialog = cashBrandedDialog(BrandedDialogParts{QStringLiteral("Автоматический штраф за опоздание"),
                                                        QString(),
                                                        appDrawnIconFor(QStyle::SP_MessageBoxInformation),
                                                        body,
                                                        {cancel, save},
                                                        std::nullopt},
                                     QStringLiteral("late-rule-dialog"), parent);
    QDialog* raw = parts.dialog.get();
    QObject::connect(cancel, &QPushButton::clicked, raw, &QDialog::reject);
    // The content builder returns only the body, so the fields are looked up by object name.
    // findChild searches through all nested widgets, so moving a field within the body is
    // harmless, but it returns null for an unknown name and the field's text is read without a
    // check.
    QObject::connect(save, &QPushButton::clicked, raw, [raw] {
        // Both refusals show at once; nothing is accepted while either holds.
        const bool graceRead = showFieldRefusal(
            raw->findChild<QLabel*>(QStringLiteral("late-rule-grace-error")),
            lateRuleGraceRefusal(toStdString(raw->findChild<QLineEdit*>(QStringLiteral("late-rule-grace"))->text())));
        if (!graceRead) return;
        acceptUnlessAmountRefused(raw, raw->findChild<QLineEdit*>(QStringLiteral("late-rule-amount")),
                                  raw->findChild<QLabel*>(QStringLiteral("late-rule-amount-error")));
    });
    return parts;
}

// Gives back the whole edited state, including the chosen point and the switch. Delay and amount
// are still the typed texts, not numbers, so the caller has to convert them.
QCoro::Task<std::optional<LateShiftRuleDialogState>> showLateShiftRuleDialog(QPointer<QWidget> context,
                                                                             LateShiftRuleDialogState state,
                                                                             std::vector<RentalPoint> points,
                                                                             std::vector<Json> rules) {
    LateShiftRuleDialogParts parts = buildLateShiftRuleDialog(std::move(state), std::move(points), std::move(rules));
    // Keeps the edited state reachable after the dialog has been moved into the runner.
    const std::shared_ptr<LateShiftRuleDialogState> shown = parts.state;
    const int result = co_await runShiftDialog(context, std::move(parts.dialog));
    if (result != QDialog::Accepted) co_return std::nullopt;
    // A copy, so the returned answer no longer shares anything with the state the dialog's
    // connections write to.
    std::optional<LateShiftRuleDialogState> answer = *shown;
    co_return answer;
}

}  // namespace nurv
