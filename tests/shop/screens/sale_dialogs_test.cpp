// The shop's sale dialogs on screen over the sale flows: the quick sale
// driven by keyboard and mouse (a club-card client with a debt, a search, an
// accessory twice and a part once, 100 bonuses, «Наличные», «Продать») down
// to the SQLite file and, after a push, the fake server's log; the bike sale
// in both modes and the new bike dialog with their screenshots, light and
// dark, over Russian data.

#include "core/text/money.h"
#include "core/text/money_format.h"
#include "shop/screens/bike_sale_dialog.h"
#include "shop/screens/new_shop_bike_dialog.h"
#include "shop/screens/quick_shop_sale_dialog.h"
#include "shop/screens/shop_sale_correction_dialog.h"
#include "support/async_test.h"
#include "support/sqlite3_cli.h"
#include "support/typed_money_cases.h"
#include "support/typed_money_refusal_check.h"
#include "ui/fields/client_picker_field.h"
#include "ui/theme/app_colors.h"
#include "ui/ui_screenshots.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fake_shop_sale_host.h"
#include "shop_sale_server_fixture.h"

namespace nurv {
namespace {

using testing::spinUntil;
using testing::StartedTask;

// These ids tie the two halves of the data together: the same id is the entity id of a seeded
// cache row and the reference in the host's record, so a choice made in a dialog finds its row in
// the file.
const char* const kPoint = "a0a0a0a0-0000-4000-8000-000000000001";
const char* const kParkPoint = "a0a0a0a0-0000-4000-8000-000000000002";
const char* const kClient = "c1c1c1c1-0000-4000-8000-000000000001";
const char* const kDebt = "de1de1de-0000-4000-8000-000000000001";
const char* const kBottle = "5a5a5a5a-0000-4000-8000-000000000001";
const char* const kBell = "5a5a5a5a-0000-4000-8000-000000000002";
const char* const kChain = "5a5a5a5a-0000-4000-8000-000000000003";
const char* const kNewBike = "5a5a5a5a-0000-4000-8000-0000000000b1";
const char* const kUsedBike = "b1b1b1b1-0000-4000-8000-000000000001";

// Builds a part as the dialogs list it. The number id appears in widget keys such as
// "quick-shop-sale-increase:11", while ref is the cache row's id. The price is in roubles, and the
// point is fixed to number 1, the host's current point.
PartStockRecord part(std::int64_t id, const char* ref, const char* name, std::int64_t quantity, double price,
                     const char* category, const char* sku) {
    PartStockRecord p;
    p.id = id;
    p.local_ref = ref;
    p.name = name;
    p.sku = sku;
    p.quantity = quantity;
    p.selling_price = Money::fromRoubles(price);
    p.category = category;
    p.point_id = 1;
    p.point_name = "Набережная";
    return p;
}

// Types the text key by key (Cyrillic included) into the focused field.
void typeText(QWidget* field, const QString& text) {
    for (const QChar ch : text) {
        // The key code is 0 and only the text is set, since a line edit inserts the text of the
        // event; no keyboard layout is needed for Cyrillic. sendEvent delivers at once, so events
        // on the stack are fine.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(field, &release);
    }
}

// Holds the shop's data twice: as rows in the cache, which a sale changes, and as records in the
// fake host, which the dialogs show. Quantities, ids and the debt have to agree on both sides, or
// a dialog would offer what the file refuses. The host's scripts open the real dialogs over the
// window, and the tests find them among the top-level widgets.
class SaleDialogsTest : public testing::ShopSaleServerTest {
protected:
    void SetUp() override {
        ShopSaleServerTest::SetUp();
        // A fixed time, later than the debt's occurred_at, so the debt is already there when a
        // sale is made.
        clock.setNow(*Instant::parseIso8601("2026-05-04T09:30:00Z"));
        seed("parts", kBottle, {{"id", kBottle}, {"name", "Фляга"}, {"qty", 5}, {"point_id", kPoint}});
        seed("parts", kBell, {{"id", kBell}, {"name", "Звонок"}, {"qty", 3}, {"point_id", kPoint}});
        seed("parts", kChain, {{"id", kChain}, {"name", "Цепь"}, {"qty", 2}, {"point_id", kPoint}});
        seed("parts", kNewBike, {{"id", kNewBike}, {"name", "Stern Motion 1.0"}, {"qty", 2}, {"point_id", kPoint}});
        seed("bikes", kUsedBike, {{"id", kUsedBike}, {"name", "Forward Sporting"}, {"status", "free"}});
        seed("clients", kClient, {{"id", kClient}, {"name", "Ольга Смирнова"}, {"bonus_balance", 300.0}});
        seed("client_debts", kDebt,
             {{"id", kDebt},
              {"client_id", kClient},
              {"status", "open"},
              {"outstanding_amount", 250.0},
              {"occurred_at", "2026-01-01T08:00:00Z"}});
        // Renamed before the host copies the employee below; a later change would not reach the
        // host's records.
        employee.name = "Анна Ковалёва";
        host = std::make_unique<testing::FakeShopSaleHost>(*store, *database, clock);
        host->loginRecord = &admin;
        host->point = RentalPoint{1, "Набережная", std::string(kPoint)};
        host->otherPoints = {RentalPoint{2, "Парк Горького", std::string(kParkPoint)}};
        host->employee = employee;
        host->employeeList = {employee, EmployeeRecord{8, "Игорь Лебедев"}};
        // The category decides how a line is treated: the bottle and the bell are accessories, the
        // chain is a part for which no bonus may be used, and the last entry is offered as a new
        // bike. Stocks of 5, 3, 2 and 2 repeat the seeded rows.
        host->partList = {part(11, kBottle, "Фляга Elite 750 мл", 5, 500, "Аксессуары", "EL-750"),
                          part(12, kBell, "Звонок латунный", 3, 300, "Аксессуары", "BL-22"),
                          part(13, kChain, "Цепь KMC X10", 2, 900, "Запчасти", "KMC-X10"),
                          part(21, kNewBike, "Stern Motion 1.0", 2, 32000, "Новые велосипеды", "SM-10")};
        InventoryItemRecord used;
        used.id = 3;
        used.name = "Forward Sporting";
        used.size = "L";
        used.local_ref = kUsedBike;
        used.point_id = 1;
        used.point_name = "Набережная";
        used.status = "free";
        used.price = Money::fromKopecks(1500000);
        host->bikeList = {used};
        // The client with a card, 300 in bonuses and a debt of 250, matching the seeded client and
        // debt. The second client has neither a card nor a reference to a cache row.
        ClientRecord olga;
        olga.id = 5;
        olga.first_name = "Ольга";
        olga.last_name = "Смирнова";
        olga.phone = "+7 912 345-67-89";
        olga.local_client_id = kClient;
        olga.has_card = true;
        olga.bonus_balance = Money::fromRoubles(300);
        olga.debt_balance = Money::fromRoubles(250);
        ClientRecord petr;
        petr.id = 6;
        petr.first_name = "Пётр";
        petr.last_name = "Иванов";
        host->clientList = {olga, petr};
        window.resize(1200, 860);
        window.show();
        // The flow asks the host to show its dialog, and these scripts answer with the real one,
        // so the state the test sees is the state the flow waits on.
        host->saleDialogScript = [this](std::shared_ptr<QuickShopSaleState> state) {
            return showQuickShopSaleDialog(QPointer<QWidget>(&window), state);
        };
        host->bikeDialogScript = [this](std::shared_ptr<BikeSaleDialogState> state) {
            return showBikeSaleDialog(QPointer<QWidget>(&window), state);
        };
    }
    void TearDown() override {
        // The dark mode is a setting of the whole application. Resetting it here also covers a
        // screenshot test that stops halfway at a failed ASSERT, so the next test starts light.
        setAppDarkMode(false);
        // The host was built with references to the store and the database, so it goes before the
        // base fixture drops them.
        host.reset();
        ShopSaleServerTest::TearDown();
    }
    // Finds an open dialog by the name of a widget inside it; findChild looks at descendants only,
    // so a name set on the dialog itself would not match. Hidden dialogs are passed over, which
    // lets a null answer mean that the dialog has closed.
    static QDialog* dialogWith(const QString& key) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(top);
            if (dialog && dialog->isVisible() && dialog->findChild<QWidget*>(key)) return dialog;
        }
        return nullptr;
    }
    template <typename W>
    static W* child(QDialog* dialog, const QString& key) {
        // Both the name and the type have to match. A miss is reported but does not stop the test,
        // and null is returned, so a caller that goes on to use the pointer needs the widget to
        // exist.
        W* found = dialog->findChild<W*>(key);
        EXPECT_NE(found, nullptr) << key.toStdString();
        return found;
    }
    // A real mouse press, so a disabled button does not react to it. The ASSERT leaves only this
    // helper, not the calling test. Pending events run before it returns, so labels read
    // afterwards show the result of the click.
    static void click(QDialog* dialog, const QString& key) {
        auto* button = child<QAbstractButton>(dialog, key);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        testing::spinPending();
    }
    static void screenshot(QDialog* dialog, const QString& name, bool dark) {
        // Pending redraws have to run before the repaint, or the picture could show the state
        // before the last change.
        testing::spinPending();
        dialog->repaint();
        EXPECT_TRUE(
            testing::saveScreenshot(*dialog, name + (dark ? QStringLiteral("_dark") : QStringLiteral("_light"))));
    }
    // Reads the database by its path and not through the store, so the answer is what really
    // stands in the file. Rows are joined by line breaks without one at the end; no rows give an
    // empty string.
    std::string sql(const std::string& query) {
        std::string out;
        for (const std::string& line : testing::sqlite3Lines(db().path(), query))
            out += (out.empty() ? "" : "\n") + line;
        return out;
    }

    std::unique_ptr<testing::FakeShopSaleHost> host;
    QWidget window;
};

TEST_F(SaleDialogsTest, AQuickSaleByKeyboardAndMouseReachesTheFileAndTheServer) {
    // The flow runs as a started task and waits for the dialog's answer. The test keeps the event
    // loop turning with spinUntil, first until the dialog is visible and, at the end, until the
    // flow is done.
    StartedTask<void> flow(startShopSaleFlow(host.get(), ShopSaleFlowArgs{}));
    ASSERT_TRUE(spinUntil([] { return dialogWith(QStringLiteral("quick-shop-sale-dialog")) != nullptr; }));
    QDialog* dialog = dialogWith(QStringLiteral("quick-shop-sale-dialog"));
    EXPECT_EQ(child<QComboBox>(dialog, QStringLiteral("quick-shop-sale-point"))->currentText(),
              QStringLiteral("Набережная"));
    EXPECT_EQ(child<QComboBox>(dialog, QStringLiteral("quick-shop-sale-employee"))->currentText(),
              QStringLiteral("Анна Ковалёва"));
    auto* bonus = child<QLineEdit>(dialog, QStringLiteral("quick-shop-sale-bonus"));
    // Nobody is chosen yet, so there is no balance to spend and the field is closed; choosing the
    // card owner below opens it.
    EXPECT_FALSE(bonus->isEnabled());

    // The club-card client chosen by typing, the debt announced.
    QApplication::setActiveWindow(dialog);
    auto* clientField = child<QLineEdit>(dialog, QStringLiteral("shop-accessory-client-search"));
    QTest::mouseClick(clientField, Qt::LeftButton);
    clientField->setFocus();
    typeText(clientField, QStringLiteral("Смирн"));
    // Down moves to the first suggestion for the typed part of the surname and Return takes it, so
    // the choice is made without the mouse.
    QTest::keyClick(clientField, Qt::Key_Down);
    QTest::keyClick(clientField, Qt::Key_Return);
    testing::spinPending();
    EXPECT_TRUE(bonus->isEnabled());
    EXPECT_EQ(child<QLabel>(dialog, QStringLiteral("quick-shop-sale-debt"))->text().toStdString(),
              "К оплате автоматически добавлен долг клиента: " + formatRublesExact(Money::fromKopecks(25000)));

    // The search narrows the grid; the accessory is added twice by mouse.
    auto* search = child<QLineEdit>(dialog, QStringLiteral("quick-shop-sale-search"));
    QTest::mouseClick(search, Qt::LeftButton);
    search->setFocus();
    typeText(search, QStringLiteral("Фляга"));
    testing::spinPending();
    EXPECT_EQ(search->text(), QStringLiteral("Фляга"));
    EXPECT_TRUE(search->hasFocus());
    // Number 12 is the bell, which does not match the search and must have no tile at all;
    // findChild is called directly because the child helper would report the miss as a failure.
    EXPECT_EQ(dialog->findChild<QWidget*>(QStringLiteral("quick-shop-sale-product:12")), nullptr);
    click(dialog, QStringLiteral("quick-shop-sale-increase:11"));
    click(dialog, QStringLiteral("quick-shop-sale-increase:11"));
    EXPECT_EQ(child<QLabel>(dialog, QStringLiteral("quick-shop-sale-quantity:11"))->text(), QStringLiteral("2"));
    // Clearing the search brings back the chain's tile so it can be added. The two bottles chosen
    // under the filter have to survive this, which the total of the sale checks later.
    click(dialog, QStringLiteral("quick-shop-sale-search-clear"));
    EXPECT_NE(dialog->findChild<QWidget*>(QStringLiteral("quick-shop-sale-product:13")), nullptr);
    click(dialog, QStringLiteral("quick-shop-sale-increase:13"));

    // A bonus the field cannot read is told under it in the amount reader's
    // words as it is typed: no sum to pay, «Продать» waits.
    auto* bonusRefusal = child<QLabel>(dialog, QStringLiteral("quick-shop-sale-bonus-error"));
    auto* sell = child<QPushButton>(dialog, QStringLiteral("quick-shop-sale-submit"));
    // The same field takes the table's texts one after another, so the refusal has to appear and
    // go again within one dialog. A readable amount hides it and frees the button; an unreadable
    // one shows the reader's words and a dash in place of the total.
    for (const testing::TypedMoneyCase& c : testing::typedMoneyEdgeCases()) {
        testing::typeAmount(bonus, c.typed);
        testing::spinPending();
        EXPECT_EQ(bonusRefusal->isVisible(), !c.kopecks) << c.label();
        EXPECT_EQ(sell->isEnabled(), c.kopecks.has_value()) << c.label();
        if (c.kopecks) continue;
        EXPECT_EQ(bonusRefusal->text().toStdString(), c.refusal()) << c.label();
        EXPECT_EQ(child<QLabel>(dialog, QStringLiteral("quick-shop-sale-total"))->text(), QStringLiteral("Итого: —"))
            << c.label();
    }
    QTest::mouseDClick(bonus, Qt::LeftButton);
    // Everything is selected so that the typed 100 replaces the last text of the table instead of
    // being added to it.
    bonus->selectAll();
    typeText(bonus, QStringLiteral("100"));
    testing::spinPending();
    EXPECT_FALSE(bonusRefusal->isVisible());
    // 2 × 500 + 900 − 100 + 250.
    EXPECT_EQ(child<QLabel>(dialog, QStringLiteral("quick-shop-sale-total"))->text().toStdString(),
              "Итого: " + formatRublesExact(Money::fromKopecks(205000)));
    EXPECT_EQ(child<QComboBox>(dialog, QStringLiteral("quick-shop-sale-payment"))->currentText(),
              QStringLiteral("Наличные"));
    click(dialog, QStringLiteral("quick-shop-sale-submit"));
    ASSERT_TRUE(spinUntil([&] { return flow.done(); }));
    EXPECT_EQ(dialogWith(QStringLiteral("quick-shop-sale-dialog")), nullptr);

    // The total is the price of the goods, 2 × 500 + 900 = 1900, with the 100 in bonuses counted
    // in. The debt of 250 is not part of it, though the dialog asked for it in the same sum.
    EXPECT_EQ(sql("SELECT json_extract(payload_json, '$.kind') || '|' || json_extract(payload_json, "
                  "'$.bonus_amount') || '|' || json_extract(payload_json, '$.total_amount') FROM next_entity_cache "
                  "WHERE entity_type = 'business_operations' ORDER BY json_extract(payload_json, '$.kind') DESC"),
              "shop_sale|100.0|1900.0");
    // SQLite returns a JSON true as 1 and a false as 0: the bottles may be paid with bonuses, the
    // chain may not.
    EXPECT_EQ(sql("SELECT group_concat(json_extract(value, '$.part_id') || ':' || json_extract(value, '$.quantity') "
                  "|| ':' || json_extract(value, '$.bonus_eligible'), ' ') FROM next_entity_cache, "
                  "json_each(json_extract(payload_json, '$.stock_lines')) WHERE entity_type = 'business_operations'"),
              std::string(kBottle) + ":2:1 " + kChain + ":1:0");
    // Money taken for the goods is 1900 − 100 = 1800. It is one entry under accessories although a
    // part was sold too, and the bonus makes no entry here.
    EXPECT_EQ(sql("SELECT group_concat(json_extract(value, '$.category') || ':' || json_extract(value, '$.amount') || "
                  "':' || json_extract(value, '$.payment_method'), ' ') FROM next_entity_cache, "
                  "json_each(json_extract(payload_json, '$.cash_entries')) WHERE entity_type = 'business_operations' "
                  "AND json_extract(payload_json, '$.kind') = 'shop_sale'"),
              "Магазин: аксессуары:1800.0:cash");
    // Three ledger rows: 1800 in cash for the goods, 100 paid by bonus and 250 in cash for the
    // debt. The two cash rows make 2050, the sum the dialog showed.
    EXPECT_EQ(sql("SELECT group_concat(json_extract(payload_json, '$.amount') || ':' || json_extract(payload_json, "
                  "'$.payment_method'), ' ') FROM next_entity_cache WHERE entity_type = 'cash_operations'"),
              "1800.0:cash 100.0:bonus 250.0:cash");
    EXPECT_EQ(sql("SELECT json_extract(payload_json, '$.qty') FROM next_entity_cache WHERE entity_id = '" +
                  std::string(kBottle) + "'"),
              "3");
    // The flow has acknowledged its own intent by the time it ends; one left behind would block
    // the next sale.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM app_meta WHERE key LIKE 'shop_sale_intent:%'"), "0");

    const PushResult pushed = settle(pusher->pushOutboxEvents());
    EXPECT_EQ(pushed.failed, 0);
    // The dialog produced two operations. The sale has to be submitted first, because the debt
    // payment names the sale's operation id as the one it depends on.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["kind"], "shop_sale");
    EXPECT_EQ(sent[0]["payload"]["bonus_amount"], 100.0);
    EXPECT_EQ(sent[1]["kind"], "client_debt_payment");
    EXPECT_EQ(sent[1]["payload"]["depends_on_operation_id"], sent[0]["operation_id"]);
}

TEST_F(SaleDialogsTest, ARefusedSaleKeepsEveryChoiceAndShowsItsMessageUnderTheTotal) {
    StartedTask<void> flow(startShopSaleFlow(host.get(), ShopSaleFlowArgs{}));
    ASSERT_TRUE(spinUntil([] { return dialogWith(QStringLiteral("quick-shop-sale-dialog")) != nullptr; }));
    QDialog* dialog = dialogWith(QStringLiteral("quick-shop-sale-dialog"));
    click(dialog, QStringLiteral("quick-shop-sale-increase:13"));
    // A bonus without a client for a part alone.
    host->lastSaleDialog->bonusText = "10";
    host->lastSaleDialog->redraw();
    click(dialog, QStringLiteral("quick-shop-sale-submit"));
    auto* error = child<QLabel>(dialog, QStringLiteral("quick-shop-sale-error"));
    EXPECT_TRUE(error->isVisible());
    // The limit is 0: there is no client with a balance, and the chain is not an accessory that
    // bonuses may pay for.
    EXPECT_EQ(error->text().toStdString(), "Можно списать не больше " + formatRublesExact(Money::fromKopecks(0)) + ".");
    EXPECT_EQ(child<QLabel>(dialog, QStringLiteral("quick-shop-sale-quantity:13"))->text(), QStringLiteral("1"));
    // The refused sale left the dialog open and the flow waiting; without a cancel the task would
    // not end.
    click(dialog, QStringLiteral("quick-shop-sale-cancel"));
    ASSERT_TRUE(spinUntil([&] { return flow.done(); }));
    EXPECT_EQ(sql("SELECT COUNT(*) FROM next_entity_cache WHERE entity_type = 'business_operations'"), "0");
}

TEST_F(SaleDialogsTest, TheBikeSaleShowsBothModesAndSellsTheUsedBike) {
    StartedTask<void> flow(startBikeSaleFlow(host.get(), BikeSaleFlowArgs{}));
    ASSERT_TRUE(spinUntil([] { return dialogWith(QStringLiteral("bike-sale-dialog")) != nullptr; }));
    QDialog* dialog = dialogWith(QStringLiteral("bike-sale-dialog"));
    // The dialog opens in the new bike mode with the only new bike chosen: 3200000 kopecks are
    // 32000 roubles, and the employee's 5% of that is 1600, or 160000 kopecks.
    EXPECT_EQ(child<QComboBox>(dialog, QStringLiteral("bike-sale-new-bike"))->currentText().toStdString(),
              "Stern Motion 1.0 · 2 шт. · " + formatRublesExact(Money::fromKopecks(3200000)));
    EXPECT_EQ(child<QLabel>(dialog, QStringLiteral("bike-sale-employee-share"))->text().toStdString(),
              "В зарплату сотруднику пойдет 5%: " + formatRublesExact(Money::fromKopecks(160000)));
    // Added before the mode is switched, so the quantity read further down shows that accessories
    // stay chosen when the mode changes.
    click(dialog, QStringLiteral("bike-sale-extra-increase:11"));

    QWidget* mode = child<QWidget>(dialog, QStringLiteral("bike-sale-mode"));
    // The mode control names its buttons by position from 0, so segment-1 is the second one, the
    // used bike.
    QTest::mouseClick(mode->findChild<QPushButton*>(QStringLiteral("segment-1")), Qt::LeftButton);
    testing::spinPending();
    auto* price = child<QLineEdit>(dialog, QStringLiteral("bike-sale-price"));
    EXPECT_TRUE(price->isVisible());
    EXPECT_EQ(price->text(), QStringLiteral("0"));
    price->selectAll();
    typeText(price, QStringLiteral("15000"));
    testing::spinPending();
    EXPECT_EQ(child<QComboBox>(dialog, QStringLiteral("bike-sale-used-bike"))->currentText(),
              QStringLiteral("Forward Sporting · L · Набережная"));
    EXPECT_EQ(child<QLabel>(dialog, QStringLiteral("bike-sale-extra-quantity:11"))->text(), QStringLiteral("1"));
    // The typed 15000 and one bottle at 500 make 15500, or 1550000 kopecks. The status message
    // later names the bike and gives only the 500 for the accessories.
    EXPECT_EQ(child<QLabel>(dialog, QStringLiteral("bike-sale-total"))->text().toStdString(),
              "Итого: " + formatRublesExact(Money::fromKopecks(1550000)));
    click(dialog, QStringLiteral("bike-sale-submit"));
    ASSERT_TRUE(spinUntil([&] { return flow.done(); }));
    EXPECT_EQ(host->status,
              "Продан старый велосипед: Forward Sporting, аксессуары " + formatRublesExact(Money::fromKopecks(50000)));
    EXPECT_EQ(sql("SELECT json_extract(payload_json, '$.status') FROM next_entity_cache WHERE entity_id = '" +
                  std::string(kUsedBike) + "'"),
              "sold");
}

// The last card handed to the failing save.
std::optional<ShopPartCard>& refusedCard() {
    static std::optional<ShopPartCard> card;
    return card;
}

// Keeps the card and then fails, so one function serves both to inspect what the dialog would save
// and to test a refused save. The co_return is not reached, but its presence makes the function a
// coroutine, so the error comes out when the task is awaited and not at the call.
QCoro::Task<std::string> failingCardSave(ShopPartCard card) {
    refusedCard() = card;
    throw StateError("Сервер не принял карточку");
    co_return std::string();
}

TEST_F(SaleDialogsTest, TheNewBikeDialogChecksItsFieldsAndClosesAfterAFailedSave) {
    auto showNew = [this](std::shared_ptr<NewShopBikeDialogState> state) {
        return showNewShopBikeDialog(QPointer<QWidget>(&window), state);
    };
    StartedTask<void> entry(openNewShopBikeDialog(host.get(), failingCardSave, showNew));
    ASSERT_TRUE(spinUntil([] { return dialogWith(QStringLiteral("new-shop-bike-dialog")) != nullptr; }));
    QDialog* dialog = dialogWith(QStringLiteral("new-shop-bike-dialog"));
    // Typed with spaces at both ends, to be trimmed in the card.
    typeText(child<QLineEdit>(dialog, QStringLiteral("new-shop-bike-name")), QStringLiteral("  Stern Motion 2.0 "));
    typeText(child<QLineEdit>(dialog, QStringLiteral("new-shop-bike-article")), QStringLiteral("SM-20"));
    auto* quantity = child<QLineEdit>(dialog, QStringLiteral("new-shop-bike-quantity"));
    quantity->selectAll();
    // A fraction of a bike: the comma amount would be fine for a price but not for a count. The
    // refusal keeps the dialog open, and the test corrects the field and submits again.
    typeText(quantity, QStringLiteral("1,5"));
    auto* salePrice = child<QLineEdit>(dialog, QStringLiteral("new-shop-bike-sale-price"));
    salePrice->selectAll();
    typeText(salePrice, QStringLiteral("34990,50"));
    click(dialog, QStringLiteral("new-shop-bike-submit"));
    EXPECT_EQ(child<QLabel>(dialog, QStringLiteral("new-shop-bike-quantity-error"))->text(),
              QStringLiteral("Укажите количество целым числом больше нуля."));
    quantity->selectAll();
    typeText(quantity, QStringLiteral("2"));
    QComboBox* point = child<QComboBox>(dialog, QStringLiteral("new-shop-bike-point"));
    // The host's own point and its one other point.
    EXPECT_EQ(point->count(), 2);
    click(dialog, QStringLiteral("new-shop-bike-submit"));
    // A dialog that passed its checks closes even though the save then fails. The error text goes
    // to the host's status, since there is no longer a dialog to show it in.
    ASSERT_TRUE(spinUntil([&] { return entry.done(); }));
    EXPECT_EQ(dialogWith(QStringLiteral("new-shop-bike-dialog")), nullptr);
    EXPECT_EQ(host->status, "Сервер не принял карточку");
    // The name trimmed, the price typed with a decimal comma read as one.
    ASSERT_TRUE(refusedCard().has_value());
    EXPECT_EQ(refusedCard()->name, "Stern Motion 2.0");
    // 34990,50 roubles are 3499050 kopecks. The purchase price was left alone and comes through as
    // zero money, not as a refusal.
    EXPECT_EQ(refusedCard()->sellingPrice, Money::fromKopecks(3499050));
    EXPECT_EQ(refusedCard()->purchasePrice, Money());
    EXPECT_EQ(refusedCard()->category, "Новые велосипеды");
}

// The prefilled «0» of a used bike without a price is not refused on open:
// the refusal comes under the field once «Продать» is pressed, which then
// sells nothing and waits for a price.
TEST_F(SaleDialogsTest, TheUsedBikePriceIsRefusedOnlyOncePressedOrTyped) {
    StartedTask<void> flow(startBikeSaleFlow(host.get(), BikeSaleFlowArgs{}));
    ASSERT_TRUE(spinUntil([] { return dialogWith(QStringLiteral("bike-sale-dialog")) != nullptr; }));
    QDialog* dialog = dialogWith(QStringLiteral("bike-sale-dialog"));
    QWidget* mode = child<QWidget>(dialog, QStringLiteral("bike-sale-mode"));
    QTest::mouseClick(mode->findChild<QPushButton*>(QStringLiteral("segment-1")), Qt::LeftButton);
    testing::spinPending();
    auto* price = child<QLineEdit>(dialog, QStringLiteral("bike-sale-price"));
    auto* under = child<QLabel>(dialog, QStringLiteral("bike-sale-price-error"));
    auto* sell = child<QPushButton>(dialog, QStringLiteral("bike-sale-submit"));
    ASSERT_EQ(price->text(), QStringLiteral("0"));
    EXPECT_FALSE(under->isVisible()) << "refused before anything was typed or pressed";
    EXPECT_TRUE(sell->isEnabled());
    // The button is free on open, so this first press is what runs the check. It sells nothing and
    // leaves the flow waiting.
    click(dialog, QStringLiteral("bike-sale-submit"));
    testing::spinPending();
    EXPECT_FALSE(flow.done());
    EXPECT_TRUE(under->isVisible());
    EXPECT_EQ(under->text().toStdString(), "Укажите цену продажи");
    // The same refusal must not appear a second time in the dialog's general error line.
    EXPECT_FALSE(child<QLabel>(dialog, QStringLiteral("bike-sale-error"))->isVisible()) << "told twice";
    // Once refused, the button stays closed until a price above zero is typed, which the lines
    // below do.
    EXPECT_FALSE(sell->isEnabled());
    testing::typeAmount(price, QStringLiteral("15000"));
    testing::spinPending();
    EXPECT_FALSE(under->isVisible());
    EXPECT_TRUE(sell->isEnabled());
    click(dialog, QStringLiteral("bike-sale-cancel"));
    ASSERT_TRUE(spinUntil([&] { return flow.done(); }));
    EXPECT_EQ(sql("SELECT json_extract(payload_json, '$.status') FROM next_entity_cache WHERE entity_id = '" +
                  std::string(kUsedBike) + "'"),
              "free");
}

// The used bike's price against the shared tables of typed texts: a read
// price makes «Итого» and the share; a refused one is told under the field
// as it is typed, shows no total and no share, holds «Продать» back and
// sells nothing; typed again, the refusal goes. The payment beside the
// price and «Продать» do not move as the refusal comes.
TEST_F(SaleDialogsTest, TheUsedBikePriceReadsTheTypedAmount) {
    std::vector<testing::TypedMoneyCase> cases = testing::typedMoneyEdgeCases();
    // Both tables run through one loop, the edge cases first.
    cases.insert(cases.end(), testing::typedMoneyCases().begin(), testing::typedMoneyCases().end());
    for (const testing::TypedMoneyCase& c : cases) {
        // A fresh dialog for each text, so neither a refusal nor an earlier price carries over
        // from the case before.
        StartedTask<void> flow(startBikeSaleFlow(host.get(), BikeSaleFlowArgs{}));
        ASSERT_TRUE(spinUntil([] { return dialogWith(QStringLiteral("bike-sale-dialog")) != nullptr; }));
        QDialog* dialog = dialogWith(QStringLiteral("bike-sale-dialog"));
        QWidget* mode = child<QWidget>(dialog, QStringLiteral("bike-sale-mode"));
        QTest::mouseClick(mode->findChild<QPushButton*>(QStringLiteral("segment-1")), Qt::LeftButton);
        testing::spinPending();
        auto* price = child<QLineEdit>(dialog, QStringLiteral("bike-sale-price"));
        // Where the person clicks next stays put as a refusal comes.
        const auto at = [dialog](const char* name) {
            return child<QWidget>(dialog, QString::fromLatin1(name))->mapTo(dialog, QPoint());
        };
        // Both places are taken before anything is typed, while no refusal is shown.
        const QPoint paymentAt = at("bike-sale-payment");
        const QPoint sellAt = at("bike-sale-submit");
        testing::typeAmount(price, c.typed);
        testing::spinPending();
        EXPECT_EQ(at("bike-sale-payment"), paymentAt) << c.label();
        std::optional<std::string> refusal;
        // Two kinds of refusal. An empty field and a readable amount of zero or less get the
        // dialog's own text asking for a price; a text that is no amount gets the reader's words.
        if (c.empty() || (c.kopecks && *c.kopecks <= 0)) {
            refusal = "Укажите цену продажи";
        } else if (!c.kopecks) {
            refusal = c.refusal();
        }
        auto* under = child<QLabel>(dialog, QStringLiteral("bike-sale-price-error"));
        auto* total = child<QLabel>(dialog, QStringLiteral("bike-sale-total"));
        auto* share = child<QLabel>(dialog, QStringLiteral("bike-sale-employee-share"));
        auto* sell = child<QPushButton>(dialog, QStringLiteral("bike-sale-submit"));
        EXPECT_EQ(under->isVisible(), refusal.has_value()) << c.label();
        // The price keeps one line's room: only a longer refusal pushes
        // «Продать» down, by its lines beyond the first.
        const int beyondOneLine = refusal ? std::max(0, under->height() - under->fontMetrics().lineSpacing()) : 0;
        EXPECT_EQ(at("bike-sale-submit") - sellAt, QPoint(0, beyondOneLine)) << c.label();
        EXPECT_EQ(sell->isEnabled(), !refusal) << c.label();
        if (!refusal) {
            // No accessories are chosen, so the total is the typed price itself. The share of a
            // used bike is 10%, against 5% for a new one: 15000 would give 1500.
            EXPECT_EQ(total->text().toStdString(), "Итого: " + formatRublesExact(c.money())) << c.label();
            EXPECT_EQ(share->text().toStdString(),
                      "В зарплату сотруднику пойдет 10%: " + formatRublesExact(c.money().percentShare(10)))
                << c.label();
        } else {
            EXPECT_EQ(under->text().toStdString(), *refusal) << c.label();
            EXPECT_EQ(total->text().toStdString(), "Итого: —") << c.label();
            EXPECT_EQ(share->text().toStdString(), "В зарплату сотруднику пойдет 10%: —") << c.label();
            // The button is disabled by now, so the press must have no effect: the flow goes on
            // waiting and the general error line stays hidden.
            click(dialog, QStringLiteral("bike-sale-submit"));
            EXPECT_FALSE(flow.done()) << c.label();
            EXPECT_FALSE(child<QLabel>(dialog, QStringLiteral("bike-sale-error"))->isVisible()) << c.label();
            // One valid price has to bring everything back: the refusal goes, the button opens and
            // the total shows a sum again.
            testing::typeAmount(price, QStringLiteral("15000"));
            testing::spinPending();
            EXPECT_FALSE(under->isVisible()) << c.label();
            EXPECT_TRUE(sell->isEnabled()) << c.label();
            EXPECT_EQ(total->text().toStdString(), "Итого: " + formatRublesExact(Money::fromKopecks(1500000)))
                << c.label();
        }
        click(dialog, QStringLiteral("bike-sale-cancel"));
        ASSERT_TRUE(spinUntil([&] { return flow.done(); }));
        // Cancelled cases sell nothing. This also keeps the loop going, because a bike marked sold
        // could not be offered to the next case.
        EXPECT_EQ(sql("SELECT json_extract(payload_json, '$.status') FROM next_entity_cache WHERE entity_id = '" +
                      std::string(kUsedBike) + "'"),
                  "free")
            << c.label();
    }
}

// The new bike's two prices against the shared tables: a read price reaches
// the card as typed; a refused one is told right under its field in the
// reader's words and saves no card, and typed again the refusal goes.
TEST_F(SaleDialogsTest, TheNewBikePricesReadTheTypedAmount) {
    auto showNew = [this](std::shared_ptr<NewShopBikeDialogState> state) {
        return showNewShopBikeDialog(QPointer<QWidget>(&window), state);
    };
    std::vector<testing::TypedMoneyCase> cases = testing::typedMoneyEdgeCases();
    cases.insert(cases.end(), testing::typedMoneyCases().begin(), testing::typedMoneyCases().end());
    // Both price fields take the whole set of texts, because they differ in what they accept: a
    // purchase price may be zero or left empty, a sale price may not.
    for (const char* field : {"new-shop-bike-purchase-price", "new-shop-bike-sale-price"}) {
        const bool sale = std::string(field) == "new-shop-bike-sale-price";
        for (const testing::TypedMoneyCase& c : cases) {
            const std::string what = std::string(field) + " " + c.label();
            // Cleared for this pass, since the static would otherwise still hold the card of the
            // previous case and hide a save that did not happen.
            refusedCard().reset();
            StartedTask<void> entry(openNewShopBikeDialog(host.get(), failingCardSave, showNew));
            ASSERT_TRUE(spinUntil([] { return dialogWith(QStringLiteral("new-shop-bike-dialog")) != nullptr; }));
            QDialog* dialog = dialogWith(QStringLiteral("new-shop-bike-dialog"));
            typeText(child<QLineEdit>(dialog, QStringLiteral("new-shop-bike-name")), QStringLiteral("Stern Motion"));
            testing::typeAmount(child<QLineEdit>(dialog, QStringLiteral("new-shop-bike-quantity")),
                                QStringLiteral("1"));
            // When the purchase price is under test, the sale price needs a valid value of its
            // own, or its refusal would stop the card in the readable cases.
            if (!sale)
                testing::typeAmount(child<QLineEdit>(dialog, QStringLiteral("new-shop-bike-sale-price")),
                                    QStringLiteral("30000"));
            auto* input = child<QLineEdit>(dialog, QString::fromLatin1(field));
            testing::typeAmount(input, c.typed);
            click(dialog, QStringLiteral("new-shop-bike-submit"));
            // An empty purchase price is none paid; a sale price is above 0.
            const bool read = sale ? c.kopecks && *c.kopecks > 0 : (c.kopecks && *c.kopecks >= 0) || c.empty();
            if (read) {
                // A readable price lets the card through to the failing save, which keeps it and
                // throws. The dialog closes after that, so this branch needs no cancel.
                ASSERT_TRUE(spinUntil([&] { return entry.done(); })) << what;
                ASSERT_TRUE(refusedCard().has_value()) << what;
                // Only an empty purchase price comes here without kopecks, and it must be saved as
                // zero money.
                const Money expected = c.kopecks ? c.money() : Money();
                EXPECT_EQ(sale ? refusedCard()->sellingPrice : refusedCard()->purchasePrice, expected) << what;
                continue;
            }
            EXPECT_FALSE(refusedCard().has_value()) << what;
            // The reader's words are the default, for texts that are no amount. A sale price that
            // is empty, zero or negative gets the request for a price. A purchase price that was
            // read and still refused can only be negative, so it gets the text about negative
            // amounts.
            std::string refusal = c.refusal();
            if (sale && (c.empty() || c.kopecks))
                refusal = "Укажите цену продажи";
            else if (c.kopecks)
                refusal = testing::kNegativeAmountText;
            testing::expectRefusalRightUnder(
                dialog, input, child<QLabel>(dialog, QString::fromLatin1(field) + QStringLiteral("-error")), refusal,
                what);
            // A refused card leaves the dialog open, so it has to be cancelled before the next
            // case starts a new one.
            click(dialog, QStringLiteral("new-shop-bike-cancel"));
            ASSERT_TRUE(spinUntil([&] { return entry.done(); }));
        }
    }
}

// The new total of a sale's correction against the shared tables: an amount
// above 0 is answered exactly; a text the reader cannot read, an empty field
// and no amount above 0 are refused right under the field in the reader's
// words, nothing is answered, and the corrected field clears its refusal.
TEST(ShopSaleCorrectionTotalTest, TheNewTotalReadsTheTypedAmountOrIsRefusedUnderTheField) {
    // A bike sale of 2900 with a single ledger line of the same sum, paid in cash. The dialog is
    // built straight from this entry, so the test needs neither the shop fixture nor a database.
    ShopSaleJournalEntry sale;
    sale.id = "bbbbbbbb-0000-4000-8000-000000000001";
    sale.totalAmount = Money::fromRoubles(2900);
    sale.inventoryId = "99999999-0000-4000-8000-000000000031";
    sale.ledgerLines = {{"Магазин: велосипеды", Money::fromRoubles(2900), "", "cash"}};
    EmployeeRecord seller;
    seller.id = 2;
    seller.name = "Смирнова Ольга";
    seller.local_ref = "aaaaaaaa-0000-4000-8000-000000000002";
    std::vector<testing::TypedMoneyCase> cases = testing::typedMoneyEdgeCases();
    cases.insert(cases.end(), testing::typedMoneyCases().begin(), testing::typedMoneyCases().end());
    for (const testing::TypedMoneyCase& c : cases) {
        // A new state for each text, so a refusal from one case cannot show in the next.
        auto state = std::make_shared<ShopSaleCorrectionState>(shopSaleCorrectionStateOf(sale, false, {}, {seller}));
        // The reason is given in advance, so the total is the field that decides whether the
        // correction is accepted.
        state->reasonField = "Клиент вернул насос";
        // The dialog writes its answer into this shared optional. While it is empty nothing has
        // been answered, which is how the refused cases are told from the accepted ones.
        auto result = std::make_shared<std::optional<ShopSaleCorrectionResult>>();
        ShopSaleCorrectionDialog dialog(state, "Велосипед", defaultPaymentMethodCatalog(), {}, result);
        dialog.show();
        auto* total = dialog.findChild<QLineEdit*>(QStringLiteral("shop-sale-correction-total"));
        ASSERT_NE(total, nullptr);
        testing::typeAmount(total, c.typed);
        dialog.findChild<QPushButton*>(QStringLiteral("confirm-shop-sale-correction"))->click();
        if (c.kopecks && *c.kopecks > 0) {
            ASSERT_TRUE(result->has_value()) << c.label();
            EXPECT_EQ((*result)->amount, c.money()) << c.label();
            continue;
        }
        EXPECT_FALSE(result->has_value()) << c.label();
        // An empty field and a readable amount of zero or less share the text about a missing
        // amount; a text that is no amount is refused in the reader's words.
        const std::string refusal =
            c.empty() || c.kopecks ? std::string(kShopSaleCorrectionAmountMissingText) : c.refusal();
        testing::expectRefusalRightUnder(&dialog, total,
                                         dialog.findChild<QLabel*>(QStringLiteral("shop-sale-correction-total-error")),
                                         refusal, c.label());
    }
}

// Each dialog opened in the theme of the mode, filled as a cashier fills it.
TEST_F(SaleDialogsTest, ScreenshotsLightAndDark) {
    for (const bool dark : {false, true}) {
        // Set before the dialogs are opened, so they are built in this theme instead of being
        // switched while on screen.
        setAppDarkMode(dark);
        StartedTask<void> quick(startShopSaleFlow(host.get(), ShopSaleFlowArgs{}));
        ASSERT_TRUE(spinUntil([] { return dialogWith(QStringLiteral("quick-shop-sale-dialog")) != nullptr; }));
        std::shared_ptr<QuickShopSaleState> sale = host->lastSaleDialog;
        // The state is filled directly instead of through typing and clicks, since only the look
        // matters here. Nothing shows until redraw is called below.
        chooseQuickSaleClient(*sale, host->clientList[0]);
        // The keys are the number ids of the parts: two bottles and one chain, as in the quick
        // sale test above.
        sale->quantities = {{11, 2}, {13, 1}};
        sale->bonusText = "100";
        sale->redraw();
        QDialog* dialog = dialogWith(QStringLiteral("quick-shop-sale-dialog"));
        screenshot(dialog, QStringLiteral("quick_sale_dialog"), dark);
        // Cancelled like the other dialogs here, so nothing is sold and the dark pass starts from
        // the same stock and the same bike as the light one.
        click(dialog, QStringLiteral("quick-shop-sale-cancel"));
        ASSERT_TRUE(spinUntil([&] { return quick.done(); }));

        StartedTask<void> bike(startBikeSaleFlow(host.get(), BikeSaleFlowArgs{}));
        ASSERT_TRUE(spinUntil([] { return dialogWith(QStringLiteral("bike-sale-dialog")) != nullptr; }));
        std::shared_ptr<BikeSaleDialogState> bikeSale = host->lastBikeDialog;
        chooseBikeSaleClient(*bikeSale, host->clientList[0]);
        bikeSale->quantities = {{11, 1}};
        bikeSale->priceText = "15000";
        bikeSale->redraw();
        dialog = dialogWith(QStringLiteral("bike-sale-dialog"));
        screenshot(dialog, QStringLiteral("bike_sale_dialog_new"), dark);
        // The accessory and the price set above stay in the state, so the second picture shows the
        // same sale in the used bike mode.
        chooseBikeSaleMode(*bikeSale, "old");
        screenshot(dialog, QStringLiteral("bike_sale_dialog_old"), dark);
        click(dialog, QStringLiteral("bike-sale-cancel"));
        ASSERT_TRUE(spinUntil([&] { return bike.done(); }));

        // Fills the state before the dialog is made, so the fields open with these texts and no
        // redraw is needed.
        auto showNew = [this](std::shared_ptr<NewShopBikeDialogState> state) {
            state->nameText = "Stern Motion 2.0";
            state->articleText = "SM-20 · рама M";
            state->quantityText = "2";
            state->purchasePriceText = "24000";
            // A price it cannot read, refused under its field.
            state->sellingPriceText = "34 990,5О";
            // No one types into the field, so the check that typing would set off is called by
            // hand; without it the picture would show the bad price with no refusal.
            state->sellingPriceRefusal = newShopBikeSellingPriceRefusal(state->sellingPriceText);
            return showNewShopBikeDialog(QPointer<QWidget>(&window), state);
        };
        StartedTask<void> entry(openNewShopBikeDialog(host.get(), failingCardSave, showNew));
        ASSERT_TRUE(spinUntil([] { return dialogWith(QStringLiteral("new-shop-bike-dialog")) != nullptr; }));
        dialog = dialogWith(QStringLiteral("new-shop-bike-dialog"));
        screenshot(dialog, QStringLiteral("new_shop_bike_dialog"), dark);
        click(dialog, QStringLiteral("new-shop-bike-cancel"));
        ASSERT_TRUE(spinUntil([&] { return entry.done(); }));
    }
}

}  // namespace
}  // namespace nurv
