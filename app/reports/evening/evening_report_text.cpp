/*
 * Turns one report snapshot into plain text by collecting lines in a vector and joining them at
 * the end. Sections come in a fixed order, and amounts go through one formatter so that they look
 * alike. Some lines appear only when their figure is positive, while the core figures are printed
 * even at zero. Apart from net profit and the cashless sum, figures are taken from the snapshot as
 * they are.
 */
#include "reports/evening/evening_report_text.h"

#include "core/base/text.h"
#include "core/text/money.h"
#include "core/words/payment_method_catalog.h"

#include <cstdio>
#include <string>
#include <vector>

namespace nurv {
namespace {

// Pads to at least two digits, so 7 becomes "07" and 12 stays "12".
std::string stampTwoDigits(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

}  // namespace

std::string formatEveningReportMoney(Money amount) { return formatRublesExact(amount); }

std::string formatReportStampTime(const Instant& moment) {
    const CalendarFields local = moment.toLocal().fields();
    return stampTwoDigits(local.day) + "." + stampTwoDigits(local.month) + "." + std::to_string(local.year) + ", " +
           stampTwoDigits(local.hour) + ":" + stampTwoDigits(local.minute);
}

std::string buildEveningReportText(const ReportSnapshot& s, const Clock& clock) {
    std::vector<std::string> lines;
    const auto money = [](Money amount) { return formatEveningReportMoney(amount); };
    const auto line = [&lines](std::string text) { lines.push_back(std::move(text)); };
    const auto heading = [&lines](const char* title) {
        // The empty entry becomes a blank line above the title once the lines are joined.
        lines.emplace_back();
        lines.emplace_back(title);
    };
    line("КАРИСТ - ВЕЧЕРНИЙ ОТЧЁТ");
    line("Период: " + s.period_title);
    const std::string point = trimText(s.point_name);
    // A name of blanks only is treated like an empty one and reads as all points.
    line("Пункт: " + (point.empty() ? std::string("Все точки") : point));
    const std::string operatorName = trimText(s.operator_name);
    if (!operatorName.empty()) line("Сотрудник: " + operatorName);

    heading("ФИНАНСЫ");
    line("- Выручка: " + money(s.income_total));
    line("- Расходы: " + money(s.expense_total));
    // Zero and negative totals both leave the line out.
    if (s.payroll_advance_total.isPositive()) line("- Авансы: " + money(s.payroll_advance_total));
    if (s.encashment_total.isPositive()) line("- Инкассация: " + money(s.encashment_total));
    // Advances and encashment are not subtracted here, even when their lines are shown: income 10
    // 000 less expenses 2 500,50 gives 7 499,50. A loss keeps its minus sign.
    line("- Чистая прибыль: " + money(s.income_total - s.expense_total));

    // This section depends on the list having entries, not on the advance total being positive.
    if (!s.payroll_advance_lines.empty()) {
        heading("АВАНСЫ");
        for (const ReportPayrollAdvanceLine& advance : s.payroll_advance_lines)
            line("- " + advance.name + ": " + money(advance.amount));
    }

    heading("ОПЛАТЫ");
    // The methods by the names the organisation gave them.
    line("- " + paymentMethodName("cash") + ": " + money(s.cash_income_total));
    // The two indented lines below break this sum down: card 3 000 and transfer 1 200 give 4 200
    // here. Adding all three would count the money twice. Bonuses stay outside it.
    line("- Безнал: " + money(s.card_income_total + s.transfer_income_total));
    line("  - " + paymentMethodName("card") + ": " + money(s.card_income_total));
    line("  - " + paymentMethodName("transfer") + ": " + money(s.transfer_income_total));
    if (s.bonus_income_total.isPositive()) line("- " + paymentMethodName("bonus") + ": " + money(s.bonus_income_total));

    heading("ДЕНЕЖНЫЕ ЗАЛОГИ");
    // The four deposit figures are printed as stored; received, returned and withheld are not
    // reconciled with the amount held.
    line("- Получено: " + money(s.deposit_received));
    line("- Возвращено: " + money(s.deposit_returned));
    line("- Удержано в выручку: " + money(s.deposit_forfeited));
    line("- Сейчас на руках: " + money(s.deposit_held));

    heading("КЛИЕНТЫ");
    line("- Новые клиенты: " + std::to_string(s.clients_added));
    line("- Выдано клубных карт: " + std::to_string(s.club_cards));

    heading("НАПРАВЛЕНИЯ");
    line("- Прокат: " + money(s.rental_revenue));
    line("- Услуги ремонта: " + money(s.repair_service_paid));
    line("- Запчасти ремонта: " + money(s.repair_parts_paid));
    if (s.part_sales.isPositive()) line("- Продажи запчастей: " + money(s.part_sales));
    if (s.shop_bike_sales.isPositive()) line("- Продажи велосипедов магазина: " + money(s.shop_bike_sales));

    heading("ОПЕРАЦИИ");
    line("- Активные прокаты: " + std::to_string(s.active_rentals));
    line("- Просрочены: " + std::to_string(s.late_rentals));
    line("- Велосипеды на ночь: " + std::to_string(s.night_rental_bikes));
    line("- Велосипеды на сутки: " + std::to_string(s.daily_rental_bikes));
    line("- Открытые заявки: " + std::to_string(s.open_repairs));
    line("- Свободный инвентарь: " + std::to_string(s.inventory_free) + " шт.");
    line("- Инвентарь в ремонте: " + std::to_string(s.inventory_repair));

    heading("ИТОГ ПО КАССЕ");
    line("- Текущий остаток наличных: " + money(s.cash_closing_balance));
    lines.emplace_back();
    // The stamp is the moment the text is built, so the same snapshot gives a different last line
    // later.
    line(formatReportStampTime(clock.now()));

    return joinTexts(lines, "\n");
}

}  // namespace nurv
