// The diagnostics section in the real shell against the fake server: an
// administrator opens «Диагностика», refreshes after three changes were
// queued, reads the notice and the details, and sends them with
// «Полная синхронизация»; a busy shell offers none of the three buttons.

#include "support/screens/diagnostics_screen.h"
#include "support/screens/diagnostics_section.h"

#include "ui/kit/inline_notice.h"
#include "ui/kit/metric_tile_group.h"
#include "ui/toolbar/toolbar_action_item.h"

#include <QPlainTextEdit>
#include <QToolButton>

#include "new_rental_window_fixture.h"

namespace nurv::testing {
namespace {

class DiagnosticsWindowTest : public NewRentalWindowTest {
protected:
    void SetUp() override {
        NewRentalWindowTest::SetUp();
        view.reset();
        host.reset();
        AppShellViewInputs in;
        in.initialSection = AppSection::rental;
        in.runtime.services = inputs();
        in.runtime.services.runServices = nullptr;
        in.runtime.services.actorUserId = nullptr;
        in.clock = &clock;
        // The greeting card of the guided tours stays away from the screenshots.
        tours.setGreeted(true);
        in.tours = &tours;
        registerRentalSectionScreens(in.sectionScreens, {});
        registerDiagnosticsSectionScreens(in.sectionScreens);
        view = std::make_unique<AppShell>(std::move(in));
        host.reset(wrapApplicationContent(view.get()));
        attachSession();
        SessionUser admin;
        admin.id = "21";
        admin.login = "olga";
        admin.role = "admin";
        admin.fullName = "Ольга Смирнова";
        admin.employeeText = kWindowEmployee;
        admin.employeeNumber = employeeNumberOfText(kWindowEmployee);
        admin.active = true;
        server.route("GET", "/api/auth/me", FakeResponse::json(200, sessionUserToJson(admin)));
    }

    DiagnosticsScreen* screen() const {
        MainWindowFrame* frame = view->workspaceFrame();
        if (frame == nullptr || !frame->isVisible()) return nullptr;
        auto* found = frame->findChild<DiagnosticsScreen*>(QStringLiteral("diagnostics_screen"));
        return found != nullptr && found->isVisible() ? found : nullptr;
    }
    template <typename T>
    T* part(const char* name) const {
        DiagnosticsScreen* shown = screen();
        return shown == nullptr ? nullptr : shown->findChild<T*>(QString::fromLatin1(name));
    }
    void queueEvents(int n) {
        std::shared_ptr<SqliteDatabase> db = database->open();
        for (int i = 1; i <= n; ++i) {
            const std::string id = "diag-event-" + std::to_string(i);
            db->execute(
                "INSERT INTO next_outbox_events (event_id, entity_type, entity_id, payload_json, "
                "payload_hash, status, created_at, updated_at, local_sequence) VALUES (?, 'clients', ?, "
                "'{}', 'h', 'Pending', '2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.000Z', ?)",
                {id, id, 9000 + i});
        }
    }
    void openDiagnostics() {
        static_cast<void>(openSection(&view->state(), AppSection::diagnostics));
        ASSERT_TRUE(runUntil([this] { return screen() != nullptr && !view->state().busy; }))
            << view->state().statusMessage();
    }
};

TEST_F(DiagnosticsWindowTest, QueuedChangesAreShownAndTheFullSyncSendsThem) {
    signIn();
    openDiagnostics();
    EXPECT_EQ(part<InlineNotice>("diagnostics_queue_notice")->text(),
              QStringLiteral("Локальная очередь пуста. Все изменения переданы."));
    EXPECT_EQ(part<InlineNotice>("diagnostics_queue_notice")->tone(), InlineNoticeTone::positive);
    saveShots(QStringLiteral("diagnostics_section"));

    queueEvents(3);
    QTest::mouseClick(part<ToolbarActionItem>("diagnostics_refresh"), Qt::LeftButton);
    ASSERT_TRUE(runUntil([this] {
        InlineNotice* notice = part<InlineNotice>("diagnostics_queue_notice");
        return notice != nullptr && notice->tone() == InlineNoticeTone::neutral && !view->state().busy;
    })) << view->state().statusMessage();
    EXPECT_EQ(part<InlineNotice>("diagnostics_queue_notice")->text(),
              QStringLiteral("3 операции сохранены локально и ожидают отправки."));
    EXPECT_EQ(view->state().statusMessage(), "Локальные данные обновлены");
    EXPECT_EQ(part<MetricTileGroup>("diagnostics_metrics")->valueText(0), QStringLiteral("3"));

    auto* toggle = part<QToolButton>("diagnostics_details_toggle");
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(part<QPlainTextEdit>("diagnostics_details_text")->isVisible());
    QTest::mouseClick(toggle, Qt::LeftButton);
    auto* details = part<QPlainTextEdit>("diagnostics_details_text");
    ASSERT_TRUE(details->isVisible());
    const QStringList lines = details->toPlainText().split(QLatin1Char('\n'));
    EXPECT_EQ(lines[0], QStringLiteral("Устройство: ") + QString::fromStdString(view->state().legacyDeviceId));
    EXPECT_EQ(lines[1], QStringLiteral("API: ") + QString::fromStdString(server.baseUrl()));
    EXPECT_EQ(lines[2], QStringLiteral("Ожидает синхронизации: 3"));
    EXPECT_TRUE(lines.contains(QStringLiteral("- ожидает: 3"))) << details->toPlainText().toStdString();
    saveShots(QStringLiteral("diagnostics_details_expanded"));

    server.route("POST", "/api/sync/push", [](const RecordedRequest& request) {
        const Json body = request.json();
        Json applied = Json::array();
        for (const Json& event : body["events"]) applied.push_back(event["id"]);
        return FakeResponse::json(200, Json{{"applied", applied}});
    });
    server.route("GET", "/api/sync/pull", FakeResponse::json(200, serving::feedPageAnswer(3, {})));
    server.route("POST", "/api/sync/ack", FakeResponse::json(200, serving::acknowledgementAnswer()));
    server.clearRequests();
    ToolbarActionItem* fullSync = part<ToolbarActionItem>("diagnostics_full_sync");
    ASSERT_TRUE(fullSync->isEnabled());
    QTest::mouseClick(fullSync, Qt::LeftButton);
    // The press itself sends them: the clock stands still meanwhile, so no
    // timed flush can.
    ASSERT_TRUE(spinUntil([this] {
        return server.requestCount("/api/sync/push") >= 1 && !view->state().syncRunning && !view->state().busy;
    })) << server.requestLog();
    std::string pushed;
    for (const RecordedRequest& request : server.requests())
        if (request.path == "/api/sync/push") pushed += request.json().dump();
    for (int i = 1; i <= 3; ++i) EXPECT_NE(pushed.find("diag-event-" + std::to_string(i)), std::string::npos) << pushed;
    EXPECT_EQ(sqlite3Lines(database->expectedFilePath(),
                           "SELECT COUNT(*) FROM next_outbox_events WHERE status = 'Pending' AND event_id LIKE "
                           "'diag-event-%'"),
              std::vector<std::string>{"0"});
}

TEST_F(DiagnosticsWindowTest, ABusyShellOffersNoneOfTheThreeButtons) {
    signIn();
    openDiagnostics();
    view->state().applyChange([this] { view->state().busy = true; });
    ASSERT_TRUE(runUntil([this] {
        ToolbarActionItem* sync = part<ToolbarActionItem>("diagnostics_full_sync");
        return sync != nullptr && !sync->isEnabled();
    }));
    for (const char* name : {"diagnostics_full_sync", "diagnostics_load_base", "diagnostics_refresh"})
        EXPECT_FALSE(part<ToolbarActionItem>(name)->isEnabled()) << name;
    view->state().applyChange([this] { view->state().busy = false; });
    ASSERT_TRUE(runUntil([this] {
        ToolbarActionItem* sync = part<ToolbarActionItem>("diagnostics_full_sync");
        return sync != nullptr && sync->isEnabled();
    }));
}

TEST(DiagnosticsTexts, TheNoticeAndTheDetailsFollowTheCounts) {
    EXPECT_EQ(diagnosticsQueueNoticeText(0), QStringLiteral("Локальная очередь пуста. Все изменения переданы."));
    EXPECT_EQ(diagnosticsQueueNoticeText(3), QStringLiteral("3 операции сохранены локально и ожидают отправки."));
    EXPECT_EQ(diagnosticsQueueNoticeText(21), QStringLiteral("21 операция сохранена локально и ожидает отправки."));
    DiagnosticsReportPanel panel;
    panel.deviceId = "desk-1";
    panel.api = "https://api.example";
    panel.pendingCount = 2;
    panel.recentOperationStatuses = {"Pending", "Applied", "pending"};
    panel.recentPhotoStatuses = {"Pending"};
    panel.points = 1;
    panel.clients = 4;
    panel.parts = 7;
    EXPECT_EQ(buildDiagnosticsDetailsText(panel),
              QStringLiteral("Устройство: desk-1\nAPI: https://api.example\nОжидает синхронизации: 2\n\n"
                             "Локальный кэш:\n- точки: 1\n- пользователи: 0\n- клиенты: 4\n- велосипеды: 0\n"
                             "- прокаты: 0\n- брони: 0\n- ремонты: 0\n- услуги: 0\n- запчасти: 7\n\n"
                             "Очередь операций:\n- всего последних операций: 3\n- ожидает: 1\n\n"
                             "Фото клиентов:\n- всего последних фото: 1\n- ожидает: 1"));
}

}  // namespace
}  // namespace nurv::testing
