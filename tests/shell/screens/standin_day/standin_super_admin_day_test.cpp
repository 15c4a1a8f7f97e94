// The super-administrator's day against the stand-in: «Центр управления» →
// «Касса и смены» → «Подключение касс», the stand-in's cloud register
// connected with a login, a password and a group code, saved and checked;
// the stand-in then offers its register to the points, and the typed
// password reaches no label, no log line and no row of the desk's database.
// Then a settings draft published for everyone: the rentals' new-rental
// button removed in the section buttons editor and the layout saved for all,
// which the stand-in takes as a draft, reviews and publishes as the next
// signed revision of the common settings.

#include "settings/screens/catalogs/control_centre_catalogues.h"
#include "settings/screens/control/settings_control_wiring.h"
#include "settings/screens/control_centre/control_centre_registration.h"
#include "settings/screens/workspace/settings_section_screens.h"

#include "standin_day_fixture.h"
#include "standin_signed_layout.h"

namespace nurv::testing {
namespace {

const char* const kRegisterPassword = "demo-pass-5521";

class StandinSuperAdminDayTest : public StandinSignedLayoutSteps<StandinDayTest> {
protected:
    void moreDaySections(AppShellViewInputs& in) override {
        registerControlCentreScreen(in.sectionScreens);
        registerSettingsSectionScreens(in.sectionScreens);
    }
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

TEST_F(StandinSuperAdminDayTest, TheCloudRegisterIsConnectedAndASettingsDraftIsPublishedSigned) {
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

    // The layout without the new-rental button, saved for everyone.
    const std::optional<VerifiedSettingsDelivery> before = standinsNewestCommonSettings();
    ASSERT_TRUE(before.has_value());
    const std::string panel = removeTheNewRentalButtonInTheEditor();
    ASSERT_FALSE(HasFailure());
    ASSERT_NO_FATAL_FAILURE(publishTheLayoutForEveryone());
    saveShots(QStringLiteral("standin_super_admin_layout_published"));
    // The draft went through its review to its publication.
    std::vector<std::string> control;
    for (const std::string& line : standin.requestLog())
        if (line.find("/api/nurv-settings/control/drafts") != std::string::npos)
            control.push_back(line.substr(0, line.find(' ')) + " " + line.substr(line.rfind('/') + 1));
    EXPECT_EQ(control, (std::vector<std::string>{"POST drafts", "POST review", "POST publish"}));
    // Its settings are the common settings' next revision, signed under the
    // key the desk pins, without the button's panel.
    const std::optional<VerifiedSettingsDelivery> after = standinsNewestCommonSettings();
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->revision, before->revision + 1);
    std::vector<Json> published;
    const Json drafts = standinState().value("settings_drafts", Json::object());
    for (const auto& [id, draft] : drafts.items())
        if (draft.value("state", "") == "published") published.push_back(draft);
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published.front()["publication"].value("revision", 0), after->revision);
    EXPECT_EQ(published.front()["publication"].value("delivery_sha256", ""), after->envelopeSha256);
    EXPECT_EQ(published.front()["profile_document"]["settings"], *after->settings);
    EXPECT_NE(after->settings->dump(), before->settings->dump());
    EXPECT_NE(after->settings->dump().find(panel), std::string::npos);
}

}  // namespace
}  // namespace nurv::testing
