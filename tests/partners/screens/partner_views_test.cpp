// The partner views over the fake server without the shell: the fleet view
// (money only when the totals are complete, 150 bikes in two pages, a bike's
// rentals without readings), the payout history (230 payouts counted
// without applied_count, a failed second page keeping the first), the
// workspace's actions per capability set, and the column rules by width.

#include "partners/model/partner_text_formats.h"
#include "partners/screens/panels/partner_settlement_panels.h"
#include "partners/screens/panels/partner_stats_blocks.h"
#include "partners/screens/partner_fleet_view.h"
#include "partners/screens/partner_statistics_page.h"
#include "partners/screens/partner_workspace.h"
#include "partners/screens/payout_history_dialog.h"

#include "partner_fixture.h"
#include "support/partner_routes.h"
#include "ui/theme/app_colors.h"
#include "ui/ui_screenshots.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QUrl>

#include <memory>
#include <stdexcept>

namespace nurv::testing {
namespace {

Json fleetBike(int n) {
    return Json{{"id", "b-" + std::to_string(n)},
                {"inventory_number", std::to_string(n)},
                {"name", "Stels"},
                {"status", "available"},
                {"completed_rentals", 2},
                {"distance_km", 4.5},
                {"rental_minutes", 90},
                {"paid_rent_net", "300.00"},
                {"accrued", "150.00"}};
}

std::vector<QString> texts(QWidget& root, const QString& name) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::vector<QString> found;
    for (QLabel* label : root.findChildren<QLabel*>(name)) found.push_back(label->text());
    return found;
}

class PartnerViewsTest : public PartnerClientTest {
protected:
    void TearDown() override {
        setAppDarkMode(false);
        PartnerClientTest::TearDown();
    }
    // The view rebuilt in each mode on the page background.
    static void saveViewShots(QWidget& view, const std::function<void()>& rebuild, const QString& name) {
        for (const bool dark : {false, true}) {
            setAppDarkMode(dark);
            rebuild();
            spinPending();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            fillWithPageBackground(view);
            view.repaint();
            EXPECT_TRUE(saveScreenshot(view, name + (dark ? QStringLiteral("_dark") : QStringLiteral("_light"))));
        }
        setAppDarkMode(false);
    }
    bool settle(const std::function<bool()>& done) { return spinUntil(done); }
};

TEST_F(PartnerViewsTest, FleetViewShowsMoneyOnlyWhenCompleteAndPagesTheBikes) {
    std::vector<Json> bikes;
    for (int n = 0; n < 150; ++n) bikes.push_back(fleetBike(n));
    bool complete = false;
    server.route("GET", "/api/partner-rentals/fleet", [&](const RecordedRequest& request) {
        const auto offset = static_cast<std::size_t>(std::stoi(partnerQueryValue(request, "offset")));
        return FakeResponse::json(200, serving::partnerFleetAnswer(bikes, complete, offset, 100));
    });
    server.route("GET", "/api/partner-rentals/rentals",
                 FakeResponse::json(200, Json{{"items", Json::array({Json{{"status", "closed"}}})}, {"total", 1}}));
    PartnerFleetView view(makePartnerFleetStatisticsState(client.get(), std::string(kPartnerId)));
    view.resize(1000, 700);
    view.show();
    ASSERT_TRUE(settle([&] { return view.state()->fleet && !view.state()->busy; }));
    EXPECT_EQ(texts(view, QStringLiteral("partner_fleet_card_value"))[0], QStringLiteral("Требуется сверка"));
    EXPECT_EQ(texts(view, QStringLiteral("partner_fleet_card_value"))[1], QStringLiteral("Требуется сверка"));
    const QString firstRow = texts(view, QStringLiteral("partner_fleet_bike_subtitle")).front();
    EXPECT_TRUE(firstRow.endsWith(QStringLiteral("Выручка: сверка · Тебе: сверка · Каристу: сверка")))
        << firstRow.toStdString();
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("partner-fleet-odometer")), nullptr);
    auto* more = view.findChild<QPushButton*>(QStringLiteral("partner-fleet-more-bikes"));
    ASSERT_NE(more, nullptr);
    complete = true;
    QTest::mouseClick(more, Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return !view.state()->busy && view.state()->fleet->at("items").size() == 150U; }));
    spinPending();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view.findChild<QPushButton*>(QStringLiteral("partner-fleet-more-bikes")), nullptr);
    EXPECT_EQ(partnerQueryValue(server.requests().back(), "offset"), "100");
    spinPending();
    EXPECT_EQ(texts(view, QStringLiteral("partner_fleet_card_value"))[0], QStringLiteral("22\u00a0500\u00a0₽"));
    // A bike without operator_amount while money is confirmed: "— ₽".
    EXPECT_TRUE(texts(view, QStringLiteral("partner_fleet_bike_subtitle"))
                    .front()
                    .endsWith(QStringLiteral("Каристу: — ₽")));
    saveViewShots(
        view, [&] { view.refresh(); }, QStringLiteral("partner_fleet_view"));
    // One bike's rentals: no readings read "нет показаний" and dashes.
    QTest::mouseClick(view.findChild<QPushButton*>(QStringLiteral("partner-fleet-bike-0")), Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return !view.state()->busy && !view.state()->bikeRentals.empty(); }));
    spinPending();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(texts(view, QStringLiteral("partner-fleet-title")).front(), QStringLiteral("Карточка велосипеда"));
    EXPECT_EQ(texts(view, QStringLiteral("partner_fleet_rental_details")).front(),
              QStringLiteral("Пробег: нет показаний км\nОдометр при выдаче: —\nПри возврате: —\nСтатус: closed"));
    EXPECT_EQ(partnerQueryValue(server.requests().back(), "bike_id"), "b-0");
    for (QPushButton* rental : view.findChildren<QPushButton*>(QStringLiteral("partner-fleet-rental-0")))
        rental->click();
    saveViewShots(
        view,
        [&] {
            view.refresh();
            spinPending();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            for (QPushButton* rental : view.findChildren<QPushButton*>(QStringLiteral("partner-fleet-rental-0")))
                rental->click();
        },
        QStringLiteral("partner_fleet_bike_rentals"));
}

TEST_F(PartnerViewsTest, PayoutHistoryCountsTheTotalAndKeepsAFailedPagesRows) {
    server.route("GET", "/api/partner-rentals/payouts", [](const RecordedRequest& request) {
        if (partnerQueryValue(request, "offset") != "0") return FakeResponse::json(503, Json::object());
        Json items = Json::array();
        for (int i = 0; i < 100; ++i) items.push_back(Json{{"amount", "10.00"}, {"state", "applied"}});
        return FakeResponse::json(200, Json{{"items", items}, {"paid_total", "2300.00"}, {"total", 230}});
    });
    auto state = std::make_shared<PayoutHistoryDialogState>();
    state->title = "Мои выплаты";
    state->ownView = true;
    state->loader = partnerPayoutsLoader(client.get(), std::nullopt);
    PayoutHistoryDialog dialog(state);
    dialog.show();
    ASSERT_TRUE(settle([&] { return dialog.rowsShown() == 100 && !state->loading; }));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("payout_history_summary"))->text(),
              QString::fromStdString("Всего выплачено " + formatMoneyValueExact(Json("2300.00")) + " · 230 выплат"));
    auto* more = dialog.findChild<QPushButton*>(QStringLiteral("payout_history_more"));
    ASSERT_TRUE(more->isVisible());
    QTest::mouseClick(more, Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return !state->loading && state->message.has_value(); }));
    EXPECT_EQ(dialog.rowsShown(), 100);
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("payout_history_error"))->text(),
              QStringLiteral("Следующие выплаты не загрузились. Уже показанные сохранены."));
    EXPECT_EQ(partnerQueryValue(server.requests().back(), "partner_id"), "");
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        auto again = std::make_shared<PayoutHistoryDialogState>(*state);
        again->payouts.clear();
        again->firstPage.reset();
        again->message.reset();
        again->loading = false;
        again->mounted = true;
        PayoutHistoryDialog shown(again);
        shown.show();
        ASSERT_TRUE(settle([&] { return shown.rowsShown() == 100 && !again->loading; }));
        spinPending();
        EXPECT_TRUE(saveScreenshot(shown, dark ? QStringLiteral("partner_payout_history_dark")
                                               : QStringLiteral("partner_payout_history_light")));
    }
}

struct CapabilityCase {
    Json capabilities;
    bool staff;
    bool statistics;
    bool cabinetPanel;
    bool period;
    bool requisitesNotice;
};

TEST_F(PartnerViewsTest, ActionsPerCapabilitySet) {
    server.route("GET", "/api/partner-rentals/settings",
                 FakeResponse::json(200, Json{{"enabled", true}, {"revision", 1}}));
    routePartnerList(server, {partnerRouteRecord(kPartnerId, "ИП Кузнецов")});
    server.route("GET", "/api/partner-rentals/me",
                 FakeResponse::json(200, partnerRouteRecord(kPartnerId, "ИП Кузнецов")));
    server.route("GET", "/api/partner-rentals/bikes", FakeResponse::json(200, Json{{"items", Json::array()}}));
    server.route("GET", "/api/partner-rentals/rentals", FakeResponse::json(200, Json{{"items", Json::array()}}));
    server.route("GET", "/api/partner-rentals/dashboard",
                 FakeResponse::json(200, Json{{"complete", true},
                                              {"totals", Json::object()},
                                              {"balance", Json::object()},
                                              {"fleet", Json::object()},
                                              {"partner", Json::object()}}));
    server.route("GET", "/api/partner-rentals/settlements", FakeResponse::json(503, Json::object()));
    const Json both{
        {"fleet_statistics_version", 1}, {"statistics_dashboard_version", 1}, {"payout_history_version", 1}};
    const std::vector<CapabilityCase> cases{{both, false, true, false, false, false},
                                            {Json::object(), false, false, true, true, false},
                                            {both, true, true, false, true, true},
                                            {Json::object(), true, false, false, true, true}};
    for (const CapabilityCase& c : cases) {
        server.route("GET", "/api/partner-rentals/capabilities", FakeResponse::json(200, c.capabilities));
        auto state = makePartnersPageState("k", client.get(), actor, c.staff, &clock);
        PartnerWorkspace workspace(state, PartnerWorkspaceServices{});
        workspace.resize(1200, 800);
        workspace.show();
        ASSERT_TRUE(settle([&] { return !state->busy; }));
        spinPending();
        SCOPED_TRACE(c.capabilities.dump() + (c.staff ? " staff" : " partner"));
        EXPECT_EQ(workspace.findChild<PartnerStatisticsPage*>() != nullptr, c.statistics);
        EXPECT_EQ(workspace.findChild<PartnerCabinetPanel*>() != nullptr, c.cabinetPanel);
        EXPECT_EQ(workspace.findChild<QPushButton*>(QStringLiteral("partner-action-period")) != nullptr, c.period);
        EXPECT_EQ(workspace.findChild<QLabel*>(QStringLiteral("partner-action-note")) != nullptr, c.period);
        EXPECT_EQ(workspace.findChild<QLabel*>(QStringLiteral("partner-requisites-missing")) != nullptr,
                  c.requisitesNotice);
        EXPECT_EQ(workspace.findChild<QWidget*>(QStringLiteral("partner-rentals-setting")) != nullptr, c.staff);
        // A failed settlements read is the page's error; no journal without them.
        EXPECT_EQ(state->error, std::string(kPartnersPageLoadFailedText));
        EXPECT_EQ(workspace.findChild<QPushButton*>(QStringLiteral("partner-action-journal")), nullptr);
        // No requisites dialog is handed in: the control is not offered.
        EXPECT_EQ(workspace.findChild<QPushButton*>(QStringLiteral("partner-action-requisites")), nullptr);
    }
}

// A server that answers at once: the whole page load ends inside the
// workspace's construction.
QCoro::Task<Json> answerAtOnce(std::string method, std::string path, std::optional<Json>) {
    const QString route = QUrl(QString::fromStdString(path)).path();
    if (method == "GET" && route == QStringLiteral("/api/partner-rentals/capabilities")) co_return Json::object();
    if (method == "GET" && route == QStringLiteral("/api/partner-rentals/settings")) co_return Json{{"enabled", true}};
    if (method == "GET" && route == QStringLiteral("/api/partner-rentals/partners"))
        co_return Json{
            {"items", Json::array({partnerRouteRecord("pa-1", "ИП Северов"), partnerRouteRecord("pa-2", "ИП Южанин")})},
            {"limit", 100}};
    if (method == "GET" && route == QStringLiteral("/api/partner-rentals/bikes"))
        co_return Json{{"items", Json::array({fleetBike(1)})}, {"limit", 100}};
    if (method == "GET" && route == QStringLiteral("/api/partner-rentals/rentals"))
        co_return Json{{"items", Json::array()}, {"limit", 100}};
    if (method == "GET" && route == QStringLiteral("/api/partner-rentals/settlements"))
        co_return Json{{"currency", "RUB"},
                       {"paid_rent_net", "300.00"},
                       {"accrued", "150.00"},
                       {"paid_out", "0.00"},
                       {"outstanding", "150.00"},
                       {"opening_outstanding", "0.00"},
                       {"closing_outstanding", "150.00"},
                       {"unreconciled_count", 0},
                       {"complete", true},
                       {"items", Json::array()}};
    throw std::runtime_error("no answer to " + method + " " + path);
}

TEST_F(PartnerViewsTest, AnAnswerAtOnceBuildsThePageOnceWithItsCardsStyled) {
    PartnerRentalsApiClient atOnce(
        answerAtOnce, database.get(), [this] { return actor; }, baseAddress, [this] { return loginScope(); });
    auto state = makePartnersPageState("k", &atOnce, actor, true, &clock);
    PartnerWorkspace workspace(state, PartnerWorkspaceServices{});
    ASSERT_FALSE(state->busy);
    // A page built twice would leave the first one waiting for its deletion.
    EXPECT_EQ(workspace.findChildren<QScrollArea*>(QStringLiteral("partner-workspace-scroll")).size(), 1);
    workspace.resize(1200, 800);
    workspace.show();
    spinPending();
    const AppColors& colors = currentAppColors();
    const std::vector<std::pair<QString, QColor>> cards{{QStringLiteral("partner-list-row-0-card"), colors.primaryTint},
                                                        {QStringLiteral("partner-list-row-1-card"), colors.surface},
                                                        {QStringLiteral("partner-bike-row-0"), colors.surface}};
    for (const auto& [name, background] : cards) {
        auto* card = workspace.findChild<QFrame*>(name);
        ASSERT_NE(card, nullptr) << name.toStdString();
        // Inside the border and the rounded corner, left of the texts.
        EXPECT_EQ(card->grab().toImage().pixelColor(5, card->height() / 2), background) << name.toStdString();
    }
}

// answerAtOnce with the first partner under the name given.
QCoro::Task<Json> answerAtOnceNaming(std::shared_ptr<const std::string> firstName, std::string method, std::string path,
                                     std::optional<Json> body) {
    Json answer = co_await answerAtOnce(method, path, std::move(body));
    if (QUrl(QString::fromStdString(path)).path() == QStringLiteral("/api/partner-rentals/partners"))
        answer["items"][0]["name"] = *firstName;
    co_return answer;
}

// The content stays while a load brings what it shows (a toggled setting
// goes back to the state's value); new data or the other colour set build
// it anew.
TEST_F(PartnerViewsTest, TheShownContentStaysWhileItsDataStaysTheSame) {
    auto firstName = std::make_shared<std::string>("ИП Северов");
    PartnerRentalsApiClient atOnce(
        [firstName](std::string method, std::string path, std::optional<Json> body) {
            return answerAtOnceNaming(firstName, std::move(method), std::move(path), std::move(body));
        },
        database.get(), [this] { return actor; }, baseAddress, [this] { return loginScope(); });
    auto state = makePartnersPageState("k", &atOnce, actor, true, &clock);
    PartnerWorkspace workspace(state, PartnerWorkspaceServices{});
    workspace.resize(1200, 800);
    workspace.show();
    spinPending();
    const auto title = [&workspace] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return workspace.findChild<QLabel*>(QStringLiteral("partner-list-row-0-card-title"));
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        bool rebuilt;
        QString shownTitle;
    };
    const std::vector<Step> steps{
        {"the same answers", [&workspace] { workspace.reload(); }, false, QStringLiteral("ИП Северов   ›")},
        {"a toggled setting",
         [&workspace] {
             workspace.findChild<QCheckBox*>(QStringLiteral("partner-rentals-setting"))->setChecked(false);
             workspace.refresh();
         },
         false, QStringLiteral("ИП Северов   ›")},
        {"a renamed partner",
         [&workspace, firstName] {
             *firstName = "ИП Новиков";
             workspace.reload();
         },
         true, QStringLiteral("ИП Новиков   ›")},
        {"the dark colours",
         [&workspace] {
             setAppDarkMode(true);
             workspace.refresh();
         },
         true, QStringLiteral("ИП Новиков   ›")},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const QPointer<QLabel> before(title());
        ASSERT_FALSE(before.isNull());
        step.change();
        ASSERT_FALSE(state->busy);
        QLabel* after = title();
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after != before.data(), step.rebuilt);
        EXPECT_EQ(after->text(), step.shownTitle);
        EXPECT_EQ(workspace.findChildren<QScrollArea*>(QStringLiteral("partner-workspace-scroll")).size(), 1);
        EXPECT_TRUE(workspace.findChild<QCheckBox*>(QStringLiteral("partner-rentals-setting"))->isChecked());
    }
}

TEST(PartnerViewColumnsTest, ColumnsByWidth) {
    const std::vector<std::pair<int, int>> statistics{{1100, 4}, {1099, 3}, {760, 3}, {759, 2}, {480, 2}, {479, 1}};
    for (const auto& [width, columns] : statistics) EXPECT_EQ(statisticsTileColumns(width), columns) << width;
    const std::vector<std::pair<int, int>> settlements{{760, 4}, {759, 2}, {440, 2}, {439, 1}};
    for (const auto& [width, columns] : settlements) EXPECT_EQ(settlementTileColumns(width), columns) << width;
    EXPECT_EQ(partnerTileWidth(1000, 4), 241);
    EXPECT_EQ(statisticsPeriodChipText(PartnerStatisticsPeriod::custom, std::nullopt), "Свой период");
    EXPECT_EQ(statisticsPeriodChipText(PartnerStatisticsPeriod::custom,
                                       PartnerCustomRange{CalendarFields{2026, 3, 1}, CalendarFields{2026, 3, 15}}),
              "01.03.2026 — 15.03.2026");
}

}  // namespace
}  // namespace nurv::testing
