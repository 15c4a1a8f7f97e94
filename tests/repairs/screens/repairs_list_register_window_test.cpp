// The register entries of «Мастерская»'s row menu on the shell screen,
// against the fake server with the scripted register: a cancelled repair
// paid by card at a point whose register is bound offers «Вернуть оплату
// через кассу», which returns the card payment under the id derived from
// it, and «Пробить чек ещё раз», which prints the receipt the register did
// not; nothing is written to the local database. Without the point's
// register in the loaded bindings neither entry is offered.

#include "core/crypto/kassa_refund_ids.h"
#include "core/database/ui_preference_store.h"
#include "fiscal/card/terminal_payment.h"
#include "fiscal/screens/shell_kassa_services.h"
#include "navigation/catalog/catalog_document.h"
#include "navigation/next_frame/main_window_frame.h"
#include "repairs/screens/list/repairs_list_view.h"
#include "repairs/screens/workspace/repair_editor_wiring.h"
#include "repairs/screens/workspace/repair_section_screen.h"
#include "session/records/auth_session.h"
#include "session/screens/login_window.h"
#include "session/workspace/sign_in_sequence.h"
#include "ui/kit/data_list_delegate.h"
#include "ui/kit/data_list_model.h"
#include "ui/kit/data_list_view.h"

#include "app_shell_view_fixture.h"
#include "support/scripted_kassa_register.h"
#include "support/sqlite3_cli.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWidgetAction>
#include "support/application_font_scope.h"
#include "support/async_test.h"
#include "support/legibility_check.h"

namespace nurv::testing {
namespace {

// Drives the workshop list through the whole shell, by typed sign-in, navigation clicks, a right
// click on the row and the dialogs' buttons. SetUp builds the shell over the fake server, signIn
// seeds the entity cache and logs in, and openRepairs waits for the one seeded repair.
// loadRegisterCatalog puts the bindings into the shell's state, while ScriptedKassaRegister
// answers for the payments, refunds and receipts and records the calls. The tests then compare
// those calls and the local tables. The layout tests measure the same seeded row, so a change to
// the seed affects them too.
constexpr const char* kPoint = "5c2d0000-0000-4000-8000-000000000001";
constexpr const char* kEmployee = "5c2d0000-0000-4000-8000-000000000002";
constexpr const char* kShift = "5c2d0000-0000-4000-8000-000000000003";
constexpr const char* kClient = "5c2d0000-0000-4000-8000-000000000004";
constexpr const char* kService = "5c2d0000-0000-4000-8000-000000000011";
constexpr const char* kRepair = "5c2d0000-0000-4000-8000-000000000021";
constexpr const char* kLine = "5c2d0000-0000-4000-8000-000000000031";
// kPoint without its hyphens and with "pt_" in front: 5c2d0000-0000-4000-8000-000000000001 becomes
// pt_5c2d0000000040008000000000000001. The two have to change together, or the catalogue entry no
// longer belongs to the seeded point.
constexpr const char* kRegisterKey = "pt_5c2d0000000040008000000000000001";
constexpr const char* kPaymentId = "5c2d0000-0000-4000-8000-0000000000a1";

// Stands in for the sync steps of the sign-in. The steps finish at once and bring no data, so the
// lists show what seed() wrote. syncCatalogSearchLearning also sets learned, which signIn waits
// for as the sign that the sequence has come that far.
class RegisterSyncSteps final : public SignInSyncSteps {
public:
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

class RepairsListRegisterWindowTest : public AppShellViewTest {
protected:
    void SetUp() override {
        AppShellViewTest::SetUp();
        // The shell again, with the workshop sections registered.
        view.reset();
        // The view is destroyed before the host that wraps it. A Qt parent deletes its children,
        // so a host that went first could delete a view the unique_ptr still owns.
        host.reset();
        AppShellViewInputs in;
        in.initialSection = AppSection::home;
        in.runtime.services = inputs();
        // These two are cleared after the line that copies the whole of inputs(); put before it,
        // they would be overwritten.
        in.runtime.services.runServices = nullptr;
        in.runtime.services.actorUserId = nullptr;
        in.clock = &clock;
        in.tours = &tours;
        // Has to come before the move into AppShell: a section added to the inputs afterwards
        // would not reach the shell.
        registerRepairSectionScreens(in.sectionScreens);
        view = std::make_unique<AppShell>(std::move(in));
        // The tests read this log to learn that a receipt is finished, and print it when a wait
        // fails.
        view->state().session.appendDebugLog = [this](const std::string& line) { log.push_back(line); };
        host.reset(wrapApplicationContent(view.get()));
        installRepairEditor(view->runtime(), view.get());
        kassa = std::make_unique<ScriptedKassaRegister>(server);
        fiscal = installFiscalServices(view->runtime(), view.get());
        preferences = std::make_unique<UiPreferenceStore>(*database);
        view->runtime().session.syncOverride = &sync;
        // The session gets plain pointers to objects the fixture owns, so TearDown takes the
        // preferences and the theme choice back before the base class tears down.
        view->runtime().session.preferences = preferences.get();
        view->runtime().session.themeChoice = &themeChoice;
        SessionUser olga;
        olga.id = "41";
        olga.login = "olga";
        // A plain administrator: the reprint test relies on this when it expects no button to
        // waive the receipt.
        olga.role = "admin";
        olga.fullName = "Ольга Смирнова";
        olga.employeeText = kEmployee;
        // The number is derived from the same text as employeeText, so both name one employee.
        olga.employeeNumber = employeeNumberOfText(kEmployee);
        // Both sections are granted, since openRepairs goes through the workshop group to the
        // repair tab.
        olga.permissions = R"({"__complete":true,"repair":{"access":true,"create":true,"edit":true},)"
                           R"("workshop":{"access":true,"create":true,"edit":true}})";
        olga.active = true;
        server.route("POST", "/api/auth/login",
                     FakeResponse::json(200, authTokenSetToJson({"access-1", "refresh-1", "bearer"})));
        server.route("GET", "/api/auth/me", FakeResponse::json(200, sessionUserToJson(olga)));
        // The device is tied to kPoint and not to every point; the shift and the repair are seeded
        // at the same point.
        server.route("POST", "/api/sync/register-device",
                     FakeResponse::json(200, Json{{"device_id", "windows-desk-4"},
                                                  {"api_key", "device-key-4"},
                                                  {"point_id", kPoint},
                                                  {"scope_all", false}}));
        server.route("GET", "/api/cash/expense-categories",
                     FakeResponse::json(200, Json{{"categories", Json::array()}}));
        // A different pair of tokens from the login's, so a renewal during a test gets an answer.
        server.route("POST", "/api/auth/refresh",
                     FakeResponse::json(200, authTokenSetToJson({"access-2", "refresh-2", "bearer"})));
    }
    void TearDown() override {
        // A test that failed halfway can leave a dialog open. It is rejected here, and the pending
        // work is run while the shell still exists.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible())
                dialog->done(QDialog::Rejected);
        spinPending();
        view->runtime().session.preferences = nullptr;
        view->runtime().session.themeChoice = nullptr;
        AppShellViewTest::TearDown();
        // Released after the base class has torn down, so the register's services are still there
        // while it does.
        fiscal.reset();
        kassa.reset();
    }

    void seed() {
        EntityCacheStore& cache = view->runtime().services.entityCache.get();
        // The rows go in within one transaction, so the cache does not hold a repair without its
        // client, point or service.
        cache.runEntityCacheTransaction([&](SqliteDatabase& db) {
            const auto put = [&](const char* type, const std::string& id, Json payload) {
                // The id is written into the payload as well as being the row's key.
                payload["id"] = id;
                cache.upsertEntityCacheRow(db, std::nullopt, id, type, payload, 1, "upsert");
            };
            put("rental_points", kPoint, {{"name", "Центр"}});
            put("employees", kEmployee, {{"name", "Смирнова Ольга"}, {"point_id", kPoint}});
            put("users", "41", {{"username", "olga"}, {"employee_id", kEmployee}});
            // 21:05 UTC on 31 December is 00:05 on 1 January three hours further east, which is
            // why the shift's date is the first of January.
            put("cash_shifts", kShift,
                {{"point_id", kPoint},
                 {"employee_id", kEmployee},
                 {"status", "open"},
                 {"date", "2026-01-01"},
                 {"opened_at", "2025-12-31T21:05:00Z"}});
            put("clients", kClient, {{"last_name", "Кузнецов"}, {"first_name", "Алексей"}, {"phone", "+79991234567"}});
            put("services", kService, {{"name", "Настройка переключателей"}, {"price", 1500}});
            // Cancelled yet still paid by card, which is the state that gives the refund something
            // to return. The amounts here are in roubles: 1500 is the 150000 kopecks of the
            // register's listing.
            put("repairs", kRepair,
                {{"status", "cancelled"},
                 {"point_id", kPoint},
                 {"client_id", kClient},
                 {"master_id", kEmployee},
                 {"bike_description", "Stels Navigator 500"},
                 {"total_amount", 1500},
                 {"paid_amount", 1500},
                 {"payment_status", "paid"},
                 {"payment_method", "card"},
                 // Taken in today: the list's date filter starts at today.
                 {"created_at", clock.now().toIso8601()},
                 {"revision", 3}});
            // One line of 1 × 1500 makes up the repair's total, and it gives the row the service
            // name that the layout tests measure.
            put("repair_services", kLine,
                {{"repair_id", kRepair}, {"service_id", kService}, {"qty", 1}, {"price", 1500}});
        });
    }
    // A failed ASSERT leaves only the helper it stands in, so the tests call this and the other
    // helpers through ASSERT_NO_FATAL_FAILURE to stop there as well.
    void signIn() {
        host->resize(1500, 940);
        showAndStart();
        view->activateWindow();
        ASSERT_TRUE(nurv::testing::waitForWindowActive(view.get()));
        // The shell's own start has to be over before the cache is written and the login form is
        // filled in.
        ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
        // Seeded ahead of the login, so the employee, the open shift and the repair are there when
        // the workspace is built.
        seed();
        auto* login = view->loginWindow()->findChild<QLineEdit*>(QStringLiteral("login-window-login"));
        auto* password = view->loginWindow()->findChild<QLineEdit*>(QStringLiteral("login-window-password"));
        ASSERT_NE(login, nullptr);
        QTest::keyClicks(login, QStringLiteral("olga"));
        QTest::keyClicks(password, QStringLiteral("secret"));
        QTest::keyClick(password, Qt::Key_Return);
        // Two signs are awaited together: the sync steps have run, and the workspace is on the
        // screen.
        ASSERT_TRUE(runUntil([this] { return sync.learned && view->workspaceFrame() != nullptr; }))
            << view->state().statusMessage();
        // The register entries are disabled while the shell is busy, so the tests start from a
        // shell at rest.
        ASSERT_TRUE(runUntil([this] { return !view->state().busy && !view->state().syncRunning; }))
            << view->state().statusMessage();
    }
    // The register catalogue as loaded: the point's register bound, or an
    // entry of another point only.
    void loadRegisterCatalog(bool pointBound) {
        CatalogDocument catalog;
        catalog.kind = "kassa";
        CatalogEntry entry;
        // The other key has the same form but ends in 99. The bindings are then loaded without the
        // seeded point's, which differs from no catalogue at all: in that state the entries are
        // offered.
        entry.id = pointBound ? kRegisterKey : "pt_5c2d0000000040008000000000000099";
        entry.properties = Json{{"device", {{"id", 5}, {"serial", "SN-workshop"}}}, {"tax_system", 1}};
        catalog.entries.push_back(entry);
        AppShellState* shell = &view->state();
        shell->applyChange([shell, &catalog] { shell->workspace.registerCatalog = catalog; });
    }
    template <typename T>
    static T* shown(const QString& name) {
        // Searches every visible top-level window, because a dialog is a window of its own and not
        // found below the workspace. The window itself is taken if its type and name fit, else the
        // child findChild gives. If that child is hidden the search goes on to the next window,
        // not to a second child of the same name.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible()) continue;
            if (auto* found = qobject_cast<T*>(top); found != nullptr && top->objectName() == name) return found;
            if (auto* found = top->findChild<T*>(name); found != nullptr && found->isVisible()) return found;
        }
        // Null for nothing found lets the callers poll this until the widget appears.
        return nullptr;
    }
    static QDialog* dialog(const char* key) { return shown<QDialog>(QString::fromUtf8(key)); }
    static void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    }
    void press(const char* dialogKey, const char* button) {
        // Waits for the dialog first and then, below, for its button, since a dialog can be on the
        // screen before its button is enabled; a click on a disabled button would do nothing.
        ASSERT_TRUE(runUntil([&] { return dialog(dialogKey) != nullptr; })) << dialogKey;
        QPushButton* found = dialog(dialogKey)->findChild<QPushButton*>(QString::fromUtf8(button));
        ASSERT_NE(found, nullptr) << button;
        ASSERT_TRUE(runUntil([&] { return found->isEnabled() && found->isVisible(); })) << button;
        click(found);
    }
    // Goes through the sqlite3 command line on the database file, so it reads what was committed,
    // not what the shell holds in memory. Dot commands such as .dump work here for that reason;
    // they are not SQL.
    std::vector<std::string> rows(const std::string& sql) { return sqlite3Lines(*database->filePath(), sql); }
    // Looked up anew at each use. It is null until there is a workspace frame with the list in it,
    // so waits test it before they go further.
    RepairsListScreen* repairsScreen() const {
        MainWindowFrame* frame = view->workspaceFrame();
        return frame == nullptr ? nullptr : frame->findChild<RepairsListScreen*>(QStringLiteral("repairs_list_screen"));
    }
    void openRepairs() {
        QWidget* group = nullptr;
        // The condition stores the widget it finds, so the one that ended the wait is the one
        // clicked.
        ASSERT_TRUE(runUntil([&] { return (group = shown<QWidget>(QStringLiteral("nurv3-nav-grp_workshop"))); }));
        click(group);
        QWidget* tab = nullptr;
        ASSERT_TRUE(runUntil([&] { return (tab = shown<QWidget>(QStringLiteral("nurv3-screen-repair"))); }));
        click(tab);
        // The screen can be visible before its rows are loaded, so the wait also asks for the one
        // seeded repair.
        ASSERT_TRUE(runUntil([this] {
            return repairsScreen() != nullptr && repairsScreen()->isVisible() &&
                   repairsScreen()->shownRepairs().size() == 1;
        })) << view->state().statusMessage();
    }
    // The first row's menu by a right click.
    QMenu* openRowMenu() {
        // Pending layout work is run first: a position read too early could put the click beside
        // the row.
        for (int turn = 0; turn < 3; ++turn) spinPending();
        DataListView* table = repairsScreen()->list();
        // visualRect is in the viewport's coordinates, so the click below goes to the viewport and
        // not to the table.
        const QPoint at(120, table->visualRect(table->listModel()->index(0)).center().y());
        QTest::mouseClick(table->viewport(), Qt::RightButton, {}, at);
        QMenu* menu = nullptr;
        // The outcome of the wait is not asserted here: after a timeout the menu stays null, which
        // the callers check.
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
    static QAction* entry(QMenu* menu, const char* id) {
        // Null means the entry is not offered, which the tests keep apart from one that is shown
        // but disabled.
        return menu->findChild<QAction*>(QStringLiteral("context-action-") + QString::fromLatin1(id));
    }
    static void choose(QMenu* menu, const char* id) {
        QAction* action = entry(menu, id);
        ASSERT_NE(action, nullptr) << id;
        ASSERT_TRUE(action->isEnabled()) << id;
        auto* widgetEntry = qobject_cast<QWidgetAction*>(action);
        QWidget* shownEntry = widgetEntry != nullptr ? widgetEntry->defaultWidget() : nullptr;
        // An entry drawn by its own widget is clicked as a person would click it. A plain action
        // is triggered instead, and since trigger() does not close the menu, the menu is closed
        // after it.
        if (shownEntry != nullptr) {
            QTest::mouseClick(shownEntry, Qt::LeftButton, {}, shownEntry->rect().center());
        } else {
            action->trigger();
            menu->close();
        }
    }
    std::size_t kassaRequests() const {
        std::size_t count = 0;
        // rfind from position 0 can match only at the start of the path, so this counts every
        // request under that prefix.
        for (const RecordedRequest& request : server.requests())
            if (request.path.rfind("/api/v3/kassa", 0) == 0) ++count;
        return count;
    }

    // The session holds a pointer to this as its syncOverride, so it must last as long as the
    // shell uses it.
    RegisterSyncSteps sync;
    std::unique_ptr<ScriptedKassaRegister> kassa;
    std::shared_ptr<ShellKassaServices> fiscal;
    std::unique_ptr<UiPreferenceStore> preferences;
    ValueNotifier<AppThemeChoice> themeChoice{AppThemeChoice::light};
};

TEST_F(RepairsListRegisterWindowTest, ACancelledRepairsCardPaymentIsRefundedAndItsReceiptPrintedFromTheMenu) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    loadRegisterCatalog(true);
    ASSERT_NO_FATAL_FAILURE(openRepairs());
    ASSERT_EQ(repairsScreen()->shownRepairs().front().status, "cancelled");
    // Taken before anything is chosen and compared with a second dump at the end, so a change to
    // any cached row shows.
    const std::vector<std::string> before = rows(".dump next_entity_cache");

    // «Вернуть оплату через кассу»: the refund dialog, «Вернуть», and the
    // register refunds the card payment under the id derived from it.
    kassa->setPayments(Json{{"payments",
                             {{{"operation_id", kPaymentId},
                               {"purpose", "repair"},
                               {"method", "card"},
                               {"state", "done"},
                               {"amount_kopecks", 150000},
                               {"refundable_kopecks", 150000}}}}});
    // Worked out from the repair, the payment and the amount, with the same functions the refund
    // is expected to follow. The same input gives the same id, so the script can be filed under it
    // before the refund starts.
    const std::string refundId =
        refundOperationIdFor(kassaRefundIdentityText("repair", kRepair, kPaymentId, 150000), 0);
    kassa->script(refundId, {KassaScriptStep{"paid", "Completed"}});
    KassaScriptStep printed{"done"};
    printed.fiscalDocument = 31;
    // Meant for the receipt that follows the refund without anyone asking, so it too is set before
    // the menu is used.
    kassa->scriptReceipt({printed});
    QMenu* menu = openRowMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(entry(menu, "kassa_receipt"), nullptr);
    ASSERT_NO_FATAL_FAILURE(choose(menu, "kassa_refund"));
    ASSERT_TRUE(runUntil([] { return dialog("kassa-repair-refund-dialog") != nullptr; }))
        << view->state().statusMessage() << ::testing::PrintToString(log);
    ASSERT_NO_FATAL_FAILURE(press("kassa-repair-refund-dialog", "kassa-repair-refund-go"));
    ASSERT_TRUE(runUntil([this] { return kassa->count("refund") == 1; })) << view->state().statusMessage();
    const KassaCall* refund = nullptr;
    for (const KassaCall& call : kassa->calls())
        if (call.kind == "refund") refund = &call;
    ASSERT_NE(refund, nullptr);
    EXPECT_EQ(refund->operationId, refundId);
    EXPECT_EQ(refund->body["method"], "card");
    // The whole payment goes back: 1 500 roubles.
    EXPECT_EQ(refund->body["amount_kopecks"], 150000);
    EXPECT_EQ(refund->body["refund_of"], kPaymentId);
    // The register knows the point by its catalogue key, so the plain id of the point would be
    // wrong here.
    EXPECT_EQ(refund->body["point_id"], kRegisterKey);
    ASSERT_TRUE(runUntil([this] { return view->state().statusMessage() == "Оплата ремонта возвращена через кассу."; }))
        << view->state().statusMessage();
    // The card refund's own receipt follows it.
    const auto receiptFollowed = [this] {
        // Counts the finished receipts by the start of their log lines. The log keeps growing
        // through the test, so the refund's receipt is awaited as 1 and the reprint as 2.
        std::size_t followed = 0;
        for (const std::string& line : log)
            if (line.rfind("kassa_receipt:done", 0) == 0) ++followed;
        return followed;
    };
    ASSERT_TRUE(runUntil([&] { return receiptFollowed() == 1; })) << ::testing::PrintToString(log);
    ASSERT_EQ(kassa->count("receipt"), 1u);
    // This receipt was not asked for by hand, so it carries again as false; the reprint further
    // down carries true.
    EXPECT_EQ(kassa->calls().back().body, (Json{{"again", false}}));

    // «Пробить чек ещё раз»: the register lists the refund with its receipt
    // not printed; «Пробить» sends the receipt of that refund again.
    kassa->setPayments(Json{{"payments",
                             {{{"operation_id", kPaymentId},
                               {"purpose", "repair"},
                               {"method", "card"},
                               {"state", "done"},
                               {"amount_kopecks", 150000},
                               {"refundable_kopecks", 0},
                               {"refunds",
                                {{{"operation_id", refundId},
                                  {"kind", "refund"},
                                  {"state", "receipt_failed"},
                                  {"amount_kopecks", 150000}}}}}}}});
    // While the shell is busy the entries are disabled, and choose() would fail on the reprint.
    ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
    // The counts are taken now, so the checks below concern the reprint alone, however many calls
    // the refund made.
    const std::size_t receiptsBefore = kassa->count("receipt");
    const std::size_t listingsBefore = kassa->count("payments");
    menu = openRowMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_NO_FATAL_FAILURE(choose(menu, "kassa_receipt"));
    ASSERT_TRUE(runUntil([] { return dialog("kassa-reprint-dialog") != nullptr; }))
        << view->state().statusMessage() << ::testing::PrintToString(log);
    // An administrator who is not a super-administrator cannot waive it.
    EXPECT_EQ(dialog("kassa-reprint-dialog")->findChild<QPushButton*>(QStringLiteral("kassa-reprint-dismiss")),
              nullptr);
    ASSERT_NO_FATAL_FAILURE(press("kassa-reprint-dialog", "kassa-reprint-print"));
    ASSERT_TRUE(runUntil([&] { return kassa->count("receipt") == receiptsBefore + 1; }))
        << view->state().statusMessage();
    // The reprint reads the payments once, and it is this fresh listing that holds the refund in
    // the state receipt_failed.
    EXPECT_EQ(kassa->count("payments"), listingsBefore + 1);
    const KassaCall* receipt = nullptr;
    for (const KassaCall& call : kassa->calls())
        if (call.kind == "receipt") receipt = &call;
    ASSERT_NE(receipt, nullptr);
    // The id is the refund's and not the payment's: the receipt that failed belongs to the refund.
    EXPECT_EQ(receipt->operationId, refundId);
    EXPECT_EQ(receipt->body, (Json{{"again", true}}));
    ASSERT_TRUE(runUntil([&] { return receiptFollowed() == 2; })) << ::testing::PrintToString(log);

    // The register did it all: the repair, its money and the queue are as
    // they were, and the payments were read for the repair's server id.
    EXPECT_EQ(rows(".dump next_entity_cache"), before);
    EXPECT_EQ(rows("SELECT count(*) FROM next_outbox_events"), std::vector<std::string>{"0"});
    std::vector<std::string> listings;
    // The path has no query, so it picks out the listings; the target has it, and so shows which
    // repair was asked about.
    for (const RecordedRequest& request : server.requests())
        if (request.path == "/api/v3/kassa/payments") listings.push_back(request.target);
    const std::string listing = "/api/v3/kassa/payments?subject_kind=repair&subject_id=" + std::string(kRepair);
    // With no listing at all the loop below would pass without checking anything.
    ASSERT_FALSE(listings.empty());
    for (const std::string& target : listings) EXPECT_EQ(target, listing);
}

// In the window's font at 1 600 × 1 000 a text its cell cuts (the services
// of a repair) shows whole in its hint.
TEST_F(RepairsListRegisterWindowTest, ATextItsCellCutsHasItsHintAt1600) {
    // Made before the sign-in and kept to the end of the test, since the widths measured below
    // depend on the font.
    const ApplicationFontScope font;
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(openRepairs());
    host->resize(1600, 1000);
    for (int turn = 0; turn < 3; ++turn) spinPending();
    DataListView* table = repairsScreen()->list();
    ASSERT_TRUE(runUntil([table] { return table->listModel()->rowCount() == 1; }));
    const DataListRow* row = table->listModel()->rowAt(0);
    ASSERT_NE(row, nullptr);
    // The texts are measured against the row's real rectangle, which is settled only after the
    // resize and the turns above.
    const QRect rect = table->visualRect(table->listModel()->index(0));
    for (const DataListCutWord& cut : dataListCutTexts(*row, rect, table->font(), table))
        ADD_FAILURE() << "cell " << cut.cell << " needs " << cut.needed << ", has " << cut.room << " \""
                      << cut.word.toStdString() << "\"";
}

// At 1 280 × 800 the list fits the window without a sideways scroll: every
// heading shown reads whole (two lines at most, its arrow beside, under or
// after it), the dates and amounts read whole, and «Сумма»'s split, which the
// columns cannot hold there, gives way; at 1 600 × 1 000 all twelve show.
TEST_F(RepairsListRegisterWindowTest, TheListFitsAt1280By800WithEveryHeadingWhole) {
    const ApplicationFontScope font;
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(openRepairs());
    // One window goes from narrow to wide, so the columns given up at the first size have to come
    // back at the second.
    for (const QSize size : {QSize(1280, 800), QSize(1600, 1000)}) {
        SCOPED_TRACE(size.width());
        host->resize(size);
        for (int turn = 0; turn < 3; ++turn) spinPending();
        DataListView* table = repairsScreen()->list();
        ASSERT_TRUE(runUntil([table] { return table->listModel()->rowCount() == 1; }));
        // A maximum of 0 means there is nothing to scroll to sideways.
        EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0);
        auto* header = repairsScreen()->findChild<QWidget*>(QStringLiteral("repairs_table_header"));
        ASSERT_NE(header, nullptr);
        QStringList headings;
        for (auto* title : header->findChildren<ElidedWordsLabel*>(QStringLiteral("windows_table_header_title"))) {
            // Asks whether the label would show within the header, which leaves out the columns
            // that gave way.
            if (!title->isVisibleTo(header)) continue;
            headings.push_back(title->fullText());
            // text() is what the label shows and fullText() the whole heading, so equality means
            // nothing was shortened.
            EXPECT_EQ(title->text(), title->fullText());
            // geometry() is given in the parent's coordinates, so title and arrow are compared
            // with the parent's own rect.
            const QRect cell = title->parentWidget()->rect();
            EXPECT_TRUE(cell.contains(title->geometry())) << title->fullText().toStdString();
            auto* arrow = title->parentWidget()->findChild<QWidget*>(QStringLiteral("windows_table_sort_icon"));
            ASSERT_NE(arrow, nullptr);
            EXPECT_TRUE(cell.contains(arrow->geometry())) << title->fullText().toStdString();
            // Beside the title, or on its second line.
            EXPECT_TRUE(arrow->geometry().left() >= title->geometry().right() ||
                        arrow->geometry().top() >= title->geometry().top() + title->fontMetrics().lineSpacing() / 2)
                << title->fullText().toStdString();
        }
        const bool narrow = size.width() == 1280;
        // The ten are the twelve without the two parts of the split sum, which the next two checks
        // name.
        EXPECT_EQ(headings.size(), narrow ? 10 : 12);
        EXPECT_EQ(headings.contains(QStringLiteral("Услуги сумма")), !narrow);
        EXPECT_EQ(headings.contains(QStringLiteral("Запчасти сумма")), !narrow);
        const DataListRow* row = table->listModel()->rowAt(0);
        ASSERT_NE(row, nullptr);
        const QRect rect = table->visualRect(table->listModel()->index(0));
        for (const DataListCutWord& cut : dataListCutWords(*row, rect, table->font(), table))
            ADD_FAILURE() << "cell " << cut.cell << " needs " << cut.needed << ", has " << cut.room << " \""
                          << cut.word.toStdString() << "\"";
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(dark ? "dark" : "light");
            setAppDarkMode(dark);
            for (int turn = 0; turn < 3; ++turn) spinPending();
            // Painted afresh after the theme has changed, so that the picture shows the mode it is
            // checked and saved under.
            host->repaint();
            const QImage image = host->grab().toImage();
            for (const LegibilityFinding& finding : legibilityFindings(*host, image)) {
                // Only these two kinds fail the test; a finding of another kind is passed over.
                if (finding.kind == QLatin1String("misaligned") || finding.kind == QLatin1String("cut"))
                    ADD_FAILURE() << finding;
            }
            // The name carries size and mode, as in repairs_list_1280_dark, so the four pictures
            // do not overwrite one another.
            EXPECT_TRUE(saveScreenshot(*host, QStringLiteral("repairs_list_%1_%2")
                                                  .arg(size.width())
                                                  .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
        }
        // The mode belongs to the whole application, so it is put back before the next size and
        // the next test.
        setAppDarkMode(false);
    }
    spinPending();
}

TEST_F(RepairsListRegisterWindowTest, WithoutThePointsRegisterTheMenuOffersNoRegisterEntry) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    // Before the register connections are loaded the point counts as
    // having its register: the menu offers the register entries.
    AppShellState* shell = &view->state();
    // No catalogue is a third state, apart from one that has the point's register and one that
    // lacks it.
    shell->applyChange([shell] { shell->workspace.registerCatalog.reset(); });
    ASSERT_NO_FATAL_FAILURE(openRepairs());
    QMenu* menu = openRowMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(entry(menu, "kassa_receipt"), nullptr);
    menu->close();

    loadRegisterCatalog(false);
    ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
    menu = openRowMenu();
    ASSERT_NE(menu, nullptr);
    // An entry unrelated to the register shows that the menu was really built, so the two nulls
    // below do not come from an empty menu.
    EXPECT_NE(entry(menu, "cancel_repair"), nullptr);
    EXPECT_EQ(entry(menu, "kassa_refund"), nullptr);
    EXPECT_EQ(entry(menu, "kassa_receipt"), nullptr);
    menu->close();

    // The point's register appears in the loaded bindings: both entries.
    loadRegisterCatalog(true);
    ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
    // The section was not opened again: the new bindings show in the next menu of the same list.
    menu = openRowMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(entry(menu, "kassa_refund"), nullptr);
    EXPECT_NE(entry(menu, "kassa_receipt"), nullptr);
    menu->close();
    // Three menus were opened without one request to the register, so what is offered rests on the
    // loaded bindings alone.
    EXPECT_EQ(kassaRequests(), 0u);
}

}  // namespace
}  // namespace nurv::testing
