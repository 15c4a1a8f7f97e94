// The shop's sale from the real shell screen: with the sale roads installed
// «Продажи» of the home opens "Продажа из магазина" over the workspace (no
// later-version notice), a sale by mouse writes one shop_sale with its stock
// line into the shell's database and an unacknowledged intent blocks the
// next sale behind the recovery dialog, which the sign-in check also shows.

#include "core/text/money.h"
#include "core/text/money_format.h"
#include "rentals/operations/store/business_operation_store.h"
#include "shell/screens/quick_action_operations.h"
#include "shop/sale/new_bike_stock_entry.h"
#include "shop/screens/shell_shop_sale_host.h"

#include "app_shell_view_fixture.h"
#include "support/sqlite3_cli.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTest>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace nurv::testing {
namespace {

// Drives the quick shop sale in a whole shell whose signed-in state is set by hand. signIn puts
// the login, point, employee and bottle into the shell's memory, writes the same bottle into the
// entity cache and then installs the sale roads; chooseSales or any use of roads must come after
// it. From there the window tests find widgets by object name and click them, while the shift and
// card tests call the roads directly. Stored results are read back by SQL from the database file,
// so a right label over a wrong row still fails.
const char* const kShopPoint = "a0a0a0a0-0000-4000-8000-0000000000c1";
const char* const kShopBottle = "5a5a5a5a-0000-4000-8000-0000000000c1";

// Wraps the awaited save so that a plain test body can start it and poll for its end. The card is
// taken by value and lives in the coroutine's frame, but id and done point at the caller's locals,
// which must outlive the task. done is set last, so a poll that sees true also finds the id filled
// in.
QCoro::Task<void> saveCard(ShellShopSaleHost* roads, ShopPartCard card, std::string* id, bool* done) {
    std::string saved = co_await roads->saveShopPartCard(std::move(card));
    *id = saved;
    *done = true;
}

class ShopSaleWindowTest : public AppShellViewTest {
protected:
    // A failed assertion can leave a dialog open, so visible ones are rejected first and the loop
    // is turned while the roads still exist for whatever their closing sets off. The roads then go
    // before the base takes down the shell they were installed on.
    void TearDown() override {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible())
                dialog->done(QDialog::Rejected);
        spinPending();
        roads.reset();
        AppShellViewTest::TearDown();
    }
    void signIn() {
        host->resize(1300, 900);
        showAndStart();
        AppShellState& shell = view->state();
        LoginRecord login;
        login.id = 5;
        login.login = "anna";
        login.fullName = "Анна Ковалёва";
        login.role = "admin";
        RentalPoint point{1, "Набережная", std::string(kShopPoint)};
        PartStockRecord bottle;
        bottle.id = 11;
        // The bottle has two names: the number 11 ends up in the dialog's widget names, and this
        // text ref is the entity id of its cache row and of the sale's stock line.
        bottle.local_ref = kShopBottle;
        bottle.name = "Фляга Elite 750 мл";
        bottle.quantity = 4;
        // 50000 kopecks are 500 rubles, which the stored sale shows as 500.0.
        bottle.selling_price = Money::fromKopecks(50000);
        bottle.category = "Аксессуары";
        bottle.point_id = 1;
        bottle.point_name = "Набережная";
        EmployeeRecord anna;
        anna.id = 7;
        anna.name = "Анна Ковалёва";
        anna.local_ref = "eeeeeeee-0000-4000-8000-0000000000c1";
        // The session names its employee by text ref while the shift rows of the later test use a
        // number. The employees entry holds both, 7 and this ref, and so links the two.
        shell.applyChange([&] {
            shell.session.loginRecord = login;
            shell.points = {point};
            shell.selectedPoint = point;
            shell.session.accessiblePointIds = {kShopPoint};
            shell.sessionEmployeeText = *anna.local_ref;
            shell.employees = {anna};
            shell.lists.workspace.parts = {bottle};
        });
        ASSERT_TRUE(runUntil([&] { return !shell.busy; }));
        EntityCacheStore& cache = view->runtime().services.entityCache.get();
        // The second copy of the bottle, and the one the SQL checks read. Its quantity and point
        // must agree with the record in memory, or the dialog and the stored stock would start
        // from different numbers.
        cache.runEntityCacheTransaction([&](SqliteDatabase& db) {
            cache.upsertEntityCacheRow(
                db, std::nullopt, kShopBottle, "parts",
                Json{{"id", kShopBottle}, {"name", "Фляга Elite 750 мл"}, {"qty", 4}, {"point_id", kShopPoint}}, 1,
                "upsert");
        });
        roads = installShopSaleRoads(view->runtime(), view.get());
    }
    // Takes the road of the home's menu without opening the menu itself: the shell's own handlers
    // receive the choice "sell_part". One turn of the loop need not be enough for the dialog to
    // appear, so callers wait for it themselves.
    void chooseSales() {
        const QuickActionsMenuHandlers handlers =
            quickActionMenuHandlers(&view->runtime(), QPointer<QWidget>(view.get()));
        const std::optional<LoginRecord>& login = view->state().loginRecord();
        handleQuickActionsMenuChoice(login ? &*login : nullptr, view->state().backend, QStringLiteral("sell_part"),
                                     handlers);
        spinPending();
    }
    // The key names a widget inside the dialog, not the dialog, since findChild looks at
    // descendants. A hidden dialog counts as absent, which lets callers use nullptr to mean
    // closed.
    static QDialog* dialogWith(const QString& key) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(top);
            if (dialog && dialog->isVisible() && dialog->findChild<QWidget*>(key)) return dialog;
        }
        return nullptr;
    }
    // Opens the database by its path and joins the result rows with line breaks: rows a and b give
    // "a\nb", no rows give an empty string. Comparing with a single value therefore also proves
    // that just one row matched.
    std::string sql(const std::string& query) {
        std::string out;
        for (const std::string& line : sqlite3Lines(*database->filePath(), query))
            out += (out.empty() ? "" : "\n") + line;
        return out;
    }

    // Null until signIn has installed them.
    std::shared_ptr<ShellShopSaleHost> roads;
};

TEST_F(ShopSaleWindowTest, SalesOfTheHomeOpenTheQuickSaleAndTheSaleReachesTheDatabase) {
    signIn();
    // A marker text: if it is still there once the dialog is open, nothing has posted a notice
    // over it.
    view->state().applyChange([&] { view->state().postStatus("—"); });
    chooseSales();
    ASSERT_TRUE(spinUntil([] { return dialogWith(QStringLiteral("quick-shop-sale-dialog")) != nullptr; }));
    EXPECT_EQ(view->state().statusMessage(), "—");
    QDialog* dialog = dialogWith(QStringLiteral("quick-shop-sale-dialog"));
    // The suffix is the bottle's number in the shell's list. One click makes the quantity 1, so
    // the total is 1 × 500 rubles.
    QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("quick-shop-sale-increase:11")),
                      Qt::LeftButton);
    spinPending();
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("quick-shop-sale-total"))->text().toStdString(),
              "Итого: " + formatRublesExact(Money::fromKopecks(50000)));
    QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("quick-shop-sale-submit")), Qt::LeftButton);
    // The dialog closes itself when the sale succeeds. The streamed text is evaluated only on
    // failure, when the dialog is still open and its pointer still valid.
    ASSERT_TRUE(runUntil([] { return dialogWith(QStringLiteral("quick-shop-sale-dialog")) == nullptr; }))
        << view->state().statusMessage() << " | "
        << dialog->findChild<QLabel*>(QStringLiteral("quick-shop-sale-error"))->text().toStdString();
    EXPECT_EQ(sql("SELECT json_extract(payload_json, '$.kind') || '|' || json_extract(payload_json, "
                  "'$.total_amount') || '|' || json_extract(payload_json, '$.stock_lines[0].part_id') FROM "
                  "next_entity_cache WHERE entity_type = 'business_operations'"),
              std::string("shop_sale|500.0|") + kShopBottle);
    // Four bottles less the one sold.
    EXPECT_EQ(sql("SELECT json_extract(payload_json, '$.qty') FROM next_entity_cache WHERE entity_id = '" +
                  std::string(kShopBottle) + "'"),
              "3");
    // The intent may be removed after the dialog has closed, so the count is polled and not read
    // once.
    ASSERT_TRUE(
        runUntil([&] { return sql("SELECT COUNT(*) FROM app_meta WHERE key LIKE 'shop_sale_intent:%'") == "0"; }));
}

// The open shifts of the sale's point, and the one the administrator's sale
// takes: their own, never a colleague's, and only within its business day.
struct SaleShiftCase {
    // Also becomes the end of the test's name, so it must be unique and hold only letters, digits
    // or underscores.
    const char* name;
    // Each open shift: its id, its employee and its business day.
    std::vector<std::tuple<const char*, int, const char*>> shifts;
    // The shift the sale takes; none: the sale names no shift.
    std::optional<std::string> taken;
};

// Found by GoogleTest through the argument's namespace; a failed case is then reported by its name
// instead of as raw bytes.
void PrintTo(const SaleShiftCase& c, std::ostream* out) { *out << c.name; }

// Adds the parameter in a subclass, which leaves the fixture of the TEST_F tests without one.
class ShopSaleShiftTest : public ShopSaleWindowTest, public ::testing::WithParamInterface<SaleShiftCase> {};

TEST_P(ShopSaleShiftTest, TheAdministratorsSaleTakesTheirOwnShiftOfTheDay) {
    signIn();
    EntityCacheStore& cache = view->runtime().services.entityCache.get();
    cache.runEntityCacheTransaction([&](SqliteDatabase& db) {
        // opened_at is the same in each row, so the day is told apart by date alone. It is still
        // 31 December in UTC, though a zone three hours ahead already reads 00:05 on 1 January. A
        // case with no shifts writes nothing.
        for (const auto& [id, employee, day] : GetParam().shifts)
            cache.upsertEntityCacheRow(db, std::nullopt, id, "cash_shifts",
                                       Json{{"id", id},
                                            {"point_id", kShopPoint},
                                            {"employee_local_id", employee},
                                            {"status", "open"},
                                            {"date", day},
                                            {"opened_at", "2025-12-31T21:05:00Z"}},
                                       1, "upsert");
    });
    const std::optional<EmployeeShiftRecord> shift = roads->usableShiftAtPoint(*view->state().selectedPoint);
    // No shift becomes an empty optional, so one comparison covers both outcomes. A shift found
    // without a local id would also read as none.
    const std::optional<std::string> taken = shift ? shift->local_shift_id : std::nullopt;
    EXPECT_EQ(taken, GetParam().taken);
}

// Anna, the administrator signed in, is employee 7; 9 is a colleague.
INSTANTIATE_TEST_SUITE_P(
    OpenShiftsOfThePoint, ShopSaleShiftTest,
    ::testing::Values(
        SaleShiftCase{"OwnShift",
                      {{"5f5f0000-0000-4000-8000-000000000007", 7, "2026-01-01"}},
                      "5f5f0000-0000-4000-8000-000000000007"},
        SaleShiftCase{"OwnBesideAColleagues",
                      {{"5f5f0000-0000-4000-8000-000000000009", 9, "2026-01-01"},
                       {"5f5f0000-0000-4000-8000-000000000007", 7, "2026-01-01"}},
                      "5f5f0000-0000-4000-8000-000000000007"},
        SaleShiftCase{"OnlyAColleagues", {{"5f5f0000-0000-4000-8000-000000000009", 9, "2026-01-01"}}, std::nullopt},
        SaleShiftCase{"OwnOfTheDayBefore", {{"5f5f0000-0000-4000-8000-000000000007", 7, "2025-12-30"}}, std::nullopt},
        SaleShiftCase{"None", {}, std::nullopt}),
    [](const ::testing::TestParamInfo<SaleShiftCase>& info) { return std::string(info.param.name); });

TEST_F(ShopSaleWindowTest, ANewBikeModelsCardIsWrittenWithItsOutboxEvent) {
    signIn();
    // The road is a callable that may be empty; this stops the test before an empty one is called.
    ASSERT_TRUE(roads->saveShopPartCard);
    ShopPartCard card;
    card.category = "Велосипеды";
    card.name = "Горный 29";
    card.sku = "MTB-29";
    card.point = view->state().selectedPoint;
    card.purchasePrice = Money::fromKopecks(3000000);
    card.sellingPrice = Money::fromKopecks(4500000);
    std::string id;
    bool done = false;
    // id and done are declared before the task and so outlive it; the coroutine writes to them
    // while runUntil turns the loop.
    QCoro::Task<void> task = saveCard(roads.get(), card, &id, &done);
    ASSERT_TRUE(runUntil([&] { return done; }));
    ASSERT_FALSE(id.empty());
    // The card names no quantity, so the new row starts at 0. Its point is stored by the external
    // id, not by the number 1.
    EXPECT_EQ(sql("SELECT json_extract(payload_json, '$.name') || '|' || json_extract(payload_json, '$.qty') || '|' "
                  "|| json_extract(payload_json, '$.point_id') FROM next_entity_cache WHERE entity_type = 'parts' AND "
                  "entity_id = '" +
                  id + "'"),
              std::string("Горный 29|0|") + kShopPoint);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM next_outbox_events WHERE entity_type = 'parts' AND entity_id = '" + id + "'"),
              "1");
}

TEST_F(ShopSaleWindowTest, AStoredIntentShowsTheRecoveryAfterSignInAndBeforeTheNextSale) {
    signIn();
    BusinessOperationStore& store = *roads->operations();
    // Writes the row an interrupted sale would leave, without making a sale. The id in the key and
    // operation_id in the value are the same and must stay so.
    store.openPreparedDatabase()->execute(
        "INSERT INTO app_meta (key, value) VALUES (?, ?)",
        {std::string("shop_sale_intent:5e5e5e5e-0000-4000-8000-0000000000c1"),
         std::string(
             R"({"operation_id":"5e5e5e5e-0000-4000-8000-0000000000c1","state":"QueuedUnacknowledged",)"
             R"("summary":"Фляга Elite 750 мл × 1 — 500 ₽","fingerprint":"","created_at":null})")});
    // Not awaited, because the test itself has to click the dialog that this prompt shows.
    static_cast<void>(view->runtime().session.promptUnfinishedShopSales());
    ASSERT_TRUE(runUntil([] { return dialogWith(QStringLiteral("shop-sale-recovery")) != nullptr; }));
    QDialog* recovery = dialogWith(QStringLiteral("shop-sale-recovery"));
    EXPECT_TRUE(view->runtime().session.unfinishedSalePromptOpen());
    QTest::mouseClick(recovery->findChild<QAbstractButton*>(QStringLiteral("shop-sale-recovery-acknowledge")),
                      Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] {
        return sql("SELECT COUNT(*) FROM app_meta WHERE key LIKE 'shop_sale_intent:%'") == "0";
    })) << view->state().statusMessage();
    // The prompt's open flag is dropped separately from the stored row, so it is waited for as
    // well before the next sale is started.
    ASSERT_TRUE(runUntil([&] { return !view->runtime().session.unfinishedSalePromptOpen(); }));
    chooseSales();
    ASSERT_TRUE(spinUntil([] { return dialogWith(QStringLiteral("quick-shop-sale-dialog")) != nullptr; }));
}

}  // namespace
}  // namespace nurv::testing
