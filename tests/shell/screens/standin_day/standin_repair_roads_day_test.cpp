// The administrator's day at the first point through the window against the
// stand-in, on the roads that change a repair's money after it was taken in:
// a prepaid repair cancelled with its prepayment given back in cash, a
// repair issued in cash whose payment is then corrected to card, a repair
// issued and opened again under warranty, a repair issued and deleted, and a
// super-administrator's financial correction of an issued repair's split
// between cash and card. After each step the shift's cash rows are the same
// on both sides; then every figure of the day (the repairs list's sums, the
// cash section and its shift card, the report while the shift is open, the
// closed shift, the evening report with its payments by method, the drawer,
// the home desk, analytics with its drill-down, its P&L, the workbook and the
// PDF) is compared with the same figure summed from the stand-in's live rows.

#include "analytics/screens/drilldown/analytics_drilldown_dialog.h"
#include "analytics/screens/section/analytics_screen.h"
#include "analytics/screens/section/analytics_section.h"
#include "repairs/screens/list/repairs_list_rows.h"

#include "standin_admin_steps.h"

#include <QPlainTextEdit>
#include <QRegularExpression>

namespace nurv::testing {
namespace {

const QString kCancelledBike = QStringLiteral("Forward Alpha 1");
const QString kMethodBike = QStringLiteral("Forward Beta 2");
const QString kWarrantyBike = QStringLiteral("Forward Gamma 3");
const QString kDeletedBike = QStringLiteral("Forward Delta 4");
const QString kSplitBike = QStringLiteral("Forward Epsilon 5");
// The seed's repair paid 800 ₽ by card in the day before's closed shift.
const QString kPaidBeforeBike = QStringLiteral("Giant Talon");
// Морозова's phone: the repairs are hers.
const QString kClientPhone = QStringLiteral("2001644");

class StandinRepairRoadsDayTest : public StandinAdminStepsTest {
protected:
    // «Отменить ремонт» of the row showing `bike`: the money paid given back
    // by `refundCode` ("cash", "card"), with a reason; waits until the desk
    // holds the repair cancelled.
    void cancelRepair(const std::string& repairId, const QString& bike, const QString& refundCode) {
        ASSERT_NO_FATAL_FAILURE(chooseRepairRowAction(QStringLiteral("cancel_repair"), bike));
        QWidget* dialog = waitShown(QStringLiteral("repair-cancel-dialog"));
        ASSERT_NE(dialog, nullptr) << shownWindows();
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("repair-cancel-refund-") + refundCode));
        typeInto(dialog->findChild<QPlainTextEdit*>(QStringLiteral("repair-cancel-reason")),
                 QStringLiteral("Клиент забрал без ремонта"));
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("repair-cancel-confirm")));
        ASSERT_TRUE(runWhileServed([&] { return repairStatusOnTheDesk(repairId) == "cancelled"; }, 300))
            << repairStatusOnTheDesk(repairId) << shownWindows();
        ASSERT_TRUE(runWhileServed([this] { return !view->state().busy; }));
    }
    // «Оплата: <method>» of the issued repair's row, with its reason; queued.
    void correctRepairMethod(const QString& bike, const char* actionId) {
        const int queued = queuedOperations("repair_payment_method_correction");
        ASSERT_NO_FATAL_FAILURE(chooseRepairRowAction(QString::fromLatin1(actionId), bike));
        ASSERT_TRUE(runWhileServed([&] {
            answerReason(QStringLiteral("Оплатили картой, а не наличными"));
            return queuedOperations("repair_payment_method_correction") == queued + 1;
        })) << shownWindows();
        ASSERT_TRUE(runWhileServed([this] { return !view->state().busy; }));
    }
    // «Гарантийное обращение» of the issued repair's row: its reason typed,
    // the master left as offered; queued.
    void openWarranty(const QString& bike) {
        const int queued = queuedOperations("repair_warranty_open");
        ASSERT_NO_FATAL_FAILURE(chooseRepairRowAction(QStringLiteral("open_warranty"), bike));
        QWidget* dialog = waitShown(QStringLiteral("warranty-return-dialog"));
        ASSERT_NE(dialog, nullptr) << shownWindows();
        typeInto(dialog->findChild<QPlainTextEdit*>(QStringLiteral("warranty-return-reason")),
                 QStringLiteral("Снова скрипит каретка"));
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("warranty-return-open")));
        ASSERT_TRUE(runWhileServed([&] { return queuedOperations("repair_warranty_open") == queued + 1; }))
            << shownWindows();
        ASSERT_TRUE(runWhileServed([this] { return !view->state().busy; }));
    }
    // «Удалить ремонт» of the row: the server's preview, a reason and the
    // word typed, confirmed; waits until the stand-in holds it deleted.
    void deleteRepair(const std::string& repairId, const QString& bike) {
        ASSERT_NO_FATAL_FAILURE(chooseRepairRowAction(QStringLiteral("delete"), bike));
        QWidget* dialog = waitShown(QStringLiteral("operational-deletion-dialog"), 300);
        ASSERT_NE(dialog, nullptr) << shownWindows();
        typeInto(dialog->findChild<QPlainTextEdit*>(QStringLiteral("operational-deletion-reason")),
                 QStringLiteral("Принят по ошибке"));
        typeInto(dialog->findChild<QLineEdit*>(QStringLiteral("operational-deletion-word")), QStringLiteral("УДАЛИТЬ"));
        click(dialog->findChild<QWidget*>(QStringLiteral("operational-deletion-confirm")));
        ASSERT_TRUE(runWhileServed(
            [&] {
                const std::vector<Json> held = standinRows("repairs", "id", repairId);
                return shownWidget<QWidget>(QStringLiteral("operational-deletion-dialog")) == nullptr &&
                       !held.empty() && held.front().value("operation", "") == "delete" && !view->state().busy;
            },
            300))
            << shownWindows();
    }
    // The repair's editor opened by a super-administrator: its paid split
    // corrected to `cash` and `card` and saved with a reason; the desk holds
    // `corrected` for its rows.
    void correctRepairSplit(const std::string& repairId, const QString& bike, const QString& cashText,
                            const QString& cardText, const std::vector<std::string>& corrected) {
        ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::repair));
        ASSERT_NO_FATAL_FAILURE(chooseRepairRowAction(QStringLiteral("open"), bike));
        ASSERT_TRUE(runWhileServed([] { return repairEditor() != nullptr; }, 100)) << view->state().statusMessage();
        auto* change = repairEditor()->findChild<QPushButton*>(QStringLiteral("repair-editor-change-composition"));
        ASSERT_NE(change, nullptr);
        ASSERT_TRUE(runWhileServed([&] { return change->isVisible() && change->isEnabled(); }, 100));
        auto* split = repairEditor()->findChild<QLineEdit*>(QStringLiteral("repair-editor-composition-field"));
        ASSERT_NE(split, nullptr);
        const QString before = split->text();
        click(change);
        QWidget* composition = waitShown(QStringLiteral("payment-composition-dialog"));
        ASSERT_NE(composition, nullptr) << view->state().statusMessage();
        for (const auto& [method, amount] : {std::pair{"cash", cashText}, std::pair{"card", cardText}}) {
            auto* field = composition->findChild<QLineEdit*>(QStringLiteral("payment-composition-") + method);
            ASSERT_NE(field, nullptr) << method;
            field->setFocus();
            field->selectAll();
            QTest::keyClicks(field, amount);
        }
        click(composition->findChild<QPushButton*>(QStringLiteral("payment-composition-apply")));
        ASSERT_TRUE(runWhileServed([&] { return split->text() != before; }, 100)) << split->text().toStdString();
        auto* save = repairEditor()->findChild<QPushButton*>(QStringLiteral("repair-editor-save"));
        ASSERT_TRUE(runWhileServed([&] { return save->isEnabled(); }, 100));
        click(save);
        ASSERT_TRUE(runWhileServed(
            [&] {
                answerReason(QStringLiteral("Часть оплаты прошла картой"));
                return repairEditor() == nullptr;
            },
            200))
            << shownWindows();
        ASSERT_TRUE(runWhileServed([&] { return deskCashOf(repairId) == corrected; }))
            << ::testing::PrintToString(deskCashOf(repairId)) << shownWindows();
    }
    std::string repairStatusOnTheDesk(const std::string& repairId) {
        return one(
            "SELECT json_extract(payload_json,'$.status') FROM next_entity_cache WHERE entity_type='repairs' AND "
            "entity_id='" +
            repairId + "'");
    }
    // A repair of Морозова taken in (950 ₽) and delivered; its id.
    std::string takeInDelivered(const QString& bike) {
        // The section is idle first: its «Новый ремонт» waits for a running
        // sync or action.
        EXPECT_TRUE(runWhileServed([this] { return !view->state().syncRunning && !view->state().busy; }));
        for (int turn = 0; turn < 3; ++turn) spinPending();
        const std::string id = takeInRepair(kClientPhone, bike);
        if (HasFatalFailure() || id.empty()) return {};
        syncEverything();
        return id;
    }
    // The same, issued in cash in full.
    std::string issuedInCash(const QString& bike, const std::string& shiftId) {
        const std::string id = takeInDelivered(bike);
        if (HasFatalFailure() || id.empty()) return {};
        issueRepairInCash(id, bike, QStringLiteral("950"));
        if (HasFatalFailure()) return {};
        checkTheShiftAgreesAfter("the repair issued: " + bike.toStdString(), shiftId);
        return id;
    }
    // The repairs list's «Сумма» and «Оплата» of the repair's row against
    // the stand-in's repair: its price and its payment method's word; named
    // `shownName` among the figures.
    // Returns the row's «Оплата» as shown.
    std::string showRepairRowFigures(const std::string& repairId, const QString& shownName) {
        const std::vector<WindowsTableColumn> columns = repairTableColumns();
        const auto columnOf = [&](const QString& title) {
            return static_cast<std::size_t>(
                std::find_if(columns.begin(), columns.end(),
                             [&](const WindowsTableColumn& c) { return c.title == title; }) -
                columns.begin());
        };
        std::string sumShown = "(нет строки)";
        std::string paymentShown = "(нет строки)";
        const auto listed = [&] {
            RepairsListScreen* list = repairsScreen();
            if (list == nullptr || view->state().busy) return false;
            const std::vector<RepairRecord> repairs = list->shownRepairs();
            for (std::size_t i = 0; i < repairs.size(); ++i) {
                if (repairs[i].local_repair_id.value_or("") != repairId) continue;
                const DataListRow* row = list->list()->listModel()->rowAt(static_cast<int>(i));
                if (row == nullptr || row->cells.size() <= columnOf(QStringLiteral("Статус"))) return false;
                sumShown = row->cells[columnOf(QStringLiteral("Сумма"))].content.text.toStdString();
                paymentShown = row->cells[columnOf(QStringLiteral("Оплата"))].content.text.toStdString();
                return true;
            }
            return false;
        };
        EXPECT_TRUE(runWhileServed(listed, 200)) << shownName.toStdString() << " is not listed";
        const Json repair = standinPayload("repairs", repairId);
        const std::string name = shownName.toStdString();
        const long long total = kopecksOf(repair, "total_amount");
        expectedNow = {{"Сумма · " + name, total > 0 ? kopecksText(total) : std::string("-")},
                       {"Оплата · " + name, paymentWordOf(repair)}};
        showDayFigure("Ремонты, строка списка", "Сумма · " + name, sumShown);
        showDayFigure("Ремонты, строка списка", "Оплата · " + name, paymentShown);
        return paymentShown;
    }
    // Analytics' income by method against the day's incomes of the
    // stand-in by their rows' methods (deposits left out).
    void showAnalyticsPaymentMethods(const ReportSnapshot& shown) {
        expectedNow = standinIncomeByMethodOfTheDay();
        showDayFigure("Аналитика, по способам оплаты", "Наличные", moneyText(shown.cash_income_total));
        showDayFigure("Аналитика, по способам оплаты", "Карта", moneyText(shown.card_income_total));
        showDayFigure("Аналитика, по способам оплаты", "Перевод", moneyText(shown.transfer_income_total));
    }
    // The kopecks of a shown money text ("1 234,50 ₽").
    static long long shownKopecks(QString text) {
        text.replace(QChar(0x2212), QLatin1Char('-')).replace(QLatin1Char(','), QLatin1Char('.'));
        text.remove(QRegularExpression(QStringLiteral("[^0-9.-]")));
        return std::llround(text.toDouble() * 100);
    }
    // The drill-down of a figure of the point's analytics (as «Сравнение
    // точек» opens it for the point's cell: revenue, expenses or repairs),
    // built by the dialog's own content builder over the lists and the
    // period the analytics screen holds: its headers, its rows' amounts and
    // its metric lines.
    struct ShownDrilldown {
        QStringList headers;
        std::vector<long long> rowKopecks;
        std::map<QString, QString> metrics;
    };
    ShownDrilldown shownDrilldown(AnalyticsDrilldownKind kind) {
        ShownDrilldown shown;
        const AnalyticsScreenInputs in = analyticsScreenInputs(view->runtime(), nullptr, nullptr);
        EXPECT_TRUE(in.current.has_value() && in.selectedPoint.has_value());
        if (!in.current || !in.selectedPoint) return shown;
        const DrilldownLists lists =
            filterDrilldownLists(in.rentals, in.repairs, in.periodExpenses, in.selectedPoint, {in.from, in.to});
        std::unique_ptr<QWidget> body(buildAnalyticsDrilldownContent(kind, *in.current, lists, in.paymentMethods));
        for (QLabel* header : body->findChildren<QLabel*>(QStringLiteral("analytics_drilldown_header")))
            shown.headers << header->text();
        for (QWidget* entry : body->findChildren<QWidget*>(QStringLiteral("analytics_drilldown_row"))) {
            const QList<QLabel*> labels = entry->findChildren<QLabel*>();
            if (!labels.isEmpty()) shown.rowKopecks.push_back(shownKopecks(labels.back()->text()));
        }
        // A metric line is its caption's label, then its value's.
        const QList<QLabel*> labels = body->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
        for (qsizetype i = 1; i < labels.size(); ++i)
            if (labels[i]->objectName() == QStringLiteral("analytics_drilldown_metric"))
                shown.metrics[labels[i - 1]->text()] = labels[i]->text();
        return shown;
    }
    // The stand-in's repairs of the first point the report counts on the
    // day: not deleted, not cancelled, dated by their issue, else their last
    // change, else their taking in.
    std::vector<Json> standinRepairsOfTheDay() const {
        std::vector<Json> found;
        const std::string day = formatDateYmd(clock.now().toLocal());
        for (const Json& row : standinRows("repairs", "point_id", seedId(SeedKind::point, 1))) {
            const Json& repair = row.at("payload");
            if (row.value("operation", "upsert") == "delete" || repair.value("status", "") == "cancelled") continue;
            std::string when = textOf(repair, "closed_at");
            if (when.empty()) when = textOf(repair, "updated_at");
            if (when.empty()) when = textOf(repair, "created_at");
            const std::optional<Instant> at = Instant::parseIso8601(when);
            if (at && formatDateYmd(at->toLocal()) == day) found.push_back(repair);
        }
        return found;
    }
    // The drill-downs of the point's expenses, repairs and revenue against
    // the figure they explain and the stand-in's rows.
    void showDrilldownFigures() {
        const StandinDayMoney day = sum(standinCashRowsOfTheDay());
        const ShownDrilldown expenses = shownDrilldown(AnalyticsDrilldownKind::expenses);
        long long listed = 0;
        for (long long kopecks : expenses.rowKopecks) listed += kopecks;
        expectedNow = {{"Расходы · строки", kopecksText(day.expenses)},
                       {"Расходы · заголовок", "Операции: " + std::to_string(expenses.rowKopecks.size()) +
                                                   " · итог отчёта " + kopecksText(day.expenses)}};
        showDayFigure("Аналитика, состав", "Расходы · строки", kopecksText(listed));
        showDayFigure("Аналитика, состав", "Расходы · заголовок", expenses.headers.value(0).toStdString());

        const std::vector<Json> repairs = standinRepairsOfTheDay();
        long long paid = 0;
        for (const Json& repair : repairs)
            if (repair.value("payment_status", "") == "paid") paid += kopecksOf(repair, "total_amount");
        const ShownDrilldown counted = shownDrilldown(AnalyticsDrilldownKind::repairs);
        const std::string count = std::to_string(repairs.size());
        expectedNow = {
            {"Ремонты · заголовок", "Операции в отчёте: " + count + " · доступно в локальном списке: " + count}};
        showDayFigure("Аналитика, состав", "Ремонты · заголовок", counted.headers.value(0).toStdString());
        // The repairs' money as the composition card counts it: the paid
        // repairs' prices and what was taken on repairs not yet paid (on a
        // cancelled one it is other income).
        long long heldOnCancelled = 0;
        for (const Json& row : standinCashRowsOfTheDay())
            if (isIncomeRow(row) && isRepairMoney(row) &&
                standinPayload("repairs", textOf(row, "entity_id")).value("status", "") == "cancelled")
                heldOnCancelled += kopecksOf(row, "amount");
        ShownDrilldown revenue = shownDrilldown(AnalyticsDrilldownKind::revenue);
        expectedNow = {{"Оплаченные ремонты", kopecksText(paid + day.heldRepairIncome - heldOnCancelled)},
                       {"Выручка · операции ремонта", "Операции ремонта · " + count}};
        showDayFigure("Аналитика, состав выручки", "Оплаченные ремонты",
                      revenue.metrics[QStringLiteral("Оплаченные ремонты")].toStdString());
        showDayFigure("Аналитика, состав выручки", "Выручка · операции ремонта",
                      revenue.headers.value(1).toStdString());
    }
    // The day through its close, then analytics with its payments by
    // method, the workbook and the drill-downs: every figure shown against
    // the stand-in's rows.
    void checkEveryFigureOfTheRepairDay(const std::string& shiftId, const QString& shots) {
        ASSERT_NO_FATAL_FAILURE(checkTheDayThroughItsClose(shiftId, shots));
        const ReportSnapshot* dayAnalytics = openTheAnalyticsOfTheDay();
        ASSERT_NE(dayAnalytics, nullptr);
        showAnalyticsFigures(*dayAnalytics);
        showAnalyticsPaymentMethods(*dayAnalytics);
        showWorkbookFigures(*dayAnalytics);
        showDrilldownFigures();
        checkEveryShownFigureOfTheDay();
    }
    // The word the list gives a repair's payment by the stand-in's row: its
    // method when paid by one, «Несколько способов» by more, «Не оплачено»
    // unpaid.
    static std::string paymentWordOf(const Json& repair) {
        if (repair.value("payment_status", "") != "paid") return "Не оплачено";
        const std::string method = textOf(repair, "payment_method");
        if (method == "cash") return "Наличные";
        if (method == "card") return "Карта";
        if (method == "transfer") return "Перевод";
        if (method.empty()) return {};
        return "Несколько способов";
    }
};

TEST_F(StandinRepairRoadsDayTest, EveryFigureOfTheDayAgreesAfterACancelAMethodCorrectionAWarrantyAndADeletion) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("admin"), QStringLiteral("velo-admin"), std::nullopt));
    ASSERT_NO_FATAL_FAILURE(openTheDaysShift());
    const std::string shiftId = openShiftId();
    ASSERT_FALSE(shiftId.empty());

    // A repair prepaid 500 ₽ in cash and cancelled: the prepayment goes back
    // in cash.
    const std::string cancelled = takeInDelivered(kCancelledBike);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(cancelled.empty());
    ASSERT_NO_FATAL_FAILURE(prepayRepair(cancelled, kCancelledBike, QStringLiteral("500"), {"income|cash|50000"}));
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the repair prepaid", shiftId));
    ASSERT_NO_FATAL_FAILURE(cancelRepair(cancelled, kCancelledBike, QStringLiteral("cash")));
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the repair cancelled", shiftId));
    EXPECT_EQ(standinPayload("repairs", cancelled).value("status", ""), "cancelled");
    EXPECT_EQ(standinCashOf(cancelled), (std::vector<std::string>{"expense|cash|50000", "income|cash|50000"}));

    // A repair issued in cash whose payment is corrected to card.
    const std::string corrected = issuedInCash(kMethodBike, shiftId);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(corrected.empty());
    ASSERT_NO_FATAL_FAILURE(correctRepairMethod(kMethodBike, "payment_paid_card"));
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the repair's method corrected", shiftId));
    EXPECT_EQ(standinPayload("repairs", corrected).value("payment_method", ""), "card");

    // A repair issued in cash and deleted: its rows leave both sides.
    const std::string deleted = issuedInCash(kDeletedBike, shiftId);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(deleted.empty());
    const long long tillBefore = standinDrawerKopecks();
    ASSERT_NO_FATAL_FAILURE(deleteRepair(deleted, kDeletedBike));
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the repair deleted", shiftId));
    EXPECT_TRUE(standinCashOf(deleted).empty()) << ::testing::PrintToString(standinCashOf(deleted));
    EXPECT_EQ(standinDrawerKopecks(), tillBefore - 95000);

    // A repair issued in cash and opened again under warranty: a new repair
    // of no money.
    const std::string warranted = issuedInCash(kWarrantyBike, shiftId);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(warranted.empty());
    const std::size_t repairsBefore = standinRows("repairs", "bike_description", kWarrantyBike.toStdString()).size();
    ASSERT_NO_FATAL_FAILURE(openWarranty(kWarrantyBike));
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the warranty opened", shiftId));
    EXPECT_EQ(standinRows("repairs", "bike_description", kWarrantyBike.toStdString()).size(), repairsBefore + 1);
    const std::vector<Json> claims = standinRows("repairs", "warranty_source_repair_id", warranted);
    ASSERT_EQ(claims.size(), 1u);
    const std::string claim = claims.front().at("payload").value("id", "");
    EXPECT_EQ(claims.front().at("payload").value("status", ""), "in_progress");
    EXPECT_EQ(claims.front().at("payload").value("payment_status", ""), "unpaid");

    // A repair issued in cash whose split a super-administrator corrects at
    // another desk: 450 ₽ in cash and 500 ₽ by card.
    const std::string split = issuedInCash(kSplitBike, shiftId);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(split.empty());
    ASSERT_NO_FATAL_FAILURE(restartOnFreshDataFolder());
    ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("super"), QStringLiteral("velo-super"), std::nullopt));
    // The fresh desk holds the shift's rows before it corrects: what it then
    // writes is compared with the stand-in's whole shift.
    ASSERT_TRUE(runWhileServed([&] { return deskCashLinesOf(shiftId) == standinCashLinesOf(shiftId); }))
        << ::testing::PrintToString(deskCashLinesOf(shiftId));
    ASSERT_NO_FATAL_FAILURE(correctRepairSplit(split, kSplitBike, QStringLiteral("450"), QStringLiteral("500"),
                                               {"income|card|50000", "income|cash|45000"}));
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the repair's split corrected", shiftId));
    EXPECT_EQ(standinCashOf(split), (std::vector<std::string>{"income|card|50000", "income|cash|45000"}));

    // The administrator back at the desk: the list's rows, the day's figures.
    ASSERT_NO_FATAL_FAILURE(restartOnFreshDataFolder());
    ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("admin"), QStringLiteral("velo-admin"), std::nullopt));
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::repair));
    ASSERT_TRUE(runWhileServed([this] { return repairsScreen() != nullptr && !view->state().busy; }));
    showRepairRowFigures(cancelled, kCancelledBike);
    showRepairRowFigures(corrected, kMethodBike);
    showRepairRowFigures(warranted, kWarrantyBike);
    // A claim has nothing paid: the server's row says so, as the desk's did.
    EXPECT_EQ(showRepairRowFigures(claim, kWarrantyBike + QStringLiteral(" (гарантия)")), "Не оплачено");
    showRepairRowFigures(split, kSplitBike);
    saveShots(QStringLiteral("standin_repair_roads_day_list"));
    ASSERT_NO_FATAL_FAILURE(checkEveryFigureOfTheRepairDay(shiftId, QStringLiteral("standin_repair_roads_day_cash")));
}

// The payment of a repair issued in the day before's closed shift set from
// the card to cash: the closed shift's row stays, the open shift takes
// 800 ₽ in cash and gives 800 ₽ back to the card. The day's figures hold
// both rows as the till does: the repair's price is the day before's.
TEST_F(StandinRepairRoadsDayTest, EveryFigureOfTheDayAgreesAfterTheMethodOfARepairPaidInAClosedShiftIsCorrected) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("admin"), QStringLiteral("velo-admin"), std::nullopt));
    ASSERT_NO_FATAL_FAILURE(openTheDaysShift());
    const std::string shiftId = openShiftId();
    ASSERT_FALSE(shiftId.empty());
    const std::string paidBefore = seedId(SeedKind::repair, 5);
    ASSERT_EQ(standinCashOf(paidBefore), (std::vector<std::string>{"income|card|80000"}));

    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::repair));
    ASSERT_TRUE(runWhileServed([this] { return repairsScreen() != nullptr && !view->state().busy; }));
    // The list opens on the repairs at work: the issued ones are a filter.
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("repairs_quick_issued")));
    ASSERT_NO_FATAL_FAILURE(correctRepairMethod(kPaidBeforeBike, "payment_paid_cash"));
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the closed shift's repair set to cash", shiftId));
    EXPECT_EQ(standinPayload("repairs", paidBefore).value("payment_method", ""), "cash");
    EXPECT_EQ(standinCashOf(paidBefore),
              (std::vector<std::string>{"expense|card|80000", "income|card|80000", "income|cash|80000"}));

    showRepairRowFigures(paidBefore, kPaidBeforeBike);
    ASSERT_NO_FATAL_FAILURE(
        checkEveryFigureOfTheRepairDay(shiftId, QStringLiteral("standin_repair_roads_day_closed_shift_method")));
}

}  // namespace
}  // namespace nurv::testing
