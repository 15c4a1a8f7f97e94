/*
 * Builds fixed input values for the screen, each function returning a fresh object by value, so a
 * test can alter its copy without affecting another. seasonInputs is the entry point: its two
 * flags choose the P&L and the scope, and it fills the result from the snapshot, workbook and bank
 * builders plus lists of its own. The figures agree across the builders, and tests assert sums,
 * ratios and counts drawn from them, so changing one number here can break an expectation
 * elsewhere.
 */
#pragma once
// Russian figures of a small season for the analytics screen tests: a
// current and a previous snapshot, the P&L data of two months, three points
// and the bank states, plus the lists the drill-down reads.

#include "analytics/screens/section/analytics_screen.h"

#include "section_values.h"

namespace nurv::testing {

// The scale multiplies what grows with trade; the inventory, the parts stock, the unpaid and
// overdue repairs and the average hours stay the same at any scale. Counts are cast to integers,
// which drops the fraction: at 1.2 the 12 club cards give 14.4 and are stored as 14.
inline ReportSnapshot seasonSnapshot(std::string point, double scale) {
    ReportSnapshot s;
    s.point_name = std::move(point);
    s.period_title = "01.05.2026 - 31.05.2026";
    s.clients_added = static_cast<std::int64_t>(40 * scale);
    s.club_cards = static_cast<std::int64_t>(12 * scale);
    s.inventory_total = 24;
    s.inventory_free = 15;
    s.inventory_repair = 2;
    s.rental_count = static_cast<std::int64_t>(180 * scale);
    s.loyalty_rental_count = static_cast<std::int64_t>(45 * scale);
    s.repeat_rental_client_count = static_cast<std::int64_t>(31 * scale);
    s.rental_revenue = Money::fromRoubles(162000 * scale);
    s.repair_count = static_cast<std::int64_t>(22 * scale);
    s.paid_repair_count = static_cast<std::int64_t>(18 * scale);
    s.overdue_repair_count = 1;
    s.average_repair_hours = 36;
    s.repair_paid = Money::fromRoubles(41000 * scale);
    s.repair_unpaid = Money::fromRoubles(3500);
    // Service and parts split repair_paid: 26 000 + 15 000 = 41 000 at scale 1.
    s.repair_service_paid = Money::fromRoubles(26000 * scale);
    s.repair_parts_paid = Money::fromRoubles(15000 * scale);
    s.part_sales = Money::fromRoubles(9800 * scale);
    s.shop_bike_sales = Money::fromRoubles(32000 * scale);
    s.parts_total = 340;
    s.parts_low = 4;
    s.parts_retail_value = Money::fromRoubles(215000);
    // Comes to 244 800 at scale 1, the same as cash, card and transfer below: 98 000 + 121 000 +
    // 25 800. Change both sides together.
    s.income_total = Money::fromRoubles((162000 + 41000 + 9800 + 32000) * scale);
    s.expense_total = Money::fromRoubles(118000 * scale);
    s.cash_income_total = Money::fromRoubles(98000 * scale);
    s.card_income_total = Money::fromRoubles(121000 * scale);
    s.transfer_income_total = Money::fromRoubles(25800 * scale);
    // The unit counts 14 + 8 + 2 add up to inventory_total, and the two percentages of a row to
    // 100. The last two numbers split 720 per unit by those percentages: 14 × 720 = 10 080, of
    // which 38.5 % is 3880.8.
    s.category_loads = {{"Городские", 14, 38.5, 61.5, 3880.8, 6199.2},
                        {"Горные", 8, 27.25, 72.75, 1569.6, 4190.4},
                        {"Детские", 2, 12.0, 88.0, 172.8, 1267.2}};
    return s;
}

// Amounts are in kopecks. The month rows and the point rows are two cuts of the same totals:
// revenue is 18 450 000 + 24 500 000 by month and 25 000 000 + 17 950 000 + 0 by point, 42 950 000
// either way.
inline FinancialWorkbookData seasonWorkbook() {
    FinancialWorkbookData data;
    data.date_from = QDate(2026, 4, 1);
    data.date_to = QDate(2026, 5, 31);
    // The fourth number is the first less the next two: 18 450 000 − 6 120 000 − 4 300 000 = 8 030
    // 000.
    FinancialMonthRow april{QDate(2026, 4, 1), 18450000, 6120000, 4300000, 8030000, 1500000, 0, 0, 0,
                            19000000,          12000000, 7000000, 3,       1,       0};
    FinancialMonthRow may{QDate(2026, 5, 1), 24500000, 7800000,  5100000, 11600000, 0, 200000, 0, 0,
                          26000000,          13400000, 12600000, 2,       0,        1};
    data.months = {april, may};
    // The unnamed row carries costs that belong to no point, so its result is negative: 0 − 1 720
    // 000 − 1 200 000 = −2 920 000. With it the points' results reach 19 630 000, as the months'
    // do.
    data.points = {{"Набережная", 25000000, 8000000, 5000000, 12000000, 1500000, 11000000, 2, "Точка"},
                   {"Парк Победы", 17950000, 4200000, 3200000, 10550000, 0, 9000000, 1, "Точка"},
                   {"", 0, 1720000, 1200000, -2920000, 0, -2920000, 2, "Общие расходы бизнеса"}};
    const auto op = [](int day, FinancialClass cls, std::string category, std::string comment, std::string point,
                       std::int64_t minor, std::vector<std::string> reasons, std::string duplicate) {
        FinancialOperationRow row;
        row.operation_date = QDate(2026, 5, day);
        row.financial_class = cls;
        row.category = std::move(category);
        row.comment = std::move(comment);
        row.point = std::move(point);
        row.amount_minor = minor;
        row.review_reasons = std::move(reasons);
        row.duplicate_group_id = std::move(duplicate);
        return row;
    };
    // Two rows carry a review reason and two share a duplicate group, while the row of the 20th
    // has neither and a zero amount. The history subtitle in the tests counts on this mix of five.
    data.operations = {
        op(3, FinancialClass::unknownNeedsReview, "Прочее", "перевод без назначения", "Набережная", 1250000,
           {"Не удалось уверенно определить финансовый класс"}, ""),
        op(7, FinancialClass::operatingExpense, "Rental deposit", "", "", 300000, {}, "DUP-0001"),
        op(7, FinancialClass::operatingExpense, "Rental deposit", "", "", 300000, {}, "DUP-0001"),
        op(12, FinancialClass::operatingRevenue, "Rental", "импорт из старой кассы", "Парк Победы", 84000,
           {"Историческая / импортированная операция — проверить период"}, ""),
        op(20, FinancialClass::operatingExpense, "Аренда", "", "Набережная", 0, {}, ""),
    };
    return data;
}

// Staleness and the error text are set independently, so a test can pair saved figures with a
// failure message. The update moment is fixed at 31 May 09:05, which the panel tests expect as
// text.
inline BankAccountsState connectedBank(bool stale, std::string error) {
    BankAccountsState state;
    state.connected = true;
    state.accounts = {
        {"…4417",
         "Расчётный счёт",
         {Money::fromRoubles(1284500)},
         {Money::fromRoubles(86200)},
         {Money::fromRoubles(31400)}},
        {"…9032", "Депозитный счёт", {Money::fromRoubles(500000)}, {Money::fromRoubles(0)}, {Money::fromRoubles(0)}}};
    state.lastUpdatedAt = localDay(2026, 5, 31, 9, 5);
    state.stale = stale;
    state.lastError = std::move(error);
    return state;
}

// Without allPoints the first point is selected and pointSnapshots stays empty; with it no point
// is selected and the snapshots carry no point name. Callbacks and busy are left at their defaults
// for the test to set.
inline AnalyticsScreenInputs seasonInputs(bool financial, bool allPoints) {
    AnalyticsScreenInputs in;
    const RentalPoint embankment{1, "Набережная", "pt-1"};
    const RentalPoint park{2, "Парк Победы", "pt-2"};
    const RentalPoint station{3, "Вокзал", "pt-3"};
    in.points = {embankment, park, station};
    if (!allPoints) in.selectedPoint = embankment;
    in.current = seasonSnapshot(allPoints ? "" : "Набережная", 1);
    // The previous period is 1.2 times the current one, so scaled figures show a fall: 162 000
    // against 194 400 is −16.7 %.
    in.previous = seasonSnapshot(allPoints ? "" : "Набережная", 1.2);
    in.previous->period_title = "01.04.2026 - 30.04.2026";
    if (financial) in.financial = seasonWorkbook();
    if (allPoints) {
        // The scales 0.35 + 0.5 + 0.15 make up the whole business. The list deliberately differs
        // from the order of in.points, and the comparison table's expected row order differs from
        // it too.
        in.pointSnapshots = {{park, seasonSnapshot("Парк Победы", 0.35)},
                             {embankment, seasonSnapshot("Набережная", 0.5)},
                             {station, seasonSnapshot("Вокзал", 0.15)}};
    }
    in.from = localDay(2026, 5, 1);
    in.to = localDay(2026, 5, 31);
    // The remainder by 9 keeps the day in 1 to 9, as the "0" prefix needs; i = 9 starts again on
    // the 1st. Every third rental goes to «Парк Победы», four in all, leaving eight at
    // «Набережная». Only i = 8 falls on the 9th, and being even it is paid in cash.
    for (int i = 0; i < 12; ++i) {
        RentalRecord r = rental("2026-05-0" + std::to_string(1 + i % 9) + "T10:00:00",
                                "2026-05-0" + std::to_string(1 + i % 9) + "T13:00:00", std::nullopt,
                                i % 3 == 0 ? "Парк Победы" : "Набережная");
        r.client_name = i % 2 ? "Смирнова Ольга" : "Кузнецов Илья";
        r.inventory_name = "Stels Navigator " + std::to_string(500 + i);
        r.inventory_category = i % 2 ? "Городские" : "Горные";
        r.payment_type = i % 2 ? "card" : "cash";
        r.price = Money::fromRoubles(900 + 50 * i);
        in.rentals.push_back(r);
    }
    RepairRecord repair;
    repair.client_name = "Петров Андрей";
    repair.bike_name = "Forward Sporting 27,5";
    repair.point_name = "Парк Победы";
    repair.created_at = "2026-05-14T11:00:00";
    repair.closed_at = "2026-05-15T16:00:00";
    repair.status = "done";
    repair.payment_status = "paid";
    repair.price = Money::fromKopecks(240000);
    // The one repair is at «Парк Победы», so a drill-down into «Набережная» has rentals but no
    // repairs.
    in.repairs = {repair};
    // The two loops number the bikes 1 to 14 and 20 to 27, so no number repeats. Nine of the first
    // group are free and five rented; in the second, one is in repair and seven are free.
    for (int i = 0; i < 14; ++i) in.inventory.push_back(bike(i + 1, "Городские", i < 9 ? "free" : "rented"));
    for (int i = 0; i < 8; ++i) in.inventory.push_back(bike(20 + i, "Горные", i == 0 ? "repair" : "free"));
    in.periodExpenses = {
        expense("Аренда", 45000, "", "2026-05-02"),     expense("Зарплата", 38000, "", "2026-05-15"),
        expense("Запчасти", 21000, "", "2026-05-10"),   expense("Хозтовары", 6500, "", "2026-05-11"),
        expense("Инкассация", 60000, "", "2026-05-20"), expense("Возврат", 2000, "возврат залога", "2026-05-21")};
    // One source occurs twice and one is empty, which gives the screen a repeated and a missing
    // value to handle.
    in.clients = {client("Яндекс", "2026-05-03T09:00:00Z"),          client("2ГИС", "2026-05-04T09:00:00Z"),
                  client("знакомые", "2026-05-05T09:00:00Z"),        client("Яндекс", "2026-05-06T09:00:00Z"),
                  client("Увидели вывеску", "2026-05-07T09:00:00Z"), client("", "2026-05-08T09:00:00Z")};
    in.sber.state = connectedBank(false, "");
    in.tbank.state = connectedBank(true, "bank timeout");
    return in;
}

}  // namespace nurv::testing
