// The evening report card, ready and needing a look, and the control list,
// drawn light and dark for people to look at.

#include "reports/screens/cards/evening_report_card.h"
#include "reports/screens/cards/report_control_list.h"

#include "ui/ui_screenshots.h"

#include <QImage>
#include <QLayout>
#include <QVBoxLayout>

#include <set>

#include <gtest/gtest.h>

namespace nurv::testing {
namespace {

ReportSnapshot readyDay() {
    ReportSnapshot r;
    r.period_title = "02.06.2025";
    r.point_name = "Набережная";
    r.income_total = Money::fromRoubles(18450);
    r.expense_total = Money::fromRoubles(1200);
    r.rental_revenue = Money::fromRoubles(14200);
    r.repair_paid = Money::fromRoubles(3100);
    r.repair_service_paid = Money::fromRoubles(2000);
    r.repair_parts_paid = Money::fromRoubles(1100);
    r.cash_income_total = Money::fromRoubles(9000);
    r.cash_closing_balance = Money::fromRoubles(12800);
    r.shift_salary_accrued = Money::fromRoubles(2500);
    r.active_rentals = 3;
    r.open_repairs = 2;
    r.last_cache_at = "2025-06-02T16:05:00Z";
    return r;
}

TEST(ReportCardScreenshots, ReadyAndNeedingALookInBothLooks) {
    ReportSnapshot check = readyDay();
    check.active_shifts = 1;
    check.pending_photos = 2;
    check.repair_unpaid = Money::fromRoubles(1500);
    check.deposit_received = Money::fromRoubles(2000);
    check.deposit_held = Money::fromRoubles(2000);
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        const QString look = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        for (const auto& [name, report] :
             {std::pair(QStringLiteral("ready"), readyDay()), std::pair(QStringLiteral("check"), check)}) {
            QWidget page;
            fillWithPageBackground(page);
            auto* column = new QVBoxLayout(&page);
            column->addWidget(new EveningReportCard(
                EveningReportCardInputs{report, QStringLiteral("cash"), false, [](const QString&) {}, [] {}, [] {}}));
            column->addWidget(new ReportControlList(report));
            QLayout* layout = page.layout();
            page.resize(420, layout->hasHeightForWidth() ? layout->heightForWidth(420) : page.sizeHint().height());
            page.show();
            const QString file = QStringLiteral("reports_evening_card_") + name + look;
            ASSERT_TRUE(saveScreenshot(page, file));
            const QImage shot(screenshotPath(file));
            ASSERT_FALSE(shot.isNull());
            // Not blank: text, chips and tones give many colours.
            std::set<QRgb> colours;
            for (int y = 0; y < shot.height(); y += 3)
                for (int x = 0; x < shot.width(); x += 3) colours.insert(shot.pixel(x, y));
            EXPECT_GT(colours.size(), 20u) << file.toStdString();
        }
    }
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv::testing
