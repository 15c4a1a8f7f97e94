// «Устройства и поддержка» in the control centre of a super-administrator,
// on the shell screen over the fake server: two registrations of one
// computer show once; «Синхронизировать» posts force_sync with its request
// id of the 5-minute period and shows the notice; «Разрешить весь
// компьютер», confirmed, puts whole-desktop access; the 20 s refresh on the
// clock, a failed one keeping the list under its banner; the journal pages
// its audit back with audit_before_id; connecting hands the device to the
// shell's remote screen.

#include "rental_settings_window_fixture.h"
#include "support/legibility_check.h"
#include "support/stepped_animation_driver.h"

#include "support/screens/devices/device_support_screen.h"
#include "support/screens/devices/remote_support_journal_dialog.h"
#include "support/screens/devices/support_devices_page_wiring.h"
#include "ui/status/floating_snack_bar.h"
#include "ui/theme/app_palette.h"
#include "ui/ui_screenshots.h"

#include <QUrlQuery>

namespace nurv::testing {
namespace {

Json registration(const char* id, const char* host, const char* seen) {
    return Json{{"id", id},
                {"hostname", host},
                {"platform", "Windows 11"},
                {"online", true},
                {"app_version", "2.4.0"},
                {"point_name", "Центр"},
                {"current_user_name", "Вера Соколова"},
                {"pending_operations", 2},
                {"last_seen_at", seen},
                {"last_successful_sync_at", "2026-01-01T09:00:00Z"},
                {"diagnostics",
                 {{"remote_support_protocol_version", 1},
                  {"watchdog", {{"state", "healthy"}, {"protected", true}}},
                  {"reported_cash", {{"amount", "1500,00"}}},
                  {"server_cash", {{"amount", "1500.00"}}}}}};
}

Json supportSession(const char* id, const char* created) {
    return Json{
        {"id", id},          {"device_id", "d-new"},  {"controller_user_id", "41"}, {"controller_name", "Нина Орлова"},
        {"status", "ended"}, {"created_at", created}, {"ended_at", created}};
}

Json auditEvent(int id, const char* type, const char* at) {
    return Json{
        {"id", id},           {"target_device_id", "d-new"}, {"actor_type", "controller"}, {"actor_user_id", "41"},
        {"event_type", type}, {"action_type", "pointer"},    {"action_count", 3},          {"occurred_at", at}};
}

class SupportDevicesWindowTest : public RentalSettingsWindowTest {
protected:
    void SetUp() override {
        RentalSettingsWindowTest::SetUp();
        installSupportDevicesPage(*view);
        view->runtime().openRemoteScreen = [this](SupportDevice device) { return recordConnect(this, device); };
        server.route("GET", "/health", FakeResponse::json(200, Json{{"status", "ok"}}));
        server.route("GET", "/api/support/devices", [this](const RecordedRequest&) {
            if (devicesFail) return FakeResponse::json(503, Json{{"detail", "Сервер занят"}});
            return FakeResponse::json(
                200, Json{{"devices", Json::array({registration("d-old", " kassa-1 ", "2026-01-01T09:00:00Z"),
                                                   registration("d-new", "KASSA-1", "2026-01-01T10:00:00Z")})}});
        });
        server.route("POST", "/api/support/devices/d-new/commands",
                     FakeResponse::json(200, Json{{"command", {{"id", 5}, {"command", "force_sync"}}}}));
        server.route("PUT", "/api/support/devices/d-new/remote-access-policy",
                     FakeResponse::json(200, Json{{"device_id", "d-new"}, {"remote_unattended_enabled", true}}));
        server.route("GET", "/api/support/remote-sessions",
                     FakeResponse::json(
                         200, Json{{"sessions", Json::array({supportSession("s-old", "2026-01-01T08:00:00Z"),
                                                             supportSession("s-new", "2026-01-01T09:30:00Z")})}}));
        server.route("GET", "/api/support/remote-sessions/s-new", [](const RecordedRequest& request) {
            const QUrlQuery query(QString::fromStdString(request.target.substr(request.target.find('?') + 1)));
            const bool older = query.hasQueryItem(QStringLiteral("audit_before_id"));
            Json audit = older ? Json::array({auditEvent(3, "accepted", "2026-01-01T09:31:00Z"),
                                              auditEvent(2, "requested", "2026-01-01T09:30:00Z")})
                               : Json::array({auditEvent(9, "ended", "2026-01-01T09:40:00Z"),
                                              auditEvent(8, "control_action", "2026-01-01T09:35:00Z")});
            return FakeResponse::json(200, Json{{"session", supportSession("s-new", "2026-01-01T09:30:00Z")},
                                                {"audit", audit},
                                                {"audit_next_before_id", older ? Json(nullptr) : Json(8)}});
        });
    }
    static QCoro::Task<void> recordConnect(SupportDevicesWindowTest* test, SupportDevice device) {
        test->connected.push_back(device.id);
        co_return;
    }
    std::vector<RecordedRequest> requestsTo(const std::string& method, const std::string& path) const {
        std::vector<RecordedRequest> found;
        for (const RecordedRequest& request : server.requests())
            if (request.method == method && request.path == path) found.push_back(request);
        return found;
    }
    void mouseOn(const QString& name) {
        QAbstractButton* button = nullptr;
        ASSERT_TRUE(runUntil([&] { return (button = shown<QAbstractButton>(name)) != nullptr && button->isEnabled(); }))
            << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        spinPending();
    }
    DeviceSupportScreen* page() { return shown<DeviceSupportScreen>(QStringLiteral("support-devices-page")); }
    QString notice() {
        DeviceSupportScreen* screen = page();
        return screen != nullptr ? screen->noticeText() : QString();
    }
    void shootDialog(const QString& name, const std::function<QDialog*()>& open) {
        for (const bool dark : {false, true}) {
            setAppDarkMode(dark);
            for (int turn = 0; turn < 3; ++turn) spinPending();
            QDialog* dialog = open();
            ASSERT_NE(dialog, nullptr) << name.toStdString();
            for (int turn = 0; turn < 3; ++turn) spinPending();
            dialog->repaint();
            EXPECT_TRUE(saveScreenshot(*dialog, name + (dark ? QStringLiteral("_dark") : QStringLiteral("_light"))));
            // Its marks are the application's drawn icons, not text glyphs.
            EXPECT_EQ(iconFindingWidgets(*dialog), std::vector<QString>{});
            dialog->reject();
            spinPending();
        }
        setAppDarkMode(false);
        for (int turn = 0; turn < 3; ++turn) spinPending();
    }

    bool devicesFail = false;
    std::vector<std::string> connected;
};

TEST_F(SupportDevicesWindowTest, ASuperAdministratorLooksAfterThePointComputers) {
    ASSERT_NO_FATAL_FAILURE(signInAndOpenWorkspace());
    // Back to «Центр управления» from «Точки» by the screen tabs; the mouse
    // then picks «Устройства».
    ASSERT_NO_FATAL_FAILURE(mouseOn(QStringLiteral("nurv3-screen-points")));
    ASSERT_TRUE(runUntil([this] { return view->state().selectedSection == AppSection::points; }));
    ASSERT_NO_FATAL_FAILURE(mouseOn(QStringLiteral("nurv3-screen-super_admin_center")));
    ASSERT_TRUE(runUntil([this] { return view->state().selectedSection == AppSection::superAdminCenter; }));
    // The section switch fades over a picture of the overview; its time
    // moves only with the test.
    std::optional<SteppedAnimationDriver> animations;
    animations.emplace();
    QAbstractButton* chip = nullptr;
    ASSERT_TRUE(runUntil([&] { return (chip = shown<QAbstractButton>(QStringLiteral("superadmin-nav-devices"))); }));
    QTest::mouseClick(chip, Qt::LeftButton);
    ASSERT_TRUE(runUntil([this] { return page() != nullptr; }));
    auto* header = page()->findChild<QWidget*>(QStringLiteral("support-devices-header"));
    ASSERT_NE(header, nullptr);
    auto* title = header->findChild<QLabel*>(QStringLiteral("control-centre-card-title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Устройства и поддержка"));

    // Two registrations of one computer: one card, the newer; the older is
    // among the other records.
    ASSERT_TRUE(runUntil([this] { return shown(QStringLiteral("support-device-card-d-new")) != nullptr; }));
    EXPECT_EQ(shown(QStringLiteral("support-device-card-d-old")), nullptr);
    EXPECT_EQ(page()->state().list.visibleDevices.size(), 1u);
    EXPECT_EQ(labelText(QStringLiteral("support-devices-others-text")),
              QStringLiteral("Показан 1 рабочий компьютер. Старые установки и другие типы устройств скрыты."));
    EXPECT_TRUE(shown(QStringLiteral("support-device-card-d-new"))->property("attention").toBool())
        << "two operations wait in its queue";
    // The training tour's offer would lie over the cards: «Не сейчас».
    for (QPushButton* button : view->findChildren<QPushButton*>())
        if (button->isVisible() && button->text() == QStringLiteral("Не сейчас")) button->click();
    animations->advanceMs(1000);
    saveShots(QStringLiteral("support_devices_page"));

    // «Синхронизировать» by keyboard: the command with its period's request id
    // and the notice.
    auto* sync = shown<QPushButton>(QStringLiteral("support-command-force_sync-d-new"));
    ASSERT_NE(sync, nullptr);
    sync->setFocus();
    const std::string period = std::to_string(clock.now().millisSinceEpoch() / 300000);
    QTest::keyClick(sync, Qt::Key_Space);
    ASSERT_TRUE(runUntil([this] { return !requestsTo("POST", "/api/support/devices/d-new/commands").empty(); }));
    EXPECT_EQ(requestsTo("POST", "/api/support/devices/d-new/commands").front().json(),
              (Json{{"command", "force_sync"}, {"request_id", "support-d-new-force_sync-" + period}}));
    ASSERT_TRUE(runUntil([this] {
        return notice() == QStringLiteral("Команда отправлена на KASSA-1. Она выполнится при ближайшем подключении.");
    })) << notice().toStdString();

    // «Разрешить весь компьютер», cancelled: nothing is sent; confirmed: the
    // whole desktop is allowed.
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("support-device-access-d-new")));
    QDialog* confirm = nullptr;
    ASSERT_TRUE(runUntil([&] { return (confirm = shown<QDialog>(QStringLiteral("unattended-access-confirm"))); }));
    EXPECT_EQ(confirm->windowTitle(), QStringLiteral("Разрешить доступ ко всему компьютеру?"));
    confirm->reject();
    spinPending();
    EXPECT_TRUE(requestsTo("PUT", "/api/support/devices/d-new/remote-access-policy").empty());
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("support-device-access-d-new")));
    ASSERT_TRUE(runUntil([&] { return (confirm = shown<QDialog>(QStringLiteral("unattended-access-confirm"))); }));
    auto* yes = confirm->findChild<QPushButton*>(QStringLiteral("unattended-access-confirm-yes"));
    ASSERT_NE(yes, nullptr);
    QTest::mouseClick(yes, Qt::LeftButton);
    ASSERT_TRUE(
        runUntil([this] { return !requestsTo("PUT", "/api/support/devices/d-new/remote-access-policy").empty(); }));
    EXPECT_EQ(requestsTo("PUT", "/api/support/devices/d-new/remote-access-policy").front().json(),
              (Json{{"enabled", true}, {"capture_scope", "desktop"}}));
    ASSERT_TRUE(runUntil([this] {
        return notice() == QStringLiteral("Доступ ко всему компьютеру разрешён для KASSA-1");
    })) << notice().toStdString();

    // The 20 s refresh; a failed one keeps the card under the banner.
    ASSERT_TRUE(runUntil([this] { return page()->state().accessChangesInFlight.empty(); }));
    devicesFail = true;
    const std::size_t before = requestsTo("GET", "/api/support/devices").size();
    clock.advance(std::chrono::seconds(20));
    ASSERT_TRUE(runUntil([&] { return requestsTo("GET", "/api/support/devices").size() > before; }));
    ASSERT_TRUE(runUntil([this] { return shown(QStringLiteral("support-devices-error")) != nullptr; }));
    EXPECT_NE(shown(QStringLiteral("support-device-card-d-new")), nullptr);
    devicesFail = false;
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("support-devices-retry")));
    ASSERT_TRUE(runUntil([this] { return shown(QStringLiteral("support-devices-error")) == nullptr; }));

    // Connecting hands the device to the shell's remote screen.
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("support-device-connect-d-new")));
    ASSERT_TRUE(runUntil([this] { return !connected.empty(); }));
    EXPECT_EQ(connected, std::vector<std::string>{"d-new"});

    // The journal: the newest session with its audit; older events asked
    // before the cursor.
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("remote-support-history")));
    RemoteSupportJournalDialog* journal = nullptr;
    ASSERT_TRUE(runUntil([&] {
        return (journal = shown<RemoteSupportJournalDialog>(QStringLiteral("remote-support-journal"))) != nullptr;
    }));
    ASSERT_TRUE(runUntil([&] { return shown(QStringLiteral("remote-support-event-9")) != nullptr; }));
    EXPECT_EQ(journal->history().selected->id, "s-new");
    EXPECT_NE(shown(QStringLiteral("remote-session-s-old")), nullptr);
    auto* older = shown<QPushButton>(QStringLiteral("remote-support-load-older"));
    ASSERT_NE(older, nullptr);
    QTest::mouseClick(older, Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return shown(QStringLiteral("remote-support-event-2")) != nullptr; }));
    const std::vector<RecordedRequest> details = requestsTo("GET", "/api/support/remote-sessions/s-new");
    ASSERT_EQ(details.size(), 2u);
    EXPECT_EQ(details.back().target.find("audit_before_id=8") != std::string::npos, true) << details.back().target;
    EXPECT_EQ(details.front().target.find("audit_before_id"), std::string::npos);
    EXPECT_EQ(shown(QStringLiteral("remote-support-load-older")), nullptr) << "no older page is left";
    EXPECT_EQ(journal->history().events.size(), 4u);
    journal->reject();
    spinPending();

    shootDialog(QStringLiteral("remote_support_journal"), [this]() -> QDialog* {
        page()->openJournal();
        RemoteSupportJournalDialog* dialog = nullptr;
        if (!runUntil([&] {
                return (dialog = shown<RemoteSupportJournalDialog>(QStringLiteral("remote-support-journal"))) !=
                           nullptr &&
                       shown(QStringLiteral("remote-support-event-9")) != nullptr;
            }))
            return nullptr;
        return dialog;
    });
    shootDialog(QStringLiteral("unattended_access_confirm"), [this]() -> QDialog* {
        page()->changeUnattendedAccess(page()->state().list.visibleDevices.front());
        QDialog* dialog = nullptr;
        if (!runUntil([&] { return (dialog = shown<QDialog>(QStringLiteral("unattended-access-confirm"))); }))
            return nullptr;
        return dialog;
    });
}

}  // namespace
}  // namespace nurv::testing
