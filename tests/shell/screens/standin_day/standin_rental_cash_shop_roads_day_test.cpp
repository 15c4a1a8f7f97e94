// The super-administrator's day at the first point through the window
// against the stand-in, on the roads that change money after it was taken
// and were not yet summed with the day: a rental issued with a cash deposit
// and closed giving it back, a club card switched in a paid rental beside
// an expense, and a sale of parts from «Продажи» corrected, then cancelled
// in the shop's history; a rental's method set to the card through its row,
// a client's debt charged and paid at her rental's close. After each step
// the shift's cash rows are the same on both sides; then every figure of
// the day (the list's sums of those rentals, the cash section and its shift
// card, the report while the shift is open, the closed shift, the evening
// report with its payments by method, the drawer, analytics, its P&L, the
// workbook and the PDF) is compared with the same figure summed from the
// stand-in's live rows.

#include "shell/state/found_record_opening.h"

#include "standin_admin_steps.h"

namespace nurv::testing {
namespace {

class StandinRentalCashShopRoadsDayTest : public StandinAdminShopStockTest {
protected:
    // The super-administrator signed in on the first point.
    void signInAsSuperAdministratorAtTheFirstPoint() {
        ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("super"), QStringLiteral("velo-super"), std::nullopt));
        std::optional<RentalPoint> first;
        for (const RentalPoint& point : view->state().points)
            if (point.external_id.value_or("") == seedId(SeedKind::point, 1)) first = point;
        ASSERT_TRUE(first.has_value());
        static_cast<void>(switchWorkspacePoint(&view->state(), first));
        ASSERT_TRUE(runWhileServed([&] {
            return view->state().selectedPoint && view->state().selectedPoint->name == first->name &&
                   !view->state().busy;
        }));
    }
    // The super-administrator at the first point with the day's shift
    // opened and the shop's sale roads bound; the shift's id.
    std::string superAdministratorsDayOpened() {
        host->resize(1400, 940);
        signInAsSuperAdministratorAtTheFirstPoint();
        if (HasFatalFailure()) return {};
        openTheDaysShift();
        if (HasFatalFailure()) return {};
        installShopSale();
        return openShiftId();
    }
    // A rental for the client of `phoneDigits` in cash, with a cash deposit
    // of `deposit` rubles left by the client.
    std::string issueRentalWithCashDeposit(const QString& phoneDigits, const QString& deposit) {
        const std::set<std::string> before = localRentals();
        fillRentalFormInTheWindow(phoneDigits);
        if (HasFatalFailure()) return {};
        auto* form = shownWidget<NewRentalForm>(QStringLiteral("new-rental-form"));
        auto* taken = form->findChild<QCheckBox*>(QStringLiteral("new-rental-deposit-taken"));
        EXPECT_NE(taken, nullptr);
        if (taken == nullptr) return {};
        QTest::mouseClick(taken, Qt::LeftButton, Qt::NoModifier, QPoint(8, taken->height() / 2));
        EXPECT_TRUE(runWhileServed([&] { return form->state().depositTaken; }, 100));
        typeInto(shownAs<QLineEdit>(QStringLiteral("new-rental-deposit-amount")), deposit);
        chooseInField(shownAs<LabeledChoiceField>(QStringLiteral("new-rental-deposit-method")),
                      QStringLiteral("Наличными"));
        auto* issue = form->findChild<QAbstractButton*>(QStringLiteral("new-rental-issue"));
        EXPECT_TRUE(runWhileServed([&] { return issue->isEnabled(); }, 100))
            << missingRentalFieldsText(missingRentalFields(form->state()));
        click(issue);
        EXPECT_TRUE(runWhileServed(
            [] { return shownWidget<NewRentalForm>(QStringLiteral("new-rental-form")) == nullptr; }, 200))
            << shownWindows();
        std::set<std::string> fresh;
        for (const std::string& id : localRentals())
            if (!before.contains(id)) fresh.insert(id);
        return fresh.size() == 1 ? *fresh.begin() : std::string();
    }
    // «Закрыть прокат» at what the dialog proposes, the deposit given back
    // in cash; delivered.
    void closeGivingTheDepositBack(const std::string& rentalId) {
        ASSERT_NO_FATAL_FAILURE(waitListed(rentalId));
        ASSERT_NO_FATAL_FAILURE(chooseRentalRowAction(rentalId, "close"));
        auto* close = shownAs<CloseRentalDialog>(QStringLiteral("closeRentalDialog"));
        ASSERT_NE(close, nullptr) << shownWindows();
        ASSERT_NO_FATAL_FAILURE(
            chooseInField(close->findChild<LabeledChoiceField*>(QStringLiteral("rental-close-deposit-action")),
                          QStringLiteral("Вернуть клиенту")));
        ASSERT_NO_FATAL_FAILURE(
            chooseInField(close->findChild<LabeledChoiceField*>(QStringLiteral("rental-close-deposit-return-method")),
                          QStringLiteral("Наличными")));
        auto* submit = close->findChild<QPushButton*>(QStringLiteral("rental-close-submit"));
        ASSERT_TRUE(runWhileServed([&] { return submit->isEnabled(); }, 100)) << shownWindows();
        const int queued = closesQueued();
        click(submit);
        ASSERT_TRUE(runWhileServed([&] {
            answerReason(QStringLiteral("Клиент вернул велосипед"));
            return closesQueued() == queued + 1;
        })) << shownWindows();
        ASSERT_NO_FATAL_FAILURE(syncEverything());
        EXPECT_EQ(standinPayload("rentals", rentalId).value("deposit_status", ""), "returned");
    }
    // «Включить/Выключить клубную карту» of the rental's row with its
    // reason; queued.
    void switchTheClubCard(const std::string& rentalId) {
        ASSERT_NO_FATAL_FAILURE(queueRentalRowActionWithReason(rentalId, "club_card", "rental_club_card_correction",
                                                               QStringLiteral("Клиент показал клубную карту")));
        ASSERT_TRUE(runWhileServed([this] { return !view->state().busy; }));
    }
    // «История продаж» of the shop section: the row action `prefix` of the
    // sale whose goods read `goods`.
    void chooseShopSaleAction(const QString& goods, const QString& prefix) {
        ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::shop));
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("shop-view-history")));
        QAbstractButton* action = nullptr;
        ASSERT_TRUE(runWhileServed(
            [&] {
                action = nullptr;
                for (QWidget* row : view->findChildren<QWidget*>()) {
                    if (!row->isVisible() || !row->objectName().startsWith(QStringLiteral("shop-history:"))) continue;
                    bool named = false;
                    for (QLabel* label : row->findChildren<QLabel*>()) named = named || label->text().contains(goods);
                    if (!named) continue;
                    for (QAbstractButton* button : row->findChildren<QAbstractButton*>())
                        if (button->objectName().startsWith(prefix) && button->isEnabled()) action = button;
                }
                return action != nullptr && !view->state().busy;
            },
            300))
            << goods.toStdString() << " | " << shownWindows();
        click(action);
    }
    // The sale of `goods` corrected to one piece less of the part, with its
    // reason; queued.
    void sellOneLessOf(const QString& goods, const std::string& partId) {
        ASSERT_NO_FATAL_FAILURE(chooseShopSaleAction(goods, QStringLiteral("edit-shop-sale:")));
        ASSERT_NO_FATAL_FAILURE(
            submitSaleCorrection(QStringLiteral("shop-sale-correction-dialog"),
                                 QStringLiteral("shop-sale-part-minus:") + QString::fromStdString(partId),
                                 QStringLiteral("Одну вернули"), QStringLiteral("confirm-shop-sale-correction")));
    }
    // The sale of `goods` cancelled, with its reason; queued.
    void cancelTheSaleOf(const QString& goods) {
        ASSERT_NO_FATAL_FAILURE(chooseShopSaleAction(goods, QStringLiteral("cancel-shop-sale:")));
        ASSERT_NO_FATAL_FAILURE(submitSaleCorrection(QStringLiteral("shop-sale-cancel-dialog"), QString(),
                                                     QStringLiteral("Покупатель передумал"),
                                                     QStringLiteral("confirm-shop-sale-cancel")));
    }
    // The shown correction dialog: `press` clicked when given, the reason
    // typed, then `confirm`; waits until the correction is queued.
    void submitSaleCorrection(const QString& name, const QString& press, const QString& reason,
                              const QString& confirm) {
        const int queued = queuedOperations("shop_sale_correction");
        QWidget* dialog = waitShown(name);
        ASSERT_NE(dialog, nullptr) << shownWindows();
        if (!press.isEmpty()) {
            auto* button = dialog->findChild<QPushButton*>(press);
            ASSERT_NE(button, nullptr) << shownWindows();
            click(button);
        }
        ASSERT_NO_FATAL_FAILURE(
            typeInto(dialog->findChild<QWidget*>(QStringLiteral("shop-sale-correction-reason")), reason));
        click(dialog->findChild<QPushButton*>(confirm));
        ASSERT_TRUE(runWhileServed([&] { return queuedOperations("shop_sale_correction") == queued + 1; }, 300))
            << labelText(QStringLiteral("shop-sale-correction-message")).toStdString() << shownWindows();
        ASSERT_TRUE(runWhileServed([this] { return !view->state().busy; }));
    }
    // «Изменить расход» of the cash section's expense row whose category
    // reads `comment`: the amount and the method set, a reason typed,
    // saved; waits until the correction is queued and the desk is idle.
    void correctTheExpenseRow(const QString& comment, const QString& amount, const QString& method) {
        ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::cash));
        auto* table = shownAs<DataListView>(QStringLiteral("cash_expense_table_rows"));
        ASSERT_NE(table, nullptr) << shownWindows();
        int row = -1;
        ASSERT_TRUE(runWhileServed(
            [&] {
                for (int i = 0; row < 0 && i < table->listModel()->rowCount(); ++i) {
                    const DataListRow* shown = table->listModel()->rowAt(i);
                    if (shown == nullptr) continue;
                    for (const DataListCell& cell : shown->cells)
                        if (cell.content.text.contains(comment) ||
                            cell.content.subtitle.value_or(QString()).contains(comment))
                            row = i;
                }
                return row >= 0 && !view->state().busy;
            },
            200))
            << comment.toStdString() << shownWindows();
        const int queued = queuedOperations("cash_operation_correction");
        // The row's menu as a person opens it: the section is built again
        // while it is open, and the choice still opens the correction.
        ASSERT_NO_FATAL_FAILURE(chooseRowMenuEntry(table, row, QStringLiteral("open")));
        QWidget* dialog = waitShown(QStringLiteral("cash-operation-correction-dialog"), 300);
        ASSERT_NE(dialog, nullptr) << view->state().statusMessage() << shownWindows();
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("cash-operation-correction-amount"));
        ASSERT_NE(field, nullptr);
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, amount);
        auto* methods = dialog->findChild<QComboBox*>(QStringLiteral("cash-operation-correction-method"));
        ASSERT_NE(methods, nullptr);
        const int chosen = methods->findData(method);
        ASSERT_GE(chosen, 0) << method.toStdString();
        methods->setCurrentIndex(chosen);
        typeInto(dialog->findChild<QPlainTextEdit*>(QStringLiteral("cash-operation-correction-reason")),
                 QStringLiteral("Ошибочно указана сумма"));
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cash-operation-correction-submit")));
        ASSERT_TRUE(runWhileServed([&] { return queuedOperations("cash_operation_correction") == queued + 1; }, 300))
            << labelText(QStringLiteral("cash-operation-correction-validation")).toStdString() << shownWindows();
        ASSERT_TRUE(runWhileServed([this] { return !view->state().busy; }, 300)) << shownWindows();
    }
    // «Способ оплаты → `label`» of the paid rental's row, as a person
    // chooses it: the composition of the money taken opens at the chosen
    // method for the whole of it, is applied, and the reason given; waits
    // until the correction is queued and the desk is idle.
    void setTheRentalsMethodThroughItsRow(const std::string& rentalId, const char* entry, const char* method) {
        ASSERT_NO_FATAL_FAILURE(waitListed(rentalId));
        const int queued = queuedOperations("rental_admin_correction");
        ASSERT_NO_FATAL_FAILURE(chooseRentalRowAction(rentalId, entry));
        QWidget* composition = waitShown(QStringLiteral("payment-composition-dialog"), 300);
        ASSERT_NE(composition, nullptr) << view->state().statusMessage() << shownWindows();
        const std::string paid = standinPayload("rentals", rentalId).value("paid_amount", Json()).dump();
        auto* field =
            composition->findChild<QLineEdit*>(QStringLiteral("payment-composition-") + QString::fromLatin1(method));
        ASSERT_NE(field, nullptr) << method;
        EXPECT_FALSE(field->text().isEmpty()) << "the chosen method holds the money taken (" << paid << ")";
        click(composition->findChild<QPushButton*>(QStringLiteral("payment-composition-apply")));
        ASSERT_TRUE(runWhileServed([&] {
            answerReason(QStringLiteral("Оплатили картой"));
            return queuedOperations("rental_admin_correction") == queued + 1;
        })) << view->state().statusMessage()
            << shownWindows();
        ASSERT_TRUE(runWhileServed([this] { return !view->state().busy; }));
    }
    // The stand-in's client whose phone holds `digits`.
    std::string clientWithPhone(const std::string& digits) const {
        const Json state = standinState();
        for (const auto& [id, entity] : state["entities"]["clients"].items()) {
            std::string phone;
            for (const char c : entity.value("payload", Json::object()).value("phone", std::string()))
                if (c >= '0' && c <= '9') phone += c;
            if (phone.find(digits) != std::string::npos) return id;
        }
        return {};
    }
    // «Добавить долг» on the client's card: `amount` with its reason, the
    // responsible employee chosen when asked; waits until the debt is
    // queued, then closes the card.
    void chargeADebt(const std::string& clientId, const QString& amount) {
        ASSERT_TRUE(static_cast<bool>(view->runtime().foundClientEditor));
        static_cast<void>(view->runtime().foundClientEditor(FoundRecord{"client", "next", clientId}));
        auto* card = qobject_cast<QDialog*>(waitShown(QStringLiteral("client-card-dialog"), 300));
        ASSERT_NE(card, nullptr) << shownWindows();
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("client-card-add-debt")));
        QWidget* debt = waitShown(QStringLiteral("client-debt-dialog"), 300);
        ASSERT_NE(debt, nullptr) << shownWindows();
        typeInto(debt->findChild<QLineEdit*>(QStringLiteral("client-debt-amount")), amount);
        typeInto(debt->findChild<QPlainTextEdit*>(QStringLiteral("client-debt-reason")), QStringLiteral("Погнут обод"));
        const int queued = queuedOperations("client_debt_create");
        click(debt->findChild<QPushButton*>(QStringLiteral("client-debt-submit")));
        ASSERT_TRUE(runWhileServed([&] {
            if (QWidget* picker = shownWidget<QWidget>(QStringLiteral("responsible-employee-picker"))) {
                for (QPushButton* row : picker->findChildren<QPushButton*>())
                    if (row->objectName().startsWith(QStringLiteral("responsible-employee-")) &&
                        row->objectName() != QStringLiteral("responsible-employee-close")) {
                        row->click();
                        break;
                    }
            }
            return queuedOperations("client_debt_create") == queued + 1 && !view->state().busy;
        })) << shownWindows();
        card->done(QDialog::Accepted);
        ASSERT_TRUE(
            runWhileServed([] { return shownWidget<QWidget>(QStringLiteral("client-card-dialog")) == nullptr; }));
    }
    // A sale's correction writes its own money rows with no shift (the
    // server files them under the shift it was made in): once delivered,
    // the shift's cash rows are the same on both sides.
    void checkTheShiftAgreesOnceDelivered(const std::string& step, const std::string& shiftId) {
        ASSERT_NO_FATAL_FAILURE(syncEverything()) << "delivery after " << step;
        EXPECT_EQ(deskCashLinesOf(shiftId), standinCashLinesOf(shiftId)) << "the shift's cash rows after " << step;
    }
};

TEST_F(StandinRentalCashShopRoadsDayTest, EveryFigureOfTheDayAgreesAfterADepositGivenBackAClubCardAndAnExpense) {
    const std::string shiftId = superAdministratorsDayOpened();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(shiftId.empty());
    ASSERT_NO_FATAL_FAILURE(toRentals());

    // A rental with a cash deposit of 1 000 ₽, closed giving it back.
    const std::string deposited = issueRentalWithCashDeposit(QStringLiteral("2001644"), QStringLiteral("1000"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(deposited.empty());
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the rental with a deposit issued", shiftId));
    EXPECT_EQ(standinPayload("rentals", deposited).value("deposit_status", ""), "held");
    // An hour ridden.
    clock.setNow(clock.now() + std::chrono::hours(1));
    ASSERT_NO_FATAL_FAILURE(closeGivingTheDepositBack(deposited));
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the deposit given back", shiftId));

    // A rental in cash whose club card is switched.
    const std::string carded = issueRental(QStringLiteral("2001781"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(carded.empty());
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the rental of the club card issued", shiftId));
    ASSERT_NO_FATAL_FAILURE(switchTheClubCard(carded));
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the club card switched", shiftId));

    // An expense of 500 ₽ in cash corrected to 400 ₽ by card.
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::cash));
    ASSERT_NO_FATAL_FAILURE(addExpense(QStringLiteral("500"), QStringLiteral("Вода")));
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the expense", shiftId));

    // The list's sums of the rentals against the stand-in's.
    ASSERT_NO_FATAL_FAILURE(toRentals());
    showRentalSumFigure(deposited, "с залогом");
    showRentalSumFigure(carded, "с клубной картой");
    ASSERT_NO_FATAL_FAILURE(
        checkEveryFigureOfTheDayOverTheClose(shiftId, QStringLiteral("standin_rental_cash_shop_roads_cash")));
}

// An expense of 500 ₽ in cash corrected to 400 ₽ by card through its row
// in the cash section: its reversal gives the 500 ₽ back to the till, its
// replacement takes 400 ₽ from the card. The reversal is less expense, not
// an income, in every figure.
TEST_F(StandinRentalCashShopRoadsDayTest, EveryFigureOfTheDayAgreesAfterAnExpenseCorrectedThroughItsRow) {
    const std::string shiftId = superAdministratorsDayOpened();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(shiftId.empty());
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::cash));
    ASSERT_NO_FATAL_FAILURE(addExpense(QStringLiteral("500"), QStringLiteral("Вода")));
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the expense", shiftId));
    ASSERT_NO_FATAL_FAILURE(
        correctTheExpenseRow(QStringLiteral("Вода"), QStringLiteral("400"), QStringLiteral("card")));
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the expense corrected", shiftId));
    std::vector<std::string> corrections;
    for (const Json& row : standinCashRowsOf(shiftId)) {
        const std::string type = textOf(row, "entity_type");
        if (type.rfind("cash_correction_", 0) == 0)
            corrections.push_back(type + "|" + textOf(row, "payment_method") + "|" +
                                  std::to_string(kopecksOf(row, "amount")));
    }
    std::sort(corrections.begin(), corrections.end());
    EXPECT_EQ(corrections, (std::vector<std::string>{"cash_correction_expense_replacement|card|40000",
                                                     "cash_correction_expense_reversal|cash|50000"}));
    ASSERT_NO_FATAL_FAILURE(
        checkEveryFigureOfTheDayOverTheClose(shiftId, QStringLiteral("standin_cash_correction_cash")));
}

// A shortage of 150,50 ₽ found at the count and charged to the cashier as
// his debt: one cash expense «Долг сотрудника по кассе» of the open shift
// takes the drawer down to the count; every figure is the stand-in's rows'.
TEST_F(StandinRentalCashShopRoadsDayTest, EveryFigureOfTheDayAgreesAfterAShortageChargedToTheCashier) {
    const std::string shiftId = superAdministratorsDayOpened();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(shiftId.empty());
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::cash));
    const long long tillBefore = standinDrawerKopecks();
    const long long left = tillBefore - 15050;
    const QString counted = QStringLiteral("%1,%2").arg(left / 100).arg(left % 100, 2, 10, QLatin1Char('0'));
    ASSERT_NO_FATAL_FAILURE(chargeTheShortageTo(QStringLiteral("Кузнецов"), counted));
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the shortage charged to the cashier", shiftId));
    std::vector<std::string> debts;
    for (const Json& row : standinCashRowsOf(shiftId))
        if (textOf(row, "entity_type") == "cash_employee_debt")
            debts.push_back(textOf(row, "type") + "|" + textOf(row, "payment_method") + "|" +
                            std::to_string(kopecksOf(row, "amount")) + "|" + textOf(row, "employee_name"));
    EXPECT_EQ(debts, (std::vector<std::string>{"expense|cash|15050|Кузнецов Дмитрий Андреевич"}));
    EXPECT_EQ(standinDrawerKopecks(), tillBefore - 15050);
    ASSERT_NO_FATAL_FAILURE(
        checkEveryFigureOfTheDayOverTheClose(shiftId, QStringLiteral("standin_shortage_debt_cash")));
}

// A rental paid in cash set to the card through its row's «Способ оплаты →
// Карта»: its cash row goes back and the card takes the money, in the open
// shift; the rental's price stays.
TEST_F(StandinRentalCashShopRoadsDayTest, EveryFigureOfTheDayAgreesAfterARentalsMethodSetToTheCardThroughItsRow) {
    const std::string shiftId = superAdministratorsDayOpened();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(shiftId.empty());
    ASSERT_NO_FATAL_FAILURE(toRentals());
    const std::string rental = issueRental(QStringLiteral("2001781"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(rental.empty());
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the rental issued in cash", shiftId));
    const Json before = standinPayload("rentals", rental);
    ASSERT_NO_FATAL_FAILURE(setTheRentalsMethodThroughItsRow(rental, "payment_card", "card"));
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the rental's method set to the card", shiftId));
    const Json after = standinPayload("rentals", rental);
    EXPECT_EQ(after.value("payment_method", ""), "card");
    EXPECT_EQ(after.value("paid_amount", Json()), before.value("paid_amount", Json()));
    EXPECT_EQ(after.value("total_amount", Json()), before.value("total_amount", Json()));
    showRentalSumFigure(rental, "оплата картой");
    ASSERT_NO_FATAL_FAILURE(
        checkEveryFigureOfTheDayOverTheClose(shiftId, QStringLiteral("standin_rental_method_corrected_cash")));
}

// A debt of 750 ₽ charged on a client's card (no money moves), then a
// rental of hers closed as proposed: the close takes the old debt too, in
// the close's method, as a payment of the debt.
TEST_F(StandinRentalCashShopRoadsDayTest, EveryFigureOfTheDayAgreesAfterADebtChargedAndPaidAtTheClose) {
    const std::string shiftId = superAdministratorsDayOpened();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(shiftId.empty());
    const std::string client = clientWithPhone("2001781");
    ASSERT_FALSE(client.empty());
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::clients));
    ASSERT_NO_FATAL_FAILURE(chargeADebt(client, QStringLiteral("750")));
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the debt charged", shiftId));
    const std::vector<Json> debts = standinRows("client_debts", "client_id", client);
    ASSERT_EQ(debts.size(), 1u);
    EXPECT_EQ(kopecksOf(debts.front().at("payload"), "outstanding_amount"), 75000);

    ASSERT_NO_FATAL_FAILURE(toRentals());
    const std::string rental = issueRental(QStringLiteral("2001781"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(rental.empty());
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("her rental issued", shiftId));
    clock.setNow(clock.now() + std::chrono::hours(1));
    const int paid = queuedOperations("client_debt_payment");
    ASSERT_NO_FATAL_FAILURE(closeRentalAsProposed(rental));
    ASSERT_TRUE(runWhileServed([&] { return queuedOperations("client_debt_payment") == paid + 1; })) << shownWindows();
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("her rental closed with the debt", shiftId));
    const std::vector<Json> settled = standinRows("client_debts", "client_id", client);
    ASSERT_EQ(settled.size(), 1u);
    EXPECT_EQ(textOf(settled.front().at("payload"), "status"), "paid");
    long long debtCash = 0;
    std::string rowsText;
    for (const Json& row : standinCashRowsOf(shiftId)) {
        rowsText += textOf(row, "entity_type") + "|" + textOf(row, "category") + "|" + textOf(row, "type") + "|" +
                    textOf(row, "payment_method") + "|" + std::to_string(kopecksOf(row, "amount")) + "\n";
        if (textOf(row, "category") == "Погашение долга клиента") debtCash += kopecksOf(row, "amount");
    }
    EXPECT_EQ(debtCash, 75000) << "the debt's payment is a cash row of the shift:\n" << rowsText;
    ASSERT_NO_FATAL_FAILURE(toRentals());
    showRentalSumFigure(rental, "с долгом клиента");
    ASSERT_NO_FATAL_FAILURE(checkEveryFigureOfTheDayOverTheClose(shiftId, QStringLiteral("standin_client_debt_cash")));
}

// A sale of parts from «Продажи» corrected to one piece less, then
// cancelled in the shop's history.
TEST_F(StandinRentalCashShopRoadsDayTest, EveryFigureOfTheDayAgreesAfterASaleCorrectedAndCancelled) {
    const std::string shiftId = superAdministratorsDayOpened();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(shiftId.empty());
    // A sale of two tubes from «Продажи»: one given back, then the sale
    // cancelled.
    ASSERT_NO_FATAL_FAILURE(sellParts(kSeedTube, 2));
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the tubes sold", shiftId));
    const QString tube = QString::fromStdString(standinPart(kSeedTube).value("name", ""));
    ASSERT_NO_FATAL_FAILURE(sellOneLessOf(tube, kSeedTube));
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesOnceDelivered("the tubes' sale corrected", shiftId));
    ASSERT_NO_FATAL_FAILURE(cancelTheSaleOf(tube));
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesOnceDelivered("the tubes' sale cancelled", shiftId));
    saveShots(QStringLiteral("standin_rental_cash_shop_roads_history"));
    ASSERT_NO_FATAL_FAILURE(
        checkEveryFigureOfTheDayOverTheClose(shiftId, QStringLiteral("standin_shop_sale_corrected_cash")));
}

}  // namespace
}  // namespace nurv::testing
