// A super-administrator types into an editor of the control centre (the
// organisation settings' reason under «Каталог тарифов», a renamed status
// in the catalogue editor) and then everything that used to build the screen
// anew happens: a light/dark switch, «Обновить всё», «Обновить экран», the
// workspace lists applied again as after a pull, a resize across a layout
// step. The typed text is still in its field and the centre still shows the
// same page; light and dark screenshots of the editor after the switch.

#include "settings/screens/catalogs/control_centre_catalogues.h"
#include "settings/screens/control/settings_control_wiring.h"
#include "settings/screens/control_centre/control_centre_screen.h"
#include "shell/state/workspace_reload.h"
#include "ui/status_labels.h"
#include "ui/theme/app_colors.h"

#include "rental_settings_window_fixture.h"
#include "support/catalog_engine_routes.h"
#include "ui_screenshots.h"

namespace nurv::testing {
namespace {

class TypedTextSurvivesRebuildsTest : public RentalSettingsWindowTest {
protected:
    void SetUp() override {
        RentalSettingsWindowTest::SetUp();
        installSettingsControlScreens(*view);
        installControlCentreCataloguePages(*view);
        server.route(
            "GET", "/api/nurv-settings/control/heads/common",
            FakeResponse::json(200, Json{{"profile", "common"},
                                         {"head", {{"envelope_sha256", std::string(64, '4')}, {"revision", 4}}},
                                         {"current_profile", nullptr},
                                         {"drafts", Json::array()},
                                         {"history", Json::array()}}));
        view->runtime().catalogEngine.loadKeyring = [this]() -> std::optional<PinnedRuleKeyring> {
            return signer.keyring();
        };
        Json status =
            catalogRecord("st_annulled", "Аннулирован", true, Json{{"entity", "rental"}, {"stage", "annulled"}});
        status["parent_id"] = nullptr;
        status["system"] = true;
        engine.publish(catalogDocumentJson("status", 1, Json::array({status})));
    }
    void TearDown() override {
        RentalSettingsWindowTest::TearDown();
        setStatusLabelTable(StatusLabelTable{});
    }

    struct Editor {
        const char* what;
        QString field;
        std::function<void(TypedTextSurvivesRebuildsTest&)> open;
    };
    struct Rebuild {
        const char* what;
        std::function<void(TypedTextSurvivesRebuildsTest&)> fire;
    };

    static std::vector<Editor> editors() {
        return {
            {"organisation settings", QStringLiteral("nurv_settings_reason"),
             [](TypedTextSurvivesRebuildsTest& t) {
                 ASSERT_NO_FATAL_FAILURE(t.openRentalManagement());
                 ASSERT_NO_FATAL_FAILURE(t.selectTab(QStringLiteral("Каталог тарифов")));
                 ASSERT_TRUE(t.runUntil([&t] {
                     return t.labelText(QStringLiteral("nurv_settings_status_text")) ==
                                QStringLiteral("Опубликованных настроек ещё нет. Показаны безопасные значения.") ||
                            t.labelText(QStringLiteral("nurv_settings_status_text"))
                                .startsWith(QStringLiteral("Загружена опубликованная версия"));
                 })) << t.labelText(QStringLiteral("nurv_settings_status_text")).toStdString();
             }},
            {"catalogue editor", QStringLiteral("nurv-catalog-title-st_annulled"),
             [](TypedTextSurvivesRebuildsTest& t) {
                 ASSERT_NO_FATAL_FAILURE(t.clickShown(QStringLiteral("superadmin-nav-catalogs")));
                 ASSERT_NO_FATAL_FAILURE(t.clickShown(QStringLiteral("nurv-catalogs-entry-status")));
             }},
        };
    }

    static std::vector<Rebuild> rebuilds() {
        return {
            {"theme switch",
             [](TypedTextSurvivesRebuildsTest& t) {
                 setAppDarkMode(!appDarkMode().value());
                 for (int turn = 0; turn < 3; ++turn) spinPending();
                 ASSERT_TRUE(t.waitForWorkspaceLoad());
             }},
            {"«Обновить всё»",
             [](TypedTextSurvivesRebuildsTest& t) {
                 ASSERT_NO_FATAL_FAILURE(t.clickShown(QStringLiteral("superadmin-refresh-all")));
                 ASSERT_TRUE(t.runUntil([&t] { return !t.view->state().busy; }));
             }},
            {"«Обновить экран»",
             [](TypedTextSurvivesRebuildsTest& t) {
                 static_cast<void>(reloadLocalWorkspaceData(&t.view->state()));
                 ASSERT_TRUE(t.runUntil([&t] {
                     return !t.view->state().busy && t.view->state().statusMessage() == kLocalDataReloadedNotice;
                 })) << t.view->state().statusMessage();
             }},
            {"lists applied again",
             [](TypedTextSurvivesRebuildsTest& t) {
                 AppShellState& shell = t.view->state();
                 shell.applyChange([&shell] { ++shell.workspaceListsGeneration; });
                 for (int turn = 0; turn < 3; ++turn) spinPending();
             }},
            {"resize across a step",
             [](TypedTextSurvivesRebuildsTest& t) {
                 t.host->resize(740, 940);
                 for (int turn = 0; turn < 3; ++turn) spinPending();
                 t.host->resize(1400, 940);
                 for (int turn = 0; turn < 3; ++turn) spinPending();
             }},
        };
    }

    QLineEdit* field(const QString& name) {
        QLineEdit* found = nullptr;
        EXPECT_TRUE(runUntil([&] { return (found = shown<QLineEdit>(name)) != nullptr; })) << name.toStdString();
        return found;
    }

    CatalogSigner signer;
    FakeCatalogEngineRoutes engine{server, signer};
};

TEST_F(TypedTextSurvivesRebuildsTest, EveryRebuildSourceKeepsWhatIsTypedInEveryEditor) {
    ASSERT_NO_FATAL_FAILURE(signInAndOpenWorkspace());
    int typed = 0;
    for (const Editor& editor : editors()) {
        SCOPED_TRACE(editor.what);
        ASSERT_NO_FATAL_FAILURE(editor.open(*this));
        QLineEdit* input = field(editor.field);
        ASSERT_NE(input, nullptr);
        const QString text = QStringLiteral("Набрано %1").arg(++typed);
        input->setFocus();
        input->selectAll();
        typeText(input, text);
        spinPending();
        for (const Rebuild& rebuild : rebuilds()) {
            SCOPED_TRACE(rebuild.what);
            ASSERT_NO_FATAL_FAILURE(rebuild.fire(*this));
            QLineEdit* after = field(editor.field);
            EXPECT_NE(after, nullptr);
            if (after == nullptr || after->text() != text) {
                EXPECT_EQ(after != nullptr ? after->text() : QString(), text);
                // Built anew without it: the editor is opened and typed into
                // again, so the next source is tried on its own.
                if (after == nullptr) {
                    ASSERT_NO_FATAL_FAILURE(editor.open(*this));
                }
                after = field(editor.field);
                ASSERT_NE(after, nullptr);
                after->setFocus();
                after->selectAll();
                typeText(after, text);
                spinPending();
                continue;
            }
            // The centre stays on the page of the editor.
            auto* centre = shown<ControlCentreScreen>(QStringLiteral("superadmin-control-centre"));
            ASSERT_NE(centre, nullptr);
            EXPECT_EQ(centre->selected(), ControlCentreSection::catalogs);
        }
    }
    setAppDarkMode(false);
}

// The catalogue editor with its typed title after a switch to dark and back.
TEST_F(TypedTextSurvivesRebuildsTest, ARenamedStatusIsStillTypedInBothThemes) {
    ASSERT_NO_FATAL_FAILURE(signInAndOpenWorkspace());
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("superadmin-nav-catalogs")));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("nurv-catalogs-entry-status")));
    QLineEdit* title = field(QStringLiteral("nurv-catalog-title-st_annulled"));
    ASSERT_NE(title, nullptr);
    title->setFocus();
    title->selectAll();
    typeText(title, QStringLiteral("Отменён"));
    for (const bool dark : {true, false}) {
        setAppDarkMode(dark);
        for (int turn = 0; turn < 3; ++turn) spinPending();
        EXPECT_EQ(field(QStringLiteral("nurv-catalog-title-st_annulled")), title);
        EXPECT_EQ(title->text(), QStringLiteral("Отменён"));
        host->repaint();
        EXPECT_TRUE(saveScreenshot(*host, dark ? QStringLiteral("catalogue_editor_typed_after_switch_dark")
                                               : QStringLiteral("catalogue_editor_typed_after_switch_light")));
    }
}

}  // namespace
}  // namespace nurv::testing
