// «Зарплата» on the shell screen against the fake server (next backend): the
// section shows the pending card until the month's snapshot arrives, then
// its rows; a penalty posts to the server and loads the month again; the
// payout of the card writes the salary payout and its "Аванс" row into the
// main database.

#include "cash/shifts/screens/cash_shift_wiring.h"
#include "core/database/ui_preference_store.h"
#include "core/text/money.h"
#include "navigation/next_frame/main_window_frame.h"
#include "server_answers/payroll_answers.h"
#include "session/records/auth_session.h"
#include "session/screens/login_window.h"
#include "session/workspace/sign_in_sequence.h"
#include "shell/state/section_opening.h"
#include "staff/screens/payroll/payroll_row_list.h"
#include "staff/screens/payroll/payroll_screen.h"
#include "staff/screens/payroll/payroll_section_screen.h"
#include "staff/screens/payroll/payroll_shell_wiring.h"
#include "ui/status/floating_snack_bar.h"

#include "staff_window_fixture.h"
#include "support/sqlite3_cli.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace nurv::testing {
namespace {

// Drives the payroll section through its widgets while a fake server answers, then checks the
// requests sent and the rows in the SQLite file. SetUp builds the boss's shell, installs the cash
// and payroll services and sets the routes; a test then signs in, which seeds the cache, opens the
// section and waits for its data. The penalty total in the fixture links the two sides: the
// penalties route adds to it and the calculation routes subtract it from the pay. A charged
// penalty therefore reaches the screen through a new request, and the payout is checked against
// the reduced sum.
constexpr const char* kWindowPayrollPoint = "7c2e0000-0000-4000-8000-000000000011";
constexpr const char* kWindowPayrollBoss = "7c2e0000-0000-4000-8000-000000000013";

// The character travels as the event's text under Key_unknown, so Cyrillic letters need no key
// code. QTest::keyClicks goes through Latin-1 and would lose them.
void typeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The units differ: shiftsAmount is given in kopecks, penalties in roubles. Four shifts make
// 600000 kopecks, that is 6000 roubles, and a penalty of 500 leaves 5500 to pay.
Json bossCalculation(const std::string& period, double penalties) {
    serving::PayrollFigures figures;
    figures.employeeId = kWindowPayrollBoss;
    figures.period = period;
    figures.shiftDays = 4;
    figures.shiftsAmount = Money::fromKopecks(600000);
    figures.penalties = Money::fromRoubles(penalties);
    return serving::payrollCalculationAnswer(figures);
}

class PayrollSectionWindowTest : public StaffWindowTest {
protected:
    // The order matters: installCashShiftServices dereferences view, so the shell is built first,
    // and installPayrollServices takes the cash services that call returned.
    void SetUp() override {
        AppShellViewTest::SetUp();
        buildBossShell(registerPayrollSectionScreen, kWindowPayrollBoss, kWindowPayrollPoint, "5");
        cash = installCashShiftServices(view->runtime(), view.get());
        installPayrollServices(cash, view.get());
        server.route("GET", "/api/payroll/operations", FakeResponse::json(200, Json{{"items", Json::array()}}));
        // The month's snapshot comes two seconds after it is asked for; a
        // charged penalty shows in the next one.
        server.route("GET", "/api/payroll/calculations", [this](const RecordedRequest&) {
            // The figures are fixed when the request is handled and the delay holds back just the
            // delivery, so a penalty posted during those two seconds is not in this answer but in
            // the next one. The delay also keeps the pending card up long enough to be seen.
            return FakeResponse::json(200, serving::payrollSnapshotAnswer("2026-01", "all_active_employees",
                                                                          {bossCalculation("2026-01", penalties)}))
                .withDelay(std::chrono::seconds(2));
        });
        server.route("GET", "/api/payroll/calculation", [this](const RecordedRequest&) {
            return FakeResponse::json(200, bossCalculation("2026-01", penalties));
        });
        // Confirms whatever was pushed by echoing the event ids as applied. A body without events
        // gets an empty list.
        server.route("POST", "/api/sync/push", [](const RecordedRequest& request) {
            Json applied = Json::array();
            const Json body = request.json();
            for (const Json& event : body.value("events", Json::array())) applied.push_back(event.value("id", Json()));
            return FakeResponse::json(200, Json{{"applied", applied}});
        });
        // Adds to the total and returns just an id, without new figures, so the section has to ask
        // for the month again to show the penalty. A missing amount adds nothing.
        server.route("POST", "/api/payroll/penalties", [this](const RecordedRequest& request) {
            penalties += request.json().value("amount", 0.0);
            return FakeResponse::json(201, Json{{"id", "penalty-1"}});
        });
    }
    void seed() {
        EntityCacheStore& store = view->runtime().services.entityCache.get();
        store.runEntityCacheTransaction([&](SqliteDatabase& db) {
            const auto put = [&](const char* type, const std::string& id, Json payload) {
                // The id is copied into the payload so that the row's key and the JSON inside it
                // agree; payload is taken by value because it is changed here.
                payload["id"] = id;
                store.upsertEntityCacheRow(db, std::nullopt, id, type, payload, 1, "upsert");
            };
            put("rental_points", kWindowPayrollPoint, {{"name", "Центр"}});
            put("employees", kWindowPayrollBoss,
                {{"name", "Егоров Павел"}, {"point_id", kWindowPayrollPoint}, {"salary_per_shift", 1500}});
        });
    }
    void signIn() {
        signInBoss([this] { seed(); });
        // A fatal assertion leaves just the function it stands in, so a failure inside signInBoss
        // has to be looked for here. Callers wrap signIn in ASSERT_NO_FATAL_FAILURE for the same
        // reason.
        if (::testing::Test::HasFatalFailure()) return;
        ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
    }
    static void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    }
    void pressWhenEnabled(const QString& name) {
        QWidget* button = nullptr;
        ASSERT_TRUE(runUntil([&] {
            // Looked up again on every poll, so a card rebuilt in the meantime is not clicked
            // through an old pointer.
            button = shown(name);
            return button != nullptr && button->isEnabled() && !view->state().busy;
        })) << name.toStdString();
        click(button);
    }
    // The total to pay the shown row of that key shows; empty without it.
    static QString toPayOf(const QString& row) {
        // Row and cell are both tested for null, so the waiting loops may call this while the list
        // is being replaced; they then see an empty text and go on waiting.
        const auto* line = shown<PayrollRowLine>(row);
        const PayrollRowCell* cell = line != nullptr ? line->cell(QStringLiteral("to-pay")) : nullptr;
        return cell != nullptr ? cell->text : QString();
    }
    std::vector<std::string> rows(const std::string& sql) { return sqlite3Lines(*database->filePath(), sql); }

    std::shared_ptr<CashShiftShellServices> cash;
    // In roubles. GoogleTest makes a new fixture for every test, so the sum starts at zero each
    // time.
    double penalties = 0;
};

// The staff refresh's mark reaches the section's own data: the next show
// loads them again, where a show while they hold loads nothing.
TEST_F(PayrollSectionWindowTest, AfterAStaffRefreshTheNextShowLoadsThePayrollDataAgain) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    AppShellState& shell = view->runtime().state;
    static_cast<void>(openSection(&shell, AppSection::payroll));
    const auto state = [&] { return shell.sectionHooks.payrollLoadState(); };
    ASSERT_TRUE(runUntil([&] { return state().fullDataLoaded && !state().loadRunning; }));
    shell.sectionHooks.loadPayrollSectionData();
    // Read straight after the call, before events run again: a load started by this second show
    // would be visible here.
    EXPECT_FALSE(state().loadRunning);

    ASSERT_TRUE(shell.reloadSteps.markPayrollDataStale);
    shell.reloadSteps.markPayrollDataStale();
    shell.sectionHooks.loadPayrollSectionData();
    EXPECT_TRUE(state().loadRunning);
    // Waits for the second load to end, so that the test does not finish with a request still
    // under way.
    ASSERT_TRUE(runUntil([&] { return state().fullDataLoaded && !state().loadRunning; }));
}

TEST_F(PayrollSectionWindowTest, SnapshotRowsPenaltyAndPayoutFromTheWindowToTheDatabase) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    static_cast<void>(openSection(&view->state(), AppSection::payroll));
    // Until the server answers: the pending card, no figures, no placeholder.
    ASSERT_TRUE(spinUntil([] { return shown(QStringLiteral("payroll-server-snapshot-loading")) != nullptr; }));
    EXPECT_EQ(shown(QStringLiteral("section_placeholder_payroll")), nullptr);
    EXPECT_EQ(shown(QStringLiteral("payroll_screen")), nullptr);
    const QString row = QStringLiteral("payroll-row-%1").arg(employeeNumberOfText(kWindowPayrollBoss));
    ASSERT_TRUE(runUntil([&] { return shown(row) != nullptr; }));
    EXPECT_EQ(toPayOf(row), toQString(formatRublesExact(Money::fromKopecks(600000))));

    // «Начислить штраф»: 500 with a reason posts the penalty and asks for the month again.
    const std::size_t asked = server.requestCount("/api/payroll/calculations");
    pressWhenEnabled(QStringLiteral("payroll-card-penalty"));
    QDialog* dialog = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (dialog = shown<QDialog>(QStringLiteral("penalty-dialog"))) != nullptr; }));
    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("penalty-amount")), QStringLiteral("500"));
    typeText(dialog->findChild<QPlainTextEdit*>(QStringLiteral("penalty-reason")),
             QStringLiteral("Опоздание на открытие смены"));
    click(dialog->findChild<QPushButton*>(QStringLiteral("penalty-submit")));
    // Both conditions are needed: the penalty has been counted by the server, and the month has
    // been asked for again since the count was taken.
    ASSERT_TRUE(runUntil([&] { return server.requestCount("/api/payroll/calculations") > asked && penalties > 0; }));
    // 6000 roubles less 500 is 5500, or 550000 kopecks. The wait covers the delayed answer that
    // brings the new figure.
    ASSERT_TRUE(runUntil([&] { return toPayOf(row) == toQString(formatRublesExact(Money::fromKopecks(550000))); }));
    bool posted = false;
    for (const RecordedRequest& request : server.requests())
        if (request.method == "POST" && request.path == "/api/payroll/penalties") {
            // Without this flag the loop would pass when no penalty request was sent at all.
            posted = true;
            EXPECT_EQ(request.json().at("employee_id"), kWindowPayrollBoss);
            EXPECT_EQ(request.json().at("point_id"), kWindowPayrollPoint);
            EXPECT_EQ(request.json().at("reason"), "Опоздание на открытие смены");
        }
    EXPECT_TRUE(posted);
    auto* notice = shown<FloatingSnackBar>(QStringLiteral("payroll-notice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), toQString("Штраф " + formatRublesExact(Money::fromKopecks(50000)) + " начислен."));

    // «Выплатить зарплату (…)», «Всё наличными», «Выплатить».
    pressWhenEnabled(QStringLiteral("payroll-card-pay"));
    QWidget* allCash = nullptr;
    ASSERT_TRUE(runUntil([&] { return (allCash = shown(QStringLiteral("salary-payout-all-cash"))) != nullptr; }))
        << view->state().statusMessage();
    click(allCash);
    click(shown(QStringLiteral("salary-payout-submit")));
    // The payout ends with its status line once the operation is confirmed.
    ASSERT_TRUE(runUntil([this] { return view->state().statusMessage().starts_with("Выплата "); }))
        << view->state().statusMessage();
    ASSERT_TRUE(runUntil([&] {
        return !rows(
                    "SELECT entity_id FROM next_entity_cache WHERE entity_type = 'business_operations' AND "
                    "json_extract(payload_json, '$.payroll_period') = '2026-01'")
                    .empty();
    })) << view->state().statusMessage();
    // Category and amount are joined into one text per row, and the comparison is with a list of
    // exactly one, so a second cash row for the payout would fail too. The amount is the pay after
    // the penalty, not the 6000 earned.
    EXPECT_EQ(rows("SELECT json_extract(payload_json, '$.category') || ' ' || json_extract(payload_json, '$.amount') "
                   "FROM next_entity_cache WHERE entity_type = 'cash_operations' AND "
                   "json_extract(payload_json, '$.entity_type') = 'salary_payout'"),
              (std::vector<std::string>{"Аванс 5500"}));
}

}  // namespace
}  // namespace nurv::testing
