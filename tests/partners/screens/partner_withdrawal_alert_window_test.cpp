// The payout requests' alert on the shell screen (next backend) with a
// super-administrator signed in by keyboard: the 45 s tick finds two pending
// requests of two active partners (an inactive partner's request is left
// out), "Открыть заявки" shows the first partner's requests, their payout
// goes through the payout dialog with the request's amount read-only, an
// answer lost after the server applied it is resent with the same body and
// its receipt stored in the main database; after a restart over the same
// file neither request is announced again.

#include "partners/client/partner_rentals_api_client.h"
#include "partners/screens/shell_partner_withdrawals.h"
#include "shell/state/shell_partner_route.h"

#include "staff_window_fixture.h"
#include "support/clock_drive.h"
#include "support/partner_routes.h"
#include "support/sqlite3_cli.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <map>

namespace nurv::testing {
namespace {

constexpr const char* kAlertPoint = "7c2e0000-0000-4000-8000-000000000021";
constexpr const char* kAlertBoss = "7c2e0000-0000-4000-8000-000000000023";
constexpr const char* kPartnerA = "0b6f7d1e-3c1a-4c55-9d0e-7a1b2c3d4e51";
constexpr const char* kPartnerB = "0b6f7d1e-3c1a-4c55-9d0e-7a1b2c3d4e52";
constexpr const char* kPartnerOff = "0b6f7d1e-3c1a-4c55-9d0e-7a1b2c3d4e53";

void typeText(QWidget* widget, const QString& text) {
    widget->setFocus();
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

QCoro::Task<Json> shellPartnerRoute(AppShellRuntime* runtime, std::string method, std::string path,
                                    std::optional<Json> body) {
    co_return co_await partnerRouteRequest(runtime, std::move(method), std::move(path), std::move(body));
}

class PartnerWithdrawalAlertWindowTest : public StaffWindowTest {
protected:
    void SetUp() override {
        AppShellViewTest::SetUp();
        requests = std::make_shared<std::map<std::string, std::vector<Json>>>();
        (*requests)[kPartnerA] = {partnerWithdrawalItem("w-1", kPartnerA, "2500.00"),
                                  partnerWithdrawalItem("w-0", kPartnerA, "700.00", "paid")};
        (*requests)[kPartnerB] = {partnerWithdrawalItem("w-2", kPartnerB, "1500.00", "pending", "")};
        (*requests)[kPartnerOff] = {partnerWithdrawalItem("w-9", kPartnerOff, "99.00")};
        openShell();
    }
    // The shell as the application builds it, with the partner client over
    // its partner route and the alert check on its timer.
    void openShell() {
        buildBossShell([](SectionScreenRegistry&) {}, kAlertBoss, kAlertPoint, "7");
        view->state().session.appendDebugLog = [this](const std::string& line) { log.push_back(line); };
        server.route("GET", "/health", FakeResponse::json(200, Json{{"status", "ok"}}));
        routePartnerList(server,
                         {partnerRouteRecord(kPartnerA, "ИП Кузнецов"), partnerRouteRecord(kPartnerB, "ООО Велосклад"),
                          partnerRouteRecord(kPartnerOff, "Закрытый партнёр", false)});
        routePartnerWithdrawals(server, requests);
        routePartnerPayouts(server, kPartnerA, /*lostAnswers=*/1);
        AppShellRuntime* runtime = &view->runtime();
        auto client = std::make_shared<PartnerRentalsApiClient>(
            [runtime](std::string method, std::string path, std::optional<Json> body) {
                return shellPartnerRoute(runtime, std::move(method), std::move(path), std::move(body));
            },
            database.get(), [runtime] { return runtime->state.actorUserId.value_or(std::string()); }, server.baseUrl(),
            [runtime] { return shellPartnerLoginScope(*runtime); });
        alerts = installPartnerWithdrawalAlerts(*view, client);
        signInBoss([this] {
            EntityCacheStore& store = view->runtime().services.entityCache.get();
            store.runEntityCacheTransaction([&](SqliteDatabase& db) {
                store.upsertEntityCacheRow(db, std::nullopt, kAlertPoint, "rental_points",
                                           Json{{"id", kAlertPoint}, {"name", "Набережная"}}, 1, "upsert");
            });
        });
        ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
    }
    std::size_t requestsTo(const std::string& method, const std::string& path) const {
        std::size_t n = 0;
        for (const RecordedRequest& request : server.requests())
            if (request.method == method && request.path == path) ++n;
        return n;
    }
    static void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    }
    template <typename T = QWidget>
    T* waitShown(const QString& name) {
        T* found = nullptr;
        runUntil([&] { return (found = shown<T>(name)) != nullptr && found->isEnabled(); });
        return found;
    }
    std::vector<std::string> rows(const std::string& sql) { return sqlite3Lines(*database->filePath(), sql); }

    std::size_t partnerListings() const { return requestsTo("GET", "/api/partner-rentals/partners"); }
    // Moves the clock by `seconds`, letting the workspace timer tick.
    void advance(int seconds) {
        // Each request is answered before the clock moves on, as a server
        // on the same machine answers long before its deadline.
        passOnClock(clock, std::chrono::seconds(seconds), ClockDrive{.step = std::chrono::seconds(1)});
        spinPending();
    }
    // Waits for the first alert and dismisses it.
    void closeAlert() {
        QDialog* alert = waitShown<QDialog>(QStringLiteral("partner-withdrawal-alert"));
        ASSERT_NE(alert, nullptr);
        alert->reject();
        spinUntil([this] { return !alerts->inFlight; });
        spinPending();
    }

    std::shared_ptr<ShellPartnerWithdrawals> alerts;
    std::shared_ptr<std::map<std::string, std::vector<Json>>> requests;
    std::string payoutPath = std::string("/api/partner-rentals/partners/") + kPartnerA + "/payouts";
};

TEST_F(PartnerWithdrawalAlertWindowTest, TheTickAnnouncesTwoRequestsAndTheFirstIsPaidOnceThroughALostAnswer) {
    QDialog* alert = waitShown<QDialog>(QStringLiteral("partner-withdrawal-alert"));
    ASSERT_NE(alert, nullptr) << view->state().statusMessage();
    EXPECT_EQ(alert->findChild<QLabel*>(QStringLiteral("branded-dialog-title"))->text(),
              QStringLiteral("Новые заявки партнёров на выплату · 2"));
    EXPECT_TRUE(alert->findChild<QLabel*>(QStringLiteral("partner-withdrawal-alert-line-0"))
                    ->text()
                    .startsWith(QStringLiteral("ИП Кузнецов · 2\u00a0500\u00a0₽ · 28.12 ")));
    EXPECT_EQ(alert->findChild<QLabel*>(QStringLiteral("partner-withdrawal-alert-line-1"))->text(),
              QStringLiteral("ООО Велосклад · 1\u00a0500\u00a0₽"));
    EXPECT_EQ(
        rows("select value from app_meta where key = 'partner.withdrawal.announced." + server.baseUrl() + "." + "41'"),
        (std::vector<std::string>{R"(["w-1","w-2"])"}));
    // The quick actions count every pending request of the last check.
    EXPECT_EQ(view->quickActionViews.pendingPartnerWithdrawals(), 2);
    click(alert->findChild<QPushButton*>(QStringLiteral("partner-withdrawal-alert-open")));

    QWidget* pay = waitShown(QStringLiteral("withdrawal-pay-0"));
    ASSERT_NE(pay, nullptr);
    EXPECT_EQ(shown(QStringLiteral("withdrawal-pay-1")), nullptr);
    click(pay);
    auto* amount = waitShown<QLineEdit>(QStringLiteral("payout-amount"));
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(amount->text(), QStringLiteral("2\u00a0500"));
    EXPECT_TRUE(amount->isReadOnly());
    typeText(shown<QPlainTextEdit>(QStringLiteral("payout-comment")), QStringLiteral("Выплата по заявке"));
    auto* confirm = shown<QPushButton>(QStringLiteral("payout-confirm"));
    EXPECT_EQ(confirm->text(), QStringLiteral("Подтвердить фактическую выплату"));
    click(confirm);
    ASSERT_TRUE(runUntil([&] { return confirm->isEnabled() && requestsTo("POST", payoutPath) == 1; }));
    EXPECT_EQ(confirm->text(), QStringLiteral("Проверить и повторить"));
    EXPECT_EQ(rows("select count(*) from next_partner_payout_intents where receipt_json is null"),
              (std::vector<std::string>{"1"}));
    click(confirm);
    ASSERT_TRUE(runUntil([&] { return shown(QStringLiteral("partner-payout-dialog")) == nullptr; }));
    ASSERT_EQ(requestsTo("POST", payoutPath), 2u);
    std::vector<QByteArray> bodies;
    for (const RecordedRequest& request : server.requests())
        if (request.method == "POST" && request.path == payoutPath) bodies.push_back(request.body);
    EXPECT_EQ(bodies[0], bodies[1]);
    const Json sent = Json::parse(bodies[0].toStdString());
    EXPECT_EQ(sent.value("withdrawal_request_id", ""), "w-1");
    EXPECT_EQ(sent.value("point_id", ""), kAlertPoint);
    EXPECT_EQ(rows("select operation_id = json_extract(receipt_json, '$.operation_id'), json_extract(receipt_json, "
                   "'$.cash_operation_id') from next_partner_payout_intents"),
              (std::vector<std::string>{"1|cash-op-1"}));

    // Closing the requests checks again at once, the clock standing (the
    // timer's next check is 120 s away): nothing new to announce. The card
    // reloads its list after the payout first; the check then lists both
    // partners' requests.
    ASSERT_TRUE(turnUntilQuiet());
    const std::size_t listed = requestsTo("GET", "/api/partner-rentals/withdrawal-requests");
    click(shown<QPushButton>(QStringLiteral("withdrawals-close")));
    ASSERT_TRUE(spinUntil([&] { return requestsTo("GET", "/api/partner-rentals/withdrawal-requests") >= listed + 2; }))
        << requestsTo("GET", "/api/partner-rentals/withdrawal-requests") - listed;
    spinPending();
    EXPECT_EQ(shown(QStringLiteral("partner-withdrawal-alert")), nullptr);

    // A restart over the same database announces neither request again,
    // though the checks find them pending.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible())
            dialog->done(QDialog::Rejected);
    // The window's last requests end before it goes, as at the end of a test.
    spinUntil([] { return AppHttpClient::requestsInFlightInProcess() == 0; });
    spinPending();
    openShell();
    if (HasFatalFailure()) return;
    const std::size_t before = requestsTo("GET", "/api/partner-rentals/withdrawal-requests");
    ASSERT_TRUE(runUntil([&] { return requestsTo("GET", "/api/partner-rentals/withdrawal-requests") >= before + 2; }));
    spinPending();
    EXPECT_EQ(shown(QStringLiteral("partner-withdrawal-alert")), nullptr);
    for (const RecordedRequest& request : server.requests())
        EXPECT_EQ(request.target.find(kPartnerOff), std::string::npos) << request.target;
    EXPECT_EQ(rows("select value from app_meta where key like 'partner.withdrawal.announced.%'"),
              (std::vector<std::string>{R"(["w-1","w-2"])"}));
}

// A request paid elsewhere leaves the quick actions' count as soon as a card
// reads it paid, not at the next check up to two minutes later.
TEST_F(PartnerWithdrawalAlertWindowTest, ARequestReadAsPaidLeavesThePendingCountAtOnce) {
    ASSERT_NO_FATAL_FAILURE(closeAlert());
    ASSERT_EQ(view->quickActionViews.pendingPartnerWithdrawals(), 2);
    (*requests)[kPartnerA].front()["state"] = "paid";
    const std::size_t listed = requestsTo("GET", "/api/partner-rentals/withdrawal-requests");
    view->quickActionViews.openFirstWithdrawal();
    QWidget* close = waitShown(QStringLiteral("withdrawals-close"));
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(turnUntilQuiet());
    // Only the card's own list was read (a check reads both partners').
    EXPECT_EQ(requestsTo("GET", "/api/partner-rentals/withdrawal-requests"), listed + 1);
    EXPECT_EQ(shown(QStringLiteral("withdrawal-pay-0")), nullptr);
    EXPECT_EQ(view->quickActionViews.pendingPartnerWithdrawals(), 1);
    click(close);
    ASSERT_TRUE(spinUntil([&] { return shown(QStringLiteral("withdrawals-close")) == nullptr; }));
    spinUntil([this] { return !alerts->inFlight; });
    spinPending();
    EXPECT_EQ(view->quickActionViews.pendingPartnerWithdrawals(), 1);
}

TEST_F(PartnerWithdrawalAlertWindowTest, ChecksRunEvery120SecondsUnlessForcedAndNeverOverADialog) {
    ASSERT_NO_FATAL_FAILURE(closeAlert());
    // After a tick that checks, the ticks 45 and 90 s later do nothing, the
    // one at 135 s checks again.
    const std::size_t first = partnerListings();
    for (int second = 0; second < 300 && partnerListings() == first; ++second) advance(1);
    const std::size_t start = partnerListings();
    ASSERT_EQ(start, first + 1);
    advance(45);
    EXPECT_EQ(partnerListings(), start);
    advance(45);
    EXPECT_EQ(partnerListings(), start);
    advance(45);
    EXPECT_EQ(partnerListings(), start + 1);

    // A forced check runs at once.
    runTask(checkPartnerWithdrawalAlerts(alerts, true));
    EXPECT_EQ(partnerListings(), start + 2);

    // A request that is no longer pending leaves the stored list.
    (*requests)[kPartnerB].front()["state"] = "paid";
    runTask(checkPartnerWithdrawalAlerts(alerts, true));
    EXPECT_EQ(rows("select value from app_meta where key like 'partner.withdrawal.announced.%'"),
              (std::vector<std::string>{R"(["w-1"])"}));
    EXPECT_EQ(view->quickActionViews.pendingPartnerWithdrawals(), 1);

    // While another dialog is open a new request is not announced, nor
    // stored; it comes at a later check.
    (*requests)[kPartnerB].push_back(partnerWithdrawalItem("w-3", kPartnerB, "300.00"));
    QDialog other(view->window());
    other.setObjectName(QStringLiteral("other-dialog"));
    other.open();
    spinPending();
    runTask(checkPartnerWithdrawalAlerts(alerts, true));
    EXPECT_EQ(shown(QStringLiteral("partner-withdrawal-alert")), nullptr);
    EXPECT_EQ(rows("select value from app_meta where key like 'partner.withdrawal.announced.%'"),
              (std::vector<std::string>{R"(["w-1"])"}));
    other.reject();
    spinPending();
    static_cast<void>(checkPartnerWithdrawalAlerts(alerts, true));
    QDialog* alert = waitShown<QDialog>(QStringLiteral("partner-withdrawal-alert"));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->findChild<QLabel*>(QStringLiteral("branded-dialog-title"))->text(),
              QStringLiteral("Новая заявка партнёра на выплату"));
    EXPECT_EQ(rows("select value from app_meta where key like 'partner.withdrawal.announced.%'"),
              (std::vector<std::string>{R"(["w-1","w-3"])"}));
    // "Позже" closes it and brings nothing back.
    click(alert->findChild<QPushButton*>(QStringLiteral("partner-withdrawal-alert-later")));
    spinPending();
    runTask(checkPartnerWithdrawalAlerts(alerts, true));
    EXPECT_EQ(shown(QStringLiteral("partner-withdrawal-alert")), nullptr);

    // Offline, nothing is asked; the check's failures reach the log only.
    const std::size_t before = server.requestCount();
    view->state().apiStatus = ApiConnectionStatus::offline;
    runTask(checkPartnerWithdrawalAlerts(alerts, true));
    EXPECT_EQ(server.requestCount(), before);
    view->state().apiStatus = ApiConnectionStatus::online;
    server.route("GET", "/api/partner-rentals/partners", FakeResponse::json(502, Json::object()));
    runTask(checkPartnerWithdrawalAlerts(alerts, true));
    EXPECT_EQ(view->quickActionViews.pendingPartnerWithdrawals(), 2);
    bool logged = false;
    for (const std::string& line : log)
        logged = logged || line.rfind("partner withdrawal alerts unavailable: ", 0) == 0;
    EXPECT_TRUE(logged);
}

class PartnerWithdrawalAlertAdministratorTest : public PartnerWithdrawalAlertWindowTest {
protected:
    void SetUp() override {
        AppShellViewTest::SetUp();
        requests = std::make_shared<std::map<std::string, std::vector<Json>>>();
        (*requests)[kPartnerA] = {partnerWithdrawalItem("w-1", kPartnerA, "2500.00")};
    }
};

TEST_F(PartnerWithdrawalAlertAdministratorTest, AnAdministratorWhoIsNoSuperAdministratorGetsNoAlerts) {
    buildBossShell([](SectionScreenRegistry&) {}, kAlertBoss, kAlertPoint, "8");
    SessionUser admin;
    admin.id = "42";
    admin.login = "boss";
    admin.role = "admin";
    admin.fullName = "Егоров Павел";
    admin.employeeText = kAlertBoss;
    admin.employeeNumber = employeeNumberOfText(kAlertBoss);
    admin.active = true;
    server.route("GET", "/api/auth/me", FakeResponse::json(200, sessionUserToJson(admin)));
    routePartnerList(server, {partnerRouteRecord(kPartnerA, "ИП Кузнецов")});
    routePartnerWithdrawals(server, requests);
    AppShellRuntime* runtime = &view->runtime();
    auto client = std::make_shared<PartnerRentalsApiClient>(
        [runtime](std::string method, std::string path, std::optional<Json> body) {
            return shellPartnerRoute(runtime, std::move(method), std::move(path), std::move(body));
        },
        database.get(), [runtime] { return runtime->state.actorUserId.value_or(std::string()); }, server.baseUrl(),
        [runtime] { return shellPartnerLoginScope(*runtime); });
    alerts = installPartnerWithdrawalAlerts(*view, client);
    signInBoss([] {});
    ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
    advance(150);
    runTask(checkPartnerWithdrawalAlerts(alerts, true));
    EXPECT_EQ(partnerListings(), 0u);
    EXPECT_EQ(shown(QStringLiteral("partner-withdrawal-alert")), nullptr);
    EXPECT_EQ(view->quickActionViews.pendingPartnerWithdrawals(), 0);
}

}  // namespace
}  // namespace nurv::testing
