// A rental closed and reopened by the administrator through the window
// against the stand-in: «Вернуть в действующие» brings it back to the list
// as running on both sides, its bike stays rented, and it closes once more.

#include "rentals/changes/screens/close_rental_dialog.h"
#include "ui/controls/lines_text_field.h"

#include "standin_day_fixture.h"

#include <QPushButton>

namespace nurv::testing {
namespace {

class StandinReopenWindowTest : public StandinDayTest {
protected:
    // The row menu of the rental's row in the list, then its entry.
    void chooseEntryOfRental(const std::string& rentalId, const char* entry) {
        // The entry is chosen by row position, so running work and sync must end first; a list
        // that changed after the lookup could put another rental at that index.
        ASSERT_TRUE(runWhileServed([this] { return !view->state().busy && !view->state().syncRunning; }));
        RentalsScreen* list = rentalsScreen();
        ASSERT_NE(list, nullptr);
        int index = -1;
        ASSERT_TRUE(runWhileServed(
            [&] {
                const std::vector<RentalGroup> groups = list->shownGroups();
                // The index counts groups, not bikes: a pair is one group with two records and
                // takes one position. The lookup relies on the list showing its rows in the order
                // of shownGroups and on each group having at least one record. An index still at
                // -1 keeps the wait going until it runs out.
                for (std::size_t i = 0; i < groups.size(); ++i)
                    if (groups[i].records.front().group_id.value_or("") == rentalId) index = static_cast<int>(i);
                return index >= 0;
            },
            100))
            << rentalId << " is not listed";
        chooseRowMenuEntry(list->list(), index, QString::fromLatin1(entry));
    }
    // «Закрыть прокат» at the amount the dialog proposes, delivered.
    void closeFromTheList(const std::string& rentalId) {
        // Taken before the dialog opens, because a test may close the same rental twice. If the
        // first close takes the count from 0 to 1, the second starts at 1 and must wait for 2; a
        // fixed target of 1 would be met at once by the old close.
        const int closesBefore = closesStored();
        ASSERT_NO_FATAL_FAILURE(chooseEntryOfRental(rentalId, "close"));
        auto* close = shownAs<CloseRentalDialog>(QStringLiteral("closeRentalDialog"));
        ASSERT_NE(close, nullptr) << shownWindows();
        auto* submit = close->findChild<QPushButton*>(QStringLiteral("rental-close-submit"));
        ASSERT_NE(submit, nullptr);
        // A click on a disabled button does nothing in Qt, so the wait keeps the click from being
        // lost.
        ASSERT_TRUE(runWhileServed([&] { return submit->isEnabled(); }, 100));
        click(submit);
        ASSERT_TRUE(
            runWhileServed([] { return shownWidget<QWidget>(QStringLiteral("closeRentalDialog")) == nullptr; }, 200))
            << shownWindows();
        // The close is stored once its flow has ended; the close of a
        // reopened rental asks its reason first.
        ASSERT_TRUE(runWhileServed(
            [&] {
                // The wait's condition also answers the reason dialog when it turns up. A first
                // close may never show it, so waiting for it outright would fail there.
                if (QWidget* asked = shownWidget<QWidget>(QStringLiteral("textEntryDialog")); asked != nullptr) {
                    // The field is filled only while empty. The condition runs repeatedly, and
                    // without this check a dialog still on screen after Return would get the text
                    // and the key again.
                    if (auto* reason = asked->findChild<LinesTextField*>(QStringLiteral("textEntryField"));
                        reason != nullptr && reason->text().isEmpty()) {
                        reason->setText(QStringLiteral("Клиент вернул велосипед"));
                        QTest::keyClick(reason, Qt::Key_Return);
                    }
                }
                return closesStored() > closesBefore;
            },
            300))
            << shownWindows();
        ASSERT_NO_FATAL_FAILURE(syncEverything());
        ASSERT_EQ(standinStatus(rentalId), "completed")
            << shownWindows()
            << ::testing::PrintToString(
                   rows("SELECT entity_type || ' ' || json_extract(payload_json,'$.kind') || ' ' || operation "
                        "FROM next_entity_cache WHERE entity_type='business_operations'"))
            << ::testing::PrintToString(standin.requestLog());
    }
    // «Вернуть в действующие» with its reason, stored and delivered.
    void reopenFromTheList(const std::string& rentalId, const QString& why) {
        ASSERT_NO_FATAL_FAILURE(chooseEntryOfRental(rentalId, "reopen"));
        QWidget* reasonDialog = waitShown(QStringLiteral("textEntryDialog"));
        ASSERT_NE(reasonDialog, nullptr) << shownWindows();
        auto* reason = reasonDialog->findChild<LinesTextField*>(QStringLiteral("textEntryField"));
        ASSERT_NE(reason, nullptr);
        reason->setText(why);
        QTest::keyClick(reason, Qt::Key_Return);
        // Expects exactly one stored reopening, so this helper fits one reopening per test,
        // starting from a cache that holds none.
        ASSERT_TRUE(runWhileServed(
            [&] {
                return one("SELECT COUNT(*) FROM next_entity_cache WHERE entity_type='business_operations' AND "
                           "json_extract(payload_json,'$.kind')='rental_reopen'") == "1";
            },
            300))
            << shownWindows();
        ASSERT_NO_FATAL_FAILURE(syncEverything());
    }
    // The administrator's own shift of the day, held by the stand-in.
    void openAdministratorsShift() {
        ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::cash));
        ASSERT_TRUE(runWhileServed([this] { return drawerText().endsWith(QStringLiteral("₽")); }, 300));
        ASSERT_TRUE(runWhileServed([this] { return !view->state().busy; }, 300));
        ASSERT_NO_FATAL_FAILURE(openShiftAlone());
        ASSERT_TRUE(runWhileServed([&] { return standinRows("cash_shifts", "status", "open").size() == 1; }))
            << ::testing::PrintToString(standin.requestLog());
        ASSERT_TRUE(runWhileServed(
            [this] { return !cash->flows().cashShiftTransitionInProgress() && !view->state().busy; }, 300));
    }
    // Counts full closes and partial returns together. COUNT(*) yields a number even with no
    // matching rows, so the conversion has digits to read.
    int closesStored() {
        return std::stoi(
            one("SELECT COUNT(*) FROM next_entity_cache WHERE entity_type='business_operations' AND "
                "json_extract(payload_json,'$.kind') IN ('rental_close','partial_rental_return')"));
    }
    std::string standinStatus(const std::string& rentalId) const {
        return standinState()["entities"]["rentals"][rentalId].value("payload", Json::object()).value("status", "");
    }
    // Gives a null Json for no item or for several, so it suits only rentals of one bike.
    Json standinItem(const std::string& rentalId) const {
        const std::vector<Json> items = standinRows("rental_items", "rental_id", rentalId);
        return items.size() == 1 ? items.front().at("payload") : Json();
    }
    std::string standinBikeStatus(const std::string& bikeId) const {
        return standinState()["entities"]["bikes"][bikeId].value("payload", Json::object()).value("status", "");
    }
    // Reads the list once, without waiting. The marker for an absent rental or screen differs from
    // the statuses compared, so a failure tells "not listed" from "wrong status".
    std::string shownStatus(const std::string& rentalId) const {
        if (RentalsScreen* list = rentalsScreen())
            for (const RentalGroup& group : list->shownGroups())
                if (group.records.front().group_id.value_or("") == rentalId) return group.records.front().status;
        return "<not shown>";
    }
    // The window's own copy of the bike, to be held against standinBikeStatus.
    std::string localBikeStatus(const std::string& bikeId) {
        return one(
            "SELECT json_extract(payload_json,'$.status') FROM next_entity_cache WHERE entity_type='bikes' AND "
            "entity_id='" +
            bikeId + "'");
    }
};

TEST_F(StandinReopenWindowTest, AReopenedRentalStaysListedKeepsItsBikeAndClosesAgain) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("admin"), QStringLiteral("velo-admin"), std::nullopt));
    ASSERT_NO_FATAL_FAILURE(openAdministratorsShift());
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::rental));
    ASSERT_TRUE(runWhileServed([this] { return rentalsScreen() != nullptr && !view->state().busy; }));

    // A running rental of one bike.
    std::string rental;
    ASSERT_TRUE(runWhileServed(
        [&] {
            for (const RentalGroup& group : rentalsScreen()->shownGroups()) {
                const std::string id = group.records.front().group_id.value_or("");
                if (rental.empty() && group.records.size() == 1 && standinStatus(id) == "active") rental = id;
            }
            return !rental.empty();
        },
        100));
    const std::string bike = standinItem(rental).value("bike_id", "");
    ASSERT_FALSE(bike.empty());
    ASSERT_NO_FATAL_FAILURE(closeFromTheList(rental));
    // Proves the bike was freed, so "rented" after the reopening is a real change.
    EXPECT_EQ(standinBikeStatus(bike), "available");
    ASSERT_TRUE(runWhileServed([&] { return shownStatus(rental) == "completed"; }, 100)) << shownStatus(rental);

    ASSERT_NO_FATAL_FAILURE(reopenFromTheList(rental, QStringLiteral("Закрыли по ошибке")));
    // Fatal, because the checks below and the second close need a running rental.
    ASSERT_EQ(standinStatus(rental), "active") << shownWindows();

    // Running on both sides, its item too, its bike rented here and there
    // and the rental listed as running.
    EXPECT_EQ(standinItem(rental).value("status", ""), "active") << standinItem(rental).dump();
    EXPECT_EQ(standinBikeStatus(bike), "rented");
    EXPECT_EQ(localBikeStatus(bike), "rented");
    EXPECT_EQ(one("SELECT json_extract(payload_json,'$.status') FROM next_entity_cache WHERE "
                  "entity_type='rental_items' AND json_extract(payload_json,'$.rental_id')='" +
                  rental + "'"),
              "active");
    EXPECT_TRUE(runWhileServed([&] { return shownStatus(rental) == "active"; }, 100)) << shownStatus(rental);

    // And it closes again, its bike free.
    ASSERT_NO_FATAL_FAILURE(closeFromTheList(rental));
    // A close made here leaves the item "completed", while the seed's closed rental in the next
    // test has its item "returned"; reopening must turn both into "active".
    EXPECT_EQ(standinItem(rental).value("status", ""), "completed");
    EXPECT_EQ(standinBikeStatus(bike), "available");
    EXPECT_TRUE(runWhileServed([&] { return shownStatus(rental) == "completed"; }, 100)) << shownStatus(rental);
}

// A rental of the seed, closed yesterday with its bike returned, is put back
// to the running ones by the administrator from the closed rentals.
TEST_F(StandinReopenWindowTest, AClosedRentalOfTheSeedIsPutBackToTheRunningOnes) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("admin"), QStringLiteral("velo-admin"), std::nullopt));
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::rental));
    // The row menu is reached through the shown groups, so the closed rentals have to be on screen
    // before the rental is looked up.
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("rentals_quick_closed")));
    const std::string rental = seedId(SeedKind::rental, 106);
    // Fixes the starting state, so that "active" at the end can only come from the reopening.
    ASSERT_EQ(standinItem(rental).value("status", ""), "returned");
    const std::string bike = standinItem(rental).value("bike_id", "");
    ASSERT_NO_FATAL_FAILURE(reopenFromTheList(rental, QStringLiteral("Клиент продлил прогулку")));
    EXPECT_EQ(standinStatus(rental), "active") << shownWindows();
    EXPECT_EQ(standinItem(rental).value("status", ""), "active") << standinItem(rental).dump();
    EXPECT_EQ(standinBikeStatus(bike), "rented");
}

}  // namespace
}  // namespace nurv::testing
