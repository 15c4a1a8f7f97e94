#pragma once
// One whole day at the first point through the window against the stand-in,
// with the reports and the analytics mounted: the day's money summed from the
// stand-in's own cash rows, and the checks that the cash section, its shift
// card, the closed shift and the evening report show those sums to the
// kopeck, and the analytics of the day, its P&L, the workbook's sheets and
// the PDF the report's figures.

#include "analytics/screens/section/analytics_section.h"
#include "analytics/workbook/financial_overview_totals.h"
#include "cash/shifts/screens/cash_screen.h"
#include "core/json/lenient_values.h"
#include "core/text/money_format.h"
#include "rentals/screens/list/rental_list_rows.h"
#include "reports/evening/evening_report_text.h"
#include "reports/export/analytics_pdf.h"
#include "reports/export/financial_workbook.h"
#include "reports/export/xlsx_package.h"
#include "reports/screens/cards/evening_report_card.h"
#include "reports/screens/reports_screen_figures.h"
#include "shell/home/work_desk_panel.h"
#include "shell/state/workspace_point_switch.h"
#include "ui/kit/data_list_model.h"

#include "standin_analytics_wiring.h"
#include "standin_day_steps.h"

#include <iostream>
#include <map>

namespace nurv::testing {

inline long long kopecksOf(const Json& row, const char* key) {
    const Json value = row.value(key, Json());
    return value.is_number() ? std::llround(value.get<double>() * 100) : 0;
}

// The day's money at the point summed from live cash rows, by the rules the
// cash lists and the report read them with.
struct StandinDayMoney {
    long long income = 0;    // incomes, deposits received left out
    long long expenses = 0;  // ordinary expenses: no encashment, no deposit return
    long long encashed = 0;
    long long cashIn = 0;
    long long cashOut = 0;
    long long reportExpenses = 0;      // ordinary expenses that are not a repair's money
    long long reportCashExpenses = 0;  // cash expenses that are not a repair's money
    long long manualIncome = 0;        // incomes of no rental, repair or deposit
    long long partSales = 0;           // the shop's sales of goods
    long long shopBikeSales = 0;       // the shop's sales of bikes
    long long heldRepairIncome = 0;    // money taken on a repair not paid
    long long heldRepairRefunds = 0;   // refunds linked to a repair not paid (cash: heldRepairCashRefunds)
    long long heldRepairCashRefunds = 0;
    long long saleRefunds = 0;  // a shop sale's correction given back: less revenue in the workbook
    // A rental's own money given back (its refunds, a correction's split and
    // transfer): less of its revenue in every revenue figure, an expense of
    // the cash section alone.
    long long rentalGivenBack = 0;
};

// A money figure of the day as one place shows it: the place, the figure's
// name and the text shown.
struct ShownDayFigure {
    std::string place;
    std::string figure;
    std::string shown;
    std::string expected;  // from the stand-in's rows when it was shown
};

class StandinFullDayTest : public StandinDayStepsTest {
protected:
    void SetUp() override {
        withReports = true;
        StandinDayStepsTest::SetUp();
    }
    void TearDown() override {
        StandinDayStepsTest::TearDown();
        analytics.reset();
    }
    void moreDaySections(AppShellViewInputs& in) override { registerAnalyticsSectionScreen(in.sectionScreens); }
    // The analytics load on the section and point switches, as the
    // application binds it (no bank refresh timer).
    void moreDayServices() override { analytics = installStandinAnalytics(view->runtime(), preferences.get(), false); }

    static std::string entityTypeOf(const Json& row) {
        const Json type = row.value("entity_type", Json());
        return type.is_string() ? type.get<std::string>() : std::string();
    }
    static bool isDeposit(const Json& row) {
        const std::string type = entityTypeOf(row);
        return type == "cash_deposit" || type == "rental_deposit";
    }
    // A row that brought money in: an income, or a deposit taken.
    static bool isIncomeRow(const Json& row) {
        const std::string type = row.value("type", "");
        return type == "income" || type == "rental_deposit_receive";
    }
    static bool isEncashment(const Json& row) { return row.value("category", "") == "Инкассация"; }
    static bool isRepairMoney(const Json& row) {
        const std::string type = entityTypeOf(row);
        return type == "repair_prepayment" || type == "repair_refund";
    }
    // A cash row of a rental's own money: its entity type a rental's (not a
    // deposit's) and its rental named.
    static bool isRentalOwnMoney(const Json& row) {
        const std::string type = entityTypeOf(row);
        return type.rfind("rental", 0) == 0 && type.find("deposit") == std::string::npos &&
               !textOf(row, "entity_id").empty();
    }
    static bool isShopBikeSale(const Json& row) {
        const std::string category = row.value("category", "");
        return category == "Магазин: старый велосипед" || category == "Магазин: новый велосипед";
    }
    // A rental's or a repair's money, its corrections' rows included (their
    // revenue is the rental's price, not an income of its own).
    static bool isClientDebtPayment(const Json& row) {
        return row.value("category", "") == std::string("Погашение долга клиента");
    }
    static bool isRentalOrRepair(const Json& row) {
        const std::string type = entityTypeOf(row);
        return type.rfind("rental", 0) == 0 || type.rfind("repair", 0) == 0;
    }

    // A cash row that moved money: not deleted, not cancelled (an annulled
    // rental's payment).
    static bool isLiveCashRow(const Json& row) {
        return row.value("operation", "upsert") != "delete" && row.at("payload").value("status", "") != "cancelled";
    }
    // The live cash rows of the first point dated on the test's day.
    std::vector<Json> standinCashRowsOfTheDay() const {
        std::vector<Json> live;
        const std::string day = formatDateYmd(clock.now().toLocal());
        for (const Json& row : standinRows("cash_operations", "point_id", seedId(SeedKind::point, 1)))
            if (isLiveCashRow(row) && row.at("payload").value("date", "") == day) live.push_back(row.at("payload"));
        return live;
    }
    // The live cash rows of the shift on the stand-in.
    std::vector<Json> standinCashRowsOf(const std::string& shiftId) const {
        std::vector<Json> live;
        for (const Json& row : standinRows("cash_operations", "shift_id", shiftId))
            if (isLiveCashRow(row)) live.push_back(row.at("payload"));
        return live;
    }
    // Whether the stand-in holds the repair as paid.
    bool isPaidRepairOnTheStandin(const std::string& id) const {
        return !id.empty() && standinPayload("repairs", id).value("payment_status", "") == "paid";
    }
    // A row of a paid repair dated after the day its price counts on (its
    // issue, else its last change, else its taking in): a payment method
    // corrected in a later shift, a cash row of its own day.
    bool isMovedAfterItsRepairsDay(const Json& row) const {
        const std::string repair = textOf(row, "entity_id");
        if (entityTypeOf(row).rfind("repair", 0) != 0 || !isPaidRepairOnTheStandin(repair)) return false;
        const Json payload = standinPayload("repairs", repair);
        std::string when = textOf(payload, "closed_at");
        if (when.empty()) when = textOf(payload, "updated_at");
        if (when.empty()) when = textOf(payload, "created_at");
        const std::optional<Instant> at = Instant::parseIso8601(when);
        return at && formatDateYmd(at->toLocal()) < row.value("date", "");
    }
    StandinDayMoney sum(const std::vector<Json>& rows) const {
        StandinDayMoney money;
        for (const Json& row : rows) {
            const bool cash = row.value("payment_method", "") == "cash";
            if (cash) (isIncomeRow(row) ? money.cashIn : money.cashOut) += kopecksOf(row, "amount");
            // A cash correction's row counts in the figures on the side of
            // the row it corrects, the till takes it by its own type: the
            // reversal of an expense is less expense.
            const bool otherSide =
                entityTypeOf(row).rfind(isIncomeRow(row) ? "cash_correction_expense_" : "cash_correction_income_", 0) ==
                0;
            const bool income = isIncomeRow(row) != otherSide;
            const long long amount = otherSide ? -kopecksOf(row, "amount") : kopecksOf(row, "amount");
            // A repair's prepayment or refund counts while its repair is not
            // paid; a paid repair's price holds it, but for what was moved
            // on it after the day its price counts on.
            const std::string repair = textOf(row, "entity_id");
            const bool moved = isMovedAfterItsRepairsDay(row);
            if (moved && income) money.heldRepairIncome += amount;
            if (isRepairMoney(row) && (!isPaidRepairOnTheStandin(repair) || moved)) {
                if (income && !moved) money.heldRepairIncome += amount;
                if (!income && !repair.empty())
                    (cash ? money.heldRepairCashRefunds : money.heldRepairRefunds) += amount;
            }
            if (income) {
                if (!isDeposit(row)) money.income += amount;
                // A client's debt paid with a rental, repair or sale is no
                // part of their prices: an income of its own.
                if (!isDeposit(row) && (!isRentalOrRepair(row) || isClientDebtPayment(row)))
                    money.manualIncome += amount;
                // The shop's sales are its business operations' rows, a
                // bike's under its own category.
                if (entityTypeOf(row) == "business_operations")
                    (isShopBikeSale(row) ? money.shopBikeSales : money.partSales) += amount;
                continue;
            }
            if (isRentalOwnMoney(row)) {
                money.rentalGivenBack += amount;
                money.expenses += amount;
                continue;
            }
            if (cash && !isRepairMoney(row)) money.reportCashExpenses += amount;
            if (entityTypeOf(row) == "shop_sale_correction_refund") money.saleRefunds += amount;
            // A deposit given back moves cash, not an expense.
            if (isDeposit(row)) continue;
            if (isEncashment(row)) money.encashed += amount;
            if (!isEncashment(row)) money.expenses += amount;
            if (!isEncashment(row) && !isRepairMoney(row)) money.reportExpenses += amount;
        }
        return money;
    }
    // A row as both sides keep it: what it is, its direction, method and kopecks.
    static std::string cashLine(const std::string& entityType, const std::string& category, const std::string& type,
                                const std::string& method, long long kopecks) {
        return (entityType.empty() ? category : entityType) + "|" + type + "|" + method + "|" + std::to_string(kopecks);
    }
    // A text member, empty when absent or null (a cancelled row has no method).
    static std::string textOf(const Json& row, const char* key) {
        const Json value = row.value(key, Json());
        return value.is_string() ? value.get<std::string>() : std::string();
    }
    std::vector<std::string> standinCashLinesOf(const std::string& shiftId) const {
        std::vector<std::string> lines;
        for (const Json& row : standinCashRowsOf(shiftId))
            lines.push_back(cashLine(entityTypeOf(row), textOf(row, "category"), textOf(row, "type"),
                                     textOf(row, "payment_method"), kopecksOf(row, "amount")));
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    std::vector<std::string> deskCashLinesOf(const std::string& shiftId) {
        return rows(
            "SELECT CASE WHEN coalesce(json_extract(payload_json,'$.entity_type'),'') = '' THEN "
            "json_extract(payload_json,'$.category') ELSE json_extract(payload_json,'$.entity_type') END || '|' || "
            "coalesce(json_extract(payload_json,'$.type'),'') || '|' || "
            "coalesce(json_extract(payload_json,'$.payment_method'),'') || '|' || "
            "CAST(round(coalesce(json_extract(payload_json,'$.amount'),0) * 100) AS INTEGER) FROM next_entity_cache "
            "WHERE "
            "entity_type='cash_operations' AND operation <> 'delete' AND json_extract(payload_json,'$.shift_id')='" +
            shiftId + "' ORDER BY 1");
    }
    // The kinds of money row of the shift ("rentals|income", ...), each once.
    std::set<std::string> kindsOf(const std::vector<std::string>& lines) {
        std::set<std::string> kinds;
        for (const std::string& line : lines) {
            const std::size_t first = line.find('|');
            kinds.insert(line.substr(0, line.find('|', first + 1)));
        }
        return kinds;
    }

    std::string openShiftId() const {
        const std::vector<Json> open = standinRows("cash_shifts", "status", "open");
        return open.size() == 1 ? open.front().at("payload").value("id", "") : std::string();
    }
    CashScreen* cashScreen() const {
        MainWindowFrame* frame = view->workspaceFrame();
        auto* screen = frame != nullptr ? frame->findChild<CashScreen*>(QStringLiteral("cash_screen")) : nullptr;
        return screen != nullptr && screen->isVisible() ? screen : nullptr;
    }
    std::shared_ptr<AnalyticsSectionWiring> analytics;

    static QString rublesOf(long long kopecks) {
        return QString::fromStdString(formatRublesExact(Money::fromKopecks(kopecks)));
    }

    // The cash section on «Сегодня»: its tiles and its shift card show the
    // day's incomes and expenses the stand-in's rows sum to (no shift card
    // without an open shift).
    void checkTheCashSectionOfTheDay(const StandinDayMoney& day, bool withShiftCard = true) {
        ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::cash));
        ASSERT_TRUE(runWhileServed([this] { return cashScreen() != nullptr && !view->state().busy; }, 300));
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cash_today")));
        const auto tilesShowTheDay = [&] {
            CashScreen* screen = cashScreen();
            if (screen == nullptr || view->state().busy) return false;
            const CashScreenView& shown = screen->view();
            return !shown.partial && shown.incomeKopecks == day.income && shown.expenseKopecks == day.expenses &&
                   shown.encashmentKopecks == day.encashed;
        };
        EXPECT_TRUE(runWhileServed(tilesShowTheDay, 300))
            << (cashScreen() != nullptr ? cashScreen()->view().incomeKopecks : -1) << " "
            << (cashScreen() != nullptr ? cashScreen()->view().expenseKopecks : -1) << " "
            << (cashScreen() != nullptr ? cashScreen()->view().encashmentKopecks : -1) << " vs " << day.income << " "
            << day.expenses << " " << day.encashed;
        if (CashScreen* screen = cashScreen()) {
            expectedNow = expectedDayFigures();
            const CashScreenView& shown = screen->view();
            showDayFigure("Касса, плитки", "Доходы", kopecksText(shown.incomeKopecks));
            showDayFigure("Касса, плитки", "Расходы", kopecksText(shown.expenseKopecks));
            showDayFigure("Касса, плитки", "Инкассация", kopecksText(shown.encashmentKopecks));
        }
        // The shift card (shown while a shift is open) counts today's rows
        // by the same rule.
        if (!withShiftCard) return;
        const QString card = QStringLiteral("Доходы сегодня: ") + rublesOf(day.income) +
                             QStringLiteral(" · расходы: ") + rublesOf(day.expenses);
        EXPECT_TRUE(runWhileServed([&] { return labelText(QStringLiteral("cash_shift_totals")) == card; }, 300))
            << labelText(QStringLiteral("cash_shift_totals")).toStdString() << " vs " << card.toStdString();
        const QStringList shownCard = labelText(QStringLiteral("cash_shift_totals"))
                                          .remove(QStringLiteral("Доходы сегодня: "))
                                          .split(QStringLiteral(" · расходы: "));
        showDayFigure("Касса, карточка смены", "Доходы", shownCard.value(0).toStdString());
        showDayFigure("Касса, карточка смены", "Расходы", shownCard.value(1).toStdString());
    }

    // Every money row of the shift is the same row on the stand-in and in the
    // desk's cache, and the kinds of the day's operations are all there.
    void checkTheShiftsCashRowsAgree(const std::string& shiftId, const std::set<std::string>& kinds) {
        const std::vector<std::string> standinLines = standinCashLinesOf(shiftId);
        EXPECT_EQ(deskCashLinesOf(shiftId), standinLines);
        const std::set<std::string> seen = kindsOf(standinLines);
        for (const std::string& kind : kinds)
            EXPECT_TRUE(seen.contains(kind)) << kind << " among " << ::testing::PrintToString(seen);
    }

    // The closed shift counts its cash rows: its closing and expected cash
    // are its opening with them. Returns the closing, in kopecks.
    long long checkTheClosedShift(const std::string& shiftId) {
        const Json shift = standinState()["entities"]["cash_shifts"][shiftId]["payload"];
        const StandinDayMoney money = sum(standinCashRowsOf(shiftId));
        const long long closing = kopecksOf(shift, "opening_cash_amount") + money.cashIn - money.cashOut;
        EXPECT_EQ(kopecksOf(shift, "closing_cash_amount"), closing) << shift.dump();
        EXPECT_EQ(kopecksOf(shift, "cash_expected"), closing) << shift.dump();
        return closing;
    }

    // The evening report the close showed: the day's figures as the stand-in's
    // rows sum them by the report's rules.
    void checkTheEveningReport(const StandinDayMoney& day, long long closing) {
        ASSERT_TRUE(runWhileServed([this] {
            return view->state().selectedSection == AppSection::reports && !view->state().busy &&
                   view->runtime().lists.reportCache().periodReport.has_value();
        })) << shownWindows();
        const ReportSnapshot report = *view->runtime().lists.reportCache().periodReport;
        showReportFigures(report);
        EXPECT_EQ(report.encashment_total.kopecks(), day.encashed);
        EXPECT_EQ(report.cash_closing_balance.kopecks(), closing);
        EXPECT_EQ(report.expense_total.kopecks(),
                  day.reportExpenses + day.heldRepairRefunds + day.heldRepairCashRefunds);
        EXPECT_EQ(report.cash_expense_total.kopecks(), day.reportCashExpenses + day.heldRepairCashRefunds);
        EXPECT_EQ(report.part_sales.kopecks(), day.partSales);
        EXPECT_EQ(report.shop_bike_sales.kopecks(), day.shopBikeSales);
        // Revenue: the rentals' and the paid repairs' prices, the money held
        // on repairs not paid, and the incomes of neither.
        EXPECT_EQ(report.income_total.kopecks(), report.rental_revenue.kopecks() + report.repair_paid.kopecks() +
                                                     day.heldRepairIncome + day.manualIncome +
                                                     report.deposit_forfeited.kopecks());
        // The section shows the report it holds.
        EXPECT_TRUE(runWhileServed(
            [] {
                return shownWidget<QWidget>(QStringLiteral("reports-content")) != nullptr &&
                       shownWidget<QWidget>(QStringLiteral("reports-loading")) == nullptr &&
                       shownWidget<QWidget>(QStringLiteral("reports-load")) == nullptr;
            },
            20))
            << shownWindows() << " busy=" << view->state().busy
            << " report=" << view->runtime().lists.reportCache().periodReport.has_value();
        saveShots(QStringLiteral("standin_full_day_report"));
    }
    const ReportSnapshot& eveningReport() const { return *view->runtime().lists.reportCache().periodReport; }
    // The reports section opened in the day: its figures, among the day's.
    void showTheReportOfTheDaySoFar() {
        ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::reports));
        ASSERT_TRUE(runWhileServed([this] {
            return view->state().selectedSection == AppSection::reports && !view->state().busy &&
                   view->runtime().lists.reportCache().periodReport.has_value();
        })) << shownWindows();
        showReportFigures(*view->runtime().lists.reportCache().periodReport, " (смена открыта)");
    }

    // The super-administrator signed in at another desk, on the first point;
    // the point.
    std::optional<RentalPoint> superAdministratorOnTheFirstPoint() {
        restartOnFreshDataFolder();
        if (HasFatalFailure()) return std::nullopt;
        signInAs(QStringLiteral("super"), QStringLiteral("velo-super"), std::nullopt);
        if (HasFatalFailure()) return std::nullopt;
        std::optional<RentalPoint> first;
        for (const RentalPoint& point : view->state().points)
            if (point.external_id.value_or("") == seedId(SeedKind::point, 1)) first = point;
        EXPECT_TRUE(first.has_value());
        if (!first) return std::nullopt;
        // The switch has ended once its task is: its closing notice is
        // posted then, after the point's workspace has loaded.
        QCoro::Task<void> switching = switchWorkspacePoint(&view->state(), first);
        EXPECT_TRUE(runWhileServed([&] {
            return switching.isReady() && view->state().selectedPoint &&
                   view->state().selectedPoint->name == first->name && !view->state().busy;
        }));
        return first;
    }
    // A super-administrator at another desk: «Аналитика» of the first point
    // for the day, loaded; its snapshot (none when it did not load).
    const ReportSnapshot* openTheAnalyticsOfTheDay() {
        const std::optional<RentalPoint> first = superAdministratorOnTheFirstPoint();
        EXPECT_TRUE(first.has_value());
        if (!first || HasFatalFailure()) return nullptr;
        showHomeDeskFigures(first->name);
        openSectionOf(AppSection::analytics);
        if (HasFatalFailure()) return nullptr;
        const QDate today =
            QDate::fromString(QString::fromStdString(formatDateYmd(clock.now().toLocal())), Qt::ISODate);
        EXPECT_TRUE(runWhileServed([this] { return !view->state().analyticsLoading && !view->state().busy; }));
        view->state().analyticsView.periodChanged(today, today);
        const auto loaded = [&] {
            const AppShellState& shell = view->state();
            return !shell.analyticsLoading && !shell.busy && shell.analyticsCurrentSnapshot.has_value() &&
                   shell.analyticsCurrentSnapshot->point_name == first->name;
        };
        EXPECT_TRUE(runWhileServed(loaded)) << view->state().statusMessage();
        saveShots(QStringLiteral("standin_full_day_analytics"));
        return loaded() ? &*view->state().analyticsCurrentSnapshot : nullptr;
    }
    // «Аналитика» of the day shows the evening report's money.
    void checkTheAnalyticsOfTheDay(const ReportSnapshot& report) {
        const ReportSnapshot* loaded = openTheAnalyticsOfTheDay();
        ASSERT_NE(loaded, nullptr);
        const ReportSnapshot& shown = *loaded;
        showAnalyticsFigures(shown);
        showWorkbookFigures(shown);
        for (const auto& [name, value, expected] :
             {std::tuple{"income", shown.income_total, report.income_total},
              std::tuple{"expense", shown.expense_total, report.expense_total},
              std::tuple{"encashment", shown.encashment_total, report.encashment_total},
              std::tuple{"cash income", shown.cash_income_total, report.cash_income_total},
              std::tuple{"cash expense", shown.cash_expense_total, report.cash_expense_total}})
            EXPECT_EQ(value, expected) << name;
    }

    static std::string kopecksText(long long kopecks) { return rublesOf(kopecks).toStdString(); }
    static std::string moneyText(Money amount) { return formatRublesExact(amount); }
    // The figures expected of the day now: its money summed from the
    // stand-in's rows of the day by the cash section's rules, by the names
    // each place gives them.
    std::map<std::string, std::string> expectedDayFigures() const {
        const StandinDayMoney day = sum(standinCashRowsOfTheDay());
        const std::string income = kopecksText(day.income);
        const std::string net = kopecksText(day.income - day.expenses);
        return {{"Доходы", income},
                {"Выручка", income},
                {"Расходы", kopecksText(day.expenses)},
                {"Инкассация", kopecksText(day.encashed)},
                {"Итог за период", net},
                {"Чистая прибыль", net},
                {"Движение наличных за период", kopecksText(day.cashIn - day.cashOut)},
                {"Ожидается", kopecksText(standinShiftsExpectedOfTheDay())},
                {"Открытых смен", std::to_string(standinOpenShiftsOfTheFirstPoint())}};
    }
    // The same where revenue is counted (the reports, the evening report,
    // analytics): a rental's own money given back is less revenue, not an
    // expense.
    std::map<std::string, std::string> expectedRevenueFigures() const {
        const StandinDayMoney day = sum(standinCashRowsOfTheDay());
        std::map<std::string, std::string> figures = expectedDayFigures();
        figures["Доходы"] = figures["Выручка"] = kopecksText(day.income - day.rentalGivenBack);
        figures["Расходы"] = kopecksText(day.expenses - day.rentalGivenBack);
        return figures;
    }
    // The shifts the stand-in holds open at the first point.
    std::size_t standinOpenShiftsOfTheFirstPoint() const {
        std::size_t open = 0;
        for (const Json& row : standinRows("cash_shifts", "point_id", seedId(SeedKind::point, 1)))
            if (row.value("operation", "upsert") != "delete" && row.at("payload").value("status", "") == "open") ++open;
        return open;
    }
    // The cash the day's shifts at the first point expect: the drawer's at
    // the last one (they follow each other), a closed one what it recorded,
    // an open one its opening with its cash rows. The seed's shift closed in
    // the evening is not yet closed by the test's clock.
    long long standinShiftsExpectedOfTheDay() const {
        long long expected = 0;
        std::optional<Instant> last;
        const std::string day = formatDateYmd(clock.now().toLocal());
        for (const Json& row : standinRows("cash_shifts", "point_id", seedId(SeedKind::point, 1))) {
            const Json& shift = row.at("payload");
            const std::optional<Instant> opened = Instant::parseIso8601(shift.value("opened_at", ""));
            if (row.value("operation", "upsert") == "delete" || !opened || formatDateYmd(opened->toLocal()) != day)
                continue;
            const std::optional<Instant> closed = Instant::parseIso8601(textOf(shift, "closed_at"));
            if ((closed && clock.now() < *closed) || (last && *opened < *last)) continue;
            last = opened;
            if (shift.value("status", "") != "open") {
                expected = kopecksOf(shift, "cash_expected");
                continue;
            }
            const StandinDayMoney money = sum(standinCashRowsOf(shift.value("id", "")));
            // The drawer's own operations of no shift (a salary advance)
            // made while the shift is open move its cash too.
            const StandinDayMoney drawer = sum(standinUnshiftedCashRowsSince(*opened));
            expected =
                kopecksOf(shift, "opening_cash_amount") + money.cashIn - money.cashOut + drawer.cashIn - drawer.cashOut;
        }
        return expected;
    }
    // The first point's live cash rows of no shift made since `since`.
    std::vector<Json> standinUnshiftedCashRowsSince(const Instant& since) const {
        std::vector<Json> found;
        for (const Json& row : standinRows("cash_operations", "point_id", seedId(SeedKind::point, 1))) {
            const Json& payload = row.at("payload");
            const std::optional<Instant> made = Instant::parseIso8601(textOf(payload, "created_at"));
            if (row.value("operation", "upsert") != "delete" && textOf(payload, "shift_id").empty() && made &&
                !(*made < since))
                found.push_back(payload);
        }
        return found;
    }
    void showDayFigure(std::string place, std::string figure, std::string shown) {
        const auto wanted = expectedNow.find(figure);
        if (wanted == expectedNow.end()) return;
        shownDayFigures.push_back({std::move(place), std::move(figure), std::move(shown), wanted->second});
    }
    // The reports section's tiles and the evening report's text of a report.
    void showReportFigures(const ReportSnapshot& report, const std::string& when = std::string()) {
        expectedNow = expectedRevenueFigures();
        for (const ReportBlockFigures& block : reportSectionBlocks(report)) {
            if (block.key != QStringLiteral("cash") && block.key != QStringLiteral("shifts")) continue;
            const std::string place = "Отчёты, " + block.title.toStdString() + when;
            for (const ReportFigure& figure : block.figures)
                showDayFigure(place, figure.caption.toStdString(), figure.value.toStdString());
        }
        for (const auto& [caption, value] : eveningReportCardRows(report))
            showDayFigure("Вечерний отчёт, карточка" + when, caption.toStdString(), value.toStdString());
        const std::string text = buildEveningReportText(report, clock);
        for (const char* figure : {"Выручка", "Расходы", "Инкассация", "Чистая прибыль"}) {
            const std::string head = std::string("- ") + figure + ": ";
            const std::size_t at = text.find(head);
            // The text names an encashment only when there was one.
            if (at == std::string::npos && figure == std::string("Инкассация") &&
                expectedNow["Инкассация"] == kopecksText(0))
                continue;
            showDayFigure("Вечерний отчёт, текст" + when, figure,
                          at == std::string::npos
                              ? std::string("(нет строки)")
                              : text.substr(at + head.size(), text.find('\n', at) - at - head.size()));
        }
    }
    // Analytics: its figures.
    void showAnalyticsFigures(const ReportSnapshot& shown) {
        expectedNow = expectedRevenueFigures();
        showDayFigure("Аналитика", "Доходы", moneyText(shown.income_total));
        showDayFigure("Аналитика", "Расходы", moneyText(shown.expense_total));
        showDayFigure("Аналитика", "Инкассация", moneyText(shown.encashment_total));
    }
    // Analytics' P&L (the workbook) and the PDF's row. The workbook books
    // a shop sale's refund as less revenue, not as an expense.
    void showWorkbookFigures(const ReportSnapshot& shown) {
        const StandinDayMoney day = sum(standinCashRowsOfTheDay());
        expectedNow = expectedRevenueFigures();
        expectedNow["Выручка"] = kopecksText(day.income - day.rentalGivenBack - day.saleRefunds);
        expectedNow["Расходы"] = kopecksText(day.expenses - day.rentalGivenBack - day.saleRefunds);
        const std::shared_ptr<const FinancialWorkbookData> workbook = view->state().analyticsWorkbook;
        if (workbook) {
            const FinancialOverviewTotals totals = financialOverviewTotals(*workbook);
            showDayFigure("Аналитика, P&L", "Выручка", kopecksText(totals.totalRevenue));
            showWorkbookSheetFigures(*workbook, shown.point_name);
        }
        const Json rows = analyticsPdfRows({}, shown, workbook.get());
        if (rows.size() > 1) showDayFigure("PDF", "Выручка", analyticsPdfMoneyText(rows.at(1).at(1).get<double>()));
    }
    // The home desk as the shell builds it: the card of the points, the
    // point's open shifts as its row reads them («Открытых смен: N · names»,
    // or none).
    void showHomeDeskFigures(const std::string& pointName) {
        EXPECT_TRUE(runWhileServed([this] { return !view->state().busy; }, 100));
        std::unique_ptr<WorkDeskPanel> desk(view->buildWorkDesk());
        auto* card = desk->findChild<QFrame*>(QStringLiteral("work_desk_card_points"));
        QString row = QStringLiteral("(нет строки)");
        if (card != nullptr) {
            const QList<QLabel*> labels = card->findChildren<QLabel*>();
            for (qsizetype i = 0; i + 1 < labels.size(); ++i)
                if (labels[i]->text() == QString::fromStdString(pointName)) row = labels[i + 1]->text();
        }
        const QString head = QStringLiteral("Открытых смен: ");
        const QString count = row.startsWith(head) ? row.mid(head.size()).section(QStringLiteral(" · "), 0, 0)
                              : row.startsWith(QStringLiteral("В локальных данных нет открытой смены"))
                                  ? QStringLiteral("0")
                                  : row;
        expectedNow = expectedDayFigures();
        showDayFigure("Главная, «Доступные точки» · " + pointName, "Открытых смен", count.toStdString());
    }
    // The workbook file's sheets: «Сводка» summed over its months and the
    // point's row of «По точкам», as the cells read (the expenses with
    // «Персонал»).
    void showWorkbookSheetFigures(const FinancialWorkbookData& workbook, const std::string& pointName) {
        const std::vector<XlsxSheet> sheets = financialWorkbookSheets(buildFinancialWorkbookPayload(workbook));
        const auto cellKopecks = [](const XlsxCell& cell) {
            return cell.value.is_number() ? std::llround(cell.value.get<double>() * 100) : 0;
        };
        const auto columnOf = [](const XlsxSheet& sheet, const char* header) {
            const auto at = std::find(sheet.headers.begin(), sheet.headers.end(), header);
            return static_cast<std::size_t>(at - sheet.headers.begin());
        };
        for (const XlsxSheet& sheet : sheets) {
            if (sheet.name != "Сводка" && sheet.name != "По точкам") continue;
            // The day's expenses are the operating ones and the staff's pay.
            for (const auto& [header, figure] :
                 {std::pair{"Выручка", "Выручка"}, std::pair{"Опер. расходы", "Расходы"}}) {
                const std::size_t column = columnOf(sheet, header);
                const std::size_t staff =
                    figure == std::string("Расходы") ? columnOf(sheet, "Персонал") : sheet.headers.size();
                long long total = 0;
                bool found = false;
                for (const std::vector<XlsxCell>& row : sheet.rows) {
                    if (column >= row.size()) continue;
                    if (sheet.name == "По точкам" && row.front().value != Json(pointName)) continue;
                    total += cellKopecks(row[column]) + (staff < row.size() ? cellKopecks(row[staff]) : 0);
                    found = true;
                }
                const std::string named =
                    header == std::string(figure) ? std::string() : std::string(" («") + header + "»)";
                showDayFigure("Книга, " + sheet.name + named, figure,
                              found ? kopecksText(total) : std::string("(нет строки)"));
            }
        }
    }
    // Every figure shown of the day against the table expected of the day
    // when it was shown: each is named in the output, and each that differs
    // fails on its own.
    void checkEveryShownFigureOfTheDay() {
        std::string table;
        for (const ShownDayFigure& row : shownDayFigures) {
            const bool same = row.shown == row.expected;
            table += (same ? "  = " : "  ≠ ") + row.place + " · " + row.figure + ": " + row.shown +
                     (same ? std::string() : " (ожидалось " + row.expected + ")") + "\n";
            EXPECT_EQ(row.shown, row.expected) << row.place << " · " << row.figure;
        }
        EXPECT_FALSE(shownDayFigures.empty());
        std::cout << "Figures of the day:\n" << table;
    }
    std::map<std::string, std::string> expectedNow;
    std::vector<ShownDayFigure> shownDayFigures;
    // «Аналитика» of the day at a super-administrator's desk, its P&L and the
    // PDF; then every figure shown of the day checked.
    void checkTheAnalyticsAndEveryFigureOfTheDay() {
        const ReportSnapshot* dayAnalytics = openTheAnalyticsOfTheDay();
        ASSERT_NE(dayAnalytics, nullptr);
        showAnalyticsFigures(*dayAnalytics);
        showWorkbookFigures(*dayAnalytics);
        checkEveryShownFigureOfTheDay();
    }

    // The rentals list's cells of the rental's row; none when the list does
    // not show it.
    std::vector<DataListCell> shownRentalCells(const std::string& rentalId) const {
        RentalsScreen* list = rentalsScreen();
        if (list == nullptr) return {};
        const std::vector<RentalGroup> groups = list->shownGroups();
        for (std::size_t i = 0; i < groups.size(); ++i) {
            if (groups[i].records.front().group_id.value_or("") != rentalId) continue;
            const DataListRow* row = list->list()->listModel()->rowAt(static_cast<int>(i));
            return row != nullptr ? row->cells : std::vector<DataListCell>();
        }
        return {};
    }
    // The rentals list's row of the rental as its cells read (titles and
    // subtitles); empty when the list does not show it.
    QString shownRentalRow(const std::string& rentalId) const {
        QStringList texts;
        for (const DataListCell& cell : shownRentalCells(rentalId))
            texts << cell.content.text << cell.content.subtitle.value_or(QString());
        return texts.join(QStringLiteral(" | "));
    }
    // The rental's sum as the stand-in holds it, in the words of the list's
    // «Сумма» cell: the price it kept, and the surcharges taken on it (its
    // live rows that name a «доплата»).
    std::string standinRentalSumText(const std::string& rentalId) const {
        const long long total = kopecksOf(standinPayload("rentals", rentalId), "total_amount");
        long long surcharges = 0;
        for (const Json& row : standinRows("cash_operations", "entity_id", rentalId)) {
            const Json& payload = row.at("payload");
            const QString words =
                QString::fromStdString(textOf(payload, "category") + " " + textOf(payload, "comment"));
            if (isLiveCashRow(row) && words.toLower().contains(QStringLiteral("доплат")))
                surcharges += kopecksOf(payload, "amount");
        }
        return (total > 0 ? kopecksText(total) : std::string("-")) +
               (surcharges > 0 ? " · доплата " + kopecksText(surcharges) : std::string());
    }
    // The «Сумма» cell of the rental's row in the list, shown on the rentals
    // section against the stand-in's rental.
    void showRentalSumFigure(const std::string& rentalId, const std::string& name) {
        const std::vector<WindowsTableColumn> columns = rentalTableColumns();
        const std::size_t column = static_cast<std::size_t>(
            std::find_if(columns.begin(), columns.end(),
                         [](const WindowsTableColumn& c) { return c.title == QStringLiteral("Сумма"); }) -
            columns.begin());
        std::string shown = "(нет строки)";
        const auto listed = [&] {
            const std::vector<DataListCell> cells = shownRentalCells(rentalId);
            if (cells.size() <= column) return false;
            const CellContent& sum = cells[column].content;
            shown = sum.text.toStdString() +
                    (sum.subtitle && !sum.subtitle->isEmpty() ? " · " + sum.subtitle->toStdString() : std::string());
            return !view->state().busy;
        };
        EXPECT_TRUE(runWhileServed(listed, 200)) << rentalId << " is not listed";
        expectedNow = {{"Сумма · " + name, standinRentalSumText(rentalId)}};
        showDayFigure("Прокаты, строка списка", "Сумма · " + name, shown);
    }
    // The day's incomes of the stand-in by their rows' methods (deposits
    // left out; a rental's own money given back is less of its method's), by
    // the names the places give them.
    std::map<std::string, std::string> standinIncomeByMethodOfTheDay() const {
        std::map<std::string, long long> byMethod;
        // A cash correction's row counts on the side of the row it corrects.
        for (const Json& row : standinCashRowsOfTheDay()) {
            const std::string type = entityTypeOf(row);
            if (isDeposit(row)) continue;
            if (row.value("type", "") == "income" && type.rfind("cash_correction_expense_", 0) != 0)
                byMethod[textOf(row, "payment_method")] += kopecksOf(row, "amount");
            if (row.value("type", "") == "expense" &&
                (type.rfind("cash_correction_income_", 0) == 0 || isRentalOwnMoney(row)))
                byMethod[textOf(row, "payment_method")] -= kopecksOf(row, "amount");
        }
        return {{"Наличные", kopecksText(byMethod["cash"])},
                {"Карта", kopecksText(byMethod["card"])},
                {"Перевод", kopecksText(byMethod["transfer"])}};
    }
    // The evening report's payments by method against the day's incomes of
    // the stand-in by their rows' methods (deposits left out): its card and
    // its text.
    void showTheReportsPaymentMethods(const ReportSnapshot& report) {
        expectedNow = standinIncomeByMethodOfTheDay();
        const std::string text = buildEveningReportText(report, clock);
        for (const auto& [head, figure] : {std::pair{"- Наличные: ", "Наличные"}, std::pair{"  - Карта: ", "Карта"},
                                           std::pair{"  - Перевод: ", "Перевод"}}) {
            const std::size_t at = text.find(head);
            const std::size_t from = at + std::string(head).size();
            showDayFigure("Вечерний отчёт, текст", figure,
                          at == std::string::npos ? std::string("(нет строки)")
                                                  : text.substr(from, text.find('\n', from) - from));
        }
    }
    // The cash section after the close shows the drawer the stand-in counted.
    void checkTheDrawer(long long closing) {
        ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::cash));
        const QString drawer = rublesOf(closing);
        EXPECT_TRUE(runWhileServed([&] { return drawerText() == drawer; }, 300))
            << drawerText().toStdString() << " vs " << drawer.toStdString();
    }
};

}  // namespace nurv::testing
