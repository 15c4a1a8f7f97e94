/*
 * Checks the two pop-up cards that announce a booking or a repair request coming from the web
 * site. The first tests work on plain data: a record and a count of further requests go through
 * siteBookingPopupContent or siteRepairPopupContent, and the resulting texts are compared field by
 * field. The later tests show real widgets, find their parts by object name, click them and count
 * the handler calls. Widget geometry is read after the window is exposed, since sizes and
 * positions are not settled before that. The screenshot test switches the shared colour theme and
 * puts it back to light at the end.
 */
#include "navigation/frame/online_request_alert_view.h"

#include "../../ui/ui_screenshots.h"
#include "ui/theme/app_colors.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include "support/async_test.h"

namespace nurv {
namespace {

RepairRecord repair(std::int64_t id, std::string client, std::string phone, std::string point,
                    std::string description) {
    RepairRecord r;
    r.id = id;
    r.client_name = std::move(client);
    r.client_phone = std::move(phone);
    r.point_name = std::move(point);
    r.description = std::move(description);
    return r;
}

// The test tables fill this by position, so reordering or inserting a member shifts every value
// after it. The default id of 4 lets booking({}) stand for a booking with no texts, times or
// amounts.
struct BookingFields {
    std::int64_t id = 4;
    std::string item, clientName, customerName, clientPhone, customerPhone, point;
    std::optional<std::string> start, end;
    double prepayment = 0, total = 0;
};

// Builds the record from roubles given as plain numbers. The comment is the same service text for
// every booking, and since no expected card text contains it, the content tests also prove that it
// does not leak onto the card.
BookingRecord booking(const BookingFields& f) {
    BookingRecord b;
    b.id = f.id;
    b.inventory_name = f.item;
    b.client_name = f.clientName;
    b.customer_name = f.customerName;
    b.client_phone = f.clientPhone;
    b.customer_phone = f.customerPhone;
    b.point_name = f.point;
    b.start_time = f.start;
    b.end_time = f.end;
    b.prepayment_amount = Money::fromRoubles(f.prepayment);
    b.total_price = Money::fromRoubles(f.total);
    b.comment = "site_booking: 77";
    return b;
}

QString labelText(QWidget& view, const char* name) {
    auto* label = view.findChild<QLabel*>(QString::fromLatin1(name));
    return label != nullptr ? label->text() : QStringLiteral("<none>");
}

// The sign is preceded by a no-break space, which keeps the amount and the currency on one line.
// An ordinary space here would make each comparison of an amount fail.
const std::string kRub = "\u00a0₽";

TEST(SiteBookingPopup, ContentOfTheBookingCard) {
    struct Case {
        const char* what;
        BookingFields fields;
        std::size_t more;
        std::string title, client, details, moreLine;
    };
    // Amounts show which value wins: 500 prepaid of 1200 prints 500, no prepayment with a total of
    // 1234.5 prints 1 234,50, and -5 with a total of 0 prints no amount. Blank strings count as
    // absent, so an item name of spaces falls back to the booking number, where id -12 appears as
    // #12. An absent part also takes its separator with it.
    const Case cases[] = {
        {"everything",
         {4, "  Stels Navigator 500 ", " Анна Петрова ", "", " 8 916 123-45-67 ", "", " Парк ", "2026-06-01T10:00:00",
          "2026-06-01T12:30:00", 500, 1200},
         2,
         "Stels Navigator 500",
         "Анна Петрова · 8 916 123-45-67",
         "Парк · 01.06 10:00 до 01.06 12:30 · 500" + kRub,
         "Еще броней с сайта: 2"},
        {"customer name and phone when the client's are blank; the total without a prepayment",
         {-12, "   ", "  ", "Олег", "", "+79990001122", "", "2026-06-02T09:05:00", std::nullopt, 0, 1234.5},
         1,
         "Бронь #12",
         "Олег · +79990001122",
         "02.06 09:05 · 1\u00a0234,50" + kRub,
         "Еще броней с сайта: 1"},
        {"nobody named, no phone, only the end, no amount",
         {30, "Forward", "", "", "", "", "", std::nullopt, "2026-06-03T18:00:00", 0, 0},
         0,
         "Forward",
         "Клиент не указан",
         "до 03.06 18:00",
         ""},
        {"nothing for the details; a text that is no time stays as it is",
         {31, "Forward", "Иван", "", "", "", "  ", "завтра", "  ", -5, 0},
         0,
         "Forward",
         "Иван",
         "завтра",
         ""},
    };
    for (const Case& c : cases) {
        const SiteRequestPopupContent content = siteBookingPopupContent({booking(c.fields), c.more});
        EXPECT_EQ(content.objectName, "site_booking_popup") << c.what;
        EXPECT_EQ(content.heading, "Новая бронь с сайта") << c.what;
        EXPECT_EQ(content.badge, SiteRequestBadge::calendar) << c.what;
        EXPECT_EQ(content.title, c.title) << c.what;
        EXPECT_EQ(content.titleLines, 4) << c.what;
        EXPECT_EQ(content.clientLine, c.client) << c.what;
        EXPECT_EQ(content.detailsLine, c.details) << c.what;
        EXPECT_EQ(content.detailsLines, 4) << c.what;
        EXPECT_EQ(content.moreLine, c.moreLine) << c.what;
    }
}

TEST(SiteRepairPopup, ContentOfTheRepairCard) {
    struct Case {
        RepairRecord repair;
        std::size_t more;
        std::string title, client, details, moreLine;
    };
    // Description lines that begin with the Russian online-repair mark or with site_repair: are
    // dropped whatever their letter case, and the rest is kept. The last row pins the limit of
    // that rule: "online repair:" in English is not such a mark, so the line stays. A negative id
    // loses its sign, as -21 becomes #21.
    const Case cases[] = {
        {repair(-21, " Пётр ", " +7 916 000 ", " Парк ", "Онлайн-ремонт: R-1\nСкрипит цепь"), 3, "Ремонт #21",
         "Пётр · +7 916 000", "Парк · Скрипит цепь", "Еще заявок на ремонт: 3"},
        {repair(5, "", "", "", "Не тормозит\nSITE_REPAIR: 55\nонлайн-ремонт: x"), 0, "Ремонт #5", "Клиент не указан",
         "Не тормозит", ""},
        {repair(6, "Ира", "", "Центр", "site_repair: 9"), 1, "Ремонт #6", "Ира", "Центр", "Еще заявок на ремонт: 1"},
        {repair(7, "Ира", "", "", "online repair: руль"), 0, "Ремонт #7", "Ира", "online repair: руль", ""},
    };
    for (const Case& c : cases) {
        const SiteRequestPopupContent content = siteRepairPopupContent({c.repair, c.more});
        EXPECT_EQ(content.objectName, "site_repair_popup");
        EXPECT_EQ(content.heading, "Заявка с сайта");
        EXPECT_EQ(content.badge, SiteRequestBadge::wrench);
        EXPECT_EQ(content.title, c.title);
        EXPECT_EQ(content.titleLines, 2);
        EXPECT_EQ(content.clientLine, c.client) << c.title;
        EXPECT_EQ(content.detailsLine, c.details) << c.title;
        EXPECT_EQ(content.detailsLines, 6);
        EXPECT_EQ(content.moreLine, c.moreLine) << c.title;
    }
}

TEST(SiteBookingPopup, ShowsItsTextsInOrderAsPlainTextAndRunsOpenAndClose) {
    struct Case {
        std::size_t more;
        QString moreText;
    };
    for (const Case& c : {Case{0, QStringLiteral("<none>")}, Case{2, QStringLiteral("Еще броней с сайта: 2")}}) {
        int opened = 0;
        int closed = 0;
        BookingFields fields{9,      "<b>Stels</b>",        "Анна",       "",  "", "",
                             "Парк", "2026-06-01T10:00:00", std::nullopt, 300, 0};
        // The counters are captured by reference and declared before the view, so they outlive the
        // handlers that write to them.
        SiteBookingPopup view(
            {booking(fields), c.more}, [&] { ++opened; }, [&] { ++closed; });
        view.show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(&view));
        EXPECT_EQ(view.objectName(), QStringLiteral("site_booking_popup"));
        EXPECT_GE(view.width(), 330);
        EXPECT_LE(view.width(), 390);
        EXPECT_EQ(labelText(view, "site_popup_heading"), QStringLiteral("Новая бронь с сайта"));
        EXPECT_EQ(labelText(view, "site_popup_title"), QStringLiteral("<b>Stels</b>"));
        EXPECT_EQ(labelText(view, "site_popup_client"), QStringLiteral("Анна"));
        EXPECT_EQ(labelText(view, "site_popup_details"), QString::fromStdString("Парк · 01.06 10:00 · 300" + kRub));
        EXPECT_EQ(labelText(view, "site_popup_more"), c.moreText);
        // A web-site text never renders as markup.
        for (QLabel* label : view.findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
        // Top to bottom: heading, title, client, details, more.
        const auto top = [&view](const char* name) {
            auto* label = view.findChild<QLabel*>(QString::fromLatin1(name));
            // Label positions are relative to their own parents, so they are mapped into the card
            // before being compared. A missing label gives -1, above anything on the card; the
            // text checks earlier have already ruled that out for the labels compared here.
            return label == nullptr ? -1 : label->mapTo(&view, QPoint(0, 0)).y();
        };
        EXPECT_LT(top("site_popup_heading"), top("site_popup_title"));
        EXPECT_LT(top("site_popup_title"), top("site_popup_client"));
        EXPECT_LT(top("site_popup_client"), top("site_popup_details"));
        // Without further requests the label is absent and top() would give -1, so the comparison
        // would fail for a correct card.
        if (c.more > 0) {
            EXPECT_LT(top("site_popup_details"), top("site_popup_more"));
        }

        auto* cross = view.findChild<QToolButton*>(QStringLiteral("site_popup_close"));
        ASSERT_NE(cross, nullptr);
        EXPECT_EQ(cross->toolTip(), QStringLiteral("Закрыть"));
        // A click anywhere on the card (its title included) opens it.
        QTest::mouseClick(view.findChild<QLabel*>(QStringLiteral("site_popup_title")), Qt::LeftButton);
        // Six pixels above the bottom edge the click lands on the card itself, away from the title
        // clicked just before. Together they bring the count to 2.
        QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(view.width() / 2, view.height() - 6));
        EXPECT_EQ(opened, 2);
        EXPECT_EQ(closed, 0);
        // The cross lies on a card that opens on a click, so its own click must not also reach the
        // card: opened stays at 2 while closed becomes 1.
        QTest::mouseClick(cross, Qt::LeftButton);
        EXPECT_EQ(opened, 2);
        EXPECT_EQ(closed, 1);
    }
}

TEST(SiteBookingPopup, LongTextsKeepTheirLineLimits) {
    // Four hundred letters without a space offer no place to wrap between words, the hardest case
    // for the width and line limits. The item name below instead has spaces between words of 60
    // letters, so it tests ordinary wrapping with overlong words.
    const std::string longText(400, 'w');
    BookingFields fields{1, std::string(), longText, "", "", "", longText, std::nullopt, std::nullopt, 0, 0};
    fields.item = "Велосипед " + std::string(60, 'x') + " " + std::string(60, 'y') + " " + std::string(60, 'z');
    SiteBookingPopup view({booking(fields), 0}, nullptr, nullptr);
    view.show();
    ASSERT_TRUE(nurv::testing::waitForWindowExposed(&view));
    EXPECT_LE(view.width(), 390);
    struct Limit {
        const char* name;
        int lines;
    };
    for (const Limit& limit :
         {Limit{"site_popup_title", 4}, Limit{"site_popup_client", 2}, Limit{"site_popup_details", 4}}) {
        auto* label = view.findChild<QLabel*>(QString::fromLatin1(limit.name));
        ASSERT_NE(label, nullptr) << limit.name;
        // The limit is measured in the label's own font, so it holds at any font size; the 2
        // pixels allow for rounding. With a line spacing of 16, four lines may take up to 66
        // pixels.
        EXPECT_LE(label->height(), label->fontMetrics().lineSpacing() * limit.lines + 2) << limit.name;
    }
}

// Null handlers must be accepted. The card also stays visible after a click on its cross, which
// shows that hiding it is left to the close handler.
TEST(SiteBookingPopup, WithoutHandlersTheCardAndItsCrossDoNothing) {
    SiteBookingPopup view({booking({}), 0}, nullptr, nullptr);
    view.show();
    ASSERT_TRUE(nurv::testing::waitForWindowExposed(&view));
    QTest::mouseClick(&view, Qt::LeftButton);
    QTest::mouseClick(view.findChild<QToolButton*>(QStringLiteral("site_popup_close")), Qt::LeftButton);
    EXPECT_TRUE(view.isVisible());
}

TEST(SiteBookingPopup, Screenshots) {
    for (const bool dark : {false, true}) {
        // The theme is set before the views are built, so that both cards of this pass are created
        // with the colours their picture is named after.
        setAppDarkMode(dark);
        BookingFields fields{44,
                             "Stels Navigator 500",
                             "Анна Петрова",
                             "",
                             "8 916 123-45-67",
                             "",
                             "Парк Горького",
                             "2026-06-01T10:00:00",
                             "2026-06-01T13:00:00",
                             500,
                             1500};
        SiteBookingPopup view({booking(fields), 2}, nullptr, nullptr);
        view.show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(&view));
        EXPECT_TRUE(testing::saveScreenshot(
            view, dark ? QStringLiteral("site_booking_popup_dark") : QStringLiteral("site_booking_popup_light")));
        SiteRepairPopup repairView(
            {repair(-21, "Пётр", "+7 916 000-00-00", "Парк", "Онлайн-ремонт: R-1\nСкрипит цепь"), 1}, nullptr, nullptr);
        repairView.show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(&repairView));
        EXPECT_TRUE(testing::saveScreenshot(
            repairView, dark ? QStringLiteral("site_repair_popup_dark") : QStringLiteral("site_repair_popup_light")));
    }
    // The theme is shared by the whole test program, so leaving it dark would change the look of
    // widgets in later tests.
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv
