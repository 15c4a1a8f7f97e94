// The partner's day against the stand-in: «ИП Кузнецов П. С.» signs in and
// lands on his cabinet, whose statistics show the seed's rentals of his
// bikes at «Сосновый бор»: their number and what the clients paid, as the
// stand-in's rentals of that point sum them, and his bikes.

#include "partners/screens/panels/partner_stats_blocks.h"

#include "standin_day_fixture.h"
#include "standin_partner_wiring.h"

#include <QRegularExpression>

namespace nurv::testing {
namespace {

class StandinPartnerDayTest : public StandinDayTest {
protected:
    void moreDaySections(AppShellViewInputs& in) override {
        section = std::make_shared<PartnerSectionClient>();
        registerPartnerSectionScreens(in.sectionScreens, section);
    }
    void moreDayServices() override { installStandinPartnerClient(*view, section, database.get(), standin.baseUrl()); }
    void TearDown() override {
        StandinDayTest::TearDown();
        section.reset();
    }
    static QString tileValue(const char* key) {
        auto* tile = shownWidget<StatsMetricTile>(QStringLiteral("partner-stats-tile-") + QString::fromLatin1(key));
        return tile != nullptr ? tile->valueText() : QString();
    }

    std::shared_ptr<PartnerSectionClient> section;
};

TEST_F(StandinPartnerDayTest, ThePartnersCabinetShowsTheRentalsOfHisBikes) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("partner"), QStringLiteral("velo-partner"), std::nullopt,
                                     [] { return !tileValue("rentals").isEmpty(); }));
    ASSERT_TRUE(runWhileServed([] { return !tileValue("revenue").isEmpty() && !tileValue("bikes").isEmpty(); }))
        << shownWindows();
    // His bikes are rented at the second point only: its rentals on the
    // stand-in, counted and summed here.
    int rentals = 0;
    long long paid = 0;
    for (const Json& rental : standinRows("rentals", "point_id", seedId(SeedKind::point, 2))) {
        ++rentals;
        paid += std::llround(rental.at("payload").value("paid_amount", 0.0));
    }
    ASSERT_GT(rentals, 0);
    EXPECT_EQ(tileValue("rentals"), QString::number(rentals));
    EXPECT_GT(tileValue("bikes").toInt(), 0) << tileValue("bikes").toStdString();
    const QString revenue = tileValue("revenue");
    EXPECT_TRUE(revenue.endsWith(QStringLiteral("₽"))) << revenue.toStdString();
    EXPECT_EQ(QString(revenue).remove(QRegularExpression(QStringLiteral("[^0-9]"))), QString::number(paid))
        << revenue.toStdString();
    saveShots(QStringLiteral("standin_partner_statistics"));
}

}  // namespace
}  // namespace nurv::testing
