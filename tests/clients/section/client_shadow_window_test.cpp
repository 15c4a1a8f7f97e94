// The client shadow diagnostics in the mounted clients section: with the
// build's switch on, an administrator's selected client is compared once
// and the panel shows the comparison under the list; with it off nothing is
// asked of the server.

#include "clients/pilot/client_shadow_read_api.h"
#include "clients/screens/section/client_shadow_diagnostics_host.h"
#include "navigation/diagnostics/client_shadow_panel.h"

#include "client_shadow_documents_fixture.h"
#include "clients_section_fixture.h"

#include <QLabel>
#include <QMouseEvent>

namespace nurv::testing {
namespace {

constexpr const char* kShadowOrganization = "5ad0c000-0000-4000-8000-0000000000aa";

// The known client: a card active in the working records, its shadow still
// waiting for consent, and a blacklist drift.
Json shadowReadModel() {
    Json model = shadowReadModelDocument(kShadowOrganization, kKnownClient);
    model["club_card"]["legacy_active"] = true;
    model["club_card"]["projection"] = shadowCardProjection("issued_pending_consent");
    model["club_card"]["comparison"] = "diverged";
    model["blacklist"]["projection"] = shadowBlacklistProjection(true);
    model["blacklist"]["comparison"] = "diverged";
    model["drift_codes"] = Json::array({"club_card_state_mismatch", "blacklist_state_mismatch"});
    return model;
}

class ClientShadowWindowTest : public ClientsSectionWindowTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        clientShadowRead = GetParam();
        ClientsSectionWindowTest::SetUp();
        server.route("GET", kClientShadowBootstrapPath,
                     FakeResponse::json(200, shadowBootstrapDocument(kShadowOrganization)));
        server.route("GET", std::string(kClientShadowReadModelPath) + kKnownClient,
                     FakeResponse::json(200, shadowReadModel()));
    }
    // "GET <path>" of every shadow request so far.
    std::vector<std::string> shadowRequests() const {
        std::vector<std::string> lines;
        for (const RecordedRequest& request : server.requests())
            if (request.path.starts_with("/api/v3/shadow/")) lines.push_back(request.method + " " + request.path);
        return lines;
    }
    ClientShadowDiagnosticsPanel* panel() const {
        for (ClientShadowDiagnosticsPanel* panel :
             view->workspaceFrame()->findChildren<ClientShadowDiagnosticsPanel*>())
            if (panel->isVisible()) return panel;
        return nullptr;
    }
    // The row's tap, as a click on it gives it.
    void selectRow(const std::string& lastName) {
        DataListModel* model = screen()->table()->listModel();
        for (int i = 0; i < model->rowCount(); ++i) {
            const DataListRow* row = model->rowAt(i);
            if (!row->cells[0].content.text.startsWith(QString::fromStdString(lastName))) continue;
            ASSERT_TRUE(row->onTap);
            row->onTap();
            return;
        }
        ADD_FAILURE() << "no row " << lastName;
    }
};

TEST_P(ClientShadowWindowTest, TheSelectedClientsComparisonIsReadOnceAndShownUnderTheList) {
    const bool on = GetParam();
    ASSERT_NO_FATAL_FAILURE(signIn("admin"));
    EXPECT_EQ(view->state().selectedPointKey(), kClientsPoint) << "the signed-in point's id, as the guards read it";
    const std::string bootstrap = std::string("GET ") + kClientShadowBootstrapPath;
    const std::string readModel = std::string("GET ") + kClientShadowReadModelPath + kKnownClient;
    if (on) {
        ASSERT_TRUE(runUntil([this] { return !shadowRequests().empty(); }))
            << "enabled=" << view->state().session.clientShadowRefreshEnabled
            << " point=" << view->state().selectedPointKey()
            << " controller=" << (view->state().session.clientShadowScheduler != nullptr);
        EXPECT_EQ(shadowRequests(), std::vector<std::string>{bootstrap}) << "no client is selected yet";
    }
    EXPECT_EQ(panel(), nullptr);

    selectRow("Кузнецов");
    ASSERT_TRUE(runUntil([this] {
        return screen()->cards().section().selected && screen()->cards().section().selected->last_name == "Кузнецов";
    }));
    if (!on) {
        for (int turn = 0; turn < 10; ++turn) spinPending();
        EXPECT_TRUE(shadowRequests().empty()) << "the switch off asks nothing of the server";
        EXPECT_EQ(view->workspaceFrame()->findChild<ClientShadowDiagnosticsHost*>(), nullptr);
        EXPECT_EQ(panel(), nullptr);
        return;
    }
    // The comparison's answer comes over the loopback socket: waited for
    // as long as it takes, not for a count of turns (a loaded machine).
    ClientShadowDiagnosticsPanel* shown = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (shown = panel()) != nullptr; }));
    EXPECT_EQ(shadowRequests(), (std::vector<std::string>{bootstrap, readModel})) << "one read of the comparison";
    const RecordedRequest* read = server.lastRequestTo(std::string(kClientShadowReadModelPath) + kKnownClient);
    ASSERT_NE(read, nullptr);
    const RecordedRequest& request = *read;
    // The session's token: the login's, or the one its refresh gave.
    const std::string bearer = request.header("authorization");
    EXPECT_TRUE(bearer == "Bearer access-1" || bearer == "Bearer access-2") << bearer;
    EXPECT_EQ(request.header("x-device-id"), "windows-desk-3");
    EXPECT_EQ(request.header("x-device-key"), "device-key-3");
    EXPECT_EQ(shown->findChild<QLabel*>(QStringLiteral("client-shadow-legacy-values"))->text(),
              QStringLiteral("Карта: активна в рабочем контуре    Согласие: нет данных    Чёрный список: нет"));
    EXPECT_EQ(shown->findChild<QLabel*>(QStringLiteral("client-shadow-server-values"))->text(),
              QStringLiteral("Карта: выдана, ждёт согласия    Согласие: не наблюдалось    Чёрный список: да"));
    EXPECT_NE(shown->findChild<QLabel*>(QStringLiteral("client-shadow-drift")), nullptr);
    EXPECT_LE(view->workspaceFrame()->findChild<QWidget*>(QStringLiteral("client-shadow-diagnostics-box"))->height(),
              280);
    // The tour offer lies over the panel's corner: "Не сейчас" first.
    for (QPushButton* button : view->findChildren<QPushButton*>())
        if (button->isVisible() && button->text() == QStringLiteral("Не сейчас")) button->click();
    saveShots(QStringLiteral("clients_shadow_diagnostics"));
    EXPECT_EQ(shadowRequests().size(), 2u) << "redraws ask nothing again";
}

INSTANTIATE_TEST_SUITE_P(Switch, ClientShadowWindowTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

}  // namespace
}  // namespace nurv::testing
