// A day at the first point through the real window against the stand-in:
// the cashier opens the shift, issues a rental in cash, adds an expense and
// makes an encashment; the stand-in goes away for three operations (a
// rental paid by card, an expense, an encashment) and comes back, and the sync loses and
// doubles none of them; the shift is closed. After each step the stand-in's
// state holds it and the section shows it, and a second desk on a fresh data
// folder pulls the same day.

#include "ui/kit/data_list_model.h"
#include "ui/kit/data_list_view.h"

#include "standin_day_fixture.h"

#include <QComboBox>
#include <QPlainTextEdit>

namespace nurv::testing {
namespace {

class StandinDayWindowTest : public StandinDayTest {
protected:
    // The cash rows of the stand-in at the first point whose category is the
    // given one, as "amount" texts.
    std::multiset<double> standinCashAmounts(const std::string& category) const {
        std::multiset<double> amounts;
        for (const Json& row : standinRows("cash_operations", "point_id", seedId(SeedKind::point, 1)))
            if (row.value("operation", "upsert") != "delete" && row.at("payload").value("category", "") == category)
                amounts.insert(row.at("payload").value("amount", 0.0));
        return amounts;
    }
    // The rows of a cash journal table the section shows.
    static int journalRows(const QString& table) {
        auto* rows = shownWidget<DataListView>(table + QStringLiteral("_rows"));
        return rows == nullptr ? -1 : rows->listModel()->rowCount();
    }
    std::set<std::string> standinOpenRentalsOfFirstPoint() const {
        std::set<std::string> open;
        for (const Json& row : standinRows("rentals", "point_id", seedId(SeedKind::point, 1))) {
            const std::string status = row.at("payload").value("status", "");
            if (row.value("operation", "upsert") != "delete" && (status == "active" || status == "overdue"))
                open.insert(row.at("payload").value("id", ""));
        }
        return open;
    }
    void shootSections(const QString& prefix) {
        for (const auto& [section, name] : {std::pair{AppSection::rental, QStringLiteral("rentals")},
                                            std::pair{AppSection::cash, QStringLiteral("cash")},
                                            std::pair{AppSection::bookings, QStringLiteral("bookings")},
                                            std::pair{AppSection::repair, QStringLiteral("repairs")},
                                            std::pair{AppSection::clients, QStringLiteral("clients")}}) {
            ASSERT_NO_FATAL_FAILURE(openSectionOf(section));
            runWhileServed([this] { return !view->state().busy; }, 100);
            saveShots(prefix + name);
            setAppDarkMode(false);
            spinPending();
        }
    }
};

TEST_F(StandinDayWindowTest, TheCashiersDayWithAnOfflineStretchReachesTheStandinOnceAndASecondDeskPullsIt) {
    host->resize(1400, 940);
    std::set<std::string> open = openSeedRentals();
    ASSERT_NO_FATAL_FAILURE(signInAsCashier(open));

    // The shift.
    ASSERT_NO_FATAL_FAILURE(openTheDaysShift());
    const std::string shiftId = standinRows("cash_shifts", "status", "open").front().at("payload").value("id", "");
    EXPECT_EQ(shiftText(), QStringLiteral("Смена открыта"));

    // A rental in cash to Морозова.
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::rental));
    ASSERT_TRUE(runWhileServed([this] { return rentalsScreen() != nullptr && !view->state().busy; }));
    const std::string first = issueRental(QStringLiteral("2001644"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(first.empty());
    open.insert(first);
    ASSERT_NO_FATAL_FAILURE(syncEverything());
    EXPECT_EQ(standinOpenRentalsOfFirstPoint(), open);
    EXPECT_TRUE(runWhileServed([&] { return shownRentals() == open; }, 100))
        << ::testing::PrintToString(shownRentals());

    // An expense of 350,50 and an encashment of 1 000.
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::cash));
    ASSERT_NO_FATAL_FAILURE(addExpense(QStringLiteral("350,50"), QStringLiteral("Lampy")));
    ASSERT_NO_FATAL_FAILURE(encash(QStringLiteral("1000")));
    ASSERT_NO_FATAL_FAILURE(syncEverything());
    EXPECT_EQ(standinCashAmounts("Хозяйственные нужды"), (std::multiset<double>{350.5}));
    EXPECT_EQ(standinCashAmounts("Инкассация"), (std::multiset<double>{1000.0}));
    EXPECT_TRUE(runWhileServed([] { return journalRows(QStringLiteral("cash_expense_table")) >= 1; }, 100));

    // Offline: a rental paid by card (the point has no register: the card
    // payment is recorded as paid), an expense and an encashment while the
    // stand-in is away.
    standin.stop();
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::rental));
    const std::string second = issueRental(QStringLiteral("2001781"), QStringLiteral("Карта"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(second.empty());
    open.insert(second);
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::cash));
    ASSERT_NO_FATAL_FAILURE(addExpense(QStringLiteral("99,90"), QStringLiteral("Voda")));
    ASSERT_NO_FATAL_FAILURE(encash(QStringLiteral("500")));
    EXPECT_EQ(standinOpenRentalsOfFirstPoint().count(second), 0u);
    EXPECT_NE(rows("SELECT COUNT(*) FROM next_outbox_events WHERE status <> 'Applied'"), std::vector<std::string>{"0"});

    // Back: one sync delivers the three, once each.
    ASSERT_TRUE(standin.start()) << standin.failureText();
    ASSERT_NO_FATAL_FAILURE(syncEverything());
    EXPECT_EQ(standinOpenRentalsOfFirstPoint(), open);
    EXPECT_EQ(standinCashAmounts("Хозяйственные нужды"), (std::multiset<double>{99.9, 350.5}));
    EXPECT_EQ(standinCashAmounts("Инкассация"), (std::multiset<double>{500.0, 1000.0}));
    const auto paidBy = [this](const std::string& rental) {
        return one(
            "SELECT json_extract(payload_json,'$.payment_method') FROM next_entity_cache WHERE "
            "entity_type='rentals' AND entity_id='" +
            rental + "'");
    };
    EXPECT_EQ(paidBy(first), "cash");
    EXPECT_EQ(paidBy(second), "card");
    EXPECT_EQ(standinState()["entities"]["rentals"][second]["payload"].value("payment_method", ""), "card");
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::rental));
    EXPECT_TRUE(runWhileServed([&] { return shownRentals() == open; }, 100))
        << ::testing::PrintToString(shownRentals());

    // The shift closes with the count the section expects.
    ASSERT_NO_FATAL_FAILURE(closeTheDaysShift(shiftId));
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::cash));
    ASSERT_TRUE(runWhileServed([this] { return shiftText() == QStringLiteral("Смена не открыта"); }, 300))
        << shiftText().toStdString() << " | " << view->state().statusMessage();
    const QString drawer = drawerText();
    ASSERT_NO_FATAL_FAILURE(shootSections(QStringLiteral("standin_day_")));

    // A second desk pulls the same day.
    const std::vector<std::string> cashRows = rows(
        "SELECT entity_id || '|' || json_extract(payload_json,'$.amount') FROM next_entity_cache WHERE "
        "entity_type='cash_operations' ORDER BY entity_id");
    ASSERT_NO_FATAL_FAILURE(restartOnFreshDataFolder());
    ASSERT_NO_FATAL_FAILURE(signInAsCashier(open));
    EXPECT_EQ(rows("SELECT entity_id || '|' || json_extract(payload_json,'$.amount') FROM next_entity_cache WHERE "
                   "entity_type='cash_operations' ORDER BY entity_id"),
              cashRows);
    EXPECT_EQ(one("SELECT json_extract(payload_json,'$.status') FROM next_entity_cache WHERE "
                  "entity_type='cash_shifts' AND entity_id='" +
                  shiftId + "'"),
              "closed");
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::cash));
    EXPECT_TRUE(runWhileServed([&] { return drawerText() == drawer; }, 300))
        << drawerText().toStdString() << " vs " << drawer.toStdString();
    EXPECT_EQ(shiftText(), QStringLiteral("Смена не открыта"));
}

}  // namespace
}  // namespace nurv::testing
