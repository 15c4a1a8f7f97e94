/*
 * Builds the form that adds or edits an expense and turns its widgets back into ExpenseFormValues.
 * The inputs and the widget pointers sit in two shared objects that the signal handlers hold, and
 * readFields is the one way from widgets to values. Save reads the form, hands the values to the
 * remember callback, checks the amount and then awaits the submit step, which answers with a
 * refusal text or with none to close. Closing the dialog hands over the values once more, so a
 * cancelled form is remembered too. Handlers are connected after the widgets are filled, so the
 * filling does not trigger them.
 */
#include "cash/shifts/screens/dialogs/expense_editor_dialog.h"

#include "cash/shifts/history/cash_row_records.h"
#include "cash/shifts/screens/dialogs/cash_view_parts.h"
#include "cash/shifts/screens/dialogs/shift_dialogs.h"
#include "core/base/text.h"
#include "core/words/cash_category_words.h"
#include "core/words/payment_method_catalog.h"
#include "core/words/payment_type.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/dialogs/branded_dialog.h"
#include "ui/forms/field_refusal_line.h"
#include "ui/theme/app_colors.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <utility>

namespace nurv {

namespace {

// The stored words; each is shown by the organisation's name.
constexpr const char* kPaymentTypes[] = {"Наличные", "Карта", "Перевод", "Онлайн"};

QLabel* caption(const QString& text, const QString& objectName = QString()) {
    return cashTextLabel(text, objectName, currentAppColors().textSecondary, 12, 600);
}

// The widgets whose values make up the form.
struct ExpenseEditorFields {
    // These pointers do not own the widgets, which belong to the dialog and die with it. After an
    // await the dialog has to be found alive before any of them is used.
    QComboBox* category = nullptr;
    QDateEdit* date = nullptr;
    QComboBox* point = nullptr;
    QLabel* pointHint = nullptr;
    QLabel* employeeCaption = nullptr;
    QComboBox* employee = nullptr;
    QLineEdit* amount = nullptr;
    QComboBox* payment = nullptr;
    QPlainTextEdit* comment = nullptr;
    QLabel* amountError = nullptr;
    QLabel* error = nullptr;
};

// Starts from a copy of `base`, so whatever the form has no widget for passes through unchanged.
// The point entry's data is a string: empty for none, "business" for a general expense, otherwise
// the id in digits, so "7" finds the point with id 7.
ExpenseFormValues readFields(const ExpenseEditorFields& f, const ExpenseFormValues& base,
                             const std::vector<RentalPoint>& points) {
    ExpenseFormValues values = base;
    values.category = f.category->currentText().toStdString();
    values.date = f.date->date();
    const QString point = f.point->currentData().toString();
    values.general = point == QStringLiteral("business");
    // Cleared first, or the point of `base` would survive a switch to the general expense or to
    // the unchosen entry.
    values.point.reset();
    for (const RentalPoint& p : points)
        if (QString::number(p.id) == point) values.point = p;
    // Invalid data marks the first entry of the list, the one that names no employee.
    const QVariant employee = f.employee->currentData();
    // An employee the list does not hold stays chosen while the first
    // entry is shown.
    if (employee.isValid())
        values.employeeId = employee.toLongLong();
    else if (!f.employee->property("nurvKeptEmployee").toBool())
        values.employeeId.reset();
    values.amountText = f.amount->text().toStdString();
    // Takes the stored word from the entry's data; the visible text is the organisation's own name
    // for it and would not do as a value.
    values.paymentType = f.payment->currentData().toString().toStdString();
    values.comment = f.comment->toPlainText().toStdString();
    return values;
}

void showHint(const ExpenseEditorFields& f) {
    const std::string value = f.point->currentData().toString().toStdString();
    const bool cash = isCashPaymentMethod(f.payment->currentData().toString().toStdString());
    const AppColors& colors = currentAppColors();
    // The danger colour marks two cases: no point chosen yet, and a cash expense without a point,
    // which would lower no till. A general expense paid by card keeps the normal colour.
    const bool warn = value.empty() || (value == "business" && cash);
    f.pointHint->setText(QString::fromStdString(expensePointHint(value, cash)));
    f.pointHint->setStyleSheet(QStringLiteral("color: %1; background: transparent; font-size: 12px;")
                                   .arg((warn ? colors.danger : colors.text).name()));
}

}  // namespace

// `pointValue` is the data of the point entry, not its visible text. Any value other than the
// empty one and "business" counts as a chosen point, so "7" with cash says that the till's cash
// will go down.
std::string expensePointHint(const std::string& pointValue, bool cashPayment) {
    if (pointValue.empty()) return "Выбери точку, к которой относится расход.";
    if (pointValue == "business")
        return cashPayment ? "Выбери кассу точки, из которой взяли наличные. Общий расход без точки не уменьшает "
                             "наличные ни одной кассы."
                           : "Общий безналичный расход не уменьшает наличные касс точек.";
    return cashPayment ? "Расход уменьшит наличные выбранной кассы."
                       : "Расход относится к выбранной точке; наличные не изменятся.";
}

// The dialog compares this result with the required wording to name the first employee entry. A
// change of that text here has to be made there as well, or the entry would read as if no employee
// were needed.
std::string expenseEmployeeCaption(const std::string& category) {
    return isSalaryExpenseCategory(trimText(category)) || isAdvanceCategoryText(category)
               ? "Сотрудник (обязательно)"
               : "Сотрудник (для аванса/зарплаты)";
}

// Trimming decides only whether the name is blank. A name with spaces around it is shown as
// stored, and a blank one with id 12 becomes "ID 12".
std::string expenseEmployeeLabel(const EmployeeRecord& employee) {
    const std::string name = trimText(employee.name);
    return name.empty() ? "ID " + std::to_string(employee.id) : employee.name;
}

std::unique_ptr<QDialog> buildExpenseEditorDialog(ExpenseEditorInputs inputs, ExpenseEditorSubmit submit,
                                                  ExpenseEditorRemember remember, QWidget* parent) {
    const AppColors& colors = currentAppColors();
    QVBoxLayout* layout = nullptr;
    QWidget* body = cashDialogColumn(layout, 500);
    layout->setSpacing(6);
    auto shared = std::make_shared<ExpenseEditorInputs>(std::move(inputs));
    // A reference into the shared inputs, used only while the form is being built. The handlers
    // capture `shared` instead, which keeps the values alive after this function returns.
    const ExpenseFormValues& start = shared->values;
    auto fields = std::make_shared<ExpenseEditorFields>();

    layout->addWidget(caption(QStringLiteral("Категория (можно вписать свою)")));
    fields->category = new QComboBox;
    fields->category->setObjectName(QStringLiteral("expense-category"));
    fields->category->setEditable(true);
    for (const std::string& category : shared->categories) fields->category->addItem(QString::fromStdString(category));
    // The field is editable, so a category missing from the list still appears as its text, and
    // readFields takes that text and not an index.
    fields->category->setCurrentText(QString::fromStdString(start.category));
    layout->addWidget(fields->category);
    QPushButton* editList = nullptr;
    // Without the callback there is no button, and `editList` stays null for the test before its
    // handler is connected.
    if (shared->editCategories) {
        editList = makeAppButton(QStringLiteral("Изменить список"), QStringLiteral("expense-categories-edit-list"),
                                 AppButtonLook::text);
        layout->addWidget(editList, 0, Qt::AlignLeft);
    }

    layout->addWidget(caption(QStringLiteral("Дата")));
    fields->date = new QDateEdit;
    fields->date->setObjectName(QStringLiteral("expense-date"));
    fields->date->setCalendarPopup(true);
    fields->date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    fields->date->setDateRange(QDate(2024, 1, 1), QDate(2100, 1, 1));
    fields->date->setDate(start.date);
    layout->addWidget(fields->date);

    layout->addWidget(caption(QStringLiteral("Точка расхода / касса")));
    fields->point = new QComboBox;
    fields->point->setObjectName(QStringLiteral("expense-point"));
    fields->point->addItem(QStringLiteral("Выберите точку"), QString());
    if (shared->allowGeneral)
        fields->point->addItem(QStringLiteral("Общий расход — без кассы точки"), QStringLiteral("business"));
    for (const RentalPoint& point : shared->points)
        fields->point->addItem(QString::fromStdString(point.name), QString::number(point.id));
    // A general expense that is not allowed here falls through to the starting point, if there is
    // one. With neither, the string stays empty and matches the "choose a point" entry.
    QString chosenPoint;
    if (start.general && shared->allowGeneral)
        chosenPoint = QStringLiteral("business");
    else if (start.point)
        chosenPoint = QString::number(start.point->id);
    // findData gives -1 for a point that is no longer listed; the lower bound of 0 turns this into
    // the unchosen entry, so the user has to pick again.
    fields->point->setCurrentIndex(std::max(0, fields->point->findData(chosenPoint)));
    layout->addWidget(fields->point);
    fields->pointHint = new QLabel;
    fields->pointHint->setObjectName(QStringLiteral("expense-point-hint"));
    fields->pointHint->setWordWrap(true);
    layout->addWidget(fields->pointHint);

    fields->employeeCaption = caption(QString::fromStdString(expenseEmployeeCaption(start.category)),
                                      QStringLiteral("expense-employee-caption"));
    layout->addWidget(fields->employeeCaption);
    fields->employee = new QComboBox;
    fields->employee->setObjectName(QStringLiteral("expense-employee"));
    // Affects only the wording of the first entry; its data is the same invalid value in both
    // cases.
    const bool required = expenseEmployeeCaption(start.category) == "Сотрудник (обязательно)";
    fields->employee->addItem(required ? QStringLiteral("Выберите сотрудника") : QStringLiteral("Без сотрудника"),
                              QVariant());
    for (const EmployeeRecord& employee : shared->employees) {
        fields->employee->addItem(QString::fromStdString(expenseEmployeeLabel(employee)),
                                  QVariant::fromValue(employee.id));
        // The row just added is the last one, hence count() - 1. Without a match the index stays
        // at 0, which the mark below relies on.
        if (start.employeeId && employee.id == *start.employeeId)
            fields->employee->setCurrentIndex(fields->employee->count() - 1);
    }
    // An edited row's employee missing from the list is kept until another
    // entry is chosen.
    fields->employee->setProperty("nurvKeptEmployee",
                                  start.employeeId.has_value() && fields->employee->currentIndex() == 0);
    layout->addWidget(fields->employee);

    layout->addWidget(caption(QStringLiteral("Сумма")));
    fields->amount = new QLineEdit(QString::fromStdString(start.amountText));
    fields->amount->setObjectName(QStringLiteral("expense-amount"));
    fields->amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    layout->addWidget(fields->amount);
    fields->amountError = makeFieldRefusalLine(QStringLiteral("expense-amount-error"));
    layout->addWidget(fields->amountError);
    // The check takes whole form values, so an otherwise default set carries just the typed text.
    // The save handler applies the same function to the real values.
    followFieldRefusal(fields->amount, fields->amountError, [](const std::string& typed) {
        ExpenseFormValues values;
        values.amountText = typed;
        return expenseAmountRefusal(values);
    });

    layout->addWidget(caption(QStringLiteral("Тип оплаты")));
    fields->payment = new QComboBox;
    fields->payment->setObjectName(QStringLiteral("expense-payment"));
    for (const char* type : kPaymentTypes)
        fields->payment->addItem(QString::fromStdString(paymentMethodName(type)), QString::fromUtf8(type));
    // A payment type outside the four stored words falls back to the first, "Наличные".
    fields->payment->setCurrentIndex(std::max(0, fields->payment->findData(QString::fromStdString(start.paymentType))));
    layout->addWidget(fields->payment);

    layout->addWidget(caption(QStringLiteral("Комментарий")));
    fields->comment = new QPlainTextEdit(QString::fromStdString(start.comment));
    fields->comment->setObjectName(QStringLiteral("expense-comment"));
    fields->comment->setFixedHeight(72);
    layout->addWidget(fields->comment);

    fields->error = cashTextLabel(QString(), QStringLiteral("expense-error"), colors.danger, 0, 600);
    fields->error->setVisible(false);
    layout->addWidget(fields->error);
    // A refused save speaks of the values it was given: once the amount is
    // typed again its refusal no longer stands.
    QObject::connect(fields->amount, &QLineEdit::textEdited, fields->error, [error = fields->error] {
        error->clear();
        error->setVisible(false);
    });
    // Comes after the payment list is filled, because the hint depends on both the point and the
    // payment type.
    showHint(*fields);

    QPushButton* cancel =
        makeAppButton(QStringLiteral("Отмена"), QStringLiteral("expense-cancel"), AppButtonLook::text);
    QPushButton* save =
        makeAppButton(shared->editing ? QStringLiteral("Сохранить расход") : QStringLiteral("Добавить расход"),
                      QStringLiteral("expense-save"), AppButtonLook::filled);
    setAppButtonIcon(save, appDoneIcon(), AppButtonLook::filled);
    std::unique_ptr<QDialog> dialog =
        cashBrandedDialog(BrandedDialogParts{QString::fromStdString(shared->title),
                                             QString(),
                                             appDrawnIconFor(QStyle::SP_FileDialogDetailedView),
                                             cashScrollArea(body),
                                             {cancel, save},
                                             std::nullopt},
                          QStringLiteral("expense-editor"), parent);
    dialog->setMinimumWidth(520);
    QDialog* raw = dialog.get();
    const auto rehint = [fields] { showHint(*fields); };
    QObject::connect(fields->point, &QComboBox::currentIndexChanged, raw, rehint);
    QObject::connect(fields->payment, &QComboBox::currentIndexChanged, raw, rehint);
    // Any change of entry drops the mark for good. If employee 7 was kept, choosing another entry
    // and then going back to the first one makes readFields clear the id, so the user can still
    // remove the employee.
    QObject::connect(fields->employee, &QComboBox::currentIndexChanged, raw,
                     [fields] { fields->employee->setProperty("nurvKeptEmployee", false); });
    // Follows typed text as well as a choice from the list, so the caption changes as soon as the
    // text names a salary or an advance.
    QObject::connect(fields->category, &QComboBox::currentTextChanged, raw, [fields](const QString& text) {
        fields->employeeCaption->setText(QString::fromStdString(expenseEmployeeCaption(text.toStdString())));
    });
    auto keep = std::make_shared<ExpenseEditorRemember>(std::move(remember));
    // Runs for an accepted and for a rejected dialog alike, while the widgets still exist to be
    // read.
    QObject::connect(raw, &QDialog::finished, raw, [fields, shared, keep] {
        if (*keep) (*keep)(readFields(*fields, shared->values, shared->points));
    });
    QObject::connect(cancel, &QPushButton::clicked, raw, &QDialog::reject);
    if (editList != nullptr) {
        QPointer<QDialog> form(raw);
        QObject::connect(editList, &QPushButton::clicked, raw, [form, shared, fields, editList] {
            // Keeps a second list editor from being opened while the first is awaited.
            editList->setEnabled(false);
            static_cast<void>([](QPointer<QDialog> dialog, std::shared_ptr<ExpenseEditorInputs> inputs,
                                 std::shared_ptr<ExpenseEditorFields> form, QPushButton* button) -> QCoro::Task<void> {
                // An answer without a list leaves the entries as they are. The dialog is tested
                // before the button is enabled, since the button is gone once the dialog is.
                const std::optional<std::vector<std::string>> list =
                    co_await inputs->editCategories(QPointer<QWidget>(dialog.data()));
                if (dialog.isNull()) co_return;
                button->setEnabled(true);
                if (!list) co_return;
                // The new entries; the typed or chosen text stays.
                const QString text = form->category->currentText();
                // Emptying an editable combo box also empties its text, so the text was saved
                // above. The blocker hides the passing empty text from the caption's handler; the
                // same text is put back, so the caption stays right without an update.
                const QSignalBlocker quiet(form->category);
                form->category->clear();
                for (const std::string& category : *list) form->category->addItem(QString::fromStdString(category));
                form->category->setCurrentText(text);
                inputs->categories = *list;
            }(form, shared, fields, editList));
        });
    }
    // Shared with the coroutine below, so the function lives through its own await even if the
    // dialog is deleted meanwhile.
    auto run = std::make_shared<ExpenseEditorSubmit>(std::move(submit));
    QPointer<QDialog> guard(raw);
    QObject::connect(save, &QPushButton::clicked, raw, [guard, shared, fields, run, keep, save] {
        const ExpenseFormValues values = readFields(*fields, shared->values, shared->points);
        // Comes before the amount check, so values that are then refused are remembered too.
        if (*keep) (*keep)(values);
        // An amount the field cannot read is refused under it and nothing is
        // saved.
        if (!showFieldRefusal(fields->amountError, expenseAmountRefusal(values))) return;
        fields->error->clear();
        fields->error->setVisible(false);
        // Stops a second save while this one is awaited. The cancel button stays usable, so the
        // dialog may be gone by the time the answer comes.
        save->setEnabled(false);
        // Everything goes in as parameters, which the coroutine's frame copies; captures of this
        // temporary lambda would not outlive the first suspension.
        static_cast<void>([](QPointer<QDialog> dialog, std::shared_ptr<ExpenseEditorSubmit> step,
                             std::shared_ptr<ExpenseEditorFields> form, ExpenseFormValues chosen,
                             QPushButton* button) -> QCoro::Task<void> {
            // No text means success here, so the variable starts with the failure text: an empty
            // submit step then shows an error instead of closing the form as if the expense had
            // been saved.
            std::optional<std::string> refusal = std::string(kExpenseSaveFailedText);
            if (*step) refusal = co_await (*step)(std::move(chosen));
            if (dialog.isNull()) co_return;
            if (!refusal) {
                dialog->accept();
                co_return;
            }
            // The form keeps all its entries after a refusal, and the save button comes back for
            // another try.
            form->error->setText(QString::fromStdString(*refusal));
            form->error->setVisible(true);
            button->setEnabled(true);
        }(guard, run, fields, values, save));
    });
    fields->amount->setFocus(Qt::OtherFocusReason);
    return dialog;
}

// The arguments are moved on into the dialog, whose handlers keep them for as long as it lives.
// The task ends when runShiftDialog does, and its result is dropped because the outcome has
// already gone through the callbacks.
QCoro::Task<void> showExpenseDialog(QPointer<QWidget> context, ExpenseEditorInputs inputs, ExpenseEditorSubmit submit,
                                    ExpenseEditorRemember remember) {
    static_cast<void>(co_await runShiftDialog(
        context, buildExpenseEditorDialog(std::move(inputs), std::move(submit), std::move(remember))));
}

}  // namespace nurv
