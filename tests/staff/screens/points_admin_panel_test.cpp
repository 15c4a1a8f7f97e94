// The points panel from its inputs: one point cannot be retired; without
// the right to manage points only switching and «Сведения» stay; while the
// lists load every count but «Точек» is "…"; below 980 px only the list
// pane shows; the card counts lines while the list counts rentals.

#include "staff/screens/points/points_admin_panel.h"

#include "ui/kit/data_list_model.h"
#include "ui/kit/data_list_view.h"
#include "ui/kit/metric_tile_group.h"

#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>
#include "support/async_test.h"

namespace nurv {
namespace {

PointsAdminPanelInputs inputsWith(std::vector<RentalPoint> points, bool manage) {
    PointsAdminPanelInputs in;
    in.points = std::move(points);
    if (!in.points.empty()) in.selectedPoint = in.points.front();
    in.mayManagePoints = manage;
    return in;
}

QAbstractButton* buttonOf(PointsAdminPanel& panel, const char* key) {
    auto* button = panel.findChild<QAbstractButton*>(QString::fromUtf8(key));
    EXPECT_NE(button, nullptr) << key;
    return button;
}

TEST(PointsAdminPanelTest, RightsOnePointLoadingAndPanes) {
    const RentalPoint centre{1, "Центральная", std::string("p-1")};
    const RentalPoint park{2, "Парк", std::string("p-2")};
    PointsAdminPanel panel(inputsWith({centre}, true));
    panel.resize(1200, 700);
    panel.show();
    ASSERT_TRUE(nurv::testing::waitForWindowExposed(&panel));
    EXPECT_FALSE(buttonOf(panel, "points-delete")->isEnabled());
    EXPECT_TRUE(buttonOf(panel, "points-rename")->isEnabled());
    EXPECT_TRUE(panel.twoPanes());

    PointsAdminPanelInputs two = inputsWith({centre, park}, true);
    RentalRecord a;
    a.id = 1;
    a.point_name = "Центральная";
    a.status = "active";
    a.group_id = std::string("g-1");
    RentalRecord b = a;
    b.id = 2;
    b.status = "rented";
    two.rentals = {a, b};
    panel.setInputs(two);
    EXPECT_TRUE(buttonOf(panel, "points-delete")->isEnabled());
    // One rental of two bikes: the card and the tile count it once.
    EXPECT_EQ(panel.card()->valueOf(QStringLiteral("Активные прокаты")), QStringLiteral("1"));
    auto* tiles = panel.findChild<MetricTileGroup*>();
    EXPECT_EQ(tiles->valueText(2), QStringLiteral("1"));

    two.loading = true;
    panel.setInputs(two);
    EXPECT_EQ(tiles->valueText(0), QStringLiteral("2"));
    for (int i = 1; i < 4; ++i) EXPECT_EQ(tiles->valueText(i), QStringLiteral("…"));

    PointsAdminPanelInputs viewer = inputsWith({centre, park}, false);
    panel.setInputs(viewer);
    for (const char* key : {"points-add", "points-rename", "points-delete"})
        EXPECT_FALSE(buttonOf(panel, key)->isVisible()) << key;
    EXPECT_TRUE(buttonOf(panel, "points-select")->isEnabled());
    EXPECT_TRUE(buttonOf(panel, "points-details")->isEnabled());
    viewer.busy = true;
    panel.setInputs(viewer);
    EXPECT_FALSE(buttonOf(panel, "points-select")->isEnabled());
    EXPECT_TRUE(buttonOf(panel, "points-details")->isEnabled());

    panel.resize(900, 700);
    EXPECT_FALSE(panel.twoPanes());
    EXPECT_FALSE(panel.findChild<QWidget*>(QStringLiteral("point_details"))->isVisible());

    panel.setInputs(inputsWith({}, true));
    EXPECT_TRUE(panel.findChild<QWidget*>(QStringLiteral("points-empty"))->isVisible());
    EXPECT_FALSE(buttonOf(panel, "points-details")->isEnabled());
}

}  // namespace
}  // namespace nurv
