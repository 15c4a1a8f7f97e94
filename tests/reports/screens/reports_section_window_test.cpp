// The reports and export sections on the shell screen against the fake
// server. A cashier presses «Вечерний отчёт» of the home's quick actions:
// the sync pushes the pending event and pulls the feed, the reports section
// shows the day's report and the clipboard holds its text; with the pull
// held 10 s the report comes after 3 s and the background-update line
// later. "Неделя" and "Сформировать и скопировать" end the copy with the
// partner block, and the week is back after signing out and in. An
// administrator saves the clients' CSV from «Экспорт»: a spreadsheet reads
// it back with the ";" and the guarded formula as text.

#include "analytics/screens/report_snapshot_wiring.h"
#include "analytics/tasks/worker_tasks.h"
#include "analytics/workers/persistent_worker_client.h"
#include "cash/shifts/screens/cash_shift_wiring.h"
#include "core/database/ui_preference_store.h"
#include "core/platform/save_file_dialog.h"
#include "reports/evening/evening_report_text.h"
#include "reports/screens/reports_screen.h"
#include "reports/screens/reports_section_screens.h"
#include "session/records/auth_session.h"
#include "session/screens/login_window.h"
#include "session/workspace/sign_in_sequence.h"
#include "shell/screens/quick_actions_button.h"
#include "shell/state/partner_point_summary.h"
#include "shell/state/section_opening.h"
#include "sync/outbox/outbox_repository.h"
#include "ui/controls/segmented_choice.h"

#include "app_shell_view_fixture.h"
#include "recording_report_clipboard.h"
#include "support/child_process.h"
#include "support/settle_task.h"
#include "support/sqlite3_cli.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>
#include "support/async_test.h"

namespace nurv::testing {
namespace reports_section_window_test {

constexpr const char* kReportsPoint = "5f5f0000-0000-4000-8000-000000000001";
constexpr const char* kReportsEmployee = "5f5f0000-0000-4000-8000-000000000002";

class ReportsWindowSyncSteps final : public SignInSyncSteps {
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

class ChosenPathDialog final : public SaveFileDialog {
public:
    std::optional<std::string> askSavePath(const std::string& title, const std::string& proposedName,
                                           const std::string& extension) override {
        asked.push_back(title + "|" + proposedName + "|" + extension);
        return path;
    }
    std::optional<std::string> path;
    std::vector<std::string> asked;
};

class ReportsSectionWindowTest : public AppShellViewTest {
protected:
    void SetUp() override {
        AppShellViewTest::SetUp();
        view.reset();
        host.reset();
        // Monday 2 June 2025, 19:00 in Moscow.
        clock.setNow(*Instant::parseIso8601("2025-06-02T16:00:00Z"));
    }
    void build(const std::string& role) {
        AppShellViewInputs in;
        in.initialSection = AppSection::home;
        in.runtime.services = inputs();
        in.runtime.services.runServices = nullptr;
        in.runtime.services.actorUserId = nullptr;
        in.clock = &clock;
        in.tours = &tours;
        ReportsSectionOptions options;
        options.clipboard = &clipboard;
        options.saveDialog = &saveDialog;
        registerReportsSectionScreens(in.sectionScreens, options);
        view = std::make_unique<AppShell>(std::move(in));
        view->state().session.appendDebugLog = [this](const std::string& line) { log.push_back(line); };
        host.reset(wrapApplicationContent(view.get()));
        host->resize(1400, 940);
        cash = installCashShiftServices(view->runtime(), view.get());
        installReportSnapshots(
            view->runtime(), [cash = cash] { return cash->sources(); }, &worker);
        preferences = std::make_unique<UiPreferenceStore>(*database);
        view->runtime().session.syncOverride = &sync;
        view->runtime().session.preferences = preferences.get();
        view->runtime().session.themeChoice = &themeChoice;
        SessionUser user;
        user.id = "51";
        user.login = "vera";
        user.role = role;
        user.fullName = "Вера Соколова";
        user.active = true;
        user.employeeText = kReportsEmployee;
        user.employeeNumber = employeeNumberOfText(kReportsEmployee);
        server.route("POST", "/api/auth/login",
                     FakeResponse::json(200, authTokenSetToJson({"access-1", "refresh-1", "bearer"})));
        server.route("GET", "/api/auth/me", FakeResponse::json(200, sessionUserToJson(user)));
        server.route("POST", "/api/sync/register-device",
                     FakeResponse::json(200, Json{{"device_id", "windows-desk-9"},
                                                  {"api_key", "device-key-9"},
                                                  {"point_id", kReportsPoint},
                                                  {"scope_all", false}}));
        server.route("GET", "/api/cash/expense-categories",
                     FakeResponse::json(200, Json{{"categories", Json::array()}}));
        server.route("POST", "/api/auth/refresh",
                     FakeResponse::json(200, authTokenSetToJson({"access-2", "refresh-2", "bearer"})));
        server.route("GET", "/health", FakeResponse::json(200, Json{{"status", "ok"}}));
        server.route("POST", "/api/sync/push", [](const RecordedRequest& request) {
            serving::PushOutcome outcome;
            const Json body = request.json();
            for (const Json& event : body.value("events", Json::array()))
                outcome.applied.push_back(event.value("id", std::string()));
            return FakeResponse::json(200, serving::pushAnswer(outcome));
        });
        server.route("POST", "/api/sync/ack", FakeResponse::json(200, serving::acknowledgementAnswer()));
        server.route("GET", std::string("/api/cash/drawer/") + kReportsPoint,
                     FakeResponse::json(200, Json{{"state",
                                                   {{"point_id", kReportsPoint},
                                                    {"initialized", true},
                                                    {"opening_amount", 3000},
                                                    {"reset_at", nullptr},
                                                    {"initialized_at", "2025-06-01T05:00:00.000Z"}}},
                                                  {"current_amount", 3000},
                                                  {"drawer_version", 3},
                                                  {"drawer_hash", std::string(64, 'e')},
                                                  {"observed_at", "2025-06-02T15:00:00.000Z"},
                                                  {"open_shift_id", nullptr},
                                                  {"open_shift_revision", nullptr},
                                                  {"optimistic_operation_id", nullptr}}));
        server.route("GET", "/api/sync/snapshot", FakeResponse::json(200, serving::snapshotAnswer(39, Json::object())));
        server.route("GET", "/api/sync/pull", FakeResponse::json(200, serving::feedPageAnswer(40, {})));
    }
    void TearDown() override {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible())
                dialog->done(QDialog::Rejected);
        spinPending();
        if (view) {
            view->runtime().session.preferences = nullptr;
            view->runtime().session.themeChoice = nullptr;
        }
        AppShellViewTest::TearDown();
        cash.reset();
    }
    void seed() {
        EntityCacheStore& store = view->runtime().services.entityCache.get();
        store.runEntityCacheTransaction([&](SqliteDatabase& db) {
            const auto put = [&](const char* type, const std::string& id, Json payload) {
                payload["id"] = id;
                store.upsertEntityCacheRow(db, std::nullopt, id, type, payload, 1, "upsert");
            };
            put("rental_points", kReportsPoint, {{"name", "Набережная"}});
            put("employees", kReportsEmployee, {{"name", "Соколова Вера"}, {"point_id", kReportsPoint}});
            put("users", "51", {{"username", "vera"}, {"employee_id", kReportsEmployee}});
            put("clients", "5f5f0000-0000-4000-8000-0000000000c1",
                {{"first_name", "=1+1"}, {"phone", "+79990001122"}, {"address", "ул. Ленина; 5"}});
        });
    }
    void seedPendingEvent(const std::string& id) {
        MainDatabase& main = view->runtime().services.syncTransport.get().database();
        const std::shared_ptr<SqliteDatabase> db = main.open();
        OutboxRepository& outbox = view->runtime().services.outbox.get();
        db->transaction([&] {
            outbox.enqueueOutboxEvent(*db, "client-" + id, "clients", "ev-reports-" + id,
                                      Json{{"id", "client-" + id}, {"full_name", "Пётр Иванов"}}, 1);
        });
    }
    void signIn() {
        showAndStart();
        view->activateWindow();
        ASSERT_TRUE(nurv::testing::waitForWindowActive(view.get()));
        ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
        seed();
        typeCredentials();
    }
    void typeCredentials() {
        auto* login = view->loginWindow()->findChild<QLineEdit*>(QStringLiteral("login-window-login"));
        auto* password = view->loginWindow()->findChild<QLineEdit*>(QStringLiteral("login-window-password"));
        ASSERT_NE(login, nullptr);
        login->clear();
        password->clear();
        QTest::keyClicks(login, QStringLiteral("vera"));
        QTest::keyClicks(password, QStringLiteral("secret"));
        sync.learned = false;
        QTest::keyClick(password, Qt::Key_Return);
        ASSERT_TRUE(runUntil([this] { return sync.learned && view->workspaceFrame() != nullptr; }))
            << view->state().statusMessage();
        ASSERT_TRUE(runUntil([this] {
            const std::string status = view->state().statusMessage();
            return status == backgroundRefreshDoneNotice(0) || status == kBackgroundRetryNotice;
        })) << view->state().statusMessage();
    }
    template <typename T = QWidget>
    static T* shown(const QString& name) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible()) continue;
            if (auto* found = qobject_cast<T*>(top); found != nullptr && top->objectName() == name) return found;
            for (T* found : top->findChildren<T*>(name))
                if (found->isVisible()) return found;
        }
        return nullptr;
    }
    void clickShown(const QString& name) {
        QAbstractButton* button = nullptr;
        ASSERT_TRUE(runUntil([&] { return (button = shown<QAbstractButton>(name)) != nullptr && button->isEnabled(); }))
            << name.toStdString() << " | " << view->state().statusMessage();
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        spinPending();
    }
    // The entry of the home's quick actions menu. (The run rebuilds the top
    // bar at once, so the button a mouse click would still hold is gone.)
    void chooseQuickAction(const QString& label) {
        QuickActionsButton* quick = nullptr;
        ASSERT_TRUE(
            runUntil([&] { return (quick = shown<QuickActionsButton>(QStringLiteral("nurv3-quick-actions"))); }));
        QAction* entry = nullptr;
        for (QAction* action : quick->menu()->actions())
            if (action->text() == label) entry = action;
        ASSERT_NE(entry, nullptr) << label.toStdString();
        entry->trigger();
        spinPending();
    }
    std::size_t requestsTo(const std::string& method, const std::string& path) const {
        std::size_t count = 0;
        for (const RecordedRequest& request : server.requests())
            if (request.method == method && request.path.rfind(path, 0) == 0) ++count;
        return count;
    }
    const ReportSnapshot& shownReport() { return *view->runtime().lists.reportCache().periodReport; }

    ReportsWindowSyncSteps sync;
    RecordingReportClipboard clipboard;
    ChosenPathDialog saveDialog;
    PersistentWorkerClient worker{"test-reports-window", dispatchWorkerTask};
    std::shared_ptr<CashShiftShellServices> cash;
    std::unique_ptr<UiPreferenceStore> preferences;
    ValueNotifier<AppThemeChoice> themeChoice{AppThemeChoice::light};
};

TEST_F(ReportsSectionWindowTest, TheCashiersEveningReportFromHome) {
    build("employee");
    ASSERT_NO_FATAL_FAILURE(signIn());
    seedPendingEvent("1");
    server.clearRequests();

    ASSERT_NO_FATAL_FAILURE(chooseQuickAction(QStringLiteral("Вечерний отчёт")));
    ASSERT_TRUE(runUntil([&] { return view->state().statusMessage().ends_with(" сформирован и скопирован"); }))
        << view->state().statusMessage();
    EXPECT_EQ(view->state().selectedSection, AppSection::reports);
    EXPECT_GE(requestsTo("POST", "/api/sync/push"), 1u);
    EXPECT_GE(requestsTo("GET", "/api/sync/pull"), 1u) << [&] {
        std::string all;
        for (const RecordedRequest& request : server.requests()) all += request.method + " " + request.path + "\n";
        for (const std::string& line : log) all += line + "\n";
        return all;
    }();
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("reports-screen")) != nullptr; }));
    ASSERT_EQ(clipboard.texts.size(), 1u);
    const std::string& text = clipboard.texts[0];
    EXPECT_EQ(text, buildEveningReportText(shownReport(), clock));
    EXPECT_TRUE(
        text.starts_with("КАРИСТ - ВЕЧЕРНИЙ ОТЧЁТ\nПериод: 02.06.2025\nПункт: Набережная\nСотрудник: Соколова Вера\n"))
        << text;
    EXPECT_TRUE(text.ends_with("\n\n02.06.2025, 19:00")) << text;
    EXPECT_EQ(view->state().statusMessage(),
              "Вечерний отчёт за " + shownReport().period_title + " сформирован и скопирован");
    saveShots(QStringLiteral("reports_evening_report"));

    // A sync of 10 s (the push and the pull 5 s each, each within its
    // request's limit): the report after 3 s, the background line later.
    std::string requestLog;
    for (const RecordedRequest& request : server.requests()) requestLog += request.method + " " + request.path + "\n";
    EXPECT_EQ(std::count(log.begin(), log.end(), std::string("evening_report sync skipped: API 404: {}")), 0)
        << requestLog;
    seedPendingEvent("2");
    server.route("POST", "/api/sync/push", [](const RecordedRequest& request) {
        serving::PushOutcome outcome;
        const Json body = request.json();
        for (const Json& event : body.value("events", Json::array()))
            outcome.applied.push_back(event.value("id", std::string()));
        return FakeResponse::json(200, serving::pushAnswer(outcome)).withDelay(std::chrono::seconds(5));
    });
    server.route("GET", "/api/sync/pull",
                 FakeResponse::json(200, serving::feedPageAnswer(41, {})).withDelay(std::chrono::seconds(5)));
    clipboard.texts.clear();
    view->state().applyChange([&] { view->state().selectedSection = AppSection::home; });
    spinPending();
    const Instant pressed = clock.now();
    ASSERT_NO_FATAL_FAILURE(chooseQuickAction(QStringLiteral("Вечерний отчёт")));
    ASSERT_TRUE(runUntil([&] { return clipboard.texts.size() == 1; })) << view->state().statusMessage();
    EXPECT_TRUE(view->state().statusMessage().ends_with(" сформирован и скопирован"));
    EXPECT_GE(clock.now() - pressed, std::chrono::seconds(3));
    EXPECT_LT(clock.now() - pressed, std::chrono::seconds(10));
    ASSERT_TRUE(runUntil([&] { return view->state().statusMessage() == kEveningReportBackgroundText; }))
        << view->state().statusMessage() << [&] {
               std::string all;
               for (const std::string& line : log) all += line + "\n";
               return all;
           }();
    EXPECT_GE(clock.now() - pressed, std::chrono::seconds(10));
    EXPECT_EQ(clipboard.texts.size(), 1u);
    server.route("GET", "/api/sync/pull", FakeResponse::json(200, serving::feedPageAnswer(41, {})));
    server.route("POST", "/api/sync/push", FakeResponse::json(200, serving::pushAnswer({})));

    // "Неделя", then "Сформировать и скопировать": the partner block ends it.
    // (The section's controls are shown once its screen is built again.)
    SegmentedChoice* presets = nullptr;
    ASSERT_TRUE(runUntil(
        [&] { return (presets = shown<SegmentedChoice>(QStringLiteral("reports-period-presets"))) != nullptr; }));
    QTest::mouseClick(presets->segments().at(1), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return view->state().statusMessage() == "Отчёты пересчитаны за выбранный период"; }))
        << view->state().statusMessage();
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("reports-form-and-copy")));
    ASSERT_TRUE(runUntil([&] { return clipboard.texts.size() == 2; })) << view->state().statusMessage();
    const std::string partner = loadPartnerPointSummary(view->runtime());
    EXPECT_TRUE(clipboard.texts[1].ends_with("\n\n" + partner)) << clipboard.texts[1];
    EXPECT_TRUE(clipboard.texts[1].starts_with(buildEveningReportText(shownReport(), clock)));
    EXPECT_EQ(preferences->readListFilterValue("reports.date.from"), std::optional<std::string>("2025-05-27"));
    saveShots(QStringLiteral("reports_week"));

    // «Проблемы» leaves the control list and the card.
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("reports-issues")));
    EXPECT_EQ(shown(QStringLiteral("report-section-cash")), nullptr);
    EXPECT_NE(shown(QStringLiteral("report-control-list")), nullptr);
    EXPECT_NE(shown(QStringLiteral("evening-report-card")), nullptr);
    saveShots(QStringLiteral("reports_issues"));

    // Signed out and in: the week is back.
    settleOnClock(clock, view->runtime().session.signOut());
    ASSERT_TRUE(runUntil([&] { return view->loginWindow() != nullptr && view->loginWindow()->isVisible(); }));
    ASSERT_NO_FATAL_FAILURE(typeCredentials());
    EXPECT_EQ(preferences->readListFilterValue("reports.date.from"), std::optional<std::string>("2025-05-27"));
    EXPECT_EQ(view->state().workspace.reportsDateFrom, QDate(2025, 5, 27));
    static_cast<void>(openSection(&view->state(), AppSection::reports));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("period-from")) != nullptr; }));
    EXPECT_EQ(shown<QPushButton>(QStringLiteral("period-from"))->text(), QStringLiteral("27.05.2025"));
    EXPECT_EQ(shown<QPushButton>(QStringLiteral("period-to"))->text(), QStringLiteral("02.06.2025"));
    ASSERT_TRUE(runUntil([&] { return view->runtime().lists.reportCache().periodReport.has_value(); }));
}

TEST_F(ReportsSectionWindowTest, TheAdministratorSavesTheClientsCsv) {
    build("admin");
    ASSERT_NO_FATAL_FAILURE(signIn());
    static_cast<void>(openSection(&view->state(), AppSection::export_));
    ASSERT_TRUE(runUntil([] { return shown(QStringLiteral("csv-export-panel")) != nullptr; }))
        << view->state().statusMessage();
    // The clients list of the last full refresh.
    ClientRecord client;
    client.id = 1;
    client.first_name = "=1+1";
    client.phone = "+79990001122";
    client.address = "ул. Ленина; 5";
    // Applied as a refresh applies the lists: the shown panel takes them.
    view->state().applyChange([&] {
        view->state().lists.clients = {client};
        ++view->state().workspaceListsGeneration;
    });
    spinPending();
    saveShots(QStringLiteral("export_panel"));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath(QStringLiteral("nurv_clients.csv")).toStdString();
    saveDialog.path = path;
    QWidget* card = shown(QStringLiteral("csv-export-clients"));
    ASSERT_NE(card, nullptr);
    auto* button = card->findChild<QPushButton*>(QStringLiteral("csv-export-card-button"));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return view->state().statusMessage() == "CSV сохранен: " + path; }))
        << view->state().statusMessage();
    EXPECT_EQ(saveDialog.asked, std::vector<std::string>{"Сохранить CSV|nurv_clients.csv|csv"});
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.contains("created_at\r\n1;'=1+1;'+79990001122;no;")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains(";\"ул. Ленина; 5\";")) << bytes.toStdString();

    // A spreadsheet reads the ";" and the guarded formula as text.
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty() || !QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "soffice or python3 is not installed";
    QProcess convert;
    convert.start(soffice, {QStringLiteral("--headless"), QStringLiteral("--infilter=CSV:59,34,76"),
                            QStringLiteral("--convert-to"), QStringLiteral("xlsx"), QStringLiteral("--outdir"),
                            dir.path(), QString::fromStdString(path)});
    ASSERT_TRUE(testing::waitUntilEnded(convert));
    const std::string xlsx = dir.filePath(QStringLiteral("nurv_clients.xlsx")).toStdString();
    ASSERT_TRUE(QFile::exists(QString::fromStdString(xlsx))) << convert.readAllStandardError().toStdString();
    QProcess read;
    read.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"),
                QStringLiteral("import sys\ntry:\n import openpyxl\nexcept ImportError:\n print('SKIP'); sys.exit(0)\n"
                               "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                               "c = ws['B2']; a = ws['F2']\n"
                               "print(repr(c.value), c.data_type, repr(a.value), a.data_type)"),
                QString::fromStdString(xlsx)});
    ASSERT_TRUE(testing::waitUntilEnded(read));
    const std::string out = read.readAllStandardOutput().trimmed().toStdString();
    if (out == "SKIP") GTEST_SKIP() << "python3-openpyxl is not installed";
    // The apostrophe stays in the cell: text, never a formula.
    EXPECT_EQ(out, "\"'=1+1\" s 'ул. Ленина; 5' s");
}

}  // namespace reports_section_window_test
}  // namespace nurv::testing
