// A repair paid and given back through the point's register on the shell
// screen, against the fake server with the scripted register: the card
// issue takes the payment on the terminal before anything is stored and the
// manual sync pushes the issue after it; a refused issue cancels the card
// payment; the cancellation of the card-paid repair, answered in its
// dialog, returns the money to the card under the id derived from the
// payment.

#include "core/crypto/kassa_refund_ids.h"
#include "core/net/app_http_client.h"
#include "fiscal/card/terminal_payment.h"
#include "fiscal/screens/shell_kassa_services.h"
#include "navigation/catalog/catalog_document.h"
#include "repairs/screens/actions/repair_issue_actions.h"
#include "repairs/screens/actions/repair_money_actions.h"
#include "repairs/screens/workspace/shell_repair_editor.h"
#include "session/records/auth_session.h"
#include "session/screens/login_window.h"
#include "session/workspace/sign_in_sequence.h"
#include "shell/screens/operation_error_dialog.h"

#include "app_shell_view_fixture.h"
#include "support/scripted_kassa_register.h"
#include "support/settle_task.h"
#include "support/sqlite3_cli.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include "support/async_test.h"

namespace nurv::testing {
namespace {

constexpr const char* kKassaPoint = "5c1d0000-0000-4000-8000-000000000001";
constexpr const char* kKassaEmployee = "5c1d0000-0000-4000-8000-000000000002";
constexpr const char* kKassaShift = "5c1d0000-0000-4000-8000-000000000003";
constexpr const char* kKassaClient = "5c1d0000-0000-4000-8000-000000000004";
constexpr const char* kKassaService = "5c1d0000-0000-4000-8000-000000000011";
constexpr const char* kKassaRepair = "5c1d0000-0000-4000-8000-000000000021";
constexpr const char* kKassaLine = "5c1d0000-0000-4000-8000-000000000031";
constexpr const char* kKassaDebt = "5c1d0000-0000-4000-8000-000000000041";
constexpr const char* kKassaRegisterKey = "pt_5c1d0000000040008000000000000001";

class RepairKassaSyncSteps final : public SignInSyncSteps {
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

class RepairKassaWindowTest : public AppShellViewTest {
protected:
    void SetUp() override {
        AppShellViewTest::SetUp();
        outsideTerminalKeys().clear();
        kassa = std::make_unique<ScriptedKassaRegister>(server);
        fiscal = installFiscalServices(view->runtime(), view.get());
        view->runtime().session.syncOverride = &sync;
        SessionUser olga;
        olga.id = "41";
        olga.login = "olga";
        olga.role = "admin";
        olga.fullName = "Ольга Смирнова";
        olga.employeeText = kKassaEmployee;
        olga.employeeNumber = employeeNumberOfText(kKassaEmployee);
        olga.permissions = R"({"__complete":true,"rental":{"access":true,"create":true,"edit":true},)"
                           R"("repair":{"access":true,"create":true,"edit":true}})";
        olga.active = true;
        server.route("POST", "/api/auth/login",
                     FakeResponse::json(200, authTokenSetToJson({"access-1", "refresh-1", "bearer"})));
        server.route("GET", "/api/auth/me", FakeResponse::json(200, sessionUserToJson(olga)));
        server.route("POST", "/api/sync/register-device",
                     FakeResponse::json(200, Json{{"device_id", "windows-desk-3"},
                                                  {"api_key", "device-key-3"},
                                                  {"point_id", kKassaPoint},
                                                  {"scope_all", false}}));
        server.route("GET", "/api/cash/expense-categories",
                     FakeResponse::json(200, Json{{"categories", Json::array()}}));
        server.route("POST", "/api/auth/refresh",
                     FakeResponse::json(200, authTokenSetToJson({"access-2", "refresh-2", "bearer"})));
        server.route("POST", "/api/sync/push", [](const RecordedRequest& request) {
            Json applied = Json::array();
            const Json body = request.json();
            for (const Json& event : body["events"]) applied.push_back(event["id"]);
            return FakeResponse::json(200, Json{{"applied", applied}});
        });
    }
    void TearDown() override {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible())
                dialog->done(QDialog::Rejected);
        spinPending();
        road.reset();
        AppShellViewTest::TearDown();
        fiscal.reset();
        kassa.reset();
        outsideTerminalKeys().clear();
    }

    void seed() {
        EntityCacheStore& cache = view->runtime().services.entityCache.get();
        cache.runEntityCacheTransaction([&](SqliteDatabase& db) {
            const auto put = [&](const char* type, const std::string& id, Json payload) {
                payload["id"] = id;
                cache.upsertEntityCacheRow(db, std::nullopt, id, type, payload, 1, "upsert");
            };
            put("rental_points", kKassaPoint, {{"name", "Центр"}});
            put("employees", kKassaEmployee, {{"name", "Смирнова Ольга"}, {"point_id", kKassaPoint}});
            put("users", "41", {{"username", "olga"}, {"employee_id", kKassaEmployee}});
            put("cash_shifts", kKassaShift,
                {{"point_id", kKassaPoint},
                 {"employee_id", kKassaEmployee},
                 {"status", "open"},
                 {"date", "2026-01-01"},
                 {"opened_at", "2025-12-31T21:05:00Z"}});
            put("clients", kKassaClient,
                {{"last_name", "Кузнецов"}, {"first_name", "Алексей"}, {"phone", "+79991234567"}});
            put("services", kKassaService, {{"name", "Настройка переключателей"}, {"price", 1500}});
            put("repairs", kKassaRepair,
                {{"status", "ready"},
                 {"point_id", kKassaPoint},
                 {"client_id", kKassaClient},
                 {"master_id", kKassaEmployee},
                 {"bike_description", "Stels Navigator 500"},
                 {"total_amount", 1500},
                 {"paid_amount", 0},
                 {"payment_status", "unpaid"},
                 {"revision", 1}});
            put("repair_services", kKassaLine,
                {{"repair_id", kKassaRepair}, {"service_id", kKassaService}, {"qty", 1}, {"price", 1500}});
            if (clientDebt > 0) {
                put("client_debts", kKassaDebt,
                    {{"client_id", kKassaClient},
                     {"status", "open"},
                     {"outstanding_amount", clientDebt},
                     {"occurred_at", "2025-12-20T08:00:00Z"},
                     {"revision", 1}});
            }
        });
    }
    void signIn() {
        host->resize(1400, 940);
        showAndStart();
        view->activateWindow();
        ASSERT_TRUE(nurv::testing::waitForWindowActive(view.get()));
        ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
        seed();
        auto* login = view->loginWindow()->findChild<QLineEdit*>(QStringLiteral("login-window-login"));
        auto* password = view->loginWindow()->findChild<QLineEdit*>(QStringLiteral("login-window-password"));
        ASSERT_NE(login, nullptr);
        QTest::keyClicks(login, QStringLiteral("olga"));
        QTest::keyClicks(password, QStringLiteral("secret"));
        QTest::keyClick(password, Qt::Key_Return);
        ASSERT_TRUE(runUntil([this] { return sync.learned && view->workspaceFrame() != nullptr; }))
            << view->state().statusMessage();
        // The background refresh after the sign-in has said its word, so it
        // does not overwrite the notice of the action the test then takes.
        ASSERT_TRUE(runUntil([this] {
            const std::string status = view->state().statusMessage();
            return !view->state().busy &&
                   (status == backgroundRefreshDoneNotice(0) || status == kBackgroundRetryNotice);
        })) << view->state().statusMessage();
        bindRegister();
        road = std::make_unique<ShellRepairEditor>(view->runtime());
        road->setDialogContext(view.get());
    }
    // The point's register in the stored register catalogue.
    void bindRegister() {
        CatalogDocument catalog;
        catalog.kind = "kassa";
        CatalogEntry entry;
        entry.id = kKassaRegisterKey;
        entry.properties = Json{{"device", {{"id", 5}, {"serial", "SN-repair"}}}, {"tax_system", 1}};
        catalog.entries.push_back(entry);
        view->runtime().state.workspace.registerCatalog = catalog;
    }
    std::optional<RepairRecord> loadedRepair() const {
        for (const RepairRecord& repair : view->state().repairs)
            if (repair.local_repair_id == std::optional<std::string>(kKassaRepair)) return repair;
        return std::nullopt;
    }
    template <typename T>
    static T* shown(const QString& name) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible()) continue;
            if (auto* found = qobject_cast<T*>(top); found != nullptr && top->objectName() == name) return found;
            if (auto* found = top->findChild<T*>(name); found != nullptr && found->isVisible()) return found;
        }
        return nullptr;
    }
    static OperationErrorDialog* openOperationErrorDialog() {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<OperationErrorDialog*>(top); found != nullptr && found->isVisible())
                return found;
        }
        return nullptr;
    }
    static QDialog* dialog(const char* key) { return shown<QDialog>(QString::fromUtf8(key)); }
    static void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    }
    void press(const char* dialogKey, const char* button) {
        ASSERT_TRUE(runUntil([&] { return dialog(dialogKey) != nullptr; })) << dialogKey;
        QPushButton* found = dialog(dialogKey)->findChild<QPushButton*>(QString::fromUtf8(button));
        ASSERT_NE(found, nullptr) << button;
        ASSERT_TRUE(runUntil([&] { return found->isEnabled() && found->isVisible(); })) << button;
        click(found);
    }
    std::vector<std::string> rows(const std::string& sql) { return sqlite3Lines(*database->filePath(), sql); }
    // The index of the first recorded request to that path, -1 without one.
    int firstRequest(const std::string& path, const std::string& containing = {}) const {
        const std::vector<RecordedRequest> requests = server.requests();
        for (std::size_t i = 0; i < requests.size(); ++i) {
            if (requests[i].path != path) continue;
            if (!containing.empty() && !requests[i].body.contains(QByteArray::fromStdString(containing))) continue;
            return static_cast<int>(i);
        }
        return -1;
    }

    // Starts a card issue of the repair and confirms the older debt in its
    // dialog.
    StartedTask<void> issueByCardWithTheDebt(const RepairRecord& repair) {
        StartedTask<void> issued(issueRepair(road.get(), repair, std::nullopt, "Карта", std::nullopt));
        EXPECT_TRUE(runUntil([] {
            return shown<QPushButton>(QStringLiteral("repair-debt-at-issue-confirm")) != nullptr;
        })) << view->state().statusMessage();
        click(shown<QPushButton>(QStringLiteral("repair-debt-at-issue-confirm")));
        return issued;
    }
    // The register lists the issue's card payment of `paidKopecks`, all of
    // it refundable, and completes a refund of `refundKopecks` of it; the
    // refund's id.
    std::string listCardPayment(const std::string& paymentId, std::int64_t paidKopecks, std::int64_t refundKopecks) {
        kassa->setPayments(Json{{"payments",
                                 {{{"operation_id", paymentId},
                                   {"purpose", "repair"},
                                   {"method", "card"},
                                   {"state", "done"},
                                   {"amount_kopecks", paidKopecks},
                                   {"refundable_kopecks", paidKopecks}}}}});
        const std::string refundId =
            refundOperationIdFor(kassaRefundIdentityText("repair", kKassaRepair, paymentId, refundKopecks), 0);
        kassa->script(refundId, {KassaScriptStep{"paid", "Completed"}});
        return refundId;
    }
    // The cancel dialog answered: the refund to the card, a reason, confirmed.
    void confirmCancelToCard() {
        ASSERT_TRUE(runUntil([] { return dialog("repair-cancel-dialog") != nullptr; }));
        QDialog* cancel = dialog("repair-cancel-dialog");
        EXPECT_TRUE(cancel->findChild<QPushButton*>(QStringLiteral("repair-cancel-refund-card"))->isChecked());
        cancel->findChild<QPlainTextEdit*>(QStringLiteral("repair-cancel-reason"))
            ->insertPlainText(QStringLiteral("Клиент отказался от работ"));
        press("repair-cancel-dialog", "repair-cancel-confirm");
    }
    // The amounts of the register's card starts, in kopecks.
    std::vector<std::int64_t> cardCharges() const {
        std::vector<std::int64_t> charges;
        for (const KassaCall& call : kassa->calls())
            if (call.kind == "create") charges.push_back(call.body["amount_kopecks"].get<std::int64_t>());
        return charges;
    }
    // The stored cash rows by card, in kopecks.
    std::vector<std::int64_t> cardRows() {
        std::vector<std::int64_t> kopecks;
        for (const std::string& row :
             rows("SELECT CAST(round(json_extract(payload_json,'$.amount') * 100) AS INTEGER) FROM next_entity_cache "
                  "WHERE entity_type='cash_operations' AND json_extract(payload_json,'$.payment_method')='card' "
                  "ORDER BY json_extract(payload_json,'$.amount')")) {
            kopecks.push_back(std::stoll(row));
        }
        return kopecks;
    }
    // Answers the refusal shown under the issue's title.
    void understoodRefusal() {
        ASSERT_TRUE(runUntil([] { return openOperationErrorDialog() != nullptr; })) << view->state().statusMessage();
        EXPECT_EQ(openOperationErrorDialog()->windowTitle(), QStringLiteral("Ремонт не выдан"));
        click(openOperationErrorDialog()->findChild<QPushButton*>(QStringLiteral("operationErrorUnderstood")));
    }

    double clientDebt = 0;
    RepairKassaSyncSteps sync;
    std::unique_ptr<ScriptedKassaRegister> kassa;
    std::shared_ptr<ShellKassaServices> fiscal;
    std::unique_ptr<ShellRepairEditor> road;
};

TEST_F(RepairKassaWindowTest, ACardIssueIsPaidBeforeItIsPushedAndItsCancellationRefundsTheCard) {
    signIn();
    std::optional<RepairRecord> repair = loadedRepair();
    ASSERT_TRUE(repair.has_value()) << view->state().repairs.size();
    kassa->scriptDefault({KassaScriptStep{"awaiting_payment", "Pending"}, KassaScriptStep{"paid", "Completed"}});
    KassaScriptStep printed{"done"};
    printed.fiscalDocument = 12;
    kassa->scriptReceipt({printed});

    StartedTask<void> issued(issueRepair(road.get(), *repair, std::nullopt, "Карта", std::nullopt));
    ASSERT_TRUE(runUntil([this] { return dialog("kassa-card-dialog") != nullptr && kassa->count("create") == 1; }))
        << view->state().statusMessage();
    // The terminal takes the card; nothing is stored yet.
    EXPECT_EQ(rows("SELECT count(*) FROM next_entity_cache WHERE entity_type='business_operations'"),
              std::vector<std::string>{"0"});
    const Json payment = kassa->calls()[0].body;
    EXPECT_EQ(payment["point_id"], kKassaRegisterKey);
    EXPECT_EQ(payment["method"], "card");
    EXPECT_EQ(payment["subject_kind"], "repair");
    EXPECT_EQ(payment["subject_id"], kKassaRepair);
    EXPECT_EQ(payment["amount_kopecks"], 150000);
    ASSERT_TRUE(runUntil([&] { return issued.done(); })) << view->state().statusMessage();
    EXPECT_EQ(view->state().statusMessage(), "Выдача ремонта сохранена и поставлена в очередь");
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.status') FROM next_entity_cache WHERE entity_type='repairs'"),
              std::vector<std::string>{"issued"});
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.payment_method') || ':' || json_extract(payload_json,"
                   "'$.amount') FROM next_entity_cache WHERE entity_type='cash_operations'"),
              std::vector<std::string>{"card:1500.0"});
    const std::vector<std::string> operation = rows(
        "SELECT entity_id FROM next_entity_cache WHERE entity_type='business_operations' AND "
        "json_extract(payload_json,'$.kind')='repair_issue'");
    ASSERT_EQ(operation.size(), 1u);

    // The manual sync pushes the issue after the payment was posted.
    ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
    settleOnClock(clock, view->runtime().triggers.runManualSync());
    const int paymentPosted = firstRequest("/api/v3/kassa/operations");
    const int pushed = firstRequest("/api/sync/push", operation.front());
    ASSERT_GE(paymentPosted, 0);
    ASSERT_GE(pushed, 0) << "the issue was not pushed";
    EXPECT_LT(paymentPosted, pushed);

    // Cancelled in its dialog with the refund to the card: the stored
    // cancellation is followed by the register refund of the card payment.
    ASSERT_TRUE(runUntil([this] { return !view->state().busy && !view->state().syncRunning; }));
    bindRegister();
    repair = loadedRepair();
    ASSERT_TRUE(repair.has_value());
    ASSERT_EQ(repair->status, "issued");
    const std::string paymentId = kassa->calls()[0].operationId;
    const std::string refundId = listCardPayment(paymentId, 150000, 150000);
    StartedTask<bool> cancelled(cancelRepair(road.get(), *repair));
    confirmCancelToCard();
    ASSERT_TRUE(runUntil([] { return dialog("kassa-repair-refund-dialog") != nullptr; }))
        << view->state().statusMessage();
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.status') FROM next_entity_cache WHERE entity_type='repairs'"),
              std::vector<std::string>{"cancelled"});
    EXPECT_EQ(
        dialog("kassa-repair-refund-dialog")
            ->findChild<QLabel*>(QStringLiteral("kassa-repair-refund-dialog-text"))
            ->text()
            .toStdString(),
        "Через кассу за ремонт получено: картой 1\u00a0500\u00a0₽. Картой — "
        "деньги "
        "вернутся "
        "на "
        "карту "
        "через "
        "терминал, клиент прикладывает карту. Наличными — выдайте деньги, касса пробьёт чек возврата.");
    EXPECT_TRUE(
        saveScreenshot(*dialog("kassa-repair-refund-dialog"), QStringLiteral("kassa_repair_refund_window_light")));
    press("kassa-repair-refund-dialog", "kassa-repair-refund-go");
    ASSERT_TRUE(runUntil([this] { return kassa->count("refund") == 1; }));
    const testing::KassaCall* refund = nullptr;
    for (const KassaCall& call : kassa->calls())
        if (call.kind == "refund") refund = &call;
    ASSERT_NE(refund, nullptr);
    EXPECT_EQ(refund->operationId, refundId);
    EXPECT_EQ(refund->body["method"], "card");
    EXPECT_EQ(refund->body["amount_kopecks"], 150000);
    EXPECT_EQ(refund->body["refund_of"], paymentId);
    ASSERT_TRUE(runUntil([&] { return cancelled.done(); })) << view->state().statusMessage();
    EXPECT_TRUE(cancelled.result());
    ASSERT_TRUE(runUntil([this] { return view->state().statusMessage() == "Оплата ремонта возвращена через кассу."; }))
        << view->state().statusMessage();
}

// The issue refused after the card was taken (the repair changed
// meanwhile): the terminal payment is cancelled and nothing is stored.
TEST_F(RepairKassaWindowTest, ARefusedIssueCancelsTheCardPayment) {
    signIn();
    std::optional<RepairRecord> repair = loadedRepair();
    ASSERT_TRUE(repair.has_value());
    repair->revision = repair->revision + 1;
    kassa->scriptDefault({KassaScriptStep{"paid", "Completed"}});
    kassa->scriptCancel({KassaScriptStep{"reversed"}});
    const std::vector<std::string> before = rows(".dump next_entity_cache");
    StartedTask<void> issued(issueRepair(road.get(), *repair, std::nullopt, "Карта", std::nullopt));
    ASSERT_TRUE(runUntil([this] { return kassa->count("cancel") == 1; })) << view->state().statusMessage();
    EXPECT_EQ(kassa->calls()[0].kind, "create");
    const std::string paymentId = kassa->calls()[0].operationId;
    for (const KassaCall& call : kassa->calls()) {
        if (call.kind == "cancel") {
            EXPECT_EQ(call.operationId, paymentId);
        }
    }
    // The refusal is reported in the error dialog under the issue's title.
    ASSERT_TRUE(runUntil([] { return openOperationErrorDialog() != nullptr; }));
    OperationErrorDialog* refusal = openOperationErrorDialog();
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->windowTitle(), QStringLiteral("Ремонт не выдан"));
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
        return line.starts_with("operation:error title=Ремонт не выдан");
    }));
    click(refusal->findChild<QPushButton*>(QStringLiteral("operationErrorUnderstood")));
    ASSERT_TRUE(runUntil([&] { return issued.done(); }));
    EXPECT_EQ(rows(".dump next_entity_cache"), before);
    EXPECT_EQ(rows("SELECT count(*) FROM next_outbox_events"), std::vector<std::string>{"0"});
}

// The client's older debt is confirmed in the debt dialog and paid with the
// issue: one client_debt_payment after the issue it depends on, in the
// issue's payment method, and the debt row settled.
TEST_F(RepairKassaWindowTest, TheClientsOlderDebtIsPaidWithTheIssue) {
    clientDebt = 300;
    signIn();
    std::optional<RepairRecord> repair = loadedRepair();
    ASSERT_TRUE(repair.has_value());
    kassa->scriptDefault({KassaScriptStep{"done"}});
    StartedTask<void> issued(issueRepair(road.get(), *repair, std::nullopt, "Наличные", std::nullopt));
    ASSERT_TRUE(runUntil([] { return shown<QPushButton>(QStringLiteral("repair-debt-at-issue-confirm")) != nullptr; }))
        << view->state().statusMessage();
    click(shown<QPushButton>(QStringLiteral("repair-debt-at-issue-confirm")));
    ASSERT_TRUE(runUntil([&] { return issued.done(); })) << view->state().statusMessage();
    EXPECT_EQ(view->state().statusMessage(), "Выдача ремонта сохранена и поставлена в очередь");
    const std::vector<std::string> issue = rows(
        "SELECT entity_id FROM next_entity_cache WHERE entity_type='business_operations' AND "
        "json_extract(payload_json,'$.kind')='repair_issue'");
    ASSERT_EQ(issue.size(), 1u);
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.depends_on_operation_id') FROM next_entity_cache WHERE "
                   "entity_type='business_operations' AND json_extract(payload_json,'$.kind')='client_debt_payment'"),
              issue);
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.outstanding_amount') FROM next_entity_cache WHERE "
                   "entity_type='client_debts'"),
              std::vector<std::string>{"0.0"});
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.payment_method') || ':' || json_extract(payload_json,"
                   "'$.amount') FROM next_entity_cache WHERE entity_type='cash_operations' ORDER BY "
                   "json_extract(payload_json,'$.amount')"),
              (std::vector<std::string>{"cash:300.0", "cash:1500.0"}));
}

// The older debt settled by card with the issue: the terminal is charged
// once for the repair and the debt together, and the books split that one
// charge into the repair's card row and the debt's card row, to the kopeck.
TEST_F(RepairKassaWindowTest, AnOlderDebtPaidByCardIsInTheOneChargeTheRowsSplit) {
    clientDebt = 400.5;
    signIn();
    std::optional<RepairRecord> repair = loadedRepair();
    ASSERT_TRUE(repair.has_value());
    kassa->scriptDefault({KassaScriptStep{"paid", "Completed"}});
    KassaScriptStep printed{"done"};
    printed.fiscalDocument = 14;
    kassa->scriptReceipt({printed});
    StartedTask<void> issued = issueByCardWithTheDebt(*repair);
    ASSERT_TRUE(runUntil([&] { return issued.done(); })) << view->state().statusMessage();
    EXPECT_EQ(view->state().statusMessage(), "Выдача ремонта сохранена и поставлена в очередь");
    EXPECT_EQ(cardCharges(), std::vector<std::int64_t>{190050});
    EXPECT_EQ(cardRows(), (std::vector<std::int64_t>{40050, 150000}));
    EXPECT_EQ(kassa->count("cancel"), 0u);
    const std::vector<std::string> issue = rows(
        "SELECT entity_id FROM next_entity_cache WHERE entity_type='business_operations' AND "
        "json_extract(payload_json,'$.kind')='repair_issue'");
    ASSERT_EQ(issue.size(), 1u);
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.depends_on_operation_id') FROM next_entity_cache WHERE "
                   "entity_type='business_operations' AND json_extract(payload_json,'$.kind')='client_debt_payment'"),
              issue);
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.outstanding_amount') FROM next_entity_cache WHERE "
                   "entity_type='client_debts'"),
              std::vector<std::string>{"0.0"});
}

// The repair issued with the older debt in one card charge, then
// cancelled with the refund to the card: the register offers back the
// repair's own 1 500 ₽ of the charge, never the settled debt's 400,50.
TEST_F(RepairKassaWindowTest, ACancelledRepairRefundsItsOwnPartOfTheOneChargeAndNotTheSettledDebt) {
    clientDebt = 400.5;
    signIn();
    std::optional<RepairRecord> repair = loadedRepair();
    ASSERT_TRUE(repair.has_value());
    kassa->scriptDefault({KassaScriptStep{"paid", "Completed"}});
    KassaScriptStep printed{"done"};
    printed.fiscalDocument = 15;
    kassa->scriptReceipt({printed});
    StartedTask<void> issued = issueByCardWithTheDebt(*repair);
    ASSERT_TRUE(runUntil([&] { return issued.done(); })) << view->state().statusMessage();
    ASSERT_EQ(cardCharges(), std::vector<std::int64_t>{190050});

    ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
    settleOnClock(clock, view->runtime().triggers.runManualSync());
    ASSERT_TRUE(runUntil([this] { return !view->state().busy && !view->state().syncRunning; }));
    bindRegister();
    repair = loadedRepair();
    ASSERT_TRUE(repair.has_value());
    ASSERT_EQ(repair->status, "issued");
    const std::string paymentId = kassa->calls()[0].operationId;
    const std::string refundId = listCardPayment(paymentId, 190050, 150000);
    StartedTask<bool> cancelled(cancelRepair(road.get(), *repair));
    confirmCancelToCard();
    ASSERT_TRUE(runUntil([] { return dialog("kassa-repair-refund-dialog") != nullptr; }))
        << view->state().statusMessage();
    const std::string question = dialog("kassa-repair-refund-dialog")
                                     ->findChild<QLabel*>(QStringLiteral("kassa-repair-refund-dialog-text"))
                                     ->text()
                                     .toStdString();
    EXPECT_NE(question.find("картой 1\u00a0500\u00a0₽."), std::string::npos) << question;
    press("kassa-repair-refund-dialog", "kassa-repair-refund-go");
    ASSERT_TRUE(runUntil([this] { return kassa->count("refund") == 1; }));
    for (const KassaCall& call : kassa->calls()) {
        if (call.kind != "refund") continue;
        EXPECT_EQ(call.operationId, refundId);
        EXPECT_EQ(call.body["amount_kopecks"], 150000);
        EXPECT_EQ(call.body["refund_of"], paymentId);
    }
    ASSERT_TRUE(runUntil([&] { return cancelled.done(); })) << view->state().statusMessage();
    EXPECT_TRUE(cancelled.result());
    // The older debt stays settled.
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.outstanding_amount') FROM next_entity_cache WHERE "
                   "entity_type='client_debts'"),
              std::vector<std::string>{"0.0"});
}

// A card the terminal declines, a payment that fails on the terminal and a
// register that cannot say how it ended (its time-out): nothing of the
// issue or of the debt is booked.
TEST_F(RepairKassaWindowTest, ADeclinedOrUnansweredChargeBooksNeitherTheRepairNorTheDebt) {
    clientDebt = 400;
    signIn();
    std::optional<RepairRecord> repair = loadedRepair();
    ASSERT_TRUE(repair.has_value());
    const std::vector<std::string> before = rows(".dump next_entity_cache");
    const std::vector<KassaScriptStep> endings = {KassaScriptStep{"payment_failed", "Canceled"},
                                                  KassaScriptStep{"payment_failed"},
                                                  KassaScriptStep{"payment_unknown"}};
    std::size_t started = 0;
    for (const KassaScriptStep& ending : endings) {
        kassa->scriptDefault({ending});
        StartedTask<void> issued = issueByCardWithTheDebt(*repair);
        ASSERT_TRUE(runUntil([&] {
            QPushButton* abandon = shown<QPushButton>(QStringLiteral("kassa-card-abandon"));
            return abandon != nullptr && abandon->isEnabled() && kassa->count("create") > started;
        })) << ending.state;
        click(shown<QPushButton>(QStringLiteral("kassa-card-abandon")));
        understoodRefusal();
        ASSERT_TRUE(runUntil([&] { return issued.done(); })) << ending.state;
        const std::vector<std::int64_t> charges = cardCharges();
        ASSERT_GT(charges.size(), started);
        for (std::size_t i = started; i < charges.size(); ++i) EXPECT_EQ(charges[i], 190000) << ending.state;
        started = charges.size();
        EXPECT_EQ(rows(".dump next_entity_cache"), before) << ending.state;
        EXPECT_EQ(rows("SELECT count(*) FROM next_outbox_events"), std::vector<std::string>{"0"}) << ending.state;
        ASSERT_TRUE(runUntil([] { return AppHttpClient::requestsInFlightInProcess() == 0; }));
    }
}

// The issue refused after the one charge was taken: that charge, repair and
// debt together, is reversed on the terminal and nothing is booked.
TEST_F(RepairKassaWindowTest, ARefusedIssueReversesTheOneChargeOfTheRepairAndTheDebt) {
    clientDebt = 400;
    signIn();
    std::optional<RepairRecord> repair = loadedRepair();
    ASSERT_TRUE(repair.has_value());
    repair->revision = repair->revision + 1;
    kassa->scriptDefault({KassaScriptStep{"paid", "Completed"}});
    kassa->scriptCancel({KassaScriptStep{"reversed"}});
    const std::vector<std::string> before = rows(".dump next_entity_cache");
    StartedTask<void> issued = issueByCardWithTheDebt(*repair);
    ASSERT_TRUE(runUntil([this] { return kassa->count("cancel") == 1; })) << view->state().statusMessage();
    EXPECT_EQ(cardCharges(), std::vector<std::int64_t>{190000});
    for (const KassaCall& call : kassa->calls()) {
        if (call.kind == "cancel") {
            EXPECT_EQ(call.operationId, kassa->calls()[0].operationId);
        }
    }
    understoodRefusal();
    ASSERT_TRUE(runUntil([&] { return issued.done(); }));
    EXPECT_EQ(rows(".dump next_entity_cache"), before);
    EXPECT_EQ(rows("SELECT count(*) FROM next_outbox_events"), std::vector<std::string>{"0"});
}

}  // namespace
}  // namespace nurv::testing
