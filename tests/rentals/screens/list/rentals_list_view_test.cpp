#include "rentals/screens/list/rentals_list_view.h"

#include "rentals/screens/list/rental_list_delegate.h"
#include "rentals/screens/list/rental_list_rows.h"
#include "rentals/screens/list/rental_list_rules.h"
#include "rentals/screens/list/rental_schedule_board.h"
#include "ui/kit/windows_table_header.h"

#include "cache/lists/cached_rental_lists.h"
#include "cache/lists/entity_cache_list_reader.h"
#include "cache/records/record_predicates.h"
#include "cache/store/entity_cache_store.h"
#include "core/base/text.h"
#include "core/database/main_database.h"
#include "core/words/payment_method_catalog.h"
#include "local_time.h"
#include "support/application_font_scope.h"
#include "support/data_location.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"
#include "ui/fields/list_search_field.h"
#include "ui/fields/select_field.h"
#include "ui/kit/data_list_delegate.h"
#include "ui/kit/data_list_view.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"
#include "ui_screenshots.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>
#include "support/async_test.h"

namespace nurv {
namespace {

using testing::localAt;

// A rentals section over a real main database: the cache is seeded with a
// point's rentals and read back as the workspace reads it.
class RentalsListViewTest : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        AppDataLocation location = testing::dataLocationIn(tempDir());
        database = std::make_unique<MainDatabase>(location);
        cache = std::make_unique<EntityCacheStore>(*database, clock);
        preferences = std::make_unique<UiPreferenceStore>(*database);
        preferences->bindPreferenceUser(std::string("7"));
    }
    void TearDown() override {
        view.reset();
        setAppDarkMode(false);
        cache.reset();
        preferences.reset();
        database.reset();
        TempDirTest::TearDown();
    }

    void seedRentals() {
        cache->runEntityCacheTransaction([&](SqliteDatabase& db) {
            const auto put = [&](std::string_view type, const std::string& id, const Json& payload) {
                cache->upsertEntityCacheRow(db, std::nullopt, id, type, payload, 1);
            };
            put("rental_points", "pt-center", {{"name", "Центр"}});
            put("clients", "cl-1", {{"full_name", "Иванов Пётр"}, {"phone", "+79161234567"}});
            put("clients", "cl-2", {{"full_name", "Петрова Анна"}, {"phone", "+79165550011"}});
            put("clients", "cl-3", {{"full_name", "Сидоров Олег"}, {"phone", "+79037778899"}});
            put("bikes", "bike-1", {{"name", "Stels Navigator 500"}, {"category", "adult"}, {"point_id", "pt-center"}});
            put("bikes", "bike-2", {{"name", "Forward Sporting"}, {"category", "adult"}, {"point_id", "pt-center"}});
            put("bikes", "bike-3", {{"name", "Stels Pilot"}, {"category", "kids"}, {"point_id", "pt-center"}});
            const auto rental = [&](const std::string& id, const char* client, const char* start, const char* end,
                                    const char* status, Json extra) {
                Json payload = {{"client_id", client},     {"point_id", "pt-center"}, {"tariff_type", "hourly"},
                                {"start_time", start},     {"planned_end_time", end}, {"status", status},
                                {"payment_method", "cash"}};
                for (auto it = extra.begin(); it != extra.end(); ++it) payload[it.key()] = it.value();
                put("rentals", id, payload);
            };
            // Running, overdue, finished and running with a held deposit.
            rental("rent-run", "cl-1", "2026-05-10T10:00:00", "2026-05-10T15:00:00", "active",
                   {{"club_card_applied", true}, {"rental_contract", {{"signature", "required"}}}});
            rental("rent-late", "cl-2", "2026-05-10T08:00:00", "2026-05-10T10:00:00", "active", Json::object());
            rental("rent-done", "cl-3", "2026-05-09T10:00:00", "2026-05-09T12:00:00", "closed",
                   {{"closed_at", "2026-05-09T12:05:00"}});
            rental("rent-deposit", "cl-3", "2026-05-10T11:00:00", "2026-05-10T19:00:00", "active",
                   {{"deposit_status", "held"}, {"deposit_amount", 3000}});
            const auto itemRow = [&](const std::string& id, const char* rentalId, const char* bike, int price,
                                     const char* payment) {
                put("rental_items", id,
                    {{"rental_id", rentalId}, {"bike_id", bike}, {"price", price}, {"payment_status", payment}});
            };
            itemRow("ri-run-1", "rent-run", "bike-1", 600, "paid");
            itemRow("ri-run-2", "rent-run", "bike-3", 300, "paid");
            itemRow("ri-late", "rent-late", "bike-2", 400, "paid");
            itemRow("ri-done", "rent-done", "bike-1", 500, "paid");
            itemRow("ri-deposit", "rent-deposit", "bike-2", 900, "unpaid");
        });
    }

    std::shared_ptr<const RentalRecordList> cachedRentals() {
        EntityCacheListReader reader(*cache);
        return std::make_shared<const RentalRecordList>(listCachedRentalsWithItems(reader));
    }

    RentalsScreenConfig config() {
        RentalsScreenConfig c;
        c.rentals = std::make_shared<const RentalRecordList>();
        c.selectRental = [this](const RentalRecord& r) { selected.push_back(r.id); };
        c.openRental = [this](const std::vector<RentalRecord>& records) { opened.push_back(records.size()); };
        c.showNotice = [this](const std::string& text, int) { notices.push_back(text); };
        c.deletionAccess = [](const std::vector<RentalRecord>&) { return AccessDecision::allow(); };
        return c;
    }

    void open(RentalsScreenConfig c, const std::string& initialStatus = {}, bool offersBoard = false) {
        view = std::make_unique<RentalsScreen>(*preferences, clock, initialStatus, offersBoard);
        view->resize(1280, 640);
        view->setConfig(std::move(c));
        view->show();
        clock.runDue();  // the stored values come in after the first view
    }

    // Opens the seeded rentals on the board, the stored view.
    void openOnTheStoredBoard() {
        seedRentals();
        RentalsScreenConfig c = config();
        c.rentals = cachedRentals();
        preferences->saveUserViewPreferences({{"rental.view", "board"}});
        open(c, {}, /*offersBoard=*/true);
    }
    // Opens a drop-down and picks its entry at `index`.
    void pick(SelectField* field, int index) {
        ASSERT_NE(field, nullptr);
        field->openSelectFieldMenu();
        QCoreApplication::processEvents();
        const QString name = QStringLiteral("select-menu-item-%1").arg(index);
        QAbstractButton* item = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QAbstractButton* button : top->findChildren<QAbstractButton*>())
                if (button->objectName() == name && button->isVisible()) item = button;
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(item, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    QString summary() const { return view->findChild<QLabel*>(QStringLiteral("rentals_summary"))->text(); }
    QString bodyPage() const {
        return view->findChild<QStackedWidget*>(QStringLiteral("rentals_body"))->currentWidget()->objectName();
    }
    QStringList cellTexts(int row) const {
        const DataListModel* model = view->list()->listModel();
        return model->data(model->index(row), DataListModel::CellTextsRole).toStringList();
    }
    QPoint rowCentre(int row) const { return view->list()->visualRect(view->list()->listModel()->index(row)).center(); }

    testing::FakeClock clock{localAt(2026, 5, 10, 12, 0)};
    std::unique_ptr<MainDatabase> database;
    std::unique_ptr<EntityCacheStore> cache;
    std::unique_ptr<UiPreferenceStore> preferences;
    std::unique_ptr<RentalsScreen> view;
    std::vector<std::int64_t> selected;
    std::vector<std::size_t> opened;
    std::vector<std::string> notices;
};

TEST_F(RentalsListViewTest, OccupiedBikesWithoutRentals) {
    RentalsScreenConfig c = config();
    open(c);
    EXPECT_EQ(bodyPage(), QStringLiteral("rentals_empty"));  // "Прокатов пока нет"
    for (int i = 1; i <= 3; ++i) {
        InventoryItemRecord bike;
        bike.id = i;
        bike.name = i == 3 ? "" : "Велосипед " + std::to_string(i);
        bike.status = "rented";
        c.busyBikes.push_back(bike);
    }
    view->setConfig(c);
    EXPECT_EQ(summary(), QStringLiteral("активно 0 · занято 3"));
    EXPECT_EQ(bodyPage(), QStringLiteral("rentals_list_page"));
    ASSERT_EQ(view->list()->listModel()->rowCount(), 3);
    for (int row = 0; row < 3; ++row) EXPECT_EQ(cellTexts(row).last(), QStringLiteral("нет проката"));
    // Without a menu button in the rows the header's columns stand over
    // their cells.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the header built for rentals
    QCoreApplication::processEvents();
    auto* statusHeader = view->findChild<QWidget*>(QStringLiteral("windows_table_header_cell_") +
                                                   QLatin1String(kRentalTableId) + QStringLiteral("_8"));
    ASSERT_NE(statusHeader, nullptr);
    const int headerLeft = statusHeader->mapTo(view.get(), QPoint(0, 0)).x();
    const int cellLeft = view->list()->viewport()->mapTo(view.get(), view->list()->cellRect(0, 8).topLeft()).x();
    EXPECT_NEAR(headerLeft, cellLeft, 2);
    EXPECT_EQ(cellTexts(2)[2], QStringLiteral("Велосипед #3"));
    QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {}, rowCentre(0));
    EXPECT_TRUE(selected.empty());  // a bike row takes no click
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        open(c);
        testing::fillWithPageBackground(*view);
        QCoreApplication::processEvents();
        EXPECT_TRUE(testing::saveScreenshot(
            *view, dark ? QStringLiteral("rentals_busy_bikes_dark") : QStringLiteral("rentals_busy_bikes_light")));
    }
}

// After a partial return the returned bike's item comes first and is
// finished; the rental still runs while its other bike is out, and its row
// says so, in its status and in the sort by status.
TEST_F(RentalsListViewTest, APartlyReturnedRentalReadsActiveWhileABikeIsStillOut) {
    cache->runEntityCacheTransaction([&](SqliteDatabase& db) {
        const auto put = [&](std::string_view type, const std::string& id, const Json& payload) {
            cache->upsertEntityCacheRow(db, std::nullopt, id, type, payload, 1);
        };
        put("rental_points", "pt-center", {{"name", "Центр"}});
        put("clients", "cl-1", {{"full_name", "Алексеева София"}, {"phone", "+79161234567"}});
        put("bikes", "bike-1", {{"name", "Forward Sporting"}, {"category", "adult"}, {"point_id", "pt-center"}});
        put("bikes", "bike-2", {{"name", "Stels Pilot"}, {"category", "kids"}, {"point_id", "pt-center"}});
        put("rentals", "rent-part",
            {{"client_id", "cl-1"},
             {"point_id", "pt-center"},
             {"tariff_type", "hourly"},
             {"start_time", "2026-05-10T10:00:00"},
             {"planned_end_time", "2026-05-10T15:00:00"},
             {"status", "active"},
             {"payment_method", "cash"},
             {"total_amount", 1100},
             {"paid_amount", 1100},
             {"refunded_amount", 200.5}});
        put("rental_items", "ri-part-1", {{"rental_id", "rent-part"}, {"bike_id", "bike-1"}, {"price", 600}});
        put("rental_items", "ri-part-2", {{"rental_id", "rent-part"}, {"bike_id", "bike-2"}, {"price", 500}});
        // The partial return changes the returned item last: completed, its
        // end on the operation.
        cache->upsertEntityCacheRow(
            db, std::string("2026-05-10T11:30:00Z"), "ri-part-1", "rental_items",
            {{"rental_id", "rent-part"}, {"bike_id", "bike-1"}, {"price", 600}, {"status", "completed"}}, 2);
    });
    RentalsScreenConfig c = config();
    c.rentals = cachedRentals();
    ASSERT_EQ(c.rentals->size(), 2U);
    ASSERT_TRUE(isRentalFinished(c.rentals->front())) << "the returned item first";
    open(c);
    QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("rentals_quick_all")), Qt::LeftButton);
    ASSERT_EQ(view->list()->listModel()->rowCount(), 1);
    EXPECT_EQ(cellTexts(0).back(), QStringLiteral("активен"));
    // The "Активные" quick filter keeps it.
    QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("rentals_quick_active")), Qt::LeftButton);
    EXPECT_EQ(view->list()->listModel()->rowCount(), 1);
    // The sort by status places it among the running ones.
    std::vector<RentalGroup> groups =
        groupRentalRecords(std::vector<RentalRecord>(c.rentals->begin(), c.rentals->end()));
    RentalRecord closed;
    closed.id = 99;
    closed.status = "closed";
    closed.closed_at = "2026-05-09T12:05:00";
    groups.push_back({{closed}});
    RentalCashIndex cash;
    sortRentalGroups(groups, "status", true, cash, clock.now());
    EXPECT_EQ(primaryRentalRecord(groups.back()).id, 99);
}

TEST_F(RentalsListViewTest, FiltersThatMatchNothingAndTheQuickButtons) {
    seedRentals();
    RentalsScreenConfig c = config();
    c.rentals = cachedRentals();
    open(c);
    auto* quickAll = view->findChild<QPushButton*>(QStringLiteral("rentals_quick_all"));
    QTest::mouseClick(quickAll, Qt::LeftButton);
    EXPECT_EQ(summary(), QStringLiteral("всего 4 · активно 3"));
    auto* search = view->findChild<QLineEdit*>(QStringLiteral("rentals_search"));
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("zzqqxx"));
    clock.advance(kListSearchDebounce);
    EXPECT_EQ(bodyPage(), QStringLiteral("rentals_no_match"));
    EXPECT_TRUE(summary().startsWith(QStringLiteral("0 из 4")));
    EXPECT_EQ(preferences->readUserViewPreference("rental.search"), "zzqqxx");
    // Another search (her phone) over the texts prepared for the first one.
    search->selectAll();
    QTest::keyClicks(search, QStringLiteral("5550011"));
    clock.advance(kListSearchDebounce);
    ASSERT_EQ(view->list()->listModel()->rowCount(), 1);
    EXPECT_EQ(cellTexts(0)[1], QStringLiteral("Петрова Анна"));
    EXPECT_EQ(summary(), QStringLiteral("1 из 4 · активно 3"));
    // "Просрочены" clears the search and shows the overdue rental only.
    QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("rentals_quick_late")), Qt::LeftButton);
    EXPECT_EQ(search->text(), QString());
    ASSERT_EQ(view->list()->listModel()->rowCount(), 1);
    EXPECT_EQ(cellTexts(0)[1], QStringLiteral("Петрова Анна"));
    EXPECT_EQ(preferences->readUserViewPreference("rental.status"), "rental_late");
}

// A refresh of the list (new rentals from a sync) while a typed search waits
// out its debounce keeps the typed text, and the search then runs.
TEST_F(RentalsListViewTest, ASearchTypedJustBeforeARefreshIsKeptAndRuns) {
    seedRentals();
    RentalsScreenConfig c = config();
    c.rentals = cachedRentals();
    open(c);
    auto* search = view->findChild<QLineEdit*>(QStringLiteral("rentals_search"));
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("5550011"));
    view->setConfig(c);
    EXPECT_EQ(search->text(), QStringLiteral("5550011"));
    clock.advance(kListSearchDebounce);
    ASSERT_EQ(view->list()->listModel()->rowCount(), 1);
    EXPECT_EQ(cellTexts(0)[1], QStringLiteral("Петрова Анна"));
}

TEST_F(RentalsListViewTest, RowsClicksAndTheOccupancyButton) {
    seedRentals();
    RentalsScreenConfig c = config();
    c.rentals = cachedRentals();
    open(c);
    QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("rentals_quick_all")), Qt::LeftButton);
    ASSERT_EQ(view->list()->listModel()->rowCount(), 4);
    // Descending by start: the deposit rental first; it is taller for its badge.
    EXPECT_EQ(cellTexts(0)[1], QStringLiteral("Сидоров Олег"));
    EXPECT_EQ(view->list()->listModel()->rowAt(0)->height, std::optional<double>(64));
    EXPECT_TRUE(cellTexts(1)[2].contains(QStringLiteral("Stels Navigator 500")));
    EXPECT_TRUE(cellTexts(1)[2].contains(QStringLiteral("; Stels Pilot")) ||
                cellTexts(1)[2].startsWith(QStringLiteral("Stels Pilot; ")));
    auto* occupancy = view->findChild<QPushButton*>(QStringLiteral("rentals_occupancy"));
    EXPECT_FALSE(occupancy->isEnabled());
    QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {}, rowCentre(1));
    ASSERT_EQ(selected.size(), 1u);
    c.selectedRental = c.rentals->front();
    for (const RentalRecord& r : *c.rentals) {
        if (r.id == selected[0]) c.selectedRental = r;
    }
    view->setConfig(c);
    EXPECT_TRUE(occupancy->isEnabled());
    QTest::mouseClick(occupancy, Qt::LeftButton);
    ASSERT_EQ(notices.size(), 1u);
    // The finished rental of the same bike was on another day: no overlap.
    EXPECT_EQ(notices[0], "Пересечений по выбранному велосипеду не найдено.");
    // Hidden by the filters, the selected rental cannot be checked.
    QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("rentals_quick_closed")), Qt::LeftButton);
    EXPECT_FALSE(occupancy->isEnabled());
    QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("rentals_quick_all")), Qt::LeftButton);
    QTest::mouseDClick(view->list()->viewport(), Qt::LeftButton, {}, rowCentre(1));
    EXPECT_EQ(opened, std::vector<std::size_t>{2});
    c.busy = true;
    view->setConfig(c);
    EXPECT_FALSE(occupancy->isEnabled());
    QTest::mouseDClick(view->list()->viewport(), Qt::LeftButton, {}, rowCentre(1));
    EXPECT_EQ(opened.size(), 1u);  // no double click while busy
    const std::size_t before = selected.size();
    QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {}, rowCentre(2));
    EXPECT_EQ(selected.size(), before + 1);  // a click still selects
}

TEST_F(RentalsListViewTest, FilterChangesReuseTheBuiltRowsUntilARentalTurnsOverdue) {
    seedRentals();
    RentalsScreenConfig c = config();
    c.rentals = cachedRentals();
    open(c);
    const auto click = [&](const char* name) {
        QTest::mouseClick(view->findChild<QPushButton*>(QString::fromLatin1(name)), Qt::LeftButton);
    };
    click("rentals_quick_all");
    const int built = view->rowsBuilt();
    const QStringList firstRow = cellTexts(0);
    click("rentals_quick_late");
    click("rentals_quick_closed");
    QTest::mouseClick(view->findChild<QWidget*>(QStringLiteral("windows_table_header_cell_") +
                                                QLatin1String(kRentalTableId) + QStringLiteral("_1")),
                      Qt::LeftButton);
    EXPECT_EQ(view->state().sortKey, "client");
    click("rentals_quick_all");
    EXPECT_EQ(view->rowsBuilt(), built);  // filters and sort only pick and order rows
    const auto rowOf = [&](const QString& client) {
        for (int row = 0; row < view->list()->listModel()->rowCount(); ++row) {
            if (cellTexts(row)[1] == client) return row;
        }
        return -1;
    };
    const int running = rowOf(QStringLiteral("Иванов Пётр"));
    ASSERT_GE(running, 0);
    EXPECT_EQ(cellTexts(running)[8], QStringLiteral("активен"));
    // 15:00 is its planned end: at 15:00 it still runs, a second later it is
    // overdue and only its row is built again.
    clock.advance(std::chrono::hours(3));
    click("rentals_quick_today");
    click("rentals_quick_all");
    EXPECT_EQ(cellTexts(rowOf(QStringLiteral("Иванов Пётр")))[8], QStringLiteral("активен"));
    EXPECT_EQ(view->rowsBuilt(), built);
    clock.advance(std::chrono::seconds(1));
    click("rentals_quick_active");
    const int late = rowOf(QStringLiteral("Иванов Пётр"));
    ASSERT_GE(late, 0);
    EXPECT_EQ(cellTexts(late)[8], QStringLiteral("просрочен"));
    EXPECT_EQ(view->list()->listModel()->rowAt(late)->background, rentalTintColors(RentalRowTint::overdue).background);
    EXPECT_EQ(view->rowsBuilt(), built + 1);
    // A new config from the shell builds the rows again.
    view->setConfig(c);
    EXPECT_GT(view->rowsBuilt(), built + 1);
}

// A long list builds only the rows on screen (and a few ahead); the others
// come as the list scrolls to them, every row sized before it is built.
TEST_F(RentalsListViewTest, ALongListBuildsOnlyTheRowsItShows) {
    auto records = std::make_shared<std::vector<RentalRecord>>();
    for (int i = 0; i < 600; ++i) {
        RentalRecord r;
        r.id = i + 1;
        r.group_id = "rent-" + std::to_string(i);
        r.client_name = "Клиент " + std::to_string(i);
        r.start_time = "2026-05-09T10:00:00";
        r.end_time = "2026-05-09T12:00:00";
        r.closed_at = "2026-05-09T12:00:00";
        r.status = "closed";
        if (i % 50 == 0) {  // a held deposit: the taller row
            r.deposit_status = "held";
            r.deposit_amount = Money::fromRoubles(1000);
        }
        records->push_back(std::move(r));
    }
    RentalsScreenConfig c = config();
    c.rentals = std::make_shared<const RentalRecordList>(*records);
    open(c);
    QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("rentals_quick_all")), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(view->list()->listModel()->rowCount(), 600);
    const int built = view->rowsBuilt();
    EXPECT_LT(built, 120);
    EXPECT_GE(built, static_cast<int>(kRentalRowsBuiltAhead));
    // Heights come without the rows: the taller rows stand taller.
    const auto heightOf = [&](int row) {
        return view->list()->visualRect(view->list()->listModel()->index(row)).height();
    };
    EXPECT_EQ(heightOf(0), 64);
    EXPECT_EQ(heightOf(1), 46);
    EXPECT_EQ(heightOf(550), 64);
    EXPECT_EQ(view->rowsBuilt(), built);
    view->list()->scrollToBottom();
    QCoreApplication::processEvents();
    EXPECT_GT(view->rowsBuilt(), built);
    EXPECT_LT(view->rowsBuilt(), built + 40);
    EXPECT_EQ(cellTexts(599)[1], QStringLiteral("Клиент 599"));  // equal moments keep the records' order
    // A new config builds the rows on screen again, not the whole list.
    const int scrolled = view->rowsBuilt();
    view->setConfig(c);
    QCoreApplication::processEvents();
    EXPECT_GT(view->rowsBuilt(), scrolled);
    EXPECT_LT(view->rowsBuilt(), scrolled + 120);
}

TEST_F(RentalsListViewTest, TheContractButtonInTheStatusCell) {
    seedRentals();
    RentalsScreenConfig c = config();
    auto records = std::make_shared<std::vector<RentalRecord>>(cachedRentals()->copied());
    for (RentalRecord& r : *records) {
        if (r.client_name == "Петрова Анна") r.rental_contract = Json{{"signature", "not_required"}};
    }
    c.rentals = std::make_shared<const RentalRecordList>(*records);
    std::vector<std::string> contracts;
    c.openContract = [&contracts](const RentalRecord& r) { contracts.push_back(r.client_name); };
    open(c);
    QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("rentals_quick_all")), Qt::LeftButton);
    const auto buttonOf = [&](const QString& client) {
        for (int row = 0; row < view->list()->listModel()->rowCount(); ++row) {
            if (cellTexts(row)[1] == client)
                return rentalContractButtonRect(view->list()->cellRect(row, kRentalStatusCell)).center();
        }
        return QPoint();
    };
    const QPoint button = buttonOf(QStringLiteral("Иванов Пётр"));
    ASSERT_FALSE(button.isNull());
    EXPECT_EQ(view->list()->listModel()->rowAt(view->list()->indexAt(button).row())->cells[0].hoverText,
              QStringLiteral("Клубная карта есть"));
    QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {}, button);
    EXPECT_EQ(contracts, std::vector<std::string>{"Иванов Пётр"});
    EXPECT_TRUE(selected.empty());  // the button takes the click, not the row
    // No contract to sign: the same place selects the row.
    QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {}, buttonOf(QStringLiteral("Петрова Анна")));
    EXPECT_EQ(contracts.size(), 1u);
    EXPECT_EQ(selected.size(), 1u);
    c.busy = true;
    view->setConfig(c);
    QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {}, buttonOf(QStringLiteral("Иванов Пётр")));
    EXPECT_EQ(contracts.size(), 1u);  // disabled while busy
    EXPECT_EQ(selected.size(), 1u);
    // Without the operation (the legacy data mode) there is no button.
    c.busy = false;
    c.openContract = nullptr;
    view->setConfig(c);
    QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {}, buttonOf(QStringLiteral("Иванов Пётр")));
    EXPECT_EQ(selected.size(), 2u);
}

TEST_F(RentalsListViewTest, HeaderSortIsStoredAndRestoredOnTheNextOpening) {
    seedRentals();
    RentalsScreenConfig c = config();
    c.rentals = cachedRentals();
    preferences->saveUserViewPreferences({{"rental.sort.key", "busy"}, {"rental.status", "rental_closed"}});
    open(c, "rental_late");
    EXPECT_EQ(view->state().sortKey, "status");
    EXPECT_EQ(view->state().statusFilter, "rental_late");  // the given filter wins
    const int runs = view->groupingRuns();
    view->setConfig(c);
    EXPECT_EQ(view->groupingRuns(), runs);  // the same list is not grouped again
    c.rentals = std::make_shared<const RentalRecordList>(c.rentals->copied());
    view->setConfig(c);
    EXPECT_EQ(view->groupingRuns(), runs + 1);
    EXPECT_FALSE(view->boardHandOver());
    preferences->saveUserViewPreferences({{"rental.view", "board"}});
    open(c, "rental_late", /*offersBoard=*/true);
    EXPECT_EQ(bodyPage(), QStringLiteral("rental_board_host"));
    ASSERT_TRUE(view->boardHandOver());
    EXPECT_EQ(view->boardHandOver()->records.size(), 1u);  // the overdue rental of the given filter
}

// The board is handed the view's own hand-over, built once for the opening
// with the stored board view, and keeps it as the clock ticks: the bookings
// and rentals it indexes are not copied again.
TEST_F(RentalsListViewTest, TheBoardShowsTheHandOverTheViewBuilt) {
    openOnTheStoredBoard();
    ASSERT_NE(view->board(), nullptr);
    const RentalBoardHandOver* built = view->boardHandOver().get();
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(view->board()->inputs().handOver.get(), built);
    clock.advance(kRentalBoardTick);
    EXPECT_EQ(view->board()->inputs().now, clock.now().toLocal());  // the tick handed the board its state
    EXPECT_EQ(view->board()->inputs().handOver.get(), built);
    EXPECT_EQ(view->boardHandOver().get(), built);
}

// Until the schedule board is built the view picker offers the list alone,
// and a stored board view opens the list, on every opening.
TEST_F(RentalsListViewTest, WithoutABoardAStoredBoardViewOpensTheList) {
    seedRentals();
    RentalsScreenConfig c = config();
    c.rentals = cachedRentals();
    preferences->saveUserViewPreferences({{"rental.view", "board"}});
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        open(c);
        EXPECT_EQ(view->state().viewMode, "list");
        EXPECT_EQ(bodyPage(), QStringLiteral("rentals_list_page"));
        EXPECT_FALSE(view->boardHandOver());
        EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("active_rentals_filters_toolbar"))->isVisible());
        // With the list alone the view picker is not offered at all.
        EXPECT_FALSE(view->findChild<QWidget*>(QStringLiteral("rentals_view_item"))->isVisible());
        auto* picker = view->findChild<SelectField*>(QStringLiteral("rentals_view_picker"));
        ASSERT_NE(picker, nullptr);
        ASSERT_NE(picker->selectedItem(), nullptr);
        EXPECT_EQ(picker->selectedItem()->label, QStringLiteral("Список"));
        picker->setValue(QVariant(QStringLiteral("board")));
        EXPECT_EQ(picker->selectedItem(), nullptr);  // "Шахматка" is not among the views
    }
    // With the board the stored choice comes back; the list's toolbars,
    // with their view picker, come when the list is chosen.
    open(c, {}, /*offersBoard=*/true);
    EXPECT_EQ(view->state().viewMode, "board");
    pick(view->board()->findChild<SelectField*>(QStringLiteral("rental-board-view")), 0);  // "Список"
    EXPECT_FALSE(view->findChild<QWidget*>(QStringLiteral("rentals_view_item"))->isHidden());
}

// A screen opened on its stored board builds neither the list's toolbars,
// its header nor its rows; the list builds them when first chosen, once, and
// they are kept through the next board.
TEST_F(RentalsListViewTest, TheBoardBuildsNothingOfTheHiddenList) {
    openOnTheStoredBoard();
    ASSERT_NE(view->board(), nullptr);
    const auto outsideTheBoard = [this](const char* type) {
        QStringList names;
        for (QWidget* part : view->findChildren<QWidget*>())
            if (part->inherits(type) && !view->board()->isAncestorOf(part)) names << part->objectName();
        return names;
    };
    EXPECT_EQ(outsideTheBoard("nurv::SectionToolbar"), QStringList());
    EXPECT_EQ(outsideTheBoard("nurv::ToolbarSearchField"), QStringList());
    EXPECT_EQ(view->findChild<QWidget*>(QStringLiteral("rentals_table_header")), nullptr);
    EXPECT_EQ(view->rowsBuilt(), 0);
    EXPECT_EQ(view->groupingRuns(), 1);

    pick(view->board()->findChild<SelectField*>(QStringLiteral("rental-board-view")), 0);  // "Список"
    EXPECT_EQ(bodyPage(), QStringLiteral("rentals_list_page"));
    const QStringList bars = outsideTheBoard("nurv::SectionToolbar");
    EXPECT_EQ(bars, QStringList({QStringLiteral("active_rentals_actions_toolbar"),
                                 QStringLiteral("active_rentals_filters_toolbar")}));
    EXPECT_NE(view->findChild<QWidget*>(QStringLiteral("rentals_table_header")), nullptr);
    EXPECT_GT(view->rowsBuilt(), 0);
    QWidget* actions = view->findChild<QWidget*>(QStringLiteral("active_rentals_actions_toolbar"));
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->isVisible());

    pick(view->findChild<SelectField*>(QStringLiteral("rentals_view_picker")), 1);  // "Шахматка"
    EXPECT_FALSE(actions->isVisible());
    pick(view->board()->findChild<SelectField*>(QStringLiteral("rental-board-view")), 0);
    EXPECT_EQ(view->findChild<QWidget*>(QStringLiteral("active_rentals_actions_toolbar")), actions);
    EXPECT_EQ(outsideTheBoard("nurv::SectionToolbar"), bars);
    EXPECT_TRUE(actions->isVisible());
}

// The screen's texts take their look from the theme's label rules, none
// parses a sheet of its own, nor does the screen; the empty page, the
// no-match page and the loading line are built only when they are first
// shown.
TEST_F(RentalsListViewTest, TheScreenStylesItsTextsOnceAndBuildsOnlyWhatIsShown) {
    seedRentals();
    RentalsScreenConfig c = config();
    c.rentals = cachedRentals();
    c.hasMoreClosedRentals = true;
    open(c);
    EXPECT_TRUE(view->styleSheet().isEmpty());
    // In the window the screen stands under the theme's sheet.
    applyActiveTheme(view.get());
    QCoreApplication::processEvents();
    const auto ownSheets = [this] {
        QStringList names;
        for (QLabel* label : view->findChildren<QLabel*>())
            if (label->objectName().startsWith(QStringLiteral("rentals_")) && !label->styleSheet().isEmpty())
                names << label->objectName();
        return names;
    };
    const auto named = [this](const char* name) { return view->findChild<QWidget*>(QString::fromLatin1(name)); };
    const auto ink = [](const QWidget* part) { return part->palette().color(QPalette::WindowText); };
    EXPECT_EQ(ownSheets(), QStringList());
    auto* title = view->findChild<QLabel*>(QStringLiteral("rentals_title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->font().pixelSize(), 20);
    EXPECT_EQ(title->font().weight(), QFont::Bold);
    EXPECT_EQ(ink(title), currentAppColors().text);
    EXPECT_EQ(ink(named("rentals_summary")), currentAppColors().textMuted);
    EXPECT_EQ(bodyPage(), QStringLiteral("rentals_list_page"));
    for (const char* hidden : {"rentals_empty", "rentals_no_match", "rentals_page_loading"})
        EXPECT_EQ(named(hidden), nullptr) << hidden;

    c.loadingClosedRentals = true;
    view->setConfig(c);
    ASSERT_NE(named("rentals_page_loading"), nullptr);
    EXPECT_TRUE(named("rentals_page_loading")->isVisible());
    c.loadingClosedRentals = false;
    view->setConfig(c);
    EXPECT_FALSE(named("rentals_page_loading")->isVisible());

    auto* search = view->findChild<QLineEdit*>(QStringLiteral("rentals_search"));
    QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("rentals_quick_all")), Qt::LeftButton);
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("zzqqxx"));
    clock.advance(kListSearchDebounce);
    EXPECT_EQ(bodyPage(), QStringLiteral("rentals_no_match"));
    EXPECT_EQ(ink(named("rentals_no_match")), currentAppColors().textMuted);
    EXPECT_EQ(named("rentals_empty"), nullptr);
    view->setConfig(config());
    EXPECT_EQ(bodyPage(), QStringLiteral("rentals_empty"));
    EXPECT_EQ(ownSheets(), QStringList());
}

// The board's texts and scroll areas take their look from the board's one
// sheet: none parses a sheet of its own, and each keeps its ink.
TEST_F(RentalsListViewTest, TheBoardStylesItsPartsOnce) {
    openOnTheStoredBoard();
    RentalScheduleBoard* board = view->board();
    ASSERT_NE(board, nullptr);
    QStringList ownSheets;
    for (QWidget* part : board->findChildren<QWidget*>()) {
        const bool labelOrArea = qobject_cast<QLabel*>(part) != nullptr || part->inherits("QScrollArea");
        if (labelOrArea && part->objectName().startsWith(QStringLiteral("rental-")) && !part->styleSheet().isEmpty())
            ownSheets << part->objectName();
    }
    EXPECT_EQ(ownSheets, QStringList());
    const auto label = [board](const char* name) { return board->findChild<QLabel*>(QString::fromLatin1(name)); };
    for (const char* bold : {"rental-schedule-bike-title", "rental-board-day"}) {
        ASSERT_NE(label(bold), nullptr) << bold;
        EXPECT_EQ(label(bold)->palette().color(QPalette::WindowText), currentAppColors().text) << bold;
        EXPECT_EQ(label(bold)->font().weight(), QFont::Bold) << bold;
    }
    ASSERT_NE(label("rental-board-hint"), nullptr);
    EXPECT_EQ(label("rental-board-hint")->palette().color(QPalette::WindowText), currentAppColors().textMuted);
}

// "Новый прокат" stands in the toolbar only while the shell hands over the
// new-rental road, and starts it with no bike.
TEST_F(RentalsListViewTest, NewRentalIsOfferedOnlyWithItsRoad) {
    RentalsScreenConfig c = config();
    open(c);
    auto* add = view->findChild<QPushButton*>(QStringLiteral("rentals_new_rental"));
    ASSERT_NE(add, nullptr);
    EXPECT_FALSE(add->isVisible());
    int started = 0;
    c.newRental = [&started](const std::optional<InventoryItemRecord>& bike) {
        EXPECT_FALSE(bike.has_value());
        ++started;
    };
    view->setConfig(c);
    EXPECT_TRUE(add->isVisible());
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(started, 1);
    c.newRental = nullptr;
    view->setConfig(c);
    EXPECT_FALSE(add->isVisible());
}

TEST_F(RentalsListViewTest, PagingWaitsForThePauseAndDropsAStaleLoad) {
    seedRentals();
    int loads = 0;
    RentalsScreenConfig c = config();
    c.rentals = cachedRentals();
    c.hasMoreClosedRentals = true;
    c.loadMoreClosedRentals = [&loads] { ++loads; };
    c.busy = true;
    open(c);
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(loads, 0);  // busy: nothing loads even at the end of the list
    c.busy = false;
    view->setConfig(c);
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(loads, 0);  // a new config of the opening filter asks for none
    // The person chooses a filter whose rows do not fill the list: its
    // pages are asked for, after the pause.
    QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("rentals_quick_active")), Qt::LeftButton);
    clock.advance(kRentalPagingPause - std::chrono::milliseconds(1));
    EXPECT_EQ(loads, 0);
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(loads, 1);
    c.loadingClosedRentals = true;
    view->setConfig(c);
    EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("rentals_page_loading"))->isVisible());
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(loads, 1);  // one load at a time
    c.loadingClosedRentals = false;
    view->setConfig(c);
    // The filters change during the pause: the pending load is dropped and a
    // new one waits for its own pause.
    clock.advance(std::chrono::milliseconds(60));
    QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("rentals_quick_active")), Qt::LeftButton);
    clock.advance(std::chrono::milliseconds(60));
    EXPECT_EQ(loads, 1);
    clock.advance(std::chrono::milliseconds(60));
    EXPECT_EQ(loads, 2);
}

// Today's rows end a little past the list's bottom (less than the paging
// distance), while the history pages hold closed rentals by recency, whatever
// the dates: laid out, given its config again and left alone, the list asks
// for no page; once the person scrolls it, it asks for one.
TEST_F(RentalsListViewTest, TodaysRowsThatEndALittlePastTheListAskForNoPageUntilThePersonScrolls) {
    seedRentals();
    int loads = 0;
    RentalsScreenConfig c = config();
    c.rentals = cachedRentals();
    c.hasMoreClosedRentals = true;
    c.loadMoreClosedRentals = [&loads] { ++loads; };
    open(c);
    auto* list = view->findChild<QAbstractItemView*>(QStringLiteral("rentals_list"));
    ASSERT_NE(list, nullptr);
    QScrollBar* bar = list->verticalScrollBar();
    for (int height = 640; height > 120 && bar->maximum() == 0; height -= 10) {
        view->resize(1280, height);
        QApplication::processEvents();
    }
    ASSERT_GT(bar->maximum(), 0) << "today's rows fit the list at every height";
    ASSERT_LE(bar->maximum(), kRentalPagingDistance) << "today's rows reach far past the list's end";
    for (int i = 0; i < 20; ++i) {
        view->setConfig(c);
        clock.advance(kRentalPagingPause);
        QApplication::processEvents();
    }
    EXPECT_EQ(loads, 0);
    bar->setValue(bar->maximum());
    clock.advance(kRentalPagingPause);
    QApplication::processEvents();
    EXPECT_EQ(loads, 1);
}

// Every column title reads whole, the card column's too, at the list widths
// of the workspace; the first cells stand under their titles.
TEST_F(RentalsListViewTest, EveryColumnTitleReadsWholeAtWorkspaceWidths) {
    seedRentals();
    RentalsScreenConfig c = config();
    c.rentals = cachedRentals();
    for (const int width : {1000, 1230, 1600}) {
        SCOPED_TRACE(width);
        open(c);
        view->resize(width, 640);
        QCoreApplication::processEvents();
        const QString prefix = QStringLiteral("windows_table_header_cell_") + QLatin1String(kRentalTableId) + "_";
        for (int i = 0; i < static_cast<int>(rentalTableColumns().size()); ++i) {
            auto* cell = view->findChild<QWidget*>(prefix + QString::number(i));
            ASSERT_NE(cell, nullptr) << i;
            auto* title = cell->findChild<QLabel*>(QStringLiteral("windows_table_header_title"));
            ASSERT_NE(title, nullptr) << i;
            EXPECT_GE(title->width(), title->fontMetrics().horizontalAdvance(title->text()))
                << title->text().toStdString();
        }
        for (const int i : {1, 2}) {
            auto* cell = view->findChild<QWidget*>(prefix + QString::number(i));
            const int headerLeft = cell->mapTo(view.get(), QPoint(0, 0)).x();
            const int cellLeft =
                view->list()->viewport()->mapTo(view.get(), view->list()->cellRect(0, i).topLeft()).x();
            EXPECT_NEAR(headerLeft, cellLeft, 2) << i;
        }
    }
}

// A payment method and a point's one-word name (names of people and bikes
// are cut with their hover hint) read whole at the list widths
// of the 1 280 and 1 600 px windows, the heading standing over the cell's
// room (at 1 280 px «Наличные» had 66 of the 71 px it needs), in the
// application's own font as in the window.
TEST_F(RentalsListViewTest, OneWordPaymentsAndPointsAreNotCut) {
    const testing::ApplicationFontScope font;
    seedRentals();
    RentalsScreenConfig c = config();
    auto records = std::make_shared<std::vector<RentalRecord>>(cachedRentals()->copied());
    for (RentalRecord& r : *records) r.point_name = "Набережная";
    c.rentals = std::make_shared<const RentalRecordList>(*records);
    const std::size_t payment = 7;
    ASSERT_EQ(rentalTableColumns().at(payment).title, QStringLiteral("Оплата"));
    for (const int width : {900, 1000, 1230, 1600}) {
        SCOPED_TRACE(width);
        open(c);
        view->resize(width, 640);
        QCoreApplication::processEvents();
        DataListView* list = view->list();
        ASSERT_GT(list->listModel()->rowCount(), 0);
        for (int row = 0; row < list->listModel()->rowCount(); ++row) {
            const DataListRow* shownRow = list->listModel()->rowAt(row);
            ASSERT_NE(shownRow, nullptr);
            const QRect rect = list->visualRect(list->listModel()->index(row, 0));
            for (const DataListCutWord& cut : dataListCutTexts(*shownRow, rect, list->font(), list))
                if (cut.cell == 3 || cut.cell == static_cast<int>(payment))
                    ADD_FAILURE() << "cell " << cut.cell << " needs " << cut.needed << ", has " << cut.room << " \""
                                  << cut.word.toStdString() << "\"";
        }
        EXPECT_EQ(cellTexts(0).at(static_cast<int>(payment)).section(u'\n', 0, 0), QStringLiteral("Наличные"));
        const QString prefix = QStringLiteral("windows_table_header_cell_") + QLatin1String(kRentalTableId) + "_";
        auto* heading = view->findChild<QWidget*>(prefix + QString::number(payment));
        ASSERT_NE(heading, nullptr);
        EXPECT_NEAR(heading->width(), list->cellRect(0, static_cast<int>(payment)).width(), 2);
    }
}

// The columns are measured once for all rows, and again when what they are
// measured by changes: a payment method renamed longer widens the payment
// column's least width, and the old name narrows it back.
TEST_F(RentalsListViewTest, TheColumnsFollowARenamedPaymentMethod) {
    const std::size_t payment = 7;
    const PaymentMethodCatalog before = currentPaymentMethodCatalog();
    const int usual = rentalTableColumns().at(payment).minimumWidth;
    EXPECT_EQ(rentalTableColumns().at(payment).minimumWidth, usual);
    PaymentMethodCatalog renamed = before;
    renamed.labels["cash"] = "Наличные деньги в кассе точки";
    setCurrentPaymentMethodCatalog(renamed);
    const int wider = rentalTableColumns().at(payment).minimumWidth;
    setCurrentPaymentMethodCatalog(before);
    EXPECT_GT(wider, usual);
    EXPECT_EQ(rentalTableColumns().at(payment).minimumWidth, usual);
}

// A payment cell too narrow for its methods shows them whole in its hover
// hint, through the list's own tooltip path.
TEST_F(RentalsListViewTest, ACutPaymentCellShowsItsWholeTextAsItsHoverHint) {
    seedRentals();
    RentalsScreenConfig c = config();
    auto records = std::make_shared<std::vector<RentalRecord>>(cachedRentals()->copied());
    const QString methods = QStringLiteral("Наличные + Карта + Перевод + Бонусы + Баланс клиента");
    for (RentalRecord& r : *records) {
        if (r.client_name == "Иванов Пётр") r.payment_type = methods.toStdString();
    }
    c.rentals = std::make_shared<const RentalRecordList>(*records);
    open(c);
    QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("rentals_quick_all")), Qt::LeftButton);
    view->resize(1600, 560);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    constexpr int paymentCell = 7;
    const auto hintAt = [&](QPoint at) {
        QToolTip::hideText();
        QHelpEvent event(QEvent::ToolTip, at, view->list()->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(view->list()->viewport(), &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    int cutRow = -1;
    int fittingRow = -1;
    for (int row = 0; row < view->list()->listModel()->rowCount(); ++row) {
        if (cellTexts(row).size() <= paymentCell) continue;
        if (cellTexts(row)[1] == u"Иванов Пётр")
            cutRow = row;
        else if (fittingRow < 0)
            fittingRow = row;
    }
    ASSERT_GE(cutRow, 0);
    ASSERT_GE(fittingRow, 0);
    // The fitting cell first: a hidden hint stays visible for a moment.
    EXPECT_EQ(hintAt(view->list()->cellRect(fittingRow, paymentCell).center()), QString());
    EXPECT_TRUE(hintAt(view->list()->cellRect(cutRow, paymentCell).center()).startsWith(methods + u'\n'));
    QToolTip::hideText();
}

TEST_F(RentalsListViewTest, ScreenshotsLightAndDark) {
    seedRentals();
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        RentalsScreenConfig c = config();
        c.rentals = cachedRentals();
        for (const RentalRecord& r : *c.rentals) {
            if (r.client_name == "Иванов Пётр") c.selectedRental = r;
        }
        c.openContract = [](const RentalRecord&) {};
        open(c);
        QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("rentals_quick_all")), Qt::LeftButton);
        testing::fillWithPageBackground(*view);
        view->resize(1600, 560);
        QCoreApplication::processEvents();  // the list lays out its rows, the header its cells
        QCoreApplication::processEvents();
        EXPECT_TRUE(testing::saveScreenshot(
            *view, dark ? QStringLiteral("seeded_rentals_list_dark") : QStringLiteral("seeded_rentals_list_light")));
    }
}

}  // namespace
}  // namespace nurv

namespace nurv {
namespace {

// Counts the windows that a building widget shows of its own.
class ShownWindowCounter : public QObject {
public:
    int shown = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show && widget != nullptr && widget->isWindow()) ++shown;
        return false;
    }
};

// The view switch is offered with the board; building the view must not show
// any of its parts as a window of its own, which would take the activation
// (and with it the keyboard) from the main window.
TEST_F(RentalsListViewTest, BuildingTheViewWithTheBoardShowsNoWindowOfItsOwn) {
    ShownWindowCounter counter;
    QCoreApplication::instance()->installEventFilter(&counter);
    auto built = std::make_unique<RentalsScreen>(*preferences, clock, std::string(), true);
    QCoreApplication::instance()->removeEventFilter(&counter);
    EXPECT_EQ(counter.shown, 0);
    built->resize(1280, 640);
    built->show();
    ASSERT_TRUE(nurv::testing::waitForWindowExposed(built.get()));
    EXPECT_TRUE(built->findChild<QWidget*>(QStringLiteral("rentals_view_item"))->isVisible());
}

}  // namespace
}  // namespace nurv
