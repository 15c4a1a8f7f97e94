#pragma once
// The administrator's steps at the first point through the window against
// the stand-in, beside the day's: a rental closed at what the close proposes
// and reopened with «Вернуть в действующие», the own shift opened and
// delivered, the stand-in's drawer, and the shift's cash rows compared on
// both sides after a step.

#include "rentals/changes/screens/extension/rental_extension_dialog.h"
#include "rentals/screens/edit/rental_edit_dialog.h"
#include "shop/screens/shop_section_screen.h"
#include "stock/screens/actions/shell_stock_actions.h"
#include "stock/screens/list/parts_section_screen.h"
#include "ui/controls/segmented_choice.h"

#include "standin_full_day_fixture.h"

#include <QPlainTextEdit>
#include <QTimer>

namespace nurv::testing {

class StandinAdminStepsTest : public StandinFullDayTest {
public:
    // The administrator's own shift of the day opened in the cash section and
    // delivered by a manual sync: the push that follows the opening may wait
    // for the periodic one while the sign-in's work still runs.
    void openOwnShiftDelivered() {
        ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::cash));
        ASSERT_TRUE(runWhileServed([this] {
            return drawerText().endsWith(QStringLiteral("₽")) && !view->state().busy;
        })) << shownWindows();
        ASSERT_NO_FATAL_FAILURE(openShiftAlone());
        ASSERT_TRUE(runWhileServed([this] { return !cash->flows().cashShiftTransitionInProgress(); }));
        ASSERT_NO_FATAL_FAILURE(syncEverything());
        ASSERT_EQ(standinRows("cash_shifts", "status", "open").size(), 1u) << shownWindows();
    }
    void toRentals() {
        ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::rental));
        ASSERT_TRUE(runWhileServed([this] { return rentalsScreen() != nullptr && !view->state().busy; }));
    }
    // The amount field of a cash entry dialog: its "0" replaced by `text`.
    void typeAmount(const QString& name, const QString& text) {
        auto* amount = shownAs<QLineEdit>(name);
        ASSERT_NE(amount, nullptr) << shownWindows();
        amount->setFocus();
        amount->selectAll();
        QTest::keyClicks(amount, text);
    }
    // "Добавить доход": the amount typed, paid as `paidBy`.
    void addIncome(const QString& amount, const QString& paidBy) {
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cash_add_income")));
        ASSERT_NE(waitShown(QStringLiteral("cash_income_dialog")), nullptr) << shownWindows();
        ASSERT_NO_FATAL_FAILURE(typeAmount(QStringLiteral("cash_income_amount"), amount));
        ASSERT_NO_FATAL_FAILURE(
            chooseInField(shownAs<LabeledChoiceField>(QStringLiteral("cash_income_payment")), paidBy));
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cash_income_submit")));
        ASSERT_TRUE(
            runWhileServed([] { return shownWidget<QWidget>(QStringLiteral("cash_income_dialog")) == nullptr; }, 200))
            << shownWindows();
    }
    // "Внести наличные": the amount typed, the comment left to its default.
    void depositCash(const QString& amount) {
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cash_deposit")));
        ASSERT_NE(waitShown(QStringLiteral("cash_deposit_dialog")), nullptr) << shownWindows();
        ASSERT_NO_FATAL_FAILURE(typeAmount(QStringLiteral("cash_deposit_amount"), amount));
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cash_deposit_submit")));
        ASSERT_TRUE(
            runWhileServed([] { return shownWidget<QWidget>(QStringLiteral("cash_deposit_dialog")) == nullptr; }, 200))
            << shownWindows();
    }
    // «Закрыть прокат» of the rental at what the dialog proposes (a reopened
    // one asks its reason); delivered.
    void closeRentalAsProposed(const std::string& rentalId) {
        ASSERT_NO_FATAL_FAILURE(queueRentalCloseAsProposed(rentalId));
        ASSERT_NO_FATAL_FAILURE(syncEverything());
        ASSERT_EQ(standinPayload("rentals", rentalId).value("status", ""), "completed") << shownWindows();
    }
    // The same close, queued.
    void queueRentalCloseAsProposed(const std::string& rentalId) {
        ASSERT_NO_FATAL_FAILURE(waitListed(rentalId));
        ASSERT_NO_FATAL_FAILURE(chooseRentalRowAction(rentalId, "close"));
        auto* close = shownAs<CloseRentalDialog>(QStringLiteral("closeRentalDialog"));
        ASSERT_NE(close, nullptr) << shownWindows();
        auto* submit = close->findChild<QPushButton*>(QStringLiteral("rental-close-submit"));
        ASSERT_TRUE(runWhileServed([&] { return submit->isEnabled(); }, 100));
        const int queued = closesQueued();
        click(submit);
        ASSERT_TRUE(runWhileServed([&] {
            answerReason(QStringLiteral("Клиент вернул велосипед"));
            return closesQueued() == queued + 1;
        })) << shownWindows();
    }
    // «Открыть прокат», then «Изменить» on its card: the rental's edit
    // dialog. The card runs its own loop: its button is pressed from there.
    RentalEditDialog* openRentalEditor(const std::string& rentalId) {
        auto* press = new QTimer(view.get());
        press->setInterval(10);
        QObject::connect(press, &QTimer::timeout, press, [press] {
            if (auto* edit = shownWidget<QAbstractButton>(QStringLiteral("rental-card-edit"))) {
                press->stop();
                press->deleteLater();
                edit->click();
            }
        });
        press->start();
        chooseRentalRowAction(rentalId, "open");
        if (HasFatalFailure()) return nullptr;
        return shownAs<RentalEditDialog>(QStringLiteral("rental-edit-dialog"));
    }
    // «Итоговая сумма проката» of a paid rental lowered to `total` with the
    // paid amount, and the difference given back in cash; queued.
    void lowerThePaidRentalRefundingCash(const std::string& rentalId, const QString& total) {
        ASSERT_NO_FATAL_FAILURE(toRentals());
        ASSERT_NO_FATAL_FAILURE(waitListed(rentalId));
        RentalEditDialog* dialog = openRentalEditor(rentalId);
        ASSERT_NE(dialog, nullptr) << shownWindows();
        for (const char* name : {"rental-edit-total", "rental-edit-paid"}) {
            auto* field = dialog->findChild<QLineEdit*>(QString::fromLatin1(name));
            ASSERT_NE(field, nullptr) << name;
            if (field->text() == total) continue;
            field->setFocus();
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(field, total);
        }
        const int queued = queuedOperations("rental_admin_correction");
        auto* save = dialog->findChild<QPushButton*>(QStringLiteral("rental-edit-save"));
        ASSERT_TRUE(runWhileServed([&] { return save->isEnabled(); }, 100)) << shownWindows();
        click(save);
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("payment-method-cash")));
        ASSERT_TRUE(runWhileServed([&] {
            answerReason(QStringLiteral("Клиент вернул велосипед раньше"));
            return queuedOperations("rental_admin_correction") == queued + 1;
        })) << shownWindows();
        ASSERT_TRUE(runWhileServed([this] { return !view->state().busy; }));
    }
    // «Вернуть в действующие» with its reason, queued.
    void reopenRental(const std::string& rentalId) {
        ASSERT_NO_FATAL_FAILURE(
            queueRentalRowActionWithReason(rentalId, "reopen", "rental_reopen", QStringLiteral("Закрыли по ошибке")));
    }
    // The entry `id` of the rental's row menu, its reason given when asked;
    // waits until an operation of `kind` more is queued.
    void queueRentalRowActionWithReason(const std::string& rentalId, const char* id, const std::string& kind,
                                        const QString& reason) {
        ASSERT_NO_FATAL_FAILURE(waitListed(rentalId));
        const int queued = queuedOperations(kind);
        ASSERT_NO_FATAL_FAILURE(chooseRentalRowAction(rentalId, id));
        ASSERT_TRUE(runWhileServed([&] {
            answerReason(reason);
            return queuedOperations(kind) == queued + 1;
        })) << shownWindows();
    }
    // The day through its close (checkTheDayThroughItsClose), then
    // analytics, its P&L, the workbook and the PDF: every figure shown is
    // checked against the stand-in's rows.
    void checkEveryFigureOfTheDayOverTheClose(const std::string& shiftId, const QString& shots) {
        ASSERT_NO_FATAL_FAILURE(checkTheDayThroughItsClose(shiftId, shots));
        ASSERT_NO_FATAL_FAILURE(checkTheAnalyticsAndEveryFigureOfTheDay());
    }
    // «Продлить» of the rental: one period more, paid by `method`
    // ("transfer" or "cash", the dialog's first two segments); queued.
    void extendRental(const std::string& rentalId, const std::string& method) {
        ASSERT_NO_FATAL_FAILURE(chooseRentalRowAction(rentalId, "extend"));
        RentalExtensionDialog* dialog = nullptr;
        ASSERT_TRUE(runWhileServed([&] {
            dialog = shownWidget<RentalExtensionDialog>(QStringLiteral("rental-extension-dialog"));
            return dialog != nullptr && dialog->state().quote.has_value();
        })) << shownWindows();
        auto* methods = dialog->findChild<SegmentedChoice*>(QStringLiteral("rental-extension-method"));
        ASSERT_NE(methods, nullptr);
        click(methods->segments().at(method == "transfer" ? 0 : 1));
        ASSERT_TRUE(
            runWhileServed([&] { return dialog->state().paymentMethod == std::optional<std::string>(method); }, 100));
        auto* submit = dialog->findChild<QPushButton*>(QStringLiteral("rental-extension-submit"));
        ASSERT_TRUE(runWhileServed([&] { return submit->isEnabled(); }, 100)) << shownWindows();
        const int queued = queuedOperations("rental_update");
        click(submit);
        ASSERT_TRUE(runWhileServed([&] { return queuedOperations("rental_update") == queued + 1; })) << shownWindows();
        ASSERT_TRUE(runWhileServed([this] { return !view->state().busy; }));
    }
    // «Удалить прокат» of the rental's row: the server's preview, a reason
    // and the word typed, confirmed; waits until the stand-in holds it
    // deleted and the desk is idle again.
    void deleteRental(const std::string& rentalId) {
        ASSERT_NO_FATAL_FAILURE(waitListed(rentalId));
        ASSERT_NO_FATAL_FAILURE(chooseRentalRowAction(rentalId, "delete"));
        QWidget* dialog = waitShown(QStringLiteral("operational-deletion-dialog"), 300);
        ASSERT_NE(dialog, nullptr) << shownWindows();
        typeInto(dialog->findChild<QPlainTextEdit*>(QStringLiteral("operational-deletion-reason")),
                 QStringLiteral("Выдан по ошибке"));
        typeInto(dialog->findChild<QLineEdit*>(QStringLiteral("operational-deletion-word")), QStringLiteral("УДАЛИТЬ"));
        click(dialog->findChild<QWidget*>(QStringLiteral("operational-deletion-confirm")));
        ASSERT_TRUE(runWhileServed(
            [&] {
                const std::vector<Json> held = standinRows("rentals", "id", rentalId);
                return shownWidget<QWidget>(QStringLiteral("operational-deletion-dialog")) == nullptr &&
                       !held.empty() && held.front().value("operation", "") == "delete" && !view->state().busy;
            },
            300))
            << shownWindows();
    }
    // After a step that moves money or stock: what the desk queued delivered,
    // then every cash row of the shift in the desk's file the same row, to
    // the kopeck, as the stand-in's state holds for it. The desk's rows are
    // read before the delivery too: the pull after it brings the server's
    // copies of the same rows, which would hide an amount the server changed.
    void checkTheShiftAgreesAfter(const std::string& step, const std::string& shiftId) {
        const auto written = deskCashLinesOf(shiftId);
        ASSERT_NO_FATAL_FAILURE(syncEverything()) << "delivery after " << step;
        const auto served = standinCashLinesOf(shiftId);
        EXPECT_EQ(written, served) << "the shift's cash rows the desk wrote, against the stand-in's, after " << step;
        EXPECT_EQ(deskCashLinesOf(shiftId), served) << "the shift's cash rows after " << step;
    }
    // The cash section and the report with the shift open, then the shift
    // closed: the closed shift, the evening report with its payments by
    // method and the drawer against the stand-in's rows (shots named `shots`).
    void checkTheDayThroughItsClose(const std::string& shiftId, const QString& shots) {
        ASSERT_NO_FATAL_FAILURE(checkTheCashSectionOfTheDay(sum(standinCashRowsOfTheDay())));
        ASSERT_NO_FATAL_FAILURE(showTheReportOfTheDaySoFar());
        ASSERT_NO_FATAL_FAILURE(closeTheDaysShift(shiftId));
        ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the shift closed", shiftId));
        const long long closing = checkTheClosedShift(shiftId);
        ASSERT_NO_FATAL_FAILURE(checkTheEveningReport(sum(standinCashRowsOfTheDay()), closing));
        showTheReportsPaymentMethods(eveningReport());
        ASSERT_NO_FATAL_FAILURE(checkTheDrawer(closing));
        saveShots(shots);
    }
    // The stand-in's drawer of the first point, as it answers a desk.
    Json standinDrawer() const {
        const std::string base = standin.baseUrl();
        const StandinAnswer login =
            callStandin(base, "POST", "/api/auth/login", Json{{"login", "admin"}, {"password", "velo-admin"}});
        if (login.status != 200) return Json();
        const StandinAnswer drawer =
            callStandin(base, "GET", "/api/cash/drawer/" + seedId(SeedKind::point, 1), std::nullopt,
                        {{"Authorization", "Bearer " + login.body.value("access_token", "")}});
        return drawer.status == 200 ? drawer.body : Json();
    }

    // The close dialog's count replaced by `text` as a person types it.
    QLineEdit* typeCount(const QString& text) {
        auto* counted = shownAs<QLineEdit>(QStringLiteral("shift-close-counted"));
        if (counted == nullptr) return nullptr;
        counted->setFocus();
        QTest::keyClick(counted, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(counted, text);
        return counted;
    }
    // The kopecks of the stand-in's drawer of the first point.
    long long standinDrawerKopecks() const { return kopecksOf(standinDrawer(), "current_amount"); }
    Json standinShift(const std::string& shiftId) const {
        return standinState()["entities"]["cash_shifts"][shiftId].value("payload", Json::object());
    }
    // The shown dialog's error line (the refusal under the field).
    static QString refusalUnder(const QString& dialog, const QString& label) {
        QWidget* shown = shownWidget<QWidget>(dialog);
        auto* line = shown != nullptr ? shown->findChild<QLabel*>(label) : nullptr;
        return line != nullptr && line->isVisible() ? line->text() : QString();
    }
    // The error dialog shown, its title and text; closed.
    std::string takeErrorDialog() {
        std::string text;
        runWhileServed(
            [&] {
                for (QWidget* top : QApplication::topLevelWidgets()) {
                    auto* message =
                        top->isVisible() ? top->findChild<QLabel*>(QStringLiteral("operationErrorMessage")) : nullptr;
                    if (message == nullptr || !message->isVisible()) continue;
                    QWidget* dialog = message->window();
                    text = dialog->windowTitle().toStdString() + ": " + message->text().toStdString();
                    if (auto* shown = qobject_cast<QDialog*>(dialog)) shown->reject();
                    return true;
                }
                return false;
            },
            200);
        return text;
    }
    // The super administrator at another desk, on the first point's cash.
    void superAdministratorAtTheFirstPoint() {
        ASSERT_TRUE(superAdministratorOnTheFirstPoint().has_value());
        ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::cash));
        ASSERT_TRUE(
            runWhileServed([this] { return drawerText().endsWith(QStringLiteral("₽")) && !view->state().busy; }, 300))
            << shownWindows();
    }
    // The administrator signed in with the day's shift opened; its id.
    std::string administratorsShiftOpened() {
        signInAs(QStringLiteral("admin"), QStringLiteral("velo-admin"), std::nullopt);
        if (HasFatalFailure()) return {};
        openTheDaysShift();
        return HasFatalFailure() ? std::string() : openShiftId();
    }
    // "Ещё → Закрыть смену", `countedText` typed, «В кассе расхождение» and
    // the notice closed; the flow has ended.
    void closeWithDiscrepancy(const QString& countedText) {
        ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::cash));
        ASSERT_TRUE(runWhileServed([this] { return !view->state().busy; }));
        ASSERT_NO_FATAL_FAILURE(chooseMore("shift"));
        ASSERT_NE(typeCount(countedText), nullptr) << shownWindows();
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("shift-close-discrepancy")));
        QWidget* notice = waitShown(QStringLiteral("shift-discrepancy-dialog"), 300);
        ASSERT_NE(notice, nullptr) << shownWindows();
        click(notice->findChild<QPushButton*>(QStringLiteral("shift-discrepancy-ok")));
        ASSERT_TRUE(runWhileServed([this] { return !cash->flows().cashShiftTransitionInProgress(); }, 300));
    }
    // «Корректировать наличность» → «Выровнять как есть» to `countedText`,
    // with its reason; the flow has ended.
    void alignTheDrawer(const QString& countedText) {
        ASSERT_NO_FATAL_FAILURE(chooseMore("adjust"));
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cash-adjust-mode-align")));
        ASSERT_NO_FATAL_FAILURE(countTheDrawer(countedText, QStringLiteral("Пересчёт после смены")));
    }
    // «Корректировать наличность» → the shortage charged to `employee` (the
    // picker's row starting with the name), the drawer counted at
    // `countedText` with its reason; the flow has ended.
    void chargeTheShortageTo(const QString& employee, const QString& countedText) {
        ASSERT_NO_FATAL_FAILURE(chooseMore("adjust"));
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cash-adjust-mode-debt")));
        QWidget* picker = waitShown(QStringLiteral("cash-debt-employee-picker"));
        ASSERT_NE(picker, nullptr) << shownWindows();
        QAbstractButton* chosen = nullptr;
        for (QAbstractButton* row : picker->findChildren<QAbstractButton*>())
            if (row->objectName().startsWith(QStringLiteral("cash-debt-employee-")) && row->text().startsWith(employee))
                chosen = row;
        ASSERT_NE(chosen, nullptr) << employee.toStdString() << shownWindows();
        click(chosen);
        ASSERT_NO_FATAL_FAILURE(countTheDrawer(countedText, QStringLiteral("Недостача при пересчёте")));
    }
    // The adjustment dialog: the count typed, the reason, «Зафиксировать»;
    // the flow has ended.
    void countTheDrawer(const QString& countedText, const QString& reason) {
        ASSERT_NE(waitShown(QStringLiteral("cash-adjust-dialog")), nullptr) << shownWindows();
        auto* field = shownAs<QLineEdit>(QStringLiteral("cash-adjust-counted"));
        ASSERT_NE(field, nullptr);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, countedText);
        auto* reasonField = shownAs<QPlainTextEdit>(QStringLiteral("cash-adjust-reason"));
        ASSERT_NE(reasonField, nullptr);
        ASSERT_NO_FATAL_FAILURE(typeInto(reasonField, reason));
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cash-adjust-confirm")));
        ASSERT_TRUE(runWhileServed([this] { return !cash->flows().cashShiftTransitionInProgress(); }, 300));
    }

protected:
    void waitListed(const std::string& rentalId) {
        ASSERT_TRUE(runWhileServed([&] {
            if (rentalsScreen() == nullptr) return false;
            for (const RentalGroup& group : rentalsScreen()->shownGroups())
                if (group.records.front().group_id.value_or("") == rentalId) return true;
            return false;
        })) << rentalId
            << " is not listed";
    }
    int closesQueued() { return queuedOperations("rental_close") + queuedOperations("partial_rental_return"); }
    // The reason a shown text prompt asks, given once.
    static void answerReason(const QString& text) {
        QWidget* asked = shownWidget<QWidget>(QStringLiteral("textEntryDialog"));
        if (asked == nullptr) return;
        auto* reason = asked->findChild<LinesTextField*>(QStringLiteral("textEntryField"));
        if (reason == nullptr || !reason->text().isEmpty()) return;
        reason->setText(text);
        QTest::keyClick(reason, Qt::Key_Return);
    }
};

// The administrator's steps with the shop and «Запчасти» mounted, and a new
// bike model carded with none on stock.
class StandinAdminShopStockTest : public StandinAdminStepsTest {
protected:
    void adjustSeed(Json& seed) override { addNewBikeModel(seed); }
    void moreDaySections(AppShellViewInputs& in) override {
        StandinFullDayTest::moreDaySections(in);
        registerShopSectionScreens(in.sectionScreens);
        registerPartsSectionScreen(in.sectionScreens, {});
    }
    void moreDayServices() override {
        StandinFullDayTest::moreDayServices();
        installStockActions(view->runtime(), view.get());
    }
};

}  // namespace nurv::testing
