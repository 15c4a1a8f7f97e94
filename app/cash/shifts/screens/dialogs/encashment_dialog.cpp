/*
 * Builds and shows the encashment form and decides whether its contents may be submitted. The
 * checks are free functions that touch no widgets, so the same amount rule serves the line under
 * the field and the confirm button. The build function moves its inputs into one shared object
 * that the callbacks read, and the point chosen at that moment gives both the notice and the till
 * limit. Confirm gathers the widgets into an EncashmentChoice, stops at the first refusal and
 * otherwise awaits the caller's submit step: true closes the dialog, false leaves it open for
 * another try.
 */
#include "cash/shifts/screens/dialogs/encashment_dialog.h"

#include "cash/shifts/screens/dialogs/shift_dialogs.h"
#include "core/base/text.h"
#include "core/text/money_format.h"
#include "core/text/typed_decimal.h"
#include "ui/controls/app_buttons.h"
#include "ui/dialogs/action_dialog.h"
#include "ui/fields/form_drop_down.h"
#include "ui/forms/field_refusal_line.h"
#include "ui/theme/app_colors.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace nurv {

namespace {

// The result points into `employees`, so it is good only while that vector lives unchanged. A
// missing id and an id the list does not hold both give nullptr, which the checks below treat as
// nobody chosen.
const EmployeeRecord* employeeById(const std::vector<EmployeeRecord>& employees, std::optional<std::int64_t> id) {
    if (!id) return nullptr;
    for (const EmployeeRecord& employee : employees)
        if (employee.id == *id) return &employee;
    return nullptr;
}

// Made without a parent: the layout it is added to hands it to the form's body, which then owns
// and deletes it.
QLabel* fieldCaption(const QString& text) {
    auto* label = new QLabel(text);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent; font-size: 12px; font-weight: 600;")
                             .arg(currentAppColors().textSecondary.name()));
    return label;
}

// The program's own drop-down, 46 px high; its value is the chosen id, a
// choice from the menu shown at once.
SelectField* dropDown(const QString& objectName, std::vector<SelectMenuItem> items, std::optional<QVariant> value,
                      const QString& hint) {
    SelectFieldOptions look = formDropDownLook();
    look.hint = hint;
    auto* field = new SelectField(std::move(value), std::move(items), {}, std::move(look));
    field->setObjectName(objectName);
    field->setFixedHeight(kFormDropDownHeight);
    // The callback stores the choice itself, and an invalid choice leaves the value as it was.
    // Setting another callback takes this one's place, so a replacement has to call setValue too
    // or the menu choice would be lost.
    field->setOnChanged([field](const QVariant& choice) {
        if (choice.isValid()) field->setValue(choice);
    });
    return field;
}

SelectField* employeeChoice(const QString& objectName, const std::vector<EmployeeRecord>& employees,
                            std::optional<std::int64_t> chosen) {
    std::vector<SelectMenuItem> items;
    std::optional<QVariant> value;
    for (const EmployeeRecord& employee : employees) {
        items.push_back({QVariant::fromValue(employee.id), QString::fromStdString(encashmentEmployeeLabel(employee))});
        // The value comes from a listed employee, so a `chosen` id outside the list leaves the
        // field empty with its hint showing.
        if (chosen && employee.id == *chosen) value = QVariant::fromValue(employee.id);
    }
    return dropDown(objectName, std::move(items), value, QStringLiteral("Выберите сотрудника"));
}

// An empty optional and an invalid QVariant both mean that nothing is chosen. Without the second
// test toLongLong would turn an invalid value into id 0.
std::optional<std::int64_t> chosenId(const SelectField* field) {
    if (!field->value() || !field->value()->isValid()) return std::nullopt;
    return field->value()->toLongLong();
}

}  // namespace

std::optional<Money> encashmentAmount(const std::string& text) { return readTypedAmount(text); }

std::string encashmentEmployeeLabel(const EmployeeRecord& employee) {
    const std::string name = trimText(employee.name);
    return name.empty() ? "Сотрудник #" + std::to_string(employee.id) : name;
}

// The whole till may be taken: with 5000 in it an amount of 5000 passes and 5001 is refused.
std::optional<std::string> encashmentAboveTillRefusal(Money amount, Money till) {
    if (amount <= till) return std::nullopt;
    return "Инкассация больше, чем наличных в кассе: в кассе " + formatRublesExact(till) + ".";
}

// An id that `employees` does not hold is refused just like an absent one. With a list of 3 and 5,
// conductor 3 and taker 9, the conductor passes and the taker is refused before the amount is
// looked at.
std::optional<EncashmentRefusal> encashmentFieldRefusal(const EncashmentChoice& choice,
                                                        const std::vector<EmployeeRecord>& employees,
                                                        std::optional<Money> till) {
    if (!choice.point) return EncashmentRefusal{EncashmentField::point, "Выберите точку инкассации"};
    if (employeeById(employees, choice.conductorId) == nullptr)
        return EncashmentRefusal{EncashmentField::conductor, "Выберите сотрудника, который проводит инкассацию"};
    if (employeeById(employees, choice.takerId) == nullptr)
        return EncashmentRefusal{EncashmentField::taker, "Выберите сотрудника, который забирает инкассацию"};
    if (std::optional<std::string> amount = encashmentAmountRefusal(choice.amountText, till))
        return EncashmentRefusal{EncashmentField::amount, std::move(*amount)};
    return std::nullopt;
}

// The order matters: the limit dereferences the parsed amount, which relies on the first check
// having refused unreadable text. With a till of 3000 the text "3500" passes the first check and
// is refused by the second; with no known till it is accepted.
std::optional<std::string> encashmentAmountRefusal(const std::string& text, std::optional<Money> till) {
    if (std::optional<std::string> refusal = typedPositiveMoneyRefusal(text, "Укажите сумму инкассации"))
        return refusal;
    if (till) return encashmentAboveTillRefusal(*encashmentAmount(text), *till);
    return std::nullopt;
}

std::unique_ptr<QDialog> buildEncashmentDialog(EncashmentDialogInputs inputs, EncashmentSubmit submit,
                                               QWidget* parent) {
    const AppColors& colors = currentAppColors();
    auto* body = new QWidget;
    body->setMinimumWidth(460);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* notice = new QLabel;
    notice->setObjectName(QStringLiteral("encashment-shift-notice"));
    notice->setWordWrap(true);
    notice->setStyleSheet(
        QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 8px; font-weight: 700;")
            .arg(colors.text.name(), colors.surfaceSubtle.name()));
    layout->addWidget(notice);
    layout->addWidget(fieldCaption(QStringLiteral("Точка")));
    std::vector<SelectMenuItem> pointItems;
    std::optional<QVariant> pointValue;
    for (const RentalPoint& p : inputs.points) {
        pointItems.push_back({QVariant::fromValue(p.id), QString::fromStdString(p.name)});
        if (inputs.point && p.id == inputs.point->id) pointValue = QVariant::fromValue(p.id);
    }
    // The requested point may be absent or not among the listed ones. The first listed point then
    // stands in, and it has to be read here, before the items are moved into the drop-down.
    if (!pointValue && !pointItems.empty()) pointValue = pointItems.front().value;
    // Its callback is set once the conductor exists; one point is not chosen.
    SelectField* point = dropDown(QStringLiteral("encashment-point"), std::move(pointItems), pointValue,
                                  QStringLiteral("Выберите точку"));
    layout->addWidget(point);
    QLabel* pointError = makeFieldRefusalLine(QStringLiteral("encashment-point-error"));
    layout->addWidget(pointError);
    layout->addWidget(fieldCaption(QStringLiteral("Кто проводит инкассацию")));
    SelectField* conductor =
        employeeChoice(QStringLiteral("encashment-conductor"), inputs.employees, inputs.ownEmployeeId);
    layout->addWidget(conductor);
    QLabel* conductorError = makeFieldRefusalLine(QStringLiteral("encashment-conductor-error"));
    layout->addWidget(conductorError);
    layout->addWidget(fieldCaption(QStringLiteral("Кто забирает инкассацию")));
    SelectField* taker = employeeChoice(QStringLiteral("encashment-taker"), inputs.employees, std::nullopt);
    layout->addWidget(taker);
    // The taker is chosen by hand: its refusal's room is kept, as the amount's.
    QLabel* takerError = makeFieldRefusalLine(QStringLiteral("encashment-taker-error"));
    keepFieldRefusalRoom(takerError);
    layout->addWidget(takerError);
    layout->addWidget(fieldCaption(QStringLiteral("Сумма наличных")));
    auto* amount = new QLineEdit(QStringLiteral("0"));
    amount->setObjectName(QStringLiteral("encashment-amount"));
    amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // As high as the drop-downs above it.
    amount->setFixedHeight(kFormDropDownHeight);
    layout->addWidget(amount);
    QLabel* amountError = makeFieldRefusalLine(QStringLiteral("encashment-amount-error"));
    // Its room kept: a refusal does not move the buttons under the pointer.
    keepFieldRefusalRoom(amountError);
    layout->addWidget(amountError);
    layout->addWidget(fieldCaption(QStringLiteral("Комментарий (необязательно)")));
    auto* comment = new QPlainTextEdit;
    comment->setObjectName(QStringLiteral("encashment-comment"));
    comment->setFixedHeight(64);
    layout->addWidget(comment);

    QPushButton* cancel =
        makeAppButton(QStringLiteral("Отмена"), QStringLiteral("encashment-cancel"), AppButtonLook::outlined);
    QPushButton* confirm = makeAppButton(QStringLiteral("Провести инкассацию"), QStringLiteral("encashment-confirm"),
                                         AppButtonLook::filled);
    ActionDialogOptions options;
    options.width = 520;
    std::unique_ptr<ActionDialog> dialog = makeBodyActionDialog(
        parent, body, QStringLiteral("Инкассация"), {cancel, confirm}, QStringLiteral("encashment-dialog"), options);
    QDialog* raw = dialog.get();
    // From here on `inputs` is moved from, so the drop-downs above had to be filled first. The
    // callbacks share this object because they run after the build function has returned.
    auto shared = std::make_shared<EncashmentDialogInputs>(std::move(inputs));
    // Turns the drop-down's id back into the full record, returned as a copy. It reads the field
    // at each call, so the callers get the current point and not the one the dialog opened with.
    const auto pointOf = [shared, point]() -> std::optional<RentalPoint> {
        const std::optional<std::int64_t> id = chosenId(point);
        if (!id) return std::nullopt;
        for (const RentalPoint& p : shared->points)
            if (p.id == *id) return p;
        return std::nullopt;
    };
    // Without a chosen point or a notice function the text is emptied, so no notice of an earlier
    // point lingers.
    const auto showNotice = [shared, notice, pointOf] {
        const std::optional<RentalPoint> chosen = pointOf();
        notice->setText(chosen && shared->shiftNotice ? QString::fromStdString(shared->shiftNotice(*chosen))
                                                      : QString());
    };
    showNotice();
    // Another point puts the signed-in user's employee back as conductor.
    if (shared->points.size() < 2)
        point->setOnChanged({});
    else
        point->setOnChanged([point, shared, conductor, showNotice](const QVariant& choice) {
            // The value is stored before showNotice runs, since showNotice reads the point back
            // from the field. In the other order the notice would speak of the previous point.
            if (!choice.isValid()) return;
            point->setValue(choice);
            // Stays empty when the user's own employee is not listed, and the conductor is then
            // cleared. A conductor picked by hand for the previous point is dropped in either
            // case.
            std::optional<QVariant> own;
            if (shared->ownEmployeeId && employeeById(shared->employees, shared->ownEmployeeId) != nullptr)
                own = QVariant::fromValue(*shared->ownEmployeeId);
            conductor->setValue(own);
            showNotice();
        });
    // None means that no limit applies, whether the point, the function or the till's sum is
    // lacking.
    const auto tillOfChosen = [shared, pointOf]() -> std::optional<Money> {
        const std::optional<RentalPoint> chosen = pointOf();
        return chosen && shared->tillOf ? shared->tillOf(*chosen) : std::nullopt;
    };
    // The till is asked for at each check and not captured as a number, because the point can
    // change while the dialog is open. A typed 4000 that suits a till of 5000 is refused when
    // checked against a point with 3000.
    followFieldRefusal(amount, amountError, [tillOfChosen](const std::string& typed) {
        return encashmentAmountRefusal(typed, tillOfChosen());
    });
    // Pairs each field with its line for the confirm handler. A new EncashmentField value needs a
    // row here, or its refusal would stop the submit without any text shown.
    const std::vector<std::pair<EncashmentField, QLabel*>> lines = {{EncashmentField::point, pointError},
                                                                    {EncashmentField::conductor, conductorError},
                                                                    {EncashmentField::taker, takerError},
                                                                    {EncashmentField::amount, amountError}};
    // A person chosen takes the refusal under the drop-down away.
    for (const auto& [choiceField, line] : {std::pair{conductor, conductorError}, std::pair{taker, takerError}})
        choiceField->setOnChanged([field = choiceField, refusalLine = line](const QVariant& choice) {
            if (!choice.isValid()) return;
            field->setValue(choice);
            showFieldRefusal(refusalLine, std::nullopt);
        });
    QObject::connect(cancel, &QPushButton::clicked, raw, &QDialog::reject);
    // Shared so that the step outlives the dialog: the coroutine holds its own reference while it
    // awaits, and the function being run is not destroyed with the button's handler.
    auto run = std::make_shared<EncashmentSubmit>(std::move(submit));
    QPointer<QDialog> guard(raw);
    QObject::connect(
        confirm, &QPushButton::clicked, raw,
        [guard, shared, run, pointOf, tillOfChosen, conductor, taker, amount, comment, confirm, cancel, lines] {
            EncashmentChoice choice{pointOf(), chosenId(conductor), chosenId(taker), amount->text().toStdString(),
                                    comment->toPlainText().toStdString()};
            // Each refusal stands under its own field.
            const std::optional<EncashmentRefusal> refusal =
                encashmentFieldRefusal(choice, shared->employees, tillOfChosen());
            for (const auto& [field, line] : lines)
                showFieldRefusal(line, refusal && refusal->field == field ? std::optional<std::string>(refusal->text)
                                                                          : std::nullopt);
            if (refusal) return;
            // Both buttons stay off until the step answers, so a second click cannot start another
            // submit and the cancel button cannot close the form meanwhile.
            confirm->setEnabled(false);
            cancel->setEnabled(false);
            // The lambda captures nothing and takes everything as parameters. Parameters are
            // copied into the coroutine's frame, while captures would die with the temporary
            // lambda at the first suspension. The returned task is dropped and the coroutine runs
            // on by itself.
            static_cast<void>([](QPointer<QDialog> dialog, std::shared_ptr<EncashmentSubmit> submitStep,
                                 EncashmentChoice chosen, QPushButton* confirmButton,
                                 QPushButton* cancelButton) -> QCoro::Task<void> {
                bool done = false;
                // With an empty submit step `done` stays false, so the form stays open and its
                // buttons come back.
                if (*submitStep) done = co_await (*submitStep)(std::move(chosen));
                // The buttons are the dialog's children and go with it, so this test precedes any
                // use of them after the await.
                if (dialog.isNull()) co_return;
                if (done) {
                    dialog->accept();
                    co_return;
                }
                confirmButton->setEnabled(true);
                cancelButton->setEnabled(true);
            }(guard, run, std::move(choice), confirm, cancel));
        });
    amount->setFocus(Qt::OtherFocusReason);
    return dialog;
}

QCoro::Task<void> showEncashmentDialog(QPointer<QWidget> context, EncashmentDialogInputs inputs,
                                       EncashmentSubmit submit) {
    // The window is taken from the context below, so a context that is already gone ends the task
    // with nothing shown.
    if (context.isNull()) co_return;
    // Built over the window, whose size the frame's width follows.
    static_cast<void>(co_await runShiftDialog(
        context, buildEncashmentDialog(std::move(inputs), std::move(submit), context->window())));
}

}  // namespace nurv
