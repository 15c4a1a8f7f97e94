#include "navigation/frame/online_request_alert_view.h"

#include "../../ui/ui_screenshots.h"
#include "ui/theme/app_colors.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace nurv {
namespace {

RepairRecord repair(std::string client, std::string bike, std::string description) {
    RepairRecord r;
    r.id = -12;
    r.client_name = std::move(client);
    r.bike_name = std::move(bike);
    r.description = std::move(description);
    return r;
}

BookingRecord booking(std::string client, std::string item, std::string comment) {
    BookingRecord b;
    b.id = 4;
    b.client_name = std::move(client);
    b.inventory_name = std::move(item);
    b.comment = std::move(comment);
    return b;
}

QString labelText(QWidget& view, const char* name) {
    auto* label = view.findChild<QLabel*>(QString::fromLatin1(name));
    return label != nullptr ? label->text() : QStringLiteral("<none>");
}

TEST(OnlineRequestAlertView, CardLines) {
    struct Case {
        OnlineRequestAlertCard card;
        std::string name, title, line;
    };
    const Case cases[] = {
        {repairRequestAlertCard({repair(" Иван ", "Stels 700", "site_repair: цепь"), 0}), "online_repair_request_alert",
         "Онлайн-заявка на ремонт", "Иван · Stels 700"},
        {repairRequestAlertCard({repair("", "Stels 700", "site_repair: цепь"), 0}), "online_repair_request_alert",
         "Онлайн-заявка на ремонт", "Stels 700"},
        {repairRequestAlertCard({repair(" ", "", "  site_repair: цепь "), 0}), "online_repair_request_alert",
         "Онлайн-заявка на ремонт", "site_repair: цепь"},
        {onlineBookingAlertCard({booking("Анна", "Шоссейник", "site_booking: 2 часа"), 3}), "online_booking_alert",
         "Онлайн-бронь", "Анна · Шоссейник"},
        {onlineBookingAlertCard({booking("", "", "online booking"), 0}), "online_booking_alert", "Онлайн-бронь",
         "online booking"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.card.objectName, c.name);
        EXPECT_EQ(c.card.title, c.title);
        EXPECT_EQ(c.card.line, c.line);
    }
    EXPECT_EQ(onlineBookingAlertCard({booking("Анна", "", ""), 3}).more, 3u);
}

TEST(OnlineRequestAlertView, ShowsTextsAndCountAndRunsTheButtons) {
    struct Case {
        std::size_t more;
        QString moreText;
    };
    for (const Case& c :
         {Case{0, QStringLiteral("<none>")}, Case{1, QStringLiteral("ещё 1")}, Case{2, QStringLiteral("ещё 2")}}) {
        int opened = 0;
        int dismissed = 0;
        OnlineRequestAlertView view(
            repairRequestAlertCard({repair("Иван", "Stels", ""), c.more}), [&] { ++opened; }, [&] { ++dismissed; });
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        EXPECT_EQ(view.objectName(), QStringLiteral("online_repair_request_alert"));
        EXPECT_EQ(labelText(view, "online_request_alert_title"), QStringLiteral("Онлайн-заявка на ремонт"));
        EXPECT_EQ(labelText(view, "online_request_alert_line"), QStringLiteral("Иван · Stels"));
        EXPECT_EQ(labelText(view, "online_request_alert_more"), c.moreText);
        auto* open = view.findChild<QPushButton*>(QStringLiteral("online_request_alert_open"));
        auto* dismiss = view.findChild<QPushButton*>(QStringLiteral("online_request_alert_dismiss"));
        ASSERT_NE(open, nullptr);
        ASSERT_NE(dismiss, nullptr);
        EXPECT_EQ(open->text(), QStringLiteral("Открыть"));
        EXPECT_EQ(dismiss->text(), QStringLiteral("Скрыть"));
        QTest::mouseClick(open, Qt::LeftButton);
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(dismissed, 0);
        QTest::mouseClick(dismiss, Qt::LeftButton);
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(dismissed, 1);
    }
}

TEST(OnlineRequestAlertView, WithoutHandlersTheButtonsDoNothing) {
    OnlineRequestAlertView view(onlineBookingAlertCard({booking("Анна", "", ""), 0}), nullptr, nullptr);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QTest::mouseClick(view.findChild<QPushButton*>(QStringLiteral("online_request_alert_open")), Qt::LeftButton);
    QTest::mouseClick(view.findChild<QPushButton*>(QStringLiteral("online_request_alert_dismiss")), Qt::LeftButton);
    EXPECT_TRUE(view.isVisible());
}

TEST(OnlineRequestAlertView, Screenshots) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        OnlineRequestAlertView view(onlineBookingAlertCard({booking("Анна Петрова", "Шоссейник", ""), 2}), nullptr,
                                    nullptr);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        EXPECT_TRUE(testing::saveScreenshot(
            view, dark ? QStringLiteral("online_request_alert_dark") : QStringLiteral("online_request_alert_light")));
    }
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv
