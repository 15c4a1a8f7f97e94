/*
 * Prepares, checks and shows the dialog that hands a bike back after repair. bikeIssueInputs
 * derives the payment methods, date and amount due from the repair; checkBikeIssueSplit decides
 * whether the typed amounts cover that sum exactly and which method names the payment. While the
 * dialog is open, its footer and content share one state object, and each edit runs the check
 * again to update the note and the confirm button. The result is built from that same state after
 * closing.
 */
#include "repairs/screens/list/bike_issue_dialog.h"

#include "core/base/text.h"
#include "core/text/flexible_date.h"
#include "core/text/money_format.h"
#include "core/text/typed_decimal.h"
#include "repairs/operations/vocabulary/repair_states.h"
#include "ui/dialogs/action_dialog.h"
#include "ui/dialogs/screen_dialog.h"
#include "ui/theme/app_colors.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace nurv {

namespace {

// The labels this dialog accepts; bikeIssueInputs drops any enabled method that is not among them.
const std::vector<std::string>& bikeIssueMethodLabels() {
    static const std::vector<std::string> labels = {"Наличные", "Карта", "Перевод", "Онлайн"};
    return labels;
}

// "Онлайн" has no code, so it can take the whole amount but cannot be one share of a split.
std::optional<std::string> issueSplitCode(const std::string& label) {
    if (label == "Наличные") return "cash";
    if (label == "Карта") return "card";
    if (label == "Перевод") return "transfer";
    return std::nullopt;
}

std::string issueFieldLabel(const std::string& method) {
    if (method == "Наличные") return "Наличными";
    if (method == "Карта") return "Картой";
    if (method == "Перевод") return "Переводом";
    return method;
}

// Digits with a decimal comma before the kopecks when there are any.
std::string issueAmountFieldText(Money amount) {
    // The remainder is written without a trailing zero: 123450 kopecks give "1234,5", 123405 give
    // "1234,05" and 120000 give "1200". The amount must not be negative, as its remainder would be
    // negative too and spoil the digit arithmetic; the caller passes positive amounts only.
    const std::int64_t k = amount.kopecks();
    std::string text = std::to_string(k / 100);
    const std::int64_t rest = k % 100;
    if (rest != 0) {
        text += ',';
        text += static_cast<char>('0' + rest / 10);
        if (rest % 10 != 0) text += static_cast<char>('0' + rest % 10);
    }
    return text;
}

}  // namespace

BikeIssueInputs bikeIssueInputs(const RepairRecord& repair, const std::vector<std::string>& enabledMethods,
                                const Clock& clock) {
    BikeIssueInputs inputs;
    inputs.repair = repair;
    // Keeps the order of the enabled list and drops unknown labels and repeats.
    for (const std::string& label : enabledMethods) {
        const auto& known = bikeIssueMethodLabels();
        if (std::find(known.begin(), known.end(), label) != known.end() &&
            std::find(inputs.methods.begin(), inputs.methods.end(), label) == inputs.methods.end())
            inputs.methods.push_back(label);
    }
    // At least one method has to remain, since front() is taken below when the repair's own
    // payment type is not offered.
    if (inputs.methods.empty()) inputs.methods = {"Наличные"};
    const std::string type = trimText(repair.payment_type);
    inputs.defaultMethod = std::find(inputs.methods.begin(), inputs.methods.end(), type) != inputs.methods.end()
                               ? type
                               : inputs.methods.front();
    // A closing date that is missing or does not parse leaves closed empty. The current moment is
    // then used, and dateIsOpening records that it is only a default.
    const std::optional<Instant> closed =
        repair.closed_at ? parseFlexibleDate(std::string_view(*repair.closed_at), clock) : std::nullopt;
    inputs.issueDate = closed.value_or(clock.now().toLocal());
    inputs.dateIsOpening = !closed.has_value();
    const std::string master = trimText(repair.admin_name);
    inputs.master = master.empty() ? "—" : master;
    // A warranty repair owes nothing whatever its price, and an overpaid one owes 0 rather than a
    // negative sum.
    inputs.amountDue = isWarrantyRepair(repair) ? Money() : std::max(Money(), repair.price - repair.paid_amount);
    // The texts run parallel to the methods, index by index, and the default method starts with
    // the whole amount. With 2 000 due, methods "Наличные" and "Карта" and "Карта" as default,
    // they are "0" and "2000".
    for (const std::string& method : inputs.methods)
        inputs.amountTexts.push_back(method == inputs.defaultMethod && inputs.amountDue.isPositive()
                                         ? issueAmountFieldText(inputs.amountDue)
                                         : std::string("0"));
    return inputs;
}

std::optional<Money> readBikeIssueAmount(const std::string& text) {
    // A method left empty takes nothing of the amount.
    if (trimText(text).empty()) return Money();
    return readTypedAmount(text);
}

// Tests run in a fixed order: unreadable or negative text, too little, too much, then a method
// that cannot be split. The first failure is the one reported. On success the split is filled only
// when two or more methods take a share.
BikeIssueSplitCheck checkBikeIssueSplit(const std::vector<std::pair<std::string, std::string>>& amounts,
                                        const std::string& defaultMethod, Money amountDue) {
    BikeIssueSplitCheck check{defaultMethod, std::nullopt, std::nullopt};
    // With nothing due the typed amounts are not read at all, and the default method stands.
    if (!amountDue.isPositive()) return check;
    std::vector<std::pair<std::string, std::int64_t>> kept;
    for (const auto& [label, text] : amounts) {
        const std::optional<Money> amount = readBikeIssueAmount(text);
        if (!amount || amount->isNegative()) {
            check.error = isTypedMoneyTooLarge(text) ? kTypedMoneyTooLargeText : "Введите суммы цифрами.";
            return check;
        }
        const std::int64_t k = amount->kopecks();
        // Zero amounts are dropped, so an untouched "0" field does not turn a single payment into
        // a split.
        if (k >= 1) kept.emplace_back(label, k);
    }
    std::int64_t sum = 0;
    for (const auto& [label, k] : kept) sum += k;
    // Whole kopecks make the comparison exact. With 2 000 ₽ due and 1 500 ₽ typed, rest is 50000
    // and the message names 500 ₽.
    const std::int64_t rest = amountDue.kopecks() - sum;
    if (rest >= 1) {
        check.error = "Не хватает " + formatRublesExact(Money::fromKopecks(rest)) + ".";
        return check;
    }
    if (rest < 0) {
        check.error = "Больше остатка на " + formatRublesExact(Money::fromKopecks(-rest)) + ".";
        return check;
    }
    // The largest amount names the method; the first of equals wins.
    std::size_t main = 0;
    // kept cannot be empty here: the amount due is positive and the sum equals it, so at least one
    // share was kept and index 0 is valid.
    for (std::size_t i = 1; i < kept.size(); ++i)
        if (kept[i].second > kept[main].second) main = i;
    // One method paying everything needs no code, which is why "Онлайн" passes here and fails in
    // the loop below when combined with another.
    if (kept.size() == 1) return {kept.front().first, std::nullopt, std::nullopt};
    RepairPaymentSplit split;
    for (const auto& [label, k] : kept) {
        const std::optional<std::string> code = issueSplitCode(label);
        if (!code) {
            check.error = "Делить можно только на наличные, карту и перевод.";
            return check;
        }
        split.emplace_back(*code, Money::fromKopecks(k));
    }
    // For 2 000 due with 500 in cash and 1 500 by card, the method is "Карта" and the split holds
    // cash 500 and card 1 500.
    return {kept[main].first, std::nullopt, std::move(split)};
}

// An error takes precedence over the other texts. A check without a split means one method takes
// it all, such as "Вся сумма — карта."
std::string bikeIssueSplitNote(const BikeIssueSplitCheck& check) {
    if (check.error) return *check.error;
    if (check.split) return "Сумма разделена полностью.";
    return "Вся сумма — " + toLowerText(check.method) + ".";
}

namespace {

// The dialog's state while it is shown.
struct BikeIssueDialogState {
    BikeIssueInputs inputs;
    // One text per entry of inputs.methods. check() indexes both with the same i, so their lengths
    // have to match.
    std::vector<std::string> texts;
    Instant issueDate;
    bool datePicked = false;
    bool confirmed = false;

    // Run on each edit, at the press and for the result, so all three judge the same texts by the
    // same rules.
    BikeIssueSplitCheck check() const {
        std::vector<std::pair<std::string, std::string>> amounts;
        for (std::size_t i = 0; i < inputs.methods.size(); ++i) amounts.emplace_back(inputs.methods[i], texts[i]);
        return checkBikeIssueSplit(amounts, inputs.defaultMethod, inputs.amountDue);
    }
};

// The label is created without a parent; adding it to the form's layout gives it one.
QLabel* issueValueRow(QFormLayout* form, const QString& caption, const QString& value, const char* name) {
    auto* label = new QLabel(value);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    form->addRow(caption, label);
    return label;
}

// A calendar from 1 January 2020 to 1 January 2100 starting at the date.
std::optional<Instant> pickBikeIssueDate(QWidget* parent, const Instant& date) {
    ScreenDialog<QDialog> picker(parent);
    picker->setObjectName(QStringLiteral("bike-issue-date-picker"));
    picker->setWindowTitle(QStringLiteral("Дата выдачи"));
    auto* layout = new QVBoxLayout(picker.get());
    auto* calendar = new QCalendarWidget(picker.get());
    calendar->setMinimumDate(QDate(2020, 1, 1));
    calendar->setMaximumDate(QDate(2100, 1, 1));
    const CalendarFields f = date.toLocal().fields();
    calendar->setSelectedDate(QDate(f.year, f.month, f.day));
    layout->addWidget(calendar);
    // A double click or Enter on a day accepts the picker; a single click only moves the
    // selection. Closing it in another way returns nothing and leaves the old date in place.
    QObject::connect(calendar, &QCalendarWidget::activated, picker.get(), &QDialog::accept);
    if (picker.exec() != QDialog::Accepted) return std::nullopt;
    const QDate day = calendar->selectedDate();
    // Only the day is replaced and the time of day is kept: 10 March 14:35 with 12 March picked
    // becomes 12 March 14:35.
    CalendarFields picked = f;
    picked.year = day.year();
    picked.month = day.month();
    picked.day = day.day();
    return Instant::fromLocalFields(picked);
}

}  // namespace

QCoro::Task<std::optional<BikeIssueResult>> showBikeIssueAfterRepairDialog(QPointer<QWidget> parent,
                                                                           BikeIssueInputs inputs) {
    auto state = std::make_shared<BikeIssueDialogState>();
    // The texts and date are copied out before inputs is moved into the state; after the move they
    // could no longer be read from it.
    state->texts = inputs.amountTexts;
    state->issueDate = inputs.issueDate;
    state->inputs = std::move(inputs);
    // Set by the content, read by the footer: the confirm button follows
    // the check on every edit.
    auto confirm = std::make_shared<QPointer<QPushButton>>();
    // Stays null when the dialog has no amount fields, and turns null again if the label is
    // destroyed.
    auto note = std::make_shared<QPointer<QLabel>>();
    // Either pointer may still be null, because the footer and the content are built separately.
    // Both builders end by calling this, so the one that runs last brings the note and the button
    // into step.
    const auto follow = [state, confirm, note] {
        const BikeIssueSplitCheck check = state->check();
        if (!note->isNull()) {
            (*note)->setText(QString::fromStdString(bikeIssueSplitNote(check)));
            (*note)->setStyleSheet(check.error ? QStringLiteral("color: %1;").arg(currentAppColors().danger.name())
                                               : QString());
        }
        if (!confirm->isNull()) (*confirm)->setEnabled(!check.error);
    };
    ActionDialogOptions options;
    options.width = 420;
    options.maxWidth = 420;
    options.footerBuilder = [state, confirm, follow](DialogRebuild, DialogClose close) -> QWidget* {
        auto* footer = new QWidget();
        auto* row = new QHBoxLayout(footer);
        row->addStretch(1);
        auto* cancel = new QPushButton(QStringLiteral("Отмена"), footer);
        cancel->setObjectName(QStringLiteral("repair-issue-cancel"));
        auto* go = new QPushButton(QStringLiteral("Выдать"), footer);
        go->setObjectName(QStringLiteral("repair-issue-confirm"));
        go->setDefault(true);
        QObject::connect(cancel, &QPushButton::clicked, footer, [close] { close(); });
        QObject::connect(go, &QPushButton::clicked, footer, [state, close] {
            // Checked again at the press, so confirmed is never set while the amounts have an
            // error.
            if (state->check().error) return;
            state->confirmed = true;
            close();
        });
        row->addWidget(cancel);
        row->addWidget(go);
        *confirm = go;
        follow();
        return footer;
    };
    DialogContentBuilder content = [state, note, follow](DialogRebuild) -> QWidget* {
        auto* frame = new QWidget();
        auto* frameLayout = new QVBoxLayout(frame);
        frameLayout->setContentsMargins(0, 0, 0, 0);
        auto* body = new QWidget(frame);
        body->setObjectName(QStringLiteral("bike-issue-dialog"));
        frameLayout->addWidget(body);
        auto* form = new QFormLayout(body);
        // This reference is used only while the builder runs; the handlers connected below capture
        // the shared state instead.
        const BikeIssueInputs& in = state->inputs;
        const bool warranty = isWarrantyRepair(in.repair);
        issueValueRow(form, QStringLiteral("Сотрудник"), QString::fromStdString(in.master), "bike-issue-master");
        if (!warranty && in.repair.paid_amount.isPositive())
            issueValueRow(form, QStringLiteral("Предоплачено"),
                          QString::fromStdString(formatRublesExact(in.repair.paid_amount)), "bike-issue-prepaid");
        if (warranty)
            issueValueRow(form, QStringLiteral("Оплата"), QStringLiteral("Гарантия — без оплаты"), "bike-issue-due");
        else
            issueValueRow(form, QStringLiteral("К доплате"), QString::fromStdString(formatRublesExact(in.amountDue)),
                          "bike-issue-due");
        auto* date = new QPushButton(body);
        date->setObjectName(QStringLiteral("bike-issue-date"));
        date->setFlat(true);
        // Reads the date from the state at each call, so the same closure gives the caption before
        // and after a pick.
        const auto dateText = [state] {
            return QStringLiteral("Дата выдачи: ") + QString::fromStdString(formatDateDayMonthYear(state->issueDate));
        };
        date->setText(dateText());
        QObject::connect(date, &QPushButton::clicked, date, [state, date, dateText] {
            if (const std::optional<Instant> picked = pickBikeIssueDate(date->window(), state->issueDate)) {
                state->issueDate = *picked;
                state->datePicked = true;
                date->setText(dateText());
            }
        });
        form->addRow(date);
        // Without a positive amount due there are no fields and no note, and the check passes with
        // the default method.
        if (!warranty && in.amountDue.isPositive()) {
            for (std::size_t i = 0; i < in.methods.size(); ++i) {
                auto* field = new QLineEdit(QString::fromStdString(state->texts[i]), body);
                field->setObjectName(QStringLiteral("repair-issue-amount:") + QString::fromStdString(in.methods[i]));
                field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
                auto* row = new QWidget(body);
                auto* rowLayout = new QHBoxLayout(row);
                rowLayout->setContentsMargins(0, 0, 0, 0);
                rowLayout->addWidget(field, 1);
                rowLayout->addWidget(new QLabel(QStringLiteral("₽"), row));
                form->addRow(QString::fromStdString(issueFieldLabel(in.methods[i])), row);
                // The index is captured by value and ties the field to its text. The text has to
                // be stored before follow(), which reads it back through the check.
                QObject::connect(field, &QLineEdit::textChanged, field, [state, i, follow](const QString& text) {
                    state->texts[i] = text.toStdString();
                    follow();
                });
            }
            auto* split = new QLabel(body);
            split->setObjectName(QStringLiteral("repair-issue-split-note"));
            split->setWordWrap(true);
            form->addRow(split);
            *note = split;
        }
        follow();
        return frame;
    };
    co_await showActionDialog(parent, std::move(content), QStringLiteral("Выдать велосипед"), options);
    if (!state->confirmed) co_return std::nullopt;
    const BikeIssueSplitCheck check = state->check();
    // A default date that nobody changed is left out of the result instead of passing off the
    // opening moment as the issue time: opened at 14:00 and confirmed at 14:20, it carries no
    // date. A picked date, or one read from the repair, is returned.
    const bool atPress = state->inputs.dateIsOpening && !state->datePicked;
    co_return BikeIssueResult{check.method, atPress ? std::nullopt : std::optional<Instant>(state->issueDate),
                              check.split};
}

}  // namespace nurv
