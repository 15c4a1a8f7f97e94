// The rentals list's register entries on the shell screen, against the fake
// server with the scripted register: a rental of two bikes at a point with
// its register offers "Пробить чек ещё раз", which lists the rental's
// register payments, asks, and prints the missing receipt again; an annulled
// rental also offers "Вернуть оплату через кассу", which asks and sends the
// cash refund receipt. Neither writes anything to the local database. A
// super-administrator's "Аннулировать прокат" goes through the server's
// preview and execution and then offers the register refund of the cash.

#include "core/crypto/kassa_refund_ids.h"
#include "fiscal/screens/shell_kassa_services.h"
#include "fiscal/screens/shell_rental_register_hooks.h"
#include "navigation/catalog/catalog_document.h"
#include "navigation/frame/section_screen_switch.h"
#include "rentals/screens/workspace/shell_rental_changes.h"
#include "ui/kit/data_list_view.h"
#include "ui/status/floating_snack_bar.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

#include "screens/new_rental_window_fixture.h"
#include "shell/state/workspace_reload.h"
#include "support/async_test.h"
#include "support/scripted_kassa_register.h"
#include "support/settle_task.h"

namespace nurv::testing {
namespace {

constexpr const char* kRegisterRental = "5a1d0000-0000-4000-8000-000000000020";
constexpr const char* kRegisterItems[] = {"5a1d0000-0000-4000-8000-000000000021",
                                          "5a1d0000-0000-4000-8000-000000000022"};
constexpr const char* kRegisterBikes[] = {"5a1d0000-0000-4000-8000-000000000026",
                                          "5a1d0000-0000-4000-8000-000000000027"};
constexpr const char* kRegisterSale = "5a1d0000-0000-4000-8000-000000000030";
constexpr const char* kPointRegisterKey = "pt_5a1d0000000040008000000000000001";

class RentalRegisterWindowTest : public NewRentalWindowTest {
protected:
    void SetUp() override {
        NewRentalWindowTest::SetUp();
        outsideTerminalKeys().clear();
        kassa = std::make_unique<ScriptedKassaRegister>(server);
        fiscal = installFiscalServices(view->runtime(), view.get());
        rentalChangeFlows = shellRentalChangeFlows({}, shellRentalRegisterHooks);
    }
    void TearDown() override {
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QDialog* dialog : top->findChildren<QDialog*>())
                if (dialog->isVisible()) dialog->reject();
        spinPending();
        NewRentalWindowTest::TearDown();
        fiscal.reset();
        kassa.reset();
        outsideTerminalKeys().clear();
    }
    // The stored register catalogue with a register at the point named by
    // the key.
    void bindRegister(const std::string& key) {
        CatalogDocument catalog;
        catalog.kind = "kassa";
        CatalogEntry entry;
        entry.id = key;
        entry.properties = Json{{"device", {{"id", 4}, {"serial", "SN-window"}}}, {"tax_system", 1}};
        catalog.entries.push_back(entry);
        view->runtime().state.workspace.registerCatalog = catalog;
    }
    // A rental of 1200 paid in cash on two bikes of the point, finished;
    // annulled on the server when `annulled`. The workspace reads it.
    void seedPaidRental(bool annulled) {
        EntityCacheStore& cache = view->runtime().services.entityCache.get();
        const std::string start = (clock.now() - std::chrono::hours(2)).toUtc().toIso8601();
        const std::string end = (clock.now() - std::chrono::hours(1)).toUtc().toIso8601();
        cache.runEntityCacheTransaction([&](SqliteDatabase& db) {
            const auto put = [&](const char* type, const std::string& id, Json payload) {
                payload["id"] = id;
                cache.upsertEntityCacheRow(db, std::nullopt, id, type, payload, 1, "upsert");
            };
            Json rental = {{"point_id", kWindowPoint}, {"client_id", kWindowClient}, {"employee_id", kWindowEmployee},
                           {"status", "completed"},    {"start_time", start},        {"actual_end_time", end},
                           {"tariff_type", "hourly"},  {"total_amount", 1200.0},     {"paid_amount", 1200.0},
                           {"payment_method", "cash"}, {"payment_status", "paid"},   {"revision", 3}};
            if (annulled) rental["annulment"] = Json{{"status", "annulled"}, {"reason", "Ошибочная выдача"}};
            put("rentals", kRegisterRental, rental);
            for (int i = 0; i < 2; ++i) {
                put("bikes", kRegisterBikes[i],
                    {{"name", i == 0 ? "Forward Sporting" : "Merida Big Nine"},
                     {"category", bikeCategory},
                     {"status", "Available"},
                     {"point_id", kWindowPoint},
                     {"inventory_number", 30 + i}});
                put("rental_items", kRegisterItems[i],
                    {{"rental_id", kRegisterRental},
                     {"bike_id", kRegisterBikes[i]},
                     {"price", 600.0},
                     {"status", "completed"},
                     {"start_time", start},
                     {"actual_end_time", end}});
            }
        });
        settleOnClock(clock, reloadWorkspaceData(&view->state()));
        // The list shows the rental as seeded, annulment included.
        ASSERT_TRUE(runUntil([this, annulled] {
            RentalsScreen* list = rentalsScreen();
            if (list == nullptr || list->shownGroups().size() != 1) return false;
            const RentalGroup group = list->shownGroups().front();
            return group.records.size() == 2 && group.records.front().annulment.has_value() == annulled;
        })) << view->state().statusMessage();
    }
    // The register lists the rental's cash payment of 1200 in this state.
    void listCashPayment(const char* state, std::int64_t refundable) {
        kassa->setPayments(Json{{"payments",
                                 {{{"operation_id", kRegisterSale},
                                   {"kind", "sale"},
                                   {"purpose", "rental"},
                                   {"method", "cash"},
                                   {"state", state},
                                   {"amount_kopecks", 120000},
                                   {"refundable_kopecks", refundable}}}}});
    }
    // The row menu of the list's first row, opened on the shell's window.
    QMenu* openRowMenu() {
        view->activateWindow();
        if (!nurv::testing::waitForWindowActive(view.get())) return nullptr;
        DataListView* table = rentalsScreen()->list();
        const QPoint row(120, table->visualRect(table->listModel()->index(0)).center().y());
        QTest::mouseClick(table->viewport(), Qt::RightButton, {}, row);
        QMenu* menu = nullptr;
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
    // Which of the two register entries the row menu offers.
    std::string registerEntries() {
        QMenu* menu = openRowMenu();
        if (menu == nullptr) return "<no menu>";
        std::string out;
        for (const char* id : {"kassa_refund", "kassa_receipt"}) {
            if (menu->findChild<QAction*>(QStringLiteral("context-action-") + QString::fromLatin1(id)) != nullptr)
                out += std::string(out.empty() ? "" : " ") + id;
        }
        menu->close();
        spinPending();
        return out;
    }
    void chooseRowAction(const char* id) {
        QMenu* menu = openRowMenu();
        ASSERT_NE(menu, nullptr);
        auto* action = menu->findChild<QAction*>(QStringLiteral("context-action-") + QString::fromLatin1(id));
        ASSERT_NE(action, nullptr) << id;
        ASSERT_TRUE(action->isEnabled()) << id;
        action->trigger();
        menu->close();
    }
    QDialog* question(const char* key) const { return shown<QDialog>(QString::fromLatin1(key)); }
    std::string snackText() const {
        for (FloatingSnackBar* bar : view->findChildren<FloatingSnackBar*>()) {
            if (!bar->isHidden()) return bar->text().toStdString();
        }
        return {};
    }
    // The register calls of the server log, by path and query.
    std::vector<std::string> registerTargets() const {
        std::vector<std::string> out;
        for (const RecordedRequest& request : server.requests())
            if (request.path.rfind("/api/v3/kassa", 0) == 0) out.push_back(request.method + " " + request.target);
        return out;
    }
    // The cached records and both queues as the file holds them (the
    // session rows change with every token refresh and are left out).
    std::vector<std::string> dump() {
        std::vector<std::string> out = rows(
            "SELECT entity_type || '|' || entity_id || '|' || revision || '|' || payload_json FROM next_entity_cache "
            "ORDER BY entity_type, entity_id");
        for (const char* table : {"next_outbox_events", "outbox_operations"}) {
            const std::vector<std::string> count = rows(std::string("SELECT count(*) FROM ") + table);
            out.push_back(table + std::string(": ") + (count.empty() ? "<none>" : count.front()));
        }
        return out;
    }
    // The list takes the changed register catalogue as after a workspace
    // refresh.
    void bindRegisterAndRefresh(const std::string& key) {
        bindRegister(key);
        refreshSectionScreen(rentalsScreen());
        spinPending();
    }

    std::unique_ptr<ScriptedKassaRegister> kassa;
    std::shared_ptr<ShellKassaServices> fiscal;
};

TEST_F(RentalRegisterWindowTest, TheRegisterEntriesFollowThePointsRegisterAndTheAnnulment) {
    signIn();
    ASSERT_NO_FATAL_FAILURE(seedPaidRental(false));
    // Before the register connections are loaded the point counts as having
    // its register; a catalogue without the point's register takes both
    // entries away.
    EXPECT_EQ(registerEntries(), "kassa_receipt");
    bindRegisterAndRefresh(kPointRegisterKey);
    EXPECT_EQ(registerEntries(), "kassa_receipt");
    bindRegisterAndRefresh("pt_5a1d0000000040008000000000000099");
    EXPECT_EQ(registerEntries(), "");
    bindRegisterAndRefresh(kPointRegisterKey);
    ASSERT_NO_FATAL_FAILURE(seedPaidRental(true));
    EXPECT_EQ(registerEntries(), "kassa_refund kassa_receipt");
    // Nothing was asked of the register by the menu itself.
    EXPECT_TRUE(kassa->calls().empty());
}

// A register remembered as taking cards on a terminal outside it is
// forgotten at sign-out: the next login asks the register afresh.
TEST_F(RentalRegisterWindowTest, TheTerminalsRememberedOutsideTheRegisterAreForgottenAtSignOut) {
    signIn();
    outsideTerminalKeys().insert("pt_5a1d0000000040008000000000000001|SN-window");
    settleOnClock(clock, view->runtime().session.signOut());
    EXPECT_TRUE(outsideTerminalKeys().empty());
}

TEST_F(RentalRegisterWindowTest, PrintingAgainListsTheRentalsPaymentsAsksAndPrintsTheMissingReceipt) {
    signIn();
    bindRegister(kPointRegisterKey);
    ASSERT_NO_FATAL_FAILURE(seedPaidRental(false));
    listCashPayment("paid", 120000);
    KassaScriptStep printed{"done"};
    printed.fiscalDocument = 78;
    kassa->scriptReceipt({printed});
    const std::vector<std::string> before = dump();

    ASSERT_NO_FATAL_FAILURE(chooseRowAction("kassa_receipt"));
    ASSERT_TRUE(runUntil([this] { return question("kassa-reprint-dialog") != nullptr; }))
        << view->state().statusMessage();
    QDialog* ask = question("kassa-reprint-dialog");
    EXPECT_EQ(ask->windowTitle(), QStringLiteral("Пробить чек ещё раз"));
    const std::string text = ask->findChild<QLabel*>(QStringLiteral("kassa-reprint-dialog-text"))->text().toStdString();
    EXPECT_NE(text.find("1\u00a0200\u00a0₽"), std::string::npos) << text;
    spinPending();
    EXPECT_TRUE(saveScreenshot(*ask, QStringLiteral("rental_receipt_reprint_dialog_light")));
    // A cashier is not offered to drop the receipt.
    EXPECT_EQ(ask->findChild<QPushButton*>(QStringLiteral("kassa-reprint-dismiss")), nullptr);
    // The two item rows of the menu's group asked for the one rental.
    EXPECT_EQ(registerTargets(), std::vector<std::string>{"GET /api/v3/kassa/payments?subject_kind=rental&subject_id=" +
                                                          std::string(kRegisterRental)});
    click(ask->findChild<QPushButton*>(QStringLiteral("kassa-reprint-print")));

    ASSERT_TRUE(runUntil([this] { return snackText() == "Чек пробит, ФД 78."; })) << snackText();
    ASSERT_EQ(kassa->count("receipt"), 1u);
    for (const KassaCall& call : kassa->calls()) {
        if (call.kind != "receipt") continue;
        EXPECT_EQ(call.operationId, kRegisterSale);
        EXPECT_EQ(call.body, (Json{{"again", true}}));
    }
    EXPECT_EQ(kassa->count("refund"), 0u);
    EXPECT_EQ(dump(), before);
}

TEST_F(RentalRegisterWindowTest, AnAnnulledRentalsCashIsRefundedWithItsReceiptAfterTheQuestion) {
    signIn();
    bindRegister(kPointRegisterKey);
    ASSERT_NO_FATAL_FAILURE(seedPaidRental(true));
    listCashPayment("done", 120000);
    const std::string refundId =
        refundOperationIdFor(kassaRefundIdentityText("rental", kRegisterRental, kRegisterSale, 120000), 0);
    KassaScriptStep refunded{"done"};
    refunded.fiscalDocument = 79;
    kassa->script(refundId, {refunded});
    const std::vector<std::string> before = dump();

    ASSERT_NO_FATAL_FAILURE(chooseRowAction("kassa_refund"));
    ASSERT_TRUE(runUntil([this] { return question("kassa-rental-refund-dialog") != nullptr; }))
        << view->state().statusMessage();
    QDialog* ask = question("kassa-rental-refund-dialog");
    EXPECT_EQ(ask->windowTitle(), QStringLiteral("Вернуть оплату клиенту?"));
    const std::string text =
        ask->findChild<QLabel*>(QStringLiteral("kassa-rental-refund-dialog-text"))->text().toStdString();
    EXPECT_EQ(
        text.rfind("Через кассу за прокат получено: наличными 1\u00a0200\u00a0₽.",
                   0),
        0u)
        << text;
    EXPECT_EQ(kassa->count("refund"), 0u);
    click(ask->findChild<QPushButton*>(QStringLiteral("kassa-rental-refund-go")));

    ASSERT_TRUE(runUntil([this] { return kassa->count("refund") == 1; })) << view->state().statusMessage();
    const KassaCall* sent = nullptr;
    for (const KassaCall& call : kassa->calls())
        if (call.kind == "refund") sent = &call;
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->operationId, refundId);
    EXPECT_EQ(sent->body["method"], "cash");
    EXPECT_EQ(sent->body["amount_kopecks"], 120000);
    EXPECT_EQ(sent->body["point_id"], kPointRegisterKey);
    EXPECT_EQ(sent->body["subject_kind"], "rental");
    EXPECT_EQ(sent->body["subject_id"], kRegisterRental);
    EXPECT_EQ(sent->body["refund_of"], kRegisterSale);
    ASSERT_TRUE(runUntil([this] { return view->state().statusMessage() == "Оплата проката возвращена через кассу."; }))
        << view->state().statusMessage();
    ASSERT_TRUE(runUntil([this] { return snackText().find("79") != std::string::npos; })) << snackText();
    EXPECT_EQ(registerTargets().front(),
              "GET /api/v3/kassa/payments?subject_kind=rental&subject_id=" + std::string(kRegisterRental));
    EXPECT_EQ(dump(), before);
}

TEST_F(RentalRegisterWindowTest, AnAnnulmentThenOffersTheRegisterRefundOfTheCash) {
    SessionUser root;
    root.id = "21";
    root.login = "olga";
    root.role = "super_admin";
    root.fullName = "Ольга Смирнова";
    root.employeeText = kWindowEmployee;
    root.employeeNumber = employeeNumberOfText(kWindowEmployee);
    root.active = true;
    server.route("GET", "/api/auth/me", FakeResponse::json(200, sessionUserToJson(root)));
    const Json preview = {
        {"version", "rental_annulment.v1"}, {"record_id", kRegisterRental},     {"revision", 3},
        {"operation_id", "annul-op-1"},     {"preview_token", "annul-token-1"}, {"total_amount", "1200.00"},
        {"paid_amount", "1200.00"},         {"financial_reversals_count", 1},   {"partner_adjustments", Json::array()},
        {"blockers", Json::array()}};
    // The preview answers while no window is active after the row menu: the
    // dialog still opens over the shell's window.
    server.route("POST", "/api/operational-deletions/rental-annulment/preview", FakeResponse::json(200, preview));
    server.route("POST", "/api/operational-deletions/rental-annulment/execute",
                 FakeResponse::json(
                     200, {{"status", "annulled"}, {"operation_id", "annul-op-1"}, {"record_id", kRegisterRental}}));
    signIn();
    bindRegister(kPointRegisterKey);
    ASSERT_NO_FATAL_FAILURE(seedPaidRental(false));
    listCashPayment("done", 120000);
    const std::string refundId =
        refundOperationIdFor(kassaRefundIdentityText("rental", kRegisterRental, kRegisterSale, 120000), 0);
    KassaScriptStep refunded{"done"};
    refunded.fiscalDocument = 80;
    kassa->script(refundId, {refunded});

    ASSERT_NO_FATAL_FAILURE(chooseRowAction("annul"));
    ASSERT_TRUE(runUntil([this] { return question("rental-annulment-dialog") != nullptr; }))
        << view->state().statusMessage();
    QDialog* annul = question("rental-annulment-dialog");
    annul->findChild<QCheckBox*>(QStringLiteral("rental-annulment-confirmed"))->setChecked(true);
    annul->findChild<QLineEdit*>(QStringLiteral("rental-annulment-word"))->setText(QStringLiteral("АННУЛИРОВАТЬ"));
    // Nothing is asked of the register before the server's receipt.
    EXPECT_TRUE(kassa->calls().empty());
    click(annul->findChild<QPushButton*>(QStringLiteral("rental-annulment-submit")));

    // The register lists the rental's payments and asks before refunding.
    ASSERT_TRUE(runUntil([this] { return question("kassa-rental-refund-dialog") != nullptr; }))
        << view->state().statusMessage();
    // Annulled on the server, whether or not the refresh after it went
    // through.
    const std::string status = view->state().statusMessage();
    EXPECT_TRUE(status == "Прокат аннулирован. Договор и история сохранены." ||
                status == "Аннулирование сохранено на сервере; экран обновится после синхронизации.")
        << status;
    std::vector<Json> executed;
    for (const RecordedRequest& request : server.requests())
        if (request.path == "/api/operational-deletions/rental-annulment/execute") executed.push_back(request.json());
    ASSERT_EQ(executed.size(), 1u);
    EXPECT_EQ(executed[0]["rental_id"], kRegisterRental);
    EXPECT_EQ(executed[0]["operation_id"], "annul-op-1");
    EXPECT_EQ(executed[0]["preview_token"], "annul-token-1");
    EXPECT_EQ(registerTargets().front(),
              "GET /api/v3/kassa/payments?subject_kind=rental&subject_id=" + std::string(kRegisterRental));
    EXPECT_EQ(kassa->count("refund"), 0u);
    click(question("kassa-rental-refund-dialog")->findChild<QPushButton*>(QStringLiteral("kassa-rental-refund-go")));

    ASSERT_TRUE(runUntil([this] { return kassa->count("refund") == 1; })) << view->state().statusMessage();
    for (const KassaCall& call : kassa->calls()) {
        if (call.kind != "refund") continue;
        EXPECT_EQ(call.operationId, refundId);
        EXPECT_EQ(call.body["method"], "cash");
        EXPECT_EQ(call.body["amount_kopecks"], 120000);
        EXPECT_EQ(call.body["point_id"], kPointRegisterKey);
        EXPECT_EQ(call.body["subject_id"], kRegisterRental);
    }
}

}  // namespace
}  // namespace nurv::testing
