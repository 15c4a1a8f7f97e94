/*
 * Drives the rental history section of an inventory unit, and the dialog listing its whole
 * history, through a loader and an open callback that only record. A test takes a value from
 * history(), hands it to a view and calls settle(), because the read starts from the event loop
 * and not in the constructor. Widgets are then looked up by object name and compared with reads
 * and opened. Both callbacks write into the fixture, so a view must not outlive the test that
 * built it.
 */
#include "inventory/screens/list/inventory_unit_rental_history.h"

#include "core/base/errors.h"
#include "support/fake_clock.h"
#include "ui/records/rental_history_line.h"
#include "ui/theme/app_colors.h"
#include "ui/ui_screenshots.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace nurv {
namespace {

// Days count down from 20 December, so id 1 is the newest rental and id 7 falls on the 14th. Up to
// 11 records keep a two-digit day, which the timestamp format needs.
std::vector<RentalRecord> historyRentals(int count) {
    std::vector<RentalRecord> rentals;
    for (int i = 0; i < count; ++i) {
        RentalRecord rental;
        rental.id = i + 1;
        rental.status = "closed";
        rental.client_name = "Клиент " + std::to_string(i + 1);
        rental.start_time = "2025-12-" + std::to_string(20 - i) + "T10:00:00Z";
        rental.closed_at = "2025-12-" + std::to_string(20 - i) + "T12:00:00Z";
        rentals.push_back(rental);
    }
    return rentals;
}

class InventoryRentalHistoryTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The widget list spans the whole application, so a dialog left visible by one test would
        // be found by the search in the next.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible()) dialog->reject();
        QCoreApplication::processEvents();
    }
    InventoryUnitRentalHistory history(std::vector<RentalRecord> rentals, bool fails = false) {
        InventoryUnitRentalHistory h;
        // The spaces are deliberate: the tests expect the loader to receive "bike-1", so the view
        // has to trim the id before reading.
        h.serverId = " bike-1 ";
        h.revision = 3;
        // Captured by value, since the read runs after history() has returned and its parameters
        // are gone.
        h.loader = [this, rentals, fails](const std::string& id) {
            // Recorded before the throw, so a failed read counts as a read too.
            reads.push_back(id);
            if (fails) throw StateError("cache closed");
            return rentals;
        };
        h.onOpen = [this](const RentalRecord& rental) {
            opened.push_back(rental.id);
            // Worked out at the moment of the tap, as the dialog could still close later and hide
            // a wrong order.
            dialogOpenAtTap = false;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->objectName() == QStringLiteral("inventory-rental-history-all") && top->isVisible())
                    dialogOpenAtTap = true;
        };
        return h;
    }
    // A missing label gives a null string, which compares equal to an empty one, so "no note" can
    // be expected as {}.
    static QString note(QWidget& view) {
        auto* label = view.findChild<QLabel*>(QStringLiteral("inventory-rental-history-note"));
        return label == nullptr ? QString() : label->text();
    }
    static void settle() {
        // Handling one event may post another, hence several passes.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        // processEvents() leaves deleteLater() requests pending; without this, findChild could
        // still return widgets that were already replaced.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    testing::FakeClock clock;
    std::vector<std::string> reads;
    std::vector<std::int64_t> opened;
    // Starts true, so the check for false passes only if onOpen really ran.
    bool dialogOpenAtTap = true;
};

TEST_F(InventoryRentalHistoryTest, AUnitWithoutAServerIdIsNeverRead) {
    InventoryUnitRentalHistory h = history(historyRentals(2));
    h.serverId = "  ";
    InventoryUnitRentalHistoryView view(h, &clock);
    settle();
    EXPECT_EQ(note(view), QString::fromUtf8(kInventoryHistoryAfterSyncText));
    EXPECT_TRUE(reads.empty());
}

TEST_F(InventoryRentalHistoryTest, TheSectionShowsProgressThenTheOutcomeOfTheRead) {
    struct Case {
        int rentals;
        bool fails;
        QString note;
        int rows;
        QString more;  // empty: no button
    };
    // Five rentals fill the section without a button; the sixth brings the button with the total,
    // while the rows stay at five. The failing case has three rentals, to show that none of them
    // appears.
    const std::vector<Case> cases = {
        {0, false, QString::fromUtf8(kInventoryHistoryEmptyText), 0, {}},
        {3, true, QString::fromUtf8(kInventoryHistoryReadFailedText), 0, {}},
        {5, false, {}, 5, {}},
        {6, false, {}, 5, QStringLiteral("Вся история · 6")},
    };
    for (const Case& c : cases) {
        reads.clear();
        InventoryUnitRentalHistoryView view(history(historyRentals(c.rentals), c.fails), &clock);
        EXPECT_NE(view.findChild<QProgressBar*>(QStringLiteral("inventory-rental-history-progress")), nullptr)
            << "the read runs after the card is drawn";
        settle();
        EXPECT_EQ(reads, std::vector<std::string>{"bike-1"}) << c.rentals;
        EXPECT_EQ(view.findChild<QProgressBar*>(QStringLiteral("inventory-rental-history-progress")), nullptr);
        EXPECT_EQ(note(view), c.note) << c.rentals;
        EXPECT_EQ(view.findChildren<RentalHistoryLine*>(QStringLiteral("inventory-rental-history-row")).size(), c.rows);
        auto* more = view.findChild<QPushButton*>(QStringLiteral("inventory-rental-history-more"));
        EXPECT_EQ(more == nullptr ? QString() : more->text(), c.more) << c.rentals;
    }
}

TEST_F(InventoryRentalHistoryTest, ARowOpensItsRentalAndTheWholeHistoryClosesBeforeOpening) {
    InventoryUnitRentalHistoryView view(history(historyRentals(7)), &clock);
    view.show();
    settle();
    const QList<RentalHistoryLine*> rows =
        view.findChildren<RentalHistoryLine*>(QStringLiteral("inventory-rental-history-row"));
    ASSERT_EQ(rows.size(), 5);
    // The second row is id 2, as ids follow the list order from 1.
    QTest::mouseClick(rows[1], Qt::LeftButton);
    EXPECT_EQ(opened, std::vector<std::int64_t>{2});

    auto* more = view.findChild<QPushButton*>(QStringLiteral("inventory-rental-history-more"));
    ASSERT_NE(more, nullptr);
    QTest::mouseClick(more, Qt::LeftButton);
    settle();
    QDialog* dialog = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == QStringLiteral("inventory-rental-history-all") && top->isVisible())
            dialog = qobject_cast<QDialog*>(top);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("История проката · 7"));
    const QList<RentalHistoryLine*> all =
        dialog->findChildren<RentalHistoryLine*>(QStringLiteral("inventory-rental-history-all-row"));
    ASSERT_EQ(all.size(), 7);
    // Index 6 is id 7, a rental the five-row section does not show.
    QTest::mouseClick(all[6], Qt::LeftButton);
    EXPECT_EQ(opened, (std::vector<std::int64_t>{2, 7}));
    EXPECT_FALSE(dialogOpenAtTap) << "the dialog closes before the rental opens";
}

TEST_F(InventoryRentalHistoryTest, Screenshots) {
    std::vector<RentalRecord> rentals = historyRentals(6);
    rentals[0].status = "active";
    // Without a closing time the first line is drawn as a rental still running, above five closed
    // ones.
    rentals[0].closed_at.reset();
    rentals[0].client_name = "Кузнецов Алексей";
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        QWidget host;
        testing::fillWithPageBackground(host);
        // Owned by host, which deletes it at the end of the pass.
        auto* view = new InventoryUnitRentalHistoryView(history(rentals), &clock, &host);
        view->setGeometry(12, 12, 456, 400);
        host.resize(480, 424);
        host.show();
        settle();
        EXPECT_TRUE(testing::saveScreenshot(host, dark ? QStringLiteral("inventory_rental_history_dark")
                                                       : QStringLiteral("inventory_rental_history_light")));
    }
    setAppDarkMode(false);
}

TEST_F(InventoryRentalHistoryTest, TheUnitIsReadAgainOnlyForAnotherIdOrRevision) {
    InventoryUnitRentalHistory h = history(historyRentals(1));
    InventoryUnitRentalHistoryView view(h, &clock);
    settle();
    // Same id and revision as the view already has, so no second read may follow.
    view.setHistory(h);
    settle();
    EXPECT_EQ(reads.size(), 1u);
    h.revision = 4;
    view.setHistory(h);
    settle();
    EXPECT_EQ(reads.size(), 2u);
    h.serverId = "bike-2";
    view.setHistory(h);
    settle();
    // The second "bike-1" comes from revision 4, the last entry from the changed id.
    EXPECT_EQ(reads, (std::vector<std::string>{"bike-1", "bike-1", "bike-2"}));
}

TEST_F(InventoryRentalHistoryTest, ALineReadsAnOpenRentalWithoutEndAndAClosedOneWithoutTimes) {
    RentalRecord open;
    open.status = "active";
    open.start_time = "2025-12-20T10:00:00Z";
    // Only the ending is compared, which leaves the wording of the start time open.
    EXPECT_TRUE(describeRentalPeriod(open, clock).ends_with(" · сдаст без срока")) << describeRentalPeriod(open, clock);
    RentalRecord closed;
    closed.status = "closed";
    closed.start_time = "2025-12-20T10:00:00Z";
    EXPECT_TRUE(describeRentalPeriod(closed, clock).ends_with(" → сдал —")) << describeRentalPeriod(closed, clock);
}

}  // namespace
}  // namespace nurv
