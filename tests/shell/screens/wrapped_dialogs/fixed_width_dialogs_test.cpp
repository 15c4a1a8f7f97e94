// Every dialog built at a fixed width, opened as the application opens it
// with its longest real texts over a 1600×1000 window: each word-wrapped
// text is as high as its lines need at its width, and lies inside the
// dialog, and the dialog is as high as its content needs at its width (up
// to its limit). Each is written as the screenshot fixed_width_dialog_NAME.

#include "fiscal/screens/kassa_question_dialogs.h"
#include "fiscal/screens/receipt_settings_dialogs.h"
#include "partners/screens/partner_withdrawal_requests_view.h"
#include "rentals/screens/edit/additional_payment_dialog.h"
#include "rentals/screens/submission/new_rental_dialogs.h"
#include "repairs/screens/editor/payment_composition_dialog.h"
#include "staff/screens/payroll/payroll_penalty_dialogs.h"
#include "staff/screens/payroll/salary_payout_dialogs.h"
#include "staff/screens/points/point_name_dialog.h"
#include "support/screens/remote/remote_support_consent_dialog.h"
#include "ui/dialogs/text_entry_dialog.h"

#include "support/async_test.h"
#include "support/screenshot_path.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace nurv::testing {
namespace {

// A refund question of a correction as long as it comes.
const std::string kRefundQuestion =
    "Из действующего проката исключено велосипедов: 2, добавлено: 1. Программа одной операцией освободит "
    "исключённый инвентарь, уменьшит итог и оплату, создаст возврат и запишет его в кассу или баланс клиента. "
    "Выберите фактический способ возврата — после выбора всё сохранится автоматически. Фискальный чек возврата "
    "пока не создаётся. По исходной оплате подходит вариант «Наличные». Итоговый состав оплаты: наличными "
    "12\u00a0500 ₽, картой 3\u00a0400 ₽.";
// Shared by the three kassa questions and, as a QString, by the text entry case. The explicit line
// break after the first sentence gives a label both a forced break and wrapped lines, and
// heightForWidth has to account for both.
const std::string kKassaQuestion =
    "Касса не подтвердила печать чека возврата по ремонту № 1042 на 3400 "
    "₽.\n"
    "Проверьте, вышел ли чек из кассы и есть ли в ней бумага. Если чек не напечатан, повторите печать: "
    "деньги клиенту уже возвращены и второй раз не списываются. Если чек вышел, закройте это окно — "
    "повторная печать создаст второй чек.";
// Stands in for an employee's name, a support controller's name and a partner's name, so those
// dialogs wrap around a long hyphenated surname.
const std::string kLongName = "Константинопольская-Щербатова Александра Владиславовна";

// Sets only the id and the name; the remaining fields keep the defaults of EmployeeRecord.
EmployeeRecord longNamedEmployee() {
    EmployeeRecord employee;
    employee.id = 41;
    employee.name = kLongName;
    return employee;
}

// One row of the table. The test calls open, waits for a dialog that was not shown before, runs
// act if there is one, then measures. An empty act means the dialog is measured just as it opened.
struct DialogCase {
    // Serves as the label in the report and, with spaces turned into underscores, as the end of
    // the screenshot's name. It should therefore be unique among the rows and stay in Latin
    // letters, since it is read with fromLatin1.
    const char* name;
    // Starts what opens the dialog over `window`; the task it started is
    // kept in `running`.
    std::function<void(QWidget* window, std::vector<std::shared_ptr<void>>& running)> open;
    // A person's step in the shown dialog that shows a longer text (a
    // refusal), if any.
    std::function<void(QDialog&)> act = {};
};

// Types `text` into the dialog's line `field` and presses its `button`.
std::function<void(QDialog&)> typeAndPress(const char* field, const char* text, const char* button = nullptr) {
    // Captures the pointers, not the characters, so the arguments must outlive the table; string
    // literals do. An ASSERT in here leaves only this step: the test is marked failed, yet the row
    // is still measured and closed. Without a button the text is just typed, as in the cashier
    // case.
    return [=](QDialog& dialog) {
        auto* line = dialog.findChild<QLineEdit*>(QString::fromLatin1(field));
        ASSERT_NE(line, nullptr) << field;
        line->setText(QString::fromUtf8(text));
        if (button == nullptr) return;
        auto* press = dialog.findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_NE(press, nullptr) << button;
        press->click();
    };
}

// The dialogs' tasks yield different result types, so each is wrapped in its own StartedTask and
// stored as shared_ptr<void>, which still destroys it as the type it was made with. The vector
// holds every task until the test ends, so none is destroyed while its dialog is being measured.
template <typename T>
void keep(std::vector<std::shared_ptr<void>>& running, QCoro::Task<T> task) {
    running.push_back(std::make_shared<StartedTask<T>>(std::move(task)));
}

// Rows run in this order, each over the same window. The lambdas touch the long texts above only
// when open is called; building the table merely stores them.
const DialogCase kCases[] = {
    {"payment method chooser",
     [](QWidget* window, auto& running) {
         keep(running, choosePaymentMethod(window, kRefundQuestion, "Как вернуть 100 ₽ клиенту"));
     }},
    {"kassa reprint question",
     [](QWidget* window, auto& running) { keep(running, askKassaReprint(window, kKassaQuestion, true)); }},
    {"kassa unprinted refund question",
     [](QWidget* window, auto& running) { keep(running, askKassaUnprintedRefund(window, kKassaQuestion, true)); }},
    {"kassa subject refund question",
     [](QWidget* window, auto& running) { keep(running, askKassaSubjectRefund(window, "repair", kKassaQuestion)); }},
    {"receipt line",
     [](QWidget* window, auto& running) {
         keep(running,
              receiptLineDialog(window, "Прокат велосипеда по тарифу «Выходные, взрослый, с шлемом»", Json::object()));
     }},
    {"kassa cashier",
     [](QWidget* window, auto& running) { keep(running, buildKassaCashierDialog(window, Json::object())); },
     typeAndPress("kassa-cashier-inn", "12345")},
    {"repair payment composition",
     [](QWidget* window, auto& running) {
         // 1590000 kopecks are 15 900 ₽. The step below enters 100 in the cash line and presses
         // apply, so the dialog is measured in the state that follows the press.
         keep(running, repairPaymentComposition(window, Money::fromKopecks(1590000), {}, true));
     },
     typeAndPress("payment-composition-cash", "100", "payment-composition-apply")},
    {"salary payout",
     [](QWidget* window, auto& running) {
         // The same point is passed as the only entry of the list and again as the last argument,
         // so its long name is the one the dialog has to work with.
         const RentalPoint point{3, "Набережная Северного речного вокзала", std::string("p-3")};
         keep(running, openSalaryPayoutDialog(window, longNamedEmployee(), Money::fromRoubles(48500),
                                              {"Часть зарплаты за сентябрь 2026 уже выплачена авансом: 12\u00a0500 "
                                               "₽ "
                                               "наличными из кассы точки «Набережная Северного речного вокзала».",
                                               "Штраф за опоздание 2 октября 2026 удержан из расчёта: 500 "
                                               "₽."},
                                              {point}, point));
     }},
    {"salary calculation check",
     [](QWidget* window, auto& running) {
         // Filled by hand, so the flag must agree with the sums: 48 500 expected against 47 250
         // offered differ by 1 250, hence amountsDiffer is true.
         SalaryCalculationCheck check;
         check.employee = longNamedEmployee();
         check.expected = Money::fromRoubles(48500);
         check.offered = Money::fromRoubles(47250);
         check.fromCache = true;
         check.amountsDiffer = true;
         keep(running, showSalaryCalculationCheckDialog(window, check));
     }},
    {"penalty", [](QWidget* window, auto& running) { keep(running, showPenaltyDialog(window, longNamedEmployee())); }},
    {"rental point name",
     [](QWidget* window, auto& running) {
         keep(running, openPointNameDialog(window, "Переименовать точку проката", "Сохранить", "Набережная",
                                           "Новое название увидят все сотрудники точки в списках, отчётах и чеках "
                                           "после следующей синхронизации; старое останется в уже закрытых сменах."));
     }},
    {"remote support consent",
     [](QWidget* window, auto& running) {
         RemoteSupportSession request;
         request.id = "s-1";
         request.controllerName = kLongName + " (служба поддержки)";
         request.accessMode = "unattended";
         request.captureScope = "desktop";
         request.activeTtlSeconds = 3600;
         keep(running, askRemoteSupportConsent(window, request));
     }},
    {"text entry",
     [](QWidget* window, auto& running) {
         keep(running, promptTextInput(window, QString::fromStdString(kKassaQuestion),
                                       QStringLiteral("Причина повторной печати чека")));
     }},
    {"withdrawal request question",
     [](QWidget* window, auto& running) {
         keep(running, confirmWithdrawalRequest(
                           window, "Запросить выплату 184 250 ₽ партнёру «" + kLongName +
                                       "» на счёт, указанный в реквизитах? Заявку рассмотрит "
                                       "администратор; до решения сумма не списывается."));
     }},
    {"withdrawal rejection reason",
     [](QWidget* window, auto& running) { keep(running, askWithdrawalRejectionReason(window)); }},
    {"form notice",
     [](QWidget* window, auto& running) {
         keep(running, showFormNoticeDialog(window, "Прокат не сохранён", kRefundQuestion, "Понятно"));
     }},
};

// Snapshot of the visible top-level widgets, taken before a row opens its dialog. Hidden ones are
// left out, so a dialog that exists but is shown only later still counts as new.
QSet<QWidget*> shownWindows() {
    QSet<QWidget*> shown;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible()) shown.insert(top);
    return shown;
}

// Returns the first visible dialog missing from the snapshot, or null while there is none, which
// lets the caller poll it. A dialog with a parent is still a window of its own, so it is found
// among the top-level widgets.
QDialog* newDialog(const QSet<QWidget*>& before) {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible() && !before.contains(top))
            return dialog;
    return nullptr;
}

// The walk stops at the dialog, so only a scroll area between the widget and the dialog counts,
// not one further out.
bool insideScrollArea(const QWidget* widget, const QWidget* dialog) {
    for (const QWidget* up = widget->parentWidget(); up != nullptr && up != dialog; up = up->parentWidget())
        if (qobject_cast<const QScrollArea*>(up) != nullptr) return true;
    return false;
}

// What is cut in the shown dialog, one finding a line.
std::string cutTexts(const QDialog& dialog) {
    // Stays empty when nothing is cut; the caller takes an empty string as a pass.
    std::ostringstream found;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        // Labels that do not wrap have no height that depends on width, and hidden or empty ones
        // show nothing to cut. isVisibleTo asks about visibility relative to the dialog, so a
        // label hidden on purpose is skipped.
        if (!label->wordWrap() || !label->isVisibleTo(&dialog) || label->text().isEmpty()) continue;
        const QString text = label->text().left(40);
        const int needed = label->heightForWidth(label->width());
        // One pixel of slack absorbs rounding: with 40 px needed, 39 passes and 38 is reported.
        if (label->height() + 1 < needed)
            found << "\n  «" << text.toStdString() << "»: " << label->height() << " px of " << needed << " at "
                  << label->width() << " px";
        // The label's position is relative to its direct parent, so it is mapped to the dialog's
        // coordinates before being compared with the dialog's rect. Text in a scroll area may lie
        // outside that rect, because it can be scrolled into view; its height is still checked
        // above.
        const QRect where(label->mapTo(&dialog, QPoint(0, 0)), label->size());
        if (!insideScrollArea(label, &dialog) && !dialog.rect().contains(where))
            found << "\n  «" << text.toStdString() << "»: lies past the dialog's " << dialog.height() << " px";
    }
    if (const QLayout* layout = dialog.layout(); layout != nullptr && layout->hasHeightForWidth()) {
        // The limit caps the demand: content needing 900 px in a dialog limited to 700 asks for
        // 700 only. A layout without height-for-width is not checked here.
        const int needed = std::min(layout->totalHeightForWidth(dialog.width()), dialog.maximumHeight());
        if (dialog.height() + 1 < needed)
            found << "\n  the dialog: " << dialog.height() << " px of " << needed << " at " << dialog.width() << " px";
    }
    return found.str();
}

TEST(FixedWidthDialogsTest, EveryWrappedTextShowsWholeAtTheDialogsWidth) {
    QWidget window;
    window.resize(1600, 1000);
    window.show();
    ASSERT_TRUE(waitForWindowExposed(&window));
    std::ostringstream report;
    // Declared after the window, so the kept tasks are destroyed before the window they were
    // started over.
    std::vector<std::shared_ptr<void>> running;
    for (const DialogCase& row : kCases) {
        // Must be taken before open, or a dialog shown at once would be in the snapshot and never
        // be recognised as new.
        const QSet<QWidget*> before = shownWindows();
        row.open(&window, running);
        QDialog* dialog = nullptr;
        // The predicate also assigns dialog, so after success it points at the row's dialog. On a
        // timeout the row is reported and the others still run.
        if (!spinUntil([&] { return (dialog = newDialog(before)) != nullptr; })) {
            report << "\n" << row.name << ": no dialog opened";
            continue;
        }
        EXPECT_TRUE(waitForWindowExposed(dialog)) << row.name;
        if (row.act) row.act(*dialog);
        // A step may have changed a label's text, and Qt lays widgets out again through posted
        // events, so these turns let the new sizes settle before the picture and the measuring.
        for (int turn = 0; turn < 3; ++turn) spinPending();
        QString shot = QStringLiteral("fixed_width_dialog_") + QString::fromLatin1(row.name);
        // The replacement edits shot in place: "kassa cashier" is saved as
        // fixed_width_dialog_kassa_cashier. The picture is taken before measuring, so a row with
        // cut text has one too.
        EXPECT_TRUE(saveScreenshot(dialog->grab().toImage(), shot.replace(QLatin1Char(' '), QLatin1Char('_'))));
        if (const std::string cut = cutTexts(*dialog); !cut.empty()) report << "\n" << row.name << ":" << cut;
        // Rejecting closes the dialog without accepting anything, and the spin lets the waiting
        // task react before the next row takes its snapshot.
        dialog->done(QDialog::Rejected);
        spinPending();
    }
    // Catches dialogs still visible after the loop, such as one that appeared only after its row
    // had given up waiting.
    for (QDialog* left : window.findChildren<QDialog*>())
        if (left->isVisible()) left->done(QDialog::Rejected);
    spinPending();
    // Findings are gathered over all rows and checked once, so a single run lists every dialog
    // with cut text instead of stopping at the first.
    EXPECT_TRUE(report.str().empty()) << report.str();
}

}  // namespace
}  // namespace nurv::testing
