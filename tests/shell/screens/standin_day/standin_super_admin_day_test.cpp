// The super-administrator's day against the stand-in: «Центр управления» →
// «Касса и смены» → «Подключение касс», the stand-in's cloud register
// connected with a login, a password and a group code, saved and checked;
// the stand-in then offers its register to the points, and the typed
// password reaches no label, no log line and no row of the desk's database.

#include "settings/screens/catalogs/control_centre_catalogues.h"
#include "settings/screens/control/settings_control_wiring.h"
#include "settings/screens/control_centre/control_centre_registration.h"

#include "standin_day_fixture.h"

namespace nurv::testing {
namespace {

const char* const kRegisterPassword = "demo-pass-5521";

class StandinSuperAdminDayTest : public StandinDayTest {
protected:
    void moreDaySections(AppShellViewInputs& in) override { registerControlCentreScreen(in.sectionScreens); }
    void moreDayServices() override {
        installSettingsControlScreens(*view);
        installControlCentreCataloguePages(*view);
    }
    static std::vector<std::string> shownLabelTexts() {
        std::vector<std::string> texts;
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QLabel* label : top->findChildren<QLabel*>()) texts.push_back(label->text().toStdString());
        return texts;
    }
};

TEST_F(StandinSuperAdminDayTest, TheCloudRegisterIsConnectedAndCheckedAndTheStandinOffersIt) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("super"), QStringLiteral("velo-super"), std::nullopt));
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::superAdminCenter));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("superadmin-nav-shiftSettings")));
    ASSERT_NE(waitShown(QStringLiteral("kassa-and-shifts-workspace")), nullptr) << shownWindows();
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("nurv-catalogs-entry-kassa_connections")));
    ASSERT_NE(waitShown(QStringLiteral("kassa-connection-atol_online")), nullptr) << shownWindows();
    EXPECT_EQ(labelText(QStringLiteral("kassa-connection-atol_online-state")), QStringLiteral("Не подключена"));

    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("kassa-connection-atol_online-keys")));
    QWidget* form = waitShown(QStringLiteral("kassa-connect-form"));
    ASSERT_NE(form, nullptr) << shownWindows();
    for (const auto& [field, text] :
         {std::pair{"login", "demo"}, std::pair{"password", kRegisterPassword}, std::pair{"group_code", "group-1"}}) {
        auto* edit = form->findChild<QLineEdit*>(QStringLiteral("kassa-key-") + QString::fromLatin1(field));
        ASSERT_NE(edit, nullptr) << field;
        typeInto(edit, QString::fromLatin1(text));
    }
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("kassa-connection-save")));
    ASSERT_TRUE(runWhileServed([this] {
        return labelText(QStringLiteral("kassa-connection-atol_online-note")).startsWith(QStringLiteral("Работает"));
    })) << labelText(QStringLiteral("kassa-connection-atol_online-note")).toStdString()
        << shownWindows();
    saveShots(QStringLiteral("standin_super_admin_register"));

    // Saved, then checked, on the stand-in; its register list offers the
    // connected register.
    EXPECT_TRUE(inOrder(standin.requestLog(), {"PUT /api/v3/kassa/connections/atol_online",
                                               "POST /api/v3/kassa/connections/atol_online/check"}))
        << ::testing::PrintToString(standin.requestLog());
    const std::string base = standin.baseUrl();
    const StandinAnswer login =
        callStandin(base, "POST", "/api/auth/login", Json{{"login", "super"}, {"password", "velo-super"}});
    ASSERT_EQ(login.status, 200);
    const StandinAnswer devices = callStandin(base, "GET", "/api/v3/kassa/devices", std::nullopt,
                                              {{"Authorization", "Bearer " + login.body.value("access_token", "")}});
    ASSERT_EQ(devices.status, 200);
    EXPECT_NE(devices.body.dump().find("atol_online"), std::string::npos) << devices.body.dump();

    // The password went to the stand-in only.
    for (const std::string& text : shownLabelTexts()) EXPECT_EQ(text.find(kRegisterPassword), std::string::npos);
    for (const std::string& line : log) EXPECT_EQ(line.find(kRegisterPassword), std::string::npos) << line;
    EXPECT_EQ(rows("SELECT count(*) FROM app_meta WHERE value LIKE '%" + std::string(kRegisterPassword) + "%'"),
              std::vector<std::string>{"0"});
}

}  // namespace
}  // namespace nurv::testing
