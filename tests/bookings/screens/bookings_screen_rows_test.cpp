// The bookings screen builds its rows a page at a time: the first page at
// once, the next one each time the list is scrolled to its end.

#include "bookings/screens/bookings_screen.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include "support/fake_clock.h"

namespace nurv {
namespace {

class BookingsScreenRowsTest : public ::testing::Test {
protected:
    // Shows `count` bookings of the day, each of one bike.
    void show(int count) {
        auto bookings = std::make_shared<std::vector<BookingRecord>>();
        for (int i = 1; i <= count; ++i) {
            BookingRecord b;
            b.id = i;
            b.status = "reserved";
            b.start_time = "2026-06-01T09:00:00Z";
            b.inventory_id = i;
            b.inventory_name = "Stels " + std::to_string(i);
            b.client_name = "Смирнова Ольга";
            bookings->push_back(b);
        }
        BookingsScreenConfig config;
        config.bookings = bookings;
        screen.setConfig(std::move(config));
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
