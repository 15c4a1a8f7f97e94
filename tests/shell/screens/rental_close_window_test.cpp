// A rental closed from the rentals list on the shell screen against the fake
// server: the cashier issues a cash rental of 600 through the form, half an
// hour later picks "Закрыть прокат" on its row, closes it at 400, credits the
// 200 left to the client's balance and gives the reason asked for the
// smaller total; the rental, its item and bike, the client's balance and
// the refund are stored, and a manual sync delivers every event.

#include "new_rental_window_fixture.h"

#include "rentals/changes/screens/close_rental_dialog.h"
#include "rentals/screens/workspace/shell_rental_changes.h"
#include "ui/forms/labeled_choice_field.h"
#include "ui/kit/data_list_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <chrono>
#include <string>
#include <vector>

namespace nurv::testing {
namespace {

class RentalCloseWindowTest : public NewRentalWindowTest {
protected:
    void SetUp() override {
        NewRentalWindowTest::SetUp();
        rentalChangeFlows = shellRentalChangeFlows();
    }
    void TearDown() override {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible()) {
                dialog->reject();
            }
        }
        // The flow a rejected dialog ends finishes before the shell goes.
        EXPECT_TRUE(runUntil([this] { return !view->state().busy; }));
        spinPending();
        NewRentalWindowTest::TearDown();
    }
    // The cash rental of 600 on the bike, issued through the form.
    void issueCashRental() {
        click(rentalsScreen()->findChild<QWidget*>(QStringLiteral("rentals_new_rental")));
        ASSERT_TRUE(runUntil([this] { return form() != nullptr; })) << view->state().statusMessage();
        ASSERT_NO_FATAL_FAILURE(chooseClientBikeAndCash(form(), false));
        click(form()->findChild<QAbstractButton*>(QStringLiteral("new-rental-issue")));
        ASSERT_TRUE(runUntil([this] { return form() == nullptr; })) << view->state().statusMessage();
        ASSERT_TRUE(runUntil([this] {
            RentalsListView* list = rentalsScreen();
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
    std::string one(const std::string& sql) {
        const std::vector<std::string> found = rows(sql);
        return found.size() == 1 ? found.front() : "<" + std::to_string(found.size()) + " rows>";
    }
};

TEST_F(RentalCloseWindowTest, ClosingBelowThePlanCreditsTheRestToTheBalanceAndSyncs) {
    signIn();
    ASSERT_NO_FATAL_FAILURE(issueCashRental());
    clock.advance(std::chrono::minutes(30));

    RentalsListView* list = rentalsScreen();
    const std::vector<RentalGroup> groups = list->shownGroups();
    ASSERT_EQ(groups.size(), 1u);
    // The row's menu on the shell's active window, "Закрыть прокат".
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    DataListView* table = list->list();
    const QPoint row(120, table->visualRect(table->listModel()->index(0)).center().y());
    QTest::mouseClick(table->viewport(), Qt::RightButton, {}, row);
    QMenu* menu = nullptr;
    ASSERT_TRUE(runUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* shownMenu = qobject_cast<QMenu*>(top);
            if (shownMenu != nullptr && shownMenu->objectName() == QStringLiteral("row-context-menu") &&
                shownMenu->isVisible())
                menu = shownMenu;
        }
        return menu != nullptr;
    }));
    auto* close = menu->findChild<QAction*>(QStringLiteral("context-action-close"));
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(close->isEnabled());
    close->trigger();
    menu->close();
    CloseRentalDialog* dialog = nullptr;
    ASSERT_TRUE(runUntil([&] {
        dialog = shown<CloseRentalDialog>(QStringLiteral("closeRentalDialog"));
        return dialog != nullptr;
    })) << view->state().statusMessage();

    // "Произвольная сумма" of 400: 200 goes back, to the client's balance.
    dialog->findChild<QRadioButton*>(QStringLiteral("rental-close-basis-custom"))->click();
    auto* amount = dialog->findChild<QLineEdit*>(QStringLiteral("rental-close-amount"));
    ASSERT_NE(amount, nullptr);
    QTest::keyClick(amount, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(amount, QStringLiteral("400"));
    auto* method = dialog->findChild<LabeledChoiceField*>(QStringLiteral("rental-close-refund-method"));
    ASSERT_NE(method, nullptr);
    ASSERT_TRUE(method->isVisibleTo(dialog));
    method->dropDown()->openMenu();
    ASSERT_TRUE(runUntil([] { return menuItem(3) != nullptr; }));
    EXPECT_EQ(menuItem(3)->text(), QStringLiteral("Зачислить на баланс клиента"));
    menuItem(3)->click();
    // With the method chosen "Закрыть" may be pressed.
    auto* submit = dialog->findChild<QPushButton*>(QStringLiteral("rental-close-submit"));
    ASSERT_TRUE(runUntil([&] { return submit->isEnabled(); }));
    click(submit);

    // The smaller total asks its reason.
    QWidget* reasonDialog = nullptr;
    ASSERT_TRUE(runUntil([&] {
        reasonDialog = shown<QWidget>(QStringLiteral("textEntryDialog"));
        return reasonDialog != nullptr;
    })) << view->state().statusMessage();
    auto* reason = reasonDialog->findChild<QLineEdit*>(QStringLiteral("textEntryField"));
    reason->setText(QStringLiteral("Клиент вернул велосипед раньше"));
    QTest::keyClick(reason, Qt::Key_Return);

    ASSERT_TRUE(runUntil([this] { return view->state().statusMessage() == "Закрытие проката поставлено в очередь"; }))
        << view->state().statusMessage();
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
    EXPECT_EQ(one(std::string("SELECT json_extract(payload_json,'$.balance') FROM next_entity_cache WHERE "
                              "entity_type='clients' AND entity_id='") +
                  kWindowClient + "'"),
              "200.0");
    EXPECT_EQ(one("SELECT json_extract(payload_json,'$.type') || '|' || json_extract(payload_json,'$.payment_method') "
                  "|| '|' || json_extract(payload_json,'$.amount') FROM next_entity_cache WHERE "
                  "entity_type='cash_operations' AND json_extract(payload_json,'$.type')='expense'"),
              "expense|balance|200.0");
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.kind') FROM next_entity_cache WHERE "
                   "entity_type='business_operations' ORDER BY json_extract(payload_json,'$.kind')"),
              (std::vector<std::string>{"partial_rental_return", "rental_create"}));
    EXPECT_EQ(rows("SELECT DISTINCT status FROM next_outbox_events"), std::vector<std::string>{"Pending"});

    // A manual sync delivers both operations.
    server.route("POST", "/api/sync/push", [](const RecordedRequest& request) {
        Json applied = Json::array();
        const Json body = request.json();
        for (const Json& event : body["events"]) applied.push_back(event["id"]);
        return FakeResponse::json(200, Json{{"applied", applied}});
    });
    settleOnClock(clock, view->runtime().triggers.runManualSync());
    EXPECT_EQ(rows("SELECT DISTINCT status FROM next_outbox_events"), std::vector<std::string>{"Applied"});
}

}  // namespace
}  // namespace nurv::testing
