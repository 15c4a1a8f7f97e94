/*
 * Puts together two payroll dialogs from Qt widgets and gives each an awaitable opener. In the
 * payout dialog, lambdas tie the amount fields, the quick buttons and the point drop-down to one
 * redraw step, and the submit handler passes the typed text to the payout rules before it accepts.
 * The chosen point and amounts leave through a shared optional, which is filled before the dialog
 * is accepted and read by the opener once its wait ends. The check dialog carries no data back:
 * its answer is whether it was accepted.
 */
#include "staff/screens/payroll/salary_payout_dialogs.h"

#include "cash/shifts/screens/dialogs/cash_view_parts.h"
#include "cash/shifts/screens/dialogs/shift_dialogs.h"
#include "core/text/money_format.h"
#include "staff/payroll/salary_payout_dialog_rules.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/dialogs/action_dialog.h"
#include "ui/dialogs/branded_dialog.h"
#include "ui/fields/form_drop_down.h"
#include "ui/forms/field_refusal_line.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace nurv {

namespace {

QString qtText(const std::string& text) { return QString::fromStdString(text); }

// The key becomes the object name, and suffixed() later derives the caption's name from it, so the
// name has to be set here.
QLineEdit* payoutAmountField(const QString& key, const QString& text, QWidget* parent) {
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(key);
    // This is a hint for on-screen keyboards and filters nothing, so any text can still reach the
    // reader.
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // No validator: a key it swallowed would change the amount ("1e3" gave
    // "13"); the reader refuses what it cannot read.
    return field;
}

// The caption, the field with its sign, and the refusal line right under it.
QWidget* suffixed(QLineEdit* field, const QString& caption, QLabel* refusal) {
    // The box starts without a parent: the layout it is added to hands it over to the dialog body.
    // The field and the refusal line become children of the box in the same way.
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    // The caption is named after its field: "salary-payout-cash" gives
    // "salary-payout-cash-caption".
    column->addWidget(cashTextLabel(caption, field->objectName() + QStringLiteral("-caption"),
                                    currentAppColors().textSecondary, 12, 600));
    auto* row = new QHBoxLayout;
    row->addWidget(field, 1);
    row->addWidget(new QLabel(QStringLiteral("₽")));
    column->addLayout(row);
    column->addWidget(refusal);
    return box;
}

}  // namespace

// Builds the dialog without running it. The fields come first, then the lambdas that link them,
// then the shell, which takes the finished body and both buttons. The handlers outlive this call,
// so they hold widget pointers and copies of the offered amount and the points, not references to
// the parameters.
SalaryPayoutDialogParts buildSalaryPayoutDialog(const EmployeeRecord& employee, Money offered,
                                                const std::vector<std::string>& notes,
                                                const std::vector<RentalPoint>& points,
                                                const std::optional<RentalPoint>& defaultPoint, QWidget* parent) {
    const AppColors& colors = currentAppColors();
    QVBoxLayout* layout = nullptr;
    QWidget* body = cashDialogColumn(layout);
    body->setFixedWidth(480);
    layout->addWidget(
        cashTextLabel(qtText(employee.name), QStringLiteral("salary-payout-employee"), colors.text, 0, 700));
    layout->addWidget(cashTextLabel(qtText("К выплате по расчёту: " + formatRublesExact(offered)),
                                    QStringLiteral("salary-payout-offered"), colors.text));
    for (std::size_t i = 0; i < notes.size(); ++i) {
        QLabel* note =
            cashTextLabel(qtText(notes[i]), QStringLiteral("salary-payout-note-%1").arg(i), colors.textSecondary);
        // Wrapping is switched on before the height is measured, since heightForWidth counts the
        // wrapped lines only then. The 480 is the fixed width of the body; change the two together
        // or long notes get the wrong height.
        note->setWordWrap(true);
        note->setMinimumHeight(note->heightForWidth(480));
        layout->addWidget(note);
    }
    layout->addWidget(cashTextLabel(QStringLiteral("Точка выплаты"), QStringLiteral("salary-payout-point-caption"),
                                    colors.textSecondary, 12, 600));
    // The program's own drop-down: its value is the index of the chosen point.
    std::vector<SelectMenuItem> pointItems;
    // Index 0 stands when there is no default point or when its id is not in the list. If the
    // default is the third point of the list, the loop below leaves 2 here.
    int selected = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        pointItems.push_back({QVariant::fromValue(static_cast<int>(i)), qtText(points[i].name)});
        if (defaultPoint && points[i].id == defaultPoint->id) selected = static_cast<int>(i);
    }
    std::optional<QVariant> pointValue;
    // With an empty list the field gets no value at all, rather than index 0 of nothing; the
    // submit handler then finds no index and leaves the dialog open.
    if (!points.empty()) pointValue = QVariant::fromValue(selected);
    SelectFieldOptions pointLook = formDropDownLook();
    pointLook.hint = QStringLiteral("Выберите точку");
    auto* pointBox = new SelectField(pointValue, std::move(pointItems), {}, std::move(pointLook));
    pointBox->setObjectName(QStringLiteral("salary-payout-point"));
    pointBox->setFixedHeight(kFormDropDownHeight);
    layout->addWidget(pointBox);

    // The opening split is the whole offered amount in cash and 0 by card, the same state that the
    // all-cash button restores.
    QLineEdit* cash =
        payoutAmountField(QStringLiteral("salary-payout-cash"), qtText(salaryPayoutAmountText(offered)), nullptr);
    QLineEdit* card = payoutAmountField(QStringLiteral("salary-payout-card"), QStringLiteral("0"), nullptr);
    // As high as the drop-down above them.
    cash->setFixedHeight(kFormDropDownHeight);
    card->setFixedHeight(kFormDropDownHeight);
    QLabel* cashRefusal = makeFieldRefusalLine(QStringLiteral("salary-payout-cash-error"));
    QLabel* cardRefusal = makeFieldRefusalLine(QStringLiteral("salary-payout-card-error"));
    for (QLabel* line : {cashRefusal, cardRefusal}) {
        line->setWordWrap(true);
        keepFieldRefusalRoom(line);
    }
    auto* fields = new QHBoxLayout;
    // Aligned to the top, so that a refusal that wraps to more lines under one field does not
    // shift the other field.
    fields->addWidget(suffixed(cash, QStringLiteral("Наличными"), cashRefusal), 1, Qt::AlignTop);
    fields->addWidget(suffixed(card, QStringLiteral("Картой"), cardRefusal), 1, Qt::AlignTop);
    layout->addLayout(fields);
    QPushButton* allCash =
        makeAppButton(QStringLiteral("Всё наличными"), QStringLiteral("salary-payout-all-cash"), AppButtonLook::tonal);
    QPushButton* allCard =
        makeAppButton(QStringLiteral("Всё картой"), QStringLiteral("salary-payout-all-card"), AppButtonLook::tonal);
    auto* quick = new QHBoxLayout;
    quick->addWidget(allCash);
    quick->addWidget(allCard);
    quick->addStretch(1);
    layout->addLayout(quick);
    QLabel* sum = cashTextLabel(QString(), QStringLiteral("salary-payout-sum"), colors.text, 0, 600);
    QLabel* difference = cashTextLabel(QString(), QStringLiteral("salary-payout-difference"), colors.textSecondary);
    difference->setWordWrap(true);
    QLabel* validation = cashTextLabel(QString(), QStringLiteral("salary-payout-validation"), colors.danger);
    validation->setWordWrap(true);
    layout->addWidget(sum);
    layout->addWidget(difference);
    layout->addWidget(validation);

    // Recomputes everything that depends on the two amounts. An unreadable amount shows a dash in
    // the warning colour and hides the difference line; a total of zero is shown as a sum, but
    // also in the warning colour. With 12500 offered, 10000 in cash and 2500 by card are added up
    // and compared with 12500. The validation line is shown only while it has text, so set that
    // text before calling this.
    const auto redraw = [sum, difference, validation, cash, card, offered] {
        // No sum from an amount that does not read.
        const std::optional<Money> total = salaryPayoutSum(cash->text().toStdString(), card->text().toStdString());
        sum->setText(qtText("Сумма выплаты: " + (total ? formatRublesExact(*total) : std::string("—"))));
        const QColor color = !total || total->isZero() ? currentAppColors().warning : currentAppColors().text;
        sum->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(color.name()));
        const std::string line = total ? salaryPayoutDifferenceLine(*total, offered) : std::string();
        difference->setText(qtText(line));
        difference->setVisible(!line.empty());
        validation->setVisible(!validation->text().isEmpty());
    };
    // A submit message describes the values it was given, so any change to them removes it before
    // the redraw.
    const auto edited = [validation, redraw] {
        validation->clear();
        redraw();
    };
    followFieldRefusal(cash, cashRefusal, salaryPayoutFieldRefusal);
    followFieldRefusal(card, cardRefusal, salaryPayoutFieldRefusal);
    // textEdited fires for typing but not for setText, so code that fills the fields has to call
    // edited() itself, as split does below.
    QObject::connect(cash, &QLineEdit::textEdited, cash, edited);
    QObject::connect(card, &QLineEdit::textEdited, card, edited);
    // The handler stores the choice in the field itself, because submit reads the point from
    // pointBox->value(). An invalid choice leaves the earlier point in place.
    pointBox->setOnChanged([pointBox, edited](const QVariant& choice) {
        if (!choice.isValid()) return;
        pointBox->setValue(choice);
        edited();
    });
    const QString offeredText = qtText(salaryPayoutAmountText(offered));
    // Replaces both amounts at once and clears both refusal lines, as a refusal of the old text no
    // longer applies. The single edited() at the end runs after both fields are set, so the sum is
    // not drawn from one new and one old amount.
    const auto split = [cash, card, cashRefusal, cardRefusal, edited](const QString& inCash, const QString& inCard) {
        cash->setText(inCash);
        card->setText(inCard);
        showFieldRefusal(cashRefusal, std::nullopt);
        showFieldRefusal(cardRefusal, std::nullopt);
        edited();
    };
    QObject::connect(allCash, &QPushButton::clicked, allCash,
                     [split, offeredText] { split(offeredText, QStringLiteral("0")); });
    QObject::connect(allCard, &QPushButton::clicked, allCard,
                     [split, offeredText] { split(QStringLiteral("0"), offeredText); });
    // The sum and difference labels were created empty; this first run fills them from the opening
    // split.
    redraw();

    QPushButton* cancel =
        makeAppButton(QStringLiteral("Отмена"), QStringLiteral("salary-payout-cancel"), AppButtonLook::outlined);
    QPushButton* submit =
        makeAppButton(QStringLiteral("Выплатить"), QStringLiteral("salary-payout-submit"), AppButtonLook::filled);
    SalaryPayoutDialogParts parts;
    // The shared pointer is allocated at once and the optional inside it stays empty until a
    // submit is accepted.
    parts.choice = std::make_shared<std::optional<SalaryPayoutChoice>>();
    ActionDialogOptions options;
    options.width = 520;
    options.headerIcon = cashBanknoteIcon(colors.primary);
    parts.dialog = makeBodyActionDialog(parent, body, QStringLiteral("Выплата зарплаты"), {cancel, submit},
                                        QStringLiteral("salary-payout-dialog"), options);
    QDialog* raw = parts.dialog.get();
    // The submit handler keeps its own share of the result, so the value can still be read after
    // the dialog has been moved away or destroyed.
    std::shared_ptr<std::optional<SalaryPayoutChoice>> choice = parts.choice;
    QObject::connect(cancel, &QPushButton::clicked, raw, &QDialog::reject);
    QObject::connect(
        submit, &QPushButton::clicked, raw,
        [raw, choice, cash, card, cashRefusal, cardRefusal, pointBox, points, validation, redraw] {
            const SalaryPayoutSubmit answer =
                salaryPayoutSubmit(cash->text().toStdString(), card->text().toStdString());
            // Both lines are set on each attempt, so a refusal that no longer holds disappears
            // even when the other field is still refused.
            showFieldRefusal(cashRefusal, answer.cashRefusal);
            showFieldRefusal(cardRefusal, answer.cardRefusal);
            if (!salaryPayoutTaken(answer)) {
                validation->setText(answer.validation ? qtText(*answer.validation) : QString());
                // This calls redraw and not edited, which would clear the message that has just
                // been set.
                redraw();
                return;
            }
            // The drop-down holds an index into the captured copy of the points. No value gives
            // -1, and an index outside the list is turned away too; in both cases nothing is
            // stored and the dialog stays open.
            const std::optional<QVariant> chosen = pointBox->value();
            const int index = chosen && chosen->isValid() ? chosen->toInt() : -1;
            if (index < 0 || static_cast<std::size_t>(index) >= points.size()) return;
            *choice = SalaryPayoutChoice{points[static_cast<std::size_t>(index)], answer.cash, answer.card};
            // Accepting comes after the result is stored, because the opener reads it as soon as
            // its wait ends with Accepted.
            raw->accept();
        });
    return parts;
}

// The parameters are taken by value because a coroutine may be suspended for as long as the dialog
// is open, when references to the caller's objects could have expired.
QCoro::Task<std::optional<SalaryPayoutChoice>> openSalaryPayoutDialog(QPointer<QWidget> context,
                                                                      EmployeeRecord employee, Money offered,
                                                                      std::vector<std::string> notes,
                                                                      std::vector<RentalPoint> points,
                                                                      std::optional<RentalPoint> defaultPoint) {
    SalaryPayoutDialogParts parts = buildSalaryPayoutDialog(employee, offered, notes, points, defaultPoint);
    // Taken out before the dialog is moved into runShiftDialog; the result does not live inside
    // the dialog.
    const std::shared_ptr<std::optional<SalaryPayoutChoice>> choice = parts.choice;
    const int result = co_await runShiftDialog(context, std::move(parts.dialog));
    // Any outcome other than Accepted gives no choice, so the caller sees one kind of refusal.
    if (result != QDialog::Accepted) co_return std::nullopt;
    std::optional<SalaryPayoutChoice> answer = *choice;
    co_return answer;
}

// Shows the lines from salaryCalculationCheckLines in their order, with the first one and the
// payable amount made prominent. The result is told by accept and reject alone.
std::unique_ptr<QDialog> buildSalaryCalculationCheckDialog(const SalaryCalculationCheck& check, QWidget* parent) {
    const AppColors& colors = currentAppColors();
    QVBoxLayout* layout = nullptr;
    QWidget* body = cashDialogColumn(layout);
    // A fixed width lets the wrapped lines take the height they need.
    body->setFixedWidth(440);
    const std::vector<std::string> lines = salaryCalculationCheckLines(check);
    const std::string offeredLine = "К выплате: " + formatRublesExact(check.offered);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The payable line is found by comparing its whole text, so the wording built above has to
        // stay equal to the one in salaryCalculationCheckLines. A line that differs by one
        // character is drawn in the secondary colour without bold.
        const bool bold = i == 0 || lines[i] == offeredLine;
        QLabel* label = cashTextLabel(qtText(lines[i]), QStringLiteral("salary-check-line-%1").arg(i),
                                      i == 0 || bold ? colors.text : colors.textSecondary, 0, bold ? 700 : 0);
        label->setWordWrap(true);
        // Measured for the same 440 as the body's fixed width, after wrapping is on.
        label->setMinimumHeight(label->heightForWidth(440));
        layout->addWidget(label);
    }
    QPushButton* cancel =
        makeAppButton(QStringLiteral("Отмена"), QStringLiteral("salary-check-cancel"), AppButtonLook::text);
    QPushButton* primary = makeAppButton(qtText(salaryCalculationCheckPrimary(check)),
                                         QStringLiteral("salary-check-primary"), AppButtonLook::filled);
    std::unique_ptr<QDialog> dialog =
        cashBrandedDialog(BrandedDialogParts{QStringLiteral("Проверка расчёта зарплаты"),
                                             QString(),
                                             appDrawnIconFor(QStyle::SP_MessageBoxInformation),
                                             body,
                                             {cancel, primary},
                                             std::nullopt},
                          QStringLiteral("salary-check-dialog"), parent);
    QDialog* raw = dialog.get();
    QObject::connect(cancel, &QPushButton::clicked, raw, &QDialog::reject);
    QObject::connect(primary, &QPushButton::clicked, raw, &QDialog::accept);
    return dialog;
}

// Takes the check by value so that it lives in the coroutine. Any result but Accepted counts as
// false.
QCoro::Task<bool> showSalaryCalculationCheckDialog(QPointer<QWidget> context, SalaryCalculationCheck check) {
    std::unique_ptr<QDialog> dialog = buildSalaryCalculationCheckDialog(check);
    const int result = co_await runShiftDialog(context, std::move(dialog));
    co_return result == QDialog::Accepted;
}

}  // namespace nurv
