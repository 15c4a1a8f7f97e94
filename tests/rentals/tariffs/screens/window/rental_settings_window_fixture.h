#pragma once
// A super-administrator signed in on the next backend over the fake server,
// with the window's helpers to open the control centre and its rental pages, find what is shown,
// click it and answer its dialogs; shared by the rental settings window
// tests.

#include "cache/records/projections/inventory_category_catalog.h"
#include "cache/records/projections/stored_inventory_category_catalog.h"
#include "cache/records/projections/tariff_presets.h"
#include "core/database/ui_preference_store.h"
#include "core/net/app_http_client.h"
#include "rentals/tariffs/screens/contract_document_dialogs.h"
#include "rentals/tariffs/screens/rental_management_page.h"
#include "rentals/tariffs/screens/tariff_catalogue_draft.h"
#include "rentals/tariffs/screens/tariff_editor_dialog.h"
#include "session/records/auth_session.h"
#include "session/screens/login_window.h"
#include "session/workspace/sign_in_sequence.h"
#include "settings/screens/control_centre/control_centre_registration.h"
#include "shell/state/section_opening.h"

#include "category_registry_fixture.h"
#include "screens/app_shell_view_fixture.h"
#include "server_answers/inventory_category_answers.h"
#include "support/rental_documents_routes.h"
#include "support/sqlite3_cli.h"
#include "typed_text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>
#include <string>
#include <vector>
#include "support/async_test.h"

namespace nurv::testing {

constexpr const char* kAdminPoint = "5e7e0000-0000-4000-8000-000000000001";

class SettingsWindowSyncSteps final : public SignInSyncSteps {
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

class RentalSettingsWindowTest : public AppShellViewTest {
protected:
    void SetUp() override {
        AppShellViewTest::SetUp();
        view.reset();
        host.reset();
        AppShellViewInputs in;
        in.initialSection = AppSection::rental;
        in.runtime.services = inputs();
        in.runtime.services.runServices = nullptr;
        in.runtime.services.actorUserId = nullptr;
        in.clock = &clock;
        in.tours = &tours;
        registerRentalSectionScreens(in.sectionScreens);
        registerControlCentreScreen(in.sectionScreens);
        addSectionScreens(in.sectionScreens);
        view = std::make_unique<AppShell>(std::move(in));
        view->state().session.appendDebugLog = [this](const std::string& line) { log.push_back(line); };
        host.reset(wrapApplicationContent(view.get()));
        host->resize(1400, 940);
        preferences = std::make_unique<UiPreferenceStore>(*database);
        view->runtime().session.syncOverride = &sync;
        view->runtime().session.preferences = preferences.get();
        view->runtime().session.themeChoice = &themeChoice;
        SessionUser nina;
        nina.id = "41";
        nina.login = "nina";
        nina.role = "super_admin";
        nina.fullName = "Нина Орлова";
        nina.active = true;
        server.route("POST", "/api/auth/login",
                     FakeResponse::json(200, authTokenSetToJson({"access-1", "refresh-1", "bearer"})));
        server.route("GET", "/api/auth/me", FakeResponse::json(200, sessionUserToJson(nina)));
        server.route("POST", "/api/sync/register-device",
                     FakeResponse::json(200, Json{{"device_id", "windows-desk-9"},
                                                  {"api_key", "device-key-9"},
                                                  {"point_id", kAdminPoint},
                                                  {"scope_all", true}}));
        server.route("GET", "/api/support/devices", FakeResponse::json(200, Json{{"devices", Json::array()}}));
        server.route("GET", "/api/cash/expense-categories",
                     FakeResponse::json(200, Json{{"categories", Json::array()}}));
        server.route("POST", "/api/auth/refresh",
                     FakeResponse::json(200, authTokenSetToJson({"access-2", "refresh-2", "bearer"})));
        server.route(
            "GET", "/api/inventory-categories",
            FakeResponse::json(200, serving::inventoryCategoryRegistryDocument(
                                        7, inventoryCategoryCatalogToJson(sampleRegistry()).at("categories"))));
    }
    void TearDown() override {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible()) dialog->reject();
        spinPending();
        view->runtime().session.preferences = nullptr;
        view->runtime().session.themeChoice = nullptr;
        AppShellViewTest::TearDown();
    }

    // A test that opens more sections than the rental ones and the control
    // centre registers their screens here.
    virtual void addSectionScreens(SectionScreenRegistry&) {}

    void signInAndOpenWorkspace() {
        const std::shared_ptr<SqliteDatabase> db = database->open();
        db->execute(
            "INSERT OR REPLACE INTO app_meta (key, value) VALUES (?, ?)",
            {std::string(kInventoryCategoryRegistryKeyV2), inventoryCategoryCatalogToJson(sampleRegistry()).dump()});
        showAndStart();
        view->activateWindow();
        ASSERT_TRUE(nurv::testing::waitForWindowActive(view.get()));
        ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
        auto* login = view->loginWindow()->findChild<QLineEdit*>(QStringLiteral("login-window-login"));
        auto* password = view->loginWindow()->findChild<QLineEdit*>(QStringLiteral("login-window-password"));
        ASSERT_NE(login, nullptr);
        QTest::keyClicks(login, QStringLiteral("nina"));
        QTest::keyClicks(password, QStringLiteral("secret"));
        QTest::keyClick(password, Qt::Key_Return);
        ASSERT_TRUE(runUntil([this] { return sync.learned && view->workspaceFrame() != nullptr; }))
            << view->state().statusMessage();
        ASSERT_TRUE(runUntil([this] {
            const std::string status = view->state().statusMessage();
            return status == backgroundRefreshDoneNotice(0) || status == kBackgroundRetryNotice;
        })) << view->state().statusMessage();
        static_cast<void>(openSection(&view->state(), AppSection::superAdminCenter));
        ASSERT_TRUE(runUntil([this] { return shown(QStringLiteral("superadmin-control-centre")) != nullptr; }))
            << view->state().statusMessage();
        // The centre asks for the point computers as it starts; that request
        // is over before a test counts its own.
        ASSERT_TRUE(runUntil([this] {
            for (const RecordedRequest& request : server.requests())
                if (request.path == "/api/support/devices") return AppHttpClient::requestsInFlightInProcess() == 0;
            return false;
        })) << server.requestLog();
        // The offscreen window is left without an active window once the
        // centre is shown; typed text must reach the fields, not the
        // window's search shortcut.
        view->activateWindow();
        ASSERT_TRUE(nurv::testing::waitForWindowActive(view.get()));
    }
    // The rental management workspace among the control centre's
    // catalogues: its own entry of the rental screens' page, or the first
    // entry of the settings screens' page (no catalogue engine: the
    // management page itself).
    void openRentalManagement() {
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("superadmin-nav-catalogs")));
        ASSERT_TRUE(runUntil([this] {
            if (auto* entry = shown<QAbstractButton>(QStringLiteral("nurv-catalogs-entry-rental_management")))
                entry->click();
            return page() != nullptr;
        })) << view->state().statusMessage();
    }
    RentalManagementWorkspace* page() const {
        for (RentalManagementWorkspace* found : view->findChildren<RentalManagementWorkspace*>())
            if (found->isVisible()) return found;
        return nullptr;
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
            << name.toStdString();
        button->click();
        spinPending();
    }
    void selectTab(const QString& label) {
        QPushButton* segment = nullptr;
        ASSERT_TRUE(runUntil([&] {
            QWidget* tabs = shown(QStringLiteral("rental-management-tabs"));
            if (tabs == nullptr) return false;
            for (QPushButton* button : tabs->findChildren<QPushButton*>())
                if (button->text() == label) segment = button;
            return segment != nullptr;
        })) << label.toStdString();
        segment->click();
        spinPending();
    }
    // Waits for the modal dialog, then runs `act` inside its loop.
    template <typename D>
    void whileShown(const QString& name, const std::function<void(D*)>& act) {
        QTimer::singleShot(0, [this, name, act] {
            D* dialog = nullptr;
            ASSERT_TRUE(runUntil([&] { return (dialog = shown<D>(name)) != nullptr; })) << name.toStdString();
            act(dialog);
        });
    }
    void answerQuestion(const QString& button) {
        QTimer::singleShot(0, [this, button] {
            QAbstractButton* found = nullptr;
            ASSERT_TRUE(runUntil([&] { return (found = shown<QAbstractButton>(button)) != nullptr; }))
                << button.toStdString();
            found->click();
        });
    }
    static void typeInto(QWidget* dialog, const QString& name, const QString& text) {
        auto* field = dialog->findChild<QLineEdit*>(name);
        ASSERT_NE(field, nullptr) << name.toStdString();
        field->selectAll();
        typeText(field, text);
    }
    std::string draftRow() {
        const std::vector<std::string> lines =
            sqlite3Lines(*database->filePath(),
                         "SELECT value FROM app_meta WHERE key LIKE 'ui.user.%.nurv.settings.local_draft.common.v1'");
        return lines.empty() ? std::string() : lines.front();
    }
    Json draftTariffs() {
        const std::optional<Json> draft = tryParseJson(draftRow());
        if (!draft || !draft->contains("settings")) return Json();
        return (*draft)["settings"].value("rental_tariffs", Json());
    }
    QString labelText(const QString& name) {
        auto* label = shown<QLabel>(name);
        return label != nullptr ? label->text() : QStringLiteral("<none>");
    }

    SettingsWindowSyncSteps sync;
    std::unique_ptr<UiPreferenceStore> preferences;
    ValueNotifier<AppThemeChoice> themeChoice{AppThemeChoice::light};
};

}  // namespace nurv::testing
