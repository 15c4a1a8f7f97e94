// The cashier's day at the first point through the window against the
// stand-in: the shift opened, a rental issued in cash, a bike of a running
// rental returned and another rental closed below its plan with cash refunds,
// two inner tubes sold from «Продажи», a repair taken in with a part, prepaid
// "350,50" and issued, a booking for a client added from its form issued as a
// rental, an expense of "350,50" and an encashment (incomes are the
// administrator's), and the shift closed, which shows the evening report.
// Every money row is the same on both sides, and the cash section, its shift
// card, the closed shift and the report (its repair figures among them) show
// the figures summed here from the stand-in's rows of the day.

#include "core/text/typed_decimal.h"
#include "rentals/changes/annulment/rental_annulment.h"

#include "standin_full_day_fixture.h"

namespace nurv::testing {
namespace {

class StandinCashierDayTest : public StandinFullDayTest {
protected:
    // The rentals of the day: a bike of the running pair returned, a running
    // single one closed 100 ₽ under what was paid, one issued in cash.
    void theRentals() {
        ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::rental));
        ASSERT_TRUE(runWhileServed([this] { return rentalsScreen() != nullptr && !view->state().busy; }));
        const std::string pair = runningRentalOf(2);
        const std::string single = runningRentalOf(1);
        ASSERT_FALSE(pair.empty());
        ASSERT_FALSE(single.empty());
        ASSERT_FALSE(returnFirstBikeInCash(pair).empty());
        ASSERT_FALSE(HasFailure());
        ASSERT_NO_FATAL_FAILURE(syncEverything());
        ASSERT_NO_FATAL_FAILURE(closeBelowPaidWithCashRefund(single, 100.0));
        ASSERT_NO_FATAL_FAILURE(syncEverything());
        const std::string rental = issueRental(QStringLiteral("2001644"));
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_FALSE(rental.empty());
        ASSERT_NO_FATAL_FAILURE(syncEverything());
    }
    // Two inner tubes from «Продажи».
    void theShopSale() {
        installShopSale();
        ASSERT_NO_FATAL_FAILURE(sellParts(kSeedTube, 2));
        ASSERT_TRUE(
            runWhileServed([this] { return standinPayload("parts", kSeedTube).value("qty", Json()) == 8; }, 600))
            << standinPayload("parts", kSeedTube).dump() << " | " << view->state().statusMessage();
    }
    // A repair of 950 ₽ prepaid "350,50" in cash and issued with the rest.
    void theRepair() {
        const std::string repair = takeInRepair(QStringLiteral("2001644"), kRepairBike);
        ASSERT_FALSE(HasFailure());
        ASSERT_FALSE(repair.empty());
        ASSERT_NO_FATAL_FAILURE(syncEverything());
        ASSERT_NO_FATAL_FAILURE(prepayRepair(repair, kRepairBike, QStringLiteral("350,50"), {"income|cash|35050"}));
        ASSERT_NO_FATAL_FAILURE(syncEverything());
        // The rest split between cash and card: the repair is paid "mixed".
        ASSERT_NO_FATAL_FAILURE(issueRepairInCash(repair, kRepairBike, {},
                                                  {{QStringLiteral("Наличные"), QStringLiteral("300")},
                                                   {QStringLiteral("Карта"), QStringLiteral("299,50")}}));
        ASSERT_NO_FATAL_FAILURE(syncEverything());
        EXPECT_EQ(standinPayload("repairs", repair).value("status", ""), "issued");
        EXPECT_EQ(standinCashOf(repair), deskCashOf(repair));
        long long kopecks = 0;
        for (const std::string& line : standinCashOf(repair)) kopecks += std::stoll(line.substr(line.rfind('|') + 1));
        EXPECT_EQ(kopecks, 95000) << ::testing::PrintToString(standinCashOf(repair));
    }
    // A booking of two bikes for a client added from its form, issued.
    void theBooking() {
        const std::size_t clients = standinState().at("entities").at("clients").size();
        ASSERT_NO_FATAL_FAILURE(bookTwoBikesForANewClient());
        ASSERT_NO_FATAL_FAILURE(syncEverything());
        EXPECT_EQ(standinState().at("entities").at("clients").size(), clients + 1);
        ASSERT_NO_FATAL_FAILURE(issueBookingOf("Белова"));
        ASSERT_NO_FATAL_FAILURE(syncEverything());
        const std::vector<Json> client = standinRows("clients", "full_name", "Белова Анна");
        ASSERT_EQ(client.size(), 1u);
        const std::vector<Json> rentals = standinRows("rentals", "client_id", client.front().at("payload").at("id"));
        ASSERT_EQ(rentals.size(), 1u);
        bookingRental = rentals.front().at("payload").value("id", "");
        // Paid in full at its issue: the list's row shows its sum and no
        // surcharge due.
        const Json paid = rentals.front().at("payload");
        EXPECT_EQ(paid.value("payment_status", ""), "paid") << paid.dump();
        ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::rental));
        QString row;
        EXPECT_TRUE(runWhileServed([&] { return !(row = shownRentalRow(bookingRental)).isEmpty(); }, 200));
        EXPECT_TRUE(row.contains(rublesOf(kopecksOf(paid, "total_amount")))) << row.toStdString();
        EXPECT_FALSE(row.contains(QStringLiteral("доплата"))) << row.toStdString();
    }
    std::string bookingRental;
    // «Аннулировать прокат» of the rental's row at the super-administrator's
    // desk: the preview shows what the rental took and the reversals of its
    // payments; the default reason, the confirmation and the word; waits
    // until the stand-in holds it annulled and the desk has pulled it.
    void annulTheRental(const std::string& rentalId) {
        const Json rental = standinPayload("rentals", rentalId);
        std::size_t payments = 0;
        for (const Json& row : standinRows("cash_operations", "entity_id", rentalId))
            if (isLiveCashRow(row)) ++payments;
        ASSERT_GT(payments, 0u);
        ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::rental));
        ASSERT_TRUE(runWhileServed([this] { return rentalsScreen() != nullptr && !view->state().busy; }));
        ASSERT_NO_FATAL_FAILURE(chooseRentalRowAction(rentalId, "annul"));
        QWidget* dialog = waitShown(QStringLiteral("rental-annulment-dialog"), 300);
        ASSERT_NE(dialog, nullptr) << shownWindows();
        const auto line = [&](const char* name) {
            auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(name));
            return label != nullptr ? label->text() : QStringLiteral("(нет строки)");
        };
        EXPECT_EQ(line("rental-annulment-total"), QStringLiteral("Учтённая стоимость: ") +
                                                      rublesOf(kopecksOf(rental, "total_amount")) +
                                                      QStringLiteral(" → 0 ₽"));
        EXPECT_EQ(line("rental-annulment-paid"), QStringLiteral("Учтённая оплата: ") +
                                                     rublesOf(kopecksOf(rental, "paid_amount")) +
                                                     QStringLiteral(" → 0 ₽"));
        EXPECT_EQ(line("rental-annulment-reversals"), QStringLiteral("Обратных финансовых операций: %1").arg(payments));
        saveShots(QStringLiteral("standin_full_day_annulment"));
        click(dialog->findChild<QCheckBox*>(QStringLiteral("rental-annulment-confirmed")));
        typeInto(dialog->findChild<QLineEdit*>(QStringLiteral("rental-annulment-word")),
                 QString::fromUtf8(kRentalAnnulmentWord));
        click(dialog->findChild<QWidget*>(QStringLiteral("rental-annulment-submit")));
        ASSERT_TRUE(runWhileServed(
            [&] {
                return shownWidget<QWidget>(QStringLiteral("rental-annulment-dialog")) == nullptr &&
                       standinPayload("rentals", rentalId).value("annulment", Json::object()).value("status", "") ==
                           "annulled" &&
                       !view->state().busy;
            },
            300))
            << shownWindows();
        ASSERT_TRUE(runWhileServed(
            [&] {
                return one("SELECT json_extract(payload_json,'$.annulment.status') FROM next_entity_cache WHERE "
                           "entity_type='rentals' AND entity_id='" +
                           rentalId + "'") == "annulled" &&
                       !view->state().busy;
            },
            300))
            << shownWindows();
    }
    // The cash section's own operations: an expense and an encashment; an
    // income is refused to the cashier before any dialog opens.
    void theCashOperations() {
        ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::cash));
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cash_add_income")));
        EXPECT_TRUE(runWhileServed(
            [this] { return view->state().statusMessage() == "Добавлять доходы может только администратор"; }, 50))
            << view->state().statusMessage();
        EXPECT_EQ(shownWidget<QWidget>(QStringLiteral("cash_income_dialog")), nullptr);
        ASSERT_NO_FATAL_FAILURE(addExpense(QStringLiteral("350,50"), QStringLiteral("Lampy")));
        ASSERT_NO_FATAL_FAILURE(encash(QStringLiteral("1000")));
        ASSERT_NO_FATAL_FAILURE(syncEverything());
    }
    // «Состав выручки» as the analytics card shows it: each line's name and
    // amount, in order.
    static std::vector<std::pair<std::string, std::string>> shownRevenueComposition() {
        QWidget* card = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible()) continue;
            for (QWidget* widget : top->findChildren<QWidget*>())
                if (widget->property("card").toString() == QStringLiteral("revenue") && widget->isVisible())
                    card = widget;
        }
        std::vector<std::pair<std::string, std::string>> lines;
        if (card == nullptr) return lines;
        const QList<QLabel*> labels = card->findChildren<QLabel*>();
        for (qsizetype i = 1; i < labels.size(); ++i)
            if (labels[i]->objectName() == QStringLiteral("analytics_value_bar_amount"))
                lines.emplace_back(labels[i - 1]->text().toStdString(), labels[i]->text().toStdString());
        return lines;
    }
    // The composition's lines against the day's rows on the stand-in: a
    // rental's money, what was taken for a repair's work and parts (a paid
    // repair's and a prepayment's), the shop's sales, and what is left
    // (incomes of nothing else, money taken on a cancelled repair); the card
    // leaves out a line of 0 ₽, read here as 0.
    void showTheRevenueComposition() {
        const std::vector<Json> rows = standinCashRowsOfTheDay();
        const StandinDayMoney day = sum(rows);
        long long rentals = 0;
        for (const Json& row : rows)
            if (row.value("type", "") == "income" && !isDeposit(row) && entityTypeOf(row).rfind("rental", 0) == 0)
                rentals += kopecksOf(row, "amount");
        // What a rental gave back is less of its revenue.
        rentals -= day.rentalGivenBack;
        const DayRepairs repairs = standinRepairsOfTheDay();
        const long long other =
            day.manualIncome - day.partSales - day.shopBikeSales + day.heldRepairIncome - repairs.held;
        expectedNow = expectedRevenueFigures();
        const std::vector<std::pair<std::string, long long>> expected = {
            {"Прокат", rentals},
            {"Ремонт: услуги", repairs.work},
            {"Ремонт: запчасти", repairs.parts},
            {"Продажи", day.partSales},
            {"Велосипеды", day.shopBikeSales},
            {"Залоги удержано", 0},
            {"Прочие доходы", other},
            {"сумма строк", day.income - day.rentalGivenBack}};
        for (const auto& [name, kopecks] : expected) expectedNow["Состав выручки · " + name] = kopecksText(kopecks);
        std::map<std::string, long long> shown;
        for (const auto& [name, amount] : shownRevenueComposition()) {
            const std::optional<std::int64_t> kopecks = readTypedKopecks(amount);
            EXPECT_TRUE(kopecks.has_value()) << name << ": " << amount;
            shown[name] = kopecks.value_or(0);
        }
        long long total = 0;
        for (const char* name : {"Прокат", "Ремонт: услуги", "Ремонт: запчасти", "Продажи", "Велосипеды",
                                 "Залоги удержано", "Прочие доходы"})
            total += shown[name];
        shown["сумма строк"] = total;
        for (const auto& [name, kopecks] : expected)
            showDayFigure("Аналитика, «Состав выручки»", "Состав выручки · " + name, kopecksText(shown[name]));
    }
    // The parts lines of a repair on the stand-in, in kopecks.
    long long standinPartsOf(const std::string& repair) const {
        long long parts = 0;
        for (const Json& line : standinRows("repair_parts", "repair_id", repair))
            if (line.value("operation", "upsert") != "delete")
                parts += kopecksOf(line.at("payload"), "price") * line.at("payload").value("qty", 1LL);
        return parts;
    }
    // The day's repairs at the first point on the stand-in: the amounts of
    // those paid and of those not, and what was taken for work and for parts
    // (a paid repair's parts are its part lines, the rest its work; a
    // prepayment on a repair not paid goes by that repair's shares).
    struct DayRepairs {
        long long paid = 0;
        long long unpaid = 0;
        long long work = 0;
        long long parts = 0;
        long long held = 0;  // taken on repairs not paid, for work or parts
    };
    DayRepairs standinRepairsOfTheDay() const {
        DayRepairs day;
        const std::string today = formatDateYmd(clock.now().toLocal());
        for (const Json& row : standinRows("repairs", "point_id", seedId(SeedKind::point, 1))) {
            const Json& repair = row.at("payload");
            const std::optional<Instant> created = Instant::parseIso8601(repair.value("created_at", ""));
            if (row.value("operation", "upsert") == "delete" || repair.value("status", "") == "cancelled" || !created ||
                formatDateYmd(created->toLocal()) != today)
                continue;
            const std::string id = repair.value("id", "");
            const long long amount = kopecksOf(repair, "total_amount");
            if (!isPaidRepairOnTheStandin(id)) {
                day.unpaid += amount;
                continue;
            }
            day.paid += amount;
            day.parts += standinPartsOf(id);
            day.work += amount - standinPartsOf(id);
        }
        for (const Json& row : standinCashRowsOfTheDay()) {
            const std::string id = textOf(row, "entity_id");
            if (row.value("type", "") != "income" || !isRepairMoney(row) || isPaidRepairOnTheStandin(id) ||
                standinPayload("repairs", id).value("status", "") == "cancelled")
                continue;
            const long long amount = kopecksOf(row, "amount");
            day.held += amount;
            const long long whole = kopecksOf(standinPayload("repairs", id), "total_amount");
            const long long parts =
                whole > 0 ? std::llround(static_cast<double>(amount) * standinPartsOf(id) / whole) : 0;
            day.parts += parts;
            day.work += amount - parts;
        }
        return day;
    }
    // The report's repair figures: the reports' strip and «Сервис» block, the
    // evening report's card and its text, against the stand-in's repairs.
    void showTheReportsRepairFigures(const ReportSnapshot& report) {
        const DayRepairs day = standinRepairsOfTheDay();
        expectedNow = {{"Сервис", kopecksText(day.paid + day.unpaid)},
                       {"Всего сервис", kopecksText(day.paid + day.unpaid)},
                       {"Оплачено", kopecksText(day.paid)},
                       {"Не оплачено", kopecksText(day.unpaid)},
                       {"Услуги", kopecksText(day.work)},
                       {"Запчасти", kopecksText(day.parts)},
                       {"Услуги ремонта", kopecksText(day.work)},
                       {"Запчасти ремонта", kopecksText(day.parts)}};
        for (const ReportBlockFigures& block : reportMetricBlocks(report))
            for (const ReportFigure& figure : block.figures)
                showDayFigure("Отчёты, показатели", figure.caption.toStdString(), figure.value.toStdString());
        for (const ReportBlockFigures& block : reportSectionBlocks(report))
            if (block.key == QStringLiteral("service"))
                for (const ReportFigure& figure : block.figures)
                    showDayFigure("Отчёты, Сервис", figure.caption.toStdString(), figure.value.toStdString());
        for (const auto& [caption, value] : eveningReportCardRows(report))
            showDayFigure("Вечерний отчёт, карточка", caption.toStdString(), value.toStdString());
        const std::string text = buildEveningReportText(report, clock);
        for (const char* figure : {"Услуги ремонта", "Запчасти ремонта"}) {
            const std::string head = std::string("- ") + figure + ": ";
            const std::size_t at = text.find(head);
            showDayFigure("Вечерний отчёт, текст", figure,
                          at == std::string::npos
                              ? std::string("(нет строки)")
                              : text.substr(at + head.size(), text.find('\n', at) - at - head.size()));
        }
    }
};

TEST_F(StandinCashierDayTest, TheCashiersDayAgreesInTheStandinTheCashSectionTheShiftCardAndTheReport) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAsCashier(openSeedRentals()));
    ASSERT_NO_FATAL_FAILURE(openTheDaysShift());
    const std::string shiftId = openShiftId();
    ASSERT_FALSE(shiftId.empty());

    ASSERT_NO_FATAL_FAILURE(theRentals());
    ASSERT_NO_FATAL_FAILURE(theShopSale());
    ASSERT_NO_FATAL_FAILURE(theRepair());
    ASSERT_NO_FATAL_FAILURE(theBooking());
    ASSERT_NO_FATAL_FAILURE(theCashOperations());

    // Each kind of money row of the day, the same on both sides.
    ASSERT_NO_FATAL_FAILURE(checkTheShiftsCashRowsAgree(
        shiftId, {"rental|income", "rental_refund|expense", "business_operations|income", "repair_prepayment|income",
                  "repair_issue_payment|income", "Хозяйственные нужды|expense", "Инкассация|expense"}));
    const std::vector<std::string> lines = standinCashLinesOf(shiftId);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Хозяйственные нужды|expense|cash|35050"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Инкассация|expense|cash|100000"), 1);
    // The cash section on «Сегодня» and the shift card.
    ASSERT_NO_FATAL_FAILURE(checkTheCashSectionOfTheDay(sum(standinCashRowsOfTheDay())));
    saveShots(QStringLiteral("standin_full_day_cash_today"));

    ASSERT_NO_FATAL_FAILURE(closeTheDaysShift(shiftId));
    ASSERT_NO_FATAL_FAILURE(syncEverything());
    const long long closing = checkTheClosedShift(shiftId);
    ASSERT_NO_FATAL_FAILURE(checkTheEveningReport(sum(standinCashRowsOfTheDay()), closing));
    const ReportSnapshot report = eveningReport();
    showTheReportsRepairFigures(report);
    showTheReportsPaymentMethods(report);
    ASSERT_NO_FATAL_FAILURE(checkTheDrawer(closing));
    saveShots(QStringLiteral("standin_full_day_cash"));
    ASSERT_NO_FATAL_FAILURE(checkTheAnalyticsOfTheDay(report));
    showTheRevenueComposition();
    const std::int64_t rentalsBefore = view->state().analyticsCurrentSnapshot->rental_count;

    // The super-administrator annuls the booking's rental. Its payment stays
    // in the closed shift as that till counted it, and a counter-entry of
    // each payment is booked outside the closed shift on the stand-in's day
    // of the annulment.
    const std::vector<Json> paidBefore = standinRows("cash_operations", "entity_id", bookingRental);
    ASSERT_FALSE(paidBefore.empty());
    ASSERT_NO_FATAL_FAILURE(annulTheRental(bookingRental));
    std::size_t reversals = 0;
    for (const Json& row : standinRows("cash_operations", "entity_id", bookingRental)) {
        const Json& payload = row.at("payload");
        EXPECT_NE(payload.value("status", ""), "cancelled") << row.dump();
        if (entityTypeOf(payload) != "rental_annulment") {
            EXPECT_EQ(textOf(payload, "shift_id"), shiftId) << row.dump();
            continue;
        }
        ++reversals;
        EXPECT_EQ(payload.value("type", ""), "expense") << row.dump();
        EXPECT_NE(textOf(payload, "shift_id"), shiftId) << row.dump();
    }
    EXPECT_EQ(reversals, paidBefore.size());
    // The list no longer holds it among the running rentals.
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::rental));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("rentals_quick_active")));
    EXPECT_TRUE(runWhileServed([this] {
        return rentalsScreen() != nullptr && !view->state().busy && shownRentalRow(bookingRental).isEmpty();
    })) << shownRentalRow(bookingRental).toStdString();
    // «Закрытые» holds it, named annulled.
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("rentals_quick_closed")));
    QString closedRow;
    EXPECT_TRUE(runWhileServed([&] {
        return rentalsScreen() != nullptr && !view->state().busy &&
               (closedRow = shownRentalRow(bookingRental)).contains(QStringLiteral("Аннулирован"), Qt::CaseInsensitive);
    })) << closedRow.toStdString();
    const std::size_t shownBefore = shownDayFigures.size();
    ASSERT_NO_FATAL_FAILURE(checkTheCashSectionOfTheDay(sum(standinCashRowsOfTheDay()), false));
    const ReportSnapshot* annulled = openTheAnalyticsOfTheDay();
    ASSERT_NE(annulled, nullptr);
    EXPECT_EQ(annulled->rental_count, rentalsBefore - 1);
    // The cash book (the cash section, the P&L and its workbook) keeps the
    // day's rows as they stand; the analytics' income, the rentals'
    // accounted money, counts an annulled rental in no figure.
    showAnalyticsFigures(*annulled);
    // Its reversals are its own money, as its payments: neither is counted.
    long long annulledIncome = 0;
    long long annulledReversals = 0;
    for (const Json& row : standinCashRowsOfTheDay()) {
        if (textOf(row, "entity_id") != bookingRental || isDeposit(row)) continue;
        if (entityTypeOf(row) == "rental_annulment")
            annulledReversals += kopecksOf(row, "amount");
        else if (isIncomeRow(row))
            annulledIncome += kopecksOf(row, "amount");
    }
    EXPECT_GT(annulledIncome, 0);
    const StandinDayMoney day = sum(standinCashRowsOfTheDay());
    for (std::size_t i = shownBefore; i < shownDayFigures.size(); ++i)
        if (shownDayFigures[i].place == "Аналитика" && shownDayFigures[i].figure == "Доходы")
            shownDayFigures[i].expected =
                kopecksText(day.income - (day.rentalGivenBack - annulledReversals) - annulledIncome);
    showWorkbookFigures(*annulled);
    for (std::size_t i = shownBefore; i < shownDayFigures.size(); ++i)
        shownDayFigures[i].place += " (после аннулирования)";
    checkEveryShownFigureOfTheDay();
}

}  // namespace
}  // namespace nurv::testing
