// The bookings screen builds its rows a page at a time: the first page at
// once, the next one each time the list is scrolled to its end.

#include "bookings/screens/bookings_screen.h"

#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include "support/fake_clock.h"

namespace nurv {
namespace {

class BookingsScreenRowsTest : public ::testing::Test {
protected:
    // `count` bookings of the day, each of one bike.
    static std::vector<BookingRecord> bookingsOfTheDay(int count) {
        std::vector<BookingRecord> bookings;
        for (int i = 1; i <= count; ++i) {
            BookingRecord b;
            b.id = i;
            b.status = "reserved";
            b.start_time = "2026-06-01T09:00:00Z";
            b.inventory_id = i;
            b.inventory_name = "Stels " + std::to_string(i);
            b.client_name = "Смирнова Ольга";
            bookings.push_back(b);
        }
        return bookings;
    }
    static BookingsScreenConfig configOf(std::vector<BookingRecord> bookings, bool busy = false) {
        BookingsScreenConfig config;
        config.bookings = std::make_shared<const std::vector<BookingRecord>>(std::move(bookings));
        config.busy = busy;
        return config;
    }
    // Shows `count` bookings of the day.
    void show(int count) {
        screen.setConfig(configOf(bookingsOfTheDay(count)));
        screen.resize(1200, 700);
        screen.show();
        settle();
    }
    void settle() {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
    // The rows of the list shown now.
    std::vector<std::int64_t> rowIds() const {
        std::vector<std::int64_t> ids;
        for (const BookingRecord& b : screen.shownBookings())
            if (screen.findChild<QWidget*>(BookingsScreen::rowName(b)) != nullptr) ids.push_back(b.id);
        return ids;
    }
    void scrollToEnd() {
        QScrollBar* bar = screen.findChild<QScrollArea*>(QStringLiteral("bookings_rows_area"))->verticalScrollBar();
        bar->setValue(bar->maximum());
        settle();
    }

    // 10:00 local on 1 June 2026: the screen's dates start at that day.
    testing::FakeClock clock{*Instant::fromLocalFields({2026, 6, 1, 10, 0, 0, 0})};
    BookingsScreen screen{nullptr, clock};
};

std::vector<std::int64_t> idsUpTo(std::int64_t last) {
    std::vector<std::int64_t> ids;
    for (std::int64_t id = 1; id <= last; ++id) ids.push_back(id);
    return ids;
}

TEST_F(BookingsScreenRowsTest, ALongListBuildsAPageAndTheNextOneAtItsEnd) {
    show(70);
    ASSERT_EQ(screen.shownBookings().size(), 70u);
    EXPECT_EQ(rowIds(), idsUpTo(30));
    scrollToEnd();
    EXPECT_EQ(rowIds(), idsUpTo(60));
    scrollToEnd();
    EXPECT_EQ(rowIds(), idsUpTo(70));
    scrollToEnd();
    EXPECT_EQ(rowIds(), idsUpTo(70));
}

// Built with its first config, the screen builds its rows once: no empty
// list before them, the same rows and figures as a config handed later.
TEST_F(BookingsScreenRowsTest, BuiltWithItsConfigTheRowsAreBuiltOnce) {
    BookingsScreen built{nullptr, clock, configOf(bookingsOfTheDay(5))};
    EXPECT_EQ(built.findChildren<QWidget*>(QStringLiteral("bookings_rows")).size(), 1u);
    EXPECT_EQ(built.findChild<QWidget*>(QStringLiteral("bookings_empty")), nullptr);
    show(5);
    ASSERT_EQ(built.shownBookings().size(), screen.shownBookings().size());
    for (const BookingRecord& b : screen.shownBookings())
        EXPECT_NE(built.findChild<QWidget*>(BookingsScreen::rowName(b)), nullptr) << b.id;
    const auto text = [](const QWidget& of, const char* name) {
        return of.findChild<QLabel*>(QString::fromUtf8(name))->text();
    };
    EXPECT_EQ(text(built, "bookings_summary"), text(screen, "bookings_summary"));
    EXPECT_EQ(text(built, "bookings_count_badge"), text(screen, "bookings_count_badge"));
}

TEST_F(BookingsScreenRowsTest, AShortListShowsEveryRowAndARefreshStartsAgain) {
    show(5);
    EXPECT_EQ(rowIds(), idsUpTo(5));
    show(70);
    scrollToEnd();
    EXPECT_EQ(rowIds(), idsUpTo(60));
    // New bookings: the list is built again with as many rows as before.
    show(45);
    EXPECT_EQ(rowIds(), idsUpTo(45));
}

// The shell hands the screen its config again after each refresh of its
// lists: the same bookings keep the built rows; a changed booking, the busy
// state or the selection build them again.
TEST_F(BookingsScreenRowsTest, TheSameBookingsHandedAgainKeepTheBuiltRows) {
    show(5);
    const auto firstRow = [this] {
        return screen.findChild<QWidget*>(BookingsScreen::rowName(screen.shownBookings().front()));
    };
    const QPointer<QWidget> built = firstRow();
    ASSERT_FALSE(built.isNull());
    screen.setConfig(configOf(bookingsOfTheDay(5)));
    settle();
    EXPECT_FALSE(built.isNull());
    EXPECT_EQ(firstRow(), built.data());
    EXPECT_EQ(rowIds(), idsUpTo(5));

    std::vector<BookingRecord> changed = bookingsOfTheDay(5);
    changed[2].client_name = "Орлова Анна";
    screen.setConfig(configOf(changed));
    settle();
    EXPECT_TRUE(built.isNull());
    QWidget* third = screen.findChild<QWidget*>(BookingsScreen::rowName(changed[2]));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->findChild<QLabel*>(QStringLiteral("booking_client_title"))->text(), QStringLiteral("Орлова Анна"));
    const QPointer<QWidget> rebuilt = firstRow();
    screen.setConfig(configOf(changed, /*busy=*/true));
    settle();
    EXPECT_TRUE(rebuilt.isNull());
    auto* issue = firstRow()->findChild<QPushButton*>(QStringLiteral("booking_issue_button"));
    ASSERT_NE(issue, nullptr);
    EXPECT_FALSE(issue->isEnabled());
    const QPointer<QWidget> busyRow = firstRow();
    screen.runRowAction(screen.shownBookings()[1], "open");
    settle();
    EXPECT_TRUE(busyRow.isNull());
    EXPECT_TRUE(
        screen.findChild<QWidget*>(BookingsScreen::rowName(screen.shownBookings()[1]))->property("selected").toBool());
}

// The screen's texts, its rows and its tiles take their look from one sheet
// per class (the screen's, the tiles' group's): no label or frame parses a
// sheet of its own, and each still shows its ink and fill.
TEST_F(BookingsScreenRowsTest, TheScreenStylesItsPartsOnceAClass) {
    std::vector<BookingRecord> bookings = bookingsOfTheDay(3);
    bookings[1].payment_status = "paid";
    BookingsScreenConfig config = configOf(bookings);
    config.selectedBooking = bookings[0];
    screen.setConfig(config);
    screen.resize(1200, 700);
    screen.show();
    settle();
    // The toolbar's kit parts keep their own; the tiles' group has its one.
    const auto inToolbar = [](const QWidget* part) {
        for (const QWidget* up = part; up != nullptr; up = up->parentWidget())
            if (up->inherits("nurv::SectionToolbar")) return true;
        return false;
    };
    QStringList ownSheets;
    for (QWidget* part : screen.findChildren<QWidget*>()) {
        const bool labelOrFrame = qobject_cast<QLabel*>(part) != nullptr || part->inherits("QFrame");
        if (labelOrFrame && !part->inherits("QAbstractScrollArea") && !part->inherits("nurv::MetricTileGroup") &&
            !inToolbar(part) && !part->styleSheet().isEmpty())
            ownSheets << part->objectName();
    }
    EXPECT_EQ(ownSheets, QStringList()) << ownSheets.join(QStringLiteral(", ")).toStdString();
    const AppColors& colors = currentAppColors();
    const auto named = [this](const QWidget* in, const QString& name) {
        QList<QWidget*> found = in->findChildren<QWidget*>(name);
        return found.isEmpty() ? nullptr : found.front();
    };
    const auto ink = [](const QWidget* part) { return part->palette().color(QPalette::WindowText); };
    // A fill shows as the pixel in the part's middle.
    const auto fill = [](QWidget* part) {
        return part->grab().toImage().pixelColor(part->width() / 2, part->height() - 3).rgb();
    };
    QWidget* first = named(&screen, BookingsScreen::rowName(bookings[0]));
    QWidget* second = named(&screen, BookingsScreen::rowName(bookings[1]));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(ink(named(first, QStringLiteral("booking_title"))), colors.text);
    EXPECT_EQ(named(first, QStringLiteral("booking_title"))->font().weight(), QFont::Bold);
    EXPECT_EQ(ink(named(first, QStringLiteral("booking_client_subtitle"))), colors.textSecondary);
    EXPECT_EQ(ink(named(first, QStringLiteral("booking_status_chip"))), colors.primaryStrong);
    EXPECT_EQ(ink(named(first, QStringLiteral("booking_payment_chip"))), colors.textSecondary);
    EXPECT_EQ(ink(named(second, QStringLiteral("booking_payment_chip"))), colors.primaryStrong);
    EXPECT_EQ(fill(first), colors.primaryTint.rgb());
    EXPECT_EQ(fill(second), colors.surface.rgb());
    EXPECT_EQ(ink(named(&screen, QStringLiteral("bookings_title"))), colors.text);
    EXPECT_EQ(named(&screen, QStringLiteral("bookings_title"))->font().pixelSize(), 22);
    EXPECT_EQ(ink(named(&screen, QStringLiteral("bookings_summary"))), colors.textSecondary);
    EXPECT_EQ(ink(named(&screen, QStringLiteral("bookings_metrics_0_value"))), colors.text);
    EXPECT_EQ(named(&screen, QStringLiteral("bookings_metrics_0_value"))->font().pixelSize(), 18);
}

TEST_F(BookingsScreenRowsTest, ATapDeepInTheListKeepsItsRowsAndItsPlace) {
    show(70);
    scrollToEnd();
    ASSERT_EQ(rowIds(), idsUpTo(60));
    QScrollBar* bar = screen.findChild<QScrollArea*>(QStringLiteral("bookings_rows_area"))->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    settle();
    const int place = bar->value();
    const BookingRecord deep = screen.shownBookings()[44];
    screen.runRowAction(deep, "open");
    settle();
    EXPECT_EQ(rowIds(), idsUpTo(60));
    EXPECT_EQ(bar->value(), place);
    ASSERT_TRUE(screen.visibleSelection().has_value());
    EXPECT_EQ(screen.visibleSelection()->id, 45);
}

}  // namespace
}  // namespace nurv
