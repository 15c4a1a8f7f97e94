// «Магазин» on the shell screen against the fake server: an administrator
// with an open shift opens the section from the sidebar, searches, puts an
// accessory into the cart twice and sells it from the cart; the history
// shows the sale, which is corrected to one unit less with a reason; the
// database holds both operations and the stock moves with them, and a manual
// sync pushes both. The user's search and section are stored for them.
// The dialogs' screenshots are taken by the shop page tests, which open
// each dialog in the mode it is shot in.

#include "cash/shifts/screens/cash_shift_wiring.h"
#include "core/database/ui_preference_store.h"
#include "navigation/frame/section_screen_switch.h"
#include "navigation/next_frame/main_window_frame.h"
#include "session/records/auth_session.h"
#include "session/screens/login_window.h"
#include "session/workspace/sign_in_sequence.h"
#include "shop/screens/shell_shop_sale_host.h"
#include "shop/screens/shop_sale_correction_dialog.h"
#include "shop/screens/shop_screen.h"
#include "shop/screens/shop_section_screen.h"
#include "ui/dialogs/action_dialog.h"

#include "app_shell_view_fixture.h"
#include "support/settle_task.h"
#include "support/sqlite3_cli.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include "support/async_test.h"

namespace nurv::testing {
namespace {

// Runs the shop section in a whole shell that signs in against a fake server. SetUp rebuilds the
// shell with the shop screens and routes, signIn seeds the cache, types the credentials and waits
// for the sync, and openShop goes through the sidebar, so the window tests call them in that
// order. After that, widgets are found by object name and the database is read by SQL, with waits
// between the steps because the shell works asynchronously. The last test needs no shell and
// checks the rule for the history's points on a table of cases.
constexpr const char* kPoint = "5c0f0000-0000-4000-8000-000000000001";
constexpr const char* kEmployee = "5c0f0000-0000-4000-8000-000000000002";
constexpr const char* kShift = "5c0f0000-0000-4000-8000-000000000003";
constexpr const char* kBottle = "5c0f0000-0000-4000-8000-000000000021";
constexpr const char* kPump = "5c0f0000-0000-4000-8000-000000000022";

// QTest::keyClicks narrows characters to Latin-1, which cannot carry Cyrillic, so each letter is
// sent as the text of a key event with no known key. Events are processed after each letter, and
// the widget sees the text grow as it would under a real hand.
void typeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QCoreApplication::processEvents();
    }
}

// Takes the place of the sign-in's sync with steps that finish at once and touch no server:
// nothing is imported and no snapshot is due, so the rows written by seed stay as they are. The
// search-learning step leaves a mark that signIn waits for.
class ShopSyncSteps final : public SignInSyncSteps {
public:
    // Tells signIn that the sequence has got as far as the learning step. It is not cleared again,
    // so it serves one sign-in per test.
    bool learned = false;
    QCoro::Task<int> importReferenceBootstrap() override { co_return 0; }
    QCoro::Task<void> pushOutboxEvents() override { co_return; }
    QCoro::Task<void> runPointScopeSnapshotIfRequired() override { co_return; }
    bool isAuthoritativeSnapshotDue() override { return false; }
    QCoro::Task<void> runAuthoritativeSnapshotSync() override { co_return; }
    QCoro::Task<void> syncThenRefreshCashDrawer() override { co_return; }
    QCoro::Task<void> syncCatalogSearchLearning() override {
        learned = true;
        co_return;
    }
};

class ShopSectionWindowTest : public AppShellViewTest {
protected:
    // The base has already built a shell, which is replaced here because the section screens are
    // handed over when a shell is constructed. The old view is deleted before the host wrapped
    // round it, since a Qt parent deletes the children it still has.
    void SetUp() override {
        AppShellViewTest::SetUp();
        view.reset();
        host.reset();
        AppShellViewInputs in;
        in.initialSection = AppSection::home;
        in.runtime.services = inputs();
        in.runtime.services.runServices = nullptr;
        in.runtime.services.actorUserId = nullptr;
        in.clock = &clock;
        in.tours = &tours;
        tours.setGreeted(true);
        // Has to come before the inputs are moved into the shell below; a screen registered later
        // would not reach it.
        registerShopSectionScreens(in.sectionScreens);
        view = std::make_unique<AppShell>(std::move(in));
        // Collected so that a correction that never arrives can print what the shell logged.
        view->state().session.appendDebugLog = [this](const std::string& line) { log.push_back(line); };
        host.reset(wrapApplicationContent(view.get()));
        roads = installShopSaleRoads(view->runtime(), view.get());
        cash = installCashShiftServices(view->runtime(), view.get());
        preferences = std::make_unique<UiPreferenceStore>(*database);
        // The session keeps plain pointers to these members and does not own them, so they have to
        // live as long as the session may use them.
        view->runtime().session.syncOverride = &sync;
        view->runtime().session.preferences = preferences.get();
        view->runtime().session.themeChoice = &themeChoice;
        SessionUser olga;
        olga.id = "31";
        olga.login = "olga";
        olga.role = "admin";
        olga.fullName = "Ольга Смирнова";
        // The text and the number are derived from one ref, the same one that the seeded employee,
        // user and shift rows carry. Were they to differ, the signed-in user would not own the
        // open shift.
        olga.employeeText = kEmployee;
        olga.employeeNumber = employeeNumberOfText(kEmployee);
        // Permissions travel as JSON text inside the user. They cover the shop and the cash desk,
        // since a sale here is made by someone with an open shift.
        olga.permissions = R"({"__complete":true,"shop":{"access":true,"create":true,"edit":true},)"
                           R"("cash":{"access":true,"create":true,"edit":true}})";
        olga.active = true;
        server.route("POST", "/api/auth/login",
                     FakeResponse::json(200, authTokenSetToJson({"access-1", "refresh-1", "bearer"})));
        server.route("GET", "/api/auth/me", FakeResponse::json(200, sessionUserToJson(olga)));
        // Binds the desk to the point of the seeded rows and to no wider scope.
        server.route("POST", "/api/sync/register-device",
                     FakeResponse::json(200, Json{{"device_id", "windows-desk-3"},
                                                  {"api_key", "device-key-3"},
                                                  {"point_id", kPoint},
                                                  {"scope_all", false}}));
        server.route("GET", "/api/cash/expense-categories",
                     FakeResponse::json(200, Json{{"categories", Json::array()}}));
        server.route("POST", "/api/auth/refresh",
                     FakeResponse::json(200, authTokenSetToJson({"access-2", "refresh-2", "bearer"})));
    }
    // Open dialogs are closed first, while the services behind them still exist. The session's
    // pointers are then cleared because the members of this class are destroyed before those of
    // the base, which holds the view.
    void TearDown() override {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible())
                dialog->done(QDialog::Rejected);
        spinPending();
        view->runtime().session.preferences = nullptr;
        view->runtime().session.themeChoice = nullptr;
        roads.reset();
        cash.reset();
        AppShellViewTest::TearDown();
    }

    // Fills the cache in one transaction. The rows hang together by ref: user 31 names the
    // employee, the shift names the employee and the point, and both products lie at that point.
    // Changing one ref alone breaks the chain.
    void seed() {
        EntityCacheStore& cache = view->runtime().services.entityCache.get();
        cache.runEntityCacheTransaction([&](SqliteDatabase& db) {
            // Takes the payload by value because it adds the id to it, so the row's id and the id
            // inside the payload cannot differ.
            const auto put = [&](const char* type, const std::string& id, Json payload) {
                payload["id"] = id;
                cache.upsertEntityCacheRow(db, std::nullopt, id, type, payload, 1, "upsert");
            };
            put("rental_points", kPoint, {{"name", "Набережная"}});
            put("employees", kEmployee, {{"name", "Смирнова Ольга"}, {"point_id", kPoint}});
            put("users", "31", {{"username", "olga"}, {"employee_id", kEmployee}});
            put("cash_shifts", kShift,
                {{"point_id", kPoint},
                 {"employee_id", kEmployee},
                 {"status", "open"},
                 {"date", "2026-01-01"},
                 {"opened_at", "2025-12-31T21:05:00Z"}});
            // The price here is in rubles, so two bottles make 1000. The quantity of 4 is the
            // start of the stock counts checked later.
            put("parts", kBottle,
                {{"name", "Фляга Elite 750 мл"},
                 {"price", 500},
                 {"qty", 4},
                 {"point_id", kPoint},
                 {"category", "Аксессуары"},
                 {"sku", "EL-750"}});
            // Not sold in any test. It makes the search's "1 of 2" meaningful and gives the
            // correction's picker a product the sale does not have.
            put("parts", kPump,
                {{"name", "Насос Topeak Mini"},
                 {"price", 1200},
                 {"qty", 2},
                 {"point_id", kPoint},
                 {"category", "Аксессуары"}});
        });
    }
    // The order matters: start-up has to end before the rows are written, and the rows have to be
    // there before the credentials are sent, so that the workspace opens on them.
    void signIn() {
        host->resize(1400, 940);
        showAndStart();
        view->activateWindow();
        // Keyboard focus takes effect only in an active window, and the tests go on to type into
        // focused fields.
        ASSERT_TRUE(nurv::testing::waitForWindowActive(view.get()));
        ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
        seed();
        auto* login = view->loginWindow()->findChild<QLineEdit*>(QStringLiteral("login-window-login"));
        auto* password = view->loginWindow()->findChild<QLineEdit*>(QStringLiteral("login-window-password"));
        ASSERT_NE(login, nullptr);
        QTest::keyClicks(login, QStringLiteral("olga"));
        QTest::keyClicks(password, QStringLiteral("secret"));
        QTest::keyClick(password, Qt::Key_Return);
        // Waits for both signs, the sync's progress and the workspace frame, as neither implies
        // the other.
        ASSERT_TRUE(runUntil([this] { return sync.learned && view->workspaceFrame() != nullptr; }))
            << view->state().statusMessage();
        // The learning mark can be set while the sync is still finishing, so the shell's own flags
        // are waited for too.
        ASSERT_TRUE(runUntil([this] { return !view->state().busy && !view->state().syncRunning; }));
    }
    // Finds the first visible widget of that type and name in any open window. Hidden ones are
    // passed over, so nullptr means not on screen, whether the widget is gone or merely hidden.
    template <typename T>
    static T* shown(const QString& name) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible()) continue;
            // findChildren leaves out the widget it is called on, so the window itself is checked
            // separately.
            if (auto* found = qobject_cast<T*>(top); found != nullptr && top->objectName() == name) return found;
            for (T* found : top->findChildren<T*>(name))
                if (found->isVisible()) return found;
        }
        return nullptr;
    }
    // For names that end in an id the test does not know, such as "shop-product-sell:". It returns
    // the first visible match, so the caller must have narrowed the page when it matters which
    // one. A null root gives nullptr and can be polled before the page exists.
    template <typename T>
    static T* startingWith(QWidget* root, const QString& prefix) {
        if (root == nullptr) return nullptr;
        for (T* found : root->findChildren<T*>())
            if (found->objectName().startsWith(prefix) && found->isVisible()) return found;
        return nullptr;
    }
    // A missing widget is reported as a failure here instead of reaching QTest as a null pointer.
    // The assertion leaves only this function, not the test that called it.
    static void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    }
    // Rows are joined with line breaks, so equality with a single value also proves that there was
    // one row; no rows give an empty string.
    std::string one(const std::string& sql) {
        std::string out;
        for (const std::string& line : sqlite3Lines(*database->filePath(), sql))
            out += (out.empty() ? "" : "\n") + line;
        return out;
    }
    // Null before the workspace frame is there and before the section is opened. It is looked up
    // on each call, so no caller depends on a pointer from before a change of screen.
    ShopScreen* shopScreen() const {
        MainWindowFrame* frame = view->workspaceFrame();
        return frame == nullptr ? nullptr : frame->findChild<ShopScreen*>(QStringLiteral("shop_screen"));
    }
    void openShop() {
        QWidget* group = nullptr;
        // The assignment inside the condition keeps the widget found by the last poll, so it need
        // not be searched for again before the click.
        ASSERT_TRUE(
            runUntil([&] { return (group = shown<QWidget>(QStringLiteral("nurv3-nav-grp_shop"))) != nullptr; }));
        click(group);
        // The group's only section opens at once; with others its tab does.
        QWidget* tab = nullptr;
        // Either sign ends the wait. If the page is there and no tab was found, there is nothing
        // more to click.
        ASSERT_TRUE(runUntil([&] {
            tab = shown<QWidget>(QStringLiteral("nurv3-screen-shop"));
            return tab != nullptr || shopScreen() != nullptr;
        }));
        if (tab != nullptr) click(tab);
        ASSERT_TRUE(runUntil([&] { return shopScreen() != nullptr && shopScreen()->isVisible(); }));
    }
    // Takes one picture in each theme, with the suffix _light or _dark. The theme belongs to the
    // whole application, so light is put back at the end; otherwise the steps and tests that
    // follow would run in the dark one. The extra turns of the loop let the change settle before
    // the repaint.
    void windowShots(const QString& name) {
        for (const bool dark : {false, true}) {
            setAppDarkMode(dark);
            for (int turn = 0; turn < 3; ++turn) spinPending();
            host->repaint();
            EXPECT_TRUE(saveScreenshot(*host, name + (dark ? QStringLiteral("_dark") : QStringLiteral("_light"))));
        }
        setAppDarkMode(false);
        for (int turn = 0; turn < 3; ++turn) spinPending();
    }
    // The dialog of the body of that name, or none.
    static QWidget* dialogOf(const QString& body) {
        // The body may be a child of the dialog or the window itself; window() gives the top-level
        // widget in both cases.
        QWidget* found = shown<QWidget>(body);
        return found == nullptr ? nullptr : found->window();
    }
    ShopSyncSteps sync;
    std::unique_ptr<UiPreferenceStore> preferences;
    ValueNotifier<AppThemeChoice> themeChoice{AppThemeChoice::light};
    std::shared_ptr<ShellShopSaleHost> roads;
    std::shared_ptr<CashShiftShellServices> cash;
};

// The bottle's stock ties the steps together: it starts at 4, the sale of two at 500 leaves 2 with
// a total of 1000.0, and the correction to one unit gives one back, so 3 and 500.00. Later steps
// lean on earlier ones: the search decides which product is sold, and the id of the stored sale
// names the history row.
TEST_F(ShopSectionWindowTest, AnAccessoryIsSoldFromTheCartThenCorrectedInTheHistoryAndSynced) {
    signIn();
    // An assertion inside openShop only leaves openShop. The wrapper ends the test as well, before
    // the page is used through a null pointer.
    ASSERT_NO_FATAL_FAILURE(openShop());
    EXPECT_EQ(shopScreen()->findChild<QLabel*>(QStringLiteral("shop-subtitle"))->text(), QStringLiteral("товаров 2"));
    windowShots(QStringLiteral("shop_catalog_cards"));
    click(shopScreen()->findChild<QPushButton*>(QStringLiteral("shop-layout-toggle")));
    ASSERT_TRUE(runUntil([&] { return shopScreen()->findChild<QWidget*>(QStringLiteral("shop-table")) != nullptr; }));
    windowShots(QStringLiteral("shop_catalog_table"));
    ASSERT_TRUE(shopScreen()->state().tableLayout);
    // Back to the cards, because the next step looks for a product's tile.
    click(shopScreen()->findChild<QPushButton*>(QStringLiteral("shop-layout-toggle")));
    spinPending();
    // A tap on the tile opens the product card.
    QWidget* tile = nullptr;
    ASSERT_TRUE(runUntil(
        [&] { return (tile = startingWith<QWidget>(shopScreen(), QStringLiteral("shop-product-preview:"))); }));
    QTest::mouseClick(tile, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // The list of visible windows is built only on failure and shows what opened in place of the
    // card.
    ASSERT_TRUE(runUntil([&] { return dialogOf(QStringLiteral("shop-product-card")) != nullptr; })) << [] {
        std::string names;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible()) names += top->objectName().toStdString() + " ";
        return names;
    }();
    click(dialogOf(QStringLiteral("shop-product-card"))
              ->findChild<QPushButton*>(QStringLiteral("shop-product-card-close")));
    ASSERT_TRUE(runUntil([&] { return dialogOf(QStringLiteral("shop-product-card")) == nullptr; }));

    // A search by keyboard and the accessories section by mouse; both stored.
    auto* search = shopScreen()->findChild<QLineEdit*>(QStringLiteral("shop-search"));
    search->setFocus();
    typeText(search, QStringLiteral("Фляга"));
    // Only the bottle's name holds the typed word; the pump still counts in the total of 2.
    EXPECT_EQ(shopScreen()->findChild<QLabel*>(QStringLiteral("shop-subtitle"))->text(),
              QStringLiteral("найдено 1 из 2"));
    // Both products are accessories, so the section alone would keep the pump. The search, still
    // in force, is what leaves the bottle as the one product to sell.
    click(startingWith<QPushButton>(shopScreen(), QStringLiteral("shop-category:accessories")));
    spinPending();
    // The middle of the key depends on the user, hence the wildcard.
    EXPECT_EQ(one("SELECT value FROM app_meta WHERE key LIKE 'ui.user.%.shop.search'"), "Фляга");
    EXPECT_EQ(one("SELECT value FROM app_meta WHERE key LIKE 'ui.user.%.shop.section'"), "accessories")
        << one("SELECT key || '=' || value FROM app_meta WHERE key LIKE 'ui.%'");

    // «В корзину» twice on the bottle, the cart bar, «Перейти к оплате».
    for (int i = 0; i < 2; ++i) {
        QPushButton* add = nullptr;
        // The button is looked up again in each round, since the page may rebuild its tiles after
        // a click and leave an old pointer dangling.
        ASSERT_TRUE(runUntil([&] {
            add = startingWith<QPushButton>(shopScreen(), QStringLiteral("shop-product-sell:"));
            return add != nullptr && add->isEnabled();
        }));
        click(add);
        spinPending();
    }
    QWidget* bar = nullptr;
    ASSERT_TRUE(runUntil([&] { return (bar = shown<QWidget>(QStringLiteral("shop-cart"))) != nullptr; }));
    // The count is of units, not of products: one product added twice shows 2.
    EXPECT_EQ(bar->findChild<QPushButton*>(QStringLiteral("shop-cart-items"))->text(), QStringLiteral("Товары (2)"));
    click(bar->findChild<QPushButton*>(QStringLiteral("shop-cart-items")));
    ASSERT_TRUE(runUntil([&] { return dialogOf(QStringLiteral("shop-cart-dialog")) != nullptr; }));
    click(dialogOf(QStringLiteral("shop-cart-dialog"))->findChild<QPushButton*>(QStringLiteral("shop-cart-done")));
    ASSERT_TRUE(runUntil([&] { return dialogOf(QStringLiteral("shop-cart-dialog")) == nullptr; }));
    // Opens the same sale dialog as the home does, but filled from the cart: nothing is increased
    // in it here, and yet the sale comes to two units.
    click(shown<QPushButton>(QStringLiteral("shop-cart-checkout")));
    QWidget* sale = nullptr;
    ASSERT_TRUE(runUntil([&] { return (sale = shown<QWidget>(QStringLiteral("quick-shop-sale-dialog"))) != nullptr; }))
        << view->state().statusMessage();
    click(sale->window()->findChild<QAbstractButton*>(QStringLiteral("quick-shop-sale-submit")));
    ASSERT_TRUE(runUntil([&] { return shown<QWidget>(QStringLiteral("quick-shop-sale-dialog")) == nullptr; }))
        << view->state().statusMessage();
    // 2 × 500 rubles. The query has no filter on the kind, so it also proves that the sale is the
    // only operation so far.
    EXPECT_EQ(one("SELECT json_extract(payload_json, '$.kind') || '|' || json_extract(payload_json, '$.total_amount') "
                  "FROM next_entity_cache WHERE entity_type = 'business_operations'"),
              "shop_sale|1000.0");
    EXPECT_EQ(one("SELECT json_extract(payload_json, '$.qty') FROM next_entity_cache WHERE entity_id = '" +
                  std::string(kBottle) + "'"),
              "2");
    // Has to be read before the correction is made, after which the same query would return two
    // ids.
    const std::string saleId = one("SELECT entity_id FROM next_entity_cache WHERE entity_type = 'business_operations'");
    ASSERT_FALSE(saleId.empty());
    // The cart bar goes once the sale has emptied the cart, and the shell must be idle before the
    // history is opened.
    ASSERT_TRUE(runUntil([&] { return shown<QWidget>(QStringLiteral("shop-cart")) == nullptr; }));
    ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));

    // «История продаж» shows the row; «Изменить», one unit less, a reason, «Сохранить».
    click(shopScreen()->findChild<QPushButton*>(QStringLiteral("shop-view-history")));
    const QString rowKey = QStringLiteral("shop-history:") + QString::fromStdString(saleId);
    ASSERT_TRUE(runUntil([&] { return shown<QWidget>(rowKey) != nullptr; })) << view->state().statusMessage();
    EXPECT_EQ(shown<QLabel>(QStringLiteral("shop-history-title:") + QString::fromStdString(saleId))->text(),
              QStringLiteral("Фляга Elite 750 мл × 2"));
    windowShots(QStringLiteral("shop_history"));
    click(shown<QPushButton>(QStringLiteral("edit-shop-sale:") + QString::fromStdString(saleId)));
    const QString correctionKey = QStringLiteral("shop-sale-correction-dialog");
    ASSERT_TRUE(runUntil([&] { return dialogOf(correctionKey) != nullptr; }));
    // Looks the widget up in the dialog open at this moment. A pointer kept from earlier would not
    // do, because a rebuild may replace the dialog's content.
    const auto inCorrection = [&](const QString& key) -> QWidget* {
        QWidget* window = dialogOf(correctionKey);
        return window == nullptr ? nullptr : window->findChild<QWidget*>(key);
    };
    click(inCorrection(QStringLiteral("shop-sale-part-minus:") + QString::fromLatin1(kBottle)));
    // One bottle is left at 500 rubles. The total is waited for because it follows the change of
    // composition.
    ASSERT_TRUE(runUntil([&] {
        auto* total = qobject_cast<QLineEdit*>(inCorrection(QStringLiteral("shop-sale-correction-total")));
        return total != nullptr && total->text() == QStringLiteral("500.00");
    }));
    // The new total is 500 below the 1000 already paid, so money goes back and the label asks for
    // the way of the refund.
    EXPECT_EQ(qobject_cast<QLabel*>(inCorrection(QStringLiteral("shop-sale-correction-method-label")))->text(),
              QStringLiteral("Способ возврата"));
    // This pointer is used only up to the rebuild; afterwards the field is looked up anew.
    auto* reason = qobject_cast<QPlainTextEdit*>(inCorrection(QStringLiteral("shop-sale-correction-reason")));
    reason->setFocus();
    typeText(reason, QStringLiteral("Вернул одну флягу"));
    // The dialog built anew (as its content may ask) keeps the reason and the composition.
    qobject_cast<ActionDialog*>(dialogOf(correctionKey))->rebuild();
    spinPending();
    EXPECT_EQ(qobject_cast<QPlainTextEdit*>(inCorrection(QStringLiteral("shop-sale-correction-reason")))->toPlainText(),
              QStringLiteral("Вернул одну флягу"));
    click(inCorrection(QStringLiteral("shop-sale-add-part")));
    const QString pickerKey = QStringLiteral("sale-correction-part-picker");
    ASSERT_TRUE(runUntil([&] { return dialogOf(pickerKey) != nullptr; }));
    // The pump is offered although the page behind is still searching for the bottle, so the
    // picker is not bound by the page's search.
    EXPECT_NE(dialogOf(pickerKey)->findChild<QPushButton*>(QStringLiteral("shop-sale-add-part:") +
                                                           QString::fromLatin1(kPump)),
              nullptr);
    // Cancelling must leave the composition as it was: the correction still gives back one bottle
    // and adds nothing.
    click(dialogOf(pickerKey)->findChild<QPushButton*>(QStringLiteral("shop-sale-part-cancel")));
    ASSERT_TRUE(runUntil([&] { return dialogOf(pickerKey) == nullptr; }));
    click(inCorrection(QStringLiteral("confirm-shop-sale-correction")));
    ASSERT_TRUE(runUntil([&] {
        return one("SELECT count(*) FROM next_entity_cache WHERE entity_type = 'business_operations' AND "
                   "json_extract(payload_json, '$.kind') = 'shop_sale_correction'") == "1";
    })) << view->state().statusMessage()
        << ::testing::PrintToString(log);
    // The correction is stored under the second version of its contract; a change of version has
    // to be made here too.
    EXPECT_EQ(one("SELECT json_extract(payload_json, '$.contract_version') FROM next_entity_cache WHERE "
                  "json_extract(payload_json, '$.kind') = 'shop_sale_correction'"),
              "shop_sale_correction.v2");
    // The sale left 2 and the correction returns 1.
    EXPECT_EQ(one("SELECT json_extract(payload_json, '$.qty') FROM next_entity_cache WHERE entity_id = '" +
                  std::string(kBottle) + "'"),
              "3");
    // The reason's label is recognised by its full text, so a change of the wording before the
    // colon breaks this wait.
    ASSERT_TRUE(runUntil([&] {
        for (QLabel* label : shopScreen()->findChildren<QLabel*>())
            if (label->isVisible() && label->text() == QStringLiteral("Причина изменения: Вернул одну флягу"))
                return true;
        return false;
    })) << view->state().statusMessage();
    // Two operations are stored by now, so this one is picked out by its kind.
    const std::string correctionId =
        one("SELECT entity_id FROM next_entity_cache WHERE json_extract(payload_json, '$.kind') = "
            "'shop_sale_correction'");

    // A manual sync pushes both operations.
    server.route("POST", "/api/sync/push", [](const RecordedRequest& request) {
        // Answers with the ids of the events it received, which reports each of them as applied.
        // An id left out would not be confirmed to the client.
        Json applied = Json::array();
        const Json body = request.json();
        for (const Json& event : body["events"]) applied.push_back(event["id"]);
        return FakeResponse::json(200, Json{{"applied", applied}});
    });
    // The manual sync has to start from an idle shell, with no other sync under way.
    ASSERT_TRUE(runUntil([this] { return !view->state().syncRunning && !view->state().busy; }));
    // Runs the sync to its end on the fixture's clock, so the requests can be inspected straight
    // after.
    settleOnClock(clock, view->runtime().triggers.runManualSync());
    bool saleSent = false;
    bool correctionSent = false;
    // The two operations may travel in one request or in several, so the flags are gathered over
    // all pushes. Each id is looked for as plain text in the body.
    for (const RecordedRequest& request : server.requests()) {
        if (request.path != "/api/sync/push") continue;
        saleSent = saleSent || request.body.contains(QByteArray::fromStdString(saleId));
        correctionSent = correctionSent || request.body.contains(QByteArray::fromStdString(correctionId));
    }
    EXPECT_TRUE(saleSent);
    EXPECT_TRUE(correctionSent);
    // Lets the shell come to rest before TearDown takes it apart.
    ASSERT_TRUE(runUntil([this] { return !view->state().syncRunning && !view->state().busy; }));
}

// The page reads the shell's clients where the shell keeps them: a client
// added after the open is named in the history once the shell refreshes
// the page.
TEST_F(ShopSectionWindowTest, AClientAddedAfterTheOpenIsNamedInTheHistoryOnTheRefresh) {
    signIn();
    ASSERT_NO_FATAL_FAILURE(openShop());
    constexpr const char* kClient = "5c0f0000-0000-4000-8000-000000000031";
    ShopSaleHistoryEntry entry;
    entry.id = "5c0f0000-0000-4000-8000-000000000041";
    entry.sale.id = entry.id;
    entry.sale.pointId = kPoint;
    entry.sale.sellerId = kEmployee;
    entry.sale.clientId = kClient;
    // The entry goes straight into the page's history and is in no table. The loaded flag is set
    // before the view is selected, so the history counts as read and has no cause to fetch its own
    // list.
    shopScreen()->history().salesHistory = {entry};
    shopScreen()->history().salesHistoryLoaded = true;
    shopScreen()->selectView(ShopView::history);
    const QString clientKey = QStringLiteral("shop-history-client:") + QString::fromStdString(entry.id);
    // A missing label gives an empty text, so the wait goes on polling instead of crashing.
    const auto clientText = [&] {
        auto* label = shown<QLabel>(clientKey);
        return label == nullptr ? QString() : label->text();
    };
    // Checked first to show that the sale names a client the shell does not know; without it the
    // later name could have been there from the start.
    ASSERT_TRUE(runUntil([&] { return clientText() == QStringLiteral("Клиент удалён"); }))
        << clientText().toStdString();

    ClientRecord client;
    client.last_name = "Кузнецов";
    client.first_name = "Алексей";
    // The link to the sale: it must equal the clientId of the entry.
    client.local_client_id = kClient;
    // Added without applyChange, so the refresh below is what brings the name to the page.
    view->state().lists.clients.push_back(client);
    ASSERT_TRUE(refreshSectionScreen(shopScreen()));
    ASSERT_TRUE(runUntil([&] { return clientText() == QStringLiteral("Кузнецов Алексей"); }))
        << clientText().toStdString();
    // The entry has no lines to build a title from, so the general one is shown.
    EXPECT_EQ(shown<QLabel>(QStringLiteral("shop-history-title:") + QString::fromStdString(entry.id))->text(),
              QStringLiteral("Продажа магазина"));
}

// The history shows the sales of every point the user may see, whatever
// point the workspace has picked, and no other point's.
TEST(ShopSalesPointsInScopeTest, TheHistoryFollowsAccessNotThePickedPoint) {
    const auto point = [](std::int64_t id, const char* external) {
        RentalPoint p;
        p.id = id;
        p.name = "Точка " + std::to_string(id);
        p.external_id = std::string(external);
        return p;
    };
    // This id is padded and in capitals, while the expected sets hold it trimmed and in small
    // letters; the result has to be in the second form.
    const RentalPoint north = point(1, " AAAA0001-0000-4000-8000-000000000001 ");
    const RentalPoint south = point(2, "aaaa0002-0000-4000-8000-000000000002");
    // Fills in what the cases share, both points and a bound device, so that they differ only in
    // role, backend, device scope, accessible points and picked point.
    const auto scopeOf = [&](const char* role, BackendKind backend, bool scopeAll, std::set<std::string> accessible,
                             std::optional<RentalPoint> picked) {
        ShellPointScope scope;
        scope.backend = backend;
        LoginRecord login;
        login.role = role;
        scope.login = login;
        scope.points = {north, south};
        scope.selectedPoint = std::move(picked);
        scope.accessiblePointIds = std::move(accessible);
        scope.device.bound = true;
        scope.device.scopeAll = scopeAll;
        return scope;
    };
    const std::set<std::string> both{"aaaa0001-0000-4000-8000-000000000001", "aaaa0002-0000-4000-8000-000000000002"};
    const std::set<std::string> northOnly{"aaaa0001-0000-4000-8000-000000000001"};
    struct Case {
        const char* name;
        ShellPointScope scope;
        // No value and an empty set are opposites here: no value means no limit by point, an empty
        // set means that no point's sales are shown.
        std::optional<std::set<std::string>> expected;
    };
    // The picked point is varied against the access: a cashier with access to north gets north
    // even after picking south, and an administrator at a desk without the full scope gets both
    // points although north is picked. The legacy administrator has no accessible ids at all and
    // is still not limited, while an employee without ids gets the empty set.
    const Case cases[] = {
        {"an administrator of every point who picked one", scopeOf("admin", BackendKind::next, true, both, south),
         std::nullopt},
        {"an administrator on the legacy backend", scopeOf("admin", BackendKind::legacy, false, {}, north),
         std::nullopt},
        {"a cashier of one point with none picked", scopeOf("employee", BackendKind::next, false, northOnly, {}),
         northOnly},
        {"a cashier of one point who picked another", scopeOf("employee", BackendKind::next, false, northOnly, south),
         northOnly},
        {"an administrator of a desk bound to one point", scopeOf("admin", BackendKind::next, false, both, north),
         both},
        {"a user with no point in scope", scopeOf("employee", BackendKind::next, false, {}, north),
         std::set<std::string>{}},
    };
    for (const Case& c : cases) EXPECT_EQ(shopSalesPointsInScope(c.scope), c.expected) << c.name;
}

}  // namespace
}  // namespace nurv::testing
