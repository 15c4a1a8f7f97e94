// A rental changed from the rentals list on the shell screen against the
// fake server: the cashier issues a cash rental of 600 through the form,
// half an hour later picks "Закрыть прокат" on its row, closes it at 400,
// credits the 200 left to the client's balance and gives the reason asked
// for the smaller total; the cashier returns one of the two bikes of a
// seeded rental with "Частично закрыть прокат"; an administrator brings a
// seeded closed rental back with "Вернуть в действующие" and a reason; in
// several desk zones a rental issued through the form closes three minutes
// later, its start as offered or turned ahead. The rows are read with
// sqlite3, and a manual sync delivers each operation.

#include "new_rental_window_fixture.h"

#include "core/json/lenient_values.h"
#include "core/text/money_format.h"
#include "rentals/changes/screens/close_rental_dialog.h"
#include "rentals/changes/screens/partial_return_dialog.h"
#include "rentals/operations/pricing/compute_rental_item_price.h"
#include "rentals/screens/workspace/shell_rental_changes.h"
#include "ui/controls/lines_text_field.h"
#include "ui/controls/wheel_stepper.h"
#include "ui/forms/labeled_choice_field.h"
#include "ui/kit/data_list_view.h"
#include "ui/theme/app_colors.h"

#include "shell/state/workspace_reload.h"
#include "support/scoped_time_zone.h"
#include "support/settle_task.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "support/async_test.h"
#include "support/queued_events.h"

namespace nurv::testing {
namespace {

// Drives the rental change dialogs through real widget events and then checks the local cache and
// outbox tables by SQL. The usual path is to sign in, put one rental into the list by the form or
// by seeded rows, move the fake clock, and trigger an entry of the row menu. Dialogs and
// operations finish asynchronously, so each step waits with runUntil for a visible effect before
// the next one starts. Rows are read before the manual sync where a test needs the queued state,
// because the sync turns the outbox to Applied. The fixture's clock, server and view are shared by
// the helpers and the tests, so the order of calls matters throughout.
class RentalCloseWindowTest : public NewRentalWindowTest {
protected:
    // The base fixture is set up first, and the flows are assigned over whatever it left. The row
    // actions of these tests go through this set of flows.
    void SetUp() override {
        NewRentalWindowTest::SetUp();
        rentalChangeFlows = shellRentalChangeFlows();
    }
    void TearDown() override {
        // Dark mode belongs to the whole application. A test that stops on a failed assertion
        // between switching it on and off would otherwise pass it on to the next test.
        setAppDarkMode(false);
        // A test that stops early can leave a dialog open with its flow still waiting for an
        // answer. Rejecting the visible ones gives such flows their end, so that the wait for busy
        // below can finish.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible()) {
                dialog->reject();
            }
        }
        // The flow a rejected dialog ends finishes before the shell goes.
        EXPECT_TRUE(runUntil([this] { return !view->state().busy; }));
        // Events still queued after the flow has ended are handled while the view exists, before
        // the base fixture takes it down.
        spinPending();
        NewRentalWindowTest::TearDown();
    }
    // The cash rental of 600 on the bike, issued through the form;
    // `beforeIssue` runs on the filled form before "Выдать".
    void issueCashRental(const std::function<void(NewRentalForm*)>& beforeIssue = {}) {
        click(rentalsScreen()->findChild<QWidget*>(QStringLiteral("rentals_new_rental")));
        ASSERT_TRUE(runUntil([this] { return form() != nullptr; })) << view->state().statusMessage();
        ASSERT_NO_FATAL_FAILURE(chooseClientBikeAndCash(form(), false));
        if (beforeIssue) {
            ASSERT_NO_FATAL_FAILURE(beforeIssue(form()));
        }
        click(form()->findChild<QAbstractButton*>(QStringLiteral("new-rental-issue")));
        // The form going away marks the issue as accepted. The list is waited for separately,
        // because it may take the new rental in later than the form closes.
        ASSERT_TRUE(runUntil([this] { return form() == nullptr; })) << view->state().statusMessage();
        ASSERT_TRUE(runUntil([this] {
            RentalsScreen* list = rentalsScreen();
            return list != nullptr && list->shownGroups().size() == 1;
        })) << view->state().statusMessage();
    }
    // The visible entry of an open drop-down menu by its index.
    static QAbstractButton* menuItem(int index) {
        const QString name = QStringLiteral("select-menu-item-%1").arg(index);
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QAbstractButton* item : top->findChildren<QAbstractButton*>(name))
                if (item->isVisible()) return item;
        return nullptr;
    }
    // Gives the single row found. With no row or several it gives a text such as "<0 rows>" or "<2
    // rows>", so a comparison fails with the count in its message instead of reading a wrong row.
    std::string one(const std::string& sql) {
        const std::vector<std::string> found = rows(sql);
        return found.size() == 1 ? found.front() : "<" + std::to_string(found.size()) + " rows>";
    }
    // The status is lowered in SQL because its case varies: the seed writes "Available" and
    // "Rented" for bikes but "active" for rentals. Callers compare with lower-case text. A missing
    // entity gives the "<0 rows>" text of one().
    std::string status(const char* type, const std::string& id) {
        return one(std::string("SELECT lower(json_extract(payload_json,'$.status')) FROM next_entity_cache WHERE "
                               "entity_type='") +
                   type + "' AND entity_id='" + id + "'");
    }
    // A rental of the client on two bikes of the point, 1200 unpaid (or paid
    // `paid` in cash), started now; closed ten minutes later when `closed`.
    // The workspace reads it.
    void seedTwoBikeRental(bool closed, double paid = 0.0) {
        EntityCacheStore& cache = view->runtime().services.entityCache.get();
        // Both times are taken before the clock is moved below. For a closed rental started at
        // 12:00 the end is 12:10 and the clock then stands at 12:20, so the close lies ten minutes
        // in the past.
        const std::string start = clock.now().toUtc().toIso8601();
        const std::string end = (clock.now() + std::chrono::minutes(10)).toUtc().toIso8601();
        // The rental, its bikes and its items are written in one transaction, so they reach the
        // cache together and refer to each other by the fixed ids below.
        cache.runEntityCacheTransaction([&](SqliteDatabase& db) {
            const auto put = [&](const char* type, const std::string& id, Json payload) {
                // The id is put into the payload as well as passed for the row, which keeps the
                // two equal for each seeded entity.
                payload["id"] = id;
                cache.upsertEntityCacheRow(db, std::nullopt, id, type, payload, 1, "upsert");
            };
            // The total of 1200 is the sum of the two items at 600 each. The plan is one hour from
            // the start, and revision 1 is the base against which the club card test expects 2.
            Json rental = {{"point_id", kWindowPoint},
                           {"client_id", kWindowClient},
                           {"employee_id", kWindowEmployee},
                           {"status", closed ? "completed" : "active"},
                           {"start_time", start},
                           {"planned_end_time", (clock.now() + std::chrono::hours(1)).toUtc().toIso8601()},
                           {"tariff_type", "hourly"},
                           {"total_amount", 1200.0},
                           {"paid_amount", paid},
                           {"payment_status", paid > 0 ? "paid" : "unpaid"},
                           {"payment_method", "cash"},
                           {"revision", 1}};
            if (closed) rental["actual_end_time"] = end;
            put("rentals", kSeededRental, rental);
            // Item i rides bike i, and the statuses of both follow `closed`: active with Rented,
            // or completed with Available. A mixed state would not match what the return and
            // reopen tests start from.
            for (int i = 0; i < 2; ++i) {
                put("bikes", kSeededBikes[i],
                    {{"name", i == 0 ? "Forward Sporting" : "Merida Big Nine"},
                     {"category", bikeCategory},
                     {"status", closed ? "Available" : "Rented"},
                     {"point_id", kWindowPoint},
                     {"inventory_number", 20 + i},
                     {"revision", 1}});
                Json item = {{"rental_id", kSeededRental},
                             {"bike_id", kSeededBikes[i]},
                             {"price", 600.0},
                             {"status", closed ? "completed" : "active"},
                             {"start_time", start}};
                if (closed) item["actual_end_time"] = end;
                put("rental_items", kSeededItems[i], item);
            }
        });
        if (closed) clock.advance(std::chrono::minutes(20));
        // The rows were written past the screen, so the workspace has to be reloaded to see them.
        // The two items form one group, hence the wait for a size of 1.
        settleOnClock(clock, reloadWorkspaceData(&view->state()));
        ASSERT_TRUE(runUntil([this] {
            RentalsScreen* list = rentalsScreen();
            return list != nullptr && list->shownGroups().size() == 1;
        })) << view->state().statusMessage();
    }
    // The row menu of the list's first row, opened on the shell's window.
    QMenu* openRowMenu() {
        view->activateWindow();
        if (!nurv::testing::waitForWindowActive(view.get())) return nullptr;
        DataListView* table = rentalsScreen()->list();
        // The click lands at the vertical middle of row 0, as the view lays it out now, so it does
        // not depend on the row height.
        const QPoint row(120, table->visualRect(table->listModel()->index(0)).center().y());
        QTest::mouseClick(table->viewport(), Qt::RightButton, {}, row);
        QMenu* menu = nullptr;
        // The menu is a top-level widget of its own and is found by object name. The visibility
        // check skips a menu left from an earlier opening, which matters in tests that open the
        // row menu twice.
        runUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* shownMenu = qobject_cast<QMenu*>(top);
                if (shownMenu != nullptr && shownMenu->objectName() == QStringLiteral("row-context-menu") &&
                    shownMenu->isVisible())
                    menu = shownMenu;
            }
            return menu != nullptr;
        });
        return menu;
    }
    // Triggers the row menu's entry and closes the menu.
    void chooseRowAction(const char* id) {
        QMenu* menu = openRowMenu();
        ASSERT_NE(menu, nullptr);
        auto* action = menu->findChild<QAction*>(QStringLiteral("context-action-") + QString::fromLatin1(id));
        ASSERT_NE(action, nullptr) << id;
        ASSERT_TRUE(action->isEnabled()) << id;
        action->trigger();
        // Triggering the action from code does not close the popup as a mouse click on it would,
        // so it is closed by hand.
        menu->close();
    }
    // Answers the reason prompt with the text.
    void giveReason(const QString& text) {
        QWidget* reasonDialog = nullptr;
        ASSERT_TRUE(runUntil([&] {
            reasonDialog = shown<QWidget>(QStringLiteral("textEntryDialog"));
            return reasonDialog != nullptr;
        })) << view->state().statusMessage();
        auto* reason = reasonDialog->findChild<LinesTextField*>(QStringLiteral("textEntryField"));
        ASSERT_NE(reason, nullptr);
        reason->setText(text);
        QTest::keyClick(reason, Qt::Key_Return);
    }
    // The server applies every event it is sent.
    void routeApplyingPush() {
        // The reply names the id of each event in the request as applied, which is what moves the
        // outbox rows to Applied. The handler builds it per request, so any number of pushes can
        // be answered.
        server.route("POST", "/api/sync/push", [](const RecordedRequest& request) {
            Json applied = Json::array();
            const Json body = request.json();
            for (const Json& event : body["events"]) applied.push_back(event["id"]);
            return FakeResponse::json(200, Json{{"applied", applied}});
        });
    }
    // The kinds of the operations pushed from the request `from` on, each
    // event once, sorted.
    std::vector<std::string> pushedKinds(std::size_t from) {
        // Keyed by event id, so an event sent again in a second push overwrites its own entry
        // instead of adding a kind. Two different events of the same kind still count twice.
        std::map<std::string, std::string> kinds;
        const std::vector<RecordedRequest> requests = server.requests();
        for (std::size_t i = from; i < requests.size(); ++i) {
            if (requests[i].path != "/api/sync/push") continue;
            const Json body = requests[i].json();
            for (const Json& event : body["events"])
                kinds[jsonTextForm(event["id"])] = jsonTextForm(event["payload"].value("kind", Json()));
        }
        // The map is ordered by id, which says nothing useful to a test, so the kinds are sorted
        // for a stable comparison. An issue and a close below the plan give
        // "partial_rental_return", then "rental_create".
        std::vector<std::string> sorted;
        for (const auto& entry : kinds) sorted.push_back(entry.second);
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }
    // A manual sync against a server that applies every event; the kinds of
    // the operations it was sent.
    std::vector<std::string> syncAndPushedKinds() {
        // The route has to stand before the sync starts. The request count is taken after running
        // work has ended and just before the sync, so pushes made earlier are left out of the
        // result.
        routeApplyingPush();
        runUntil([this] { return !view->state().busy; });
        const std::size_t before = server.requests().size();
        settleOnClock(clock, view->runtime().triggers.runManualSync());
        return pushedKinds(before);
    }

    static constexpr const char* kSeededRental = "5a1d0000-0000-4000-8000-000000000010";
    // Items and bikes are paired by position: the item at index 0 is for the bike at index 0.
    static constexpr const char* kSeededItems[] = {"5a1d0000-0000-4000-8000-000000000011",
                                                   "5a1d0000-0000-4000-8000-000000000012"};
    static constexpr const char* kSeededBikes[] = {"5a1d0000-0000-4000-8000-000000000016",
                                                   "5a1d0000-0000-4000-8000-000000000017"};
};

TEST_F(RentalCloseWindowTest, ClosingBelowThePlanCreditsTheRestToTheBalanceAndSyncs) {
    signIn();
    ASSERT_NO_FATAL_FAILURE(issueCashRental());
    // Half of the planned hour has gone, so the close has a duration above zero and lies before
    // the planned end.
    clock.advance(std::chrono::minutes(30));

    RentalsScreen* list = rentalsScreen();
    const std::vector<RentalGroup> groups = list->shownGroups();
    ASSERT_EQ(groups.size(), 1u);
    // The row's menu on the shell's active window, "Закрыть прокат".
    ASSERT_NO_FATAL_FAILURE(chooseRowAction("close"));
    CloseRentalDialog* dialog = nullptr;
    ASSERT_TRUE(runUntil([&] {
        dialog = shown<CloseRentalDialog>(QStringLiteral("closeRentalDialog"));
        return dialog != nullptr;
    })) << view->state().statusMessage();

    // "Произвольная сумма" of 400: 200 goes back, to the client's balance.
    dialog->findChild<QRadioButton*>(QStringLiteral("rental-close-basis-custom"))->click();
    auto* amount = dialog->findChild<QLineEdit*>(QStringLiteral("rental-close-amount"));
    ASSERT_NE(amount, nullptr);
    // Selecting all first makes the typed digits replace the offered amount. Without it 400 would
    // be added to the text already in the field.
    QTest::keyClick(amount, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(amount, QStringLiteral("400"));
    auto* method = dialog->findChild<LabeledChoiceField*>(QStringLiteral("rental-close-refund-method"));
    ASSERT_NE(method, nullptr);
    // The refund method is shown because 600 was paid and 400 is to be kept, which leaves 600 -
    // 400 = 200 to give back.
    ASSERT_TRUE(method->isVisibleTo(dialog));
    method->dropDown()->openSelectFieldMenu();
    // Index 3 is the balance entry. Its text is checked before the click, so a changed order of
    // the methods shows up here and not as a wrong cash row later.
    ASSERT_TRUE(runUntil([] { return menuItem(3) != nullptr; }));
    EXPECT_EQ(menuItem(3)->text(), QStringLiteral("Зачислить на баланс клиента"));
    menuItem(3)->click();
    // The field reads the chosen method, not its prompt.
    ASSERT_TRUE(runUntil([&] {
        // The field is looked up again on each pass, so the check also holds if the dialog
        // replaces it after the choice.
        method = dialog->findChild<LabeledChoiceField*>(QStringLiteral("rental-close-refund-method"));
        return method != nullptr && method->dropDown()->shownText() == QStringLiteral("Зачислить на баланс клиента");
    })) << method->dropDown()->shownText().toStdString();
    // With the method chosen "Закрыть" may be pressed.
    auto* submit = dialog->findChild<QPushButton*>(QStringLiteral("rental-close-submit"));
    ASSERT_TRUE(runUntil([&] { return submit->isEnabled(); }));
    click(submit);

    // The smaller total asks its reason.
    ASSERT_NO_FATAL_FAILURE(giveReason(QStringLiteral("Клиент вернул велосипед раньше")));

    ASSERT_TRUE(runUntil([this] { return view->state().statusMessage() == "Закрытие проката поставлено в очередь"; }))
        << view->state().statusMessage();
    // The status message can appear before the flow has finished, so the rows are read only once
    // the shell is no longer busy.
    ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
    EXPECT_EQ(one("SELECT json_extract(payload_json,'$.status') FROM next_entity_cache WHERE entity_type='rentals'"),
              "completed");
    EXPECT_EQ(one("SELECT json_extract(payload_json,'$.status') FROM next_entity_cache WHERE "
                  "entity_type='rental_items'"),
              "completed");
    EXPECT_EQ(one(std::string("SELECT lower(json_extract(payload_json,'$.status')) FROM next_entity_cache WHERE "
                              "entity_type='bikes' AND entity_id='") +
                  kWindowBike + "'"),
              "available");
    // The balance grows by the whole refund. SQLite gives a stored real as text with its fraction,
    // hence "200.0" and not "200".
    EXPECT_EQ(one(std::string("SELECT json_extract(payload_json,'$.balance') FROM next_entity_cache WHERE "
                              "entity_type='clients' AND entity_id='") +
                  kWindowClient + "'"),
              "200.0");
    // The filter on expense keeps other cash rows out, so one() sees just the refund. The payment
    // method "balance" shows that it was credited and not handed over in cash.
    EXPECT_EQ(one("SELECT json_extract(payload_json,'$.type') || '|' || json_extract(payload_json,'$.payment_method') "
                  "|| '|' || json_extract(payload_json,'$.amount') FROM next_entity_cache WHERE "
                  "entity_type='cash_operations' AND json_extract(payload_json,'$.type')='expense'"),
              "expense|balance|200.0");
    // A close at a total below the plan is recorded with the kind "partial_rental_return", even
    // though the whole rental is completed. The ORDER BY makes the pair comparable.
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.kind') FROM next_entity_cache WHERE "
                   "entity_type='business_operations' ORDER BY json_extract(payload_json,'$.kind')"),
              (std::vector<std::string>{"partial_rental_return", "rental_create"}));
    // Checked before the sync, while the events still wait. After the sync the same rows must all
    // read Applied.
    EXPECT_TRUE(allQueued(rows("SELECT status FROM next_outbox_events")))
        << ::testing::PrintToString(rows("SELECT status FROM next_outbox_events"));

    // A manual sync delivers both operations.
    EXPECT_EQ(syncAndPushedKinds(), (std::vector<std::string>{"partial_rental_return", "rental_create"}));
    EXPECT_EQ(rows("SELECT DISTINCT status FROM next_outbox_events"), std::vector<std::string>{"Applied"});
}

// Returns one item of an unpaid rental halfway through its hour. The other item, its bike and the
// rental itself must stay as they were, so both sides are checked.
TEST_F(RentalCloseWindowTest, ReturningOneOfTwoBikesLeavesTheOtherRiding) {
    signIn();
    ASSERT_NO_FATAL_FAILURE(seedTwoBikeRental(false));
    clock.advance(std::chrono::minutes(30));
    ASSERT_NO_FATAL_FAILURE(chooseRowAction("partial_close"));
    PartialReturnDialog* dialog = nullptr;
    ASSERT_TRUE(runUntil([&] {
        dialog = shown<PartialReturnDialog>(QStringLiteral("rental-partial-close-dialog"));
        return dialog != nullptr;
    })) << view->state().statusMessage();
    // The tick box carries the id of the rental item, not of the bike. Only the first one is
    // ticked, and the button then counts the ticks as "Вернуть 1".
    auto* tick = dialog->findChild<QCheckBox*>(QStringLiteral("rental-partial-item-") + kSeededItems[0]);
    ASSERT_NE(tick, nullptr);
    tick->click();
    auto* submit = dialog->findChild<QPushButton*>(QStringLiteral("rental-partial-close-submit"));
    ASSERT_TRUE(runUntil([&] { return submit->isEnabled(); }));
    EXPECT_EQ(submit->text(), QStringLiteral("Вернуть 1"));
    click(submit);

    ASSERT_TRUE(runUntil([this] {
        return view->state().statusMessage() ==
               "Возврат 1 поз. инвентаря поставлен в очередь. Остальной прокат продолжает действовать";
    })) << view->state().statusMessage();
    ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
    EXPECT_EQ(status("rental_items", kSeededItems[0]), "completed");
    EXPECT_EQ(status("rental_items", kSeededItems[1]), "active");
    EXPECT_EQ(status("bikes", kSeededBikes[0]), "available");
    EXPECT_EQ(status("bikes", kSeededBikes[1]), "rented");
    EXPECT_EQ(status("rentals", kSeededRental), "active");
    // The operation must name the ticked item, since this is what tells the server which of the
    // two was returned.
    EXPECT_EQ(one("SELECT json_extract(payload_json,'$.item_ids[0]') FROM next_entity_cache WHERE "
                  "entity_type='business_operations' AND json_extract(payload_json,'$.kind')='rental_partial_close'"),
              kSeededItems[0]);
    EXPECT_EQ(syncAndPushedKinds(), std::vector<std::string>{"rental_partial_close"});
}

TEST_F(RentalCloseWindowTest, AnAdministratorReturnsAClosedRentalToTheActiveOnes) {
    SessionUser anna;
    anna.id = "22";
    anna.login = "olga";
    anna.role = "admin";
    anna.fullName = "Анна Администратор";
    anna.employeeText = kWindowEmployee;
    anna.employeeNumber = employeeNumberOfText(kWindowEmployee);
    // The rights hold access and edit for rentals but not create. That is enough here because the
    // rental is seeded and not issued through the form.
    anna.permissions = R"({"__complete":true,"rental":{"access":true,"edit":true}})";
    anna.active = true;
    // The session user is routed before signIn(), so the sign-in takes the administrator's role
    // and rights.
    server.route("GET", "/api/auth/me", FakeResponse::json(200, sessionUserToJson(anna)));
    signIn();
    ASSERT_NO_FATAL_FAILURE(seedTwoBikeRental(true));
    ASSERT_NO_FATAL_FAILURE(chooseRowAction("reopen"));
    ASSERT_NO_FATAL_FAILURE(giveReason(QStringLiteral("Клиент продолжил катание")));

    ASSERT_TRUE(runUntil([this] {
        return view->state().statusMessage() == "Повторное открытие проката поставлено в очередь";
    })) << view->state().statusMessage();
    EXPECT_EQ(status("rentals", kSeededRental), "active");
    // Reopening has to undo the close on all levels: both items become active again, and the bikes
    // go from Available back to rented.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(status("rental_items", kSeededItems[i]), "active");
        EXPECT_EQ(status("bikes", kSeededBikes[i]), "rented");
    }
    // The seeded rental has no comment, so the whole text comes from the reopening: the prefix
    // "Reopened: " and the reason given.
    EXPECT_EQ(one(std::string("SELECT json_extract(payload_json,'$.comment') FROM next_entity_cache WHERE "
                              "entity_type='rentals' AND entity_id='") +
                  kSeededRental + "'"),
              "Reopened: Клиент продолжил катание");
    EXPECT_EQ(one("SELECT json_extract(payload_json,'$.kind') FROM next_entity_cache WHERE "
                  "entity_type='business_operations'"),
              "rental_reopen");
    EXPECT_EQ(syncAndPushedKinds(), std::vector<std::string>{"rental_reopen"});
    EXPECT_EQ(rows("SELECT DISTINCT status FROM next_outbox_events"), std::vector<std::string>{"Applied"});
}

// A super-administrator switches the club card on for a rental paid in full:
// the reason prompt names the new sum and the refund, the correction is one
// operation with its cash expense on the local day, the rental and its items
// take the club prices, and a sync pushes it.
TEST_F(RentalCloseWindowTest, ASuperAdministratorSwitchesTheClubCardOnWithItsRefund) {
    SessionUser root;
    root.id = "23";
    root.login = "olga";
    root.role = "super_admin";
    root.fullName = "Ольга Суперадмин";
    root.employeeText = kWindowEmployee;
    root.employeeNumber = employeeNumberOfText(kWindowEmployee);
    root.permissions = R"({"__complete":true,"rental":{"access":true,"create":true,"edit":true}})";
    root.active = true;
    server.route("GET", "/api/auth/me", FakeResponse::json(200, sessionUserToJson(root)));
    signIn();
    // The rental is seeded as paid in full, 1200 of 1200. A lower club price therefore leaves an
    // overpayment, which is what calls for the refund.
    ASSERT_NO_FATAL_FAILURE(seedTwoBikeRental(false, 1200.0));
    InventoryItemRecord bike;
    bike.category = bikeCategory;
    // The expected price comes from the program's own pricing, for the seeded hour and category
    // with the club flag on, so the test does not fix a tariff number. It is the price of one
    // item.
    const Money clubPrice = computeRentalItemPrice(nullptr, 60, bike, "hourly", true);
    // Guards the test itself: 60000 kopecks are the seeded 600 per item. If the club price were
    // not lower, there would be no refund to check.
    ASSERT_LT(clubPrice, Money::fromKopecks(60000));
    // What was paid less two items at the club price. At a club price of 450, for example, this
    // gives 1200 - 900 = 300.
    const Money refund = Money::fromKopecks(120000) - clubPrice.times(2);

    // The menu is opened here directly rather than through chooseRowAction(), because the entry's
    // text is read and the theme is switched before it is triggered.
    QMenu* menu = openRowMenu();
    ASSERT_NE(menu, nullptr);
    auto* entry = menu->findChild<QAction*>(QStringLiteral("context-action-club_card"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), QStringLiteral("Включить клубную карту"));
    // The reason prompt is drawn dark.
    setAppDarkMode(true);
    entry->trigger();
    menu->close();
    QWidget* prompt = nullptr;
    ASSERT_TRUE(runUntil([&] { return (prompt = shown<QWidget>(QStringLiteral("textEntryDialog"))) != nullptr; }))
        << view->state().statusMessage();
    // The texts of all labels are joined, so the check does not depend on which label carries the
    // sentence and which the sum.
    QString promptText;
    for (QLabel* label : prompt->findChildren<QLabel*>()) promptText += label->text() + QLatin1Char('\n');
    EXPECT_TRUE(promptText.contains(QStringLiteral("Автоматически будет создан расход на возврат")))
        << promptText.toStdString();
    EXPECT_TRUE(promptText.contains(QString::fromStdString(formatRublesExact(refund)))) << promptText.toStdString();
    // Pending events are handled first, so the picture shows the prompt after its layout and
    // painting have settled.
    spinPending();
    EXPECT_TRUE(saveScreenshot(*prompt, QStringLiteral("rental_club_card_reason_dark")));
    setAppDarkMode(false);
    ASSERT_NO_FATAL_FAILURE(giveReason(QStringLiteral("Клиент показал клубную карту")));
    ASSERT_TRUE(runUntil([this] {
        return view->state().statusMessage() == "Клубная карта включена; изменение поставлено в очередь";
    })) << view->state().statusMessage();
    ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));

    const std::string rental =
        std::string("FROM next_entity_cache WHERE entity_type='rentals' AND entity_id='") + kSeededRental + "'";
    EXPECT_EQ(one("SELECT json_extract(payload_json,'$.club_card_applied') " + rental), "1");
    // Amounts are compared as numbers, since their text form depends on how the value was stored:
    // "900" and "900.0" are the same sum.
    EXPECT_EQ(std::stod(one("SELECT json_extract(payload_json,'$.total_amount') " + rental)),
              clubPrice.times(2).roubles());
    // The correction raises the seeded revision by one step, from 1 to 2.
    EXPECT_EQ(one("SELECT revision " + rental), "2");
    for (const char* item : kSeededItems) {
        EXPECT_EQ(std::stod(one(std::string("SELECT json_extract(payload_json,'$.price') FROM next_entity_cache "
                                            "WHERE entity_type='rental_items' AND entity_id='") +
                                item + "'")),
                  clubPrice.roubles());
    }
    // The seed writes neither operations nor cash rows, so the queries need no filter, and a
    // second row of either kind would fail the comparison.
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.kind') FROM next_entity_cache WHERE "
                   "entity_type='business_operations'"),
              std::vector<std::string>{"rental_club_card_correction"});
    // The refund goes out of the drawer as one expense of the local day.
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.type') || '|' || json_extract(payload_json,'$.date') || '|' "
                   "|| json_extract(payload_json,'$.entity_type') FROM next_entity_cache WHERE "
                   "entity_type='cash_operations'"),
              std::vector<std::string>{"expense|" + formatDateYmd(clock.now().toLocal()) + "|rental_refund"});
    EXPECT_EQ(std::stod(one("SELECT json_extract(payload_json,'$.amount') FROM next_entity_cache WHERE "
                            "entity_type='cash_operations'")),
              refund.roubles());
    EXPECT_EQ(syncAndPushedKinds(), std::vector<std::string>{"rental_club_card_correction"});
}

// The desk's zone, set before the shell is built.
struct DeskZone {
    explicit DeskZone(const char* zone) : zone(zone) {}
    // Holds the zone for as long as the object lives.
    ScopedTimeZone zone;
};

// One run of the test below: a desk zone with two independent switches. The fields are filled by
// position in the list at the end.
struct CloseAfterIssueCase {
    const char* zone;
    bool startHourAhead;  // the form's start turned an hour ahead
    bool syncedFirst;     // the server has applied the issue before the close
};

// DeskZone stands first among the bases, so the zone is set before the window fixture is
// constructed and is released after it is destroyed. Moving it behind the fixture would reverse
// both.
class RentalCloseAfterIssueWindowTest : public DeskZone,
                                        public RentalCloseWindowTest,
                                        public ::testing::WithParamInterface<CloseAfterIssueCase> {
protected:
    // GetParam() is static, so it can be read here although the parameter interface is a later
    // base and not yet constructed.
    RentalCloseAfterIssueWindowTest() : DeskZone(GetParam().zone) {}
};

// Issued through the form and closed at its plan three minutes later, in
// the desk's zone: with the start the form gives, and with the start turned
// ahead of now (as a board slot ahead of now gives); right after the issue
// and after the server has applied it. Three minutes have been ridden.
TEST_P(RentalCloseAfterIssueWindowTest, ThreeMinutesAfterTheIssueTheRentalCloses) {
    const CloseAfterIssueCase c = GetParam();
    signIn();
    ASSERT_NO_FATAL_FAILURE(issueCashRental([&](NewRentalForm* rental) {
        // The offered start is remembered before the wheel is turned, because the wait below
        // measures the shift against it. Without the switch the form is issued as offered.
        const Instant offered = rental->state().form.start;
        if (!c.startHourAhead) return;
        // One notch on the start's hour wheel: the start an hour ahead.
        auto* hours = rental->findChild<WheelStepper*>(QStringLiteral("rental-start-hours"));
        ASSERT_NE(hours, nullptr);
        // The event is sent straight to the wheel at its centre, with the global position computed
        // from the same point.
        const QPointF at(hours->width() / 2.0, hours->height() / 2.0);
        // An angle delta of 120 is one notch of a usual mouse wheel. The negative sign turns it
        // downwards, which moves this stepper forward by one hour.
        QWheelEvent notch(at, hours->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(hours, &notch);
        ASSERT_TRUE(runUntil([&] { return rental->state().form.start - offered == std::chrono::hours(1); }))
            << (rental->state().form.start - offered).count();
    }));
    // In this branch the issue has already been applied when the close begins. In the other, both
    // operations are still waiting in the outbox.
    if (c.syncedFirst) {
        EXPECT_EQ(syncAndPushedKinds(), std::vector<std::string>{"rental_create"});
    }
    // With the start turned ahead, the clock now stands about 57 minutes before the form's start,
    // and the close must still go through.
    clock.advance(std::chrono::minutes(3));

    ASSERT_NO_FATAL_FAILURE(chooseRowAction("close"));
    CloseRentalDialog* dialog = nullptr;
    ASSERT_TRUE(runUntil([&] {
        dialog = shown<CloseRentalDialog>(QStringLiteral("closeRentalDialog"));
        return dialog != nullptr;
    })) << view->state().statusMessage();
    // The offered amount is left alone, so neither a refund method nor a reason is needed, and the
    // button can be pressed as soon as it is enabled.
    auto* submit = dialog->findChild<QPushButton*>(QStringLiteral("rental-close-submit"));
    ASSERT_TRUE(runUntil([&] { return submit->isEnabled(); }));
    click(submit);
    ASSERT_TRUE(runUntil([this] { return view->state().statusMessage() == "Закрытие проката поставлено в очередь"; }))
        << view->state().statusMessage();
    ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
    EXPECT_EQ(one("SELECT json_extract(payload_json,'$.status') FROM next_entity_cache WHERE entity_type='rentals'"),
              "completed");
}

// A close in the minute of the issue is refused with its reason; the
// refusal leaves the list usable: the row's actions are offered again and
// the close can be tried once a minute has gone.
TEST_F(RentalCloseWindowTest, ARefusedCloseLeavesTheRowActionsOffered) {
    signIn();
    ASSERT_NO_FATAL_FAILURE(issueCashRental());
    // A lambda with a return value cannot use the fatal assertions, so a dialog that does not come
    // is reported as nullptr and the caller asserts on it.
    const auto openCloseDialog = [this]() -> CloseRentalDialog* {
        chooseRowAction("close");
        CloseRentalDialog* dialog = nullptr;
        runUntil([&] {
            dialog = shown<CloseRentalDialog>(QStringLiteral("closeRentalDialog"));
            return dialog != nullptr;
        });
        return dialog;
    };
    // The clock has not moved since the issue, so the rental would have a duration of zero.
    CloseRentalDialog* dialog = openCloseDialog();
    ASSERT_NE(dialog, nullptr) << view->state().statusMessage();
    auto* submit = dialog->findChild<QPushButton*>(QStringLiteral("rental-close-submit"));
    // The button is enabled even now. The refusal comes only after the press, as an error dialog
    // and a status message.
    ASSERT_TRUE(runUntil([&] { return submit->isEnabled(); }));
    click(submit);
    QDialog* error = nullptr;
    ASSERT_TRUE(runUntil([&] {
        error = shown<QDialog>(QStringLiteral("operationErrorDialog"));
        return error != nullptr;
    })) << view->state().statusMessage();
    EXPECT_NE(view->state().statusMessage().find("Длительность проката должна быть больше нуля."), std::string::npos)
        << view->state().statusMessage();
    // The error dialog has to be dismissed for the flow to end, and only then does the shell stop
    // being busy.
    click(error->findChild<QPushButton*>(QStringLiteral("operationErrorUnderstood")));
    ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
    // The refused close must leave the cached rental untouched, otherwise the second attempt would
    // not start from an active one.
    EXPECT_EQ(one("SELECT json_extract(payload_json,'$.status') FROM next_entity_cache WHERE entity_type='rentals'"),
              "active");

    clock.advance(std::chrono::minutes(2));
    dialog = openCloseDialog();
    ASSERT_NE(dialog, nullptr) << view->state().statusMessage();
    // The second attempt has a dialog of its own, so the button is fetched again. The pointer from
    // the first dialog must not be used here.
    submit = dialog->findChild<QPushButton*>(QStringLiteral("rental-close-submit"));
    ASSERT_TRUE(runUntil([&] { return submit->isEnabled(); }));
    click(submit);
    ASSERT_TRUE(runUntil([this] { return view->state().statusMessage() == "Закрытие проката поставлено в очередь"; }))
        << view->state().statusMessage();
}

// The four cases cover each combination of the two switches once. The zones lie on both sides of
// UTC, so a mix-up of local time and UTC would shift the start in either direction.
INSTANTIATE_TEST_SUITE_P(DeskZones, RentalCloseAfterIssueWindowTest,
                         ::testing::Values(CloseAfterIssueCase{"Europe/Moscow", false, false},
                                           CloseAfterIssueCase{"Asia/Yekaterinburg", false, true},
                                           CloseAfterIssueCase{"America/New_York", true, false},
                                           CloseAfterIssueCase{"Asia/Yekaterinburg", true, true}));

}  // namespace
}  // namespace nurv::testing
